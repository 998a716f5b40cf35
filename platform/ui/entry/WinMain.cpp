// The process entry: the application object exists before the program's own
// steps run; a failure that escapes them (while the forms are being created)
// gets the start-up failure box and exit code 1.
#include "ui/Application.h"
#include "ui/ProgramMain.h"

#include <windows.h>

#include <exception>
#include <stdexcept>
#include <memory>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    std::unique_ptr<TApplication> app;
    try {
        app = std::make_unique<TApplication>();
        return ProgramMain();
    } catch (const std::exception& e) {
        ShowStartupFailure(e);
    } catch (...) {
        ShowStartupFailure(std::runtime_error("unknown failure"));
    }
    return 1;
}
