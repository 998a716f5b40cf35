// The application with both real windows, built from the program's own
// layouts, in this process: start-up, the main window's contents, "Install
// Mod", the close and minimise rules, and failures reaching the error box.
#include "Unit1.h"
#include "Unit2.h"
#include "runtime/Exception.h"
#include "support/BoxAnswer.h"
#include "support/Host.h"
#include "support/MemoLines.h"
#include "support/PlaceInParent.h"
#include "support/Program.h"
#include "support/ShownIcon.h"
#include "ui/Application.h"
#include "ui/Button.h"
#include "ui/Image.h"
#include "ui/Memo.h"
#include "ui/ErrorBox.h"
#include "ui/MessageBoxes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <functional>
#include <thread>
#include <vector>

namespace {

using qdtest::PumpFor;
using qdtest::PumpUntil;

using MainWindow = qdtest::ProgramFixture;

TEST_F(MainWindow, StartsWithTheMainWindowAloneOnScreen) {
    EXPECT_EQ(Application->MainForm(), Form1);
    ASSERT_NE(Form2, nullptr);
    // The main window is made at once; the installer window, built from its
    // layout all the same, gets its system window when first shown.
    EXPECT_TRUE(Form1->HandleAllocated());
    EXPECT_FALSE(Form2->HandleAllocated());
    EXPECT_FALSE(Form1->Visible());
    EXPECT_FALSE(Form2->Visible());
    HWND entry = static_cast<HWND>(Application->Handle());
    EXPECT_FALSE(IsWindowVisible(entry)) << "no taskbar entry before a window shows";

    Form1->Show(); // what the loop does first
    EXPECT_TRUE(IsWindowVisible(Form1->Handle()));
    EXPECT_FALSE(Form2->HandleAllocated());
    EXPECT_TRUE(IsWindowVisible(entry));
    char text[64] = {};
    GetWindowTextA(entry, text, sizeof text);
    EXPECT_EQ(std::string(text), Application->Title());
    // Both windows are owned by the entry's window, so they have none, and
    // both show the program's icon, as the entry does.
    Form2->Show();
    EXPECT_TRUE(IsWindowVisible(Form2->Handle()));
    for (TForm* form : {static_cast<TForm*>(Form1), static_cast<TForm*>(Form2)}) {
        EXPECT_EQ(GetWindow(form->Handle(), GW_OWNER), entry) << form->Name();
        EXPECT_EQ(qdtest::ShownIcon(form->Handle(), ICON_BIG), Application->BigIcon())
            << form->Name();
        EXPECT_EQ(qdtest::ShownIcon(form->Handle(), ICON_SMALL), Application->SmallIcon())
            << form->Name();
    }
    EXPECT_EQ(qdtest::ShownIcon(entry, ICON_BIG), Application->BigIcon());
    EXPECT_EQ(qdtest::ShownIcon(entry, ICON_SMALL), Application->SmallIcon());
    EXPECT_NE(Application->BigIcon(), LoadIconA(nullptr, IDI_APPLICATION))
        << "the program's own icon";
}

// A start with each show command a launcher may give (STARTUPINFO), seen as
// a person sees it: a minimised start is the entry alone, iconic, and the
// window that had the foreground keeps it until the entry's restore shows
// the main window; a start without activation shows the main window at its
// place and leaves the foreground where it was; a maximised start maximises
// it; any other shows it in front.
TEST(ProgramStart, ShowsTheMainWindowAsTheLaunchersShowCommandAsks) {
    const struct {
        const char* what;
        int command;
        bool minimised, takesForeground, maximised;
    } cases[] = {
        {"SW_SHOWMINNOACTIVE", SW_SHOWMINNOACTIVE, true, false, false},
        {"SW_SHOWMINIMIZED", SW_SHOWMINIMIZED, true, false, false},
        {"SW_MINIMIZE", SW_MINIMIZE, true, false, false},
        {"SW_SHOWNOACTIVATE", SW_SHOWNOACTIVATE, false, false, false},
        {"SW_SHOWNA", SW_SHOWNA, false, false, false},
        {"SW_SHOWMAXIMIZED", SW_SHOWMAXIMIZED, false, true, true},
        {"SW_SHOWNORMAL", SW_SHOWNORMAL, false, true, false},
        {"SW_SHOWDEFAULT", SW_SHOWDEFAULT, false, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The window in front when the program starts, as another program's.
        HWND other =
            CreateWindowExA(0, "STATIC", "other", WS_POPUP | WS_CAPTION | WS_VISIBLE, 600, 400, 200,
                            100, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
        ASSERT_NE(other, nullptr);
        if (const std::string missing = qdtest::ForegroundMissing(other); !missing.empty()) {
            DestroyWindow(other);
            GTEST_SKIP() << missing;
        }
        {
            qdtest::ProgramUnderTest program;
            Application->ShowMainForm(c.command);
            PumpFor(200);
            HWND main = Form1->Handle(), entry = static_cast<HWND>(Application->Handle());
            EXPECT_TRUE(Form1->Visible()) << "the main window counts as shown";
            EXPECT_TRUE(IsWindowVisible(entry)) << "no taskbar entry";
            EXPECT_EQ(IsWindowVisible(main) != FALSE, !c.minimised);
            EXPECT_EQ(IsIconic(entry) != FALSE, c.minimised);
            EXPECT_FALSE(IsIconic(main)) << "the main window itself is never left iconic";
            EXPECT_EQ(IsZoomed(main) != FALSE, c.maximised);
            EXPECT_EQ(GetForegroundWindow(), c.takesForeground ? main : other);
            EXPECT_FALSE(IsWindowVisible(Form2->Handle()));
            if (c.minimised) {
                PostMessageA(entry, WM_SYSCOMMAND, SC_RESTORE, 0);
                EXPECT_TRUE(PumpUntil([main] { return IsWindowVisible(main) != FALSE; }))
                    << "the entry's restore did not show the main window";
                EXPECT_FALSE(IsIconic(main));
            }
        }
        DestroyWindow(other);
    }
}

// The forms' window class is registered once in a process: a form made with
// no application (and so no icons to show) before the program's own forms
// leaves them the program's icon all the same.
TEST(FormIcons, AreTheApplicationsAfterABareFormCameFirst) {
    const char* const layout = "object F: TForm\n  Width = 200\n  Height = 120\nend\n";
    {
        TForm bare(nullptr);
        bare.LoadFromText("bare", layout);
        bare.HandleNeeded();
        EXPECT_EQ(qdtest::ShownIcon(bare.Handle(), ICON_BIG), nullptr)
            << "a bare form's host has none";
    }
    TApplication app;
    TForm form(&app);
    form.LoadFromText("owned", layout);
    form.HandleNeeded();
    EXPECT_EQ(qdtest::ShownIcon(form.Handle(), ICON_BIG), app.BigIcon());
    EXPECT_EQ(qdtest::ShownIcon(form.Handle(), ICON_SMALL), app.SmallIcon());
}

TEST_F(MainWindow, IsLaidOutAsStored) {
    if (const std::string missing = qdtest::StoredDensityMissing(); !missing.empty())
        GTEST_SKIP() << missing;
    HWND w = Form1->Handle();
    RECT outer{}, client{};
    GetWindowRect(w, &outer);
    GetClientRect(w, &client);
    EXPECT_EQ(outer.left, 192);
    EXPECT_EQ(outer.top, 107);
    EXPECT_EQ(client.right, 662);
    EXPECT_EQ(client.bottom, 464);
    const LONG style = GetWindowLongA(w, GWL_STYLE);
    EXPECT_TRUE(style & WS_SYSMENU);
    EXPECT_TRUE(style & WS_MINIMIZEBOX);
    EXPECT_FALSE(style & WS_MAXIMIZEBOX);
    EXPECT_FALSE(style & WS_THICKFRAME);
    EXPECT_EQ(Form1->Caption(), "Quorl Dezadur");

    struct Placed {
        TWinControl* control;
        RECT rect;
        const char* text;
    };
    const Placed placed[] = {
        {Form1->Button1, {0, 408, 105, 433}, "Exit"},
        {Form1->Button2, {440, 408, 545, 433}, "Install Mod"},
        {Form1->Memo1, {0, 0, 649, 377}, nullptr},
    };
    for (const Placed& p : placed) {
        const RECT r = qdtest::PlaceInParent(p.control->Handle());
        EXPECT_EQ(r.left, p.rect.left) << p.control->Name();
        EXPECT_EQ(r.top, p.rect.top) << p.control->Name();
        EXPECT_EQ(r.right, p.rect.right) << p.control->Name();
        EXPECT_EQ(r.bottom, p.rect.bottom) << p.control->Name();
        if (p.text) {
            EXPECT_EQ(p.control->Text(), p.text);
        }
    }
    EXPECT_EQ(Form1->Image1->Left(), 0);
    EXPECT_EQ(Form1->Image1->Top(), 392);
    EXPECT_EQ(Form1->Image1->Width(), 649);
    EXPECT_EQ(Form1->Image1->Height(), 57);
    EXPECT_EQ(Form1->Image1->PictureWidth(), 1024);
    EXPECT_EQ(Form1->Image1->PictureHeight(), 768);

    // The readme: seven lines, every non-empty one ending in one blank.
    const auto split = qdtest::MemoLines(Form1->Memo1->Text());
    ASSERT_TRUE(split) << "every line ends in a line break";
    const std::vector<std::string>& lines = *split;
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[0], "Ok, here's the installer. ");
    EXPECT_EQ(lines[5], "");
    EXPECT_EQ(lines[6], "Ok, enough with chatter, clock install buttton and enjoy the new mod!)) ");
    const std::size_t lengths[] = {104, 129, 121, 133};
    for (int i = 1; i <= 4; ++i) {
        EXPECT_NEAR(static_cast<double>(lines[i].size()), static_cast<double>(lengths[i - 1]), 12)
            << "line " << i + 1;
        EXPECT_EQ(lines[i].back(), ' ');
        EXPECT_NE(lines[i][lines[i].size() - 2], ' ');
    }
}

TEST_F(MainWindow, FocusStartsInTheReadmeAndTabFollowsTheStoredOrder) {
    Form1->Show();
    ASSERT_TRUE(PumpUntil([] { return Form1->Memo1->Focused(); }));
    DWORD start = 1, end = 1;
    SendMessageA(Form1->Memo1->Handle(), EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                 reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(start, 0u);
    EXPECT_EQ(end, 0u) << "caret at the start, nothing selected";

    TWinControl* cycle[] = {Form1->Button1, Form1->Button2, Form1->Memo1};
    for (TWinControl* next : cycle) {
        Form1->SelectNext(true);
        EXPECT_TRUE(next->Focused()) << next->Name();
    }
    Form1->SelectNext(false);
    EXPECT_TRUE(Form1->Button2->Focused());
}

TEST_F(MainWindow, TabTurnsTheFocusCuesOn) {
    Form1->Show();
    ASSERT_TRUE(PumpUntil([] { return Form1->Memo1->Focused(); }));
    // What the form is told: Wine keeps no keyboard-cue state (it always
    // answers WM_QUERYUISTATE with 0), so the message itself is watched.
    static std::vector<std::pair<HWND, WPARAM>> changes;
    changes.clear();
    HHOOK hook = SetWindowsHookExA(
        WH_CALLWNDPROC,
        [](int code, WPARAM wp, LPARAM lp) -> LRESULT {
            const auto* m = reinterpret_cast<const CWPSTRUCT*>(lp);
            if (code == HC_ACTION && m->message == WM_CHANGEUISTATE)
                changes.emplace_back(m->hwnd, m->wParam);
            return CallNextHookEx(nullptr, code, wp, lp);
        },
        nullptr, GetCurrentThreadId());
    ASSERT_NE(hook, nullptr);
    // As on a system that starts with keyboard cues hidden. Windows keeps
    // that state per window and answers it to WM_QUERYUISTATE, unless the
    // user has the cues always shown (SPI_GETKEYBOARDCUES); Wine keeps none
    // and answers 0, so only the message shows there.
    HWND form = Form1->Handle();
    SendMessageA(form, WM_UPDATEUISTATE, MAKEWPARAM(UIS_SET, UISF_HIDEFOCUS), 0);
    BOOL alwaysShown = FALSE;
    SystemParametersInfoA(SPI_GETKEYBOARDCUES, 0, &alwaysShown, 0);
    const LRESULT hiddenBefore = SendMessageA(form, WM_QUERYUISTATE, 0, 0) & UISF_HIDEFOCUS;
    if (qdtest::UnderWine()) {
        qdtest::NoteBranch("no cue state kept: WM_QUERYUISTATE answers 0 before the Tab too");
        EXPECT_EQ(hiddenBefore, 0);
    } else if (alwaysShown) {
        qdtest::NoteBranch("the cues are always shown (SPI_GETKEYBOARDCUES): not hidden before "
                           "the Tab");
    } else {
        qdtest::NoteBranch("the focus rectangle hidden before the Tab, shown after it");
        EXPECT_NE(hiddenBefore, 0) << "WM_UPDATEUISTATE did not hide the focus rectangle";
    }
    PostMessageA(Form1->Memo1->Handle(), WM_KEYDOWN, VK_TAB, 1);
    const bool moved = PumpUntil([] { return Form1->Button1->Focused(); });
    UnhookWindowsHookEx(hook);
    ASSERT_TRUE(moved);
    const std::pair<HWND, WPARAM> told{form, MAKEWPARAM(UIS_CLEAR, UISF_HIDEFOCUS)};
    EXPECT_NE(std::find(changes.begin(), changes.end(), told), changes.end())
        << "the form is not told that the keyboard is in use";
    EXPECT_FALSE(SendMessageA(form, WM_QUERYUISTATE, 0, 0) & UISF_HIDEFOCUS);
}

TEST_F(MainWindow, InstallModTauntsThenSwitchesToTheInstallerHoweverTheBoxCloses) {
    const struct {
        qdtest::BoxReply reply;
        const char* name;
    } replies[] = {{qdtest::BoxReply::Button, "OK"},
                   {qdtest::BoxReply::Enter, "Enter"},
                   {qdtest::BoxReply::Escape, "Esc"},
                   {qdtest::BoxReply::CloseBox, "close box"}};
    for (const auto& r : replies) {
        SCOPED_TRACE(r.name);
        Form2->Hide();
        Form1->Show();
        QD_SKIP_WITHOUT_FOREGROUND(Form1->Handle());
        ASSERT_TRUE(PumpUntil([] { return GetActiveWindow() == Form1->Handle(); }));
        std::vector<qdtest::BoxSeen> seen;
        {
            qdtest::BoxAnswerer answer(r.reply, "OK");
            SendMessageA(Form1->Button2->Handle(), BM_CLICK, 0, 0);
            seen = answer.Finish();
        }
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_FALSE(seen[0].replyIgnored);
        EXPECT_EQ(seen[0].caption, Application->Title());
        EXPECT_EQ(seen[0].message, "Hahah, you are Pwned, this is NOT quorl patcher))))");
        EXPECT_EQ(seen[0].buttons, std::vector<std::string>{"OK"});
        EXPECT_EQ(seen[0].icon, nullptr);

        EXPECT_FALSE(Form1->Visible());
        EXPECT_FALSE(IsWindowVisible(Form1->Handle()));
        EXPECT_TRUE(Form2->Visible());
        EXPECT_TRUE(IsWindowVisible(Form2->Handle()));
        EXPECT_TRUE(PumpUntil([] { return GetActiveWindow() == Form2->Handle(); }));
        EXPECT_TRUE(IsWindowVisible(static_cast<HWND>(Application->Handle())));
        EXPECT_TRUE(IsWindowEnabled(Form1->Handle()));
        EXPECT_FALSE(Application->Terminated()) << "the program's own hide ends nothing";
    }
}

TEST_F(MainWindow, TheBoxIsCentredModalAndTimersTickWhileItIsOpen) {
    Form1->Show();
    QD_SKIP_WITHOUT_FOREGROUND(Form1->Handle());
    ASSERT_TRUE(PumpUntil([] { return GetActiveWindow() == Form1->Handle(); }));
    // A timer of this thread looks at the program while the box is open. The
    // box is answered only once the timer has seen it, or after five seconds:
    // WM_TIMER comes after every other message, so on a busy machine the
    // answer could otherwise reach the box's loop before the first tick does.
    static std::atomic<int> ticksWithBox;
    static bool formDisabled;
    static RECT boxRect;
    ticksWithBox = 0;
    formDisabled = false;
    boxRect = {};
    const UINT_PTR timer = SetTimer(nullptr, 0, 20, [](HWND, UINT, UINT_PTR, DWORD) {
        if (HWND box = qdtest::FindOpenBox(GetCurrentThreadId())) {
            formDisabled = !IsWindowEnabled(Form1->Handle());
            GetWindowRect(box, &boxRect);
            ++ticksWithBox;
        }
    });
    {
        // Answered only once the test's own timer has seen the box: its
        // ticks are run here, inside the box's loop, for at most 5 s.
        qdtest::BoxAnswerer answer(qdtest::BoxReply::Button, "OK", [] {
            qdtest::RunTimersUntil([] { return ticksWithBox > 0; }, 5000);
        });
        SendMessageA(Form1->Button2->Handle(), BM_CLICK, 0, 0);
        EXPECT_EQ(answer.Finish().size(), 1u);
    }
    KillTimer(nullptr, timer);
    EXPECT_GT(ticksWithBox, 0) << "timers tick inside the box's loop";
    EXPECT_TRUE(formDisabled) << "the other windows take no input while the box is open";
    const int screenW = GetSystemMetrics(SM_CXSCREEN), screenH = GetSystemMetrics(SM_CYSCREEN);
    EXPECT_NEAR((boxRect.left + boxRect.right) / 2, screenW / 2, 1);
    EXPECT_NEAR((boxRect.top + boxRect.bottom) / 2, screenH / 2, 1);
    EXPECT_TRUE(IsWindowEnabled(Form1->Handle()));
}

TEST_F(MainWindow, ABoxDisablesEveryWindowOfTheProgramAndEnablesOnlyThoseAgain) {
    // As after "Install Mod": the installer shown, the main window hidden.
    Form1->Show();
    Form1->Hide();
    Form2->Show();
    HWND windows[] = {Form1->Handle(), Form2->Handle(), static_cast<HWND>(Application->Handle())};
    const char* names[] = {"the hidden main window", "the installer window",
                           "the taskbar entry's window"};
    bool enabledWhileOpen[3] = {true, true, true};
    auto look = [&] {
        for (int i = 0; i < 3; ++i)
            enabledWhileOpen[i] = IsWindowEnabled(windows[i]) != FALSE;
    };
    {
        qdtest::BoxAnswerer answer(qdtest::BoxReply::Button, "OK", look);
        InformationBox("open");
        ASSERT_EQ(answer.Finish().size(), 1u);
    }
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(enabledWhileOpen[i]) << names[i] << " while the box is open";
        EXPECT_TRUE(IsWindowEnabled(windows[i])) << names[i] << " after the box";
    }
    // A window that was disabled before the box stays so after it.
    EnableWindow(Form1->Handle(), FALSE);
    {
        qdtest::BoxAnswerer answer(qdtest::BoxReply::Button, "OK");
        InformationBox("open");
    }
    EXPECT_FALSE(IsWindowEnabled(Form1->Handle()));
    EXPECT_TRUE(IsWindowEnabled(Form2->Handle()));
}

// "Install Mod" makes the installer's window while its box is open (in the
// box's loop): that window takes no input until the box ends, as every other
// window of the program, and it is enabled again afterwards.
TEST_F(MainWindow, AWindowMadeWhileTheBoxIsOpenIsDisabledUntilTheBoxEnds) {
    Form1->Show();
    ASSERT_TRUE(PumpUntil([] { return GetActiveWindow() == Form1->Handle(); }));
    ASSERT_FALSE(Form2->HandleAllocated()) << "the installer's window is made by Install Mod";
    static bool madeWhileOpen, enabledWhileOpen;
    madeWhileOpen = false;
    enabledWhileOpen = true;
    {
        qdtest::BoxAnswerer answer(qdtest::BoxReply::Button, "OK", [] {
            madeWhileOpen = qdtest::RunTimersUntil([] { return Form2->HandleAllocated(); }, 5000);
            if (madeWhileOpen)
                enabledWhileOpen = IsWindowEnabled(Form2->Handle()) != FALSE;
        });
        SendMessageA(Form1->Button2->Handle(), BM_CLICK, 0, 0);
        ASSERT_EQ(answer.Finish().size(), 1u);
    }
    ASSERT_TRUE(madeWhileOpen) << "the installer's window was not made while the box was open";
    EXPECT_FALSE(enabledWhileOpen) << "the window made while the box was open took input";
    EXPECT_TRUE(IsWindowEnabled(Form2->Handle())) << "after the box";
    EXPECT_TRUE(IsWindowVisible(Form2->Handle()));
    EXPECT_TRUE(PumpUntil([] { return GetActiveWindow() == Form2->Handle(); }));
}

TEST_F(MainWindow, ABoxTallerThanTheScreenKeepsItsButtonOnIt) {
    std::string text;
    for (int i = 0; i < 300; ++i)
        text += "line " + std::to_string(i) + "\n";
    // The box and its button are read while the box is open, before the
    // answer.
    const DWORD thread = GetCurrentThreadId();
    RECT boxRect{}, buttonRect{};
    {
        qdtest::BoxAnswerer answer(qdtest::BoxReply::Button, "OK", [&] {
            if (HWND box = qdtest::FindOpenBox(thread)) {
                GetWindowRect(box, &boxRect);
                if (HWND ok = FindWindowExA(box, nullptr, "Button", "OK"))
                    GetWindowRect(ok, &buttonRect);
            }
        });
        InformationBox(text);
        EXPECT_EQ(answer.Finish().size(), 1u);
    }
    const int screenH = GetSystemMetrics(SM_CYSCREEN);
    EXPECT_GT(boxRect.bottom, boxRect.top);
    EXPECT_GE(boxRect.top, 0);
    EXPECT_LE(boxRect.bottom, screenH);
    EXPECT_GT(buttonRect.bottom, buttonRect.top);
    EXPECT_LE(buttonRect.bottom, screenH) << "the OK button can be reached";
}

TEST_F(MainWindow, EnterInTheReadmeInsertsALineBreakAndClicksNothing) {
    Form1->Show();
    ASSERT_TRUE(PumpUntil([] { return Form1->Memo1->Focused(); }));
    const std::size_t before = Form1->Memo1->Text().size();
    qdtest::BoxAnswerer answer(qdtest::BoxReply::Button, "OK");
    HWND memo = Form1->Memo1->Handle();
    PostMessageA(memo, WM_KEYDOWN, VK_RETURN, 1);
    PostMessageA(memo, WM_KEYUP, VK_RETURN, 0xC0000001);
    ASSERT_TRUE(PumpUntil([&] { return Form1->Memo1->Text().size() == before + 2; }));
    EXPECT_EQ(Form1->Memo1->Text().substr(0, 2), "\r\n") << "at the caret, the start";
    EXPECT_TRUE(answer.Finish().empty());
    EXPECT_TRUE(Form1->Visible());
}

TEST_F(MainWindow, ExitChangesNothing) {
    Form1->Show();
    qdtest::BoxAnswerer answer(qdtest::BoxReply::Button, "OK");
    SendMessageA(Form1->Button1->Handle(), BM_CLICK, 0, 0);
    // Space and Enter on the focused button are clicks too.
    Form1->Button1->SetFocus();
    for (WPARAM key : {WPARAM(VK_SPACE), WPARAM(VK_RETURN)}) {
        PostMessageA(Form1->Button1->Handle(), WM_KEYDOWN, key, 1);
        PostMessageA(Form1->Button1->Handle(), WM_KEYUP, key, 0xC0000001);
    }
    PumpFor(200);
    EXPECT_TRUE(answer.Finish().empty());
    EXPECT_TRUE(Form1->Visible());
    EXPECT_FALSE(Form2->Visible());
    EXPECT_FALSE(Application->Terminated());
}

TEST_F(MainWindow, ClosingTheMainWindowEndsTheLoop) {
    Form1->Show();
    PostMessageA(Form1->Handle(), WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_TRUE(PumpUntil([] { return Application->Terminated(); }));
}

// Terminated holds as soon as the end is asked for; the loop still handles
// what was posted before it, and ends once it takes the quit.
TEST_F(MainWindow, TerminatedHoldsAtOnceAndTheLoopEndsWithTheQuit) {
    const std::size_t before = Form1->Memo1->Text().size();
    PostMessageA(Form1->Memo1->Handle(), WM_CHAR, 'x', 1);
    Application->Terminate();
    EXPECT_TRUE(Application->Terminated()) << "before the quit message is taken";
    Application->Run();
    EXPECT_EQ(Form1->Memo1->Text().size(), before + 1) << "a message posted before the quit";
    MSG msg;
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE))
        << "the loop ended before it took the quit";
}

TEST_F(MainWindow, ClosingTheLastVisibleWindowEndsTheProgram) {
    Form1->Hide();
    Form2->Show();
    PostMessageA(Form2->Handle(), WM_CLOSE, 0, 0);
    EXPECT_TRUE(PumpUntil([] { return Application->Terminated(); }));
    EXPECT_FALSE(Form2->Visible());
}

TEST_F(MainWindow, ClosingTheInstallerBesideTheMainWindowOnlyHidesIt) {
    Form1->Show();
    Form2->Show();
    PostMessageA(Form2->Handle(), WM_CLOSE, 0, 0);
    EXPECT_TRUE(PumpUntil([] { return !Form2->Visible(); }));
    PumpFor(100);
    EXPECT_FALSE(Application->Terminated());
    EXPECT_TRUE(Form1->Visible());
}

// The installer window's system window cannot be made (a hook of this
// thread refuses it), so the switch fails after the main window has gone.
class InstallerWindowRefused {
  public:
    InstallerWindowRefused()
        : hook_(SetWindowsHookExA(WH_CBT, &Refuse, nullptr, GetCurrentThreadId())) {}
    ~InstallerWindowRefused() {
        if (hook_)
            UnhookWindowsHookEx(hook_);
    }
    InstallerWindowRefused(const InstallerWindowRefused&) = delete;
    InstallerWindowRefused& operator=(const InstallerWindowRefused&) = delete;
    bool Active() const noexcept { return hook_ != nullptr; }

