// Keyboard cues in the boxes of our own. A box is no dialog, so it sets its
// own cue state when it opens, and the keys that move its focus turn the
// focus rectangle on. Wine keeps no cue state (WM_QUERYUISTATE answers 0), so
// what the box is told is watched.
#include "support/BoxAnswer.h"
#include "ui/Application.h"
#include "ui/MessageBoxes.h"
#include "ui/Timer.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

struct CueChange {
    HWND window;
    WPARAM change;
    bool operator==(const CueChange&) const = default;
};
std::vector<CueChange> changes;

LRESULT CALLBACK Watch(int code, WPARAM wp, LPARAM lp) {
    const auto* m = reinterpret_cast<const CWPSTRUCT*>(lp);
    if (code == HC_ACTION && m->message == WM_CHANGEUISTATE)
        changes.push_back({m->hwnd, m->wParam});
    return CallNextHookEx(nullptr, code, wp, lp);
}

const WPARAM kInitialize = MAKEWPARAM(UIS_INITIALIZE, UISF_HIDEFOCUS | UISF_HIDEACCEL);
const WPARAM kShowFocus = MAKEWPARAM(UIS_CLEAR, UISF_HIDEFOCUS);

// Opens the confirmation box; a timer in the box's loop presses `key` on its
// focused button (none when 0) and then answers OK. What the box was told
// before the key and after it, and whether the focus left "OK".
struct Seen {
    HWND box = nullptr;
    std::vector<CueChange> beforeKey, afterKey;
    bool focusMoved = false;
};
Seen OpenAndPress(WORD key) {
    Seen seen;
    changes.clear();
    HHOOK hook = SetWindowsHookExA(WH_CALLWNDPROC, &Watch, nullptr, GetCurrentThreadId());
    EXPECT_NE(hook, nullptr);
    TTimer timer(nullptr);
    int ticks = 0;
    timer.OnTimer = [&](TComponent*) {
        HWND box = qdtest::FindOpenBox(GetCurrentThreadId());
        if (!box)
            return;
        HWND ok = FindWindowExA(box, nullptr, "Button", "OK");
        if (++ticks == 1) {
            seen.box = box;
            seen.beforeKey = changes;
            if (key)
                PostMessageA(GetFocus(), WM_KEYDOWN, key, 1);
        } else if (ticks == 3) {
            seen.afterKey.assign(changes.begin() +
                                     static_cast<std::ptrdiff_t>(seen.beforeKey.size()),
                                 changes.end());
            seen.focusMoved = GetFocus() != ok;
            qdtest::PressBoxButton(box, "OK");
        }
    };
    timer.SetInterval(20);
    EXPECT_EQ(ConfirmationBox("Keys?"), TModalResult::OK);
    UnhookWindowsHookEx(hook);
    return seen;
}

bool Told(const std::vector<CueChange>& list, HWND box, WPARAM change) {
    return std::find(list.begin(), list.end(), CueChange{box, change}) != list.end();
}

TEST(BoxCues, ABoxSetsItsCuesFromTheLastInputWhenItOpens) {
    TApplication app;
    const Seen seen = OpenAndPress(0);
    ASSERT_NE(seen.box, nullptr);
    EXPECT_TRUE(Told(seen.beforeKey, seen.box, kInitialize))
        << "the box's cue state is never initialised";
    EXPECT_FALSE(Told(seen.beforeKey, seen.box, kShowFocus)) << "no key was pressed";
    EXPECT_FALSE(Told(seen.afterKey, seen.box, kShowFocus)) << "no key was pressed";
}

TEST(BoxCues, TabAndTheArrowsTurnTheFocusRectangleOn) {
    TApplication app;
    const std::pair<WORD, const char*> keys[] = {
        {VK_TAB, "Tab"}, {VK_RIGHT, "Right"}, {VK_LEFT, "Left"}, {VK_DOWN, "Down"}, {VK_UP, "Up"}};
    for (const auto& [key, name] : keys) {
        SCOPED_TRACE(name);
        const Seen seen = OpenAndPress(key);
        ASSERT_NE(seen.box, nullptr);
        EXPECT_TRUE(seen.focusMoved) << "the key did not move the focus";
        EXPECT_TRUE(Told(seen.afterKey, seen.box, kShowFocus))
            << "the box is not told that the keyboard is in use";
    }
}

} // namespace
