// Test programs of the install action read the data file from beside the
// executable, and change, shorten, delete and hold it. So each run gets a
// folder of its own: main() copies the test program, quorldata\a_antipoison.uti,
// an untouched copy of it (shipped-a_antipoison.uti), the file-holding
// helper (qd_hold_file.exe, see HeldByAnotherProcess.h) and, when it lies
// beside the program, the planted DLL (see Staged.h) into a fresh
// temporary folder, runs that copy with the same arguments, hands back its
// exit code and removes the folder. The copy knows itself by kStagedFlag.
//
// This main() takes the place of gtest_main's (the linker pulls an archive
// member only for a symbol still missing). Staged programs stand on the GUI
// layer: the copy runs its tests as GuiMain.cpp does.

#include "runtime/Owned.h"
#include "support/GuiTests.h"
#include "support/HeldByAnotherProcess.h"
#include "support/Staged.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

namespace fs = std::filesystem;

namespace {

constexpr const char* kStagedFlag = "--qd-staged";

// The command line after the program's own name, as typed.
std::string ArgumentsAfterProgramName() {
    const char* p = GetCommandLineA();
    if (*p == '"') {
        ++p;
        while (*p && *p != '"')
            ++p;
        if (*p)
            ++p;
    } else {
        while (*p && *p != ' ' && *p != '\t')
            ++p;
    }
    return p;
}

// Removes a folder with everything in it, read-only files included.
void RemoveTree(const fs::path& folder) {
    std::error_code ec;
    for (const auto& entry : fs::recursive_directory_iterator(folder, ec))
        SetFileAttributesA(entry.path().string().c_str(), FILE_ATTRIBUTE_NORMAL);
    fs::remove_all(folder, ec);
}

int RunStaged() {
    char module[MAX_PATH * 4];
    const DWORD length = GetModuleFileNameA(nullptr, module, sizeof module);
    const fs::path program = std::string(module, length);
    const fs::path from = program.parent_path();
    const fs::path folder =
        fs::temp_directory_path() / ("qd-staged-" + std::to_string(GetCurrentProcessId()) + "-" +
                                     std::to_string(GetTickCount64()));
    std::error_code ec;
    fs::create_directories(folder / qdtest::kDataFolder, ec);
    const fs::path data = from / qdtest::kDataFolder / qdtest::kDataFileName;
    for (const auto& [source, target] :
         {std::pair{program, folder / program.filename()},
          std::pair{data, folder / qdtest::kDataFolder / qdtest::kDataFileName},
          std::pair{data, folder / qdtest::kShippedCopyName},
          std::pair{from / qdtest::kHoldFileProgram, folder / qdtest::kHoldFileProgram}}) {
        if (!ec)
            fs::copy_file(source, target, ec);
        if (ec) {
            std::fprintf(stderr, "cannot stage %s: %s\n", source.string().c_str(),
                         ec.message().c_str());
            fs::remove_all(folder, ec);
            return 1;
        }
    }

    const fs::path planted = from / qdtest::kPlantedComctl32Name;
    if (!ec && fs::exists(planted, ec))
        fs::copy_file(planted, folder / qdtest::kPlantedComctl32Name, ec);
    if (ec) {
        std::fprintf(stderr, "cannot stage %s: %s\n", planted.string().c_str(),
                     ec.message().c_str());
        fs::remove_all(folder, ec);
        return 1;
    }

    // The copy dies with this process, should this one be ended first.
    const OwnedKernelHandle job{CreateJobObjectA(nullptr, nullptr)};
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (job)
        SetInformationJobObject(job.Get(), JobObjectExtendedLimitInformation, &limits,
                                sizeof limits);

    const std::string staged = (folder / program.filename()).string();
    std::string commandLine =
        "\"" + staged + "\"" + ArgumentsAfterProgramName() + " " + kStagedFlag;
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    for (HANDLE h : {startup.hStdInput, startup.hStdOutput, startup.hStdError})
        if (h && h != INVALID_HANDLE_VALUE)
            SetHandleInformation(h, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
    PROCESS_INFORMATION process{};
    DWORD exitCode = 1;
    if (CreateProcessA(staged.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                       nullptr, &startup, &process)) {
        const OwnedKernelHandle processHandle{process.hProcess}, thread{process.hThread};
        if (job)
            AssignProcessToJobObject(job.Get(), process.hProcess);
        WaitForSingleObject(process.hProcess, INFINITE);
        GetExitCodeProcess(process.hProcess, &exitCode);
    } else {
        std::fprintf(stderr, "cannot start %s (%lu)\n", staged.c_str(), GetLastError());
    }
    RemoveTree(folder);
    return static_cast<int>(exitCode);
}

} // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], kStagedFlag) != 0)
            continue;
        for (int j = i; j + 1 < argc; ++j)
            argv[j] = argv[j + 1];
        --argc;
        return qdtest::RunGuiTests(argc, argv);
    }
    return RunStaged();
}
