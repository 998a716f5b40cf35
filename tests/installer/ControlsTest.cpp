// The platform pieces the installer window stands on, each checked where it
// shows: the edit field's selection and limit, the label's size, the
// progress bar's range and segments, the timer, the save dialog's filter and
// the confirmation box (its look, its answers, its loop).

#include "Unit1.h"
#include "Unit2.h"
#include "runtime/Exception.h"
#include "support/BoxAnswer.h"
#include "support/Program.h"
#include "ui/Application.h"
#include "ui/Button.h"
#include "ui/Edit.h"
#include "ui/Label.h"
#include "ui/Memo.h"
#include "ui/MessageBoxes.h"
#include "ui/ProgressBar.h"
#include "ui/SaveDialog.h"
#include "ui/Timer.h"

#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <functional>
#include <string>
#include <vector>

using namespace qdtest;

namespace {

using ControlsTest = ProgramFixture;

// ---------------------------------------------------------------- TEdit

TEST_F(ControlsTest, AnEditSelectsItsWholeTextWhenTheFocusArrivesOtherThanByTheMouse) {
    Form1->Show();
    Form2->Show();
    // The message loop is pumped until some window holds the keyboard focus (at most 2000 ms), so
    // every case starts from a settled focus.
    ASSERT_TRUE(PumpUntil([] { return GetFocus() != nullptr; }, 2000));
    TEdit* edit = Form2->Edit1;
    // The length is read once because no case changes the edit's text: a whole selection must
    // start at 0 and run for exactly this many characters.
    const int length = static_cast<int>(edit->Text().size());
    // Each arrival pairs a name for the trace with a step that brings the focus back onto the edit
    // by a different route; the loop below first parks the focus on the button, leaving the edit
    // with only a caret.
    const struct {
        const char* what;
        std::function<void()> bringFocus;
    } arrivals[] = {
        {"Tab from the text box",
         [] {
             // The case expects Memo1 to come just before Edit1 in the tab order, so a forward
             // step lands on the edit.
             Form2->Memo1->SetFocus();
             Form2->SelectNext(true);
         }},
        {"Shift+Tab from the button",
         [] {
             // Stepping backwards from Button1 is expected to land on Edit1, the control before it
             // in the tab order.
             Form2->Button1->SetFocus();
             Form2->SelectNext(false);
         }},
        {"its window becoming active again",
         [] {
             Form2->Edit1->SetFocus();
             Form1->BringToFront();
             PumpUntil([] { return GetActiveWindow() == Form1->Handle(); }, 2000);
             // The caret-only selection is set while Form2 is in the background, so only the
             // reactivation can make the whole text selected again.
             SendMessageA(Form2->Edit1->Handle(), EM_SETSEL, 2, 2);
             Form2->BringToFront();
             PumpUntil([] { return GetFocus() == Form2->Edit1->Handle(); }, 2000);
         }},
        {"a box closing",
         [] {
             Form2->Edit1->SetFocus();
             SendMessageA(Form2->Edit1->Handle(), EM_SETSEL, 2, 2);
             // OK is pressed on the information box; while the modal box is up the focus leaves
             // Form2, and closing it must hand the focus back to the edit.
             BoxAnswerer answer(BoxReply::Button, "OK");
             InformationBox("Focus goes and comes back");
         }},
    };
    for (const auto& a : arrivals) {
        SCOPED_TRACE(a.what);
        edit->SetFocus();
        // A selection from 2 to 2 is a caret with nothing selected, so a whole selection
        // afterwards can only come from the arrival.
        SendMessageA(edit->Handle(), EM_SETSEL, 2, 2);
        Form2->Button1->SetFocus();
        a.bringFocus();
        // After every arrival the edit must hold the focus with its whole text selected.
        EXPECT_EQ(GetFocus(), edit->Handle());
        EXPECT_EQ(edit->SelStart(), 0);
        EXPECT_EQ(edit->SelLength(), length);
    }
}

TEST_F(ControlsTest, AnEditTakesTypingBeyondTheSystemsDefaultLimit) {
    Form2->Show();
    TEdit* edit = Form2->Edit1;
    // 40000 characters is more than the limit the system puts on an edit by default, so the typed
    // characters are only accepted if the control's limit has been raised.
    edit->SetText(std::string(40000, 'a'));
    edit->SetFocus();
    // The caret goes to the end so the typing appends; each WM_CHAR carries a repeat count of 1 in
    // lParam, as a single keystroke would.
    SendMessageA(edit->Handle(), EM_SETSEL, 40000, 40000);
    for (char c : std::string("typed"))
        SendMessageA(edit->Handle(), WM_CHAR, static_cast<WPARAM>(c), 1);
    const std::string text = edit->Text();
    // 40000 + 5 = 40005: no typed character was refused.
    EXPECT_EQ(text.size(), 40005u);
    EXPECT_TRUE(text.ends_with("typed"));
}

// ---------------------------------------------------------------- TLabel

TEST_F(ControlsTest, ALabelSizesItselfToItsText) {
    TLabel* label = Form2->Label2;
    // The line height comes from the form's font; the label's height must equal it for any
    // caption, even an empty one.
    const int lineHeight = Form2->FontPixelHeight();
    // Given Label1's caption, Label2 must take exactly Label1's width, showing that its width
    // follows the text and not its designed size.
    label->SetCaption(Form2->Label1->Caption());
    EXPECT_EQ(label->Width(), Form2->Label1->Width());
    EXPECT_EQ(label->Height(), lineHeight);
    label->SetCaption(Form2->Label1->Caption() + Form2->Label1->Caption());
    EXPECT_GT(label->Width(), Form2->Label1->Width());
    // An empty caption shrinks the width to 0 but keeps one line of height.
    label->SetCaption("");
    EXPECT_EQ(label->Width(), 0);
    EXPECT_EQ(label->Height(), lineHeight);
    // After all the resizing, the left and top edges are expected to stay at 530 and 496.
    EXPECT_EQ(label->Left(), 530) << "it keeps its place";
    EXPECT_EQ(label->Top(), 496);
}

// ----------------------------------------------------------- TProgressBar

// The bar as a person sees it: the runs of the bar colour along its middle
// row, and the column just past the last filled pixel (0 when none is).
struct BarPixels {
    // Separate runs of fill-coloured pixels: 0 when nothing is filled, 1 for a solid fill, more
    // when blocks have gaps between them.
    int runs = 0;
    int filledTo = 0;
    // The bar's client size, so callers can scale their expectations to it.
    int width = 0, height = 0;
};

// Forces an immediate full repaint, then walks the middle row of the client area pixel by pixel,
// counting as filled only exact matches with the system highlight colour.
BarPixels ReadBar(HWND bar) {
    RedrawWindow(bar, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    RECT client{};
    GetClientRect(bar, &client);
    HDC dc = GetDC(bar);
    const COLORREF fill = GetSysColor(COLOR_HIGHLIGHT);
    BarPixels seen;
    seen.width = client.right;
    seen.height = client.bottom;
    bool inRun = false;
    // Worked example: pixels at x = 0..2 reading filled, empty, filled give runs 2 and filledTo 3.
    for (int x = 0; x < client.right; ++x) {
        const bool filled = GetPixel(dc, x, client.bottom / 2) == fill;
        if (filled && !inRun)
            ++seen.runs;
        if (filled)
            seen.filledTo = x + 1;
        inRun = filled;
    }
    // The DC taken by GetDC is released before returning.
    ReleaseDC(bar, dc);
    return seen;
}

// Returns the window's class name; a name longer than the 64-byte buffer is cut short, and the
// zeroed buffer gives an empty string if the call fails.
std::string ClassOf(HWND window) {
    char name[64] = {};
    GetClassNameA(window, name, sizeof name);
    return name;
}

TEST_F(ControlsTest, AProgressBarKeepsItsPositionWithinItsRange) {
    TProgressBar* bar = Form2->ProgressBar1;
    // Each pair is a position set and the one read back: 150 is held to the maximum 100, -5 to the
    // minimum 0, and values in range stay as set.
    const std::pair<int, int> cases[] = {{40, 40}, {100, 100}, {150, 100}, {0, 0}, {-5, 0}};
    // The installer window is not made until it is needed: the position
    // lives in the object until then, and the window shows what was set.
    ASSERT_FALSE(bar->HandleAllocated());
    for (const auto& [set, expected] : cases) {
        bar->SetPosition(set);
        EXPECT_EQ(bar->Position(), expected) << "set before the window exists " << set;
    }
    // A position of 60 set before HandleNeeded must reach the newly made window, which then
    // reports 60.
    bar->SetPosition(60);
    Form2->HandleNeeded();
    // The system's own progress bar, which screen readers and automation
    // tools know by its class.
    EXPECT_EQ(ClassOf(bar->Handle()), PROGRESS_CLASSA);
    // PBM_GETRANGE with TRUE returns the low limit and with FALSE the high one, so the window's
    // range must be 0 to 100.
    EXPECT_EQ(SendMessageA(bar->Handle(), PBM_GETRANGE, TRUE, 0), 0);
    EXPECT_EQ(SendMessageA(bar->Handle(), PBM_GETRANGE, FALSE, 0), 100);
    EXPECT_EQ(SendMessageA(bar->Handle(), PBM_GETPOS, 0, 0), 60);
    // With the window made, the object's Position and the window's own position must agree after
    // every set.
    for (const auto& [set, expected] : cases) {
        bar->SetPosition(set);
        EXPECT_EQ(bar->Position(), expected) << "set " << set;
        EXPECT_EQ(SendMessageA(bar->Handle(), PBM_GETPOS, 0, 0), expected) << "shown " << set;
    }
    // By default the bar takes no Tab stop and is neither smooth nor vertical, which makes it the
    // segmented horizontal kind.
    const LONG style = GetWindowLongA(bar->Handle(), GWL_STYLE);
    EXPECT_FALSE(style & WS_TABSTOP);
    EXPECT_FALSE(style & (PBS_SMOOTH | PBS_VERTICAL));
}

// The classic control draws the filled part as blocks with gaps between.
TEST_F(ControlsTest, AProgressBarIsDrawnInSegments) {
    Form2->Show();
    TProgressBar* bar = Form2->ProgressBar1;
    // At 100 the whole width is filled; PumpFor gives the window 100 ms to paint before the pixels
    // are read.
    bar->SetPosition(100);
    PumpFor(100);
    const BarPixels seen = ReadBar(bar->Handle());
    // At least 5 separate runs along a full bar means blocks with gaps rather than one solid fill.
    EXPECT_GE(seen.runs, 5) << "a full bar of " << seen.width << " pixels";
}

// What a layout says of a bar reaches the system's control and shows: the
// range, the position held within it (Max may come before Min), and Smooth.
TEST_F(ControlsTest, AProgressBarShowsWhatItsLayoutSays) {
    // Each case holds the property lines for one bar and the range, position and Smooth the
    // control must report; Max 40 set before Min 20 must still give 20..40, and Position 70 is
    // held to 40.
    const struct {
        const char* properties;
        int min, max, position;
        bool smooth;
    } cases[] = {
        {"", 0, 100, 0, false},
        {"Position = 100", 0, 100, 100, false},
        {"Position = 50", 0, 100, 50, false},
        {"Smooth = True\n    Position = 100", 0, 100, 100, true},
        {"Max = 40\n    Min = 20\n    Position = 70", 20, 40, 40, false},
        {"Min = 10\n    Max = 60\n    Position = 35\n    Smooth = True", 10, 60, 35, true},
    };
    // One form holds all the bars, each in its own row 32 pixels below the last: Bar0 at Top 8,
    // Bar1 at 40, and so on.
    std::string layout = "object F: TForm\n  ClientWidth = 200\n  ClientHeight = 300\n";
    int row = 0;
    for (const auto& c : cases) {
        layout += "  object Bar" + std::to_string(row) +
                  ": TProgressBar\n    Left = 8\n    Top = " + std::to_string(8 + 32 * row) +
                  "\n    Width = 169\n    Height = 25\n    " + c.properties + "\n  end\n";
        ++row;
    }
    layout += "end\n";
    auto* form = new TForm(Application);
    form->LoadFromText("bars", layout);
    form->Show();
    PumpFor(100);
    // Bars are looked up by the names built above in the same order, so the row count starts again
    // from 0.
    row = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.properties);
        auto* bar = static_cast<TProgressBar*>(form->FindComponent("Bar" + std::to_string(row++)));
        ASSERT_NE(bar, nullptr);
        HWND h = bar->Handle();
        EXPECT_EQ(SendMessageA(h, PBM_GETRANGE, TRUE, 0), c.min);
        EXPECT_EQ(SendMessageA(h, PBM_GETRANGE, FALSE, 0), c.max);
        EXPECT_EQ(SendMessageA(h, PBM_GETPOS, 0, 0), c.position);
        EXPECT_EQ((GetWindowLongA(h, GWL_STYLE) & PBS_SMOOTH) != 0, c.smooth);

        // Filled to where the position lies in the range: to the pixel when
        // smooth, else to within a block (a block and its gap are narrower
        // than the bar is high).
        const BarPixels seen = ReadBar(h);
        // Worked example: Min 10, Max 60, Position 35 on a client width of 160 gives MulDiv(25,
        // 160, 50) = 80 pixels filled.
        const int expected = MulDiv(c.position - c.min, seen.width, c.max - c.min);
        // A block with its gap is taken to be no wider than the bar is high, so a segmented fill
        // may end up to that many pixels from the exact point.
        const int block = seen.height;
        EXPECT_NEAR(seen.filledTo, expected, c.smooth ? 1 : block);
        if (c.position == c.min)
            EXPECT_EQ(seen.runs, 0) << "nothing is filled at Min";
        else if (c.smooth)
            EXPECT_EQ(seen.runs, 1) << "one bar, no gaps";
        else
            EXPECT_GE(seen.runs, seen.filledTo / block) << "blocks with gaps between";
    }
    // Deleting the form also removes the bars it owns before the next test.
    delete form;
}

