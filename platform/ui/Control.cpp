#include "ui/Control.h"

#include "runtime/Exception.h"
#include "runtime/Paths.h"
#include "ui/WindowQuery.h"
#include "runtime/SysError.h"
#include "ui/WindowBinding.h"

#include <algorithm>

TColor ColorFromLayout(const LayoutValue& v) {
    if (v.kind == LayoutValue::Kind::Integer)
        return TColor(v.AsInteger());
    const std::string& name = v.AsIdentifier();
    if (name == "clBtnFace")
        return SystemColor(COLOR_BTNFACE);
    if (name == "clWindow")
        return SystemColor(COLOR_WINDOW);
    if (name == "clWindowText")
        return SystemColor(COLOR_WINDOWTEXT);
    if (name == "clBlack")
        return TColor(0x000000);
    if (name == "clWhite")
        return TColor(0xFFFFFF);
    throw ELayoutError("unknown colour \"" + name + "\"");
}

// ---------------------------------------------------------------- TControl

TControl::TControl(TComponent* AOwner) : TComponent(AOwner) {}

TControl::~TControl() {
    SetParent(nullptr);
}

void TControl::SetBounds(int left, int top, int width, int height) {
    Invalidate();
    left_ = left;
    top_ = top;
    width_ = width;
    height_ = height;
    Invalidate();
}

void TControl::SetVisible(bool visible) {
    if (visible_ == visible)
        return;
    visible_ = visible;
    if (parent_)
        Invalidate();
}

void TControl::SetParent(TWinControl* parent) {
    if (parent_ == parent)
        return;
    if (parent_) {
        auto& list = parent_->controls_;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }
    parent_ = parent;
    if (parent_)
        parent_->controls_.push_back(this);
}

void TControl::SetParentComponent(TComponent* parent) {
    if (auto* w = dynamic_cast<TWinControl*>(parent))
        SetParent(w);
}

TForm* TControl::ParentForm() const {
    for (const TControl* c = this; c; c = c->parent_)
        if (TForm* f = c->AsForm())
            return f;
    return nullptr;
}

void TControl::ScaleBy(int num, int den) {
    left_ = MulDiv(left_, num, den);
    top_ = MulDiv(top_, num, den);
    width_ = MulDiv(width_, num, den);
    height_ = MulDiv(height_, num, den);
}

void TControl::Invalidate() {
    if (!parent_ || !parent_->HandleAllocated())
        return;
    // Graphic controls paint on the parent; its origin may be scrolled.
    int dx = 0, dy = 0;
    parent_->ScrollOffset(dx, dy);
    const int x = left_ - dx, y = top_ - dy;
    RECT r{x, y, x + width_, y + height_};
    InvalidateRect(parent_->Handle(), &r, TRUE);
}

const PropertyTable& TControl::ClassProperties() {
    static const PropertyTable table(
        &TComponent::ClassProperties(),
        {Published<TControl>("Left",
                             [](TControl& c, const LayoutValue& v) {
                                 c.SetBounds(v.AsInt(), c.top_, c.width_, c.height_);
                             }),
         Published<TControl>("Top",
                             [](TControl& c, const LayoutValue& v) {
                                 c.SetBounds(c.left_, v.AsInt(), c.width_, c.height_);
                             }),
         Published<TControl>("Width",
                             [](TControl& c, const LayoutValue& v) {
                                 c.SetBounds(c.left_, c.top_, v.AsInt(), c.height_);
                             }),
         Published<TControl>("Height",
                             [](TControl& c, const LayoutValue& v) {
                                 c.SetBounds(c.left_, c.top_, c.width_, v.AsInt());
                             }),
         Published<TControl>(
             "Visible", [](TControl& c, const LayoutValue& v) { c.SetVisible(v.AsBoolean()); })});
    return table;
}

// ------------------------------------------------------------- TWinControl

TWinControl::TWinControl(TComponent* AOwner) : TControl(AOwner) {}

TWinControl::~TWinControl() {
    // Children are owned by the form, not by their parent: detach them so
    // none refers back to this control once it is gone.
    while (!controls_.empty())
        controls_.back()->SetParent(nullptr);
    DestroyHandle();
}

TWinControl* TWinControl::FromHandle(WindowHandle handle) {
    TMessageHandler* handler = HandlerOf(handle);
    return handler ? handler->AsControl() : nullptr;
}

long long TWinControl::HandleMessage(unsigned message, unsigned long long wParam,
                                     long long lParam) {
    return DefWindowProcA(handle_, message, static_cast<WPARAM>(wParam),
                          static_cast<LPARAM>(lParam));
}

CreateParams TWinControl::GetCreateParams() {
    CreateParams p;
    p.style = WS_CHILD | WS_CLIPSIBLINGS;
    if (tabStop_)
        p.style |= WS_TABSTOP;
    p.text = text_;
    return p;
}

