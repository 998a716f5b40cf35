// The scrolling part of TForm (declared in Form.h under "Scrolling"). On a
// form whose layout sets AutoScroll the scroll ranges follow the controls'
// extent, Tab scrolls the control it reaches into view, and the bars, their
// keys and the mouse wheel move the view.
//
// The wheel: the system sends its messages to the focus window or, as
// Windows 10 does by default (and Wine), to the window under the pointer;
// either may be a control of the form. A control that does nothing with the
// wheel passes it up to the form through DefWindowProc, but the system's
// edit controls keep it even when they have nothing to scroll (a text box
// whose whole text shows, a one-line field), so the message loop hands the
// form every wheel message for a control that does not scroll by it itself
// (PreProcessWheel). The view then moves by the system's setting: so many
// lines (SPI_GETWHEELSCROLLLINES) or a page per notch vertically, so many
// characters (SPI_GETWHEELSCROLLCHARS) horizontally, a line and a character
// being the bars' arrow step. The horizontal wheel, and the wheel with
// Shift, move the view sideways. Where no bar shows in that direction, the
// wheel does nothing.
#include "ui/Form.h"

#include <windows.h>

#include <algorithm>
#include <climits>

namespace {
constexpr int kLineStep = 8; // pixels per click on a bar's arrow
} // namespace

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
            pos -= kLineStep;
            break;
        case SB_LINEDOWN:
            pos += kLineStep;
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
    case WM_MOUSEHWHEEL: {
        const bool horizontal = WheelIsHorizontal(message, wParam);
        if (!CanScroll(horizontal))
            return false;
        // Positive: towards the end (down, right). The vertical wheel turned
        // away from the user scrolls up, and with Shift to the left; the
        // horizontal wheel tilted right scrolls right.
        const int delta = GET_WHEEL_DELTA_WPARAM(wp);
        const int turn = message == WM_MOUSEHWHEEL ? delta : -delta;
        int& pending = horizontal ? wheelX_ : wheelY_;
        if ((pending < 0) != (turn < 0))
            pending = 0; // the other way now: what was left goes
        pending += turn;
        const int notches = pending / WHEEL_DELTA;
        pending -= notches * WHEEL_DELTA;
        UINT amount = 3;
        SystemParametersInfoA(horizontal ? SPI_GETWHEELSCROLLCHARS : SPI_GETWHEELSCROLLLINES, 0,
                              &amount, 0);
        RECT r;
        GetClientRect(hwnd, &r);
        const long long step = amount == WHEEL_PAGESCROLL
                                   ? (horizontal ? r.right : r.bottom)
                                   : static_cast<long long>(amount) * kLineStep;
        const long long from = horizontal ? scrollX_ : scrollY_;
        const int to = static_cast<int>(
            std::clamp(from + notches * step, 0LL, static_cast<long long>(INT_MAX)));
        if (horizontal)
            ScrollTo(to, scrollY_);
        else
            ScrollTo(scrollX_, to);
        return true;
    }
    default:
        break;
    }
    return false;
}

bool TForm::WheelIsHorizontal(unsigned message, unsigned long long wParam) {
    return message == WM_MOUSEHWHEEL ||
           (GET_KEYSTATE_WPARAM(static_cast<WPARAM>(wParam)) & MK_SHIFT) != 0;
}

bool TForm::CanScroll(bool horizontal) const {
    if (!handle_)
        return false;
    RECT r{};
    GetClientRect(handle_, &r);
    return horizontal ? rangeX_ > r.right : rangeY_ > r.bottom;
}

bool TForm::PreProcessWheel(WindowHandle target, unsigned message, unsigned long long wParam) {
    if (!handle_ || target == handle_)
        return false; // the form's own: its window procedure scrolls
    TWinControl* control = TWinControl::FromHandle(target);
    if (!control || control->ParentForm() != this)
        return false;
    // A disabled form (a box is open) takes no input.
    if (!IsWindowEnabled(handle_))
        return true;
    const bool horizontal = WheelIsHorizontal(message, wParam);
    if (control->UsesWheel(horizontal) || !CanScroll(horizontal))
        return false;
    return ScrollMessage(message, wParam);
}
