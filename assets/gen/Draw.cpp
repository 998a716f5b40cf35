#include "gen/Draw.h"

#include "gen/PixelFont.h"

#include <cstdint>

namespace {

// The classic system colours the real controls are drawn with, so the
// pictured buttons match the buttons laid over them.
constexpr Rgb Face{212, 208, 200};
constexpr Rgb Highlight{255, 255, 255};
constexpr Rgb Shadow{128, 128, 128};
constexpr Rgb DarkShadow{64, 64, 64};
constexpr Rgb Black{0, 0, 0};
constexpr Rgb ArrowRed{224, 0, 0};
constexpr Rgb ArrowEdge{128, 0, 0};
constexpr Rgb LensGlass{192, 220, 240};
constexpr Rgb MarkGreen{0, 100, 0};

struct Rect {
    int left, top, right, bottom; // inclusive
    int Width() const { return right - left + 1; }
    int Height() const { return bottom - top + 1; }
};

// A push button at rest as the system draws one: an outer edge white top-left
// and dark grey bottom-right, an inner one face-coloured (so unseen) top-left
// and grey bottom-right.
void DrawRaisedButton(Picture& picture, Rect r) {
    picture.FillRect(r.left, r.top, r.right, r.bottom, Face);
    picture.HLine(r.left, r.right - 1, r.top, Highlight);
    picture.VLine(r.left, r.top, r.bottom - 1, Highlight);
    picture.HLine(r.left, r.right, r.bottom, DarkShadow);
    picture.VLine(r.right, r.top, r.bottom, DarkShadow);
    picture.HLine(r.left + 1, r.right - 1, r.bottom - 1, Shadow);
    picture.VLine(r.right - 1, r.top + 1, r.bottom - 1, Shadow);
}

// The default button: a one-pixel black frame around an ordinary one.
void DrawDefaultButton(Picture& picture, Rect r) {
    picture.FillRect(r.left, r.top, r.right, r.bottom, Black);
    DrawRaisedButton(picture, {r.left + 1, r.top + 1, r.right - 1, r.bottom - 1});
}

void DrawSunkenBar(Picture& picture, Rect r) {
    picture.FillRect(r.left, r.top, r.right, r.bottom, Face);
    picture.HLine(r.left, r.right - 1, r.top, Shadow);
    picture.VLine(r.left, r.top, r.bottom - 1, Shadow);
    picture.HLine(r.left, r.right, r.bottom, Highlight);
    picture.VLine(r.right, r.top, r.bottom, Highlight);
}

// Caps top row for text centred vertically in a button.
int CaptionTop(Rect button) {
    return button.top + (button.Height() - FontCapHeight) / 2;
}

void DrawCaption(Picture& picture, Rect button, const char* text) {
    const int left = button.left + (button.Width() - TextWidth(text)) / 2;
    DrawPixelText(picture, left, CaptionTop(button), text, Black);
}

// A right-pointing arrow, 9 x 9: a three-row shaft and a head that narrows
// to a one-pixel tip on the right, with a darker rim.
constexpr const char* ArrowRows[] = {
    "....o....", "....oo...", "....o*o..", "ooooo**o.", "o*******o",
    "ooooo**o.", "....o*o..", "....oo...", "....o....",
};
constexpr int ArrowSize = 9;

void DrawArrow(Picture& picture, int left, int top) {
    for (int row = 0; row < ArrowSize; ++row) {
        for (int column = 0; column < ArrowSize; ++column) {
            const char cell = ArrowRows[row][column];
            if (cell != '.') {
                picture.Set(left + column, top + row, cell == '*' ? ArrowRed : ArrowEdge);
            }
        }
    }
}

// Squared distances in half-pixel units keep the round shapes in integers,
// so every platform draws the same pixels.
std::int64_t Square(std::int64_t v) {
    return v * v;
}

void DrawMagnifier(Picture& picture, Rect button) {
    // Lens centred on a pixel centre, ring between radii 3.5 and 4.75.
    const int cx = button.left + 10, cy = button.top + 10;
    for (int y = cy - 6; y <= cy + 6; ++y) {
        for (int x = cx - 6; x <= cx + 6; ++x) {
            const std::int64_t d2 = Square(2 * (x - cx)) + Square(2 * (y - cy));
            if (d2 <= 49) {
                picture.Set(x, y, LensGlass);
            } else if (d2 <= 90) {
                picture.Set(x, y, Black);
            }
        }
    }
    // A shine on the glass, then the handle running down to the right.
    picture.Set(cx - 2, cy - 2, Highlight);
    picture.Set(cx - 1, cy - 2, Highlight);
    picture.Set(cx - 2, cy - 1, Highlight);
    for (int i = 4; i <= 9; ++i) {
        picture.Set(cx + i, cy + i, Black);
        picture.Set(cx + i + 1, cy + i, Black);
        picture.Set(cx + i, cy + i + 1, Black);
    }
}

// Etched text: a white copy one pixel down and right, the grey text over it.
void DrawEtchedText(Picture& picture, int left, int top, const char* text) {
    DrawPixelText(picture, left + 1, top + 1, text, Highlight);
    DrawPixelText(picture, left, top, text, Shadow);
}

// Is the pixel centre (x + 0.5, y + 0.5) within `radius` (half-pixels) of the
// segment a-b? Points in half-pixel units.
bool NearSegment(int x, int y, int ax, int ay, int bx, int by, int radius) {
    const std::int64_t px = 2 * x + 1 - ax, py = 2 * y + 1 - ay;
    const std::int64_t dx = bx - ax, dy = by - ay;
    const std::int64_t along = px * dx + py * dy;
    const std::int64_t length2 = dx * dx + dy * dy;
    std::int64_t d2Scaled; // squared distance times length2
    if (along <= 0) {
        d2Scaled = (px * px + py * py) * length2;
    } else if (along >= length2) {
        d2Scaled = (Square(px - dx) + Square(py - dy)) * length2;
    } else {
        d2Scaled = (px * px + py * py) * length2 - along * along;
    }
    return d2Scaled <= Square(radius) * length2;
}

} // namespace

