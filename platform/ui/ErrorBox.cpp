#include "ui/ErrorBox.h"

#include "runtime/Exception.h"
#include "runtime/Format.h"
#include "runtime/Paths.h"
#include "ui/Application.h"
#include "ui/BoxText.h"
#include "ui/ModalScope.h"
#include "ui/Win32.h"

#include <cstdint>
#include <cstdio>
#include <new>

namespace {

// The system centres its message box on the monitor of the box's owner. The
// error box's owner is the taskbar entry's window, which has no size and
// stands at the origin of the first monitor, so for the box's time it stands
// in the window that was active: in the middle of what of that window lies
// on its monitor's work area, where no other monitor can claim it. Having no
// size, it shows nothing wherever it stands; afterwards it goes back.
class OwnerOnActiveMonitor {
  public:
    explicit OwnerOnActiveMonitor(HWND owner) : owner_(owner) {
        if (!owner_ || IsIconic(owner_))
            return;
        HWND active = GetActiveWindow();
        if (!active || active == owner_)
            active = GetLastActivePopup(owner_); // the owner itself when none was
        if (!active || active == owner_)
            return;
        MONITORINFO monitor{};
        monitor.cbSize = sizeof monitor;
        if (!GetMonitorInfoA(MonitorFromWindow(active, MONITOR_DEFAULTTONEAREST), &monitor))
            return;
        RECT window{}, part = monitor.rcWork;
        if (!IsIconic(active) && GetWindowRect(active, &window))
            IntersectRect(&part, &window, &monitor.rcWork);
        if (IsRectEmpty(&part))
            part = monitor.rcWork;
        RECT from{};
        GetWindowRect(owner_, &from);
        from_ = {from.left, from.top};
        moved_ = SetWindowPos(owner_, nullptr, (part.left + part.right) / 2,
                              (part.top + part.bottom) / 2, 0, 0, kMove) != FALSE;
    }
    ~OwnerOnActiveMonitor() {
        if (moved_ && IsWindow(owner_) && !IsIconic(owner_))
            SetWindowPos(owner_, nullptr, from_.x, from_.y, 0, 0, kMove);
    }
    OwnerOnActiveMonitor(const OwnerOnActiveMonitor&) = delete;
    OwnerOnActiveMonitor& operator=(const OwnerOnActiveMonitor&) = delete;

  private:
    static constexpr UINT kMove =
        SWP_NOSIZE | SWP_NOZORDER | SWP_NOOWNERZORDER | SWP_NOACTIVATE | SWP_NOREDRAW;
    HWND owner_;
    POINT from_{};
    bool moved_ = false;
};

std::string StartupFailureText(const std::exception& e) {
    std::string module;
    try {
        module = ExtractFileName(ExecutablePath());
    } catch (...) {
        // The box says the rest all the same.
    }
    std::string kind = "Exception", message = e.what();
    const void* where = nullptr;
    if (auto* ex = dynamic_cast<const Exception*>(&e)) {
        kind = ex->ClassName();
        message = ex->Message();
        where = ex->Address();
    }
    const auto base = reinterpret_cast<std::uintptr_t>(GetModuleHandleA(nullptr));
    const auto at = reinterpret_cast<std::uintptr_t>(where);
    char offset[32];
    std::snprintf(offset, sizeof offset, "%08llX",
                  static_cast<unsigned long long>(at >= base ? at - base : at));
    return Format("Exception %s in module %s at %s.\n%s",
                  {kind, module, offset, ErrorBoxText(message)});
}

} // namespace

std::string ErrorBoxText(const std::string& message) {
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.')
        return message + ".";
    return message;
}

std::wstring ErrorBoxText(const std::wstring& message) {
    if (!message.empty() && static_cast<unsigned>(message.back()) > '.')
        return message + L".";
    return message;
}

void ShowErrorBox(const std::string& message) {
    ShowErrorBox(WideText(message));
}

// In UTF-16, so that a name as typed shows as typed.
void ShowErrorBox(const std::wstring& message) {
    ReleaseCapture();
    const std::wstring text = ErrorBoxText(message);
    const std::wstring title = WideText(Application ? Application->Title() : std::string());
    HWND owner = Application ? static_cast<HWND>(Application->Handle()) : nullptr;
    const OwnerOnActiveMonitor placed(owner);
    ModalScope scope(owner, owner);
    // Lines broken inside words too long for the system box, so that it stays
    // on the screen; the message itself is what it was.
    MessageBoxW(owner, SystemBoxText(text, owner).c_str(), title.c_str(), MB_OK | MB_ICONERROR);
    scope.Release();
    scope.RestoreFocus();
}

std::string FailureText(const std::exception* e) {
    if (auto* ex = dynamic_cast<const Exception*>(e))
        return ex->Message();
    if (dynamic_cast<const std::bad_alloc*>(e))
        return "Out of memory";
    return e ? e->what() : std::string();
}

std::wstring FailureWideText(const std::exception* e) {
    if (auto* ex = dynamic_cast<const Exception*>(e))
        return ex->WideMessage();
    return WideText(FailureText(e));
}

void ShowFailureInErrorBox(const std::exception* e) noexcept {
    try {
        if (!Application) {
            ShowErrorBox(e ? e->what() : "");
            return;
        }
        ShowErrorBox(FailureWideText(e));
        Application->FailureShown();
    } catch (...) {
        // Nothing more can be done about a failure while showing a failure.
    }
}

void ShowStartupFailure(const std::exception& e) noexcept {
    const char* const caption = "Application Error";
    const UINT style = MB_OK | MB_ICONERROR | MB_TASKMODAL;
    try {
        MessageBoxA(nullptr, StartupFailureText(e).c_str(), caption, style);
    } catch (...) {
        // No memory left for the text: the box says that much.
        MessageBoxA(nullptr, "The program failed to start.", caption, style);
    }
}
