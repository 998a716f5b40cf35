#pragma once
// Internal to the platform layer: the system's side of a TColor, its RGB
// value and a brush to paint with.

#include "ui/Color.h"

#include <windows.h>

COLORREF ColorToRGB(TColor c);
// A brush of that colour; system colours use the system's own brushes. The
// brush lives as long as the program (there are very few colours in use).
HBRUSH ColorBrush(TColor c);