// ---------------------------------------------------------------- TTimer

class TTimerForm : public TForm {
  public:
    QD_CLASS_NAME(TTimerForm)
    using TForm::TForm;
    // Called for every tick routed through the "Tick" handler; it must be set before any timer
    // that uses it fires.
    std::function<void(TComponent*)> onTick;
    // Resolves handler names read from a layout: only "Tick" is known, and it forwards the sender
    // to onTick; any other name gets an empty event.
    TNotifyEvent FindMethod(std::string_view name) override {
        if (name == "Tick")
            return [this](TComponent* sender) { onTick(sender); };
        return {};
    }
};

TEST_F(ControlsTest, TimersFromALayoutTickFromTheLoadWhenEnabled) {
    auto* form = new TTimerForm(Application);
    std::vector<std::string> ticked;
    form->onTick = [&](TComponent* sender) { ticked.push_back(sender->Name()); };
    // Three timers: one enabled at 30 ms, one disabled, and one with a 0 interval; only the first
    // is expected to tick.
    form->LoadFromText("test", R"(object F: TTimerForm
  object Running: TTimer
    Interval = 30
    OnTimer = Tick
  end
  object Disabled: TTimer
    Enabled = False
    Interval = 30
    OnTimer = Tick
  end
  object NoInterval: TTimer
    Interval = 0
    OnTimer = Tick
  end
end
)");
    // Hidden, nothing shown at all: the timer ticks all the same.
    ASSERT_TRUE(PumpUntil([&] { return ticked.size() >= 3; }, 3000));
    // Every recorded tick came from Running, so neither Disabled nor NoInterval fired.
    EXPECT_EQ(ticked, std::vector<std::string>(ticked.size(), "Running"));

    auto* running = static_cast<TTimer*>(form->FindComponent("Running"));
    running->SetEnabled(false);
    ticked.clear();
    // 200 ms spans several 30 ms intervals, so any leftover tick from Running would show up here.
    PumpFor(200);
    EXPECT_TRUE(ticked.empty());
    auto* disabled = static_cast<TTimer*>(form->FindComponent("Disabled"));
    // Enabling the timer that was loaded disabled starts it on its loaded 30 ms interval.
    disabled->SetEnabled(true);
    ASSERT_TRUE(PumpUntil([&] { return !ticked.empty(); }, 3000));
    EXPECT_EQ(ticked.front(), "Disabled");
    delete form;
}

