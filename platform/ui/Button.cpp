#include "ui/Button.h"

#include "runtime/Exception.h"
#include <windows.h>

TButton::TButton(TComponent* AOwner) : TWinControl(AOwner) {
    width_ = 75;
    height_ = 25;
}

CreateParams TButton::GetCreateParams() {
    CreateParams p = TWinControl::GetCreateParams();
    p.windowClass = "BUTTON";
    p.style |= BS_PUSHBUTTON;
    return p;
}

void TButton::Click() {
    if (OnClick)
        OnClick(this);
}

bool TButton::TakeKey(unsigned key) {
    if (key == VK_RETURN)
        Click();
    return false;
}

void TButton::CommandNotify(unsigned code) {
    if (code == BN_CLICKED)
        Click();
}

const PropertyTable& TButton::ClassProperties() {
    static const PropertyTable table(
        &TWinControl::ClassProperties(),
        {Published<TButton>("Caption",
                            [](TButton& b, const LayoutValue& v) { b.SetText(v.AsString()); }),
         Published<TButton>("OnClick", [](TButton& b, const LayoutValue& v, LayoutContext& ctx) {
             b.OnClick = ctx.root->FindMethod(v.AsIdentifier());
             if (!b.OnClick)
                 throw ELayoutError("no handler \"" + v.text + "\"");
         })});
    return table;
}
