#include "runtime/Paths.h"

#include <gtest/gtest.h>
#include <windows.h>

#include "support/FileFixture.h"

#include <cstring>
#include <optional>
#include <string>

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

// An ASCII text in UTF-16.
std::wstring Ascii(const char* text) {
    return std::wstring(text, text + std::strlen(text));
}

// Letters of three scripts, which no single 8-bit code page spells.
const std::wstring kUnspellable = L"\u0394\u03bf\u03ba-\u041f\u0440\u043e-\u05d1\u05d3";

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
        EXPECT_EQ(ExtractFilePath(Ascii(c.path)), Ascii(c.folder)) << "in UTF-16";
    }
}

// In UTF-16 any letter keeps its folder: no unit of another character is a
// backslash (U+815C is one unit, whose low byte is 0x5C).
TEST(ExtractFilePath, KeepsEveryLetterOfAUtf16Folder) {
    const std::wstring folder = L"C:\\Users\\" + kUnspellable + L"\\\u815c\\";
    EXPECT_EQ(ExtractFilePath(folder + L"\u815c.exe"), folder);
    EXPECT_EQ(ExtractFilePath(folder + L"\\quorldata\\a.uti"), folder + L"\\quorldata\\");
}

// In Shift-JIS the second byte of a double-byte character can be 0x5C ('\').
TEST(LastPathDelimiter, SkipsTrailBytesOfDoubleByteCharacters) {
    constexpr unsigned shiftJis = 932;
    if (!IsValidCodePage(shiftJis) || !IsDBCSLeadByteEx(shiftJis, 0x95))
        GTEST_SKIP() << "code page 932 (Japanese, Shift-JIS) is not installed; add it (on Windows: "
                        "the Japanese language pack, or the supplemental fonts feature)";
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

// The UTF-16 form of a path that the code page cannot spell is resolved as
// it is, and only the result is made 8-bit.
TEST(ExpandFileName, ResolvesAUtf16PathAndGivesIts8BitForm) {
    qdtest::TempFolder temp;
    qdtest::CurrentFolder inTemp(temp.Path());
    const std::wstring base = WidePath(WithSlash(CurrentDir()));
    struct {
        std::wstring in, out;
    } cases[] = {
        {kUnspellable + L"\\\\a.uti", base + kUnspellable + L"\\a.uti"},
        {L"C:\\" + kUnspellable + L"\\x\\..\\b.uti", L"C:\\" + kUnspellable + L"\\b.uti"},
        {L"C:\\abs\\\\file.bin", L"C:\\abs\\file.bin"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(NarrowPath(c.in));
        EXPECT_EQ(ExpandFileName(c.in), NarrowPath(c.out));
    }
}

// A character a code page lacks never becomes a look-alike in the 8-bit
// form: best fit would turn a fullwidth solidus into "/", a yen or won sign
// into "\\" (932, 949) and a fullwidth full stop into ".", so that the text
// would name another folder or file. It becomes the code page's default
// character, and the conversion says it was not exact; what the code page
// has comes through exactly.
TEST(NarrowText, NeverGivesALookAlikeAndSaysWhenItWasNotExact) {
    const struct {
        unsigned codePage;
        const wchar_t* text;
        const char* narrow;
        bool exact;
    } cases[] = {
        {1252, L"z_\u03a9\u03b1.uti", "z_??.uti", false},
        {1252, L"sub\uff0fz.uti", "sub?z.uti", false},
        {1252, L"a_antipoison\uff0euti", "a_antipoison?uti", false},
        {1252, L"sub\uff3cz.uti", "sub?z.uti", false},
        {1252, L"caf\u00e9 \u00a5.uti", "caf\xe9 \xa5.uti", true},
        {1252, L"", "", true},
        {932, L"sub\u00a5z.uti", "sub?z.uti", false},
        {932, L"sub\uff0fz.uti", "sub\x81\x5ez.uti", true}, // Shift-JIS has it
        {932, L"\u65e5\u672c.uti", "\x93\xfa\x96\x7b.uti", true},
        {949, L"sub\u20a9z.uti", "sub?z.uti", false},
    };
    int tried = 0;
    for (const auto& c : cases) {
        if (!IsValidCodePage(c.codePage))
            continue;
        ++tried;
        SCOPED_TRACE(std::to_string(c.codePage) + ": " + c.narrow);
        bool exact = !c.exact;
        EXPECT_EQ(NarrowText(c.text, c.codePage, &exact), c.narrow);
        EXPECT_EQ(exact, c.exact);
    }
    EXPECT_GT(tried, 0);
}

// The path form: only a path the code page spells exactly has one.
TEST(ExactNarrowPath, IsThePathOnlyWhenTheCodePageSpellsItExactly) {
    EXPECT_EQ(ExactNarrowPath(L"C:\\dir\\file.uti"), "C:\\dir\\file.uti");
    EXPECT_EQ(ExactNarrowPath(L"C:\\dir\\" + kUnspellable + L".uti"), std::nullopt);
    if (GetACP() == 1252) {
        EXPECT_EQ(ExactNarrowPath(L"C:\\dir\uff0f..\uff0fa.uti"), std::nullopt)
            << "a fullwidth solidus, which best fit makes a separator";
    }
    EXPECT_EQ(ExactNarrowPath(std::wstring(L"C:\\a") + wchar_t(0xd800) + L".uti"), std::nullopt)
        << "a lone surrogate";
    // The look-alike form never comes back, exact or not.
    EXPECT_EQ(NarrowPath(L"C:\\" + kUnspellable).find_first_not_of("C:\\-?"), std::string::npos);
}

TEST(ExecutablePath, NamesThisTestProgram) {
    const std::string path = ExecutablePath();
    ASSERT_GT(path.size(), 3u);
    EXPECT_EQ(path[1], ':') << path;
    EXPECT_EQ(_stricmp(ExtractFileName(path).c_str(), "qd_runtime_tests.exe"), 0) << path;
    EXPECT_TRUE(qdtest::PathExists(path)) << path;
    EXPECT_TRUE(qdtest::DirectoryExists(ExtractFilePath(path)));
}

// A path that fills the buffer exactly may have been cut: the buffer must grow
// until the path fits, whatever size it starts from.
TEST(ExecutablePath, GrowsTheBufferUntilThePathFits) {
    const std::string whole = ExecutablePath();
    for (std::size_t first :
         {std::size_t{1}, std::size_t{2}, whole.size() - 1, whole.size(), whole.size() + 1})
        EXPECT_EQ(ExecutablePath(first), whole) << "first buffer of " << first;
}

// The UTF-16 path is the 8-bit one as the system keeps it (this program's
// folder is spelt in the code page), whatever size the buffer starts from.
TEST(ExecutableWidePath, IsTheExecutablePathInUtf16WhateverTheFirstBuffer) {
    const std::wstring whole = ExecutableWidePath();
    EXPECT_EQ(NarrowPath(whole), ExecutablePath());
    for (std::size_t first :
         {std::size_t{1}, std::size_t{2}, whole.size() - 1, whole.size(), whole.size() + 1})
        EXPECT_EQ(ExecutableWidePath(first), whole) << "first buffer of " << first;
}
