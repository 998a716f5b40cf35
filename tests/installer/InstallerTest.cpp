// The installer window TForm2 as the program builds it from its layout: its
// settings and controls, the Install action on real files (the confirmation
// box answered by pressing its buttons), the gauge on the real timer, and
// the unbound handler.

#include "Copyfile.h"
#include "Unit1.h"
#include "Unit2.h"
#include "support/BoxAnswer.h"
#include "support/FileFixture.h"
#include "support/HeldByAnotherProcess.h"
#include "support/MemoLines.h"
#include "support/PlaceInParent.h"
#include "support/Program.h"
#include "support/ShownIcon.h"
#include "support/Staged.h"
#include "ui/Application.h"
#include "ui/Button.h"
#include "ui/Edit.h"
#include "ui/Label.h"
#include "ui/Memo.h"
#include "ui/MessageBoxes.h"
#include "ui/ProgressBar.h"
#include "ui/SaveDialog.h"
#include "ui/Timer.h"
#include "ui/Win32.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

using namespace qdtest;

namespace {

const std::string kDefaultTarget =
    "C:\\Program Files\\LucasArts\\SWKotOR2\\Override\\a_antipoison.uti";

class InstallerTest : public ProgramFixture {
  protected:
    void SetUp() override {
        ProgramFixture::SetUp();
        // The data file as shipped, whatever an earlier test of this run did to it.
        shipped = ReadBytes(ShippedCopy());
        WriteBytes(InstallSource(), shipped);
    }

    struct Outcome {
        Raised raised;
        std::vector<BoxSeen> boxes;
    };

    // Runs Install with this target text, answering every box with `reply`.
    Outcome Install(const std::string& target, BoxReply reply = BoxReply::Button,
                    const std::string& button = "OK") {
        BoxAnswerer answer(reply, button);
        Outcome outcome;
        outcome.raised = RunInstall(target);
        outcome.boxes = answer.Finish();
        return outcome;
    }

