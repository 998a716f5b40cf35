// A form's size and place on the frame the system really draws: the client
// area its layout asks for, scroll bars beside it, and a first show inside
// the work area of its monitor.
#include "support/Program.h"
#include "ui/Application.h"
#include "ui/Form.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <string>

namespace {

using FormFrame = qdtest::ProgramFixture;

std::unique_ptr<TForm> FormFromText(const std::string& layout) {
    auto form = std::make_unique<TForm>(Application);
    form->LoadFromText("frame", layout);
    return form;
}

// Every way a form first shows: a plain show, a start that asks for no
// activation, a minimised start.
const struct {
    const char* what;
    void (TForm::*show)();
} kFirstShows[] = {{"Show", &TForm::Show},
                   {"ShowNoActivate", &TForm::ShowNoActivate},
                   {"CountAsShown", &TForm::CountAsShown}};

// A scrolled form with one button, of an outer or a client size.
std::string Layout(const std::string& size, const char* border, int buttonWidth, int buttonHeight) {
    return "object F: TForm\n  Left = 100\n  Top = 80\n" + size + "  BorderStyle = " + border +
           "\n  AutoScroll = True\n  object B: TButton\n    Left = 8\n    Top = 8\n    Width = " +
           std::to_string(buttonWidth) + "\n    Height = " + std::to_string(buttonHeight) +
           "\n    Caption = 'B'\n  end\nend\n";
}

LONG Bars(HWND h) {
    return GetWindowLongA(h, GWL_STYLE) & (WS_HSCROLL | WS_VSCROLL);
}

RECT Outer(HWND h) {
    RECT r{};
    GetWindowRect(h, &r);
    return r;
}

// An outer size in a layout was laid out on the classic frame at 96 dpi (4
// pixels a side where the window is sizeable, 3 where not, and a 19-pixel
// caption bar): the client area it left there is the form's, and the bars
// its controls need come beside it, not out of it. A stored client size is
// the client area, bars beside it too.
TEST_F(FormFrame, TheClientAreaIsTheLayoutsWithTheScrollBarsBesideIt) {
    const struct {
        const char* what;
        std::string size;
        const char* border;
        int buttonWidth, buttonHeight;
        int clientWidth, clientHeight;
        LONG bars;
    } cases[] = {
        {"outer size, sizeable, the button fits", "  Width = 300\n  Height = 200\n", "bsSizeable",
         100, 25, 292, 173, 0},
        {"outer size, sizeable, too wide and too high", "  Width = 300\n  Height = 200\n",
         "bsSizeable", 400, 300, 292, 173, WS_HSCROLL | WS_VSCROLL},
        {"outer size, sizeable, too high", "  Width = 300\n  Height = 200\n", "bsSizeable", 200,
         300, 292, 173, WS_VSCROLL},
        {"outer size, fixed frame, too wide", "  Width = 300\n  Height = 200\n", "bsSingle", 400,
         25, 294, 175, WS_HSCROLL},
        {"client size, too wide and too high", "  ClientWidth = 250\n  ClientHeight = 150\n",
         "bsSizeable", 400, 300, 250, 150, WS_HSCROLL | WS_VSCROLL},
        {"client size, the button fits", "  ClientWidth = 250\n  ClientHeight = 150\n", "bsSingle",
         100, 25, 250, 150, 0},
    };
    for (const auto& way : kFirstShows)
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(way.what) + ": " + c.what);
            auto form = FormFromText(Layout(c.size, c.border, c.buttonWidth, c.buttonHeight));
            form->HandleNeeded();
            HWND h = form->Handle();
            RECT client{};
            GetClientRect(h, &client);
            EXPECT_EQ(client.right, c.clientWidth);
            EXPECT_EQ(client.bottom, c.clientHeight);
            EXPECT_EQ(form->ClientWidth(), c.clientWidth);
            EXPECT_EQ(form->ClientHeight(), c.clientHeight);
            EXPECT_EQ(Bars(h), c.bars);
            // Showing it changes neither.
            form->Show();
            GetClientRect(h, &client);
            EXPECT_EQ(client.right, c.clientWidth);
            EXPECT_EQ(client.bottom, c.clientHeight);
            EXPECT_EQ(Bars(h), c.bars);
        }
}

// A frame thicker than the system's metrics say (as Windows 10's padded
// border and taller caption are for a program of its subsystem version):
// every form window made while it is in place gets 7 pixels more on each
// side and at the bottom and 11 more at the top from its own WM_NCCALCSIZE.
class ThickerFrame {
  public:
    static constexpr int kSide = 7, kTop = 11, kBottom = 7;
    ThickerFrame() { hook_ = SetWindowsHookExA(WH_CBT, &Hook, nullptr, GetCurrentThreadId()); }
    ~ThickerFrame() { UnhookWindowsHookEx(hook_); }
    ThickerFrame(const ThickerFrame&) = delete;
    ThickerFrame& operator=(const ThickerFrame&) = delete;
    bool Hooked() const { return hook_ != nullptr; }

