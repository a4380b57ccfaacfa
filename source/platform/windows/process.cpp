/*
 * Starts other processes, either this program again or a tool from the system folder. `start`
 * builds the command line in arrays of fixed size and returns the process handle, null on failure.
 * `startAnotherInstance` lets go of that handle at once and the new process runs on, while
 * `runSystemTool` waits for the end and judges by the exit code.
 */
#include "platform/windows/process.h"

#include "platform/fault_delivery.h"
#include "platform/system.h"
#include "platform/windows/win32.h"

#include <array>

namespace qorda::platform {
namespace {

/// Read before `main`, while the executable is still where it was started from. It has no destructor, so a
/// fault during the exit still finds it.
const auto ownExecutable = [] {
    // The last element is left out of the size and stays zero, so even a path that was cut off is
    // terminated.
    std::array<wchar_t, longestText> path{};
    ::GetModuleFileNameW(nullptr, path.data(), longestText - 1);
    return path;
}();

/// Joins words so that the C library of the new process splits them up again unchanged. Does not allocate.
class CommandLine {
public:
    void add(std::wstring_view word)
    {
        put(L' ', m_length > 0 ? 1 : 0);
        put(L'"');
        // Backslashes count as escapes only where a quotation mark follows them.
        std::size_t backslashes = 0;
        for (const wchar_t character : word) {
            // The backslashes are already written once, so as many again double them and one more
            // escapes the mark: a\"b is written as a\\\"b.
            put(L'\\', character == L'"' ? backslashes + 1 : 0);
            put(character);
            backslashes = character == L'\\' ? backslashes + 1 : 0;
        }
        put(L'\\', backslashes);
        put(L'"');
    }

    // A full array means that text was dropped or that no room is left for the final zero. Below
    // that, the zero is there from the initialisation.
    bool fits() const { return m_length < m_text.size(); }
    wchar_t* text() { return m_text.data(); }

private:
    void put(wchar_t character, std::size_t count = 1)
    {
        for (; count > 0 && fits(); --count)
            m_text[m_length++] = character;
    }

    std::array<wchar_t, longestText> m_text{};
    std::size_t m_length = 0;
};

Handle start(const wchar_t* program, std::span<const char* const> arguments, DWORD flags)
{
    CommandLine command;
    command.add(program);
    for (const char* argument : arguments) {
        std::array<wchar_t, 8192> word;
        // An argument that cannot be converted calls off the whole start, so the new process never
        // sees a partial list.
        if (!toWide(argument, word))
            return Handle(nullptr);
        command.add(word.data());
    }

    constexpr BOOL inheritHandles = FALSE;
    STARTUPINFOW startup{.cb = sizeof startup};
    PROCESS_INFORMATION started{};
    // CreateProcessW may write into the command line, so it must be a buffer of our own.
    if (!command.fits() || !::CreateProcessW(program, command.text(), nullptr, nullptr, inheritHandles, flags,
                                             nullptr, nullptr, &startup, &started))
        return Handle(nullptr);
    ::CloseHandle(started.hThread);
    return Handle(started.hProcess);
}

Path systemFolder()
{
    std::array<wchar_t, MAX_PATH> folder{};
    ::GetSystemDirectoryW(folder.data(), MAX_PATH);
    return folder.data();
}

} // namespace

Path executablePath()
{
    return ownExecutable.data();
}

bool startAnotherInstance(const char* const* arguments) noexcept
{
    std::size_t count = 0;
    while (arguments[count])
        ++count;
    return count <= mostArguments && start(ownExecutable.data(), {arguments, count}, 0);
}

bool runSystemTool(const char* name, std::initializer_list<const char*> arguments,
                   std::chrono::milliseconds timeLimit)
{
    // The full path keeps a program of the same name in another folder from being run instead.
    const Handle process = start((systemFolder() / name).c_str(), arguments, CREATE_NO_WINDOW);
    if (!process)
        return false;
    // A tool that outlasts the limit is ended, and the call counts as failed.
    if (::WaitForSingleObject(process.get(), static_cast<DWORD>(timeLimit.count())) != WAIT_OBJECT_0) {
        ::TerminateProcess(process.get(), EXIT_FAILURE);
        return false;
    }
    DWORD exitCode = EXIT_FAILURE;
    return ::GetExitCodeProcess(process.get(), &exitCode) && exitCode == EXIT_SUCCESS;
}

void keepFromChildren(std::intptr_t socket)
{
    ::SetHandleInformation(reinterpret_cast<HANDLE>(socket), HANDLE_FLAG_INHERIT, 0);
}

} // namespace qorda::platform
