#include "gen/Picture.h"

#include <stdexcept>
#include <utility>

Picture::Picture(int width, int height, Rgb fill) : width_(width), height_(height) {
    if (width <= 0 || height <= 0) {
        throw std::invalid_argument("picture size must be positive");
    }
    pixels_.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), fill);
}

std::size_t Picture::Index(int x, int y) const {
    // A drawing that strays off the picture is a bug in the drawing, not
    // something to clip quietly.
    if (x < 0 || y < 0 || x >= width_ || y >= height_) {
        throw std::out_of_range("pixel outside the picture");
    }
    return static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
           static_cast<std::size_t>(x);
}

Rgb Picture::At(int x, int y) const {
    return pixels_[Index(x, y)];
}

void Picture::Set(int x, int y, Rgb colour) {
    pixels_[Index(x, y)] = colour;
}

void Picture::FillRect(int left, int top, int right, int bottom, Rgb colour) {
    for (int y = top; y <= bottom; ++y) {
        for (int x = left; x <= right; ++x) {
            Set(x, y, colour);
        }
    }
}

namespace {

class ByteWriter {
  public:
    void U8(unsigned value) { bytes_.push_back(static_cast<std::uint8_t>(value)); }
    void U16(unsigned value) {
        U8(value & 0xFF);
        U8((value >> 8) & 0xFF);
    }
    void U32(std::uint32_t value) {
        U16(value & 0xFFFF);
        U16(value >> 16);
    }
    void Zeros(std::size_t count) { bytes_.insert(bytes_.end(), count, 0); }
    std::vector<std::uint8_t> Take() { return std::move(bytes_); }

  private:
    std::vector<std::uint8_t> bytes_;
};

constexpr std::uint32_t FileHeaderSize = 14;
constexpr std::uint32_t InfoHeaderSize = 40;
constexpr std::uint32_t IconDirSize = 6 + 16;

std::uint32_t RowBytes(int width, int bitsPerPixel) {
    return ((static_cast<std::uint32_t>(width) * bitsPerPixel + 31) / 32) * 4;
}

void WriteInfoHeader(ByteWriter& out, int width, int height, std::uint32_t imageSize) {
    out.U32(InfoHeaderSize);
    out.U32(static_cast<std::uint32_t>(width));
    out.U32(static_cast<std::uint32_t>(height)); // positive: rows bottom-up
    out.U16(1);                                  // planes
    out.U16(24);                                 // bits per pixel
    out.U32(0);                                  // BI_RGB
    out.U32(imageSize);
    out.U32(0); // no preferred resolution
    out.U32(0);
    out.U32(0); // no palette
    out.U32(0);
}

void WriteColourRows(ByteWriter& out, const Picture& picture) {
    const std::uint32_t padding = RowBytes(picture.Width(), 24) - picture.Width() * 3u;
    for (int y = picture.Height() - 1; y >= 0; --y) {
        for (int x = 0; x < picture.Width(); ++x) {
            const Rgb c = picture.At(x, y);
            out.U8(c.b);
            out.U8(c.g);
            out.U8(c.r);
        }
        out.Zeros(padding);
    }
}

} // namespace

std::vector<std::uint8_t> EncodeBmp(const Picture& picture) {
    const std::uint32_t imageSize = RowBytes(picture.Width(), 24) * picture.Height();
    const std::uint32_t offset = FileHeaderSize + InfoHeaderSize;
    ByteWriter out;
    out.U8('B');
    out.U8('M');
    out.U32(offset + imageSize);
    out.U32(0); // reserved
    out.U32(offset);
    WriteInfoHeader(out, picture.Width(), picture.Height(), imageSize);
    WriteColourRows(out, picture);
    return out.Take();
}

std::vector<std::uint8_t> EncodeIcon(const Picture& picture) {
    // The directory entry stores sizes in one byte each.
    if (picture.Width() > 255 || picture.Height() > 255) {
        throw std::invalid_argument("icon larger than 255 pixels");
    }
    const std::uint32_t colourSize = RowBytes(picture.Width(), 24) * picture.Height();
    const std::uint32_t maskSize = RowBytes(picture.Width(), 1) * picture.Height();
    const std::uint32_t imageSize = InfoHeaderSize + colourSize + maskSize;
    ByteWriter out;
    out.U16(0); // reserved
    out.U16(1); // icon, not cursor
    out.U16(1); // one image
    out.U8(static_cast<unsigned>(picture.Width()));
    out.U8(static_cast<unsigned>(picture.Height()));
    out.U8(0);   // no palette
    out.U8(0);   // reserved
    out.U16(1);  // planes
    out.U16(24); // bits per pixel
    out.U32(imageSize);
    out.U32(IconDirSize);
    // The stored height covers the colour rows and the mask rows together.
    WriteInfoHeader(out, picture.Width(), picture.Height() * 2, colourSize + maskSize);
    WriteColourRows(out, picture);
    out.Zeros(maskSize); // a clear AND mask: every pixel opaque
    return out.Take();
}
