#pragma once
// What the installer-window and control tests share: the program's
// application object and both windows, created as start-up creates them;
// a message pump with a time limit that runs messages the program's way; the
// box answerers and the file holder of tests/support; and where the data file
// lies.

#include "support/BoxAnswer.h"
#include "support/HeldByAnotherProcess.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class TApplication;

namespace qdtest {

// Beside the staged test program (see StagedMain.cpp): an untouched copy of
// the shipped data file, and the helper that holds a file.
inline constexpr const char* kShippedCopyName = "shipped-a_antipoison.uti";

// The running program's folder (with its trailing backslash) and file name.
std::string ExecutableFolder();
std::string ExecutableName();
// The source the install action reads: the folder above + quorldata\a_antipoison.uti.
std::string DataFilePath();

// Runs messages through the application's own handling (its key handling
// and the forms' windows) until `done` holds or the time is up; true when it
// holds.
bool PumpUntil(const std::function<bool()>& done, int timeoutMs);
void PumpFor(int milliseconds);

// The application object with Form1 and Form2 created from their layouts,
// hidden, as start-up does; torn down in the shutdown order.
class ProgramFixture : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

  private:
    std::unique_ptr<TApplication> app_;
};

// What a piece of code raised: the failure's class and message, if any.
struct Raised {
    bool any = false;
    std::string className;
    std::string message;
};
Raised RaisedBy(const std::function<void()>& action);

} // namespace qdtest
