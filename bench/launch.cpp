// qd_bench_launch: starts programs and watches them from outside, under the
// same wineserver and desktop, for the benchmark script.
//
//   qd_bench_launch startup <rounds> <warm-up rounds> <exe>...
//       Per round, each program in turn (interleaved, the order turning by
//       one each round): the time from
//       CreateProcess to its first visible top-level window of at least
//       64 x 64 pixels ("visible"), and to that window's thread answering a
//       sent WM_NULL ("ready", the message loop runs). The window is then
//       closed with WM_CLOSE and the process waited for.
//       Prints: startup <exe index> <round> <visible ms> <ready ms>
//   qd_bench_launch switch <rounds> <warm-up rounds> <exe>...
//       Per round, each program in turn (interleaved, the order turning by
//       one each round): starts it, waits for
//       its main window and loop, clicks "Install Mod" (a posted BM_CLICK),
//       waits for the box that opens and its loop, lets it settle, then
//       presses the box's "OK" (a posted BM_CLICK) and takes the time from
//       just before that press until a visible window titled as the
//       installer window is there ("visible"), and until its thread answers a
//       sent WM_NULL ("ready"). The process is then ended.
//       Prints: switch <exe index> <round> <visible ms> <ready ms>
//   qd_bench_launch memory <exe> [--install]
//       Starts the program, waits for its window and for the process to be
//       idle, lets it settle, and reads PROCESS_MEMORY_COUNTERS_EX with
//       GetProcessMemoryInfo. With --install it then clicks "Install Mod" (a
//       posted BM_CLICK), answers the box that opens with its "OK" button,
//       waits for the installer window, and reads them again. After each
//       reading it waits for one line on its standard input, so that the
//       caller can look at the process from the host at that moment.
//       Prints: memory <window> <PrivateUsage> <WorkingSetSize> <PagefileUsage>
//       (PrivateUsage and PagefileUsage are the same figure on Windows; Wine
//       8 leaves PrivateUsage at 0 for another process and fills only
//       PagefileUsage.)
//   qd_bench_launch resource <exe> <bitmap name>
//       Prints: resource <bytes of that RT_BITMAP resource in the file>
//   qd_bench_launch keepalive
//       A hidden window and a message loop, until it is ended: keeps the
//       Wine desktop alive between the measured programs.
//
// Exit codes: 0 done, 1 a step failed (message on stderr), 2 bad arguments.

#include "Clock.h"

#define PSAPI_VERSION 2 // GetProcessMemoryInfo is K32GetProcessMemoryInfo in kernel32
#include <windows.h>
#include <psapi.h>
#include <shellapi.h>

#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <string>
#include <vector>

namespace {

constexpr DWORD kWindowTimeoutMs = 30000;
constexpr const wchar_t* kInstallerCaption = L"Ok, the installer... ";

// Milliseconds.
double Now() {
    return ClockSeconds() * 1000.0;
}

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "qd_bench_launch: %s (error %lu)\n", what, GetLastError());
    std::exit(1);
}

struct Child {
    PROCESS_INFORMATION pi{};
    ~Child() {
        if (pi.hProcess) {
            if (WaitForSingleObject(pi.hProcess, 0) == WAIT_TIMEOUT) {
                TerminateProcess(pi.hProcess, 1);
                WaitForSingleObject(pi.hProcess, 10000);
            }
            CloseHandle(pi.hThread);
            CloseHandle(pi.hProcess);
        }
    }
};

// Starts `exe` in its own folder, with no window-show flags of ours.
void Start(const std::wstring& exe, Child& child) {
    std::wstring folder = exe.substr(0, exe.find_last_of(L"\\/") + 1);
    std::wstring commandLine = L"\"" + exe + L"\"";
    STARTUPINFOW si{};
    si.cb = sizeof si;
    if (!CreateProcessW(exe.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        folder.empty() ? nullptr : folder.c_str(), &si, &child.pi))
        Fail("CreateProcess failed");
}

struct Match {
    DWORD pid;
    const wchar_t* caption; // nullptr: any
    HWND except;
    HWND found;
};

BOOL CALLBACK FindWindowOf(HWND h, LPARAM lp) {
    auto* m = reinterpret_cast<Match*>(lp);
    DWORD pid = 0;
    GetWindowThreadProcessId(h, &pid);
    if (pid != m->pid || h == m->except || !IsWindowVisible(h))
        return TRUE;
    RECT r{};
    GetWindowRect(h, &r);
    if (r.right - r.left < 64 || r.bottom - r.top < 64)
        return TRUE; // the program's zero-size taskbar owner, for one
    if (m->caption) {
        wchar_t text[256] = {};
        InternalGetWindowText(h, text, 256);
        if (std::wcscmp(text, m->caption) != 0)
            return TRUE;
    }
    m->found = h;
    return FALSE;
}

