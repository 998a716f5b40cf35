#include "ui/ProgressBar.h"

#include "ui/Win32.h"

#include <algorithm>
#include <commctrl.h> // the progress bar messages: PBM_SETRANGE32, PBM_SETPOS, PBM_GETPOS

namespace {

// The bar is a window class of ours that speaks the system progress bar's
// messages, so that the common-controls library (loading it took much of
// the program's start-up) is not needed. It draws the classic look: blocks
// of the selection colour with gaps between (one bar with PBS_SMOOTH) on
// the button face, in a thin sunken edge.
constexpr const char* kProgressClass = "QuorlDezadurProgress";
// The window's own bytes: the range and the position.
constexpr int kMinOffset = 0, kMaxOffset = 4, kPositionOffset = 8, kExtraBytes = 12;
constexpr int kBlockGap = 2;

int Get(HWND hwnd, int offset) { return static_cast<int>(GetWindowLongA(hwnd, offset)); }

void Set(HWND hwnd, int offset, int value) { SetWindowLongA(hwnd, offset, value); }

void Clamp(HWND hwnd) {
    const int min = Get(hwnd, kMinOffset), max = Get(hwnd, kMaxOffset);
    Set(hwnd, kPositionOffset, std::max(min, std::min(Get(hwnd, kPositionOffset), max)));
}

void Paint(HWND hwnd, HDC dc) {
    RECT client{};
    GetClientRect(hwnd, &client);
    RECT inner = client;
    InflateRect(&inner, -1, -1);
    const int min = Get(hwnd, kMinOffset), max = Get(hwnd, kMaxOffset);
    const int position = Get(hwnd, kPositionOffset);
    if (max > min && position > min && inner.right > inner.left && inner.bottom > inner.top) {
        const int filled =
            inner.left + MulDiv(position - min, inner.right - inner.left, max - min);
        const bool smooth = (GetWindowLongA(hwnd, GWL_STYLE) & PBS_SMOOTH) != 0;
        const int block = smooth ? filled - inner.left
                                 : std::max(1, MulDiv(inner.bottom - inner.top, 2, 3));
        HBRUSH bar = GetSysColorBrush(COLOR_HIGHLIGHT);
        // Each block is painted, then kept out of the background fill below,
        // so that nothing is painted twice (no flicker as the bar grows).
        for (int x = inner.left; x < filled; x += block + kBlockGap) {
            RECT r{x, inner.top, std::min(x + block, static_cast<int>(inner.right)), inner.bottom};
            FillRect(dc, &r, bar);
            ExcludeClipRect(dc, r.left, r.top, r.right, r.bottom);
        }
    }
    FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
}

LRESULT CALLBACK ProgressProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_CREATE:
        Set(hwnd, kMaxOffset, 100);
        return 0;
    case PBM_SETRANGE32: {
        const LRESULT old = MAKELONG(Get(hwnd, kMinOffset), Get(hwnd, kMaxOffset));
        Set(hwnd, kMinOffset, static_cast<int>(wp));
        Set(hwnd, kMaxOffset, static_cast<int>(lp));
        Clamp(hwnd);
        InvalidateRect(hwnd, nullptr, FALSE);
        return old;
    }
    case PBM_SETPOS: {
        const int old = Get(hwnd, kPositionOffset);
        Set(hwnd, kPositionOffset, static_cast<int>(wp));
        Clamp(hwnd);
        if (Get(hwnd, kPositionOffset) != old)
            InvalidateRect(hwnd, nullptr, FALSE);
        return old;
    }
    case PBM_GETPOS:
        return Get(hwnd, kPositionOffset);
    case WM_ERASEBKGND:
        return 1; // painted whole in WM_PAINT
    case WM_PRINTCLIENT:
        Paint(hwnd, reinterpret_cast<HDC>(wp));
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        Paint(hwnd, dc);
        EndPaint(hwnd, &ps);
        return 0;
    }
    default:
        return DefWindowProcA(hwnd, msg, wp, lp);
    }
}

} // namespace

TProgressBar::TProgressBar(TComponent* AOwner) : TWinControl(AOwner) {
    width_ = 150;
    height_ = 16;
    SetTabStop(false);
}

CreateParams TProgressBar::GetCreateParams() {
    RegisterWindowClassOnce(kProgressClass, 0, nullptr, {}, kExtraBytes, ProgressProc);
    CreateParams p = TWinControl::GetCreateParams();
    p.windowClass = kProgressClass;
    p.exStyle |= WS_EX_STATICEDGE;
    if (smooth_)
        p.style |= PBS_SMOOTH;
    return p;
}

// A layout may set Max before Min, so the two may cross for a moment.
int TProgressBar::Clamped(int position) const {
    return std::max(min_, std::min(position, max_));
}

void TProgressBar::HandleCreated() {
    SendMessageA(handle_, PBM_SETRANGE32, static_cast<WPARAM>(min_), static_cast<LPARAM>(max_));
    SendMessageA(handle_, PBM_SETPOS, static_cast<WPARAM>(position_), 0);
}

void TProgressBar::SetRange(int min, int max) {
    min_ = min;
    max_ = max;
    position_ = Clamped(position_);
    if (handle_) {
        SendMessageA(handle_, PBM_SETRANGE32, static_cast<WPARAM>(min_), static_cast<LPARAM>(max_));
        SendMessageA(handle_, PBM_SETPOS, static_cast<WPARAM>(position_), 0);
    }
}

int TProgressBar::Position() const {
    if (handle_)
        return static_cast<int>(SendMessageA(handle_, PBM_GETPOS, 0, 0));
    return position_;
}

void TProgressBar::SetPosition(int position) {
    position_ = Clamped(position);
    if (handle_)
        SendMessageA(handle_, PBM_SETPOS, static_cast<WPARAM>(position_), 0);
}

const PropertyTable& TProgressBar::ClassProperties() {
    static const PropertyTable table(
        &TWinControl::ClassProperties(),
        {Published<TProgressBar>(
             "Min", [](TProgressBar& b, const LayoutValue& v) { b.SetRange(v.AsInt(), b.max_); }),
         Published<TProgressBar>(
             "Max", [](TProgressBar& b, const LayoutValue& v) { b.SetRange(b.min_, v.AsInt()); }),
         Published<TProgressBar>(
             "Position", [](TProgressBar& b, const LayoutValue& v) { b.SetPosition(v.AsInt()); }),
         Published<TProgressBar>(
             "Smooth", [](TProgressBar& b, const LayoutValue& v) { b.smooth_ = v.AsBoolean(); })});
    return table;
}
