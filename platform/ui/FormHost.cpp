/*
 * Supplies the host that any form falls back to when its owner is no host: no owner window, no
 * icons, and every notice ignored.
 */
#include "ui/FormHost.h"

namespace {

class TBareFormHost final : public TFormHost {
  public:
    HWND__* OwnerWindow() const noexcept override { return nullptr; }
    HICON__* BigIcon() const noexcept override { return nullptr; }
    HICON__* SmallIcon() const noexcept override { return nullptr; }
    const char* IconName() const noexcept override { return ""; }
    void FormVisibilityChanged() override {}
    void FormActivated(TForm*) override {}
    void FormMinimized(TForm*) override {}
    void FormDestroyed(TForm*) override {}
    // False: the form hides itself on a close.
    bool CloseForm(TForm*) override { return false; }
    // False: the form's window minimises on its own.
    bool MinimizeFromForm() override { return false; }
    void SessionEnding() override {}
};

} // namespace

TFormHost& BareFormHost() noexcept {
    // One shared instance, made on the first call.
    static TBareFormHost host;
    return host;
}
