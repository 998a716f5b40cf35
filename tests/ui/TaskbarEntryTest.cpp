// The taskbar entry on its own, with a host of the test's and plain windows
// of the test's owned by it: the window's size whatever show command it gets,
// the minimise and restore by its state, the box it finds open, and what it
// hands to its host.
#include "ui/TaskbarEntry.h"

#include "support/ShownIcon.h"
#include "ui/Application.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

class THostSeen final : public TEntryHost {
  public:
    const std::vector<TForm*>& Forms() const noexcept override { return forms_; }
    void EntryClosed() override { ++closes; }
    void SessionEnding() override { ++sessionEnds; }
    int closes = 0, sessionEnds = 0;

  private:
    std::vector<TForm*> forms_;
};

// Dispatches this thread's messages until `done` holds or a second has gone.
bool PumpUntil(const std::function<bool()>& done) {
    const ULONGLONG end = GetTickCount64() + 1000;
    while (!done()) {
        const ULONGLONG now = GetTickCount64();
        if (now >= end)
            return false;
        MSG msg;
        if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
        else
            MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(end - now),
                                      QS_ALLINPUT);
    }
    return true;
}

void PumpPending() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageA(&msg);
}

class TaskbarEntry : public ::testing::Test {
  protected:
    void SetUp() override {
        entry_ = std::make_unique<TTaskbarEntry>(host_, "entry test",
                                                 LoadIconA(nullptr, IDI_APPLICATION),
                                                 LoadIconA(nullptr, IDI_APPLICATION));
        entry_->Show();
        ASSERT_TRUE(IsWindowVisible(Entry()));
    }
    void TearDown() override {
        for (HWND w : windows_)
            DestroyWindow(w);
        entry_.reset();
        PumpPending();
    }
    HWND Entry() const { return static_cast<HWND>(entry_->Handle()); }
    // A popup of the test's, owned by the entry's window unless told not to.
    HWND Window(const char* name, bool visible, bool owned = true) {
        HWND w = CreateWindowExA(0, "STATIC", name, WS_POPUP | WS_CAPTION | WS_SYSMENU, 100, 100,
                                 200, 100, owned ? Entry() : nullptr, nullptr,
                                 GetModuleHandleA(nullptr), nullptr);
        EXPECT_NE(w, nullptr) << name;
        if (visible)
            ShowWindow(w, SW_SHOWNA);
        windows_.push_back(w);
        return w;
    }
    SIZE EntrySize() const {
        RECT r{};
        GetWindowRect(Entry(), &r);
        return {r.right - r.left, r.bottom - r.top};
    }

    THostSeen host_;
    std::unique_ptr<TTaskbarEntry> entry_;
    std::vector<HWND> windows_;
};

