#include "ui/WindowBinding.h"

#include "ui/FailureBoundary.h"

#include <unordered_map>

namespace {
// The windows bound to an object of ours, each with the object it was bound
// to. A lookup asks nothing of the system's server. A window of our own
// classes is bound and unbound by our own window procedure, which sees its
// WM_NCCREATE and its WM_NCDESTROY: the map alone holds it exactly. A control
// of a system class can go without our knowing (with its parent, or by
// another hand), so it is also tagged with its object in its user data,
// which the system keeps in the process (a window's long values are read
// from memory the process maps, on Windows and under Wine): a destroyed
// window reads 0, and a window made later under the same handle value reads
// what its own maker stored there, never the object bound before. Windows
// belong to the thread that made them, and ours to the one GUI thread, which
// alone binds and looks up.
struct Binding {
    TMessageHandler* handler;
    bool tagged; // a system control, tagged in its user data
};

std::unordered_map<HWND, Binding>& Bound() {
    static std::unordered_map<HWND, Binding> bound;
    return bound;
}
} // namespace

TMessageHandler* HandlerOf(HWND hwnd) noexcept {
    if (!hwnd)
        return nullptr;
    auto& bound = Bound();
    const auto it = bound.find(hwnd);
    if (it == bound.end())
        return nullptr;
    const Binding& b = it->second;
    if (b.tagged &&
        reinterpret_cast<TMessageHandler*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA)) != b.handler) {
        bound.erase(it); // the window went without its object's knowing
        return nullptr;
    }
    return b.handler;
}

void BindHandler(HWND hwnd, TMessageHandler* handler) {
    Bound()[hwnd] = Binding{handler, true};
    SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(handler));
}

void UnbindHandler(HWND hwnd) noexcept {
    // The map alone decides: a tag left behind finds nothing once the entry
    // is gone, and the window is destroyed next in every case.
    Bound().erase(hwnd);
}

LRESULT CALLBACK HandlerWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* handler = static_cast<TMessageHandler*>(
            reinterpret_cast<const CREATESTRUCTA*>(lParam)->lpCreateParams);
        if (handler) {
            try {
                Bound()[hwnd] = Binding{handler, false};
            } catch (...) {
                return FALSE; // out of memory: the window is not made
            }
            handler->WindowCreating(hwnd);
        }
    }
    TMessageHandler* handler = HandlerOf(hwnd);
    if (!handler)
        return DefWindowProcA(hwnd, message, wParam, lParam);
    if (message == WM_NCDESTROY)
        UnbindHandler(hwnd); // nothing reaches the object after this one
    LRESULT result = 0;
    Guarded([&] {
        result = static_cast<LRESULT>(handler->HandleMessage(
            message, static_cast<unsigned long long>(wParam), static_cast<long long>(lParam)));
    });
    return result;
}
