#pragma once
// A push button. A click (mouse, Space, or Enter while it has the focus) runs
// OnClick. A button is neither the form's default nor its cancel button.

#include "ui/Control.h"

class TButton : public TWinControl {
  public:
    QD_CLASS_NAME(TButton)
    explicit TButton(TComponent* AOwner);

    TNotifyEvent OnClick;
    void Click();

    bool TakeKey(unsigned key) override;
    void CommandNotify(unsigned code) override;

    static const PropertyTable& ClassProperties();
    const PropertyTable& Properties() const override { return ClassProperties(); }

  protected:
    CreateParams GetCreateParams() override;
};