  private:
    static LRESULT CALLBACK Refuse(int code, WPARAM wp, LPARAM lp) {
        if (code == HCBT_CREATEWND) {
            const CREATESTRUCTA* cs = reinterpret_cast<const CBT_CREATEWNDA*>(lp)->lpcs;
            if (!(cs->style & WS_CHILD) && HIWORD(reinterpret_cast<ULONG_PTR>(cs->lpszName)) &&
                Form2 && Form2->Caption() == cs->lpszName)
                return 1;
        }
        return CallNextHookEx(nullptr, code, wp, lp);
    }
    HHOOK hook_;
};

TEST_F(MainWindow, ASwitchThatFailsAfterTheHideEndsTheProgramOnceItsErrorBoxIsAnswered) {
    Form1->Show();
    QD_SKIP_WITHOUT_FOREGROUND(Form1->Handle());
    ASSERT_TRUE(PumpUntil([] { return GetActiveWindow() == Form1->Handle(); }));
    HWND entry = static_cast<HWND>(Application->Handle());
    const InstallerWindowRefused refused;
    ASSERT_TRUE(refused.Active());
    qdtest::BoxAnswerer taunt(qdtest::BoxReply::Button, "OK");
    // The error box comes while the program still has its entry.
    bool entryWithTheErrorBox = false;
    struct ErrorBoxWatch : qdtest::BoxAnswerer {
        explicit ErrorBoxWatch(std::function<void()> look)
            : BoxAnswerer(qdtest::BoxKind::System, qdtest::BoxReply::Button, "OK", look) {}
    } errors([&] { entryWithTheErrorBox = IsWindowVisible(entry) != FALSE; });
    PostMessageA(Form1->Button2->Handle(), BM_CLICK, 0, 0);
    ASSERT_TRUE(PumpUntil([&] { return !errors.Seen().empty(); }, 10000));
    EXPECT_TRUE(PumpUntil([] { return Application->Terminated(); }, 5000))
        << "the program lives on with no window once the error box is answered";
    EXPECT_EQ(taunt.Finish().size(), 1u);
    const auto seen = errors.Finish();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_NE(seen[0].message.find("CreateWindowEx"), std::string::npos) << seen[0].message;
    EXPECT_TRUE(entryWithTheErrorBox);
    EXPECT_FALSE(Form1->Visible());
    EXPECT_FALSE(Form2->Visible());
    EXPECT_FALSE(IsWindowVisible(entry)) << "the entry outlives the windows";
}

// Runs an action as one tick of a timer, a message of the loop, and pumps
// for a while; true when the program ended.
bool EndsTheProgram(void (*action)()) {
    static void (*pending)();
    pending = action;
    const UINT_PTR timer = SetTimer(nullptr, 0, 10, [](HWND, UINT, UINT_PTR id, DWORD) {
        KillTimer(nullptr, id);
        pending();
    });
    const bool ended = PumpUntil([] { return Application->Terminated(); }, 1000);
    KillTimer(nullptr, timer);
    return ended;
}

TEST_F(MainWindow, AnActionThatLeavesNoWindowShownEndsTheProgram) {
    Form1->Show();
    HWND entry = static_cast<HWND>(Application->Handle());
    // A hide and a show in one action, as "Install Mod" does: nothing ends,
    // and the entry stays all along.
    static bool entryLeft;
    entryLeft = false;
    EXPECT_FALSE(EndsTheProgram([] {
        Form1->Hide();
        entryLeft = !IsWindowVisible(static_cast<HWND>(Application->Handle()));
        Form2->Show();
    }));
    EXPECT_FALSE(entryLeft) << "the entry went between the hide and the show";
    EXPECT_TRUE(IsWindowVisible(entry));
    // A hide alone: the program ends once the action is over.
    EXPECT_TRUE(EndsTheProgram([] { Form2->Hide(); }));
    EXPECT_FALSE(IsWindowVisible(entry));
}

TEST_F(MainWindow, CloseOnTheTaskbarEntryEndsTheProgramWithTheMainWindowHidden) {
    Form1->Hide();
    Form2->Show();
    PostMessageA(static_cast<HWND>(Application->Handle()), WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_TRUE(PumpUntil([] { return Application->Terminated(); }));
}

TEST_F(MainWindow, MinimiseTakesTheProgramToItsEntryAndRestoreBringsBackOnlyWhatItHid) {
    Form1->Show();
    PostMessageA(Form1->Handle(), WM_SYSCOMMAND, SC_MINIMIZE, 0);
    HWND entry = static_cast<HWND>(Application->Handle());
    ASSERT_TRUE(PumpUntil([entry] { return IsIconic(entry) != FALSE; }));
    EXPECT_FALSE(IsWindowVisible(Form1->Handle()));
    EXPECT_TRUE(Form1->Visible()) << "a minimised window counts as visible";
    EXPECT_TRUE(IsWindowVisible(entry));

    PostMessageA(entry, WM_SYSCOMMAND, SC_RESTORE, 0);
    ASSERT_TRUE(PumpUntil([] { return IsWindowVisible(Form1->Handle()) != FALSE; }));
    EXPECT_FALSE(IsIconic(entry));
    EXPECT_FALSE(IsWindowVisible(Form2->Handle()));
}

// After "Install Mod" the main window is hidden. Another program that makes
// it iconic (ShowWindowAsync, as Win+Down or a task manager does; from
// another thread here, so that it arrives as a posted request), with the
// program on screen or already in its entry, must not bring it onto the
// desktop, and the entry's restore brings back the installer window alone.
TEST_F(MainWindow, AHiddenFormMinimisedFromOutsideStaysHidden) {
    HWND entry = static_cast<HWND>(Application->Handle());
    for (int command : {SW_MINIMIZE, SW_SHOWMINNOACTIVE}) {
        for (bool programMinimised : {false, true}) {
            SCOPED_TRACE(
                std::string(command == SW_MINIMIZE ? "SW_MINIMIZE" : "SW_SHOWMINNOACTIVE") +
                (programMinimised ? ", the program in its entry" : ", the program shown"));
            Form1->Show();
            Form1->Hide();
            Form2->Show();
            if (programMinimised) {
                Application->Minimize();
                ASSERT_TRUE(PumpUntil([entry] { return IsIconic(entry) != FALSE; }));
            }
            HWND main = Form1->Handle();
            std::thread([main, command] { ShowWindowAsync(main, command); }).join();
            EXPECT_TRUE(PumpUntil([main] { return IsIconic(main) && !IsWindowVisible(main); }))
                << "the hidden main window is on the desktop, iconic";
            EXPECT_FALSE(Form1->Visible());
            if (!programMinimised) {
                EXPECT_TRUE(IsWindowVisible(Form2->Handle()));
                Application->Minimize();
                ASSERT_TRUE(PumpUntil([entry] { return IsIconic(entry) != FALSE; }));
            }
            PostMessageA(entry, WM_SYSCOMMAND, SC_RESTORE, 0);
            ASSERT_TRUE(PumpUntil([] { return IsWindowVisible(Form2->Handle()) != FALSE; }));
            PumpFor(100);
            EXPECT_FALSE(IsWindowVisible(main))
                << "the restore brought back the hidden main window";
            EXPECT_FALSE(Form1->Visible());
        }
    }
}

TEST_F(MainWindow, KeysReachingTheTaskbarEntrysWindowDoNothing) {
    // The entry's window has the keyboard while the program is minimised.
    Form1->Show();
    HWND entry = static_cast<HWND>(Application->Handle());
    for (WPARAM key : {WPARAM(VK_TAB), WPARAM(VK_RETURN), WPARAM(VK_ESCAPE), WPARAM('A')}) {
        PostMessageA(entry, WM_KEYDOWN, key, 1);
        PostMessageA(entry, WM_KEYUP, key, 0xC0000001);
    }
    PumpFor(100);
    EXPECT_FALSE(Application->Terminated());
    EXPECT_TRUE(Form1->Visible());
}

TEST_F(MainWindow, LogOffIsNeverRefused) {
    Form1->Show();
    EXPECT_EQ(SendMessageA(static_cast<HWND>(Application->Handle()), WM_QUERYENDSESSION, 0, 0),
              TRUE);
    EXPECT_EQ(SendMessageA(Form1->Handle(), WM_QUERYENDSESSION, 0, 0), TRUE);
    SendMessageA(static_cast<HWND>(Application->Handle()), WM_ENDSESSION, TRUE, 0);
    EXPECT_TRUE(PumpUntil([] { return Application->Terminated(); }));
}

// A form whose button raises a failure, to follow it to the error box.
class TFailingForm : public TForm {
  public:
    QD_CLASS_NAME(TFailingForm)
    using TForm::TForm;
    TButton* Button1 = nullptr;
    std::string message;
    int clicks = 0;
    void Button1Click(TComponent*) {
        ++clicks;
        throw Exception(message);
    }
    bool SetField(std::string_view name, TComponent* child) override {
        return BindField(name, child, "Button1", Button1);
    }
    TNotifyEvent FindMethod(std::string_view name) override {
        return name == "Button1Click" ? Handler(this, &TFailingForm::Button1Click) : TNotifyEvent{};
    }
};

TEST_F(MainWindow, AFailureInAHandlerReachesTheErrorBoxAndTheLoopGoesOn) {
    auto* form = new TFailingForm(Application);
    form->LoadFromText("Failing", R"(object Failing: TFailingForm
  Left = 50
  Top = 50
  ClientWidth = 200
  ClientHeight = 100
  Caption = 'Failing'
  object Button1: TButton
    Left = 10
    Top = 10
    Caption = 'Fail'
    OnClick = Button1Click
  end
end
)");
    Form1->Show();
    form->Show();
    const std::pair<std::string, std::string> cases[] = {
        {"Copy failed", "Copy failed."}, {"no period after this)", "no period after this)"}};
    for (const auto& [message, shown] : cases) {
        form->message = message;
        const int before = form->clicks;
        qdtest::ErrorBoxAnswerer watcher;
        PostMessageA(form->Button1->Handle(), BM_CLICK, 0, 0);
        ASSERT_TRUE(PumpUntil([&] { return !watcher.Seen().empty(); }));
        PumpFor(100);
        const auto seen = watcher.Finish();
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].caption, Application->Title());
        EXPECT_EQ(seen[0].message, shown);
        EXPECT_TRUE(seen[0].othersDisabled) << "the error box is modal to the whole program";
        EXPECT_EQ(form->clicks, before + 1);
        // Afterwards both windows answer input again and the loop goes on.
        EXPECT_TRUE(IsWindowEnabled(Form1->Handle()));
        EXPECT_TRUE(IsWindowEnabled(form->Handle()));
        EXPECT_FALSE(Application->Terminated());
    }
    // The loop still dispatches: a second click runs the handler again.
    form->message = "again";
    qdtest::ErrorBoxAnswerer watcher;
    PostMessageA(form->Button1->Handle(), BM_CLICK, 0, 0);
    EXPECT_TRUE(PumpUntil([&] { return !watcher.Seen().empty(); }));
}

