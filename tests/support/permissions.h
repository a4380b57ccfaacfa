#pragma once

#include <QString>

namespace qorda::test {

/// Keeps `entry` of `folder` from being made, replaced or deleted while it lives. On Linux the folder loses
/// its write permission, which binds a test only once it has dropped its privileges. Windows heeds no such
/// mode, Wine no access rule of a file either, and the program clears the read-only attribute where it has
/// to: there the entry, made empty when it is missing, is held open without sharing, which keeps the test
/// itself from it too.
class Unwritable {
public:
    Unwritable(const QString& folder, const QString& entry);
    Unwritable(const Unwritable&) = delete;
    Unwritable& operator=(const Unwritable&) = delete;
    ~Unwritable();

private:
    QString m_folder;
    void* m_holder = nullptr;
};

/// Whether anybody but the user, and on Windows the system, may read the file: on Linux its group or
/// everybody, on Windows anybody whom its access rules let in.
bool othersMayRead(const QString& file);

} // namespace qorda::test