// Polls every millisecond for a visible top-level window of the process.
HWND WaitWindow(const Child& child, const wchar_t* caption = nullptr, HWND except = nullptr) {
    const double start = Now();
    for (;;) {
        Match m{child.pi.dwProcessId, caption, except, nullptr};
        EnumWindows(FindWindowOf, reinterpret_cast<LPARAM>(&m));
        if (m.found)
            return m.found;
        if (WaitForSingleObject(child.pi.hProcess, 0) == WAIT_OBJECT_0)
            Fail("the program ended before it showed a window");
        if (Now() - start > kWindowTimeoutMs)
            Fail("no window within the time limit");
        Sleep(1);
    }
}

void WaitReady(HWND h) {
    DWORD_PTR result = 0;
    if (!SendMessageTimeoutW(h, WM_NULL, 0, 0, SMTO_NORMAL, kWindowTimeoutMs, &result))
        Fail("the window did not answer");
}

void CloseAndWait(Child& child, HWND h) {
    PostMessageW(h, WM_CLOSE, 0, 0);
    if (WaitForSingleObject(child.pi.hProcess, 10000) != WAIT_OBJECT_0) {
        TerminateProcess(child.pi.hProcess, 1);
        WaitForSingleObject(child.pi.hProcess, 10000);
    }
}

HWND ChildWithText(HWND parent, const wchar_t* text) {
    struct Ctx {
        const wchar_t* text;
        HWND found;
    } ctx{text, nullptr};
    EnumChildWindows(
        parent,
        [](HWND h, LPARAM lp) -> BOOL {
            auto* c = reinterpret_cast<Ctx*>(lp);
            wchar_t buf[256] = {};
            InternalGetWindowText(h, buf, 256);
            if (std::wcscmp(buf, c->text) == 0) {
                c->found = h;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&ctx));
    return ctx.found;
}

void Settle(const Child& child) {
    WaitForInputIdle(child.pi.hProcess, kWindowTimeoutMs);
    Sleep(1500);
}

void PrintMemory(const char* window, const Child& child) {
    PROCESS_MEMORY_COUNTERS_EX pmc{};
    pmc.cb = sizeof pmc;
    if (!GetProcessMemoryInfo(child.pi.hProcess, reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&pmc),
                              sizeof pmc))
        Fail("GetProcessMemoryInfo failed");
    std::printf("memory %s %llu %llu %llu\n", window,
                static_cast<unsigned long long>(pmc.PrivateUsage),
                static_cast<unsigned long long>(pmc.WorkingSetSize),
                static_cast<unsigned long long>(pmc.PagefileUsage));
    std::fflush(stdout);
    // The caller may look at the process now; it answers with one line.
    char line[64];
    if (!std::fgets(line, sizeof line, stdin))
        Fail("no answer on standard input");
}

// Which program goes k-th in a round. The rounds run in cycles of `count`
// rounds (twice that for an odd count) whose orders form a Williams design:
// over a cycle each program starts as often in each place of a round, and
// comes right after each other program as often, so that what a start leaves
// behind for the next one (the previous process's teardown, the shell's
// taskbar work) falls on all of them alike. Turning one order round by round
// would not do that: each program would nearly always follow the same one.
std::size_t InTurn(int round, std::size_t k, std::size_t count) {
    const int n = static_cast<int>(count);
    const int cycle = n % 2 ? 2 * n : n;
    const int r = (round % cycle + cycle) % cycle;
    // The first order: 0, 1, n-1, 2, n-2, ...; the others add r to it, and
    // for an odd count the second half of the cycle runs them backwards.
    const int j = r < n ? static_cast<int>(k) : n - 1 - static_cast<int>(k);
    const int first = j % 2 ? (j + 1) / 2 : (n - j / 2) % n;
    return static_cast<std::size_t>((first + r % n) % n);
}

// A timed launch: from its start to the window visible, and to its loop
// answering.
struct Times {
    double visible, ready;
};

// Rounds of `measure` (one launch of a program, timed) for each program in
// turn; the rounds from 0 on are printed as "<kind> <exe index> <round>
// <visible ms> <ready ms>".
template <class Measure>
int Rounds(const char* kind, int rounds, int warmup, const std::vector<std::wstring>& exes,
           Measure measure) {
    for (int round = -warmup; round < rounds; ++round) {
        for (std::size_t k = 0; k < exes.size(); ++k) {
            const std::size_t i = InTurn(round, k, exes.size());
            const Times t = measure(exes[i]);
            if (round >= 0) {
                std::printf("%s %zu %d %.3f %.3f\n", kind, i, round, t.visible, t.ready);
                std::fflush(stdout);
            }
        }
    }
    return 0;
}

