#include "support/BoxAnswer.h"

#include "ui/MessageBoxes.h"

#include <gtest/gtest.h>

namespace qdtest {

namespace {

// Texts are read with a send that cannot hang the reader if the window's
// thread, another one, stops pumping.
constexpr UINT kSendTimeoutMs = 2000;

std::string ClassOf(HWND window) {
    char name[256];
    const int length = GetClassNameA(window, name, sizeof name);
    return std::string(name, length > 0 ? length : 0);
}

bool IsButton(HWND window) {
    return _stricmp(ClassOf(window).c_str(), "Button") == 0;
}

bool IsIconStatic(HWND window) {
    return _stricmp(ClassOf(window).c_str(), "Static") == 0 &&
           (GetWindowLongA(window, GWL_STYLE) & SS_TYPEMASK) == SS_ICON;
}

std::vector<HWND> Children(HWND parent) {
    std::vector<HWND> children;
    for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        children.push_back(child);
    return children;
}

std::vector<HWND> ThreadWindows(DWORD threadId) {
    std::vector<HWND> windows;
    EnumThreadWindows(
        threadId,
        [](HWND window, LPARAM into) -> BOOL {
            reinterpret_cast<std::vector<HWND>*>(into)->push_back(window);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&windows));
    return windows;
}

// The first visible top-level window of the thread of this class, or null.
HWND FindVisible(DWORD threadId, const char* className) {
    for (HWND window : ThreadWindows(threadId))
        if (IsWindowVisible(window) && ClassOf(window) == className)
            return window;
    return nullptr;
}

// Whether a visible top-level window of the thread other than `box` takes input.
bool OtherWindowEnabled(DWORD threadId, HWND box) {
    for (HWND window : ThreadWindows(threadId))
        if (window != box && IsWindowVisible(window) && IsWindowEnabled(window))
            return true;
    return false;
}

} // namespace

HWND FindOpenBox(DWORD threadId) {
    return FindVisible(threadId, kBoxWindowClass);
}

HWND FindOpenSystemBox(DWORD threadId) {
    return FindVisible(threadId, "#32770");
}

std::string TextOf(HWND window) {
    DWORD_PTR length = 0;
    if (!SendMessageTimeoutA(window, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, kSendTimeoutMs,
                             &length))
        return {};
    std::string text(length + 1, '\0');
    DWORD_PTR copied = 0;
    if (!SendMessageTimeoutA(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()),
                             SMTO_ABORTIFHUNG, kSendTimeoutMs, &copied))
        return {};
    text.resize(copied);
    return text;
}

std::string BoxMessage(HWND box) {
    std::string message;
    for (HWND child : Children(box)) {
        if (IsButton(child) || IsIconStatic(child))
            continue;
        if (!message.empty())
            message += "\n";
        message += TextOf(child);
    }
    return message;
}

std::wstring WideTextOf(HWND window) {
    DWORD_PTR length = 0;
    if (!SendMessageTimeoutW(window, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, kSendTimeoutMs,
                             &length))
        return {};
    std::wstring text(length + 1, L'\0');
    DWORD_PTR copied = 0;
    if (!SendMessageTimeoutW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()),
                             SMTO_ABORTIFHUNG, kSendTimeoutMs, &copied))
        return {};
    text.resize(copied);
    return text;
}

std::wstring BoxWideMessage(HWND box) {
    std::wstring message;
    for (HWND child : Children(box)) {
        if (IsButton(child) || IsIconStatic(child))
            continue;
        if (!message.empty())
            message += L"\n";
        message += WideTextOf(child);
    }
    return message;
}

std::vector<std::string> BoxButtons(HWND box) {
    std::vector<std::string> captions;
    for (HWND child : Children(box))
        if (IsButton(child))
            captions.push_back(TextOf(child));
    return captions;
}

HICON BoxIcon(HWND box) {
    for (HWND child : Children(box)) {
        if (!IsIconStatic(child))
            continue;
        DWORD_PTR icon = 0;
        if (SendMessageTimeoutA(child, STM_GETICON, 0, 0, SMTO_ABORTIFHUNG, kSendTimeoutMs, &icon))
            return reinterpret_cast<HICON>(icon);
    }
    return nullptr;
}

bool RunTimersUntil(const std::function<bool()>& done, int timeoutMs) {
    const ULONGLONG end = GetTickCount64() + static_cast<ULONGLONG>(timeoutMs);
    MSG msg;
    while (!done()) {
        const ULONGLONG now = GetTickCount64();
        if (now >= end)
            return false;
        if (PeekMessageA(&msg, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE))
            DispatchMessageA(&msg);
        else
            MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(end - now), QS_TIMER);
    }
    return true;
}

bool PressBoxButton(HWND box, const std::string& caption) {
    for (HWND child : Children(box)) {
        if (IsButton(child) && TextOf(child) == caption) {
            PostMessageA(child, BM_CLICK, 0, 0);
            return true;
        }
    }
    return false;
}

