#pragma once
// What the tests need to know about the system they run on. Windows is the
// target; Wine is where most runs happen. Where the two differ, a test asserts
// what Windows documents and accepts Wine's way only under Wine, and says
// which of the two it expected (NoteBranch), so that a report can tell them
// apart.
//
// Free of GoogleTest, so that a test program without it (tests/entry) can
// use it too.

#include <string>

namespace qdtest {

// Whether the process runs under Wine: ntdll, loaded in every process, then
// exports wine_get_version. Nothing is loaded to find out.
bool UnderWine();

// One line on stdout, flushed at once:
//   [  BRANCH  ] wine: <what>     or     [  BRANCH  ] windows: <what>
// `what` says what was expected on that branch; line breaks in it become
// blanks, so that it stays one line.
void NoteBranch(const std::string& what);

// A committed file of the source tree, by its path relative to the source
// root with forward slashes ("assets/buttonbar.bmp"): from the folder
// "fixtures" beside the test program when there is one (laid out the same way
// below it, "fixtures\assets\buttonbar.bmp"), otherwise below `sourceRoot`,
// the source root as the build saw it.
std::string FixturePath(const std::string& relative, const std::string& sourceRoot);

// Under Wine: whether a DLL of this name (without ".dll") beside the program
// is loaded in place of Wine's own, that is whether the process's DLL
// overrides (WINEDLLOVERRIDES, then the registry's for this program and for
// all) name it native first. Always true elsewhere: Windows searches the
// program's folder for any DLL that is not a known DLL.
bool NativeDllPreferred(const std::string& name);

// Whether a loaded comctl32.dll at `path` is the system's own: System32's
// copy, or on Windows also the same library's side-by-side copy in
// %SystemRoot%\WinSxS (a folder of the common-controls assembly), where
// Windows may map a program's plain load of it. Says which branch it took.
bool IsSystemCommonControls(const std::wstring& path);

// "" when `window` (an HWND) has the foreground, asked for if it has not, so
// that real key input (SendInput) reaches it; otherwise why the input would
// go to another program, and how to give the run the foreground. Windows lets
// a process take the foreground only under the rules of SetForegroundWindow;
// Wine gives it at once.
std::string ForegroundMissing(void* window);

// "" when the screen has the density the stored layouts were made for
// (96 dots per inch, 100 %); otherwise why a test of stored pixel sizes
// cannot hold, and how to give it that screen.
std::string StoredDensityMissing();

} // namespace qdtest
