#pragma once
// Answers the system's own message boxes (the application's error box and
// the start-up failure box) that one thread opens: records caption and text,
// then presses OK the way a person would.

#include <windows.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct SystemBoxSeen {
    std::string caption;
    std::string text;
    bool ownerDisabled = false; // was every other window of the program disabled?
};

class SystemBoxWatcher {
public:
    SystemBoxWatcher();
    ~SystemBoxWatcher();
    SystemBoxWatcher(const SystemBoxWatcher&) = delete;
    SystemBoxWatcher& operator=(const SystemBoxWatcher&) = delete;

    std::vector<SystemBoxSeen> Seen();
    std::vector<SystemBoxSeen> Finish();

private:
    void Watch();
    const DWORD threadId_;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::vector<SystemBoxSeen> seen_;
    std::thread watcher_;
};
