#pragma once
// The application object: one per process. It derives the title from the
// executable's name, owns the forms and the program's one taskbar entry
// (TaskbarEntry.h), runs the message loop and ends an action. It is the host
// of its forms (FormHost.h), of the boxes (BoxHost.h) and of the entry; the
// error box stands above it (ErrorBox.h).

#include "ui/BoxHost.h"
#include "ui/Component.h"
#include "ui/FormHost.h"
#include "ui/TaskbarEntry.h"

#include <string>
#include <vector>

struct HWND__;
struct HICON__;
struct tagMSG;
class TForm;

// The program's icon resource.
constexpr const char* kMainIconName = "MAINICON";

class TApplication : public TComponent, public TFormHost, public TBoxHost, public TEntryHost {
  public:
    QD_CLASS_NAME(TApplication)
    TApplication();
    ~TApplication() override;

    void Initialize() {}
    // Creates a form into ref: the reference is set once the form object
    // exists, before its layout is read, and cleared if reading the layout or
    // making the window fails. The first form becomes the main form;
    // its window is made at once, any other form's when it is first shown
    // or while a box is open.
    template <class T> void CreateForm(T*& ref);
    // Shows the main form as the launcher asks (STARTUPINFO's show command)
    // and runs the loop until the program is to end.
    void Run();
    // Shows the main form as a start with this show command (SW_...) does:
    // minimised (SW_SHOWMINNOACTIVE, SW_SHOWMINIMIZED, SW_MINIMIZE) into the
    // entry alone, its window not shown; at its place without activation
    // (SW_SHOWNOACTIVATE, SW_SHOWNA); maximised (SW_SHOWMAXIMIZED); else
    // shown and active.
    void ShowMainForm(int showCommand);
    // Hides every form, destroys them in reverse order of creation and gives
    // the exit code.
    int Shutdown();

    // Asks the loop to end: Terminated holds from here on, and the loop ends
    // once the quit message it posted is taken.
    void Terminate();
    bool Terminated() const noexcept { return terminated_; }

    // Runs one message through the program's key handling and its window;
    // the loops of the modal boxes share it. False when a quit came.
    // The filter sees each message first. When the outermost message's
    // handling is over, the action it was has ended (its error box answered
    // included): see ActionEnded.
    bool ProcessMessage(MessageFilter filter, void* context) override;
    bool ProcessMessage() { return ProcessMessage(nullptr, nullptr); }

    const std::string& Title() const noexcept override { return title_; }
    TForm* MainForm() const noexcept { return mainForm_; }
    HWND__* Handle() const noexcept { return entry_.Handle(); }
    // The icon resource kMainIconName: what the application window and
    // every form without an icon of its own show.
    HICON__* BigIcon() const noexcept override;
    HICON__* SmallIcon() const noexcept override;

    // The error box of a failure that left an action has been answered.
    void FailureShown();

    void Minimize() { entry_.Minimize(); }
    void Restore() { entry_.Restore(); }

    // The forms' host: the taskbar entry's window owns their windows and
    // the boxes.
    HWND__* OwnerWindow() const noexcept override { return entry_.Handle(); }
    const char* IconName() const noexcept override { return kMainIconName; }
    void FormVisibilityChanged() override;
    void FormActivated(TForm* form) override { entry_.FormActivated(form); }
    void FormMinimized(TForm* form) override { entry_.FormMinimized(form); }
    void FormDestroyed(TForm* form) override;
    bool CloseForm(TForm* form) override;
    bool MinimizeFromForm() override;
    void SessionEnding() override { Terminate(); }

    // The taskbar entry's host.
    const std::vector<TForm*>& Forms() const noexcept override { return forms_; }
    void EntryClosed() override;

  private:
    // An action has ended: if it left no window of the program on screen
    // (and no box open), the entry goes and the program ends, as it does
    // when the user closes its last window. A form hidden and another shown
    // within one action ("Install Mod") keeps the entry all along.
    void ActionEnded();
    void DispatchOne(tagMSG& msg, MessageFilter filter, void* context);
    void AddForm(TForm* form);
    bool AnyFormVisible() const;
    // While a box is open, the windows of the forms that have none yet are
    // made once its loop is idle, so that a form its action shows next has
    // nothing left to make.
    void PrepareWhileBoxOpen();
    void PrepareForms();
    struct PrepareTimer; // its tick (Application.cpp)

    std::string title_;
    TForm* mainForm_ = nullptr;
    std::vector<TForm*> forms_; // in creation order
    TTaskbarEntry entry_;
    unsigned long long prepareTimer_ = 0; // the thread timer of PrepareForms, or 0
    bool preparedForBox_ = false;         // the box open now had its forms prepared
    bool terminated_ = false;             // Terminate was called, or a quit came
    bool quitTaken_ = false;              // the quit message was taken
    // The last visible form went during the current action; the entry waits
    // for the action's end.
    bool lastFormGone_ = false;
    int dispatching_ = 0; // nesting of ProcessMessage's handling
};

extern TApplication* Application;

// The title for an executable path: the part after the last backslash, cut
// at its first ".", every character after the first lowercased.
std::string TitleFromExecutablePath(const std::string& path);

template <class T> void TApplication::CreateForm(T*& ref) {
    T* form = new T(this);
    ref = form;
    try {
        form->LoadFromResource();
        // The main form's window is made at once; any other form's when it
        // is first shown, or before, while a box is open (PrepareWhileBoxOpen).
        if (!MainForm())
            form->HandleNeeded();
    } catch (...) {
        ref = nullptr;
        delete form;
        throw;
    }
    AddForm(form);
}
