#pragma once
// A multi-line text box. Its text is its lines, each ending in a line break.

#include "ui/Control.h"

#include <string>
#include <vector>

enum class TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };

class TMemo : public TWinControl {
  public:
    QD_CLASS_NAME(TMemo)
    explicit TMemo(TComponent* AOwner);

    void SetLines(const std::vector<std::string>& lines);
    bool ReadOnly() const noexcept { return readOnly_; }
    bool WordWrap() const noexcept { return wordWrap_; }

    bool TakeKey(unsigned key) override;
    bool ControlColors(TColor& back, TColor& text) override;
    // Only while its lines do not all fit: the system's text box then
    // scrolls them (vertically only) and takes the wheel.
    bool UsesWheel(bool horizontal) const override;

    static const PropertyTable& ClassProperties();
    const PropertyTable& Properties() const override { return ClassProperties(); }

  protected:
    CreateParams GetCreateParams() override;
    void HandleCreated() override;

  private:
    bool readOnly_ = false;
    bool wordWrap_ = true;
    TScrollStyle scrollBars_ = TScrollStyle::ssNone;
    TColor color_;
};
