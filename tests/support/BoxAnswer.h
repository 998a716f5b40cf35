#pragma once
// Answers the program's own modal boxes, and the system's message boxes that
// serve as its error box, from inside a test, the way a person would: find
// the open box, read it, press one of its buttons, press Esc or Enter, or
// close it by its close box. The box itself is the real one.
//
//   qdtest::BoxAnswerer answer(qdtest::BoxReply::Button, "&No");
//   copy.Execute();                      // opens the box; the answerer presses No
//   auto boxes = answer.Finish();        // what it saw, one entry per box

#include <windows.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace qdtest {

// The visible box of ours (window class kBoxWindowClass) that belongs to the
// thread, or null.
HWND FindOpenBox(DWORD threadId);
// The visible system message box (the application's error box) that belongs
// to the thread, or null.
HWND FindOpenSystemBox(DWORD threadId);
// A window's text (for a box, its caption).
std::string TextOf(HWND window);
// The texts of the box's child windows that are not buttons, in child order,
// joined by "\n": the message.
std::string BoxMessage(HWND box);
// The captions of the box's buttons, in child order.
std::vector<std::string> BoxButtons(HWND box);
// The icon shown by the box's icon control (a static with SS_ICON), or null.
HICON BoxIcon(HWND box);

// Clicks the button with exactly this caption; false when there is none.
bool PressBoxButton(HWND box, const std::string& caption);
// A key pressed and released on the control that has the focus in the box's
// thread (the box itself when none has).
void PressBoxKey(HWND box, WORD virtualKey);
// What the close box in the caption bar does.
void CloseBox(HWND box);

enum class BoxReply { Button, Escape, Enter, CloseBox };

struct BoxSeen {
    std::string caption;
    std::string message;
    std::vector<std::string> buttons;
    HICON icon = nullptr;
    // The reply did not close the box within a few seconds, so the answerer
    // closed it by its close box to let the test go on.
    bool replyIgnored = false;
    // The box's outer rectangle on the screen.
    RECT frame{};
    // Every other visible window of the thread was disabled while it was open.
    bool othersDisabled = false;
};

// Which boxes an answerer answers: the program's own, or the system's
// message boxes (the application's error box).
enum class BoxKind { Ours, System };

// Watches the thread that creates it, from a thread of its own, and answers
// every box of its kind that thread opens with the same reply (so that a box
// nobody expected cannot hang the test). `whileFirstOpen`, if given, runs on
// the watcher's thread while the first box is open, just before it is
// answered (to change the world behind a box). A reply that does not close
// the box within a few seconds is followed by its close box (and its BoxSeen
// says so). Finish(), or the destructor, stops it.
class BoxAnswerer {
  public:
    explicit BoxAnswerer(BoxReply reply, std::string buttonCaption = {},
                         std::function<void()> whileFirstOpen = {});
    ~BoxAnswerer();
    BoxAnswerer(const BoxAnswerer&) = delete;
    BoxAnswerer& operator=(const BoxAnswerer&) = delete;

    // What the boxes showed before they were answered, so far.
    std::vector<BoxSeen> Seen();
    // Stops watching and returns what the boxes showed.
    std::vector<BoxSeen> Finish();

  protected:
    BoxAnswerer(BoxKind kind, BoxReply reply, std::string buttonCaption,
                std::function<void()> whileFirstOpen);

  private:
    void Watch();

    const DWORD threadId_;
    const BoxKind kind_;
    const BoxReply reply_;
    const std::string buttonCaption_;
    std::function<void()> whileFirstOpen_;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::vector<BoxSeen> seen_;
    std::thread watcher_;
};

// Answers the system's message boxes (the application's error box) that the
// thread opens by pressing their OK; `whileFirstOpen` as for BoxAnswerer.
class ErrorBoxAnswerer : public BoxAnswerer {
  public:
    explicit ErrorBoxAnswerer(std::function<void()> whileFirstOpen = {})
        : BoxAnswerer(BoxKind::System, BoxReply::Button, "OK", std::move(whileFirstOpen)) {}
};

} // namespace qdtest