void PressBoxKey(HWND box, WORD virtualKey) {
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    HWND target = box;
    if (GetGUIThreadInfo(GetWindowThreadProcessId(box, nullptr), &info) && info.hwndFocus)
        target = info.hwndFocus;
    const UINT scan = MapVirtualKeyA(virtualKey, MAPVK_VK_TO_VSC);
    PostMessageA(target, WM_KEYDOWN, virtualKey, 1 | (scan << 16));
    PostMessageA(target, WM_KEYUP, virtualKey, 1 | (scan << 16) | (1u << 30) | (1u << 31));
}

void CloseBox(HWND box) {
    PostMessageA(box, WM_SYSCOMMAND, SC_CLOSE, 0);
}

namespace {

// The running answerers by their timer: a tick of one that has finished
// since finds nothing here.
std::vector<std::pair<UINT_PTR, BoxAnswerer*>>& Answerers() {
    static std::vector<std::pair<UINT_PTR, BoxAnswerer*>> answerers;
    return answerers;
}

// The loop that runs the timer runs its ticks 10 ms apart at the most.
constexpr UINT kTickMs = 10;
// How long a box may keep the keyboard from itself before it is answered all
// the same, and how long a reply has to close it.
constexpr ULONGLONG kSettleMs = 500;
constexpr ULONGLONG kReplyMs = 3000;

bool HasTheKeyboard(HWND box) {
    const HWND focus = GetFocus();
    return focus && (focus == box || IsChild(box, focus));
}

} // namespace

BoxAnswerer::BoxAnswerer(BoxReply reply, std::string buttonCaption,
                         std::function<void()> whileFirstOpen)
    : BoxAnswerer(BoxKind::Ours, reply, std::move(buttonCaption), std::move(whileFirstOpen)) {}

BoxAnswerer::BoxAnswerer(BoxKind kind, BoxReply reply, std::string buttonCaption,
                         std::function<void()> whileFirstOpen)
    : threadId_(GetCurrentThreadId()), kind_(kind), reply_(reply),
      buttonCaption_(std::move(buttonCaption)), whileFirstOpen_(std::move(whileFirstOpen)) {
    timer_ = SetTimer(nullptr, 0, kTickMs, &BoxAnswerer::Tick);
    if (timer_)
        Answerers().emplace_back(timer_, this);
    else
        ADD_FAILURE() << "no timer for the box answerer: " << GetLastError();
}

BoxAnswerer::~BoxAnswerer() {
    Finish();
}

std::vector<BoxSeen> BoxAnswerer::Finish() {
    if (timer_) {
        KillTimer(nullptr, timer_);
        auto& all = Answerers();
        for (auto it = all.begin(); it != all.end(); ++it)
            if (it->second == this) {
                all.erase(it);
                break;
            }
        timer_ = 0;
    }
    return seen_;
}

void CALLBACK BoxAnswerer::Tick(HWND, UINT, UINT_PTR timer, DWORD) {
    for (const auto& [id, answerer] : Answerers())
        if (id == timer) {
            answerer->Look();
            return;
        }
}

void BoxAnswerer::Look() {
    if (looking_)
        return;
    const HWND box = kind_ == BoxKind::Ours ? FindOpenBox(threadId_) : FindOpenSystemBox(threadId_);
    if (!box)
        return;
    const ULONGLONG now = GetTickCount64();
    if (box == answered_) {
        if (!retried_ && now - answeredAt_ > kReplyMs) {
            seen_.back().replyIgnored = true;
            CloseBox(box);
            retried_ = true;
        }
        return;
    }
    if (box != opened_) {
        opened_ = box;
        openedAt_ = now;
    }
    // The box has finished showing once it has the keyboard.
    if (!HasTheKeyboard(box) && now - openedAt_ < kSettleMs)
        return;
    looking_ = true;
    BoxSeen seen{TextOf(box), BoxMessage(box), BoxButtons(box), BoxIcon(box)};
    seen.wideMessage = BoxWideMessage(box);
    GetWindowRect(box, &seen.frame);
    seen.othersDisabled = !OtherWindowEnabled(threadId_, box);
    seen_.push_back(std::move(seen));
    if (whileFirstOpen_) {
        std::exchange(whileFirstOpen_, nullptr)();
    }
    switch (reply_) {
    case BoxReply::Button:
        if (!PressBoxButton(box, buttonCaption_))
            CloseBox(box); // no such button: the test fails on what it saw
        break;
    case BoxReply::Escape:
        PressBoxKey(box, VK_ESCAPE);
        break;
    case BoxReply::Enter:
        PressBoxKey(box, VK_RETURN);
        break;
    case BoxReply::CloseBox:
        CloseBox(box);
        break;
    }
    answered_ = box;
    answeredAt_ = GetTickCount64();
    retried_ = false;
    looking_ = false;
}

} // namespace qdtest
