// qd_hold_file: a second process for the tests that need a file held by
// someone else. It opens an existing file with the given access and sharing,
// signals that it holds it, and keeps it until told to go (or a minute has
// passed, so it never outlives a broken test for long).
//   qd_hold_file <path> <access> <share> <ready event> <quit event>
// access and share are the CreateFile flags as decimal numbers.

#include <windows.h>

#include <cstdlib>

int main(int argc, char** argv) {
    if (argc != 6)
        return 2;
    const DWORD access = std::strtoul(argv[2], nullptr, 10);
    const DWORD share = std::strtoul(argv[3], nullptr, 10);
    const HANDLE file =
        CreateFileA(argv[1], access, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return 3;
    const HANDLE ready = OpenEventA(EVENT_MODIFY_STATE, FALSE, argv[4]);
    const HANDLE quit = OpenEventA(SYNCHRONIZE, FALSE, argv[5]);
    if (!ready || !quit)
        return 4;
    SetEvent(ready);
    WaitForSingleObject(quit, 60000);
    CloseHandle(file);
    return 0;
}
