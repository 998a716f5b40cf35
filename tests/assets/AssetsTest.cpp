// The committed button-bar picture and icon: that they are what the generator
// draws, that their headers are what the resource compiler and the loader
// expect, and that the picture matches the element table pixel by pixel.

#include "gen/Draw.h"
#include "support/Host.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

const std::string& PicturePath() {
    static const std::string path = qdtest::FixturePath("assets/buttonbar.bmp", QD_SOURCE_DIR);
    return path;
}

const std::string& IconPath() {
    static const std::string path = qdtest::FixturePath("assets/mainicon.ico", QD_SOURCE_DIR);
    return path;
}

const Bytes& PictureFile() {
    static const Bytes bytes = ReadFile(PicturePath());
    return bytes;
}

const Bytes& IconFile() {
    static const Bytes bytes = ReadFile(IconPath());
    return bytes;
}

std::uint32_t U16(const Bytes& b, std::size_t at) {
    return b[at] | b[at + 1] << 8;
}
std::uint32_t U32(const Bytes& b, std::size_t at) {
    return U16(b, at) | U16(b, at + 2) << 16;
}

constexpr int Width = 1024, Height = 768;
constexpr std::size_t BmpRowBytes = Width * 3;
constexpr std::size_t BmpFileSize = 54 + BmpRowBytes * Height;
constexpr int IconSize = 32;
constexpr std::size_t IconColourBytes = IconSize * 3 * IconSize;
constexpr std::size_t IconMaskBytes = 4 * IconSize;
constexpr std::size_t IconFileSize = 22 + 40 + IconColourBytes + IconMaskBytes;

constexpr Rgb Face{212, 208, 200};
constexpr Rgb White{255, 255, 255};
constexpr Rgb Grey{128, 128, 128};
constexpr Rgb Black{0, 0, 0};

bool Darker(Rgb c) {
    return c.r < 100 && c.g < 100 && c.b < 100;
}
bool Red(Rgb c) {
    return c.r >= 128 && c.g < 64 && c.b < 64;
}
bool DarkGreen(Rgb c) {
    return c.g >= 64 && c.g <= 160 && c.r + 40 < c.g && c.b + 40 < c.g;
}

std::string Show(Rgb c) {
    std::ostringstream out;
    out << "RGB " << int(c.r) << "," << int(c.g) << "," << int(c.b);
    return out.str();
}

// Pixels read straight from a stored bottom-up BGR bitmap, so the decoding
// does not share code with the writer.
struct StoredPixels {
    const Bytes& bytes;
    std::size_t offset;
    int width, height;
    Rgb At(int x, int y) const {
        const std::size_t at = offset + (height - 1 - y) * std::size_t(width) * 3 + x * 3;
        return {bytes[at + 2], bytes[at + 1], bytes[at]};
    }
};

// Reports the first few wrong pixels of a check and the total, not thousands.
class PixelFailures {
  public:
    explicit PixelFailures(std::string check) : check_(std::move(check)) {}
    ~PixelFailures() {
        if (count_ > Shown) {
            ADD_FAILURE() << check_ << ": " << count_ << " pixels wrong in all";
        }
    }
    void Expect(bool ok, int x, int y, Rgb got, const char* wanted) {
        if (!ok && ++count_ <= Shown) {
            ADD_FAILURE() << check_ << ": pixel " << x << "," << y << " is " << Show(got)
                          << ", wanted " << wanted;
        }
    }

  private:
    static constexpr int Shown = 5;
    std::string check_;
    int count_ = 0;
};

void ExpectSameBytes(const Bytes& committed, const Bytes& drawn, const char* file) {
    ASSERT_EQ(committed.size(), drawn.size()) << file << " differs in size from the drawing";
    const auto diff = std::mismatch(committed.begin(), committed.end(), drawn.begin());
    EXPECT_TRUE(diff.first == committed.end())
        << file << " differs from the drawing first at byte " << (diff.first - committed.begin())
        << "; rebuild the regenerate-assets target and commit the files";
}

TEST(CommittedAssets, AreExactlyWhatTheGeneratorDraws) {
    ASSERT_FALSE(PictureFile().empty()) << "cannot read " << PicturePath();
    ASSERT_FALSE(IconFile().empty()) << "cannot read " << IconPath();
    ExpectSameBytes(PictureFile(), EncodeBmp(DrawButtonBar()), "buttonbar.bmp");
    ExpectSameBytes(IconFile(), EncodeIcon(DrawMainIcon()), "mainicon.ico");
}