TEST_F(ControlsTest, ATimerWithoutSettingsRunsOnTheConstructorsOnes) {
    // One from a layout that sets neither Enabled nor Interval, and one made
    // in code with no setter called: both tick, every 1000 ms.
    auto* form = new TTimerForm(Application);
    int fromLayout = 0, fromCode = 0;
    form->onTick = [&](TComponent*) { ++fromLayout; };
    form->LoadFromText("test", R"(object F: TTimerForm
  object Defaults: TTimer
    OnTimer = Tick
  end
end
)");
    // With no Enabled or Interval lines, the loaded timer reports enabled and 1000 ms.
    auto* defaults = static_cast<TTimer*>(form->FindComponent("Defaults"));
    EXPECT_TRUE(defaults->Enabled());
    EXPECT_EQ(defaults->Interval(), 1000u);
    // Made on the stack with no owner and no setter called, this timer must also run on its
    // defaults; the 3000 ms wait allows about three of its 1000 ms intervals.
    TTimer inCode(nullptr);
    inCode.OnTimer = [&](TComponent*) { ++fromCode; };
    EXPECT_TRUE(PumpUntil([&] { return fromLayout > 0 && fromCode > 0; }, 3000))
        << "ticks from the layout's timer: " << fromLayout << ", from the code's: " << fromCode;
    delete form;
}

