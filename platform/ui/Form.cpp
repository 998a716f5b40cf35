#include "ui/Form.h"

#include "runtime/Exception.h"
#include "ui/Gdi.h"
#include "ui/Layout.h"
#include "ui/ModalScope.h"
#include "ui/ColorBrush.h"
#include "runtime/SysError.h"
#include "ui/WindowBinding.h"
#include "ui/WindowClass.h"

#include <algorithm>

namespace {

constexpr const char* kFormClass = "QuorlDezadurForm";

int ScreenDpi() {
    const ScreenDC dc;
    const int dpi = GetDeviceCaps(dc.Get(), LOGPIXELSY);
    return dpi > 0 ? dpi : 96;
}

bool Has(const std::vector<std::string>& set, const char* item) {
    return std::find(set.begin(), set.end(), item) != set.end();
}

// The frame an outer size in a layout was laid out on: the classic one at
// 96 dpi, a 3-pixel fixed frame (and a sizing border of 1 more where the
// window can be sized) around the client area, with a 19-pixel caption bar
// (18 and its line) above it. What the stored outer size leaves inside that
// frame is the client area the layout means.
struct FrameSize {
    int width, height; // both sides, and top and bottom
};

FrameSize LayoutFrame(TBorderStyle border) {
    switch (border) {
    case TBorderStyle::bsNone:
        return {0, 0};
    case TBorderStyle::bsSizeable:
        return {2 * 4, 2 * 4 + 19};
    case TBorderStyle::bsSingle:
    case TBorderStyle::bsDialog:
        break;
    }
    return {2 * 3, 2 * 3 + 19};
}

TFormHost& HostOf(TComponent* owner) {
    auto* host = dynamic_cast<TFormHost*>(owner);
    return host ? *host : BareFormHost();
}

} // namespace

TForm::TForm(TComponent* AOwner)
    : TWinControl(AOwner), host_(HostOf(AOwner)), color_(SystemColor(COLOR_BTNFACE)) {
    visible_ = false;
}

TForm::~TForm() {
    host_.FormDestroyed(this);
    // Controls go before the form's window: they are owned components,
    // destroyed here while the parent window still exists.
    DestroyComponents();
    // The window goes before the font and icons it uses.
    DestroyHandle();
}

void TForm::LoadFromResource() {
    ReadLayoutResource(*this);
}

void TForm::LoadFromText(std::string_view layoutName, std::string_view text) {
    ReadLayout(*this, layoutName, text);
}

void TForm::HandleNeeded() {
    CreateHandle();
}

void TForm::Loaded() {
    ApplyDensity();
}

// The stored coordinates are for a font 13 pixels high at 96 dpi. The font is
// first scaled by the density; where it then measures another height, the
// controls (and a stored client size) are scaled by measured / 13.
void TForm::ApplyDensity() {
    const int dpi = ScreenDpi();
    const int height = dpi == 96 ? fontHeight_ : MulDiv(fontHeight_, dpi, 96);
    font_.Reset(CreateFontA(height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                            OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                            DEFAULT_PITCH | FF_DONTCARE, fontName_.c_str()));
    if (!font_)
        RaiseLastOSError("CreateFont " + fontName_);
    TEXTMETRICA tm{};
    {
        const ScreenDC dc;
        const Selection selected(dc.Get(), font_.Get());
        GetTextMetricsA(dc.Get(), &tm);
    }
    fontTextHeight_ = tm.tmHeight;
    if (fontTextHeight_ == textHeight_ || fontTextHeight_ <= 0)
        return;
    for (std::size_t i = 0; i < ComponentCount(); ++i)
        if (auto* c = dynamic_cast<TControl*>(Components(i)))
            c->ScaleBy(fontTextHeight_, textHeight_);
    if (clientSizeStored_) {
        clientWidth_ = MulDiv(clientWidth_, fontTextHeight_, textHeight_);
        clientHeight_ = MulDiv(clientHeight_, fontTextHeight_, textHeight_);
    }
}

