#pragma once
// Internal to the platform layer. The program does not link the system's
// common-controls library (comctl32): loading it cost a good part of the
// start-up, and only the installer window's progress bar needs it. A control
// of one of its classes asks for it here just before its window is made, and
// the library is loaded then, once.

// Loads the library if it is not loaded yet and registers the window classes
// of `classes` (ICC_* flags). Raises EOSError, with the system's text, when
// the library, its entry point or the registration fails.
void NeedCommonControls(unsigned long classes);