// The error box opens centred on the work area of the monitor of the window
// that was active, wholly inside it, wherever that window stands; its owner
// (the taskbar entry's window) stays of no size and where it was throughout.
// On the one monitor of this desktop that is the one work area; the
// end-to-end tests show the box on a second monitor.
TEST_F(MainWindow, TheErrorBoxOpensCentredOnTheActiveWindowsWorkArea) {
    const int screenW = GetSystemMetrics(SM_CXSCREEN);
    const struct {
        const char* what;
        TForm* form;
        int left, top;
    } cases[] = {
        {"the main window, near the top left", Form1, 30, 20},
        {"the installer window, at the right", Form2, screenW - 720, 60},
        {"the main window, mostly off the right edge", Form1, screenW - 150, 200},
    };
    HWND owner = static_cast<HWND>(Application->Handle());
    RECT home{};
    GetWindowRect(owner, &home);
    ASSERT_EQ(home.right - home.left, 0);
    ASSERT_EQ(home.bottom - home.top, 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.form->Show();
        HWND window = c.form->Handle();
        SetWindowPos(window, nullptr, c.left, c.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        QD_SKIP_WITHOUT_FOREGROUND(window);
        ASSERT_TRUE(PumpUntil([&] { return GetActiveWindow() == window; }));
        MONITORINFO monitor{};
        monitor.cbSize = sizeof monitor;
        ASSERT_TRUE(GetMonitorInfoA(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor));
        const RECT& work = monitor.rcWork;

        RECT ownerWhileOpen{};
        qdtest::ErrorBoxAnswerer answer([&] { GetWindowRect(owner, &ownerWhileOpen); });
        ShowErrorBox("Where am I");
        const auto boxes = answer.Finish();
        ASSERT_EQ(boxes.size(), 1u);

        EXPECT_TRUE(EqualRect(&ownerWhileOpen, &home))
            << "the owner stood at " << ownerWhileOpen.left << "," << ownerWhileOpen.top
            << " while the box was open";
        const RECT& box = boxes[0].frame;
        EXPECT_LE(std::abs((box.left + box.right) - (work.left + work.right)), 2)
            << "the box's middle is at x " << (box.left + box.right) / 2 << ", the work area's at "
            << (work.left + work.right) / 2;
        EXPECT_LE(std::abs((box.top + box.bottom) - (work.top + work.bottom)), 2)
            << "the box's middle is at y " << (box.top + box.bottom) / 2 << ", the work area's at "
            << (work.top + work.bottom) / 2;
        EXPECT_GE(box.left, work.left);
        EXPECT_GE(box.top, work.top);
        EXPECT_LE(box.right, work.right);
        EXPECT_LE(box.bottom, work.bottom);

        RECT after{};
        GetWindowRect(owner, &after);
        EXPECT_TRUE(EqualRect(&after, &home))
            << "the owner is at " << after.left << "," << after.top << " after the box";
        EXPECT_TRUE(PumpUntil([&] { return GetActiveWindow() == window; }))
            << "the active window is active again";
    }
}

} // namespace
