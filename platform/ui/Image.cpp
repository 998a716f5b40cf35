/*
 * Loads a bitmap resource of the executable into a picture control and paints it unscaled from the
 * control's top-left. SetPicture checks the resource's format and keeps pointers into the locked
 * resource, so no pixels are copied. Paint reads those pointers on each call, and the "Picture"
 * property routes layout values into SetPicture.
 */
#include "ui/Image.h"

#include "runtime/Exception.h"
#include <windows.h>

#include <algorithm>

// The size a new image has until the layout sets one.
TImage::TImage(TComponent* AOwner) : TGraphicControl(AOwner) {
    width_ = 105;
    height_ = 105;
}

void TImage::SetPicture(const std::string& resourceName) {
    HMODULE module = GetModuleHandleA(nullptr);
    // An RT_BITMAP resource begins with the BITMAPINFOHEADER itself, with no file header in front.
    HRSRC res = FindResourceA(module, resourceName.c_str(), MAKEINTRESOURCEA(2) /* RT_BITMAP */);
    HGLOBAL data = res ? LoadResource(module, res) : nullptr;
    const auto* bmi = data ? static_cast<const BITMAPINFOHEADER*>(LockResource(data)) : nullptr;
    if (!bmi)
        throw EResNotFound("Resource " + resourceName + " not found");
    // Only this format lets the pixels start right after the header: a 24-bit BI_RGB bitmap with
    // biClrUsed of 0 has no colour table.
    if (bmi->biSize < sizeof(BITMAPINFOHEADER) || bmi->biCompression != BI_RGB ||
        bmi->biBitCount != 24 || bmi->biClrUsed != 0)
        throw ELayoutError("picture " + resourceName + " is not an uncompressed 24-bit bitmap");
    info_ = bmi;
    bits_ = reinterpret_cast<const char*>(bmi) + bmi->biSize;
    pictureWidth_ = bmi->biWidth;
    // A negative biHeight marks a top-down bitmap, so the height kept is its magnitude.
    pictureHeight_ = std::abs(bmi->biHeight);
    Invalidate();
}

void TImage::Paint(DeviceContext dc, int x, int y) {
    if (!info_)
        return;
    const auto* bmi = static_cast<const BITMAPINFOHEADER*>(info_);
    // Only the part that can show: the top-left of the picture.
    const int w = std::min(width_, pictureWidth_);
    const int h = std::min(height_, pictureHeight_);
    // For a bottom-up picture the source's y counts from its bottom row.
    const int srcY = bmi->biHeight > 0 ? pictureHeight_ - h : 0;
    // The whole picture is passed as the scan lines (start 0, pictureHeight_ lines), and srcY
    // picks the rows from within it.
    SetDIBitsToDevice(dc, x, y, static_cast<DWORD>(w), static_cast<DWORD>(h), 0, srcY, 0,
                      static_cast<UINT>(pictureHeight_), bits_,
                      reinterpret_cast<const BITMAPINFO*>(bmi), DIB_RGB_COLORS);
}

const PropertyTable& TImage::ClassProperties() {
    static const PropertyTable table(
        &TControl::ClassProperties(),
        {Published<TImage>("Picture",
                           [](TImage& i, const LayoutValue& v) { i.SetPicture(v.AsString()); })});
    return table;
}
