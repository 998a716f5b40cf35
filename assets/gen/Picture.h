#pragma once
// A 24-bit picture in memory, and the two file formats the program's resources
// use: an uncompressed BMP and an ICO holding one opaque 24-bit image.

#include <cstddef>
#include <cstdint>
#include <vector>

struct Rgb {
    std::uint8_t r = 0, g = 0, b = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

// Pixels are addressed top-down, x to the right; rectangles and lines take
// inclusive ends, as pixel ranges are usually written.
class Picture {
  public:
    Picture(int width, int height, Rgb fill);

    int Width() const { return width_; }
    int Height() const { return height_; }
    Rgb At(int x, int y) const;
    void Set(int x, int y, Rgb colour);
    void FillRect(int left, int top, int right, int bottom, Rgb colour);
    void HLine(int left, int right, int y, Rgb colour) { FillRect(left, y, right, y, colour); }
    void VLine(int x, int top, int bottom, Rgb colour) { FillRect(x, top, x, bottom, colour); }

  private:
    std::size_t Index(int x, int y) const;

    int width_;
    int height_;
    std::vector<Rgb> pixels_;
};

// BITMAPFILEHEADER + BITMAPINFOHEADER, BI_RGB, 24 bits, rows bottom-up and
// padded to 4 bytes, no palette.
std::vector<std::uint8_t> EncodeBmp(const Picture& picture);

// ICONDIR + one ICONDIRENTRY + BITMAPINFOHEADER (height doubled for the mask),
// the 24-bit colour rows bottom-up, then an AND mask that is clear everywhere.
std::vector<std::uint8_t> EncodeIcon(const Picture& picture);