int Startup(int rounds, int warmup, const std::vector<std::wstring>& exes) {
    return Rounds("startup", rounds, warmup, exes, [](const std::wstring& exe) {
        Child child;
        const double t0 = Now();
        Start(exe, child);
        HWND h = WaitWindow(child);
        const double visible = Now() - t0;
        WaitReady(h);
        const double ready = Now() - t0;
        CloseAndWait(child, h);
        return Times{visible, ready};
    });
}

// Clicks "Install Mod" on the main window and gives the "OK" button of the
// box that opens.
HWND OpenInstallBox(const Child& child, HWND main) {
    HWND button = ChildWithText(main, L"Install Mod");
    if (!button)
        Fail("no \"Install Mod\" button");
    // Posted, not sent: the click opens a modal box.
    PostMessageW(button, BM_CLICK, 0, 0);
    HWND box = WaitWindow(child, nullptr, main);
    HWND ok = nullptr;
    for (int i = 0; i < 1000 && !(ok = ChildWithText(box, L"OK")); ++i)
        Sleep(1);
    if (!ok)
        Fail("the box has no \"OK\" button");
    return ok;
}

// The program may be left without a visible window (only the installer
// window was shown, and closing it only hides it): end it outright.
void End(Child& child) {
    TerminateProcess(child.pi.hProcess, 0);
    WaitForSingleObject(child.pi.hProcess, 10000);
}

int Switch(int rounds, int warmup, const std::vector<std::wstring>& exes) {
    return Rounds("switch", rounds, warmup, exes, [](const std::wstring& exe) {
        Child child;
        Start(exe, child);
        HWND main = WaitWindow(child);
        WaitReady(main);
        HWND ok = OpenInstallBox(child, main);
        // The box's loop runs and its first paint is done: only the switch
        // is timed.
        WaitReady(ok);
        Sleep(200);
        const double t0 = Now();
        PostMessageW(ok, BM_CLICK, 0, 0);
        HWND installer = WaitWindow(child, kInstallerCaption);
        const double visible = Now() - t0;
        WaitReady(installer);
        const double ready = Now() - t0;
        End(child);
        return Times{visible, ready};
    });
}

int Memory(const std::wstring& exe, bool install) {
    Child child;
    Start(exe, child);
    HWND main = WaitWindow(child);
    Settle(child);
    PrintMemory("main", child);
    if (install) {
        PostMessageW(OpenInstallBox(child, main), BM_CLICK, 0, 0);
        WaitWindow(child, kInstallerCaption);
        Settle(child);
        PrintMemory("installer", child);
    }
    End(child);
    return 0;
}

int Resource(const std::wstring& exe, const std::wstring& name) {
    HMODULE module = LoadLibraryExW(exe.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (!module)
        Fail("cannot load the executable as data");
    HRSRC res = FindResourceW(module, name.c_str(), MAKEINTRESOURCEW(2) /* RT_BITMAP */);
    if (!res)
        Fail("no such bitmap resource");
    std::printf("resource %lu\n", SizeofResource(module, res));
    FreeLibrary(module);
    return 0;
}

int KeepAlive() {
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"QdBenchKeepAlive";
    if (!RegisterClassW(&wc) || !CreateWindowW(wc.lpszClassName, L"qd-bench-keepalive", WS_POPUP, 0,
                                               0, 1, 1, nullptr, nullptr, wc.hInstance, nullptr))
        Fail("cannot create the keep-alive window");
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0)
        DispatchMessageW(&msg);
    return 0;
}

int Usage() {
    std::fputs("usage: qd_bench_launch startup|switch <rounds> <warm-up rounds> <exe>... |\n"
               "       memory <exe> [--install] | resource <exe> <bitmap name> | keepalive\n",
               stderr);
    return 2;
}

} // namespace

int main() {
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    std::vector<std::wstring> args(argv, argv + argc);
    LocalFree(argv);
    if (args.size() == 2 && args[1] == L"keepalive")
        return KeepAlive();
    if (args.size() < 3)
        return Usage();
    const std::wstring& cmd = args[1];
    if ((cmd == L"startup" || cmd == L"switch") && args.size() >= 5) {
        const int rounds = std::wcstol(args[2].c_str(), nullptr, 10);
        const int warmup = std::wcstol(args[3].c_str(), nullptr, 10);
        if (rounds < 1 || warmup < 0)
            return Usage();
        const std::vector<std::wstring> exes(args.begin() + 4, args.end());
        return cmd == L"startup" ? Startup(rounds, warmup, exes) : Switch(rounds, warmup, exes);
    }
    if (cmd == L"memory" && (args.size() == 3 || (args.size() == 4 && args[3] == L"--install")))
        return Memory(args[2], args.size() == 4);
    if (cmd == L"resource" && args.size() == 4)
        return Resource(args[2], args[3]);
    return Usage();
}