    std::vector<char> shipped;
    TempFolder dir;
};

// ------------------------------------------------------------------ layout

TEST_F(InstallerTest, WindowIsCreatedHiddenWithTheStoredSettings) {
    // Start-up builds the window from its layout; its system window is made
    // when it is first needed, hidden.
    EXPECT_FALSE(Form2->HandleAllocated());
    Form2->HandleNeeded();
    HWND h = Form2->Handle();
    ASSERT_TRUE(h);
    EXPECT_FALSE(Form2->Visible());
    EXPECT_FALSE(IsWindowVisible(h));
    EXPECT_EQ(Application->MainForm(), Form1);
    EXPECT_EQ(WindowText(h), "Ok, the installer... ");
    RECT r{};
    GetWindowRect(h, &r);
    EXPECT_EQ(r.left, 188);
    EXPECT_EQ(r.top, 49);
    EXPECT_EQ(r.right - r.left, 703);
    EXPECT_EQ(r.bottom - r.top, 689);
    const LONG style = GetWindowLongA(h, GWL_STYLE);
    for (LONG bit : {WS_CAPTION, WS_THICKFRAME, WS_SYSMENU, WS_MINIMIZEBOX, WS_MAXIMIZEBOX})
        EXPECT_EQ(style & bit, bit) << std::hex << bit;
    EXPECT_EQ(GetWindow(h, GW_OWNER), Application->Handle());
    // No icon of its own: the caption bar shows the application's.
    EXPECT_EQ(ShownIcon(h, ICON_SMALL), Application->SmallIcon());
    EXPECT_EQ(ShownIcon(h, ICON_BIG), Application->BigIcon());
    EXPECT_EQ(ColorToRGB(Form2->Color()), GetSysColor(COLOR_BTNFACE));
    LOGFONTA font{};
    ASSERT_TRUE(GetObjectA(Form2->FormFont(), sizeof font, &font));
    EXPECT_STREQ(font.lfFaceName, "MS Sans Serif");
    EXPECT_EQ(font.lfHeight, -11);
    // Shown, it opens where it was stored, not where the system would put it.
    Form2->Show();
    GetWindowRect(h, &r);
    EXPECT_EQ(r.left, 188);
    EXPECT_EQ(r.top, 49);
}

TEST_F(InstallerTest, ControlsAreCreatedInOrderWithTheirStoredPlacesAndTexts) {
    struct Expected {
        const char* name;
        const char* className;
        int left, top, width, height;
        std::string text;
        int tabOrder; // -1: not a windowed control
        bool visible, tabStop;
    };
    const Expected table[] = {
        {"Label1", "TLabel", 504, 472, 166, 13, "Time taken to realise that you have", -1, true,
         false},
        {"Label2", "TLabel", 530, 496, 111, 13, " been  PAWNED, hah! ", -1, true, false},
        {"Memo1", "TMemo", 8, 0, 473, 633, "", 0, true, true},
        {"Edit1", "TEdit", 8, 632, 329, 21, kDefaultTarget, 1, true, true},
        {"Button1", "TButton", 336, 632, 73, 25, "Install", 2, true, true},
        {"Edit2", "TEdit", 504, 328, 41, 21, "\\quorldata\\a_antipoison.uti", 3, false, true},
        {"ProgressBar1", "TProgressBar", 504, 520, 169, 25, "", 4, true, false},
        {"SaveDialog1", "TSaveDialog", 0, 0, 0, 0, "", -1, false, false},
        {"copyFile1", "TcopyFile", 0, 0, 0, 0, "", -1, false, false},
        {"Timer1", "TTimer", 0, 0, 0, 0, "", -1, false, false},
    };
    ASSERT_EQ(Form2->ComponentCount(), std::size(table));
    Form2->Show();
    for (std::size_t i = 0; i < std::size(table); ++i) {
        const Expected& e = table[i];
        TComponent* c = Form2->Components(i);
        SCOPED_TRACE(e.name);
        EXPECT_EQ(c->Name(), e.name);
        EXPECT_STREQ(c->ClassName(), e.className);
        auto* control = dynamic_cast<TControl*>(c);
        if (!control)
            continue;
        EXPECT_EQ(control->Left(), e.left);
        EXPECT_EQ(control->Top(), e.top);
        EXPECT_EQ(control->Width(), e.width);
        EXPECT_EQ(control->Height(), e.height);
        if (auto* label = dynamic_cast<TLabel*>(c)) {
            EXPECT_EQ(label->Caption(), e.text);
        }
        auto* w = dynamic_cast<TWinControl*>(c);
        if (!w)
            continue;
        ASSERT_TRUE(w->Handle());
        const RECT r = PlaceInParent(w->Handle());
        EXPECT_EQ(r.left, e.left);
        EXPECT_EQ(r.top, e.top);
        EXPECT_EQ(r.right - r.left, e.width);
        EXPECT_EQ(r.bottom - r.top, e.height);
        if (!dynamic_cast<TMemo*>(c)) {
            EXPECT_EQ(w->Text(), e.text);
        }
        EXPECT_EQ(w->TabOrder(), e.tabOrder);
        EXPECT_EQ(IsWindowVisible(w->Handle()) != FALSE, e.visible);
        EXPECT_EQ((GetWindowLongA(w->Handle(), GWL_STYLE) & WS_TABSTOP) != 0, e.tabStop);
    }
    // Fields hold the controls of their names.
    EXPECT_EQ(Form2->SaveDialog1, Form2->FindComponent("SaveDialog1"));
    EXPECT_EQ(Form2->Memo1, Form2->FindComponent("Memo1"));
    EXPECT_EQ(Form2->Edit1, Form2->FindComponent("Edit1"));
    EXPECT_EQ(Form2->Button1, Form2->FindComponent("Button1"));
    EXPECT_EQ(Form2->copyFile1, Form2->FindComponent("copyFile1"));
    EXPECT_EQ(Form2->Edit2, Form2->FindComponent("Edit2"));
    EXPECT_EQ(Form2->ProgressBar1, Form2->FindComponent("ProgressBar1"));
    EXPECT_EQ(Form2->Timer1, Form2->FindComponent("Timer1"));
    EXPECT_EQ(Form2->Label1, Form2->FindComponent("Label1"));
    EXPECT_EQ(Form2->Label2, Form2->FindComponent("Label2"));
    // The memo is read-only and wraps; the bar is a gauge from 0 to 100 at 0.
    const LONG memoStyle = GetWindowLongA(Form2->Memo1->Handle(), GWL_STYLE);
    EXPECT_TRUE(memoStyle & ES_READONLY);
    EXPECT_FALSE(memoStyle & (ES_AUTOHSCROLL | WS_HSCROLL | WS_VSCROLL));
    EXPECT_EQ(Form2->ProgressBar1->Min(), 0);
    EXPECT_EQ(Form2->ProgressBar1->Max(), 100);
    EXPECT_EQ(Form2->ProgressBar1->Position(), 0);
}

TEST_F(InstallerTest, ComponentsCarryTheirStoredSettings) {
    EXPECT_EQ(Form2->SaveDialog1->FilterEntries(),
              (std::vector<std::pair<std::string, std::string>>{{"uti file", "a_antipoison.uti"}}));
    EXPECT_EQ(Form2->SaveDialog1->InitialDir(), "C:\\Program Files\\LucasArts\\SWKotOR2\\Override");
    EXPECT_EQ(Form2->copyFile1->Forigin, "quorldata\\a_antipoison.uti");
    EXPECT_EQ(Form2->copyFile1->Fdestination, kDefaultTarget);
    EXPECT_FALSE(Form2->copyFile1->Warning);
    EXPECT_TRUE(Form2->Timer1->Enabled());
    EXPECT_EQ(Form2->Timer1->Interval(), 1000u);
    EXPECT_TRUE(Form2->Timer1->OnTimer);
    EXPECT_TRUE(Form2->Button1->OnClick);
}

TEST_F(InstallerTest, ReadmeHasItsFortySixLines) {
    const auto split = MemoLines(Form2->Memo1->Text());
    ASSERT_TRUE(split) << "every line ends with a line break";
    const std::vector<std::string>& lines = *split;
    ASSERT_EQ(lines.size(), 46u);
    const std::pair<int, std::string> quoted[] = {
        {1, "Hahah! I gotcha now! "},
        {2, "You REALLY believed that was Quorl Dezadur? PWNED, heh! "},
        {8, std::string(24, '*')},
        {9, "LICENSE AGREEMENTT"},
        {10, std::string(24, '*')},
        {24, std::string(23, '*')},
        {25, "UNINSTALLATION"},
        {26, std::string(23, '*')},
        {28, "Well, here we go- delete the a_antipoison.uti file from override and replace save "},
        {29, "games if necessary"},
        {30, "(ie. if the mod did not work and game crashed). "},
        {32, std::string(23, '*')},
        {33, "How to install."},
        {34, std::string(23, '*')},
        {35, "Just find your override directory, and edit manually in the "},
        {36, "editbox. (Dont forget to put \\a_antipoison.uti at the end!)"},
        {39, std::string(24, '*')},
        {40, "FAQ/ Contacts"},
        {41, std::string(24, '*')},
    };
    for (const auto& [number, line] : quoted)
        EXPECT_EQ(lines[number - 1], line) << "line " << number;
    for (int number : {23, 27, 31, 37, 38, 42})
        EXPECT_EQ(lines[number - 1], "") << "line " << number;
    for (int number : {3, 4, 5, 6, 7, 11, 22, 43, 46})
        EXPECT_GT(lines[number - 1].size(), 1u) << "line " << number;
    EXPECT_TRUE(lines[43].ends_with("me email on ")) << lines[43];
    EXPECT_TRUE(lines[44].ends_with("@example.com  ")) << lines[44];
}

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
    Form2->Show();
    HWND h = Form2->Handle();
    auto bars = [h] { return GetWindowLongA(h, GWL_STYLE) & (WS_HSCROLL | WS_VSCROLL); };
    EXPECT_EQ(bars(), 0) << "the stored size holds every control";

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