TEST_F(ControlsTest, AFailingTickGoesToTheErrorBoxAndTheTimerGoesOn) {
    TTimer timer(nullptr);
    int ticks = 0, ticksWhileTheBoxIsOpen = 0;
    // Only the first tick throws; later ticks count how many arrive while a system box is open on
    // this thread, proving the box's own loop still dispatches the timer.
    timer.OnTimer = [&](TComponent*) {
        if (++ticks == 1)
            throw Exception("The tick failed");
        if (FindOpenSystemBox(GetCurrentThreadId()))
            ++ticksWhileTheBoxIsOpen;
    };
    // Answered once a tick has come while the box is open (at most 5 s).
    ErrorBoxAnswerer errors(
        [&] { RunTimersUntil([&] { return ticksWhileTheBoxIsOpen >= 1; }, 5000); });
    timer.SetInterval(30);
    // Four ticks mean at least three came after the failure, so the exception did not stop the
    // timer.
    ASSERT_TRUE(PumpUntil([&] { return ticks >= 4; }, 5000));
    timer.SetEnabled(false);
    const auto shown = errors.Finish();
    // Exactly one box is shown, because only the first tick throws.
    ASSERT_EQ(shown.size(), 1u);
    // The box shows the exception's text with a full stop added.
    EXPECT_EQ(shown[0].message, "The tick failed.");
    EXPECT_EQ(shown[0].caption, Application->Title());
    // The box's own loop goes on handling the timer.
    EXPECT_GE(ticksWhileTheBoxIsOpen, 1);
}

