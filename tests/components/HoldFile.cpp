// A second process for the copy tests: opens a file for reading and writing
// without sharing it, signals that it holds it, and keeps it until told to go
// (or a minute has passed, so it can never outlive a broken test for long).
//   qd_hold_file <path> <ready event name> <quit event name>

#include <windows.h>

int main(int argc, char** argv) {
    if (argc != 4)
        return 2;
    const HANDLE file = CreateFileA(argv[1], GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return 3;
    const HANDLE ready = OpenEventA(EVENT_MODIFY_STATE, FALSE, argv[2]);
    const HANDLE quit = OpenEventA(SYNCHRONIZE, FALSE, argv[3]);
    if (!ready || !quit)
        return 4;
    SetEvent(ready);
    WaitForSingleObject(quit, 60000);
    CloseHandle(file);
    return 0;
}
