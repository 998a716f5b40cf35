#pragma once
// A picture drawn on its parent's surface at its natural size from the
// control's top-left corner, clipped to the control: no stretching, centring
// or sizing to the picture. The picture is a bitmap resource of the
// executable, loaded once and drawn straight from the resource's bits.

#include "ui/Control.h"

#include <string>

class TImage : public TGraphicControl {
  public:
    QD_CLASS_NAME(TImage)
    explicit TImage(TComponent* AOwner);

    void SetPicture(const std::string& resourceName);
    int PictureWidth() const noexcept { return pictureWidth_; }
    int PictureHeight() const noexcept { return pictureHeight_; }

    void Paint(DeviceContext dc, int x, int y) override;

    static const PropertyTable& ClassProperties();
    const PropertyTable& Properties() const override { return ClassProperties(); }

  private:
    const void* info_ = nullptr; // the resource's BITMAPINFO, bits after it
    const void* bits_ = nullptr;
    int pictureWidth_ = 0, pictureHeight_ = 0;
};