// ------------------------------------------------------------ TSaveDialog

TEST(SaveDialogTest, TheFilterSplitsIntoDescriptionsAndPatterns) {
    using Entries = std::vector<std::pair<std::string, std::string>>;
    // Pipes alternate description and pattern; a lone description gets an empty pattern, and an
    // empty filter gives no entries.
    const std::pair<std::string, Entries> cases[] = {
        {"uti file|a_antipoison.uti", {{"uti file", "a_antipoison.uti"}}},
        {"Text|*.txt|All files|*.*", {{"Text", "*.txt"}, {"All files", "*.*"}}},
        {"only a description", {{"only a description", ""}}},
        {"", {}},
    };
    for (const auto& [filter, entries] : cases) {
        // A fresh dialog for each case, so no entries carry over from the last filter.
        TSaveDialog dialog(nullptr);
        dialog.SetFilter(filter);
        EXPECT_EQ(dialog.FilterEntries(), entries) << filter;
    }
}

// ------------------------------------------------------- confirmation box

TEST_F(ControlsTest, TheConfirmationBoxAnswersOkOnlyForOkOrEnter) {
    // Only the OK button and Enter give OK; Cancel, Esc and the close box all give Cancel.
    const struct {
        const char* what;
        BoxReply reply;
        const char* button;
        TModalResult answer;
    } cases[] = {
        {"OK", BoxReply::Button, "OK", TModalResult::OK},
        {"Enter", BoxReply::Enter, "", TModalResult::OK},
        {"Cancel", BoxReply::Button, "Cancel", TModalResult::Cancel},
        {"Esc", BoxReply::Escape, "", TModalResult::Cancel},
        {"the close box", BoxReply::CloseBox, "", TModalResult::Cancel},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The answerer is set up before the call because ConfirmationBox blocks until the box is
        // answered.
        BoxAnswerer answer(c.reply, c.button);
        const TModalResult result = ConfirmationBox("Go on with 100% of it?");
        const auto boxes = answer.Finish();
        EXPECT_EQ(result, c.answer);
        ASSERT_EQ(boxes.size(), 1u);
        // The box must have reacted to the reply it was given.
        EXPECT_FALSE(boxes[0].replyIgnored);
        EXPECT_EQ(boxes[0].caption, Application->Title());
        EXPECT_EQ(boxes[0].message, "Go on with 100% of it?");
        EXPECT_EQ(boxes[0].buttons, (std::vector<std::string>{"OK", "Cancel"}));
        EXPECT_EQ(boxes[0].icon, nullptr);
    }
}

