#pragma once
// A timer: while Enabled, with an Interval above 0, it raises OnTimer every
// Interval milliseconds. It ticks from the moment it is enabled (for a timer
// in a layout: as soon as the layout has been read) and on every message
// loop of the thread, the modal boxes' loops included. A tick's failure goes
// to the application's error box; the timer goes on.

#include "ui/Component.h"

struct HWND__;

class TTimer : public TComponent {
  public:
    QD_CLASS_NAME(TTimer)
    explicit TTimer(TComponent* AOwner);
    ~TTimer() override;

    bool Enabled() const noexcept { return enabled_; }
    void SetEnabled(bool enabled);
    unsigned Interval() const noexcept { return interval_; }
    void SetInterval(unsigned milliseconds);

    TNotifyEvent OnTimer;
    // One tick: runs OnTimer.
    void Timer();

    static const PropertyTable& ClassProperties();
    const PropertyTable& Properties() const override { return ClassProperties(); }

  private:
    void UpdateTimer();

    bool enabled_ = true;
    unsigned interval_ = 1000;
    // A message-only window of ours receives the ticks; it exists while the
    // timer runs.
    HWND__* window_ = nullptr;
};
