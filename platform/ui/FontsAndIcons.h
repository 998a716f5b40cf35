#pragma once
// Owned fonts and icons: the run-time's owned handle (runtime/Owned.h) for
// the GDI objects of the windows. Usable in headers that do not see the
// system's own.

#include "runtime/Owned.h"

struct HFONT__;
struct HICON__;

namespace owned_detail {
void DeleteFont(HFONT__* font) noexcept;
void DestroyIcon(HICON__* icon) noexcept;
} // namespace owned_detail

using OwnedFont = OwnedHandle<HFONT__*, &owned_detail::DeleteFont>;
// An icon made for its owner alone (LoadImage without LR_SHARED).
using OwnedIcon = OwnedHandle<HICON__*, &owned_detail::DestroyIcon>;
