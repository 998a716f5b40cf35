#pragma once
// The program's one taskbar entry: a captioned popup window of no size that
// owns every form and box of the program, so that none of them has an entry
// of its own. Visible, it is the entry; minimised, the program is "in its
// entry": every window of the program that was on screen is hidden, and the
// restore brings back only those. The entry follows its window's state, not
// the command that changed it (our own minimise, the taskbar, a task switcher,
// another program's ShowWindow). It tells its host (the application) what
// only the host can do: end the program, or end the session.

#include "ui/MessageHandler.h"

#include <string>
#include <vector>

struct HWND__;
struct HICON__;
class TForm;

// What the taskbar entry asks of the program it stands for.
class TEntryHost {
  public:
    virtual ~TEntryHost() = default;

    // The program's forms, in creation order.
    virtual const std::vector<TForm*>& Forms() const noexcept = 0;
    // The user closes the program from its entry (its menu, Alt+F4 on it).
    virtual void EntryClosed() = 0;
    // The session ends (log-off or shutdown).
    virtual void SessionEnding() = 0;
};

class TTaskbarEntry final : public TMessageHandler {
  public:
    // Makes the window, hidden, with the title as its text and the icons as
    // its class's.
    TTaskbarEntry(TEntryHost& host, const std::string& title, HICON__* bigIcon, HICON__* smallIcon);
    ~TTaskbarEntry() override;
    TTaskbarEntry(const TTaskbarEntry&) = delete;
    TTaskbarEntry& operator=(const TTaskbarEntry&) = delete;

    // The window that owns the forms and the boxes.
    HWND__* Handle() const noexcept { return handle_; }
    bool Visible() const noexcept;
    bool Minimized() const noexcept { return minimized_; }

    // A form is on screen (or counts as such): the entry shows, without
    // taking the activation, minimised if the program is.
    void Show();
    // Nothing of the program is left: the entry goes, and forgets what a
    // minimise hid.
    void Hide();

    void Minimize();
    void Restore();
    // A minimised start: the program is in its entry from the first, and the
    // restore shows that window (made, not shown).
    void StartMinimized(HWND__* window);
    // Lets the shell list the entry when nothing of the program is activated.
    void ListWithoutActivation();

    // The box that holds the program while one is open, or null.
    HWND__* OpenModalWindow() const;

    // What the forms tell the host, as far as the entry is concerned.
    void FormActivated(TForm* form) noexcept { lastActive_ = form; }
    void FormMinimized(TForm* form);
    void FormDestroyed(TForm* form);

    // Posts a message whose only work is to be handled: its handling's end
    // ends an action of whichever loop takes it.
    void PostLookAgain();

    long long HandleMessage(unsigned message, unsigned long long wParam, long long lParam) override;
    void WindowCreating(HWND__* handle) noexcept override { handle_ = handle; }

  private:
    // The windows of the program on screen (the forms shown, a box open over
    // them), the entry's own aside, in the thread's order of windows.
    std::vector<HWND__*> WindowsOnScreen() const;
    void HideForMinimize();
    void WindowStateChanged();
    void PosChanging(void* windowPos);
    void PosChanged();
    void FormWentIconic(HWND__* handle);
    void ActivateLast();

    TEntryHost& host_;
    HWND__* handle_ = nullptr;
    TForm* lastActive_ = nullptr;
    std::vector<HWND__*> hiddenByMinimize_; // the windows the minimise hid
    bool minimized_ = false;
    int restX_ = 0, restY_ = 0; // where the window stands, not minimised
};