TEST(ButtonBarFile, HasAnUncompressedBottomUp24BitHeaderWithoutPalette) {
    const Bytes& b = PictureFile();
    ASSERT_EQ(b.size(), BmpFileSize);
    EXPECT_EQ(b[0], 'B');
    EXPECT_EQ(b[1], 'M');
    EXPECT_EQ(U32(b, 2), BmpFileSize);
    EXPECT_EQ(U32(b, 6), 0u);   // reserved
    EXPECT_EQ(U32(b, 10), 54u); // pixels right after the headers: no palette
    EXPECT_EQ(U32(b, 14), 40u); // BITMAPINFOHEADER
    EXPECT_EQ(U32(b, 18), std::uint32_t(Width));
    EXPECT_EQ(U32(b, 22), std::uint32_t(Height)); // positive: bottom-up
    EXPECT_EQ(U16(b, 26), 1u);
    EXPECT_EQ(U16(b, 28), 24u);
    EXPECT_EQ(U32(b, 30), 0u); // BI_RGB
    const std::uint32_t imageSize = U32(b, 34);
    EXPECT_TRUE(imageSize == 0 || imageSize == BmpRowBytes * Height) << imageSize;
    EXPECT_EQ(U32(b, 46), 0u); // colours used
}

enum class Kind { SunkenBar, Button, DefaultButton, Lettering };

struct Element {
    const char* name;
    int left, top, right, bottom; // inclusive
    Kind kind;
    bool Contains(int x, int y) const { return x >= left && x <= right && y >= top && y <= bottom; }
};

constexpr Element Elements[] = {
    {"sunken bar", 2, 4, 542, 9, Kind::SunkenBar},
    {"Exit button", 2, 16, 104, 40, Kind::Button},
    {"lettering", 210, 31, 299, 40, Kind::Lettering},
    {"magnifier button", 410, 16, 434, 40, Kind::Button},
    {"Install Mod button", 440, 16, 542, 40, Kind::DefaultButton},
};

class ButtonBar : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(PictureFile().size(), BmpFileSize) << "cannot read " << PicturePath();
    }
    Rgb At(int x, int y) const { return pixels_.At(x, y); }

    // The classic raised edge: white top and left, a near-black outer and a
    // grey inner edge bottom and right.
    void ExpectRaised(const Element& e, int left, int top, int right, int bottom) {
        PixelFailures failures(std::string(e.name) + " raised edge");
        for (int x = left; x <= right; ++x) {
            if (x < right) {
                failures.Expect(At(x, top) == White, x, top, At(x, top), "white");
            }
            failures.Expect(Darker(At(x, bottom)), x, bottom, At(x, bottom), "dark");
            if (x > left && x < right) {
                const int y = bottom - 1;
                failures.Expect(At(x, y) == Grey, x, y, At(x, y), "grey");
            }
        }
        for (int y = top; y <= bottom; ++y) {
            if (y < bottom) {
                failures.Expect(At(left, y) == White, left, y, At(left, y), "white");
            }
            failures.Expect(Darker(At(right, y)), right, y, At(right, y), "dark");
            if (y > top && y < bottom) {
                const int x = right - 1;
                failures.Expect(At(x, y) == Grey, x, y, At(x, y), "grey");
            }
        }
    }

  private:
    StoredPixels pixels_{PictureFile(), 54, Width, Height};
};

TEST_F(ButtonBar, IsFlatGreyOutsideTheElements) {
    PixelFailures failures("outside the elements");
    for (int y = 0; y < Height; ++y) {
        for (int x = 0; x < Width; ++x) {
            const bool inElement = std::any_of(std::begin(Elements), std::end(Elements),
                                               [&](const Element& e) { return e.Contains(x, y); });
            if (!inElement) {
                failures.Expect(At(x, y) == Face, x, y, At(x, y), "212,208,200");
            }
        }
    }
}

TEST_F(ButtonBar, EachElementFillsExactlyItsRange) {
    for (const Element& e : Elements) {
        int left = Width, top = Height, right = -1, bottom = -1;
        for (int y = e.top; y <= e.bottom; ++y) {
            for (int x = e.left; x <= e.right; ++x) {
                if (!(At(x, y) == Face)) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
            }
        }
        EXPECT_EQ(left, e.left) << e.name;
        EXPECT_EQ(top, e.top) << e.name;
        EXPECT_EQ(right, e.right) << e.name;
        EXPECT_EQ(bottom, e.bottom) << e.name;
    }
}

