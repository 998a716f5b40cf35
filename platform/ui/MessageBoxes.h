#pragma once
// The program's modal boxes. All are modal to the whole program: every window
// of the program is disabled while one is open and the active window and the
// focus come back afterwards (ModalScope.h). Timer ticks and painting go on
// meanwhile, and a failure raised by anything the box's loop dispatches goes
// to the error box. What they need of the program comes from its box host
// (BoxHost.h).
//
//   box            caption        icon     buttons        Enter / Esc / close box
//   information    the title      none     OK             OK / OK / Cancel
//   confirmation   the title      none     OK, Cancel     OK / Cancel / Cancel
//   warning        "Warning"      warning  &Yes, &No      Yes / No / Cancel
//
// The three open centred on the screen. Their keys are a dialog's, run by
// the system's dialog manager: Tab, Shift+Tab and the arrows go round the
// buttons, Enter and Space press the focused one, and a button's access key
// presses it, with Alt or without. The error box is the system's own message
// box (ErrorBox.h).

#include <string>

enum class TModalResult { OK, Cancel, Yes, No };

TModalResult InformationBox(const std::string& text);
TModalResult ConfirmationBox(const std::string& text);
// The same for a text in UTF-16, which can show a name as typed.
TModalResult ConfirmationBox(const std::wstring& text);
TModalResult WarningBox(const std::string& text);

// The window class of the three boxes of our own, for whoever needs to find
// one on screen (tests, the probe). Buttons carry their captions as text.
inline constexpr const char* kBoxWindowClass = "QuorlDezadurBox";
