#pragma once
// The fixture of the installer window's suites: the program with both windows
// built from their layouts, the data file as shipped put back as the install
// source before each test, a temporary folder for targets, and Install run
// with its confirmation box answered.

#include "support/BoxAnswer.h"
#include "support/FileFixture.h"
#include "support/Program.h"
#include "support/Raised.h"
#include "support/Staged.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qdtest {

// The target field's text as the layout stores it.
inline const std::string kDefaultTarget =
    "C:\\Program Files\\LucasArts\\SWKotOR2\\Override\\a_antipoison.uti";

class InstallerTest : public ProgramFixture {
  protected:
    void SetUp() override {
        ProgramFixture::SetUp();
        // The data file as shipped, whatever an earlier test of this run did to it.
        shipped = ReadBytes(ShippedCopy());
        WriteBytes(InstallSource(), shipped);
    }

    struct Outcome {
        Raised raised;
        std::vector<BoxSeen> boxes;
    };

    // Runs Install with this target text, answering every box with `reply`.
    Outcome Install(const std::string& target, BoxReply reply = BoxReply::Button,
                    const std::string& button = "OK") {
        BoxAnswerer answer(reply, button);
        Outcome outcome;
        outcome.raised = RunInstall(target);
        outcome.boxes = answer.Finish();
        return outcome;
    }

    std::vector<char> shipped;
    TempFolder dir;
};

} // namespace qdtest
