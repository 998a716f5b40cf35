#pragma once
// The operating system's own description of an error code, as the file-error
// messages quote it, and the failure of a system call raised with it.

#include <string>

// The system's text for `code` (a GetLastError value), without trailing
// blanks, line breaks or periods, so that a message can put its own
// punctuation after it. Empty when the system has no text for the code.
std::string SysErrorMessage(unsigned long code);

// Raises EOSError with the call that failed and the system's text for the
// thread's last error.
[[noreturn]] void RaiseLastOSError(const std::string& what);
