#pragma once
// The application object: one per process. It derives the title from the
// executable's name, owns the forms, carries the program's one taskbar entry
// on a hidden owner window, runs the message loop and shows the error box.

#include "ui/Component.h"
#include "ui/MessageHandler.h"

#include <exception>
#include <string>
#include <vector>

struct HWND__;
struct HICON__;
class TForm;

// The program's icon resource.
constexpr const char* kMainIconName = "MAINICON";

class TApplication : public TComponent, public TMessageHandler {
  public:
    QD_CLASS_NAME(TApplication)
    TApplication();
    ~TApplication() override;

    void Initialize() {}
    // Creates a form into ref: the reference is set as soon as construction
    // begins and cleared if it fails. The first form becomes the main form;
    // its window is made at once, any other form's when it is first shown.
    template <class T> void CreateForm(T*& ref);
    // Shows the main form and runs the loop until the program is to end.
    void Run();
    // Hides every form, destroys them in reverse order of creation and gives
    // the exit code.
    int Shutdown();

    void Terminate();
    bool Terminated() const noexcept { return terminated_; }

    // Runs one message through the program's key handling and its window;
    // the loops of the modal boxes share it. False when a quit came.
    // A filter sees each message first (a modal box's keys); true: handled.
    // When the outermost message's handling is over, the action it was has
    // ended (its error box answered included): see ActionEnded.
    using MessageFilter = bool (*)(void* msg, void* context);
    bool ProcessMessage(MessageFilter filter = nullptr, void* context = nullptr);

    const std::string& Title() const noexcept { return title_; }
    TForm* MainForm() const noexcept { return mainForm_; }
    HWND__* Handle() const noexcept { return handle_; }
    // The icon resource kMainIconName: what the application window and
    // every form without an icon of its own show.
    HICON__* BigIcon() const noexcept;
    HICON__* SmallIcon() const noexcept;

    // The error box for a failure that left an action.
    void ShowException(const std::exception* e);

    // Called by the forms.
    void FormVisibilityChanged();
    void FormActivated(TForm* form);
    void FormDestroyed(TForm* form);
    void CloseForm(TForm* form); // the close rules
    void Minimize();
    void Restore();
    // Makes the form's window once the loop is next idle (TForm::PrepareWindow).
    void PrepareForm(TForm* form);
    // The form's window became iconic, by whatever means.
    void FormMinimized(TForm* form);

    // The messages of the taskbar entry's window.
    long long HandleMessage(unsigned message, unsigned long long wParam, long long lParam) override;
    void WindowCreating(HWND__* handle) noexcept override { handle_ = handle; }

    // The box that holds the program while one is open, or null.
    HWND__* OpenModalWindow() const;

  private:
    // An action has ended: if it left no window of the program on screen
    // (and no box open), the entry goes and the program ends, as it does
    // when the user closes its last window. A form hidden and another shown
    // within one action ("Install Mod") keeps the entry all along.
    void ActionEnded();
    void DispatchOne(void* msg, MessageFilter filter, void* context);
    void AddForm(TForm* form);
    void HideForMinimize();
    void WindowStateChanged();
    void FormWentIconic(HWND__* handle);
    void PrepareForms();
    bool AnyFormVisible() const;

    std::string title_;
    HWND__* handle_ = nullptr;
    TForm* mainForm_ = nullptr;
    TForm* lastActive_ = nullptr;
    std::vector<TForm*> forms_; // in creation order
    std::vector<TForm*> toPrepare_;
    std::vector<HWND__*> hiddenByMinimize_; // the windows the minimise hid
    bool minimized_ = false;
    bool terminated_ = false;
    // The last visible form went during the current action; the entry waits
    // for the action's end.
    bool lastFormGone_ = false;
    int dispatching_ = 0; // nesting of ProcessMessage's handling
};

extern TApplication* Application;

// The title for an executable path: the part after the last backslash, cut
// at its first ".", every character after the first lowercased.
std::string TitleFromExecutablePath(const std::string& path);

// The start-up failure box ("Application Error") for a failure raised while
// the forms are being created.
void ShowStartupFailure(const std::exception& e);

template <class T> void TApplication::CreateForm(T*& ref) {
    T* form = new T(this);
    ref = form;
    try {
        form->LoadFromResource();
        // The main form's window is made at once; any other form's when it
        // is first shown.
        if (!MainForm())
            form->HandleNeeded();
    } catch (...) {
        ref = nullptr;
        delete form;
        throw;
    }
    AddForm(form);
}
