// A DLL planted beside the program under a system library's name: a
// comctl32.dll of ours that leaves a mark when loaded lies in the program's
// folder, which the system searches before System32 for a DLL that is not a
// known DLL (Wine is told to prefer it to its own: this program runs with
// comctl32=n,b). The installer window's gauge must get the system's common
// controls all the same. This test program has its own main, not the
// program's process entry, so the entry's restriction of the DLL search does
// not help here: the loading itself must ask for System32. Under Wine without
// that override the plant would never be taken, and the test is skipped.

#include "Unit2.h"
#include "hostile/HostileSupport.h"
#include "support/FileFixture.h"
#include "support/Host.h"
#include "support/Program.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <optional>
#include <string>

using namespace qdtest;

namespace {

// The file the process has loaded under that name, or "" when none.
std::string LoadedModulePath(const char* name) {
    const HMODULE module = GetModuleHandleA(name);
    if (!module)
        return {};
    char path[MAX_PATH * 4];
    return std::string(path, GetModuleFileNameA(module, path, sizeof path));
}

std::wstring LoadedModuleWidePath(const wchar_t* name) {
    const HMODULE module = GetModuleHandleW(name);
    if (!module)
        return {};
    wchar_t path[MAX_PATH * 4];
    return std::wstring(path, GetModuleFileNameW(module, path, MAX_PATH * 4));
}

} // namespace

TEST(HostileDllSearch, ACommonControlsLibraryBesideTheProgramIsNotLoaded) {
    if (!NativeDllPreferred("comctl32"))
        QD_HOSTILE_SKIP("Wine loads its own comctl32 whatever lies beside the program, so the "
                        "plant proves nothing; set WINEDLLOVERRIDES=comctl32=n,b for this program");
    NoteBranch(UnderWine() ? "comctl32 from System32 with comctl32=n,b in effect, as Windows "
                             "would search the program's folder first"
                           : "comctl32 from System32, not the comctl32.dll beside the program "
                             "(not a known DLL, so its folder would be searched first)");
    const std::string label = "comctl32.dll beside the program";
    const std::string planted = StagedFolder() + "comctl32.dll";
    const std::string mark = StagedFolder() + kPlantedMarkName;
    ASSERT_TRUE(CopyFileA((StagedFolder() + kPlantedComctl32Name).c_str(), planted.c_str(), FALSE))
        << "the planted DLL was not staged beside the program (" << GetLastError() << ")";
    ASSERT_FALSE(PathExists(mark));
    ASSERT_EQ(LoadedModulePath("comctl32.dll"), "") << "loaded before the windows are made";

    // The installer window shown, as after "Install Mod": its gauge is made
    // (with the planted library it would not be: the library registers no
    // window class).
    std::optional<ProgramUnderTest> program;
    const Raised built = RaisedBy([&] { program.emplace(Shown::Installer); });
    Note(label + ": installer window",
         built.any ? Shorten(built.Describe(), 160) : "shown, with its gauge");
    EXPECT_FALSE(built.any) << built.Describe();
    if (program) {
        CaseTree tree{InstallSource(), InstallSourceAsBuilt()};
        const std::string target = tree.places().override + "\\a_antipoison.uti";
        BoxAnswerer answer(BoxReply::Button, "OK");
        const Raised raised = RunInstall(target);
        answer.Finish();
        Note(label + ": install",
             raised.any ? Shorten(raised.Describe(), 160) : "copied, nothing raised");
        EXPECT_FALSE(raised.any) << raised.Describe();
        EXPECT_TRUE(ReadBytes(target) == ReadBytes(InstallSource())) << "not a copy of the source";
    }

    const std::string loaded = LoadedModulePath("comctl32.dll");
    Note(label + ": comctl32 loaded from", loaded.empty() ? "nowhere" : loaded);
    EXPECT_TRUE(IsSystemCommonControls(LoadedModuleWidePath(L"comctl32.dll"))) << loaded;
    const bool marked = PathExists(mark);
    Note(label + ": mark", marked ? "left: the planted DLL was loaded" : "none: it was not loaded");
    EXPECT_FALSE(marked) << "the planted DLL was loaded";
}
