/*
 * Supplies the deleters that free fonts and icons, and makes an owned copy of the message-box font
 * from the system's non-client metrics.
 */
#include "ui/Gdi.h"

namespace owned_detail {

void DeleteFont(HFONT font) noexcept {
    DeleteObject(font);
}

void DestroyIcon(HICON icon) noexcept {
    ::DestroyIcon(icon);
}

} // namespace owned_detail

OwnedFont MessageFont() {
    NONCLIENTMETRICSA ncm{};
    ncm.cbSize = sizeof ncm;
    // cbSize must be set before the call; on failure an empty owner is returned.
    if (!SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof ncm, &ncm, 0))
        return OwnedFont();
    return OwnedFont(CreateFontIndirectA(&ncm.lfMessageFont));
}
