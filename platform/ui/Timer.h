#pragma once
// A timer: while Enabled, with an Interval above 0, it raises OnTimer every
// Interval milliseconds. It ticks from the moment it is enabled (for a timer
// in a layout: as soon as the layout has been read) and on every message
// loop of the thread, the modal boxes' loops included. A tick's failure goes
// to the application's error box; the timer goes on.

#include "ui/Component.h"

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
    // The system timer of the thread while the timer runs (0: none). Its
    // ticks come with the thread's messages and need no window.
    unsigned long long id_ = 0;
};