TEST_F(ButtonBar, SunkenBarHasGreyTopLeftWhiteBottomRightAndIsEmpty) {
    const Element& e = Elements[0];
    PixelFailures failures("sunken bar");
    // The two corners where a grey and a white edge meet may be either.
    for (int x = e.left; x < e.right; ++x) {
        failures.Expect(At(x, e.top) == Grey, x, e.top, At(x, e.top), "grey");
    }
    for (int y = e.top; y < e.bottom; ++y) {
        failures.Expect(At(e.left, y) == Grey, e.left, y, At(e.left, y), "grey");
    }
    for (int x = e.left + 1; x <= e.right; ++x) {
        failures.Expect(At(x, e.bottom) == White, x, e.bottom, At(x, e.bottom), "white");
    }
    for (int y = e.top + 1; y <= e.bottom; ++y) {
        failures.Expect(At(e.right, y) == White, e.right, y, At(e.right, y), "white");
    }
    for (const auto& [x, y] : {std::pair{e.right, e.top}, std::pair{e.left, e.bottom}}) {
        failures.Expect(At(x, y) == Grey || At(x, y) == White, x, y, At(x, y), "grey or white");
    }
    for (int y = e.top + 1; y < e.bottom; ++y) {
        for (int x = e.left + 1; x < e.right; ++x) {
            failures.Expect(At(x, y) == Face, x, y, At(x, y), "212,208,200");
        }
    }
}

TEST_F(ButtonBar, ButtonsAreClassicRaisedButtonsWithSomethingOnThem) {
    for (const Element& e : Elements) {
        if (e.kind != Kind::Button && e.kind != Kind::DefaultButton) {
            continue;
        }
        int inset = 0;
        if (e.kind == Kind::DefaultButton) {
            PixelFailures failures(std::string(e.name) + " default frame");
            for (int y = e.top; y <= e.bottom; ++y) {
                for (int x = e.left; x <= e.right; ++x) {
                    const bool ring = x == e.left || x == e.right || y == e.top || y == e.bottom;
                    if (ring) {
                        failures.Expect(At(x, y) == Black, x, y, At(x, y), "black");
                    }
                }
            }
            inset = 1;
        }
        ExpectRaised(e, e.left + inset, e.top + inset, e.right - inset, e.bottom - inset);
        // Inside the edges: the face, and a black caption or glyph on it.
        int black = 0;
        for (int y = e.top + inset + 2; y <= e.bottom - inset - 2; ++y) {
            for (int x = e.left + inset + 2; x <= e.right - inset - 2; ++x) {
                black += At(x, y) == Black;
            }
        }
        EXPECT_GT(black, 10) << e.name << " carries no caption or glyph";
    }
}

TEST_F(ButtonBar, LetteringIsGreyWithAWhiteCopyOnePixelDownRight) {
    const Element& e = Elements[2];
    PixelFailures failures("lettering");
    int grey = 0;
    for (int y = e.top; y <= e.bottom; ++y) {
        for (int x = e.left; x <= e.right; ++x) {
            const Rgb c = At(x, y);
            if (c == Grey) {
                ++grey;
                const Rgb below = At(x + 1, y + 1);
                failures.Expect(below == Grey || below == White, x + 1, y + 1, below,
                                "the white copy of the grey pixel up-left");
            } else if (c == White) {
                failures.Expect(At(x - 1, y - 1) == Grey, x - 1, y - 1, At(x - 1, y - 1),
                                "the grey pixel this white one copies");
            } else {
                failures.Expect(c == Face, x, y, c, "grey, white or the face");
            }
        }
    }
    EXPECT_GT(grey, 150) << "too little lettering for a name and a version";
}

