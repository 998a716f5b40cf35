// Scrolling of a form whose layout sets AutoScroll: the scroll ranges
// follow the controls' extent, Tab scrolls the control it reaches into view,
// and the bars, their keys and the mouse wheel move the view.
#include "ui/Form.h"

#include "ui/Win32.h"

#include <algorithm>

void TForm::UpdateScrollBars() {
    if (!handle_)
        return;
    rangeX_ = rangeY_ = 0;
    if (autoScroll_) {
        for (TControl* c : Controls()) {
            if (!c->Visible())
                continue;
            rangeX_ = std::max(rangeX_, c->Left() + c->Width());
            rangeY_ = std::max(rangeY_, c->Top() + c->Height());
        }
    }
    // Controls that fit the view and no bar to take away: nothing to scroll,
    // so the bars are left alone.
    const bool bars = (GetWindowLongA(handle_, GWL_STYLE) & (WS_HSCROLL | WS_VSCROLL)) != 0;
    RECT view{};
    GetClientRect(handle_, &view);
    const bool overflow = rangeX_ > view.right || rangeY_ > view.bottom;
    // Showing one bar narrows the client area and may call for the other,
    // so settle both before reading the client size for the last time.
    for (int pass = 0; pass < 3 && (bars || overflow); ++pass) {
        RECT r{};
        GetClientRect(handle_, &r);
        SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE, 0, 0, 0, 0, 0};
        si.nMax = rangeX_ > r.right ? rangeX_ - 1 : 0;
        si.nPage = rangeX_ > r.right ? static_cast<UINT>(r.right) : 0;
        SetScrollInfo(handle_, SB_HORZ, &si, TRUE);
        si.nMax = rangeY_ > r.bottom ? rangeY_ - 1 : 0;
        si.nPage = rangeY_ > r.bottom ? static_cast<UINT>(r.bottom) : 0;
        SetScrollInfo(handle_, SB_VERT, &si, TRUE);
    }
    RECT r{};
    GetClientRect(handle_, &r);
    ScrollTo(std::min(scrollX_, std::max(0, rangeX_ - static_cast<int>(r.right))),
             std::min(scrollY_, std::max(0, rangeY_ - static_cast<int>(r.bottom))));
}

void TForm::ScrollInView(const TControl& control) {
    if (!autoScroll_ || control.Parent() != this)
        return;
    RECT r{};
    GetClientRect(handle_, &r);
    // An edge out of view comes in; a control larger than the view keeps its
    // start in view rather than being scrolled past it.
    auto into = [](int pos, int start, int size, int view) {
        if (start < pos)
            return start;
        if (start + size > pos + view && size <= view)
            return start + size - view;
        return pos;
    };
    const int x = into(scrollX_, control.Left(), control.Width(), r.right);
    const int y = into(scrollY_, control.Top(), control.Height(), r.bottom);
    ScrollTo(x, y);
}

void TForm::ScrollTo(int x, int y) {
    RECT r{};
    GetClientRect(handle_, &r);
    x = std::clamp(x, 0, std::max(0, rangeX_ - static_cast<int>(r.right)));
    y = std::clamp(y, 0, std::max(0, rangeY_ - static_cast<int>(r.bottom)));
    const int dx = scrollX_ - x, dy = scrollY_ - y;
    if (dx == 0 && dy == 0)
        return;
    scrollX_ = x;
    scrollY_ = y;
    ScrollWindowEx(handle_, dx, dy, nullptr, nullptr, nullptr, nullptr,
                   SW_SCROLLCHILDREN | SW_INVALIDATE | SW_ERASE);
    SetScrollPos(handle_, SB_HORZ, scrollX_, TRUE);
    SetScrollPos(handle_, SB_VERT, scrollY_, TRUE);
}

bool TForm::ScrollMessage(unsigned message, unsigned long long wParam) {
    HWND hwnd = handle_;
    const WPARAM wp = static_cast<WPARAM>(wParam);
    switch (message) {
    case WM_HSCROLL:
    case WM_VSCROLL: {
        const bool vert = message == WM_VSCROLL;
        RECT r;
        GetClientRect(hwnd, &r);
        const int page = vert ? r.bottom : r.right;
        int pos = vert ? scrollY_ : scrollX_;
        SCROLLINFO si{sizeof si, SIF_TRACKPOS, 0, 0, 0, 0, 0};
        GetScrollInfo(hwnd, vert ? SB_VERT : SB_HORZ, &si);
        switch (LOWORD(wp)) {
        case SB_LINEUP:
            pos -= 8;
            break;
        case SB_LINEDOWN:
            pos += 8;
            break;
        case SB_PAGEUP:
            pos -= page;
            break;
        case SB_PAGEDOWN:
            pos += page;
            break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION:
            pos = si.nTrackPos;
            break;
        case SB_TOP:
            pos = 0;
            break;
        case SB_BOTTOM:
            pos = vert ? rangeY_ : rangeX_;
            break;
        default:
            return true;
        }
        if (vert)
            ScrollTo(scrollX_, pos);
        else
            ScrollTo(pos, scrollY_);
        return true;
    }
    case WM_MOUSEWHEEL:
        if (rangeY_ > 0) {
            ScrollTo(scrollX_, scrollY_ - GET_WHEEL_DELTA_WPARAM(wp) / WHEEL_DELTA * 24);
            return true;
        }
        break;
    default:
        break;
    }
    return false;
}
