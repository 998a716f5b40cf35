#pragma once
// A horizontal progress bar: the system's own (its common-controls class),
// drawn as the system draws it, in segments unless Smooth, and known as a
// progress bar to screen readers and automation tools. The position stays
// within Min..Max (0..100 by default). It is not a tab stop and does nothing
// with the mouse or keys.

#include "ui/Control.h"

class TProgressBar : public TWinControl {
  public:
    QD_CLASS_NAME(TProgressBar)
    explicit TProgressBar(TComponent* AOwner);

    int Min() const noexcept { return min_; }
    int Max() const noexcept { return max_; }
    void SetRange(int min, int max);
    // Read back from the control once it exists: what it shows.
    int Position() const;
    void SetPosition(int position); // clamped to Min..Max
    bool Smooth() const noexcept { return smooth_; }

    static const PropertyTable& ClassProperties();
    const PropertyTable& Properties() const override { return ClassProperties(); }

  protected:
    CreateParams GetCreateParams() override;
    void HandleCreated() override;

  private:
    int Clamped(int position) const;

    int min_ = 0, max_ = 100, position_ = 0;
    bool smooth_ = false;
};
