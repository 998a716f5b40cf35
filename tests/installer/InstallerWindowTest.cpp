// The installer window's behaviour once shown: the focus order under Tab,
// scroll bars when the window is made smaller than its controls, the keys
// that do and do not start Install, and the gauge on the real timer.

#include "Unit1.h"
#include "Unit2.h"
#include "installer/InstallerFixture.h"
#include "support/Host.h"
#include "support/BoxAnswer.h"
#include "support/PlaceInParent.h"
#include "support/Program.h"
#include "ui/Application.h"
#include "ui/Button.h"
#include "ui/Edit.h"
#include "ui/Memo.h"
#include "ui/ProgressBar.h"
#include "ui/Timer.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

using namespace qdtest;

namespace {

// ----------------------------------------------------- focus and scrolling

TEST_F(InstallerTest, TabCyclesThroughMemoEditAndButtonOnly) {
    Form2->Show();
    ASSERT_TRUE(PumpUntil([] { return GetFocus() != nullptr; }, 2000));
    // The window's first activation puts the focus in the text box, caret at the start.
    EXPECT_EQ(GetFocus(), Form2->Memo1->Handle());
    DWORD start = 1, end = 1;
    SendMessageA(Form2->Memo1->Handle(), EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                 reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(start, 0u);
    EXPECT_EQ(end, 0u);
    const HWND expected[] = {Form2->Edit1->Handle(), Form2->Button1->Handle(),
                             Form2->Memo1->Handle(), Form2->Edit1->Handle()};
    for (HWND next : expected) {
        Form2->SelectNext(true);
        EXPECT_EQ(GetFocus(), next);
    }
    Form2->SelectNext(false);
    EXPECT_EQ(GetFocus(), Form2->Memo1->Handle());
    // The hidden field is never shown and cannot take the focus.
    EXPECT_FALSE(IsWindowVisible(Form2->Edit2->Handle()));
    EXPECT_FALSE(Form2->Edit2->CanFocus());
    Form2->Edit2->SetFocus();
    EXPECT_NE(GetFocus(), Form2->Edit2->Handle());
}

// The window made smaller than its controls gets scroll bars; scrolling moves
// the controls, and the bars go again at the full size.
TEST_F(InstallerTest, ScrollBarsAppearWhenTheWindowIsMadeSmallerThanItsControls) {
    if (const std::string missing = StoredDensityMissing(); !missing.empty())
        GTEST_SKIP() << missing;
    Form2->Show();
    HWND h = Form2->Handle();
    auto bars = [h] { return GetWindowLongA(h, GWL_STYLE) & (WS_HSCROLL | WS_VSCROLL); };
    EXPECT_EQ(bars(), 0) << "the stored size holds every control";
    // The size it opened with, to go back to: the stored one on the classic
    // frame, larger on a thicker one (Windows 10's padded border).
    RECT opened{};
    GetWindowRect(h, &opened);

    SetWindowPos(h, nullptr, 0, 0, 400, 300, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    EXPECT_EQ(bars(), WS_HSCROLL | WS_VSCROLL);
    SCROLLINFO si{sizeof si, SIF_ALL, 0, 0, 0, 0, 0};
    ASSERT_TRUE(GetScrollInfo(h, SB_VERT, &si));
    EXPECT_EQ(si.nMax + 1, 632 + 25) << "down to the button's bottom";
    ASSERT_TRUE(GetScrollInfo(h, SB_HORZ, &si));
    EXPECT_EQ(si.nMax + 1, 504 + 169) << "across to the gauge's right";

    SendMessageA(h, WM_VSCROLL, SB_BOTTOM, 0);
    SendMessageA(h, WM_HSCROLL, SB_BOTTOM, 0);
    RECT client{};
    GetClientRect(h, &client);
    EXPECT_EQ(Form2->VertScrollPos(), 657 - client.bottom);
    EXPECT_EQ(Form2->HorzScrollPos(), 673 - client.right);
    const RECT button = PlaceInParent(Form2->Button1->Handle());
    EXPECT_EQ(button.top, 632 - Form2->VertScrollPos());
    EXPECT_EQ(button.left, 336 - Form2->HorzScrollPos());
    EXPECT_EQ(button.bottom, client.bottom) << "scrolled to the end, the button is at the bottom";

    SetWindowPos(h, nullptr, 0, 0, opened.right - opened.left, opened.bottom - opened.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    EXPECT_EQ(bars(), 0);
    EXPECT_EQ(Form2->VertScrollPos(), 0);
    EXPECT_EQ(Form2->HorzScrollPos(), 0);
    const RECT back = PlaceInParent(Form2->Button1->Handle());
    EXPECT_EQ(back.top, 632);
    EXPECT_EQ(back.left, 336);
}

// Tab into a control that lies outside the scrolled view brings it in.
TEST_F(InstallerTest, TabScrollsTheFocusedControlIntoView) {
    Form2->Show();
    HWND h = Form2->Handle();
    RECT opened{}; // the size it opened with, to go back to
    GetWindowRect(h, &opened);
    SetWindowPos(h, nullptr, 0, 0, 400, 300, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    ASSERT_EQ(Form2->VertScrollPos(), 0);
    Form2->Memo1->SetFocus();
    Form2->SelectNext(true); // into the target field, below the view
    ASSERT_EQ(GetFocus(), Form2->Edit1->Handle());
    RECT client{};
    GetClientRect(h, &client);
    const RECT field = PlaceInParent(Form2->Edit1->Handle());
    EXPECT_GE(field.top, 0);
    EXPECT_LE(field.bottom, client.bottom) << "the field is in view";
    Form2->SelectNext(false); // back to the readme, which starts at the top
    EXPECT_EQ(Form2->VertScrollPos(), 0);
    SetWindowPos(h, nullptr, 0, 0, opened.right - opened.left, opened.bottom - opened.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// The mouse wheel, as the system posts it to the control under the pointer
// or with the focus, moves the view by the system's wheel setting whatever
// control it reaches, as long as a bar shows in that direction; a line and a
// character are the bars' arrow step.
TEST_F(InstallerTest, TheWheelOverAnyControlScrollsTheViewByTheSystemsSetting) {
    Form2->Show();
    HWND h = Form2->Handle();
    RECT opened{}; // the size it opened with, to go back to
    GetWindowRect(h, &opened);
    SetWindowPos(h, nullptr, 0, 0, 400, 300, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    ASSERT_EQ(GetWindowLongA(h, GWL_STYLE) & (WS_HSCROLL | WS_VSCROLL), WS_HSCROLL | WS_VSCROLL);
    UINT lines = 0, chars = 0;
    ASSERT_TRUE(SystemParametersInfoA(SPI_GETWHEELSCROLLLINES, 0, &lines, 0));
    ASSERT_TRUE(SystemParametersInfoA(SPI_GETWHEELSCROLLCHARS, 0, &chars, 0));
    ASSERT_GT(lines, 0u);
    ASSERT_LT(lines, 20u) << "a line setting the view has room for";
    const int down = static_cast<int>(lines) * 8, across = static_cast<int>(chars) * 8;

    enum Start { Top, Bottom };
    struct Case {
        const char* what;
        TWinControl* target;
        UINT message;
        WORD keys;
        std::vector<short> turns; // wheel deltas, posted one after the other
        Start start;
        int dx, dy;
    } cases[] = {
        {"down over the read-only text box", Form2->Memo1, WM_MOUSEWHEEL, 0, {-120}, Top, 0, down},
        {"up over the target field", Form2->Edit1, WM_MOUSEWHEEL, 0, {120}, Bottom, 0, -down},
        {"down over Install", Form2->Button1, WM_MOUSEWHEEL, 0, {-120}, Top, 0, down},
        {"down over the gauge", Form2->ProgressBar1, WM_MOUSEWHEEL, 0, {-120}, Top, 0, down},
        {"down over the window itself", Form2, WM_MOUSEWHEEL, 0, {-240}, Top, 0, 2 * down},
        {"a fine wheel's thirds of a notch",
         Form2->Memo1,
         WM_MOUSEWHEEL,
         0,
         {-40, -40, -40},
         Top,
         0,
         down},
        {"tilted right over the text box", Form2->Memo1, WM_MOUSEHWHEEL, 0, {120}, Top, across, 0},
        {"with Shift, down over the text box",
         Form2->Memo1,
         WM_MOUSEWHEEL,
         MK_SHIFT,
         {-120},
         Top,
         across,
         0},
        {"tilted left over the target field",
         Form2->Edit1,
         WM_MOUSEHWHEEL,
         0,
         {-120},
         Bottom,
         -across,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const WPARAM end = c.start == Top ? SB_TOP : SB_BOTTOM;
        SendMessageA(h, WM_VSCROLL, end, 0);
        SendMessageA(h, WM_HSCROLL, end, 0);
        const int x0 = Form2->HorzScrollPos(), y0 = Form2->VertScrollPos();
        for (short turn : c.turns)
            PostMessageA(c.target->Handle(), c.message, MAKEWPARAM(c.keys, turn), 0);
        PumpFor(100);
        EXPECT_EQ(Form2->HorzScrollPos() - x0, c.dx);
        EXPECT_EQ(Form2->VertScrollPos() - y0, c.dy);
        const RECT button = PlaceInParent(Form2->Button1->Handle());
        EXPECT_EQ(button.top, 632 - Form2->VertScrollPos()) << "the controls moved with the view";
    }
    SetWindowPos(h, nullptr, 0, 0, opened.right - opened.left, opened.bottom - opened.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Where no bar shows, the wheel leaves the view alone; a text box whose lines
// do not all show scrolls them itself and leaves the view alone too.
TEST_F(InstallerTest, TheWheelDoesNothingWithoutABarAndLeavesATextBoxWithMoreLinesToItself) {
    Form2->Show();
    HWND h = Form2->Handle();
    RECT opened{}; // the size it opened with, to go back to
    GetWindowRect(h, &opened);
    ASSERT_EQ(GetWindowLongA(h, GWL_STYLE) & (WS_HSCROLL | WS_VSCROLL), 0);
    for (UINT message : {WM_MOUSEWHEEL, WM_MOUSEHWHEEL})
        for (TWinControl* target : std::initializer_list<TWinControl*>{Form2->Memo1, Form2})
            PostMessageA(target->Handle(), message, MAKEWPARAM(0, -120), 0);
    PumpFor(100);
    EXPECT_EQ(Form2->VertScrollPos(), 0);
    EXPECT_EQ(Form2->HorzScrollPos(), 0);
    EXPECT_EQ(PlaceInParent(Form2->Button1->Handle()).top, 632);

    // A bar shows now, and the text box holds more lines than it shows.
    SetWindowPos(h, nullptr, 0, 0, 400, 300, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    std::string text;
    for (int i = 0; i < 200; ++i)
        text += "line " + std::to_string(i) + "\r\n";
    Form2->Memo1->SetText(text);
    HWND memo = Form2->Memo1->Handle();
    ASSERT_EQ(SendMessageA(memo, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
    PostMessageA(memo, WM_MOUSEWHEEL, MAKEWPARAM(0, -120), 0);
    PumpFor(100);
    EXPECT_GT(SendMessageA(memo, EM_GETFIRSTVISIBLELINE, 0, 0), 0) << "the text box scrolled";
    EXPECT_EQ(Form2->VertScrollPos(), 0) << "the view did not";
    SetWindowPos(h, nullptr, 0, 0, opened.right - opened.left, opened.bottom - opened.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// -------------------------------------------------------------------- keys

// Keys reach Install the program's way: Enter in the target field starts
// nothing; Enter or Space on the focused button does. The keys are real input,
// so the release of the key that opened the box arrives in the box.
TEST_F(InstallerTest, EnterInTheTargetFieldDoesNotInstallButEnterOrSpaceOnTheButtonDoes) {
    Form2->Show();
    NoteBranch(UnderWine()
                   ? "the foreground granted at once"
                   : "the foreground taken under SetForegroundWindow's rules, else skipped");
    QD_SKIP_WITHOUT_FOREGROUND(Form2->Handle());
    ASSERT_TRUE(PumpUntil([] { return GetActiveWindow() == Form2->Handle(); }, 2000));
    auto press = [](WORD key) {
        INPUT keys[2] = {};
        for (INPUT& k : keys) {
            k.type = INPUT_KEYBOARD;
            k.ki.wVk = key;
        }
        keys[1].ki.dwFlags = KEYEVENTF_KEYUP;
        ASSERT_EQ(SendInput(2, keys, sizeof(INPUT)), 2u);
        PumpFor(300);
    };
    struct Case {
        const char* what;
        TWinControl* focus;
        WORD key;
        std::size_t prompts;
    } cases[] = {
        {"Enter in the target field", Form2->Edit1, VK_RETURN, 0},
        {"Enter on the button", Form2->Button1, VK_RETURN, 1},
        {"Space on the button", Form2->Button1, VK_SPACE, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.focus->SetFocus();
        ASSERT_EQ(GetFocus(), c.focus->Handle());
        BoxAnswerer answer(BoxReply::Button, "Cancel");
        press(c.key);
        EXPECT_EQ(answer.Finish().size(), c.prompts);
        EXPECT_EQ(Form2->Edit1->Text(), kDefaultTarget);
    }
}

// ------------------------------------------------------------------- gauge

TEST_F(InstallerTest, GaugeStaysEmptyWhileHiddenAndIsFullAtTheFirstTickAfterShow) {
    // Every tick of the real timer, and where the bar stood after it.
    std::vector<std::pair<bool, int>> ticks; // visible, position
    TNotifyEvent handler = Form2->Timer1->OnTimer;
    Form2->Timer1->OnTimer = [&](TComponent* sender) {
        handler(sender);
        ticks.emplace_back(Form2->Visible(), Form2->ProgressBar1->Position());
    };
    ASSERT_TRUE(PumpUntil([&] { return ticks.size() >= 2; }, 3500));
    for (const auto& [visible, position] : ticks) {
        EXPECT_FALSE(visible);
        EXPECT_EQ(position, 0);
    }

    const std::size_t before = ticks.size();
    const ULONGLONG shownAt = GetTickCount64();
    Form2->Show();
    EXPECT_EQ(Form2->ProgressBar1->Position(), 0) << "showing alone moves nothing";
    ASSERT_TRUE(PumpUntil([&] { return ticks.size() > before; }, 2500));
    // A 1000 ms timer: "within about a second", with room for a busy machine.
    EXPECT_LE(GetTickCount64() - shownAt, 2000u) << "the first tick came late";
    EXPECT_EQ(ticks[before], std::make_pair(true, 100));

    // Hidden again beside the main window (alone, it would end the program).
    Form1->Show();
    Form2->Hide();
    ASSERT_TRUE(PumpUntil([&] { return ticks.size() > before + 1; }, 2500));
    Form2->Show();
    ASSERT_TRUE(PumpUntil([&] { return ticks.size() > before + 2; }, 2500));
    for (std::size_t i = before; i < ticks.size(); ++i)
        EXPECT_EQ(ticks[i].second, 100) << "tick " << i;
}

TEST_F(InstallerTest, ATickFillsTheGaugeOnlyWhileTheWindowIsVisible) {
    const struct {
        const char* what;
        std::function<void()> arrange;
        int expected;
    } cases[] = {
        {"hidden", [] {}, 0},
        {"shown", [] { Form2->Show(); }, 100},
        {"shown, then hidden",
         [] {
             Form2->Show();
             Form2->Hide();
         },
         0},
        // Minimised into the taskbar entry, the window still counts as visible.
        {"shown, program minimised",
         [] {
             Form1->Hide();
             Form2->Show();
             Application->Minimize();
         },
         100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Form2->Hide();
        Application->Restore();
        Form2->ProgressBar1->SetPosition(0);
        c.arrange();
        Form2->Timer1Timer(Form2->Timer1);
        EXPECT_EQ(Form2->ProgressBar1->Position(), c.expected);
        Form2->Timer1Timer(Form2->Timer1);
        EXPECT_EQ(Form2->ProgressBar1->Position(), c.expected) << "a second tick";
    }
}

} // namespace
