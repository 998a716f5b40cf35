// The application title derived from the executable's path, the closing
// period the error box adds, and what the application object leaves set.
#include "runtime/Exception.h"
#include "ui/Application.h"
#include "ui/BoxHost.h"
#include "ui/ErrorBox.h"

#include "support/BoxAnswer.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <new>
#include <stdexcept>

namespace {

struct TitleCase {
    std::string path;
    std::string title;
};

TEST(ApplicationTitle, DerivedFromTheExecutablesName) {
    const std::string longFolder = "C:\\" + std::string(40000, 'd') + "\\";
    const TitleCase cases[] = {
        {"C:\\Games\\SETUP.EXE", "Setup"},
        {"C:\\Games\\my.mod.tool.exe", "my"},
        {"C:\\Games\\Dezadur", "Dezadur"},
        {"C:\\Games\\QuorlDezadur.exe", "Quorldezadur"},
        {"C:\\Games\\.hidden.exe", ""},
        {"C:\\Games\\.", ""},
        {"C:\\some.folder\\Name.exe", "Name"},
        {"Plain.exe", "Plain"},
        {"C:\\Games\\X.exe", "X"},
        // A path far beyond any fixed buffer still gives the file's name.
        {longFolder + "LONGNAME.EXE", "Longname"},
        // Characters of the code page stay what they are (no OEM
        // conversion): only their case changes after the first.
        {"C:\\Spiele\\\xC9\xC9LAN.exe", "\xC9\xE9lan"},
        {"C:\\Spiele\\caf\xC9.exe", "caf\xE9"},
    };
    for (const TitleCase& c : cases)
        EXPECT_EQ(TitleFromExecutablePath(c.path), c.title) << c.path.substr(0, 60);
}

TEST(ApplicationTitle, IsTheRunningExecutablesName) {
    TApplication app;
    char path[32768];
    const DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
    ASSERT_GT(n, 0u);
    EXPECT_EQ(app.Title(), TitleFromExecutablePath(path));
    EXPECT_EQ(app.Title(), "qd_ui_tests");
    // The title is the hidden owner window's text, read back from it.
    char text[256] = {};
    GetWindowTextA(static_cast<HWND>(app.Handle()), text, sizeof text);
    EXPECT_STREQ(text, "qd_ui_tests");
}

// A constructor that raises runs no destructor: what the application sets of
// itself must be set only once nothing can fail, or everything that asks for
// the application afterwards would use freed memory.
TEST(ApplicationObject, IsTheApplicationAndBoxHostOnlyWhileItExists) {
    {
        // Every window this thread makes is refused while hooked.
        struct Hook {
            HHOOK handle = SetWindowsHookExA(
                WH_CBT,
                [](int code, WPARAM wp, LPARAM lp) -> LRESULT {
                    return code == HCBT_CREATEWND ? 1 : CallNextHookEx(nullptr, code, wp, lp);
                },
                nullptr, GetCurrentThreadId());
            ~Hook() { UnhookWindowsHookEx(handle); }
        } refuse;
        ASSERT_NE(refuse.handle, nullptr);
        EXPECT_THROW(TApplication failed, EOSError);
        EXPECT_EQ(Application, nullptr);
        EXPECT_EQ(BoxHost(), nullptr);
    }
    {
        TApplication app;
        EXPECT_EQ(Application, &app);
        EXPECT_EQ(BoxHost(), &app);
    }
    EXPECT_EQ(Application, nullptr);
    EXPECT_EQ(BoxHost(), nullptr);
}

TEST(ErrorBoxText, AddsAPeriodOnlyAfterCharactersAboveThePeriod) {
    const std::pair<std::string, std::string> cases[] = {
        {"Stream read error", "Stream read error."},
        {"Is it?", "Is it?."},
        {"code 103", "code 103."},
        {"ends in a colon:", "ends in a colon:."},
        {"caf\xE9", "caf\xE9."},
        {"done.", "done."},
        {"gr8!", "gr8!"},
        {"patcher))))", "patcher))))"},
        {"comma,", "comma,"},
        {"dash-", "dash-"},
        {"quote\"", "quote\""},
        {"apostrophe'", "apostrophe'"},
        {"blank ", "blank "},
        {"line\n", "line\n"},
        {"", ""},
    };
    for (const auto& [message, shown] : cases)
        EXPECT_EQ(ErrorBoxText(message), shown) << message;
}

// A failure met before the application object exists, or after it is gone,
// reads as it would with one: the platform's text, not the C++ library's.
TEST(ErrorBoxText, IsThePlatformsTextWithoutAnApplication) {
    ASSERT_EQ(Application, nullptr);
    const std::bad_alloc outOfMemory;
    const Exception ours("The file is held by another program");
    const std::runtime_error other("plain failure");
    const std::pair<const std::exception*, std::string> cases[] = {
        {&outOfMemory, "Out of memory."},
        {&ours, "The file is held by another program."},
        {&other, "plain failure."},
    };
    for (const auto& [failure, shown] : cases) {
        qdtest::ErrorBoxAnswerer answer;
        ShowFailureInErrorBox(failure);
        const auto seen = answer.Finish();
        ASSERT_EQ(seen.size(), 1u) << shown;
        EXPECT_EQ(seen[0].message, shown);
    }
}

} // namespace
