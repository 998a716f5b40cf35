// The owners of device contexts and GDI objects: what they hold is released
// the way it was obtained, once, and a selection goes back into the device
// context it was made on.
#include "ui/Gdi.h"

#include <gtest/gtest.h>

#include <optional>
#include <utility>

namespace {

OwnedFont MakeFont(int height) {
    return OwnedFont(CreateFontA(height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                                 OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                                 DEFAULT_PITCH | FF_DONTCARE, "MS Sans Serif"));
}

HGDIOBJ CurrentFont(HDC dc) {
    return GetCurrentObject(dc, OBJ_FONT);
}

struct MemoryDC {
    HDC dc = CreateCompatibleDC(nullptr);
    ~MemoryDC() { DeleteDC(dc); }
};

TEST(Selection, PutsTheOldObjectBackIntoItsOwnDeviceContext) {
    const OwnedFont a = MakeFont(-11), b = MakeFont(-13);
    ASSERT_TRUE(a && b);
    MemoryDC first, second;
    const HGDIOBJ firstBefore = CurrentFont(first.dc), secondBefore = CurrentFont(second.dc);
    {
        const Selection outer(first.dc, a.Get());
        EXPECT_EQ(CurrentFont(first.dc), a.Get());
        {
            const Selection inner(first.dc, b.Get());
            EXPECT_EQ(CurrentFont(first.dc), b.Get());
        }
        EXPECT_EQ(CurrentFont(first.dc), a.Get()) << "nested selections unwind in order";
    }
    EXPECT_EQ(CurrentFont(first.dc), firstBefore);

    // Moved on, a selection still belongs to the context it was made on.
    {
        std::optional<Selection> moved;
        {
            Selection made(first.dc, a.Get());
            const Selection elsewhere(second.dc, b.Get());
            moved.emplace(std::move(made));
        }
        EXPECT_EQ(CurrentFont(second.dc), secondBefore);
        EXPECT_EQ(CurrentFont(first.dc), a.Get()) << "the moved-from selection restored nothing";
    }
    EXPECT_EQ(CurrentFont(first.dc), firstBefore);
    EXPECT_EQ(CurrentFont(second.dc), secondBefore);
}

TEST(OwnedFont, DeletesItsFontOnceWhenReplacedOrWhenItGoes) {
    HFONT replaced = nullptr, kept = nullptr;
    {
        OwnedFont font = MakeFont(-11);
        OwnedFont other = MakeFont(-13);
        replaced = font.Get();
        kept = other.Get();
        font = std::move(other);
        EXPECT_EQ(GetObjectType(replaced), 0u) << "the font it held is deleted";
        EXPECT_FALSE(other) << "the moved-from owner holds nothing";
        EXPECT_EQ(font.Get(), kept);
        EXPECT_EQ(GetObjectType(kept), static_cast<DWORD>(OBJ_FONT));
    }
    EXPECT_EQ(GetObjectType(kept), 0u) << "the owner deletes its font when it goes";
}

} // namespace
