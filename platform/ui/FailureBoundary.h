#pragma once
// Internal to the platform layer: the failure boundary. Nothing may unwind
// through a system callback, so every piece of message handling runs inside
// Guarded, and a failure it raises goes to the application's error box.

#include <exception>

// Runs a piece of message handling; any failure it raises goes to
// ShowFailure.
template <class F> void Guarded(F&& f) noexcept;
void ShowFailure(const std::exception* e) noexcept;
// Where ShowFailure sends a failure. The process entry sets the error box
// here (ShowFailureInErrorBox, ErrorBox.h) before anything else, and so does
// a test program's main, so that this file needs nothing above it; with no
// sink set a failure shows in a plain system box.
using FailureSink = void (*)(const std::exception* e) noexcept;
void SetFailureSink(FailureSink sink) noexcept;

template <class F> void Guarded(F&& f) noexcept {
    try {
        f();
    } catch (const std::exception& e) {
        ShowFailure(&e);
    } catch (...) {
        ShowFailure(nullptr);
    }
}