// A timer of the program acts inside the box's loop: it presses Alt+F4 on the
// box, or OK should Alt+F4 not close it (then the answer shows it).
TEST_F(ControlsTest, AltF4OnTheConfirmationBoxAnswersCancel) {
    TTimer timer(nullptr);
    int ticksWithBox = 0;
    timer.OnTimer = [&](TComponent*) {
        // Ticks before the box opens return without being counted.
        HWND box = FindOpenBox(GetCurrentThreadId());
        if (!box)
            return;
        // The keys are posted on the second tick that finds the box, to the focused control or
        // else to the box itself.
        if (++ticksWithBox == 2) {
            HWND focus = GetFocus() ? GetFocus() : box;
            // lParam holds a repeat count of 1 and bit 29, the context code for Alt held; the
            // key-up also sets bits 30 and 31, for previously down and released.
            PostMessageA(focus, WM_SYSKEYDOWN, VK_F4, 1 | (1 << 29));
            PostMessageA(focus, WM_SYSKEYUP, VK_F4, 1 | (1 << 29) | (3u << 30));
        } else if (ticksWithBox == 50) {
            // If Alt+F4 has not closed the box by the 50th tick, about 1.5 s at 30 ms, OK is
            // pressed so the call returns and the Cancel check fails.
            PressBoxButton(box, "OK");
        }
    };
    timer.SetInterval(30);
    EXPECT_EQ(ConfirmationBox("Close me"), TModalResult::Cancel);
}

TEST_F(ControlsTest, TheConfirmationBoxOpensCentredWrapsItsTextAndTimersTickMeanwhile) {
    Form1->Show();
    std::string text;
    // 40 repeats make the text far wider than any screen, so the box can only fit it by wrapping.
    for (int i = 0; i < 40; ++i)
        text += "A rather long sentence, so that the box must wrap it. ";
    TTimer timer(nullptr);
    int ticksWithBox = 0;
    RECT boxRect{}, textRect{};
    int lineHeight = 0;
    bool formEnabledMeanwhile = true;
    timer.OnTimer = [&](TComponent*) {
        HWND box = FindOpenBox(GetCurrentThreadId());
        if (!box)
            return;
        // The first tick that finds the box records its rectangle and whether Form1 still takes
        // input, then finds the child showing the message and measures its line height.
        if (++ticksWithBox == 1) {
            GetWindowRect(box, &boxRect);
            formEnabledMeanwhile = IsWindowEnabled(Form1->Handle()) != FALSE;
            for (HWND child = GetWindow(box, GW_CHILD); child;
                 child = GetWindow(child, GW_HWNDNEXT))
                if (TextOf(child) == text) {
                    GetWindowRect(child, &textRect);
                    HDC dc = GetDC(child);
                    // The child's own font is selected into its DC so tmHeight matches the lines
                    // it draws; the old object is put back before the DC is released.
                    HGDIOBJ old = SelectObject(
                        dc, reinterpret_cast<HGDIOBJ>(SendMessageA(child, WM_GETFONT, 0, 0)));
                    TEXTMETRICA tm{};
                    GetTextMetricsA(dc, &tm);
                    lineHeight = tm.tmHeight;
                    SelectObject(dc, old);
                    ReleaseDC(child, dc);
                }
        }
        // Pressing OK on the fifth tick proves at least five ticks ran inside the box's loop.
        if (ticksWithBox == 5)
            PressBoxButton(box, "OK");
    };
    timer.SetInterval(20);
    EXPECT_EQ(ConfirmationBox(text), TModalResult::OK);
    EXPECT_GE(ticksWithBox, 5);
    EXPECT_FALSE(formEnabledMeanwhile) << "the program's windows take no input meanwhile";
    // Once the box closes, Form1 must take input again.
    EXPECT_TRUE(IsWindowEnabled(Form1->Handle()));

    const int screenW = GetSystemMetrics(SM_CXSCREEN), screenH = GetSystemMetrics(SM_CYSCREEN);
    // Centred means left + right equals the screen width within 1 pixel; for example, a 600-wide
    // box at 660..1260 on a 1920-wide screen sums to 1920.
    EXPECT_LE(std::abs((boxRect.left + boxRect.right) - screenW), 1);
    EXPECT_LE(std::abs((boxRect.top + boxRect.bottom) - screenH), 1);
    EXPECT_LT(boxRect.right - boxRect.left, screenW);
    ASSERT_GT(lineHeight, 0) << "the text was not found in the box";
    // A text at least three lines tall shows that the text was wrapped.
    EXPECT_GE(textRect.bottom - textRect.top, 3 * lineHeight) << "the text is wrapped";
}

} // namespace
