#pragma once
// What a form tells the one that holds it, and asks of it: the application
// for the program's forms. A form finds its host in its owner; a form whose
// owner is no host (a bare form, made on its own) gets the bare host, which
// owns nothing and does nothing.

struct HWND__;
struct HICON__;
class TForm;

class TFormHost {
  public:
    virtual ~TFormHost() = default;

    // The window that owns the forms' windows, or null.
    virtual HWND__* OwnerWindow() const noexcept = 0;
    // The icons that a form without icons of its own shows, or null, and the
    // name of their resource: a form whose layout names it shows them too.
    virtual HICON__* BigIcon() const noexcept = 0;
    virtual HICON__* SmallIcon() const noexcept = 0;
    virtual const char* IconName() const noexcept = 0;

    // A form was shown or hidden.
    virtual void FormVisibilityChanged() = 0;
    virtual void FormActivated(TForm* form) = 0;
    // The form's window became iconic, by whatever means.
    virtual void FormMinimized(TForm* form) = 0;
    // The form is going; nothing of it may be used afterwards.
    virtual void FormDestroyed(TForm* form) = 0;
    // The close rules (TForm::Close): true when the host took the close,
    // false when the form is to hide itself.
    virtual bool CloseForm(TForm* form) = 0;
    // The user minimises a form: true when the host took it, false when the
    // form's window minimises on its own.
    virtual bool MinimizeFromForm() = 0;
    // The session ends (WM_ENDSESSION on a form).
    virtual void SessionEnding() = 0;
};

// The host of a form that has none: no owner, no icons; a close hides the
// form and a minimise is its window's own.
TFormHost& BareFormHost() noexcept;
