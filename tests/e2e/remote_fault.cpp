// remote_fault <executable name>
//
// Has the running process of that name fault as its own code would: a new thread of it starts at an address
// where nothing is, and meets the system's fault at once. A signal from outside would not do under Wine,
// which takes one that no instruction of the program raised for its own.

#include <windows.h>
// Needs the types of the one before.
#include <tlhelp32.h>

#include <cstring>
#include <memory>

int main(int argc, char** argv)
{
    if (argc != 2)
        return EXIT_FAILURE;

    const std::unique_ptr<void, decltype(&::CloseHandle)> processes(
        ::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0), ::CloseHandle);
    PROCESSENTRY32 entry{.dwSize = sizeof entry};
    for (BOOL more = ::Process32First(processes.get(), &entry); more;
         more = ::Process32Next(processes.get(), &entry)) {
        if (::_stricmp(entry.szExeFile, argv[1]) != 0)
            continue;
        const std::unique_ptr<void, decltype(&::CloseHandle)> process(
            ::OpenProcess(PROCESS_CREATE_THREAD | PROCESS_QUERY_INFORMATION | PROCESS_VM_OPERATION |
                              PROCESS_VM_WRITE | PROCESS_VM_READ,
                          FALSE, entry.th32ProcessID),
            ::CloseHandle);
        constexpr std::uintptr_t nowhere = 4660;
        return process && ::CreateRemoteThread(process.get(), nullptr, 0,
                                               reinterpret_cast<LPTHREAD_START_ROUTINE>(nowhere), nullptr, 0,
                                               nullptr)
                   ? EXIT_SUCCESS
                   : EXIT_FAILURE;
    }
    return EXIT_FAILURE;
}
