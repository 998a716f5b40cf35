#include "gen/PixelFont.h"

#include <array>
#include <cstring>
#include <stdexcept>
#include <string>

namespace {

struct Glyph {
    char ch;
    // Rows top to bottom, all of the glyph's width: '#' ink, '.' background.
    std::array<const char*, FontRows> rows;
};

// Only the characters the picture uses.
constexpr Glyph Glyphs[] = {
    {' ', {"..", "..", "..", "..", "..", "..", "..", "..", ".."}},
    {'.', {".", ".", ".", ".", ".", ".", ".", "#", "."}},
    {'1', {".#.", "##.", ".#.", ".#.", ".#.", ".#.", ".#.", "###", "..."}},
    {'D',
     {"####..", "#...#.", "#....#", "#....#", "#....#", "#....#", "#...#.", "####..", "......"}},
    {'E', {"#####", "#....", "#....", "####.", "#....", "#....", "#....", "#####", "....."}},
    {'I', {"#", "#", "#", "#", "#", "#", "#", "#", "."}},
    {'M',
     {"#.....#", "##...##", "#.#.#.#", "#..#..#", "#.....#", "#.....#", "#.....#", "#.....#",
      "......."}},
    {'Q',
     {".####.", "#....#", "#....#", "#....#", "#....#", "#..#.#", "#...#.", ".###.#", ".....#"}},
    {'a', {".....", ".....", ".###.", "....#", ".####", "#...#", "#..##", ".##.#", "....."}},
    {'d', {"....#", "....#", ".##.#", "#..##", "#...#", "#...#", "#..##", ".##.#", "....."}},
    {'e', {".....", ".....", ".###.", "#...#", "#####", "#....", "#...#", ".###.", "....."}},
    {'i', {"#", ".", "#", "#", "#", "#", "#", "#", "."}},
    {'l', {"#", "#", "#", "#", "#", "#", "#", "#", "."}},
    {'n', {".....", ".....", "#.##.", "##..#", "#...#", "#...#", "#...#", "#...#", "....."}},
    {'o', {".....", ".....", ".###.", "#...#", "#...#", "#...#", "#...#", ".###.", "....."}},
    {'r', {"....", "....", "#.##", "##..", "#...", "#...", "#...", "#...", "...."}},
    {'s', {"....", "....", ".###", "#...", "##..", "..##", "...#", "###.", "...."}},
    {'t', {"...", ".#.", "###", ".#.", ".#.", ".#.", ".#.", "..#", "..."}},
    {'u', {".....", ".....", "#...#", "#...#", "#...#", "#...#", "#..##", ".##.#", "....."}},
    {'v', {".....", ".....", "#...#", "#...#", "#...#", ".#.#.", ".#.#.", "..#..", "....."}},
    {'x', {".....", ".....", "#...#", ".#.#.", "..#..", "..#..", ".#.#.", "#...#", "....."}},
    {'z', {".....", ".....", "#####", "...#.", "..#..", ".#...", "#....", "#####", "....."}},
};

const Glyph& Find(char ch) {
    for (const Glyph& glyph : Glyphs) {
        if (glyph.ch == ch) {
            return glyph;
        }
    }
    throw std::invalid_argument(std::string("no glyph for '") + ch + "'");
}

int GlyphWidth(const Glyph& glyph) {
    return static_cast<int>(std::strlen(glyph.rows[0]));
}

} // namespace

int TextWidth(std::string_view text) {
    int width = 0;
    for (char ch : text) {
        width += GlyphWidth(Find(ch)) + 1;
    }
    return width > 0 ? width - 1 : 0;
}

void DrawPixelText(Picture& picture, int left, int top, std::string_view text, Rgb colour) {
    int x = left;
    for (char ch : text) {
        const Glyph& glyph = Find(ch);
        const int width = GlyphWidth(glyph);
        for (int row = 0; row < FontRows; ++row) {
            if (static_cast<int>(std::strlen(glyph.rows[row])) != width) {
                throw std::logic_error(std::string("ragged glyph '") + ch + "'");
            }
            for (int column = 0; column < width; ++column) {
                if (glyph.rows[row][column] == '#') {
                    picture.Set(x + column, top + row, colour);
                }
            }
        }
        x += width + 1;
    }
}
