#pragma once
// The program in a test's own process: its application object with both
// windows built from their layouts as start-up builds them, a message pump
// with a time limit that runs messages the program's way, and the install
// action driven as a person drives it. The test program links the program's
// resources (the layouts).

#include "support/BoxAnswer.h"
#include "support/Host.h"
#include "support/Raised.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class TApplication;

namespace qdtest {

// What is on screen when the object is ready: nothing (as start-up leaves
// it, before the loop shows the main window), or the installer window alone,
// as after "Install Mod".
enum class Shown { Nothing, Installer };

// The application object with Form1 and Form2 created from their layouts;
// torn down in the shutdown order, leaving no message for whatever comes next.
class ProgramUnderTest {
  public:
    explicit ProgramUnderTest(Shown shown = Shown::Nothing);
    ~ProgramUnderTest();
    ProgramUnderTest(const ProgramUnderTest&) = delete;
    ProgramUnderTest& operator=(const ProgramUnderTest&) = delete;

  private:
    std::unique_ptr<TApplication> app_;
};

// The program for each test, made in SetUp and gone in TearDown.
class ProgramFixture : public ::testing::Test {
  protected:
    void SetUp() override { program_.emplace(); }
    void TearDown() override { program_.reset(); }

  private:
    std::optional<ProgramUnderTest> program_;
};

// Runs messages through the application's own handling (its key handling and
// the forms' windows) until `done` holds, the time is up or the program has
// ended; true when it holds.
bool PumpUntil(const std::function<bool()>& done, int timeoutMs = 3000);
void PumpFor(int milliseconds);

// Types the target into the installer window and runs Install the way a
// click does; a failure that would go to the error box is returned instead.
// The boxes are the caller's to answer.
Raised RunInstall(const std::string& target);

// A real click on Install with this target typed: the confirmation boxes
// pressed OK, the application's error boxes answered; what each showed.
struct Clicked {
    std::vector<BoxSeen> prompts, errors;
};
Clicked ClickInstall(const std::string& target);

// The install action's texts: its question, and the failures of its open of
// the source and its create of the target as it raises them.
std::string Prompt(const std::string& target);
std::string OpenErrorText(const std::string& path, DWORD code);
std::string CreateErrorText(const std::string& path, DWORD code);

} // namespace qdtest

// Skips the test, saying why and how to provide it, unless `window` has the
// foreground (asked for if it has not): activation and real input mean
// nothing while another program keeps it, as Windows may let it do.
#define QD_SKIP_WITHOUT_FOREGROUND(window)                                                         \
    do {                                                                                           \
        if (const std::string qdMissing = ::qdtest::ForegroundMissing(window); !qdMissing.empty()) \
            GTEST_SKIP() << qdMissing;                                                             \
    } while (0)
