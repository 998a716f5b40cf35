#include "support/HeldByAnotherProcess.h"

#include <cstdint>

namespace qdtest {

HeldByAnotherProcess::HeldByAnotherProcess(const std::string& path, DWORD access, DWORD share) {
    const std::string tag = std::to_string(GetCurrentProcessId()) + "-" +
                            std::to_string(GetTickCount64()) + "-" +
                            std::to_string(reinterpret_cast<std::uintptr_t>(this));
    const std::string readyName = "qd-hold-ready-" + tag, quitName = "qd-hold-quit-" + tag;
    ready_.Reset(CreateEventA(nullptr, TRUE, FALSE, readyName.c_str()));
    quit_.Reset(CreateEventA(nullptr, TRUE, FALSE, quitName.c_str()));
    // Should the test process die first, the job takes the helper with it.
    job_.Reset(CreateJobObjectA(nullptr, nullptr));
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (job_)
        SetInformationJobObject(job_.Get(), JobObjectExtendedLimitInformation, &limits,
                                sizeof limits);

    char self[MAX_PATH];
    const DWORD length = GetModuleFileNameA(nullptr, self, MAX_PATH);
    std::string helper(self, length);
    helper = helper.substr(0, helper.find_last_of('\\') + 1) + kHoldFileProgram;
    std::string commandLine = "\"" + helper + "\" \"" + path + "\" " + std::to_string(access) +
                              " " + std::to_string(share) + " " + readyName + " " + quitName;
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessA(helper.c_str(), commandLine.data(), nullptr, nullptr, FALSE,
                        CREATE_NO_WINDOW, nullptr, nullptr, &startup, &process))
        return;
    process_.Reset(process.hProcess);
    CloseHandle(process.hThread);
    if (job_)
        AssignProcessToJobObject(job_.Get(), process_.Get());
    const HANDLE waitFor[] = {ready_.Get(), process_.Get()};
    holding_ = WaitForMultipleObjects(2, waitFor, FALSE, 10000) == WAIT_OBJECT_0;
}

HeldByAnotherProcess::~HeldByAnotherProcess() {
    if (process_) {
        SetEvent(quit_.Get());
        if (WaitForSingleObject(process_.Get(), 10000) != WAIT_OBJECT_0)
            TerminateProcess(process_.Get(), 1);
        WaitForSingleObject(process_.Get(), 5000);
    }
}

bool NobodyHolds(const std::string& path) {
    const HANDLE h = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                 OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    CloseHandle(h);
    return true;
}

} // namespace qdtest
