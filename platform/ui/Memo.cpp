#include "ui/Memo.h"

#include "runtime/Exception.h"
#include "ui/Gdi.h"
#include <windows.h>

TMemo::TMemo(TComponent* AOwner) : TWinControl(AOwner), color_(SystemColor(COLOR_WINDOW)) {
    width_ = 185;
    height_ = 89;
}

void TMemo::SetLines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines)
        text += line + "\r\n";
    SetText(text);
}

CreateParams TMemo::GetCreateParams() {
    CreateParams p = TWinControl::GetCreateParams();
    p.windowClass = "EDIT";
    p.exStyle |= WS_EX_CLIENTEDGE;
    p.style |= ES_MULTILINE | ES_WANTRETURN | ES_LEFT | ES_AUTOVSCROLL;
    if (!wordWrap_)
        p.style |= ES_AUTOHSCROLL;
    if (readOnly_)
        p.style |= ES_READONLY;
    if (scrollBars_ == TScrollStyle::ssVertical || scrollBars_ == TScrollStyle::ssBoth)
        p.style |= WS_VSCROLL;
    if (scrollBars_ == TScrollStyle::ssHorizontal || scrollBars_ == TScrollStyle::ssBoth)
        p.style |= WS_HSCROLL;
    // The text goes in once the font is set (HandleCreated), so that the
    // control lays its lines out once, not for the system font first.
    p.text.clear();
    return p;
}

void TMemo::HandleCreated() {
    SendMessageA(handle_, EM_SETLIMITTEXT, 0, 0); // no length limit
    SetWindowTextA(handle_, text_.c_str());
    // The text shows from its first line, the caret at the start.
    SendMessageA(handle_, EM_SETSEL, 0, 0);
    SendMessageA(handle_, EM_SCROLLCARET, 0, 0);
}

// Enter inserts a line break; Esc does nothing.
bool TMemo::TakeKey(unsigned key) {
    return key == VK_RETURN && !readOnly_;
}

bool TMemo::UsesWheel(bool horizontal) const {
    if (horizontal || !handle_)
        return false;
    if (SendMessageA(handle_, EM_GETFIRSTVISIBLELINE, 0, 0) > 0)
        return true;
    // Scrolled to the top: whether the line of the last character ends below
    // the formatting rectangle. (The empty line after a closing line break
    // starts past the last character, where EM_POSFROMCHAR answers -1.)
    const int length = GetWindowTextLengthA(handle_);
    if (length <= 0)
        return false;
    const auto pos = SendMessageA(handle_, EM_POSFROMCHAR, static_cast<WPARAM>(length - 1), 0);
    RECT format{};
    SendMessageA(handle_, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&format));
    TEXTMETRICA tm{};
    {
        const ScreenDC dc;
        const Selection selected(dc.Get(), Font());
        GetTextMetricsA(dc.Get(), &tm);
    }
    return pos != -1 && static_cast<short>(HIWORD(pos)) + tm.tmHeight > format.bottom;
}

bool TMemo::ControlColors(TColor& back, TColor& text) {
    back = color_;
    text = SystemColor(COLOR_WINDOWTEXT);
    return true;
}

const PropertyTable& TMemo::ClassProperties() {
    static const PropertyTable table(
        &TWinControl::ClassProperties(),
        {Published<TMemo>("Lines",
                          [](TMemo& m, const LayoutValue& v) { m.SetLines(v.AsStringList()); }),
         Published<TMemo>("ReadOnly",
                          [](TMemo& m, const LayoutValue& v) { m.readOnly_ = v.AsBoolean(); }),
         Published<TMemo>("WordWrap",
                          [](TMemo& m, const LayoutValue& v) { m.wordWrap_ = v.AsBoolean(); }),
         Published<TMemo>("Color",
                          [](TMemo& m, const LayoutValue& v) { m.color_ = ColorFromLayout(v); }),
         Published<TMemo>("ScrollBars", [](TMemo& m, const LayoutValue& v) {
             const std::string& s = v.AsIdentifier();
             if (s == "ssNone")
                 m.scrollBars_ = TScrollStyle::ssNone;
             else if (s == "ssHorizontal")
                 m.scrollBars_ = TScrollStyle::ssHorizontal;
             else if (s == "ssVertical")
                 m.scrollBars_ = TScrollStyle::ssVertical;
             else if (s == "ssBoth")
                 m.scrollBars_ = TScrollStyle::ssBoth;
             else
                 throw ELayoutError("unknown scroll style \"" + s + "\"");
         })});
    return table;
}
