#include "support/BoxAnswer.h"

#include "ui/MessageBoxes.h"

#include <chrono>

namespace qdtest {

namespace {

// Texts are read with a send that cannot hang the watcher if the box's thread
// stops pumping.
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

BoxAnswerer::BoxAnswerer(BoxReply reply, std::string buttonCaption,
                         std::function<void()> whileFirstOpen)
    : BoxAnswerer(BoxKind::Ours, reply, std::move(buttonCaption), std::move(whileFirstOpen)) {}

BoxAnswerer::BoxAnswerer(BoxKind kind, BoxReply reply, std::string buttonCaption,
                         std::function<void()> whileFirstOpen)
    : threadId_(GetCurrentThreadId()), kind_(kind), reply_(reply),
      buttonCaption_(std::move(buttonCaption)), whileFirstOpen_(std::move(whileFirstOpen)),
      watcher_([this] { Watch(); }) {}

BoxAnswerer::~BoxAnswerer() {
    Finish();
}

std::vector<BoxSeen> BoxAnswerer::Seen() {
    std::lock_guard<std::mutex> lock(mutex_);
    return seen_;
}

std::vector<BoxSeen> BoxAnswerer::Finish() {
    stop_ = true;
    if (watcher_.joinable())
        watcher_.join();
    return Seen();
}

void BoxAnswerer::Watch() {
    using namespace std::chrono_literals;
    HWND answered = nullptr;
    auto answeredAt = std::chrono::steady_clock::now();
    bool retried = false;
    while (!stop_) {
        std::this_thread::sleep_for(10ms);
        const HWND box =
            kind_ == BoxKind::Ours ? FindOpenBox(threadId_) : FindOpenSystemBox(threadId_);
        if (!box)
            continue;
        if (box == answered) {
            if (!retried && std::chrono::steady_clock::now() - answeredAt > 3s) {
                {
                    std::lock_guard<std::mutex> lock(mutex_);
                    seen_.back().replyIgnored = true;
                }
                CloseBox(box);
                retried = true;
            }
            continue;
        }
        // Let the box finish showing (its loop running, the focus set) before
        // it is read and answered.
        std::this_thread::sleep_for(50ms);
        BoxSeen seen{TextOf(box), BoxMessage(box), BoxButtons(box), BoxIcon(box)};
        GetWindowRect(box, &seen.frame);
        seen.othersDisabled = !OtherWindowEnabled(threadId_, box);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            seen_.push_back(std::move(seen));
        }
        if (whileFirstOpen_) {
            whileFirstOpen_();
            whileFirstOpen_ = nullptr;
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
        answered = box;
        answeredAt = std::chrono::steady_clock::now();
        retried = false;
    }
}

} // namespace qdtest
