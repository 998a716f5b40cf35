#pragma once
// A timer: while Enabled, with an Interval above 0, it raises OnTimer every
// Interval milliseconds, on every message loop of the thread, the modal
// boxes' loops included. It runs from its construction with what the
// constructor gives (enabled, 1000 ms) and restarts its count whenever either
// is set; a timer that a layout creates starts only once the whole layout
// has been read, with the layout's settings or, where it omits them, the
// constructor's. A tick's failure goes to the application's error box; the
// timer goes on.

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
    void Loaded() override;

  private:
    void UpdateTimer();

    bool enabled_ = true;
    unsigned interval_ = 1000;
    // The system timer of the thread while the timer runs (0: none). Its
    // ticks come with the thread's messages and need no window.
    unsigned long long id_ = 0;
};
