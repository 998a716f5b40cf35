#pragma once
// Another process (qd_hold_file, beside the test program) that holds a file
// open with the given access and sharing until the object goes, a failing
// test included. By default it reads and writes and shares with nobody.

#include "runtime/Owned.h"

#include <windows.h>

#include <string>

namespace qdtest {

inline constexpr const char* kHoldFileProgram = "qd_hold_file.exe";

class HeldByAnotherProcess {
  public:
    explicit HeldByAnotherProcess(const std::string& path,
                                  DWORD access = GENERIC_READ | GENERIC_WRITE, DWORD share = 0);
    ~HeldByAnotherProcess();
    HeldByAnotherProcess(const HeldByAnotherProcess&) = delete;
    HeldByAnotherProcess& operator=(const HeldByAnotherProcess&) = delete;

    // The helper opened the file and holds it now.
    bool Holding() const { return holding_; }

  private:
    // The job goes last: closing it ends the helper, should it still run.
    OwnedKernelHandle job_, ready_, quit_, process_;
    bool holding_ = false;
};

// Nobody holds the file any more: it opens for reading and writing shared
// with nobody.
bool NobodyHolds(const std::string& path);

} // namespace qdtest