void TWinControl::WindowPosition(int& x, int& y) const {
    int dx = 0, dy = 0;
    if (parent_)
        parent_->ScrollOffset(dx, dy);
    x = left_ - dx;
    y = top_ - dy;
}

FontHandle TWinControl::ChildFont() const {
    return parent_ ? parent_->ChildFont() : nullptr;
}

TColor TWinControl::ChildFontColor() const {
    return parent_ ? parent_->ChildFontColor() : SystemColor(COLOR_WINDOWTEXT);
}

void TWinControl::ScrollOffset(int& x, int& y) const {
    x = y = 0;
}

void TWinControl::CreateHandle() {
    if (handle_)
        return;
    if (!parent_ || !parent_->HandleAllocated())
        throw EOSError(std::string("Control has no parent window: ") + Name());
    CreateParams p = GetCreateParams();
    static int nextId = 100; // clear of IDOK and IDCANCEL
    id_ = nextId++;
    int x = 0, y = 0;
    WindowPosition(x, y);
    const DWORD style = p.style | (visible_ ? WS_VISIBLE : 0);
    const auto menu = reinterpret_cast<HMENU>(static_cast<INT_PTR>(id_));
    if (p.unicode) {
        // The text as the object holds it: every character, not its 8-bit form.
        const std::wstring text = p.text == text_ ? wideText_ : ::WideText(p.text);
        handle_ = CreateWindowExW(p.exStyle, ::WideText(p.windowClass).c_str(), text.c_str(), style,
                                  x, y, width_, height_, parent_->Handle(), menu,
                                  GetModuleHandleW(nullptr), nullptr);
    } else {
        handle_ =
            CreateWindowExA(p.exStyle, p.windowClass, p.text.c_str(), style, x, y, width_, height_,
                            parent_->Handle(), menu, GetModuleHandleA(nullptr), nullptr);
    }
    if (!handle_)
        RaiseLastOSError(std::string("CreateWindowEx for ") + Name());
    BindHandler(handle_, this);
    // Later siblings lie over earlier ones, as the layout's order says.
    SetWindowPos(handle_, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    SendMessageA(handle_, WM_SETFONT, reinterpret_cast<WPARAM>(Font()), FALSE);
    HandleCreated();
    for (TControl* c : controls_)
        if (auto* w = dynamic_cast<TWinControl*>(c))
            w->CreateHandle();
}

void TWinControl::HandleCreated() {}

void TWinControl::DestroyHandle() {
    if (!handle_)
        return;
    HWND h = handle_;
    // Nothing maps the window to this object once it starts to go.
    UnbindHandler(h);
    handle_ = nullptr;
    DestroyWindow(h);
}

FontHandle TWinControl::Font() const {
    return parent_ ? parent_->ChildFont() : nullptr;
}

void TWinControl::SetBounds(int left, int top, int width, int height) {
    TControl::SetBounds(left, top, width, height);
    if (handle_ && parent_) {
        int x = 0, y = 0;
        WindowPosition(x, y);
        SetWindowPos(handle_, nullptr, x, y, width_, height_, SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

void TWinControl::SetVisible(bool visible) {
    visible_ = visible;
    if (handle_ && parent_)
        ShowWindow(handle_, visible ? SW_SHOWNA : SW_HIDE);
}

void TWinControl::Invalidate() {
    if (handle_)
        InvalidateRect(handle_, nullptr, TRUE);
}

bool TWinControl::CanFocus() const {
    if (!handle_)
        return false;
    for (const TControl* c = this; c; c = c->Parent())
        if (!c->Visible())
            return false;
    return IsWindowEnabled(handle_) != FALSE;
}

bool TWinControl::Focused() const {
    return handle_ && GetFocus() == handle_;
}

void TWinControl::SetFocus() {
    if (CanFocus())
        ::SetFocus(handle_);
}

std::string TWinControl::Text() const {
    if (!handle_)
        return text_;
    return WindowText(handle_);
}

void TWinControl::SetText(const std::string& text) {
    text_ = text;
    wideText_ = ::WideText(text);
    if (handle_)
        SetWindowTextA(handle_, text.c_str());
}

std::wstring TWinControl::WideText() const {
    if (!handle_)
        return wideText_;
    return WideWindowText(handle_);
}

void TWinControl::SetWideText(const std::wstring& text) {
    wideText_ = text;
    text_ = NarrowText(text);
    if (handle_)
        SetWindowTextW(handle_, text.c_str());
}

const PropertyTable& TWinControl::ClassProperties() {
    static const PropertyTable table(
        &TControl::ClassProperties(),
        {Published<TWinControl>(
             "TabOrder", [](TWinControl& c, const LayoutValue& v) { c.SetTabOrder(v.AsInt()); }),
         Published<TWinControl>("TabStop", [](TWinControl& c, const LayoutValue& v) {
             c.SetTabStop(v.AsBoolean());
         })});
    return table;
}
