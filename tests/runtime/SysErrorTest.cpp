#include "runtime/SysError.h"

#include <gtest/gtest.h>
#include <windows.h>

namespace {

bool IsTrimmed(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '.';
}

std::string RawSystemText(DWORD code) {
    char buffer[4096];
    const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr, code, 0, buffer, sizeof buffer, nullptr);
    return std::string(buffer, length);
}

} // namespace

// The text is the system's own, cut only at its end: what was removed is
// nothing but blanks, line breaks and periods, and none of them is left.
TEST(SysErrorMessage, IsTheSystemTextWithoutTrailingPunctuation) {
    for (DWORD code : {ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND, ERROR_ACCESS_DENIED,
                       ERROR_SHARING_VIOLATION, ERROR_INVALID_PARAMETER, ERROR_DISK_FULL}) {
        SCOPED_TRACE(code);
        const std::string raw = RawSystemText(code);
        ASSERT_FALSE(raw.empty()) << "the system has no text for this code";
        const std::string text = SysErrorMessage(code);
        ASSERT_FALSE(text.empty());
        EXPECT_FALSE(IsTrimmed(text.back())) << '"' << text << '"';
        ASSERT_EQ(raw.compare(0, text.size(), text), 0) << '"' << text << "\" vs \"" << raw << '"';
        for (char c : raw.substr(text.size()))
            EXPECT_TRUE(IsTrimmed(c)) << "removed a '" << c << "' from \"" << raw << '"';
    }
}

// A text with an insert must come back with the insert as written, not fail.
TEST(SysErrorMessage, KeepsInsertsOfTextsThatHaveThem) {
    for (DWORD code : {ERROR_BAD_EXE_FORMAT, ERROR_MR_MID_NOT_FOUND, ERROR_DLL_INIT_FAILED}) {
        const std::string raw = RawSystemText(code);
        if (raw.find("%1") == std::string::npos)
            continue;
        const std::string text = SysErrorMessage(code);
        EXPECT_NE(text.find("%1"), std::string::npos) << code << ": \"" << text << '"';
        return;
    }
    GTEST_SKIP() << "this system has no text with an insert among the codes tried; nothing to "
                    "provide, the case holds only where one of them has a %1";
}

TEST(SysErrorMessage, IsEmptyForACodeWithoutText) {
    EXPECT_EQ(SysErrorMessage(0x2000FFFFul), "");
}