  private:
    static LRESULT CALLBACK Hook(int code, WPARAM wp, LPARAM lp) {
        if (code == HCBT_CREATEWND) {
            char name[64] = {};
            GetClassNameA(reinterpret_cast<HWND>(wp), name, sizeof name);
            if (std::string(name) == "QuorlDezadurForm")
                original_ = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(
                    reinterpret_cast<HWND>(wp), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Proc)));
        }
        return CallNextHookEx(nullptr, code, wp, lp);
    }
    static LRESULT CALLBACK Proc(HWND h, UINT message, WPARAM wp, LPARAM lp) {
        const LRESULT result = CallWindowProcA(original_, h, message, wp, lp);
        if (message == WM_NCCALCSIZE) {
            // The first rectangle either way: the window's, or NCCALCSIZE_PARAMS' first.
            RECT& r = *reinterpret_cast<RECT*>(lp);
            r.left += kSide;
            r.right -= kSide;
            r.top += kTop;
            r.bottom -= kBottom;
        }
        return result;
    }
    HHOOK hook_ = nullptr;
    static inline WNDPROC original_ = nullptr;
};

// The frame is measured on the window made, not summed from metrics: on a
// thicker frame the client area is still the layout's, and the window is
// larger by what the frame really takes.
TEST_F(FormFrame, TheClientAreaIsTheLayoutsOnAFrameThickerThanTheMetricsSay) {
    const struct {
        const char* what;
        std::string size;
        int clientWidth, clientHeight;
    } cases[] = {
        {"outer size", "  Width = 300\n  Height = 200\n", 292, 173},
        {"client size", "  ClientWidth = 250\n  ClientHeight = 150\n", 250, 150},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ThickerFrame thicker;
        ASSERT_TRUE(thicker.Hooked());
        auto form = FormFromText(Layout(c.size, "bsSizeable", 100, 25));
        form->Show();
        HWND h = form->Handle();
        RECT client{}, outer{}, metrics{0, 0, c.clientWidth, c.clientHeight};
        GetClientRect(h, &client);
        GetWindowRect(h, &outer);
        AdjustWindowRectEx(&metrics, static_cast<DWORD>(GetWindowLongA(h, GWL_STYLE)), FALSE,
                           static_cast<DWORD>(GetWindowLongA(h, GWL_EXSTYLE)));
        EXPECT_EQ(client.right, c.clientWidth);
        EXPECT_EQ(client.bottom, c.clientHeight);
        EXPECT_EQ(form->ClientWidth(), c.clientWidth);
        EXPECT_EQ(form->ClientHeight(), c.clientHeight);
        EXPECT_EQ(outer.right - outer.left, metrics.right - metrics.left + 2 * ThickerFrame::kSide);
        EXPECT_EQ(outer.bottom - outer.top,
                  metrics.bottom - metrics.top + ThickerFrame::kTop + ThickerFrame::kBottom);
    }
}

// The first show keeps the form inside the work area of its monitor: moved
// up and left just enough where it would reach past it, to the work area's
// top-left corner where it is larger, never smaller; where it fits, at its
// stored place.
TEST_F(FormFrame, TheFirstShowMovesTheFormJustInsideTheWorkArea) {
    const POINT origin{0, 0};
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    ASSERT_TRUE(GetMonitorInfoA(MonitorFromPoint(origin, MONITOR_DEFAULTTOPRIMARY), &monitor));
    const RECT work = monitor.rcWork;
    const int workWidth = work.right - work.left, workHeight = work.bottom - work.top;
    ASSERT_GT(workWidth, 400);
    ASSERT_GT(workHeight, 300);
    const int w = 300, h = 200;
    const struct {
        const char* what;
        int left, top, width, height; // stored
        int expectedLeft, expectedTop;
    } cases[] = {
        {"fits", work.left + 50, work.top + 40, w, h, work.left + 50, work.top + 40},
        {"fits to the pixel", work.right - w, work.bottom - h, w, h, work.right - w,
         work.bottom - h},
        {"past the bottom", work.left + 50, work.bottom - 120, w, h, work.left + 50,
         work.bottom - h},
        {"past the right", work.right - 200, work.top + 40, w, h, work.right - w, work.top + 40},
        {"past both", work.right - 1, work.bottom - 1, w, h, work.right - w, work.bottom - h},
        {"higher than the work area", work.left + 50, work.top + 40, w, workHeight + 10,
         work.left + 50, work.top},
    };
    for (const auto& way : kFirstShows)
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(way.what) + ": " + c.what);
            auto form = FormFromText("object F: TForm\n  Left = " + std::to_string(c.left) +
                                     "\n  Top = " + std::to_string(c.top) +
                                     "\n  Width = " + std::to_string(c.width) +
                                     "\n  Height = " + std::to_string(c.height) + "\nend\n");
            form->HandleNeeded();
            HWND handle = form->Handle();
            const RECT before = Outer(handle);
            EXPECT_EQ(before.left, c.left) << "made at its stored place";
            EXPECT_EQ(before.top, c.top) << "made at its stored place";
            if (c.height > workHeight) {
                ASSERT_GT(before.bottom - before.top, workHeight) << "made as high as stored";
            }
            (form.get()->*way.show)();
            const RECT shown = Outer(handle);
            EXPECT_EQ(shown.left, c.expectedLeft);
            EXPECT_EQ(shown.top, c.expectedTop);
            EXPECT_EQ(shown.right - shown.left, before.right - before.left) << "the size stays";
            EXPECT_EQ(shown.bottom - shown.top, before.bottom - before.top) << "the size stays";

            // Only the first show places it: moved past the work area and shown
            // again, it stays where it was put.
            form->Hide();
            SetWindowPos(handle, nullptr, work.right - 10, work.bottom - 10, 0, 0,
                         SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
            form->Show();
            const RECT again = Outer(handle);
            EXPECT_EQ(again.left, work.right - 10);
            EXPECT_EQ(again.top, work.bottom - 10);
        }
}

} // namespace
