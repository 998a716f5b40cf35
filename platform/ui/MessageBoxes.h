#pragma once
// The program's modal boxes. All are modal to the whole program: every window
// of the program is disabled while one is open and the active window and the
// focus come back afterwards. Timer ticks and painting go on meanwhile, and a
// failure raised by anything the box's loop dispatches goes to the error box.
//
//   box            caption        icon     buttons        Enter / Esc / close box
//   information    the title      none     OK             OK / OK / Cancel
//   confirmation   the title      none     OK, Cancel     OK / Cancel / Cancel
//   warning        "Warning"      warning  &Yes, &No      Yes / No / Cancel
//
// The first three open centred on the screen. The error box is the system's
// own message box (error icon, OK) captioned with the title.

#include <string>

enum class TModalResult { OK, Cancel, Yes, No };

TModalResult InformationBox(const std::string& text);
TModalResult ConfirmationBox(const std::string& text);
TModalResult WarningBox(const std::string& text);

// The application's error box. The text gets a closing "." when its last
// character's code is above that of "." (see ErrorBoxText).
void ShowErrorBox(const std::string& message);
std::string ErrorBoxText(const std::string& message);

// The window class of the three boxes of our own, for whoever needs to find
// one on screen (tests, the probe). Buttons carry their captions as text.
inline constexpr const char* kBoxWindowClass = "QuorlDezadurBox";
