// The owners of device contexts and GDI objects: what they hold is released
// the way it was obtained, once, and a selection goes back into the device
// context it was made on, as does a saved state.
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

// The clip box of a memory context's one-pixel bitmap: what IntersectClipRect
// narrows and RestoreDC widens again.
RECT ClipBox(HDC dc) {
    RECT r{};
    GetClipBox(dc, &r);
    return r;
}

TEST(SavedDC, RestoresTheStateOfItsOwnDeviceContextOnce) {
    MemoryDC first, second;
    struct Bitmap {
        HBITMAP handle;
        ~Bitmap() { DeleteObject(handle); }
    } bitmaps[] = {{CreateCompatibleBitmap(first.dc, 40, 40)},
                   {CreateCompatibleBitmap(second.dc, 40, 40)}};
    const Selection firstBitmap(first.dc, bitmaps[0].handle);
    const Selection secondBitmap(second.dc, bitmaps[1].handle);
    const RECT whole = ClipBox(first.dc);
    ASSERT_EQ(whole.right, 40);
    {
        const SavedDC saved(first.dc);
        IntersectClipRect(first.dc, 5, 5, 10, 10);
        EXPECT_EQ(ClipBox(first.dc).right, 10);
        {
            const SavedDC inner(first.dc);
            IntersectClipRect(first.dc, 6, 6, 8, 8);
            EXPECT_EQ(ClipBox(first.dc).right, 8);
        }
        EXPECT_EQ(ClipBox(first.dc).right, 10) << "nested saves unwind in order";
    }
    EXPECT_EQ(ClipBox(first.dc).right, whole.right);

    // Moved on, a saved state still belongs to the context it was saved from,
    // and the moved-from owner restores nothing.
    {
        std::optional<SavedDC> moved;
        {
            SavedDC made(first.dc);
            const SavedDC elsewhere(second.dc);
            IntersectClipRect(second.dc, 1, 1, 3, 3);
            IntersectClipRect(first.dc, 2, 2, 4, 4);
            moved.emplace(std::move(made));
        }
        EXPECT_EQ(ClipBox(second.dc).right, 40);
        EXPECT_EQ(ClipBox(first.dc).right, 4) << "the moved-from owner restored the state";
    }
    EXPECT_EQ(ClipBox(first.dc).right, whole.right);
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