void TForm::CreateHandle() {
    if (handle_)
        return;
    // A form without an icon of its own shows its host's (the application's),
    // as the class icon where the class has them (GiveIcons below).
    const ClassIcons hostIcons{host_.BigIcon(), host_.SmallIcon()};
    RegisterWindowClassOnce(kFormClass, CS_DBLCLKS, nullptr, hostIcons);
    DWORD style = WS_CLIPCHILDREN;
    DWORD exStyle = WS_EX_CONTROLPARENT;
    switch (borderStyle_) {
    case TBorderStyle::bsNone:
        style |= WS_POPUP;
        break;
    case TBorderStyle::bsSingle:
        style |= WS_CAPTION;
        break;
    case TBorderStyle::bsSizeable:
        style |= WS_CAPTION | WS_THICKFRAME;
        break;
    case TBorderStyle::bsDialog:
        style |= WS_CAPTION;
        exStyle |= WS_EX_DLGMODALFRAME;
        break;
    }
    if (borderStyle_ != TBorderStyle::bsNone && systemMenu_) {
        style |= WS_SYSMENU;
        if (borderStyle_ != TBorderStyle::bsDialog) {
            if (minimizeBox_)
                style |= WS_MINIMIZEBOX;
            if (maximizeBox_)
                style |= WS_MAXIMIZEBOX;
        }
    }
    // The client area the layout asks for. A first guess at the outer size
    // from it; the real frame is measured once the window exists.
    int wantWidth = clientWidth_, wantHeight = clientHeight_;
    if (clientSizeStored_) {
        RECT r{0, 0, clientWidth_, clientHeight_};
        AdjustWindowRectEx(&r, style, FALSE, exStyle);
        width_ = r.right - r.left;
        height_ = r.bottom - r.top;
    } else {
        const FrameSize frame = LayoutFrame(borderStyle_);
        wantWidth = std::max(0, width_ - frame.width);
        wantHeight = std::max(0, height_ - frame.height);
    }
    HWND owner = static_cast<HWND>(host_.OwnerWindow());
    handle_ =
        CreateWindowExA(exStyle, kFormClass, text_.c_str(), style, left_, top_, width_, height_,
                        owner, nullptr, GetModuleHandleA(nullptr), CreationParam(this));
    if (!handle_)
        RaiseLastOSError("CreateWindowEx for " + Name());
    // Made while a box is open (prepared in the box's loop): it takes no
    // input until the box ends, as every other window of the program.
    ModalScope::TakeNewWindow(handle_);
    // So does a form whose layout names the host's icon.
    ClassIcons icons = hostIcons;
    if (!iconName_.empty() && iconName_ != host_.IconName()) {
        HINSTANCE inst = GetModuleHandleA(nullptr);
        bigIcon_.Reset(static_cast<HICON>(LoadImageA(inst, iconName_.c_str(), IMAGE_ICON,
                                                     GetSystemMetrics(SM_CXICON),
                                                     GetSystemMetrics(SM_CYICON), 0)));
        smallIcon_.Reset(static_cast<HICON>(LoadImageA(inst, iconName_.c_str(), IMAGE_ICON,
                                                       GetSystemMetrics(SM_CXSMICON),
                                                       GetSystemMetrics(SM_CYSMICON), 0)));
        if (bigIcon_)
            icons.big = bigIcon_.Get();
        if (smallIcon_)
            icons.small = smallIcon_.Get();
    }
    GiveIcons(handle_, icons);

    for (TControl* c : Controls())
        if (auto* w = dynamic_cast<TWinControl*>(c))
            w->CreateHandle();
    UpdateScrollBars();
    SizeToClient(wantWidth, wantHeight);
}

