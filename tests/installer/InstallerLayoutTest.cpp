// The installer window TForm2 as start-up builds it from its layout: the
// window's stored settings, its controls in order with their places and
// texts, the settings of its other components, and the readme's lines.

#include "Copyfile.h"
#include "Unit1.h"
#include "Unit2.h"
#include "installer/InstallerFixture.h"
#include "support/Host.h"
#include "support/MemoLines.h"
#include "support/PlaceInParent.h"
#include "support/ShownIcon.h"
#include "ui/Application.h"
#include "ui/Button.h"
#include "ui/Edit.h"
#include "ui/Label.h"
#include "ui/Memo.h"
#include "ui/ProgressBar.h"
#include "ui/SaveDialog.h"
#include "ui/Timer.h"
#include "ui/ColorBrush.h"
#include "ui/WindowQuery.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <utility>
#include <vector>

using namespace qdtest;

namespace {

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
    // The layout stores an outer size of 703 x 689 laid out on the classic
    // frame (4-pixel sizing border, 19-pixel caption): a client area of
    // 695 x 662, which the window keeps on any frame. Wine draws the classic
    // frame, so there the outer size is the stored one too; Windows 10 draws
    // a padded border and a taller caption, so there it is larger.
    if (const std::string missing = StoredDensityMissing(); !missing.empty())
        GTEST_SKIP() << missing;
    RECT r{}, client{};
    GetWindowRect(h, &r);
    GetClientRect(h, &client);
    EXPECT_EQ(r.left, 188);
    EXPECT_EQ(r.top, 49);
    EXPECT_EQ(client.right, 695);
    EXPECT_EQ(client.bottom, 662);
    if (UnderWine()) {
        NoteBranch("outer size 703 x 689 as stored (Wine's classic frame), client 695 x 662");
        EXPECT_EQ(r.right - r.left, 703);
        EXPECT_EQ(r.bottom - r.top, 689);
    } else {
        NoteBranch("client 695 x 662 whatever the frame; the outer size is the system's frame "
                   "around it");
        EXPECT_GE(r.right - r.left, 703);
        EXPECT_GE(r.bottom - r.top, 689);
    }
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
    if (const std::string missing = StoredDensityMissing(); !missing.empty())
        GTEST_SKIP() << missing;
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

} // namespace
