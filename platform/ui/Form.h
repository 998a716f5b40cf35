#pragma once
// Forms: top-level windows built entirely from their stored layout. A form is
// created hidden, owned by its host's window (the application's hidden
// window, so it has no taskbar entry of its own), and then only shown and
// hidden; it tells its host what happens to it (FormHost.h). Its system
// window is made when first needed (shown, or asked for): a form that stays
// hidden at start-up costs its window nothing until it is shown.
//
// Size: a layout stores either the client size or the outer size. An outer
// size was laid out on the classic thin frame at 96 dpi; the form keeps the
// client area it gave there. Either way the client area is what the layout
// asks for (a stored client size scaled with the density, a stored outer
// size not), and the outer size is that plus the frame the window really
// has, measured once it exists, scroll bars included: on a thicker frame
// (Windows 10's padded border and taller caption, a larger density) the
// window is larger than stored.
//
// Scrolling: a form whose layout sets AutoScroll shows scroll bars when its
// controls reach past the client area; the bars, their keys, Tab and the
// mouse wheel move the view. That part of the form is written in
// FormScroll.cpp, and its members are grouped below under "Scrolling".
//
// Place: the stored one, unless the window would then reach past the work
// area of its monitor when it first shows; then it moves up and left just
// enough to lie inside (never past the work area's top-left corner).
//
// Close rules: closing a form (close box, system menu, Alt+F4) hides it; the
// main form instead asks the application to end. Whenever an action (a
// close, a handler, a failure and its error box) ends with no form of the
// program visible, the program ends too, so it never lingers without a
// window; a form hidden and another shown within one action ends nothing.

#include "ui/Control.h"
#include "ui/FormHost.h"
#include "ui/FontsAndIcons.h"

#include <string>
#include <string_view>

enum class TBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog };

class TForm : public TWinControl {
  public:
    QD_CLASS_NAME(TForm)
    explicit TForm(TComponent* AOwner);
    ~TForm() override;

    // Reads the layout resource named after the class: every setting,
    // control and component the layout stores (timers run from here on).
    // The system window with its controls is made when it is first needed.
    void LoadFromResource();
    // The same from text, for forms whose layout is not a resource.
    void LoadFromText(std::string_view layoutName, std::string_view text);
    // Makes the form's window and its controls' windows, hidden, unless they
    // exist already. Show does it first; the application does it at once for
    // the main form, and for the other forms while a box is open.
    void HandleNeeded();

    void Show(); // visible, in front, active
    // Visible at its place, neither brought to the front nor activated: the
    // program that was active stays so (a start that asks for no activation).
    void ShowNoActivate();
    // Visible as the program counts it, its window made and placed but left
    // hidden: a minimised start, where the program is in its entry alone and
    // the entry's restore shows the window.
    void CountAsShown();
    void Hide();  // invisible; everything in it stays alive
    void Close(); // the close rules, as a close by the user
    void BringToFront();

    std::string Caption() const { return text_; }
    int ClientWidth() const noexcept { return clientWidth_; }
    int ClientHeight() const noexcept { return clientHeight_; }
    TColor Color() const noexcept { return color_; }
    FontHandle FormFont() const noexcept { return font_.Get(); }
    int FontPixelHeight() const noexcept { return fontTextHeight_; }

    TForm* AsForm() const noexcept override { return const_cast<TForm*>(this); }
    FontHandle ChildFont() const override { return font_.Get(); }
    TColor ChildFontColor() const override { return fontColor_; }
    void ScrollOffset(int& x, int& y) const override {
        x = scrollX_;
        y = scrollY_;
    }

    // Moves the focus to the next (or previous) tab stop, as Tab does.
    void SelectNext(bool forward);

    // Keys the form handles itself before a message is dispatched (Tab, and
    // Enter or Esc where a control does nothing with them). True: consumed.
    bool PreProcessKey(WindowHandle target, unsigned message, unsigned key);

    // Scrolling (FormScroll.cpp): where the view stands, and the mouse wheel
    // for one of the form's controls (the system sends it to the focus or
    // the control under the pointer), before dispatch: where the control
    // does not scroll by the wheel itself, the form's view scrolls instead.
    // True: consumed.
    int HorzScrollPos() const noexcept { return scrollX_; }
    int VertScrollPos() const noexcept { return scrollY_; }
    bool PreProcessWheel(WindowHandle target, unsigned message, unsigned long long wParam);

    // The window procedure's work, behind the system boundary.
    long long HandleMessage(unsigned message, unsigned long long wParam, long long lParam) override;

    static const PropertyTable& ClassProperties();
    const PropertyTable& Properties() const override { return ClassProperties(); }

    void Loaded() override;

  protected:
    void CreateHandle() override;

  private:
    void ApplyDensity();
    // Sets the outer size so that the client area is width x height.
    void SizeToClient(int width, int height);
    void KeepInWorkArea(); // once, at the first show
    void BecomeVisible();  // the first steps of every show
    void PaintGraphicControls();
    void RestoreFocus();

    // Scrolling (FormScroll.cpp): the bars' ranges follow the controls.
    void UpdateScrollBars();
    void ScrollTo(int x, int y);
    // A scroll bar's or the mouse wheel's message; true: handled.
    bool ScrollMessage(unsigned message, unsigned long long wParam);
    // Whether the wheel message turns the view horizontally, and whether a
    // bar shows in that direction.
    static bool WheelIsHorizontal(unsigned message, unsigned long long wParam);
    bool CanScroll(bool horizontal) const;
    // Scrolls a scrolled form so that the control lies in view.
    void ScrollInView(const TControl& control);

    TFormHost& host_; // the owner, where it is a host; else the bare host
    TBorderStyle borderStyle_ = TBorderStyle::bsSizeable;
    bool systemMenu_ = true, minimizeBox_ = true, maximizeBox_ = true;
    bool clientSizeStored_ = false;
    bool placed_ = false; // kept inside the work area at the first show
    int clientWidth_ = 0, clientHeight_ = 0;
    TColor color_;
    std::string fontName_ = "MS Sans Serif";
    int fontHeight_ = -11;
    TColor fontColor_ = clWindowText;
    int textHeight_ = 13; // the text height the stored coordinates were made for
    int fontTextHeight_ = 0;
    std::string iconName_;
    OwnedFont font_;
    OwnedIcon bigIcon_, smallIcon_;
    TWinControl* activeControl_ = nullptr; // has, or had last, the focus

    // Scrolling (FormScroll.cpp).
    bool autoScroll_ = false; // the layout's AutoScroll
    int scrollX_ = 0, scrollY_ = 0;
    int rangeX_ = 0, rangeY_ = 0;
    // Wheel turns short of a notch (fine-grained wheels), kept until they add
    // up to one; per direction.
    int wheelX_ = 0, wheelY_ = 0;
};
