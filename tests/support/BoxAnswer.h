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

#include <functional>
#include <string>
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
// The same, every character of it (UTF-16).
std::wstring WideTextOf(HWND window);
// The texts of the box's child windows that are not buttons, in child order,
// joined by "\n": the message.
std::string BoxMessage(HWND box);
std::wstring BoxWideMessage(HWND box);
// The captions of the box's buttons, in child order.
std::vector<std::string> BoxButtons(HWND box);
// The icon shown by the box's icon control (a static with SS_ICON), or null.
HICON BoxIcon(HWND box);

// Runs the thread's timer ticks, and nothing else, until `done` holds or the
// time is up; true when it holds. For a test that must see its own timer
// tick inside a box's loop before the box is answered (from whileFirstOpen).
bool RunTimersUntil(const std::function<bool()>& done, int timeoutMs);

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
    // The message with every character it shows (UTF-16).
    std::wstring wideMessage{};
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

// Answers every box of its kind that the thread that creates it opens, with
// the same reply (so that a box nobody expected cannot hang the test), from
// inside the box's own modal loop: a timer of the thread looks for the box
// each time the loop runs it, so every box answered also shows that timers
// run inside modal loops. A box is read and answered once it has the
// keyboard (or has been open for half a second without taking it).
// `whileFirstOpen`, if given, runs in the box's loop while the first box is
// open, just before it is answered (to look at the box, or change the world
// behind it). A reply that does not close the box within a few seconds is
// followed by its close box (and its BoxSeen says so). Finish(), or the
// destructor, stops it; both belong to the thread that made it.
class BoxAnswerer {
  public:
    explicit BoxAnswerer(BoxReply reply, std::string buttonCaption = {},
                         std::function<void()> whileFirstOpen = {});
    ~BoxAnswerer();
    BoxAnswerer(const BoxAnswerer&) = delete;
    BoxAnswerer& operator=(const BoxAnswerer&) = delete;

    // What the boxes showed before they were answered, so far.
    std::vector<BoxSeen> Seen() const { return seen_; }
    // Stops watching and returns what the boxes showed.
    std::vector<BoxSeen> Finish();

  protected:
    BoxAnswerer(BoxKind kind, BoxReply reply, std::string buttonCaption,
                std::function<void()> whileFirstOpen);

  private:
    static void CALLBACK Tick(HWND, UINT, UINT_PTR timer, DWORD);
    void Look();

    const DWORD threadId_;
    const BoxKind kind_;
    const BoxReply reply_;
    const std::string buttonCaption_;
    std::function<void()> whileFirstOpen_;
    std::vector<BoxSeen> seen_;
    UINT_PTR timer_ = 0;
    bool looking_ = false; // a tick is at work (a nested loop may tick again)
    HWND opened_ = nullptr, answered_ = nullptr;
    ULONGLONG openedAt_ = 0, answeredAt_ = 0;
    bool retried_ = false;
};

// Answers the system's message boxes (the application's error box) that the
// thread opens by pressing their OK; `whileFirstOpen` as for BoxAnswerer.
class ErrorBoxAnswerer : public BoxAnswerer {
  public:
    explicit ErrorBoxAnswerer(std::function<void()> whileFirstOpen = {})
        : BoxAnswerer(BoxKind::System, BoxReply::Button, "OK", std::move(whileFirstOpen)) {}
};

} // namespace qdtest
