#pragma once
// The text that the system's message box is given to lay out, and the text
// that a box of our own shows when its own is too long for it.
//
// The system's box breaks lines only at blanks and grows as wide as the
// widest word, and it grows as tall as the text, centred on the screen: a
// failure about a path of thousands of characters would push its caption, its
// icon and the start of the path off the screen. So a word wider than a line
// gets line breaks of its own before the box sees it, and a text that would
// then be taller than the screen loses the middle of its longest words.

#include <functional>
#include <string>
#include <string_view>

// The width in pixels of a run of text, in the font the box uses.
template <class Char> using TextWidthOf = std::function<int(std::basic_string_view<Char>)>;
using TextWidth = TextWidthOf<char>;

// `text` with every word (a run between blanks and line breaks) wider than
// `lineWidth` broken into lines no wider than that, each after a backslash
// when one falls in the last quarter of the line. If the text then takes more
// than `maxLines` lines of `lineWidth`, the longest of those words give up
// their middle for "..." a line at a time, keeping their first lines and as
// much of their end as fits on one line; nothing else changes, and no word
// keeps fewer than two lines. A text without such words comes back as it is.
// (The boxes lay out UTF-16 text the same way.)
std::string FitTextToBox(std::string_view text, int lineWidth, int maxLines,
                         const TextWidth& width);

// FitTextToBox for the system's message box on the monitor `monitor` (an
// HMONITOR; the primary one when null), for a text with a word wider than five eighths
// of the screen's work area (a line of our own boxes): measured in the
// system's message font, lines as wide as the box lays out ordinary text, at
// most three quarters of the work area tall. Any other text comes back as it
// is.
std::wstring SystemBoxText(const std::wstring& text, void* monitor);

// The longest text, in bytes (in units for UTF-16 text), that a box of our
// own hands to a window: a window of the system keeps no text of 32,767
// characters or more (measured under Wine: CreateWindowEx and SetWindowText
// keep nothing of it, which left the box empty).
inline constexpr std::size_t kMostWindowText = 32766;

// What a box of our own shows for a `text` too tall for it (more than
// `maxLines` lines of `lineWidth` in the font selected into `dc`) or too
// long for a window: FitTextToBox's text, so that the start of a long path,
// its end and what follows it stay in view, with fewer lines while it would
// be longer than kMostWindowText; a text that still is, having no long word
// to shorten, is cut after its last blank or line break within that length.
std::wstring OwnBoxText(const std::wstring& text, int lineWidth, int maxLines, void* dc);