// A window of the entry's caption would show, blank, over the desktop.
TEST_F(TaskbarEntry, ItsWindowHasNoSizeAndIsNeverMaximisedWhateverItIsSent) {
    const struct {
        const char* what;
        std::function<void(HWND)> send;
    } cases[] = {
        {"SW_SHOWNORMAL", [](HWND h) { ShowWindow(h, SW_SHOWNORMAL); }},
        {"SW_SHOWMAXIMIZED", [](HWND h) { ShowWindow(h, SW_SHOWMAXIMIZED); }},
        {"SC_MAXIMIZE", [](HWND h) { SendMessageA(h, WM_SYSCOMMAND, SC_MAXIMIZE, 0); }},
        {"a size", [](HWND h) { SetWindowPos(h, nullptr, 0, 0, 300, 200, SWP_NOMOVE); }},
        {"a move and a size", [](HWND h) { MoveWindow(h, 10, 10, 640, 480, TRUE); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.send(Entry());
        PumpPending();
        EXPECT_EQ(EntrySize().cx, 0);
        EXPECT_EQ(EntrySize().cy, 0);
        EXPECT_FALSE(IsZoomed(Entry()));
        EXPECT_FALSE(IsIconic(Entry()));
        EXPECT_TRUE(IsWindowVisible(Entry()));
    }
}

// However the entry's window is minimised and restored (our own calls, the
// system commands of its menu, another hand's ShowWindow), the program's
// windows on screen go with it and only they come back; a window not owned
// by it is none of its business.
TEST_F(TaskbarEntry, ItsStateTakesTheProgramsWindowsAwayAndBringsBackOnlyThose) {
    HWND shown = Window("shown", true), alsoShown = Window("also shown", true);
    HWND hidden = Window("hidden", false), other = Window("not owned", true, false);
    const struct {
        const char* what;
        std::function<void(TTaskbarEntry&)> minimise, restore;
    } cases[] = {
        {"Minimize and Restore", [](TTaskbarEntry& e) { e.Minimize(); },
         [](TTaskbarEntry& e) { e.Restore(); }},
        {"SC_MINIMIZE and SC_RESTORE",
         [](TTaskbarEntry& e) {
             SendMessageA(static_cast<HWND>(e.Handle()), WM_SYSCOMMAND, SC_MINIMIZE, 0);
         },
         [](TTaskbarEntry& e) {
             SendMessageA(static_cast<HWND>(e.Handle()), WM_SYSCOMMAND, SC_RESTORE, 0);
         }},
        {"SW_MINIMIZE and SW_RESTORE",
         [](TTaskbarEntry& e) { ShowWindow(static_cast<HWND>(e.Handle()), SW_MINIMIZE); },
         [](TTaskbarEntry& e) { ShowWindow(static_cast<HWND>(e.Handle()), SW_RESTORE); }},
        {"SW_SHOWMINNOACTIVE and SW_SHOWNOACTIVATE",
         [](TTaskbarEntry& e) { ShowWindow(static_cast<HWND>(e.Handle()), SW_SHOWMINNOACTIVE); },
         [](TTaskbarEntry& e) { ShowWindow(static_cast<HWND>(e.Handle()), SW_SHOWNOACTIVATE); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.minimise(*entry_);
        ASSERT_TRUE(PumpUntil([&] { return IsIconic(Entry()) != FALSE; }));
        EXPECT_TRUE(entry_->Minimized());
        EXPECT_TRUE(IsWindowVisible(Entry())) << "the entry stays on the taskbar";
        EXPECT_FALSE(IsWindowVisible(shown));
        EXPECT_FALSE(IsWindowVisible(alsoShown));
        EXPECT_TRUE(IsWindowVisible(other));

        c.restore(*entry_);
        ASSERT_TRUE(PumpUntil([&] { return IsIconic(Entry()) == FALSE; }));
        EXPECT_FALSE(entry_->Minimized());
        EXPECT_TRUE(IsWindowVisible(shown));
        EXPECT_TRUE(IsWindowVisible(alsoShown));
        EXPECT_FALSE(IsWindowVisible(hidden)) << "a window the minimise did not hide came back";
        EXPECT_TRUE(IsWindowVisible(other));
        EXPECT_EQ(EntrySize().cx, 0);
        EXPECT_EQ(EntrySize().cy, 0);
    }
}

// While a box is open every other window of the program is disabled: the box
// is the one window of the program on screen that is enabled.
TEST_F(TaskbarEntry, TheOpenBoxIsItsOneEnabledWindowOnScreen) {
    HWND form = Window("form", true), box = Window("box", true);
    HWND elsewhere = Window("not owned", true, false);
    EnableWindow(form, FALSE);
    EnableWindow(Entry(), FALSE);
    EXPECT_EQ(entry_->OpenModalWindow(), box);
    ShowWindow(box, SW_HIDE);
    EXPECT_EQ(entry_->OpenModalWindow(), nullptr) << "a hidden window is no open box";
    EXPECT_TRUE(IsWindowEnabled(elsewhere));
    EnableWindow(form, TRUE);
    EXPECT_EQ(entry_->OpenModalWindow(), form) << "with no box, the enabled window is taken";
    EnableWindow(Entry(), TRUE);
}

// Closing the program and ending the session are the host's; the entry's
// window stays all the same, and a log-off is never refused.
TEST_F(TaskbarEntry, CloseAndTheSessionsEndGoToItsHost) {
    const struct {
        const char* what;
        UINT message;
        WPARAM wParam;
        LRESULT result;
        int closes, sessionEnds;
    } cases[] = {
        {"SC_CLOSE", WM_SYSCOMMAND, SC_CLOSE, 0, 1, 0},
        {"WM_CLOSE", WM_CLOSE, 0, 0, 1, 0},
        {"WM_QUERYENDSESSION", WM_QUERYENDSESSION, 0, TRUE, 0, 0},
        {"WM_ENDSESSION, ending", WM_ENDSESSION, TRUE, 0, 0, 1},
        {"WM_ENDSESSION, cancelled", WM_ENDSESSION, FALSE, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        host_.closes = host_.sessionEnds = 0;
        EXPECT_EQ(SendMessageA(Entry(), c.message, c.wParam, 0), c.result);
        EXPECT_EQ(host_.closes, c.closes);
        EXPECT_EQ(host_.sessionEnds, c.sessionEnds);
        EXPECT_TRUE(IsWindow(Entry()));
        EXPECT_TRUE(IsWindowVisible(Entry()));
    }
}

// The entry's window class is registered once in a process, here with the
// system's icon by the fixture's entry: the application's entry made after
// it shows the program's icon all the same.
TEST_F(TaskbarEntry, ShowsItsOwnersIconsWhateverEntryCameFirst) {
    ASSERT_EQ(qdtest::ShownIcon(Entry(), ICON_BIG), LoadIconA(nullptr, IDI_APPLICATION));
    TApplication app;
    HWND entry = static_cast<HWND>(app.Handle());
    EXPECT_EQ(qdtest::ShownIcon(entry, ICON_BIG), app.BigIcon());
    EXPECT_EQ(qdtest::ShownIcon(entry, ICON_SMALL), app.SmallIcon());
    EXPECT_NE(app.BigIcon(), LoadIconA(nullptr, IDI_APPLICATION));
}

} // namespace
