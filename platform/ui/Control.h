#pragma once
// Controls. A TControl has a place and size in its parent's client area and a
// visible flag. Windowed controls (TWinControl) own a system window, created
// when their form's window is created, after the whole layout has been read;
// graphic controls (TGraphicControl) are painted on their parent's surface.
//
// Event conventions: an event is a TNotifyEvent member (OnClick, OnTimer)
// that a layout binds by naming a handler the form publishes. The sender is
// the component that raised it. A handler may raise any failure: the window
// procedure catches it at the system boundary and hands it to the
// application's error box, and the message loop goes on.

#include "ui/Color.h"
#include "ui/Component.h"
#include "ui/MessageHandler.h"

#include <string>
#include <vector>

struct HWND__;
struct HDC__;
struct HFONT__;
using WindowHandle = HWND__*;
using DeviceContext = HDC__*;
using FontHandle = HFONT__*;

class TWinControl;
class TForm;

class TControl : public TComponent {
  public:
    QD_CLASS_NAME(TControl)
    explicit TControl(TComponent* AOwner);
    ~TControl() override;

    int Left() const noexcept { return left_; }
    int Top() const noexcept { return top_; }
    int Width() const noexcept { return width_; }
    int Height() const noexcept { return height_; }
    virtual void SetBounds(int left, int top, int width, int height);

    bool Visible() const noexcept { return visible_; }
    virtual void SetVisible(bool visible);

    TWinControl* Parent() const noexcept { return parent_; }
    void SetParent(TWinControl* parent);
    void SetParentComponent(TComponent* parent) override;
    // The form this control stands on, or nullptr.
    TForm* ParentForm() const;
    // This control as a form, if it is one.
    virtual TForm* AsForm() const noexcept { return nullptr; }

    // Scales place and size by num/den (a different screen density).
    virtual void ScaleBy(int num, int den);
    virtual void Invalidate();

    static const PropertyTable& ClassProperties();
    const PropertyTable& Properties() const override { return ClassProperties(); }

  protected:
    int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
    bool visible_ = true;
    TWinControl* parent_ = nullptr;
};

// Painted on the parent's surface, in creation order, clipped to its bounds.
class TGraphicControl : public TControl {
  public:
    QD_CLASS_NAME(TGraphicControl)
    using TControl::TControl;
    // x, y: where the control's top-left lies in the device context.
    virtual void Paint(DeviceContext dc, int x, int y) = 0;
};

// What a windowed control asks of the system when its window is created.
struct CreateParams {
    const char* windowClass = nullptr;
    std::string text;
    unsigned long style = 0;
    unsigned long exStyle = 0;
    // A UTF-16 window, which keeps every character typed into it; an 8-bit
    // one keeps only what the code page spells and turns the rest into
    // look-alikes as it takes them.
    bool unicode = false;
};

class TWinControl : public TControl, public TMessageHandler {
  public:
    QD_CLASS_NAME(TWinControl)
    explicit TWinControl(TComponent* AOwner);
    ~TWinControl() override;

    WindowHandle Handle() const noexcept { return handle_; }
    bool HandleAllocated() const noexcept { return handle_ != nullptr; }

    // Only a window of our own classes gets its messages here, and the one
    // such control, the form, overrides this: a control of a system class
    // gets them from the system's own procedure. Anything that did come here
    // would get the system's default handling.
    long long HandleMessage(unsigned message, unsigned long long wParam, long long lParam) override;
    void WindowCreating(WindowHandle handle) noexcept override { handle_ = handle; }
    TWinControl* AsControl() noexcept override { return this; }

    int TabOrder() const noexcept { return tabOrder_; }
    void SetTabOrder(int order) { tabOrder_ = order; }
    bool TabStop() const noexcept { return tabStop_; }
    void SetTabStop(bool on) { tabStop_ = on; }

    const std::vector<TControl*>& Controls() const noexcept { return controls_; }

    void SetBounds(int left, int top, int width, int height) override;
    void SetVisible(bool visible) override;
    void Invalidate() override;

    bool CanFocus() const;
    bool Focused() const;
    virtual void SetFocus();

    // The text of the window (a caption, an edit's contents). In its 8-bit
    // form a character the code page cannot spell reads "?", never a
    // look-alike; WideText() has every character as the window holds it.
    std::string Text() const;
    void SetText(const std::string& text);
    std::wstring WideText() const;
    void SetWideText(const std::wstring& text);

    // Creates the window under the parent's, then the children's windows in
    // creation order; each later sibling is drawn over the earlier ones.
    virtual void CreateHandle();
    void DestroyHandle();

    // Called when focus arrives by the keyboard (Tab), not by the mouse.
    virtual void DoEnter() {}
    // Enter or Esc pressed on this control: true lets its window have the key,
    // false consumes it (a button clicks on Enter, an edit field does nothing).
    virtual bool TakeKey(unsigned key) {
        (void)key;
        return false;
    }
    // Colours for the system to draw the control with; false: its defaults.
    virtual bool ControlColors(TColor& back, TColor& text) {
        (void)back;
        (void)text;
        return false;
    }
    // A WM_COMMAND notification the parent received from this control.
    virtual void CommandNotify(unsigned code) { (void)code; }
    // Whether the control scrolls itself by the mouse wheel in that
    // direction now; where it does not, the wheel scrolls its form.
    virtual bool UsesWheel(bool horizontal) const {
        (void)horizontal;
        return false;
    }
    // The system window of a control maps back to its object.
    static TWinControl* FromHandle(WindowHandle handle);

    // What a child asks of the control it stands on: the font and the text
    // colour it draws with (its parent's unless the control has its own, as
    // a form has), and how far the control's surface is scrolled.
    virtual FontHandle ChildFont() const;
    virtual TColor ChildFontColor() const;
    virtual void ScrollOffset(int& x, int& y) const;

    static const PropertyTable& ClassProperties();
    const PropertyTable& Properties() const override { return ClassProperties(); }

  protected:
    virtual CreateParams GetCreateParams();
    // Runs once the window exists: fonts, texts and settings that need it.
    virtual void HandleCreated();
    // Where the window lies in its parent window's client area (forms scroll).
    virtual void WindowPosition(int& x, int& y) const;
    FontHandle Font() const; // the font the parent gives its children

    std::string text_;
    std::wstring wideText_; // the same text, every character of it
    WindowHandle handle_ = nullptr;

  private:
    friend class TControl;
    std::vector<TControl*> controls_;
    int tabOrder_ = -1;
    bool tabStop_ = true;
    int id_ = 0;
};
