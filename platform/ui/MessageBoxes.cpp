#include "ui/MessageBoxes.h"

#include "runtime/Exception.h"
#include "runtime/Paths.h"
#include "ui/BoxHost.h"
#include "ui/BoxText.h"
#include "ui/Gdi.h"
#include "ui/ModalScope.h"
#include "ui/ColorBrush.h"
#include "runtime/SysError.h"
#include "ui/WindowBinding.h"
#include "ui/WindowClass.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace {

struct ButtonSpec {
    const char* caption;
    TModalResult answer;
};

struct BoxSpec {
    bool titleCaption; // the application title, or "Warning"
    LPCSTR icon;       // a system icon, or nullptr
    std::vector<ButtonSpec> buttons;
    std::size_t defaultButton;
    TModalResult escapeAnswer;
    TModalResult closeAnswer;
};

enum class BoxKind { Information, Confirmation, Warning };

// The three boxes of our own, in one table, in the order of BoxKind.
const BoxSpec& Describe(BoxKind kind) {
    static const BoxSpec specs[] = {
        {true, nullptr, {{"OK", TModalResult::OK}}, 0, TModalResult::OK, TModalResult::Cancel},
        {true,
         nullptr,
         {{"OK", TModalResult::OK}, {"Cancel", TModalResult::Cancel}},
         0,
         TModalResult::Cancel,
         TModalResult::Cancel},
        {false,
         IDI_WARNING,
         {{"&Yes", TModalResult::Yes}, {"&No", TModalResult::No}},
         0,
         TModalResult::No,
         TModalResult::Cancel},
    };
    return specs[static_cast<int>(kind)];
}

// The box's text shows an "&" as typed (SS_NOPREFIX), but the dialog manager
// may still read one in a static control's text as an access key, which
// would take the focus from the buttons: the text answers that it is no
// control of the keyboard's.
WNDPROC staticProc = nullptr;
LRESULT CALLBACK PlainTextProc(HWND window, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_GETDLGCODE)
        return 0;
    return CallWindowProcW(staticProc, window, msg, wp, lp);
}

constexpr int kFirstButtonId = 100;

class Box : public TMessageHandler {
  public:
    Box(const BoxSpec& design, std::wstring text) : spec_(design), text_(std::move(text)) {}
    // A box whose making failed half-way takes its window with it.
    ~Box() override {
        if (hwnd_)
            DestroyWindow(hwnd_);
    }
    Box(const Box&) = delete;
    Box& operator=(const Box&) = delete;

    TModalResult Run() {
        TBoxHost* host = BoxHost();
        ModalScope scope(host ? static_cast<HWND>(host->OwnerWindow()) : nullptr);
        Create();
        ShowWindow(hwnd_, SW_SHOW);
        SetForegroundWindow(hwnd_);
        SetFocus(buttons_[spec_.defaultButton]);
        // The box is no dialog, so nothing else sets its keyboard cues: the
        // system decides from the last input whether its focus rectangle and
        // access keys show, as it does for a dialog that opens.
        SendMessageA(hwnd_, WM_CHANGEUISTATE,
                     MAKEWPARAM(UIS_INITIALIZE, UISF_HIDEFOCUS | UISF_HIDEACCEL), 0);
        while (!answered_) {
            const bool more = host ? host->ProcessMessage(&Box::Filter, this) : PlainMessage();
            if (!more) {
                // The program is ending: the box goes, unanswered.
                answer_ = TModalResult::Cancel;
                break;
            }
        }
        scope.Release();
        DestroyWindow(std::exchange(hwnd_, nullptr));
        scope.RestoreFocus();
        return answer_;
    }

