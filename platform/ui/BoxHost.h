#pragma once
// What the program's boxes need of the program: the caption of its boxes,
// the window that owns them (the taskbar entry's window), and its message
// loop, which a box's own loop runs each message through. The application
// sets itself here for its lifetime; without a host the boxes have an empty
// caption, the active window as their owner and a plain loop of their own.

#include <string>

struct HWND__;
struct tagMSG; // MSG

class TBoxHost {
  public:
    virtual ~TBoxHost() = default;

    // A filter sees each message first (a modal box's keys); true: handled.
    using MessageFilter = bool (*)(tagMSG* msg, void* context);

    virtual const std::string& Title() const noexcept = 0;
    virtual HWND__* OwnerWindow() const noexcept = 0;
    // Runs one message the program's way; false when a quit came.
    virtual bool ProcessMessage(MessageFilter filter, void* context) = 0;
};

void SetBoxHost(TBoxHost* host) noexcept;
TBoxHost* BoxHost() noexcept;
