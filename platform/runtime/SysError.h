#pragma once
// The operating system's own description of an error code, as the file-error
// messages quote it.

#include <string>

// The system's text for `code` (a GetLastError value), without trailing
// blanks, line breaks or periods, so that a message can put its own
// punctuation after it. Empty when the system has no text for the code.
std::string SysErrorMessage(unsigned long code);
