/*
 * Lets a test block changes to a folder entry and check who may read a file, with separate means
 * for Windows and for other systems. Unwritable takes hold in its constructor and lets go in its
 * destructor, so the block lasts exactly as long as the object. On Windows othersMayRead walks the
 * access rules of the file and compares each allowed identity with that of the current user.
 */
#include "support/permissions.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#ifdef _WIN32
#include <aclapi.h>
#include <windows.h>
#endif

namespace qorda::test {

Unwritable::Unwritable(const QString& folder, const QString& entry) : m_folder(folder)
{
#ifdef _WIN32
    const QString path = QDir::toNativeSeparators(QFileInfo(QDir(folder), entry).absoluteFilePath());
    constexpr DWORD noSharing = 0;
    // Backup semantics are what lets CreateFileW open a folder at all. A folder is only opened,
    // while a missing file is created.
    const HANDLE held = ::CreateFileW(reinterpret_cast<const wchar_t*>(path.utf16()), GENERIC_READ, noSharing,
                                      nullptr, QFileInfo(path).isDir() ? OPEN_EXISTING : OPEN_ALWAYS,
                                      FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    EXPECT_NE(held, INVALID_HANDLE_VALUE) << path.toStdString();
    // A failed open is stored as null, so the destructor has one value to test before it closes
    // the handle.
    m_holder = held == INVALID_HANDLE_VALUE ? nullptr : held;
#else
    static_cast<void>(entry);
    // Making, replacing or deleting an entry needs write permission on its folder, not on the
    // entry. Reading and entering the folder stay possible.
    EXPECT_TRUE(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner)) << folder.toStdString();
#endif
}

Unwritable::~Unwritable()
{
#ifdef _WIN32
    if (m_holder)
        ::CloseHandle(m_holder);
#else
    // Without the write permission back, the contents of the folder could not be deleted
    // afterwards by an ordinary user.
    QFile::setPermissions(m_folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
#endif
}

#ifdef _WIN32
namespace {

/// A copy of the user's identity; empty when it cannot be told.
QByteArray currentUser()
{
    HANDLE token = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token))
        return {};
    // The system writes the identity behind TOKEN_USER and lets the structure point to it, so the
    // buffer needs room for the longest one.
    struct {
        TOKEN_USER user;
        BYTE room[SECURITY_MAX_SID_SIZE];
    } answer{};
    DWORD size = 0;
    const bool told = ::GetTokenInformation(token, TokenUser, &answer, sizeof answer, &size);
    ::CloseHandle(token);
    // The identity lies inside `answer`, so its bytes are copied before that goes out of scope.
    return told ? QByteArray(static_cast<const char*>(answer.user.User.Sid),
                             static_cast<qsizetype>(::GetLengthSid(answer.user.User.Sid)))
                : QByteArray();
}

} // namespace

bool othersMayRead(const QString& file)
{
    const QString path = QDir::toNativeSeparators(QFileInfo(file).absoluteFilePath());
    // `rules` points into `descriptor`, which may therefore be freed only after the loop.
    PACL rules = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (::GetNamedSecurityInfoW(reinterpret_cast<const wchar_t*>(path.utf16()), SE_FILE_OBJECT,
                                DACL_SECURITY_INFORMATION, nullptr, nullptr, &rules, nullptr,
                                &descriptor) != ERROR_SUCCESS)
        return true;
    // An unknown user counts as readable by others, as do access rules that cannot be fetched: a
    // test for privacy then fails instead of passing unproven.
    QByteArray user = currentUser();
    // Without any rules, everybody may do everything.
    bool others = rules == nullptr || user.isEmpty();
    for (DWORD index = 0; !others && index < rules->AceCount; ++index) {
        void* rule = nullptr;
        if (!::GetAce(rules, index, &rule) ||
            static_cast<const ACE_HEADER*>(rule)->AceType != ACCESS_ALLOWED_ACE_TYPE)
            continue;
        // The identity is stored within the entry itself, beginning at SidStart, so the address of
        // that field serves as its pointer.
        const PSID allowed = &static_cast<ACCESS_ALLOWED_ACE*>(rule)->SidStart;
        others = !::EqualSid(allowed, user.data()) && !::IsWellKnownSid(allowed, WinLocalSystemSid);
    }
    ::LocalFree(descriptor);
    return others;
}
#else
bool othersMayRead(const QString& file)
{
    return QFile::permissions(file).testAnyFlags(QFile::ReadGroup | QFile::ReadOther);
}
#endif

} // namespace qorda::test
