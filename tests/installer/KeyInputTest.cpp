// Tab, Shift+Tab and Enter as a person presses them: real key input
// (SendInput) through the program's message loops, the installer window's
// and a box's, not calls into the code that handles them.

#include "Unit2.h"
#include "installer/InstallerFixture.h"
#include "support/BoxAnswer.h"
#include "support/Host.h"
#include "support/Program.h"
#include "ui/Button.h"
#include "ui/Edit.h"
#include "ui/Memo.h"
#include "ui/MessageBoxes.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

using namespace qdtest;

namespace {

struct Key {
    WORD vk;
    bool shift = false; // pressed with Shift held
    bool alt = false;   // pressed with Alt held
};

// Each key down and up, Shift and Alt around it where it asks for them.
void Press(const std::vector<Key>& keys) {
    std::vector<INPUT> input;
    auto add = [&](WORD vk, bool up) {
        INPUT i{};
        i.type = INPUT_KEYBOARD;
        i.ki.wVk = vk;
        i.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
        input.push_back(i);
    };
    for (const Key& k : keys) {
        if (k.shift)
            add(VK_SHIFT, false);
        if (k.alt)
            add(VK_MENU, false);
        add(k.vk, false);
        add(k.vk, true);
        if (k.alt)
            add(VK_MENU, true);
        if (k.shift)
            add(VK_SHIFT, true);
    }
    ASSERT_EQ(SendInput(static_cast<UINT>(input.size()), input.data(), sizeof(INPUT)),
              input.size());
}

// Shows the installer window and gives it the keyboard: "" when it has it,
// otherwise why the keys would not reach it (the test then skips).
std::string ShowInstaller() {
    Form2->Show();
    NoteBranch(UnderWine()
                   ? "the foreground granted at once"
                   : "the foreground taken under SetForegroundWindow's rules, else skipped");
    if (std::string missing = ForegroundMissing(Form2->Handle()); !missing.empty())
        return missing;
    EXPECT_TRUE(PumpUntil([] { return GetActiveWindow() == Form2->Handle(); }, 2000));
    return {};
}

TEST_F(InstallerTest, TabKeysMoveTheFocusForwardAndShiftTabBack) {
    if (const std::string missing = ShowInstaller(); !missing.empty())
        GTEST_SKIP() << missing;
    const struct {
        const char* what;
        TWinControl* from;
        Key key;
        TWinControl* to;
    } cases[] = {
        {"Tab from the readme", Form2->Memo1, {VK_TAB}, Form2->Edit1},
        {"Tab from Install, round to the readme", Form2->Button1, {VK_TAB}, Form2->Memo1},
        {"Shift+Tab from the readme, round to Install",
         Form2->Memo1,
         {VK_TAB, true},
         Form2->Button1},
        {"Shift+Tab from the target field", Form2->Edit1, {VK_TAB, true}, Form2->Memo1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.from->SetFocus();
        ASSERT_EQ(GetFocus(), c.from->Handle());
        Press({c.key});
        EXPECT_TRUE(PumpUntil([&] { return GetFocus() == c.to->Handle(); }, 2000))
            << "the focus is on " << TextOf(GetFocus());
        PumpFor(50); // the releases, before the next case
    }
}

// The keys for the box that is open, pressed from inside its own loop once
// it has the keyboard; a box still open after 5 s is closed by its close
// box, and the case fails.
struct BoxKeys {
    static inline const std::vector<Key>* pending = nullptr;
    static inline bool timedOut = false;
    static inline ULONGLONG deadline = 0;

    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
        const HWND box = FindOpenBox(GetCurrentThreadId());
        if (!box)
            return;
        if (pending && GetForegroundWindow() == box && GetParent(GetFocus()) == box) {
            const std::vector<Key>* keys = std::exchange(pending, nullptr);
            Press(*keys);
        } else if (GetTickCount64() > deadline) {
            timedOut = true;
            PostMessageA(box, WM_CLOSE, 0, 0);
        }
    }
};

// Opens a box with `open` and presses `keys` in it once it has the keyboard;
// its answer, or a failure when the keys did not answer it.
TModalResult AnswerByKeys(const std::function<TModalResult()>& open, const std::vector<Key>& keys) {
    BoxKeys::pending = &keys;
    BoxKeys::timedOut = false;
    BoxKeys::deadline = GetTickCount64() + 5000;
    const UINT_PTR timer = SetTimer(nullptr, 0, 20, &BoxKeys::Tick);
    EXPECT_NE(timer, 0u);
    const TModalResult answer = open();
    KillTimer(nullptr, timer);
    EXPECT_FALSE(BoxKeys::timedOut) << "the keys did not answer the box";
    EXPECT_EQ(BoxKeys::pending, nullptr) << "the box never had the keyboard";
    PumpFor(50); // the releases, before the next case
    return answer;
}

TEST_F(InstallerTest, EnterInABoxPressesTheButtonThatHasTheFocus) {
    if (const std::string missing = ShowInstaller(); !missing.empty())
        GTEST_SKIP() << missing;
    const struct {
        const char* what;
        TModalResult (*box)(const std::string&);
        std::vector<Key> keys;
        TModalResult answer;
    } cases[] = {
        {"Enter at once", ConfirmationBox, {{VK_RETURN}}, TModalResult::OK},
        {"Tab, then Enter", ConfirmationBox, {{VK_TAB}, {VK_RETURN}}, TModalResult::Cancel},
        {"Right arrow, then Enter",
         ConfirmationBox,
         {{VK_RIGHT}, {VK_RETURN}},
         TModalResult::Cancel},
        {"Tab twice, then Enter",
         ConfirmationBox,
         {{VK_TAB}, {VK_TAB}, {VK_RETURN}},
         TModalResult::OK},
        {"Tab, then Enter, in the warning box",
         WarningBox,
         {{VK_TAB}, {VK_RETURN}},
         TModalResult::No},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const TModalResult answer = AnswerByKeys([&] { return c.box("Go on?"); }, c.keys);
        EXPECT_EQ(static_cast<int>(answer), static_cast<int>(c.answer));
    }
}

// The keys of a dialog: access keys with Alt and without, Tab and the arrows
// round the buttons at either end, and Space on the focused button; an "&"
// in the text, shown as typed, is no access key.
TEST_F(InstallerTest, ABoxTakesTheKeysOfADialog) {
    if (const std::string missing = ShowInstaller(); !missing.empty())
        GTEST_SKIP() << missing;
    const struct {
        const char* what;
        TModalResult (*box)(const std::string&);
        const char* text;
        std::vector<Key> keys;
        TModalResult answer;
    } cases[] = {
        {"Y, without Alt", WarningBox, "Go on?", {{'Y'}}, TModalResult::Yes},
        {"Alt+N", WarningBox, "Go on?", {{'N', false, true}}, TModalResult::No},
        {"Tab to No, then Y, with \"&y\" in the text",
         WarningBox,
         "Keep Tom&yum?",
         {{VK_TAB}, {'Y'}},
         TModalResult::Yes},
        {"Tab, then Space, with \"& \" in the text",
         ConfirmationBox,
         "Tom & Jerry?",
         {{VK_TAB}, {VK_SPACE}},
         TModalResult::Cancel},
        {"Shift+Tab from OK, round to Cancel",
         ConfirmationBox,
         "Go on?",
         {{VK_TAB, true}, {VK_RETURN}},
         TModalResult::Cancel},
        {"Left from OK, round to Cancel",
         ConfirmationBox,
         "Go on?",
         {{VK_LEFT}, {VK_RETURN}},
         TModalResult::Cancel},
        {"Right twice, round to OK",
         ConfirmationBox,
         "Go on?",
         {{VK_RIGHT}, {VK_RIGHT}, {VK_RETURN}},
         TModalResult::OK},
        {"Up from Yes, round to No, in the box with an icon",
         WarningBox,
         "Go on?",
         {{VK_UP}, {VK_RETURN}},
         TModalResult::No},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const TModalResult answer = AnswerByKeys([&] { return c.box(c.text); }, c.keys);
        EXPECT_EQ(static_cast<int>(answer), static_cast<int>(c.answer));
    }
}

} // namespace