  private:
    bool PlainMessage() {
        MSG msg;
        if (GetMessageW(&msg, nullptr, 0, 0) <= 0) {
            PostQuitMessage(0);
            return false;
        }
        if (!Filter(&msg, this)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        return true;
    }

    void Create() {
        RegisterWindowClassOnce(kBoxWindowClass, 0, GetSysColorBrush(COLOR_BTNFACE));
        font_ = MessageFont();

        const int screenW = GetSystemMetrics(SM_CXSCREEN), screenH = GetSystemMetrics(SM_CYSCREEN);
        // A word longer than a line (a long path has no blanks) is broken
        // like an edit control breaks it, so the box never grows wider than
        // this; the text control below draws it the same way.
        const int lineWidth = screenW * 5 / 8;
        int unit = 8; // one line of text
        int mostTextH = 0;
        std::wstring shown = text_;
        RECT textRect{};
        {
            // Measured with the box's font on the screen's context, which is
            // given back before any window is made.
            const ScreenDC screen;
            const HDC dc = screen.Get();
            const Selection selected(dc, font_.Get());
            TEXTMETRICA tm{};
            GetTextMetricsA(dc, &tm);
            unit = std::max<int>(tm.tmHeight, unit);
            mostTextH = std::max(unit, screenH * 3 / 4);
            const auto measure = [&](const std::wstring& text) {
                RECT r{0, 0, lineWidth, 0};
                DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r,
                          DT_CALCRECT | DT_WORDBREAK | DT_EDITCONTROL | DT_NOPREFIX |
                              DT_EXPANDTABS);
                return r;
            };
            // A text taller than the screen allows shows the start and the
            // end of its long words, as the error box does; one too long for
            // a window would show nothing at all.
            textRect = measure(shown);
            if (textRect.bottom > mostTextH || shown.size() > kMostWindowText) {
                shown = OwnBoxText(text_, lineWidth, mostTextH / unit, dc);
                textRect = measure(shown);
            }
        }
        const int margin = unit;
        const int buttonW = std::max(unit * 75 / 13, 75), buttonH = std::max(unit * 23 / 13, 23);
        const int gap = unit / 2;

        const int iconSize = spec_.icon ? GetSystemMetrics(SM_CXICON) : 0;
        const int textLeft = margin + (iconSize ? iconSize + margin : 0);
        const int textW = std::max<int>(textRect.right, 1);
        // A text still taller than the screen (one without long words) is
        // cut, so that the buttons stay on it.
        const int textH = std::clamp<int>(textRect.bottom, unit, mostTextH);
        const int n = static_cast<int>(spec_.buttons.size());
        const int buttonsW = n * buttonW + (n - 1) * gap;
        const int clientW = std::max(textLeft + textW + margin, buttonsW + 2 * margin);
        const int contentH = std::max(textH, iconSize);
        const int clientH = margin + contentH + margin + buttonH + margin;

        const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
        const DWORD exStyle = WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT;
        RECT outer{0, 0, clientW, clientH};
        AdjustWindowRectEx(&outer, style, FALSE, exStyle);
        const int w = outer.right - outer.left, h = outer.bottom - outer.top;
        // Owned by the taskbar entry's window, as the error box is: the shell
        // brings forward the enabled window that the entry's disabled window
        // owns when the entry is clicked while a box is open.
        TBoxHost* host = BoxHost();
        HWND owner = host ? static_cast<HWND>(host->OwnerWindow()) : GetActiveWindow();
        const std::string caption =
            spec_.titleCaption ? (host ? host->Title() : std::string()) : "Warning";
        hwnd_ = CreateWindowExA(exStyle, kBoxWindowClass, caption.c_str(), style, (screenW - w) / 2,
                                (screenH - h) / 2, w, h, owner, nullptr, GetModuleHandleA(nullptr),
                                CreationParam(this));
        if (!hwnd_)
            RaiseLastOSError("CreateWindowEx for a message box");

        if (spec_.icon) {
            HWND icon = CreateWindowExA(
                0, "STATIC", nullptr, WS_CHILD | WS_VISIBLE | WS_GROUP | SS_ICON, margin, margin,
                iconSize, iconSize, hwnd_, nullptr, GetModuleHandleA(nullptr), nullptr);
            SendMessageA(icon, STM_SETICON,
                         reinterpret_cast<WPARAM>(LoadIconA(nullptr, spec_.icon)), 0);
        }
        // The text as given: no prefix characters, so an "&" shows as typed.
        // In UTF-16, so that a name as typed shows as typed. The statics are
        // a group of their own, so that the arrows move between the buttons.
        HWND text = CreateWindowExW(0, L"STATIC", shown.c_str(),
                                    WS_CHILD | WS_VISIBLE | (spec_.icon ? 0 : WS_GROUP) | SS_LEFT |
                                        SS_NOPREFIX | SS_EDITCONTROL,
                                    textLeft, margin + (contentH - textH) / 2, textW, textH, hwnd_,
                                    nullptr, GetModuleHandleW(nullptr), nullptr);
        SendMessageA(text, WM_SETFONT, reinterpret_cast<WPARAM>(font_.Get()), FALSE);
        staticProc = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrW(text, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&PlainTextProc)));
        int x = (clientW - buttonsW) / 2;
        for (int i = 0; i < n; ++i) {
            const bool isDefault = static_cast<std::size_t>(i) == spec_.defaultButton;
            // The buttons are the box's one group and its tab stops; each
            // tells the box when it gets the focus (BS_NOTIFY).
            HWND b =
                CreateWindowExA(0, "BUTTON", spec_.buttons[i].caption,
                                WS_CHILD | WS_VISIBLE | WS_TABSTOP | (i == 0 ? WS_GROUP : 0) |
                                    BS_NOTIFY | (isDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON),
                                x, clientH - margin - buttonH, buttonW, buttonH, hwnd_,
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(kFirstButtonId + i)),
                                GetModuleHandleA(nullptr), nullptr);
            SendMessageA(b, WM_SETFONT, reinterpret_cast<WPARAM>(font_.Get()), FALSE);
            buttons_.push_back(b);
            x += buttonW + gap;
        }
    }

    void Answer(TModalResult answer) {
        if (answered_)
            return;
        answer_ = answer;
        answered_ = true;
    }

    int FocusedButton() const {
        auto it = std::find(buttons_.begin(), buttons_.end(), GetFocus());
        return it == buttons_.end() ? -1 : static_cast<int>(it - buttons_.begin());
    }

    // The button with the focus is drawn as the default one: Enter presses it.
    void ShowAsDefault(int index) {
        for (std::size_t i = 0; i < buttons_.size(); ++i)
            SendMessageA(buttons_[i], BM_SETSTYLE,
                         BS_NOTIFY |
                             (static_cast<int>(i) == index ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON),
                         TRUE);
    }

    // The box's keys are the system dialog manager's: Tab, Shift+Tab and the
    // arrows move between the buttons, Enter presses the focused (at first
    // the default) button (DM_GETDEFID), Esc is IDCANCEL, and a button's
    // access key presses it, with Alt or without. It takes each message for
    // the box and its controls, and dispatches those it does not handle.
    static bool Filter(MSG* msg, void* context) {
        auto* box = static_cast<Box*>(context);
        if (msg->hwnd != box->hwnd_ && !IsChild(box->hwnd_, msg->hwnd))
            return false;
        if (msg->message == WM_KEYDOWN && MovesFocus(static_cast<unsigned>(msg->wParam)))
            // The keyboard is in use: the focus rectangle shows from now on,
            // also where the box opened with it hidden. Said by the box
            // itself, since Wine's dialog manager does not say it.
            SendMessageW(box->hwnd_, WM_CHANGEUISTATE, MAKEWPARAM(UIS_CLEAR, UISF_HIDEFOCUS), 0);
        return IsDialogMessageW(box->hwnd_, msg) != FALSE;
    }

    static bool MovesFocus(unsigned key) {
        return key == VK_TAB || key == VK_LEFT || key == VK_RIGHT || key == VK_UP || key == VK_DOWN;
    }

    void WindowCreating(HWND handle) noexcept override { hwnd_ = handle; }

    long long HandleMessage(unsigned msg, unsigned long long wParam, long long lParam) override {
        const auto wp = static_cast<WPARAM>(wParam);
        const auto lp = static_cast<LPARAM>(lParam);
        switch (msg) {
        case WM_COMMAND: {
            const int index = LOWORD(wp) - kFirstButtonId;
            const bool ours = index >= 0 && index < static_cast<int>(buttons_.size());
            if (HIWORD(wp) == BN_SETFOCUS && ours)
                ShowAsDefault(index);
            else if (HIWORD(wp) == BN_CLICKED && ours)
                Answer(spec_.buttons[static_cast<std::size_t>(index)].answer);
            else if (HIWORD(wp) == BN_CLICKED && LOWORD(wp) == IDCANCEL)
                // Esc: no button has the id IDCANCEL, so this is the key.
                Answer(spec_.escapeAnswer);
            return 0;
        }
        case DM_GETDEFID: {
            const int focused = FocusedButton();
            const auto index =
                focused >= 0 ? static_cast<std::size_t>(focused) : spec_.defaultButton;
            return MAKELONG(kFirstButtonId + static_cast<int>(index), DC_HASDEFID);
        }
        case WM_NEXTDLGCTL:
            // The dialog manager asks a window that is no dialog to move the
            // focus (the arrows): to the control given, or to the next or
            // previous tab stop.
            if (HWND next = LOWORD(lp) ? reinterpret_cast<HWND>(wp)
                                       : GetNextDlgTabItem(hwnd_, GetFocus(), wp != 0))
                SetFocus(next);
            return 0;
        case WM_ACTIVATE:
            // The focus goes to the default button as the box becomes active,
            // before anything can see the box without it.
            if (LOWORD(wp) != WA_INACTIVE && !buttons_.empty()) {
                const int focused = FocusedButton();
                SetFocus(buttons_[focused >= 0 ? static_cast<std::size_t>(focused)
                                               : spec_.defaultButton]);
                return 0;
            }
            break;
        case WM_CLOSE: // the close box and Alt+F4
            Answer(spec_.closeAnswer);
            return 0;
        case WM_CTLCOLORSTATIC:
            SetBkColor(reinterpret_cast<HDC>(wp), GetSysColor(COLOR_BTNFACE));
            return reinterpret_cast<long long>(GetSysColorBrush(COLOR_BTNFACE));
        default:
            break;
        }
        return DefWindowProcA(hwnd_, msg, wp, lp);
    }

    const BoxSpec& spec_;
    std::wstring text_;
    HWND hwnd_ = nullptr;
    OwnedFont font_; // outlives the box's window, which draws with it
    std::vector<HWND> buttons_;
    TModalResult answer_ = TModalResult::Cancel;
    bool answered_ = false;
};

} // namespace

TModalResult InformationBox(const std::string& text) {
    return Box(Describe(BoxKind::Information), WideText(text)).Run();
}
TModalResult ConfirmationBox(const std::string& text) {
    return ConfirmationBox(WideText(text));
}
TModalResult ConfirmationBox(const std::wstring& text) {
    return Box(Describe(BoxKind::Confirmation), text).Run();
}
TModalResult WarningBox(const std::string& text) {
    return Box(Describe(BoxKind::Warning), WideText(text)).Run();
}
