#pragma once

#include <QString>

namespace qorda::test {

/// While it lives, this process finds the game in `folder` where Steam registers it on Windows. The machine's
/// part of the registry is then a key of this process's own, which no other test shares and which goes with
/// it. On Linux nothing changes: there the sample's Steam library in the home tells where the game is.
class RegisteredGame {
public:
    explicit RegisteredGame(const QString& folder);
    RegisteredGame(const RegisteredGame&) = delete;
    RegisteredGame& operator=(const RegisteredGame&) = delete;
    ~RegisteredGame();
};

} // namespace qorda::test
