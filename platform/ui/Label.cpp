#include "ui/Label.h"

#include "ui/Form.h"
#include "ui/Win32.h"

namespace {
// One line as typed: no "&" prefixes, tabs expanded.
constexpr UINT kTextFormat = DT_LEFT | DT_SINGLELINE | DT_NOPREFIX | DT_EXPANDTABS;
} // namespace

TLabel::TLabel(TComponent* AOwner) : TGraphicControl(AOwner) {
    width_ = 65;
    height_ = 17;
}

void TLabel::SetCaption(const std::string& caption) {
    caption_ = caption;
    AdjustBounds();
    Invalidate();
}

void TLabel::SetAutoSize(bool on) {
    autoSize_ = on;
    AdjustBounds();
}

void TLabel::Loaded() {
    AdjustBounds();
}

void TLabel::AdjustBounds() {
    TForm* form = ParentForm();
    if (!autoSize_ || !form || !form->FormFont())
        return;
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, form->FormFont());
    RECT r{0, 0, 0, 0};
    DrawTextA(dc, caption_.c_str(), static_cast<int>(caption_.size()), &r,
              kTextFormat | DT_CALCRECT);
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    // An empty caption still takes one line's height.
    SetBounds(left_, top_, r.right, caption_.empty() ? tm.tmHeight : r.bottom);
}

void TLabel::Paint(DeviceContext dc, int x, int y) {
    TForm* form = ParentForm();
    if (!form)
        return;
    HGDIOBJ old = SelectObject(dc, form->FormFont());
    // The form has already filled the background with its own colour.
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, ColorToRGB(form->FontColor()));
    RECT r{x, y, x + width_, y + height_};
    DrawTextA(dc, caption_.c_str(), static_cast<int>(caption_.size()), &r, kTextFormat);
    SelectObject(dc, old);
}

const PropertyTable& TLabel::ClassProperties() {
    static const PropertyTable table(
        &TControl::ClassProperties(),
        {Published<TLabel>("Caption",
                           [](TLabel& l, const LayoutValue& v) { l.SetCaption(v.AsString()); }),
         Published<TLabel>("AutoSize",
                           [](TLabel& l, const LayoutValue& v) { l.SetAutoSize(v.AsBoolean()); })});
    return table;
}
