#pragma once
// A line of text painted on its parent's surface in the form's font and text
// colour. It takes no focus and does nothing with the mouse or keys. With
// AutoSize (the default) it keeps its top-left corner and sizes itself to its
// text, so a stored width and height only hold until the text is measured.

#include "ui/Control.h"

#include <string>

class TLabel : public TGraphicControl {
  public:
    QD_CLASS_NAME(TLabel)
    explicit TLabel(TComponent* AOwner);

    const std::string& Caption() const noexcept { return caption_; }
    void SetCaption(const std::string& caption);
    bool AutoSize() const noexcept { return autoSize_; }
    void SetAutoSize(bool on);

    void Paint(DeviceContext dc, int x, int y) override;
    // The font exists only once the whole layout has been read.
    void Loaded() override;

    static const PropertyTable& ClassProperties();
    const PropertyTable& Properties() const override { return ClassProperties(); }

  private:
    void AdjustBounds();

    std::string caption_;
    bool autoSize_ = true;
};