    SetWindowPos(h, nullptr, 0, 0, 703, 689, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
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
    SetWindowPos(h, nullptr, 0, 0, 703, 689, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// ----------------------------------------------------------------- Install

TEST_F(InstallerTest, InstallCopiesTheDataFileByteForByte) {
    struct Case {
        const char* what;
        std::size_t size; // ignored for the shipped file
        bool shippedFile;
        std::size_t existingTarget; // bytes already at the target, 0: none
    };
    const Case cases[] = {
        {"the shipped file", 0, true, 0},
        {"empty", 0, false, 0},
        {"one byte short of the buffer", 61439, false, 0},
        {"exactly the buffer", 61440, false, 0},
        {"one byte over the buffer", 61441, false, 0},
        {"a few MB, replacing a longer file", 3 * 1024 * 1024 + 7, false, 4 * 1024 * 1024},
        {"replacing a shorter file", 70000, false, 10},
    };
    unsigned seed = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<char> source = c.shippedFile ? shipped : Pattern(c.size, ++seed);
        WriteBytes(InstallSource(), source);
        const std::string target = dir / ("target-" + std::to_string(seed) + ".uti");
        if (c.existingTarget)
            WriteBytes(target, Pattern(c.existingTarget, 1000 + seed));

        const Outcome outcome = Install(target);
        EXPECT_FALSE(outcome.raised.any) << outcome.raised.message;
        ASSERT_EQ(outcome.boxes.size(), 1u) << "one prompt, and nothing on success";
        const BoxSeen& box = outcome.boxes[0];
        EXPECT_EQ(box.message, Prompt(target));
        EXPECT_EQ(box.caption, Application->Title());
        EXPECT_EQ(box.buttons, (std::vector<std::string>{"OK", "Cancel"}));
        EXPECT_EQ(box.icon, nullptr);
        ASSERT_TRUE(PathExists(target));
        EXPECT_TRUE(ReadBytes(target) == source) << "size " << SizeOf(target);
        EXPECT_TRUE(ReadBytes(InstallSource()) == source) << "the source was changed";
        EXPECT_EQ(Form2->Edit1->Text(), target);
    }
}

TEST_F(InstallerTest, AnswersOtherThanOkOpenAndCreateNothing) {
    // With the source gone, opening it would fail: no failure shows it was not opened.
    ASSERT_TRUE(DeleteFileA(InstallSource().c_str()));
    const std::string existing = dir / "existing.uti";
    const std::vector<char> kept = Pattern(5000, 9);
    WriteBytes(existing, kept);
    const std::string absent = dir / "absent.uti";
    const struct {
        const char* what;
        BoxReply reply;
        const char* button;
    } answers[] = {
        {"Cancel", BoxReply::Button, "Cancel"},
        {"Esc", BoxReply::Escape, ""},
        {"the close box", BoxReply::CloseBox, ""},
    };
    for (const auto& a : answers) {
        SCOPED_TRACE(a.what);
        for (const std::string& target : {existing, absent}) {
            const Outcome outcome = Install(target, a.reply, a.button);
            EXPECT_FALSE(outcome.raised.any) << outcome.raised.message;
            ASSERT_EQ(outcome.boxes.size(), 1u);
            EXPECT_FALSE(outcome.boxes[0].replyIgnored);
        }
        EXPECT_TRUE(ReadBytes(existing) == kept);
        EXPECT_FALSE(PathExists(absent));
    }
}

TEST_F(InstallerTest, FailuresRaiseTheFileErrorsAndLeaveTheFilesAlone) {
    const std::string source = InstallSourceAsBuilt();
    struct Case {
        const char* what;
        std::function<std::string()> prepare; // returns the target text
        const char* kind;
        std::function<std::string(const std::string& target)> message;
        std::string mustNotExist; // after the failure
    };
    const Case cases[] = {
        {"missing source",
         [&] {
             DeleteFileA(InstallSource().c_str());
             return dir / "target.uti";
         },
         "EFOpenError",
         [&](const std::string&) { return OpenErrorText(source, ERROR_FILE_NOT_FOUND); },
         dir / "target.uti"},
        {"missing folder", [&] { return dir / "no such folder\\target.uti"; }, "EFCreateError",
         [](const std::string& t) { return CreateErrorText(t, ERROR_PATH_NOT_FOUND); },
         dir / "no such folder"},
        {"a folder, not a file", [&] { return dir.Path(); }, "EFCreateError",
         [](const std::string& t) { return CreateErrorText(t, ERROR_ACCESS_DENIED); }, ""},
        {"the source itself", [] { return InstallSource(); }, "EFCreateError",
         [](const std::string& t) { return CreateErrorText(t, ERROR_SHARING_VIOLATION); }, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteBytes(InstallSource(), shipped);
        const std::string target = c.prepare();
        const Outcome outcome = Install(target);
        ASSERT_EQ(outcome.boxes.size(), 1u);
        EXPECT_EQ(outcome.boxes[0].message, Prompt(target));
        EXPECT_TRUE(outcome.raised.any);
        EXPECT_EQ(outcome.raised.className, c.kind);
        EXPECT_EQ(outcome.raised.message, c.message(target));
        if (!c.mustNotExist.empty()) {
            EXPECT_FALSE(PathExists(c.mustNotExist));
        }
        if (PathExists(InstallSource())) {
            EXPECT_TRUE(ReadBytes(InstallSource()) == shipped) << "the source was changed";
        }
    }
}

TEST_F(InstallerTest, AnEmptyTargetFieldAsksWithNothingAfterToThenFailsToCreate) {
    const Outcome outcome = Install("");
    ASSERT_EQ(outcome.boxes.size(), 1u);
    EXPECT_EQ(outcome.boxes[0].message, "Copy a_antipoison.uti to ?");
    EXPECT_EQ(outcome.raised.className, "EFCreateError");
    EXPECT_TRUE(outcome.raised.message.starts_with("Cannot create file \"\". "))
        << outcome.raised.message;
}

TEST_F(InstallerTest, ATargetHeldOpenByAnotherProgramIsNotCreated) {
    const std::string target = dir / "held.uti";
    const std::vector<char> kept = Pattern(3000, 4);
    WriteBytes(target, kept);
    {
        HeldByAnotherProcess holder(target);
        ASSERT_TRUE(holder.Holding());
        const Outcome outcome = Install(target);
        EXPECT_EQ(outcome.raised.className, "EFCreateError");
        EXPECT_EQ(outcome.raised.message, CreateErrorText(target, ERROR_SHARING_VIOLATION));
    }
    EXPECT_TRUE(ReadBytes(target) == kept);
}

TEST_F(InstallerTest, AReadOnlyTargetIsNotReplaced) {
    const std::string target = dir / "read-only.uti";
    const std::vector<char> kept = Pattern(3000, 5);
    WriteBytes(target, kept);
    if (!MakeReadOnlyAndCheck(target))
        QD_SKIP_OR_FAIL_WITHOUT_PERMISSIONS("the system lets this user write a read-only file");
    const Outcome outcome = Install(target);
    EXPECT_EQ(outcome.raised.className, "EFCreateError");
    EXPECT_EQ(outcome.raised.message, CreateErrorText(target, ERROR_ACCESS_DENIED));
    EXPECT_TRUE(ReadBytes(target) == kept);
}

TEST_F(InstallerTest, APercentSignInTheTargetShowsAndIsUsedAsTyped) {
    const std::string target = dir / "100% %s %d%%.uti";
    const Outcome outcome = Install(target);
    EXPECT_FALSE(outcome.raised.any) << outcome.raised.message;
    ASSERT_EQ(outcome.boxes.size(), 1u);
    EXPECT_EQ(outcome.boxes[0].message, Prompt(target));
    EXPECT_TRUE(ReadBytes(target) == shipped);
}

TEST_F(InstallerTest, TwoInstallsInARowAskTwiceAndTheSecondReplacesTheFirst) {
    const std::string target = dir / "twice.uti";
    WriteBytes(InstallSource(), Pattern(100000, 21));
    const Outcome first = Install(target);
    const std::vector<char> second = Pattern(4321, 22);
    WriteBytes(InstallSource(), second);
    const Outcome again = Install(target);
    EXPECT_FALSE(first.raised.any || again.raised.any);
    EXPECT_EQ(first.boxes.size(), 1u);
    EXPECT_EQ(again.boxes.size(), 1u);
    EXPECT_TRUE(ReadBytes(target) == second);
}

// A click on the real button: the failure leaves the handler and the window
// procedure hands it to the application's error box, the system's own.
TEST_F(InstallerTest, AFailureOfAClickOnInstallEndsInTheApplicationsErrorBox) {
    ASSERT_TRUE(DeleteFileA(InstallSource().c_str()));
    Form2->Show();
    const auto [prompts, shown] = ClickInstall(dir / "target.uti");
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_EQ(prompts[0].message, Prompt(dir / "target.uti"));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].caption, Application->Title());
    EXPECT_EQ(shown[0].message, OpenErrorText(InstallSourceAsBuilt(), ERROR_FILE_NOT_FOUND) + ".");
    EXPECT_EQ(shown[0].buttons, std::vector<std::string>{"OK"});
    EXPECT_EQ(shown[0].icon, LoadIcon(nullptr, IDI_ERROR));
    EXPECT_FALSE(PathExists(dir / "target.uti"));
    // The window goes on as before.
    EXPECT_TRUE(IsWindowEnabled(Form2->Handle()));
    EXPECT_EQ(Form2->Edit1->Text(), dir / "target.uti");
}

// Keys reach Install the program's way: Enter in the target field starts
// nothing; Enter or Space on the focused button does. The keys are real input,
// so the release of the key that opened the box arrives in the box.
TEST_F(InstallerTest, EnterInTheTargetFieldDoesNotInstallButEnterOrSpaceOnTheButtonDoes) {
    Form2->Show();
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

// -------------------------------------------------------- unbound handler

TEST_F(InstallerTest, TheUnboundHandlerRunsTheComponentThenShowsItsBox) {
    // The component's origin is relative to the current folder.
    CurrentFolder here(StagedFolder());
    const std::string destination = dir / "copied.uti";
    Form2->copyFile1->Fdestination = destination;
    BoxAnswerer answer(BoxReply::Button, "OK");
    const Raised raised = RaisedBy([] { Form2->Button2Click(nullptr); });
    const auto boxes = answer.Finish();
    EXPECT_FALSE(raised.any) << raised.message;
    EXPECT_EQ(Form2->copyFile1->ErrorCode, 0);
    EXPECT_TRUE(ReadBytes(destination) == shipped);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].message, "If this is the only message, then you have done gr8!");
    EXPECT_EQ(boxes[0].caption, Application->Title());
    EXPECT_EQ(boxes[0].buttons, std::vector<std::string>{"OK"});
    EXPECT_EQ(boxes[0].icon, nullptr);
}

TEST_F(InstallerTest, AFailureThatEscapesTheComponentSkipsTheBox) {
    CurrentFolder here(StagedFolder());
    Form2->copyFile1->Fdestination = dir / "no such folder\\copied.uti";
    BoxAnswerer answer(BoxReply::Button, "OK");
    const Raised raised = RaisedBy([] { Form2->Button2Click(nullptr); });
    EXPECT_TRUE(raised.any);
    EXPECT_EQ(raised.className, "EInOutError");
    EXPECT_TRUE(answer.Finish().empty());
}

} // namespace
