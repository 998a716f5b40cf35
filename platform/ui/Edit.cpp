#include "ui/Edit.h"

#include <windows.h>

TEdit::TEdit(TComponent* AOwner) : TWinControl(AOwner) {
    width_ = 121;
    height_ = 21;
}

CreateParams TEdit::GetCreateParams() {
    CreateParams p = TWinControl::GetCreateParams();
    p.windowClass = "EDIT";
    p.exStyle |= WS_EX_CLIENTEDGE;
    p.style |= ES_LEFT | ES_AUTOHSCROLL;
    // What is typed is kept as typed, also what the code page cannot spell;
    // whoever reads the text decides what to do with such characters.
    p.unicode = true;
    return p;
}

void TEdit::HandleCreated() {
    // The system's default limit is some 32k characters; 0 lifts it.
    SendMessageA(handle_, EM_SETLIMITTEXT, 0, 0);
}

void TEdit::SelectAll() {
    if (handle_)
        SendMessageA(handle_, EM_SETSEL, 0, -1);
}

int TEdit::SelStart() const {
    DWORD start = 0, end = 0;
    if (handle_)
        SendMessageA(handle_, EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                     reinterpret_cast<LPARAM>(&end));
    return static_cast<int>(start);
}

int TEdit::SelLength() const {
    DWORD start = 0, end = 0;
    if (handle_)
        SendMessageA(handle_, EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                     reinterpret_cast<LPARAM>(&end));
    return static_cast<int>(end - start);
}

void TEdit::DoEnter() {
    SelectAll();
}

// Neither key does anything here; above all, Enter presses no button.
bool TEdit::TakeKey(unsigned) {
    return false;
}

void TEdit::CommandNotify(unsigned code) {
    // The edit reports every focus arrival. One that comes with the left
    // mouse button down is a click: the click places the caret itself.
    if (code == EN_SETFOCUS && GetKeyState(VK_LBUTTON) >= 0)
        SelectAll();
}

const PropertyTable& TEdit::ClassProperties() {
    static const PropertyTable table(&TWinControl::ClassProperties(),
                                     {Published<TEdit>("Text", [](TEdit& e, const LayoutValue& v) {
                                         e.SetText(v.AsString());
                                     })});
    return table;
}
