#include "ui/ColorBrush.h"

#include <map>

COLORREF ColorToRGB(TColor c) {
    if (IsSystemColor(c))
        return GetSysColor(static_cast<int>(static_cast<long long>(c) & 0xFF));
    return static_cast<COLORREF>(static_cast<long long>(c) & 0xFFFFFF);
}

HBRUSH ColorBrush(TColor c) {
    if (IsSystemColor(c))
        return GetSysColorBrush(static_cast<int>(static_cast<long long>(c) & 0xFF));
    static std::map<long long, HBRUSH> brushes;
    HBRUSH& b = brushes[static_cast<long long>(c)];
    if (!b)
        b = CreateSolidBrush(ColorToRGB(c));
    return b;
}
