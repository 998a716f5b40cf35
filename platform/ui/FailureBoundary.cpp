/*
 * Routes a failure to the sink set last, or else to a plain system message box.
 */
#include "ui/FailureBoundary.h"

#include <windows.h>

namespace {
FailureSink failureSink = nullptr;
} // namespace

void SetFailureSink(FailureSink sink) noexcept {
    failureSink = sink;
}

void ShowFailure(const std::exception* e) noexcept {
    if (failureSink) {
        failureSink(e);
        return;
    }
    // A null caption lets the system use its default title.
    MessageBoxA(nullptr, e ? e->what() : "", nullptr, MB_OK | MB_ICONERROR);
}
