#include "installer/InstallerSupport.h"

#include "Copyfile.h"
#include "Unit1.h"
#include "Unit2.h"
#include "runtime/Exception.h"
#include "runtime/Paths.h"
#include "ui/Application.h"


namespace qdtest {

std::string ExecutableFolder() {
    return ExtractFilePath(ExecutablePath());
}
std::string ExecutableName() {
    return ExtractFileName(ExecutablePath());
}
std::string DataFilePath() {
    return ExecutableFolder() + "quorldata\\a_antipoison.uti";
}

bool PumpUntil(const std::function<bool()>& done, int timeoutMs) {
    const ULONGLONG end = GetTickCount64() + static_cast<ULONGLONG>(timeoutMs);
    while (!done()) {
        const ULONGLONG now = GetTickCount64();
        if (now >= end)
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

void ProgramFixture::SetUp() {
    app_ = std::make_unique<TApplication>();
    RegisterCopyFileComponent();
    Application->Initialize();
    Application->CreateForm(Form1);
    Application->CreateForm(Form2);
}

void ProgramFixture::TearDown() {
    if (app_)
        app_->Shutdown();
    app_.reset();
    Form1 = nullptr;
    Form2 = nullptr;
}

Raised RaisedBy(const std::function<void()>& action) {
    try {
        action();
    } catch (const Exception& e) {
        return {true, e.ClassName(), e.Message()};
    } catch (const std::exception& e) {
        return {true, "std::exception", e.what()};
    }
    return {};
}

} // namespace qdtest
