/*
 * Sizes and paints a single-line text label using its parent's font and text colour. Each change
 * of caption or AutoSize, and Loaded, goes through AdjustBounds. That method measures the text on
 * the screen's device context and resizes the label only when AutoSize is on and the parent has a
 * font. Paint draws the caption transparently within the label's bounds.
 */
#include "ui/Label.h"

#include "ui/Gdi.h"
#include "ui/ColorBrush.h"

namespace {
// One line as typed: no "&" prefixes, tabs expanded.
constexpr UINT kTextFormat = DT_LEFT | DT_SINGLELINE | DT_NOPREFIX | DT_EXPANDTABS;
} // namespace

// The size kept until AutoSize measures the text or the layout sets one.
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
    // Without a parent there is no font; with no font the label keeps its current size.
    const FontHandle font = parent_ ? parent_->ChildFont() : nullptr;
    if (!autoSize_ || !font)
        return;
    RECT r{0, 0, 0, 0};
    TEXTMETRICA tm{};
    {
        // The inner block ends the selection and releases the screen context before SetBounds
        // runs.
        const ScreenDC dc;
        const Selection selected(dc.Get(), font);
        // With DT_CALCRECT nothing is drawn: r, starting at 0,0, grows to the text's extent, so
        // r.right and r.bottom are its width and height.
        DrawTextA(dc.Get(), caption_.c_str(), static_cast<int>(caption_.size()), &r,
                  kTextFormat | DT_CALCRECT);
        GetTextMetricsA(dc.Get(), &tm);
    }
    // An empty caption still takes one line's height.
    SetBounds(left_, top_, r.right, caption_.empty() ? tm.tmHeight : r.bottom);
}

void TLabel::Paint(DeviceContext dc, int x, int y) {
    if (!parent_)
        return;
    // If ChildFont returns null, Selection selects nothing, and the context's current font is
    // used.
    const Selection selected(dc, parent_->ChildFont());
    // The parent has already filled the background with its own colour.
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, ColorToRGB(parent_->ChildFontColor()));
    // The text is clipped to the label's own bounds, offset to where the parent paints it.
    RECT r{x, y, x + width_, y + height_};
    DrawTextA(dc, caption_.c_str(), static_cast<int>(caption_.size()), &r, kTextFormat);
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
