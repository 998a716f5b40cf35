#include "support/Program.h"

#include "ProgramSteps.h"
#include "Unit1.h"
#include "Unit2.h"
#include "runtime/Format.h"
#include "runtime/Paths.h"
#include "runtime/SysError.h"
#include "ui/Application.h"
#include "ui/Button.h"
#include "ui/Edit.h"

namespace qdtest {

ProgramUnderTest::ProgramUnderTest(Shown shown) : app_(std::make_unique<TApplication>()) {
    CreateProgramWindows();
    if (shown == Shown::Installer) {
        Form1->Hide();
        Form2->Show();
    }
}

ProgramUnderTest::~ProgramUnderTest() {
    app_->Shutdown();
    app_.reset();
    Form1 = nullptr;
    Form2 = nullptr;
    // A quit message left behind would end the next test's loop at once.
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
        ;
}

bool PumpUntil(const std::function<bool()>& done, int timeoutMs) {
    const ULONGLONG end = GetTickCount64() + static_cast<ULONGLONG>(timeoutMs);
    while (!done()) {
        const ULONGLONG now = GetTickCount64();
        // After the quit the program's own loop ends: nothing more comes.
        if (now >= end || Application->Terminated())
            return false;
        MSG msg;
        if (PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE))
            Application->ProcessMessage();
        else
            MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(end - now),
                                      QS_ALLINPUT);
    }
    return true;
}

void PumpFor(int milliseconds) {
    PumpUntil([] { return false; }, milliseconds);
}

Raised RunInstall(const std::string& target) {
    Form2->Edit1->SetText(target);
    return RaisedBy([] { Form2->Button1Click(Form2->Button1); });
}

Clicked ClickInstall(const std::string& target) {
    Form2->Edit1->SetText(target);
    BoxAnswerer confirm(BoxReply::Button, "OK");
    ErrorBoxAnswerer errors;
    SendMessageA(Form2->Button1->Handle(), BM_CLICK, 0, 0);
    return {confirm.Finish(), errors.Finish()};
}

std::string Prompt(const std::string& target) {
    return "Copy a_antipoison.uti to " + target + "?";
}

std::string OpenErrorText(const std::string& path, DWORD code) {
    return Format("Cannot open file \"%s\". %s", {ExpandFileName(path), SysErrorMessage(code)});
}

std::string CreateErrorText(const std::string& path, DWORD code) {
    return Format("Cannot create file \"%s\". %s", {ExpandFileName(path), SysErrorMessage(code)});
}

} // namespace qdtest
