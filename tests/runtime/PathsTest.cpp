#include "runtime/Paths.h"

#include <gtest/gtest.h>
#include <windows.h>

#include "support/FileFixture.h"

namespace {

struct SplitCase {
    const char* path;
    const char* folder;
    const char* name;
};

std::string CurrentDir() {
    char buffer[MAX_PATH * 4];
    const DWORD length = GetCurrentDirectoryA(sizeof buffer, buffer);
    return std::string(buffer, length);
}

std::string WithSlash(std::string folder) {
    if (folder.empty() || folder.back() != '\\')
        folder += '\\';
    return folder;
}

} // namespace

TEST(ExtractFilePathAndName, SplitAtTheLastBackslashOrColon) {
    const SplitCase cases[] = {
        {"C:\\Program Files\\Game\\a.uti", "C:\\Program Files\\Game\\", "a.uti"},
        {"C:name.txt", "C:", "name.txt"},
        {"name.txt", "", "name.txt"},
        {"", "", ""},
        {"C:\\folder\\", "C:\\folder\\", ""},
        {"C:\\app\\\\quorldata\\a.uti", "C:\\app\\\\quorldata\\", "a.uti"},
        {"C:\\app\\\\", "C:\\app\\\\", ""},
        {"\\quorldata\\a_antipoison.uti", "\\quorldata\\", "a_antipoison.uti"},
        {"\\\\server\\share\\f", "\\\\server\\share\\", "f"},
        {"dir\\x:y", "dir\\x:", "y"},   // the colon comes after the last backslash
        {"a/b/c.txt", "", "a/b/c.txt"}, // a forward slash does not split
        {"100%\\%s.txt", "100%\\", "%s.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(ExtractFilePath(c.path), c.folder);
        EXPECT_EQ(ExtractFileName(c.path), c.name);
    }
}

// In Shift-JIS the second byte of a double-byte character can be 0x5C ('\').
TEST(LastPathDelimiter, SkipsTrailBytesOfDoubleByteCharacters) {
    constexpr unsigned shiftJis = 932;
    if (!IsValidCodePage(shiftJis) || !IsDBCSLeadByteEx(shiftJis, 0x95))
        GTEST_SKIP() << "code page 932 is not installed";
    const std::string path = "C:\\dir\\\x95\x5c.txt"; // "\x95\x5c" is one character
    EXPECT_EQ(LastPathDelimiter(path, shiftJis), 6u);
    EXPECT_EQ(LastPathDelimiter(path, 1252), 8u);
    EXPECT_EQ(LastPathDelimiter("\x95\x5c", shiftJis), std::string::npos);
}

TEST(ExpandFileName, ResolvesAgainstTheCurrentFolder) {
    qdtest::TempFolder temp;
    CreateDirectoryA((temp / "sub").c_str(), nullptr);
    qdtest::CurrentFolder inTemp(temp / "sub");
    const std::string base = WithSlash(CurrentDir());           // as the system spells it
    const std::string parent = base.substr(0, base.size() - 4); // drop "sub\"
    std::string longName;
    for (int i = 0; i < 12; ++i)
        longName += std::string(99, 'a' + i) + "\\";
    longName += "f.bin";
    struct {
        std::string in, out;
    } cases[] = {
        {"a.txt", base + "a.txt"},
        {"x\\..\\b\\\\c.txt", base + "b\\c.txt"},
        {"..\\y.txt", parent + "y.txt"},
        {".\\100%s%d.txt", base + "100%s%d.txt"},
        {"C:\\abs\\\\file.bin", "C:\\abs\\file.bin"},
        {longName, base + longName}, // longer than MAX_PATH: the buffer grows
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in.substr(0, 40));
        EXPECT_EQ(ExpandFileName(c.in), c.out);
    }
}

TEST(ExecutablePath, NamesThisTestProgram) {
    const std::string path = ExecutablePath();
    ASSERT_GT(path.size(), 3u);
    EXPECT_EQ(path[1], ':') << path;
    EXPECT_EQ(_stricmp(ExtractFileName(path).c_str(), "qd_runtime_tests.exe"), 0) << path;
    EXPECT_TRUE(qdtest::PathExists(path)) << path;
    EXPECT_TRUE(DirectoryExists(ExtractFilePath(path)));
}

// A path that fills the buffer exactly may have been cut: the buffer must grow
// until the path fits, whatever size it starts from.
TEST(ExecutablePath, GrowsTheBufferUntilThePathFits) {
    const std::string whole = ExecutablePath();
    for (std::size_t first :
         {std::size_t{1}, std::size_t{2}, whole.size() - 1, whole.size(), whole.size() + 1})
        EXPECT_EQ(ExecutablePath(first), whole) << "first buffer of " << first;
}
