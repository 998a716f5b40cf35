// A target typed with characters the code page cannot spell exactly, as a
// person's keyboard enters them (real input through the program's loop):
// the field keeps them, the box asks about the name as typed, and the create
// refuses it as the system refuses a name it cannot take, naming it as typed
// in the error box. Nothing is written, above all not under the look-alike
// name that a best-fit conversion would give (a fullwidth solidus or a yen
// sign read as a folder separator). A letter the code page has works.

#include "Unit2.h"
#include "installer/InstallerFixture.h"
#include "runtime/SysError.h"
#include "support/BoxAnswer.h"
#include "support/Program.h"
#include "ui/Button.h"
#include "ui/Edit.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

using namespace qdtest;

namespace {

std::wstring Wide(const std::string& text) {
    const int n =
        MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
    return out;
}

// Each UTF-16 unit of `text` typed as a character with no key of its own
// (VK_PACKET), the way an input method or the character map enters it.
void TypeCharacters(const std::wstring& text) {
    std::vector<INPUT> input;
    for (wchar_t unit : text) {
        for (DWORD up : {DWORD{0}, DWORD{KEYEVENTF_KEYUP}}) {
            INPUT i{};
            i.type = INPUT_KEYBOARD;
            i.ki.wScan = static_cast<WORD>(unit);
            i.ki.dwFlags = KEYEVENTF_UNICODE | up;
            input.push_back(i);
        }
    }
    ASSERT_EQ(SendInput(static_cast<UINT>(input.size()), input.data(), sizeof(INPUT)),
              input.size());
}

// Everything in the folder and its subfolders, as names relative to it.
void ListInto(const std::wstring& folder, const std::wstring& prefix,
              std::vector<std::wstring>& out) {
    WIN32_FIND_DATAW found{};
    const HANDLE h = FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (h == INVALID_HANDLE_VALUE)
        return;
    do {
        const std::wstring name = found.cFileName;
        if (name == L"." || name == L"..")
            continue;
        out.push_back(prefix + name);
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            ListInto(folder + L"\\" + name, prefix + name + L"\\", out);
    } while (FindNextFileW(h, &found));
    FindClose(h);
}

std::vector<std::wstring> Listing(const std::wstring& folder) {
    std::vector<std::wstring> out;
    ListInto(folder, L"", out);
    return out;
}

// A path the code page spells, in its 8-bit form.
std::string Narrow(const std::wstring& text) {
    const int n = WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()),
                                      nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), out.data(), n,
                        nullptr, nullptr);
    return out;
}

std::wstring FullPath(const std::wstring& path) {
    wchar_t buffer[1024];
    const DWORD n = GetFullPathNameW(path.c_str(), 1024, buffer, nullptr);
    return n > 0 && n < 1024 ? std::wstring(buffer, n) : path;
}

TEST_F(InstallerTest, ATypedTargetIsNeverWrittenUnderAnotherName) {
    const struct {
        const char* what;
        UINT codePage;         // the code page the case is about
        const wchar_t* name;   // typed after the test's folder and a backslash
        const wchar_t* folder; // made first in the test's folder, or null
        bool written;          // true: the code page spells it, and it is written
    } cases[] = {
        {"Greek letters (best fit: z_Oa.uti)", 1252, L"z_\u03a9\u03b1.uti", nullptr, false},
        {"a fullwidth solidus (best fit: a folder separator)", 1252, L"sub\uff0fz.uti", L"sub",
         false},
        {"a fullwidth full stop (best fit: a_antipoison.uti)", 1252, L"a_antipoison\uff0euti",
         nullptr, false},
        {"a letter the code page has", 1252, L"caf\u00e9.uti", nullptr, true},
        {"a yen sign (best fit: a backslash)", 932, L"sub\u00a5z.uti", L"sub", false},
        {"a won sign (best fit: a backslash)", 949, L"sub\u20a9z.uti", L"sub", false},
    };
    const std::wstring folder = Wide(dir.Path());
    const std::wstring reason = Wide(SysErrorMessage(ERROR_INVALID_NAME));
    Form2->Show();
    ASSERT_TRUE(PumpUntil([] { return GetActiveWindow() == Form2->Handle(); }, 2000));
    int tried = 0;
    for (const auto& c : cases) {
        if (c.codePage != GetACP())
            continue;
        SCOPED_TRACE(c.what);
        ++tried;
        if (c.folder) {
            ASSERT_TRUE(CreateDirectoryW((folder + L"\\" + c.folder).c_str(), nullptr));
        }
        const std::vector<std::wstring> before = Listing(folder);
        const std::wstring target = folder + L"\\" + c.name;

        Form2->Edit1->SetFocus();
        Form2->Edit1->SelectAll();
        TypeCharacters(target);
        EXPECT_TRUE(PumpUntil([&] { return Form2->Edit1->WideText() == target; }, 3000))
            << "the field does not hold what was typed";

        BoxAnswerer confirm(BoxReply::Button, "OK");
        ErrorBoxAnswerer errors;
        SendMessageA(Form2->Button1->Handle(), BM_CLICK, 0, 0);
        const std::vector<BoxSeen> prompts = confirm.Finish(), failures = errors.Finish();
        ASSERT_EQ(prompts.size(), 1u);
        EXPECT_EQ(prompts[0].wideMessage, L"Copy a_antipoison.uti to " + target + L"?");

        if (c.written) {
            EXPECT_TRUE(failures.empty()) << failures[0].message;
            EXPECT_TRUE(ReadBytes(Narrow(target)) == shipped);
        } else {
            ASSERT_EQ(failures.size(), 1u);
            const std::wstring message =
                L"Cannot create file \"" + FullPath(target) + L"\". " + reason;
            // The error box closes a text that ends above "." with one.
            EXPECT_EQ(failures[0].wideMessage, message + (message.back() > L'.' ? L"." : L""));
            EXPECT_EQ(Listing(folder), before) << "something was written";
        }
        EXPECT_TRUE(ReadBytes(InstallSource()) == shipped);
    }
    if (tried == 0)
        GTEST_SKIP() << "no case is about code page " << GetACP();
}

} // namespace
