#pragma once
// The program's application object with both windows created from their
// layouts as start-up creates them, and the installer window shown; torn down
// in the shutdown order. The install action runs through the real handler.

#include "Copyfile.h"
#include "Unit1.h"
#include "Unit2.h"
#include "hostile/HostileSupport.h"
#include "runtime/Exception.h"
#include "ui/Application.h"
#include "ui/Button.h"
#include "ui/Edit.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace qdtest {

// What the install action raised: the failure's kind and text, if any.
struct Raised {
    bool any = false;
    std::string className;
    std::string message;
    std::string Describe() const { return any ? className + ": " + message : "nothing raised"; }
};

class ProgramUnderTest {
  public:
    ProgramUnderTest() {
        app_ = std::make_unique<TApplication>();
        RegisterCopyFileComponent();
        Application->Initialize();
        Application->CreateForm(Form1);
        Application->CreateForm(Form2);
        Form1->Hide();
        Form2->Show();
    }
    ~ProgramUnderTest() {
        app_->Shutdown();
        app_.reset();
        Form1 = nullptr;
        Form2 = nullptr;
    }
    ProgramUnderTest(const ProgramUnderTest&) = delete;
    ProgramUnderTest& operator=(const ProgramUnderTest&) = delete;

    // Types the target and runs Install the way a click does; a failure that
    // would go to the error box is caught and returned.
    static Raised Install(const std::string& target) {
        Form2->Edit1->SetText(target);
        try {
            Form2->Button1Click(Form2->Button1);
        } catch (const Exception& e) {
            return {true, e.ClassName(), e.Message()};
        } catch (const std::exception& e) {
            return {true, "std::exception", e.what()};
        }
        return {};
    }

  private:
    std::unique_ptr<TApplication> app_;
};

inline std::string Prompt(const std::string& target) {
    return "Copy a_antipoison.uti to " + target + "?";
}

} // namespace qdtest