Picture DrawButtonBar() {
    Picture picture(1024, 768, Face);

    DrawSunkenBar(picture, {2, 4, 542, 9});

    const Rect exitButton{2, 16, 104, 40};
    DrawRaisedButton(picture, exitButton);
    DrawCaption(picture, exitButton, "Exit");

    // The imitated installer's name and version, 89 x 9 plus the etch.
    DrawEtchedText(picture, 210, 31, "Quorl Dezadur v1.1");

    const Rect magnifier{410, 16, 434, 40};
    DrawRaisedButton(picture, magnifier);
    DrawMagnifier(picture, magnifier);

    const Rect installButton{440, 16, 542, 40};
    DrawDefaultButton(picture, installButton);
    const char* caption = "Install Mod";
    constexpr int gap = 4;
    const int contentWidth = ArrowSize + gap + TextWidth(caption);
    const int left = installButton.left + (installButton.Width() - contentWidth) / 2;
    const int top = CaptionTop(installButton);
    DrawArrow(picture, left, top - 1);
    DrawPixelText(picture, left + ArrowSize + gap, top, caption, Black);

    return picture;
}

Picture DrawMainIcon() {
    Picture icon(32, 32, Highlight);
    icon.HLine(0, 31, 0, Black);
    icon.HLine(0, 31, 31, Black);
    icon.VLine(0, 0, 31, Black);
    icon.VLine(31, 0, 31, Black);
    // Two strokes about 4 pixels wide meeting low in the middle, mirrored
    // about the centre line x = 16. They start above the first row drawn so
    // that the arms end square at the top, like a letter V.
    constexpr int topY = 10, leftX = 12, rightX = 64 - leftX, apexX = 32, apexY = 50;
    constexpr int halfWidth = 4; // half-pixels
    constexpr int firstRow = 6;
    for (int y = firstRow; y <= 30; ++y) {
        for (int x = 1; x <= 30; ++x) {
            if (NearSegment(x, y, leftX, topY, apexX, apexY, halfWidth) ||
                NearSegment(x, y, rightX, topY, apexX, apexY, halfWidth)) {
                icon.Set(x, y, MarkGreen);
            }
        }
    }
    return icon;
}
