#pragma once
// A single-line edit field. It has no length limit. When it takes the focus
// other than by a mouse click (Tab, its form becoming active again, a box
// closing), its whole text is selected. Enter and Esc do nothing in it, so
// they press no button of the form. A hidden field is never shown and never
// takes the focus. It keeps every character typed into it (WideText), also
// those the code page cannot spell.

#include "ui/Control.h"

class TEdit : public TWinControl {
  public:
    QD_CLASS_NAME(TEdit)
    explicit TEdit(TComponent* AOwner);

    void SelectAll();
    // The selection as the system holds it (start and length in characters).
    int SelStart() const;
    int SelLength() const;

    void DoEnter() override;
    bool TakeKey(unsigned key) override;
    void CommandNotify(unsigned code) override;

    static const PropertyTable& ClassProperties();
    const PropertyTable& Properties() const override { return ClassProperties(); }

  protected:
    CreateParams GetCreateParams() override;
    void HandleCreated() override;
};
