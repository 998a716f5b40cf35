#pragma once
// The application's error box and the start-up failure box: the path a
// failure takes to the user. Both are the system's own message box (error
// icon, OK).
//
// The process entry (and a test program's main) makes ShowFailureInErrorBox
// the failure sink of the window procedures (SetFailureSink, ui/FailureBoundary.h), so
// that a failure raised in message handling reaches the error box.

#include <exception>
#include <string>

// The error box, captioned with the application title. The text gets a
// closing "." when its last character's code is above that of "." (see
// ErrorBoxText).
void ShowErrorBox(const std::string& message);
std::string ErrorBoxText(const std::string& message);
// The same in UTF-16, for a message that holds text the code page cannot
// spell (Exception::WideMessage).
void ShowErrorBox(const std::wstring& message);
std::wstring ErrorBoxText(const std::wstring& message);

// How the error box words a failure: an Exception's message, "Out of memory"
// for a failed allocation, any other exception's what().
std::string FailureText(const std::exception* e);
// The same in UTF-16: an Exception's WideMessage.
std::wstring FailureWideText(const std::exception* e);

// A failure that left an action (null: one that is no std::exception): its
// error box; once it is answered, the application looks again at what the
// failure left on screen. Nothing escapes it.
void ShowFailureInErrorBox(const std::exception* e) noexcept;

// The start-up failure box ("Application Error") for a failure raised while
// the forms are being created. It never raises: it runs inside the entry's
// last catch.
void ShowStartupFailure(const std::exception& e) noexcept;