// The outer size is the client area plus the frame the system draws around
// it, as measured on the window itself: what the system's metrics say of a
// frame depends on the program's subsystem version and the density, and
// differs between systems, so no sum of metrics is trusted. The frame
// includes the scroll bars, and resizing may show or hide one, so measure
// again until the size holds: once the client area is the one wanted, the
// bars that go with it no longer change.
void TForm::SizeToClient(int width, int height) {
    for (int pass = 0; pass < 4; ++pass) {
        RECT outer{}, client{};
        if (!GetWindowRect(handle_, &outer) || !GetClientRect(handle_, &client))
            break;
        const int outerWidth = outer.right - outer.left, outerHeight = outer.bottom - outer.top;
        const int wantedWidth = width + outerWidth - client.right;
        const int wantedHeight = height + outerHeight - client.bottom;
        if (wantedWidth == outerWidth && wantedHeight == outerHeight)
            break;
        SetWindowPos(handle_, nullptr, 0, 0, wantedWidth, wantedHeight,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
    }
    RECT outer{}, client{};
    GetWindowRect(handle_, &outer);
    GetClientRect(handle_, &client);
    width_ = outer.right - outer.left;
    height_ = outer.bottom - outer.top;
    clientWidth_ = client.right;
    clientHeight_ = client.bottom;
}

// The first time the form shows, it is moved up and left as far as it
// reaches past the work area of its monitor (a low screen, a tall taskbar,
// a thick frame), never past the work area's top-left corner; where it fits,
// it stays at its stored place. Its size stays.
void TForm::KeepInWorkArea() {
    if (placed_)
        return;
    placed_ = true;
    RECT r{};
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    if (!GetWindowRect(handle_, &r) ||
        !GetMonitorInfoA(MonitorFromWindow(handle_, MONITOR_DEFAULTTONEAREST), &monitor))
        return;
    const RECT& work = monitor.rcWork;
    const int x = std::min<int>(r.left, std::max<int>(work.left, work.right - (r.right - r.left)));
    const int y = std::min<int>(r.top, std::max<int>(work.top, work.bottom - (r.bottom - r.top)));
    if (x != r.left || y != r.top)
        SetWindowPos(handle_, nullptr, x, y, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
}

// What every way of showing does first: the window made and placed, the form
// visible as the program counts it, and the taskbar entry told. The entry
// comes before the window: the shell looks again at the program's windows
// when one is activated, and must find the entry's window visible by then
// (it is not told of a window that merely turns visible without activation).
void TForm::BecomeVisible() {
    HandleNeeded();
    KeepInWorkArea();
    visible_ = true;
    host_.FormVisibilityChanged();
}

void TForm::Show() {
    BecomeVisible();
    // A window made iconic while hidden (by another program) shows restored.
    ShowWindow(handle_, IsIconic(handle_) ? SW_RESTORE : SW_SHOW);
    BringToFront();
}

void TForm::ShowNoActivate() {
    BecomeVisible();
    ShowWindow(handle_, IsIconic(handle_) ? SW_SHOWNOACTIVATE : SW_SHOWNA);
}

void TForm::CountAsShown() {
    BecomeVisible();
}

void TForm::Hide() {
    visible_ = false;
    if (handle_)
        ShowWindow(handle_, SW_HIDE);
    host_.FormVisibilityChanged();
}

void TForm::BringToFront() {
    if (!handle_)
        return;
    SetWindowPos(handle_, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    SetForegroundWindow(handle_);
    SetActiveWindow(handle_);
}

void TForm::Close() {
    if (!host_.CloseForm(this))
        Hide();
}

void TForm::SelectNext(bool forward) {
    std::vector<TWinControl*> stops;
    for (std::size_t i = 0; i < ComponentCount(); ++i) {
        auto* w = dynamic_cast<TWinControl*>(Components(i));
        if (w && w->TabStop() && w->CanFocus() && w->ParentForm() == this)
            stops.push_back(w);
    }
    if (stops.empty())
        return;
    std::stable_sort(stops.begin(), stops.end(),
                     [](TWinControl* a, TWinControl* b) { return a->TabOrder() < b->TabOrder(); });
    TWinControl* current = TWinControl::FromHandle(GetFocus());
    auto it = std::find(stops.begin(), stops.end(), current);
    std::size_t index;
    if (it == stops.end())
        index = forward ? 0 : stops.size() - 1;
    else {
        const std::size_t at = static_cast<std::size_t>(it - stops.begin());
        index = forward ? (at + 1) % stops.size() : (at + stops.size() - 1) % stops.size();
    }
    TWinControl* next = stops[index];
    ScrollInView(*next);
    next->SetFocus();
    next->DoEnter();
}

bool TForm::PreProcessKey(WindowHandle target, unsigned message, unsigned key) {
    // A disabled form (a box is open) takes no keys, not even posted ones.
    if (!IsWindowEnabled(handle_))
        return message == WM_KEYDOWN || message == WM_CHAR;
    if (message != WM_KEYDOWN)
        return false;
    const bool ctrl = GetKeyState(VK_CONTROL) < 0;
    const bool alt = GetKeyState(VK_MENU) < 0;
    if (ctrl || alt)
        return false;
    TWinControl* control = TWinControl::FromHandle(target);
    switch (key) {
    case VK_TAB:
        // The keyboard is in use: focus rectangles show from now on, also
        // where the system starts with keyboard cues hidden.
        SendMessageA(handle_, WM_CHANGEUISTATE, MAKEWPARAM(UIS_CLEAR, UISF_HIDEFOCUS), 0);
        SelectNext(GetKeyState(VK_SHIFT) >= 0);
        return true;
    case VK_RETURN:
    case VK_ESCAPE:
        // The control decides (a button clicks on Enter, a memo takes a
        // line break); the form itself has no default or cancel button.
        return control ? !control->TakeKey(key) : true;
    default:
        return false;
    }
}

void TForm::RestoreFocus() {
    if (activeControl_ && activeControl_->CanFocus()) {
        activeControl_->SetFocus();
        return;
    }
    SelectNext(true);
    // With no control to take it, the form keeps the keyboard itself.
    HWND focus = GetFocus();
    if (!focus || (focus != handle_ && !IsChild(handle_, focus)))
        ::SetFocus(handle_);
}

void TForm::PaintGraphicControls() {
    const PaintDC paint(handle_);
    const HDC dc = paint.Get();
    for (TControl* c : Controls()) {
        auto* g = dynamic_cast<TGraphicControl*>(c);
        if (!g || !g->Visible())
            continue;
        const int x = g->Left() - scrollX_;
        const int y = g->Top() - scrollY_;
        const SavedDC saved(dc);
        IntersectClipRect(dc, x, y, x + g->Width(), y + g->Height());
        g->Paint(dc, x, y);
    }
}

long long TForm::HandleMessage(unsigned message, unsigned long long wParam, long long lParam) {
    HWND hwnd = handle_;
    const WPARAM wp = static_cast<WPARAM>(wParam);
    const LPARAM lp = static_cast<LPARAM>(lParam);
    switch (message) {
    case WM_CLOSE:
        Close();
        return 0;
    case WM_COMMAND:
        if (auto* c = TWinControl::FromHandle(reinterpret_cast<HWND>(lp)))
            c->CommandNotify(HIWORD(wp));
        return 0;
    case WM_ERASEBKGND: {
        RECT r;
        GetClientRect(hwnd, &r);
        FillRect(reinterpret_cast<HDC>(wp), &r, ColorBrush(color_));
        return 1;
    }
    case WM_PAINT:
        PaintGraphicControls();
        return 0;
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN: {
        auto* c = TWinControl::FromHandle(reinterpret_cast<HWND>(lp));
        TColor back{}, text{};
        if (c && c->ControlColors(back, text)) {
            HDC dc = reinterpret_cast<HDC>(wp);
            SetTextColor(dc, ColorToRGB(text));
            SetBkColor(dc, ColorToRGB(back));
            return reinterpret_cast<long long>(ColorBrush(back));
        }
        break;
    }
    case WM_ACTIVATE:
        if (LOWORD(wp) == WA_INACTIVE) {
            if (auto* c = TWinControl::FromHandle(GetFocus()); c && c->ParentForm() == this)
                activeControl_ = c;
        } else if (!HIWORD(wp)) {
            host_.FormActivated(this);
            RestoreFocus();
        }
        return 0;
    case WM_SETFOCUS:
        RestoreFocus();
        return 0;
    case WM_SYSCOMMAND:
        // Minimise on any form takes the whole program into its entry: an
        // owned window minimised on its own would go out of reach.
        if ((wp & 0xFFF0) == SC_MINIMIZE && host_.MinimizeFromForm())
            return 0;
        break;
    case WM_QUERYENDSESSION:
        return TRUE;
    case WM_ENDSESSION:
        if (wp)
            host_.SessionEnding();
        return 0;
    case WM_SIZE:
        if (wp == SIZE_MINIMIZED) {
            host_.FormMinimized(this);
            break;
        }
        UpdateScrollBars();
        break;
    case WM_HSCROLL:
    case WM_VSCROLL:
    case WM_MOUSEWHEEL:
    case WM_MOUSEHWHEEL:
        if (ScrollMessage(message, wParam))
            return 0;
        break;
    default:
        break;
    }
    return DefWindowProcA(hwnd, message, wp, lp);
}

const PropertyTable& TForm::ClassProperties() {
    static const PropertyTable table(
        &TWinControl::ClassProperties(),
        {Published<TForm>("Caption",
                          [](TForm& f, const LayoutValue& v) { f.text_ = v.AsString(); }),
         Published<TForm>("ClientWidth",
                          [](TForm& f, const LayoutValue& v) {
                              f.clientWidth_ = v.AsInt();
                              f.clientSizeStored_ = true;
                          }),
         Published<TForm>("ClientHeight",
                          [](TForm& f, const LayoutValue& v) {
                              f.clientHeight_ = v.AsInt();
                              f.clientSizeStored_ = true;
                          }),
         Published<TForm>("BorderStyle",
                          [](TForm& f, const LayoutValue& v) {
                              const std::string& s = v.AsIdentifier();
                              if (s == "bsNone")
                                  f.borderStyle_ = TBorderStyle::bsNone;
                              else if (s == "bsSingle")
                                  f.borderStyle_ = TBorderStyle::bsSingle;
                              else if (s == "bsSizeable")
                                  f.borderStyle_ = TBorderStyle::bsSizeable;
                              else if (s == "bsDialog")
                                  f.borderStyle_ = TBorderStyle::bsDialog;
                              else
                                  throw ELayoutError("unknown border style \"" + s + "\"");
                          }),
         Published<TForm>("BorderIcons",
                          [](TForm& f, const LayoutValue& v) {
                              const auto& set = v.AsSet();
                              for (const std::string& item : set)
                                  if (item != "biSystemMenu" && item != "biMinimize" &&
                                      item != "biMaximize")
                                      throw ELayoutError("unknown border icon \"" + item + "\"");
                              f.systemMenu_ = Has(set, "biSystemMenu");
                              f.minimizeBox_ = Has(set, "biMinimize");
                              f.maximizeBox_ = Has(set, "biMaximize");
                          }),
         Published<TForm>("Color",
                          [](TForm& f, const LayoutValue& v) { f.color_ = ColorFromLayout(v); }),
         Published<TForm>("Font.Name",
                          [](TForm& f, const LayoutValue& v) { f.fontName_ = v.AsString(); }),
         Published<TForm>("Font.Height",
                          [](TForm& f, const LayoutValue& v) { f.fontHeight_ = v.AsInt(); }),
         Published<TForm>("Font.Charset",
                          [](TForm& f, const LayoutValue& v) {
                              if (v.AsIdentifier() != "DEFAULT_CHARSET")
                                  throw ELayoutError("only DEFAULT_CHARSET is supported");
                              (void)f;
                          }),
         Published<TForm>(
             "Font.Color",
             [](TForm& f, const LayoutValue& v) { f.fontColor_ = ColorFromLayout(v); }),
         Published<TForm>("Font.Style",
                          [](TForm& f, const LayoutValue& v) {
                              if (!v.AsSet().empty())
                                  throw ELayoutError("font styles are not supported");
                              (void)f;
                          }),
         Published<TForm>("TextHeight",
                          [](TForm& f, const LayoutValue& v) {
                              if (v.AsInt() <= 0)
                                  throw ELayoutError("expected a positive height");
                              f.textHeight_ = v.AsInt();
                          }),
         Published<TForm>("Icon",
                          [](TForm& f, const LayoutValue& v) { f.iconName_ = v.AsString(); }),
         Published<TForm>("AutoScroll",
                          [](TForm& f, const LayoutValue& v) { f.autoScroll_ = v.AsBoolean(); })});
    return table;
}