TEST_F(ButtonBar, InstallModCarriesARedArrowPointingRight) {
    const Element& e = Elements[4];
    std::vector<int> columnCount(Width, 0);
    int left = Width, right = -1, top = Height, bottom = -1;
    for (int y = 0; y <= 60; ++y) {
        for (int x = 0; x < Width; ++x) {
            if (Red(At(x, y))) {
                EXPECT_TRUE(x > e.left + 2 && x < e.right - 2 && y > e.top + 2 && y < e.bottom - 2)
                    << "red pixel " << x << "," << y << " outside the Install Mod button's face";
                ++columnCount[x];
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    ASSERT_GE(right, left) << "no red pixels";
    const int tallest = *std::max_element(columnCount.begin(), columnCount.end());
    EXPECT_GE(right - left, 6) << "the arrow is too short";
    EXPECT_GE(tallest, 5) << "the arrow has no head";
    // Pointing right: a one-pixel tip at the right end, level with the middle;
    // the left end is the shaft, taller than a point and lower than the head.
    EXPECT_EQ(columnCount[right], 1);
    EXPECT_TRUE(Red(At(right, (top + bottom) / 2))) << "the tip is not at mid height";
    EXPECT_GT(columnCount[left], 1);
    EXPECT_LT(columnCount[left], tallest);
}

class MainIcon : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(IconFile().size(), IconFileSize) << "cannot read " << IconPath();
    }
    Rgb At(int x, int y) const { return pixels_.At(x, y); }

  private:
    StoredPixels pixels_{IconFile(), 22 + 40, IconSize, IconSize};
};

TEST_F(MainIcon, HoldsOneOpaque32x32ImageAt24Bits) {
    const Bytes& b = IconFile();
    EXPECT_EQ(U16(b, 0), 0u);
    EXPECT_EQ(U16(b, 2), 1u); // an icon
    EXPECT_EQ(U16(b, 4), 1u); // one image
    EXPECT_EQ(b[6], IconSize);
    EXPECT_EQ(b[7], IconSize);
    EXPECT_EQ(b[8], 0); // no palette
    EXPECT_EQ(U16(b, 12), 24u);
    EXPECT_EQ(U32(b, 14), IconFileSize - 22);
    EXPECT_EQ(U32(b, 18), 22u);
    EXPECT_EQ(U32(b, 22), 40u);
    EXPECT_EQ(U32(b, 26), std::uint32_t(IconSize));
    EXPECT_EQ(U32(b, 30), std::uint32_t(2 * IconSize)); // colour rows and mask rows
    EXPECT_EQ(U16(b, 34), 1u);
    EXPECT_EQ(U16(b, 36), 24u);
    EXPECT_EQ(U32(b, 38), 0u); // BI_RGB
    const auto mask = b.begin() + 22 + 40 + IconColourBytes;
    EXPECT_TRUE(std::all_of(mask, b.end(), [](std::uint8_t v) { return v == 0; }))
        << "the AND mask is not clear everywhere";
}

TEST_F(MainIcon, IsADarkGreenVOnWhiteInsideABlackBorder) {
    PixelFailures failures("icon");
    struct Row {
        int y, first, last, runs;
    };
    std::vector<Row> green;
    for (int y = 0; y < IconSize; ++y) {
        Row row{y, IconSize, -1, 0};
        for (int x = 0; x < IconSize; ++x) {
            const Rgb c = At(x, y);
            if (x == 0 || y == 0 || x == IconSize - 1 || y == IconSize - 1) {
                failures.Expect(c == Black, x, y, c, "black border");
            } else if (DarkGreen(c)) {
                row.first = std::min(row.first, x);
                row.last = x;
                row.runs += !DarkGreen(At(x - 1, y));
            } else {
                failures.Expect(c == White, x, y, c, "white field or dark green");
            }
        }
        if (row.runs > 0) {
            green.push_back(row);
        }
    }
    ASSERT_FALSE(green.empty()) << "no dark green mark";
    // A V: two strokes wide apart at the top, one at the bottom, and the
    // strokes closing in row by row.
    EXPECT_EQ(green.front().runs, 2);
    EXPECT_EQ(green.back().runs, 1);
    EXPECT_GE(green.front().last - green.front().first, IconSize / 2);
    EXPECT_GE(green.back().y - green.front().y, IconSize / 2);
    for (std::size_t i = 1; i < green.size(); ++i) {
        EXPECT_GE(green[i].first, green[i - 1].first) << "row " << green[i].y;
        EXPECT_LE(green[i].last, green[i - 1].last) << "row " << green[i].y;
        EXPECT_LE(green[i].runs, green[i - 1].runs) << "row " << green[i].y;
        EXPECT_EQ(green[i].y, green[i - 1].y + 1) << "the mark is broken";
    }
}

} // namespace
