#pragma once
// Colours as layouts write them: one of the system's colours or an RGB value.

struct LayoutValue;

enum class TColor : long long {};

// clBtnFace, clWindow, clWindowText, clBlack, clWhite, $BBGGRR and numbers.
TColor ColorFromLayout(const LayoutValue& v);

// The system's colour with that index (COLOR_BTNFACE, ...).
inline constexpr TColor SystemColor(int index) {
    return TColor(0x80000000LL | index);
}
inline constexpr bool IsSystemColor(TColor c) {
    return (static_cast<long long>(c) & 0x80000000LL) != 0;
}

// The system's window-text colour (COLOR_WINDOWTEXT, 8), for headers that do
// not see the system's own names: what a form's font has unless its layout
// says otherwise.
inline constexpr TColor clWindowText = SystemColor(8);
