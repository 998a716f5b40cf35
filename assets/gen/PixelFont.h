#pragma once
// A tiny bitmap font of our own for the picture's captions and lettering:
// capitals and ascenders 8 pixels high, one row below the baseline for tails,
// one blank column between letters.

#include "gen/Picture.h"

#include <string_view>

constexpr int FontCapHeight = 8;
constexpr int FontRows = 9;

// Width in pixels of the text as drawn, from its first inked column to its last.
int TextWidth(std::string_view text);

// Draws the text with its top-left at (left, top); top is the top row of the
// capitals. Throws std::invalid_argument for a character the font lacks.
void DrawPixelText(Picture& picture, int left, int top, std::string_view text, Rgb colour);
