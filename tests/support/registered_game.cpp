/*
 * Makes Windows report an installed game to this process alone, by redirecting the machine's part
 * of the registry to a private key below the current user. The constructor redirects first and
 * then writes the installation entry through the usual path; the destructor undoes both. Elsewhere
 * the class does nothing.
 */
#include "support/registered_game.h"

#ifdef _WIN32

#include "foundation/deployment.h"

#include <QDir>

#include <gtest/gtest.h>
#include <windows.h>

namespace qorda::test {
namespace {

// The process id keeps tests that run at the same time apart, as in "Software\QORDA tests\1234".
std::wstring privateMachine()
{
    return L"Software\\QORDA tests\\" + std::to_wstring(::GetCurrentProcessId());
}

/// A volatile key takes only volatile keys below it, and is gone at the latest when Wine's server ends.
HKEY createKey(HKEY parent, const std::wstring& name)
{
    HKEY key = nullptr;
    EXPECT_EQ(::RegCreateKeyExW(parent, name.c_str(), 0, nullptr, REG_OPTION_VOLATILE, KEY_ALL_ACCESS,
                                nullptr, &key, nullptr),
              ERROR_SUCCESS);
    return key;
}

} // namespace

RegisteredGame::RegisteredGame(const QString& folder)
{
    const HKEY machine = createKey(HKEY_CURRENT_USER, privateMachine());
    // From here on HKEY_LOCAL_MACHINE means the private key in this process, so the entry below
    // must be created after this call. The redirection keeps its own reference, and the handle can
    // be closed.
    EXPECT_EQ(::RegOverridePredefKey(HKEY_LOCAL_MACHINE, machine), ERROR_SUCCESS);
    ::RegCloseKey(machine);

    const HKEY entry =
        createKey(HKEY_LOCAL_MACHINE, LR"(SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall\Steam App )" +
                                          deployment::values().steamAppId.toStdWString());
    // Cleaning drops the separator at the end: "C:/games/Velmora/" is stored as
    // "C:\games\Velmora".
    const std::wstring location = QDir::toNativeSeparators(QDir::cleanPath(folder)).toStdWString();
    // The size is in bytes and includes the terminating null: four characters take (4 + 1) * 2 =
    // 10 bytes.
    EXPECT_EQ(::RegSetValueExW(entry, L"InstallLocation", 0, REG_SZ,
                               reinterpret_cast<const BYTE*>(location.c_str()),
                               static_cast<DWORD>((location.size() + 1) * sizeof(wchar_t))),
              ERROR_SUCCESS);
    ::RegCloseKey(entry);
}

RegisteredGame::~RegisteredGame()
{
    ::RegOverridePredefKey(HKEY_LOCAL_MACHINE, nullptr);
    ::RegDeleteTreeW(HKEY_CURRENT_USER, privateMachine().c_str());
}

} // namespace qorda::test

#else

namespace qorda::test {

RegisteredGame::RegisteredGame(const QString&) {}

RegisteredGame::~RegisteredGame() = default;

} // namespace qorda::test

#endif
