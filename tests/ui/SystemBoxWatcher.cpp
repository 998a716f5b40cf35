/*
 * Answers the standard dialog boxes that the constructing thread opens, from a thread of its own.
 * Every 15 ms Watch enumerates that thread's visible top-level windows, records a newly seen box
 * under mutex_ and posts a press of its OK. Seen copies the records at any time; Finish, also run
 * by the destructor, stops and joins the thread first.
 */
#include "SystemBoxWatcher.h"

#include <chrono>

namespace {

std::string Text(HWND w) {
    char buffer[4096] = {};
    GetWindowTextA(w, buffer, sizeof buffer);
    return buffer;
}

std::string Class(HWND w) {
    char buffer[64] = {};
    GetClassNameA(w, buffer, sizeof buffer);
    return buffer;
}

struct Search {
    HWND box = nullptr;
    bool othersEnabled = false;
};

BOOL CALLBACK Find(HWND w, LPARAM p) {
    auto* s = reinterpret_cast<Search*>(p);
    if (!IsWindowVisible(w))
        return TRUE;
    // With several visible boxes open, the last one enumerated wins.
    if (Class(w) == "#32770")
        s->box = w;
    else if (IsWindowEnabled(w))
        s->othersEnabled = true;
    return TRUE;
}

BOOL CALLBACK FindText(HWND w, LPARAM p) {
    auto* text = reinterpret_cast<std::string*>(p);
    if (Class(w) == "Static" || Class(w) == "STATIC") {
        const std::string t = Text(w);
        if (!t.empty())
            *text = t;
    }
    return TRUE;
}

BOOL CALLBACK FindOk(HWND w, LPARAM p) {
    if ((Class(w) == "Button" || Class(w) == "BUTTON") && Text(w) == "OK") {
        *reinterpret_cast<HWND*>(p) = w;
        return FALSE;
    }
    return TRUE;
}

} // namespace

// watcher_ is declared last, so the thread starts only after threadId_, stop_, mutex_ and seen_
// exist.
SystemBoxWatcher::SystemBoxWatcher()
    : threadId_(GetCurrentThreadId()), watcher_([this] { Watch(); }) {}

SystemBoxWatcher::~SystemBoxWatcher() { Finish(); }

std::vector<SystemBoxSeen> SystemBoxWatcher::Seen() {
    std::lock_guard<std::mutex> lock(mutex_);
    return seen_;
}

std::vector<SystemBoxSeen> SystemBoxWatcher::Finish() {
    // Joining before the copy means no record can arrive after it.
    stop_ = true;
    if (watcher_.joinable())
        watcher_.join();
    return Seen();
}

void SystemBoxWatcher::Watch() {
    HWND answered = nullptr;
    while (!stop_) {
        Search s;
        EnumThreadWindows(threadId_, Find, reinterpret_cast<LPARAM>(&s));
        // answered keeps a box that is still closing from being recorded again on later polls.
        if (s.box && s.box != answered) {
            SystemBoxSeen seen;
            seen.caption = Text(s.box);
            EnumChildWindows(s.box, FindText, reinterpret_cast<LPARAM>(&seen.text));
            seen.ownerDisabled = !s.othersEnabled;
            HWND ok = nullptr;
            EnumChildWindows(s.box, FindOk, reinterpret_cast<LPARAM>(&ok));
            {
                std::lock_guard<std::mutex> lock(mutex_);
                seen_.push_back(seen);
            }
            answered = s.box;
            // Posting returns at once instead of waiting for the box's thread to handle the click.
            if (ok)
                PostMessageA(ok, BM_CLICK, 0, 0);
            else
                PostMessageA(s.box, WM_COMMAND, IDOK, 0);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(15));
    }
}
