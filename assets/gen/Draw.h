#pragma once
// The main window's button-bar picture and the program icon, drawn pixel by
// pixel so that the committed files can be rebuilt and checked exactly.

#include "gen/Picture.h"

// 1024 x 768, flat button face except the pictured bar in the top-left
// 543 x 41 pixels: an empty sunken bar, the "Exit" button, the etched name
// and version, the magnifier button and the default "Install Mod" button.
Picture DrawButtonBar();

// 32 x 32: a dark green V on a white field inside a one-pixel black border.
Picture DrawMainIcon();
