// test-runner: runs the test programs of the test archive on the system it
// stands on, each test by itself with its time limit, and writes
// test-report.txt beside itself: the system's facts that the tests depend
// on, each test's verdict with the branch it took, the whole output of every
// failure, and one last line "N passed, N failed, N skipped". Exit code 0
// only when nothing failed. run-tests.cmd starts it.
//
//   test-runner [/full-drive X:] [/only TEXT] [/list FILE] [/report FILE] [/nopause]
//
// /full-drive X:  the disk-full cases run on drive X:, a small drive that
//                 they may fill (QD_FULL_DRIVE, QD_REQUIRE_FULL_DRIVE)
// /only TEXT      only the tests whose name holds TEXT
// /list FILE      another list of programs than tests.txt beside the runner
// /report FILE    another report than test-report.txt beside the runner
// /nopause        no "press Enter" at the end; without it the runner waits
//                 for Enter when it has a console of its own (opened by a
//                 double-click, the window would close before it is read)
//
// It writes only its report and, under %TEMP%, one folder for the run that
// the tests get as their TEMP and TMP and that it removes at the end. The
// test programs see the runner's environment without any QD_ setting of the
// caller's: what a run tests is what its options say.

#include "runner/RunnerCore.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <ctime>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using namespace qdrunner;

namespace {

// ------------------------------------------------------------ text

std::string Utf8(const std::wstring& text) {
    if (text.empty())
        return {};
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                         nullptr, 0, nullptr, nullptr);
    std::string out(size, '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size,
                        nullptr, nullptr);
    return out;
}

std::wstring Wide(const std::string& text, UINT codePage = CP_UTF8) {
    if (text.empty())
        return {};
    const int size =
        MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(size, L'\0');
    MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), out.data(), size);
    return out;
}

// What a test program printed: 8-bit text in the system's code page.
std::string ProgramText(const std::string& bytes) {
    return Utf8(Wide(bytes, CP_ACP));
}

std::string Seconds(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f s", seconds);
    return text;
}

std::string Colour(DWORD colour) {
    char text[32];
    std::snprintf(text, sizeof text, "%u %u %u", GetRValue(colour), GetGValue(colour),
                  GetBValue(colour));
    return text;
}

// The console shows wide text as written; a pipe or file gets UTF-8.
void Say(const std::string& text) {
    const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD mode = 0, written = 0;
    if (GetConsoleMode(out, &mode)) {
        const std::wstring wide = Wide(text);
        WriteConsoleW(out, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
    } else {
        WriteFile(out, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    }
}

// ------------------------------------------------------------ files

struct Handle {
    HANDLE h = nullptr;
    explicit Handle(HANDLE handle = nullptr)
        : h(handle == INVALID_HANDLE_VALUE ? nullptr : handle) {}
    ~Handle() {
        if (h)
            CloseHandle(h);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
};

std::wstring ModuleFolder() {
    std::wstring path(32768, L'\0');
    path.resize(GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size())));
    return path.substr(0, path.find_last_of(L'\\') + 1);
}

bool ReadWhole(const std::wstring& path, std::string& bytes) {
    Handle file{CreateFileW(path.c_str(), GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)};
    if (!file.h)
        return false;
    bytes.clear();
    char buffer[65536];
    DWORD got = 0;
    while (ReadFile(file.h, buffer, sizeof buffer, &got, nullptr) && got > 0)
        bytes.append(buffer, got);
    return true;
}

// Removes a folder and everything in it, read-only files too; true when it
// is gone.
bool RemoveTree(const std::wstring& folder) {
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = found.cFileName;
            if (name == L"." || name == L"..")
                continue;
            const std::wstring path = folder + L"\\" + name;
            if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
                !(found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
                RemoveTree(path);
            } else {
                SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
                if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                    RemoveDirectoryW(path.c_str());
                else
                    DeleteFileW(path.c_str());
            }
        } while (FindNextFileW(search, &found));
        FindClose(search);
    }
    SetFileAttributesW(folder.c_str(), FILE_ATTRIBUTE_DIRECTORY);
    return RemoveDirectoryW(folder.c_str()) || GetLastError() == ERROR_FILE_NOT_FOUND ||
           GetLastError() == ERROR_PATH_NOT_FOUND;
}

// ------------------------------------------------------------ the system

template <typename F> F SystemFunction(const wchar_t* module, const char* name) {
    // Only modules every process has loaded already: nothing is searched for.
    const HMODULE loaded = GetModuleHandleW(module);
    return loaded ? reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(loaded, name)))
                  : nullptr;
}

// Wine's version, or "" on Windows.
std::string WineVersion() {
    using Get = const char*(__cdecl*)();
    const auto get = SystemFunction<Get>(L"ntdll.dll", "wine_get_version");
    return get ? get() : "";
}

std::string RegistryText(const wchar_t* name) {
    wchar_t value[256];
    DWORD size = sizeof value;
    if (RegGetValueW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion", name,
                     RRF_RT_REG_SZ, nullptr, value, &size) != ERROR_SUCCESS)
        return {};
    return Utf8(value);
}

DWORD RegistryNumber(const wchar_t* name) {
    DWORD value = 0, size = sizeof value;
    if (RegGetValueW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion", name,
                     RRF_RT_REG_DWORD, nullptr, &value, &size) != ERROR_SUCCESS)
        return 0;
    return value;
}

std::string WindowsVersion() {
    // GetVersionEx lies to a program without a manifest that names the
    // system; the kernel's own call does not.
    struct Version {
        ULONG size, major, minor, build, platform;
        WCHAR service[128];
    } version{};
    version.size = sizeof version;
    using Get = LONG(WINAPI*)(Version*);
    const auto get = SystemFunction<Get>(L"ntdll.dll", "RtlGetVersion");
    std::string text = "Windows";
    if (get && get(&version) == 0) {
        char numbers[64];
        std::snprintf(numbers, sizeof numbers, " %lu.%lu, build %lu", version.major, version.minor,
                      version.build);
        text += numbers;
        if (const DWORD revision = RegistryNumber(L"UBR"))
            text += "." + std::to_string(revision);
    }
    const std::string product = RegistryText(L"ProductName");
    const std::string release = RegistryText(L"DisplayVersion");
    if (!product.empty())
        text += " (" + product + (release.empty() ? "" : " " + release) + ")";
    return text;
}

std::string UserFacts() {
    wchar_t name[256];
    DWORD size = 256;
    std::string text = GetUserNameW(name, &size) ? Utf8(name) : "(unknown)";
    BYTE sid[SECURITY_MAX_SID_SIZE];
    DWORD sidSize = sizeof sid;
    BOOL member = FALSE;
    if (CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, sid, &sidSize) &&
        CheckTokenMembership(nullptr, sid, &member))
        text += member ? ", an elevated administrator" : ", not an elevated administrator";
    HANDLE token = nullptr;
    if (OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
        TOKEN_ELEVATION_TYPE type{};
        DWORD got = 0;
        if (GetTokenInformation(token, TokenElevationType, &type, sizeof type, &got))
            text += type == TokenElevationTypeLimited ? " (an administrator's limited token)"
                    : type == TokenElevationTypeFull  ? " (an administrator's full token)"
                                                      : " (a standard user's token)";
        CloseHandle(token);
    }
    return text;
}

std::vector<std::string> SystemFacts(bool underWine, int unawareDpi) {
    std::vector<std::string> facts;
    const auto add = [&](const std::string& label, const std::string& value) {
        std::string line = label + ":";
        line.resize(std::max<std::size_t>(line.size() + 1, 15), ' ');
        facts.push_back(line + value);
    };
    if (underWine)
        add("System", "Wine " + WineVersion() + ", which reports " + WindowsVersion());
    else
        add("System", WindowsVersion());
    add("Branch", underWine ? "Wine: where Windows documents otherwise, a test accepts Wine's way "
                              "and says so in a \"branch: wine:\" line under its verdict"
                            : "Windows: every test asserts what Windows documents; a test that "
                              "checks a difference says so in a \"branch: windows:\" line");
    add("User", UserFacts());
    char codePages[96];
    std::snprintf(codePages, sizeof codePages, "ANSI %u, OEM %u", GetACP(), GetOEMCP());
    wchar_t locale[LOCALE_NAME_MAX_LENGTH] = L"";
    GetUserDefaultLocaleName(locale, LOCALE_NAME_MAX_LENGTH);
    add("Code pages", std::string(codePages) + "; locale " + Utf8(locale));

    RECT work{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    const HDC screen = GetDC(nullptr);
    const int dpiX = GetDeviceCaps(screen, LOGPIXELSX), dpiY = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    char text[512];
    std::snprintf(text, sizeof text,
                  "%d x %d, %d monitor(s); work area of the primary (%ld,%ld)-(%ld,%ld)",
                  GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN),
                  GetSystemMetrics(SM_CMONITORS), work.left, work.top, work.right, work.bottom);
    add("Screen", text);
    std::snprintf(text, sizeof text, "%d x %d (%d %%); a program not marked dpi-aware sees %d",
                  dpiX, dpiY, dpiY * 100 / 96, unawareDpi);
    add("Dpi", text);

    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) {
        std::snprintf(text, sizeof text,
                      "SPI_GETNONCLIENTMETRICS: iBorderWidth %d, iPaddedBorderWidth %d, "
                      "iCaptionWidth %d, iCaptionHeight %d, iSmCaptionHeight %d, iMenuHeight %d, "
                      "iScrollWidth %d, iScrollHeight %d; caption font %s %ld",
                      metrics.iBorderWidth, metrics.iPaddedBorderWidth, metrics.iCaptionWidth,
                      metrics.iCaptionHeight, metrics.iSmCaptionHeight, metrics.iMenuHeight,
                      metrics.iScrollWidth, metrics.iScrollHeight,
                      Utf8(metrics.lfCaptionFont.lfFaceName).c_str(),
                      metrics.lfCaptionFont.lfHeight);
    } else {
        std::snprintf(text, sizeof text, "SPI_GETNONCLIENTMETRICS failed (%lu)", GetLastError());
    }
    add("Frame", text);
    std::snprintf(text, sizeof text,
                  "SM_CXPADDEDBORDER %d, SM_CXSIZEFRAME %d, SM_CYSIZEFRAME %d, "
                  "SM_CXFIXEDFRAME %d, SM_CXBORDER %d, SM_CYCAPTION %d, SM_CXVSCROLL %d, "
                  "SM_CYHSCROLL %d (this runner is marked for the same subsystem version as "
                  "the program, which decides how Windows reports these)",
                  GetSystemMetrics(SM_CXPADDEDBORDER), GetSystemMetrics(SM_CXSIZEFRAME),
                  GetSystemMetrics(SM_CYSIZEFRAME), GetSystemMetrics(SM_CXFIXEDFRAME),
                  GetSystemMetrics(SM_CXBORDER), GetSystemMetrics(SM_CYCAPTION),
                  GetSystemMetrics(SM_CXVSCROLL), GetSystemMetrics(SM_CYHSCROLL));
    add("Metrics", text);

    static const struct {
        int index;
        const char* name;
    } colours[] = {{COLOR_BTNFACE, "button face"},     {COLOR_BTNTEXT, "button text"},
                   {COLOR_WINDOW, "window"},           {COLOR_WINDOWTEXT, "window text"},
                   {COLOR_HIGHLIGHT, "highlight"},     {COLOR_HIGHLIGHTTEXT, "highlight text"},
                   {COLOR_BTNSHADOW, "button shadow"}, {COLOR_BTNHIGHLIGHT, "button highlight"},
                   {COLOR_GRAYTEXT, "grey text"},      {COLOR_3DDKSHADOW, "dark shadow"}};
    std::string list;
    for (const auto& colour : colours)
        list += (list.empty() ? "" : "; ") + std::string(colour.name) + " " +
                Colour(GetSysColor(colour.index));
    add("Colours", list);
    HIGHCONTRASTW contrast{};
    contrast.cbSize = sizeof contrast;
    BOOL cues = FALSE;
    SystemParametersInfoW(SPI_GETHIGHCONTRAST, sizeof contrast, &contrast, 0);
    SystemParametersInfoW(SPI_GETKEYBOARDCUES, 0, &cues, 0);
    add("Settings", std::string("high contrast ") +
                        ((contrast.dwFlags & HCF_HIGHCONTRASTON) ? "on" : "off") +
                        "; access keys always underlined " + (cues ? "yes" : "no"));
    return facts;
}

// ------------------------------------------------------------ running

struct Run {
    bool started = false;
    std::string error; // why it did not start
    std::string output;
    DWORD exitCode = 0;
    bool timedOut = false;
    double seconds = 0;
};

std::wstring Quoted(const std::wstring& text) {
    return L"\"" + text + L"\"";
}

// The environment block for a test program: the runner's own without the
// caller's QD_ settings and temporary folders, plus `extra`, sorted by name
// as CreateProcess asks.
std::wstring EnvironmentBlock(const std::vector<std::wstring>& extra) {
    std::vector<std::wstring> entries;
    if (wchar_t* block = GetEnvironmentStringsW()) {
        for (const wchar_t* p = block; *p; p += std::wcslen(p) + 1) {
            const std::wstring entry = p;
            const std::wstring name = entry.substr(0, entry.find(L'=', 1));
            const auto same = [&](const wchar_t* other) {
                return _wcsicmp(name.c_str(), other) == 0;
            };
            if (_wcsnicmp(name.c_str(), L"QD_", 3) == 0 || same(L"TEMP") || same(L"TMP"))
                continue;
            bool replaced = false;
            for (const auto& setting : extra)
                if (_wcsicmp(setting.substr(0, setting.find(L'=')).c_str(), name.c_str()) == 0)
                    replaced = true;
            if (!replaced)
                entries.push_back(entry);
        }
        FreeEnvironmentStringsW(block);
    }
    entries.insert(entries.end(), extra.begin(), extra.end());
    std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
        return _wcsicmp(a.substr(0, a.find(L'=', 1)).c_str(),
                        b.substr(0, b.find(L'=', 1)).c_str()) < 0;
    });
    std::wstring out;
    for (const auto& entry : entries)
        out += entry + L'\0';
    out += L'\0';
    return out;
}

// Runs one program with its output (both streams) into `outputFile`, in a
// job, so that a time-out ends it with everything it started; a program that
// ends leaves nothing behind either.
Run RunProgram(const std::wstring& program, const std::wstring& arguments,
               const std::wstring& folder, std::wstring environment, int seconds,
               const std::wstring& outputFile) {
    Run run;
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    Handle output{CreateFileW(outputFile.c_str(), GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &inherit,
                              CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr)};
    Handle input{CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                             OPEN_EXISTING, 0, nullptr)};
    if (!output.h || !input.h) {
        run.error = "cannot make its output file (" + std::to_string(GetLastError()) + ")";
        return run;
    }
    Handle job{CreateJobObjectW(nullptr, nullptr)};
    if (job.h) {
        JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
        limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
        SetInformationJobObject(job.h, JobObjectExtendedLimitInformation, &limits, sizeof limits);
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input.h;
    startup.hStdOutput = output.h;
    startup.hStdError = output.h;
    std::wstring commandLine = Quoted(program) + L" " + arguments;
    PROCESS_INFORMATION process{};
    const ULONGLONG began = GetTickCount64();
    if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                        CREATE_SUSPENDED | CREATE_UNICODE_ENVIRONMENT, environment.data(),
                        folder.c_str(), &startup, &process)) {
        run.error = "cannot start it (" + std::to_string(GetLastError()) + ")";
        return run;
    }
    run.started = true;
    Handle processHandle{process.hProcess}, thread{process.hThread};
    const bool inJob = job.h && AssignProcessToJobObject(job.h, process.hProcess);
    ResumeThread(process.hThread);
    if (WaitForSingleObject(process.hProcess, static_cast<DWORD>(seconds) * 1000) == WAIT_TIMEOUT) {
        run.timedOut = true;
        if (inJob)
            TerminateJobObject(job.h, 1);
        else
            TerminateProcess(process.hProcess, 1);
        WaitForSingleObject(process.hProcess, 10000);
    }
    run.seconds = (GetTickCount64() - began) / 1000.0;
    GetExitCodeProcess(process.hProcess, &run.exitCode);
    if (inJob)
        TerminateJobObject(job.h, 1); // whatever it left running
    CloseHandle(output.h);
    output.h = nullptr;
    ReadWhole(outputFile, run.output);
    return run;
}

// Under Wine: a program's DLL overrides as its own registry settings
// (HKCU\Software\Wine\AppDefaults\<program>\DllOverrides) for as long as
// this lives; what it wrote, and the keys it made, go again at the end.
class WineAppOverrides {
  public:
    WineAppOverrides(const std::wstring& exeName,
                     const std::vector<std::pair<std::string, std::string>>& overrides)
        : exeName_(exeName) {
        if (overrides.empty())
            return;
        const std::wstring app = std::wstring(kAppDefaults) + L"\\" + exeName;
        HKEY existing = nullptr;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, kAppDefaults, 0, KEY_READ, &existing) == ERROR_SUCCESS)
            RegCloseKey(existing);
        else
            madeAppDefaults_ = true;
        DWORD made = 0;
        if (RegCreateKeyExW(HKEY_CURRENT_USER, app.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                            &appKey_, &made) != ERROR_SUCCESS)
            return;
        madeApp_ = made == REG_CREATED_NEW_KEY;
        if (RegCreateKeyExW(appKey_, L"DllOverrides", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key_,
                            &made) != ERROR_SUCCESS)
            return;
        madeKey_ = made == REG_CREATED_NEW_KEY;
        for (const auto& [dll, mode] : overrides) {
            const std::wstring name = Wide(dll), value = Wide(mode);
            RegSetValueExW(key_, name.c_str(), 0, REG_SZ,
                           reinterpret_cast<const BYTE*>(value.c_str()),
                           static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
            written_.push_back(name);
        }
    }
    ~WineAppOverrides() {
        for (const auto& name : written_)
            RegDeleteValueW(key_, name.c_str());
        if (key_)
            RegCloseKey(key_);
        if (madeKey_)
            RegDeleteKeyW(appKey_, L"DllOverrides");
        if (appKey_)
            RegCloseKey(appKey_);
        if (madeApp_)
            RegDeleteKeyW(HKEY_CURRENT_USER,
                          (std::wstring(kAppDefaults) + L"\\" + exeName_).c_str());
        if (madeAppDefaults_)
            RegDeleteKeyW(HKEY_CURRENT_USER, kAppDefaults); // only while nothing else is in it
    }
    WineAppOverrides(const WineAppOverrides&) = delete;
    WineAppOverrides& operator=(const WineAppOverrides&) = delete;

  private:
    static constexpr const wchar_t* kAppDefaults = L"Software\\Wine\\AppDefaults";
    HKEY appKey_ = nullptr, key_ = nullptr;
    bool madeAppDefaults_ = false, madeApp_ = false, madeKey_ = false;
    std::wstring exeName_;
    std::vector<std::wstring> written_;
};

// ------------------------------------------------------------ the run

struct Options {
    std::wstring fullDrive;
    std::wstring only;
    std::wstring list;
    std::wstring report;
};

struct Result {
    std::string program;
    std::string name;
    Outcome outcome;
    double seconds = 0;
    std::vector<std::string> branches;
    std::string output; // kept for failures
};

// A test's line in the report and on the console: its verdict, its name, its
// time and why it skipped or failed.
std::string VerdictLine(const Result& result) {
    const Outcome& outcome = result.outcome;
    const std::string head = "  " + result.name + "  (" + Seconds(result.seconds) + ")";
    switch (outcome.verdict) {
    case Verdict::Passed:
        return "passed " + head;
    case Verdict::Skipped:
        return "skipped" + head + ": skipped: " + ProgramText(outcome.why);
    case Verdict::Failed:
        break;
    }
    return "FAILED " + head + ": " + outcome.why;
}

class Runner {
  public:
    Runner(const Options& options, bool underWine)
        : options_(options), underWine_(underWine), top_(ModuleFolder()) {
        wchar_t temp[MAX_PATH + 1];
        const DWORD length = GetTempPathW(MAX_PATH + 1, temp);
        runFolder_ = std::wstring(temp, length) + L"qd-tests-" +
                     std::to_wstring(GetCurrentProcessId()) + L"-" +
                     std::to_wstring(GetTickCount64());
        if (!CreateDirectoryW(runFolder_.c_str(), nullptr))
            throw std::runtime_error("cannot make the run's folder under %TEMP% (" +
                                     std::to_string(GetLastError()) + ")");
    }

    ~Runner() { Finish(); }

    // Removes the run's folder; true when it is gone.
    bool Finish() { return RemoveTree(runFolder_); }

    std::string RunFolder() const { return Utf8(runFolder_); }

    void RunEntry(const ProgramEntry& entry) {
        const std::wstring program = top_ + Wide(entry.program);
        const std::wstring folder = program.substr(0, program.find_last_of(L'\\'));
        std::vector<std::wstring> settings;
        std::vector<std::pair<std::string, std::string>> overrides;
        if (underWine_)
            for (const auto& setting : entry.wineSettings) {
                settings.push_back(Wide(setting));
                if (setting.rfind("WINEDLLOVERRIDES=", 0) == 0)
                    overrides = ParseDllOverrides(setting.substr(17));
            }
        const WineAppOverrides appOverrides(program.substr(program.find_last_of(L'\\') + 1),
                                            overrides);
        if (!options_.fullDrive.empty()) {
            settings.push_back(L"QD_FULL_DRIVE=" + options_.fullDrive);
            settings.push_back(L"QD_REQUIRE_FULL_DRIVE=1");
        }

        if (entry.kind == ProgramEntry::Kind::Exit) {
            if (Wanted(entry.testName))
                RunOne(entry, program, folder, settings, L"", entry.testName);
            return;
        }
        const std::wstring scratch = NewScratch();
        const Run listing = RunProgram(program, L"--gtest_list_tests", folder,
                                       Environment(settings, scratch), 120, scratch + L".out");
        RemoveTree(scratch);
        DeleteFileW((scratch + L".out").c_str());
        const auto tests = ParseTestList(listing.output);
        if (!listing.started || listing.timedOut || listing.exitCode != 0 || tests.empty()) {
            Result result;
            result.program = entry.program;
            result.name = "--gtest_list_tests";
            result.outcome = {Verdict::Failed,
                              !listing.started   ? listing.error
                              : listing.timedOut ? "it did not list its tests within 120 s"
                              : tests.empty()    ? "it listed no tests"
                                                 : "exit code " + std::to_string(listing.exitCode)};
            result.output = listing.output;
            Record(result);
            return;
        }
        for (const auto& test : tests) {
            if (!Wanted(test.filter))
                continue;
            if (test.disabled) {
                Result result;
                result.program = entry.program;
                result.name = test.filter;
                result.outcome = {Verdict::Skipped, "disabled in its program"};
                Record(result);
                continue;
            }
            RunOne(entry, program, folder, settings, L"--gtest_filter=" + Wide(test.filter),
                   test.filter);
        }
    }

    const std::vector<Result>& Results() const { return results_; }

  private:
    bool Wanted(const std::string& name) const {
        return options_.only.empty() || name.find(Utf8(options_.only)) != std::string::npos;
    }

    std::wstring NewScratch() {
        const std::wstring scratch = runFolder_ + L"\\" + std::to_wstring(++scratchCount_);
        CreateDirectoryW(scratch.c_str(), nullptr);
        return scratch;
    }

    std::wstring Environment(std::vector<std::wstring> settings, const std::wstring& scratch) {
        settings.push_back(L"TEMP=" + scratch);
        settings.push_back(L"TMP=" + scratch);
        return EnvironmentBlock(settings);
    }

    // One test: `name` is a gtest program's filter for it, or an exit
    // program's test name.
    void RunOne(const ProgramEntry& entry, const std::wstring& program, const std::wstring& folder,
                const std::vector<std::wstring>& settings, const std::wstring& arguments,
                const std::string& name) {
        const std::wstring scratch = NewScratch();
        const Run run = RunProgram(program, arguments, folder, Environment(settings, scratch),
                                   entry.seconds, scratch + L".out");
        Result result;
        result.program = entry.program;
        result.name = name;
        result.seconds = run.seconds;
        if (!run.started)
            result.outcome = {Verdict::Failed, run.error};
        else if (entry.kind == ProgramEntry::Kind::Exit)
            result.outcome = JudgeExit(run.output, run.exitCode, run.timedOut, entry.seconds);
        else
            result.outcome = Judge(name, run.output, run.exitCode, run.timedOut, entry.seconds);
        result.branches = BranchLines(run.output);
        if (result.outcome.verdict == Verdict::Failed)
            result.output = run.output;
        RemoveTree(scratch); // what stays, because something still holds it, goes at the end
        DeleteFileW((scratch + L".out").c_str());
        Record(result);
    }

    void Record(const Result& result) {
        Say(VerdictLine(result) + "\r\n");
        results_.push_back(result);
    }

    Options options_;
    bool underWine_;
    std::wstring top_;
    std::wstring runFolder_;
    int scratchCount_ = 0;
    std::vector<Result> results_;
};

std::string ReportText(const std::vector<std::string>& facts, const Options& options,
                       const std::string& list, const std::vector<Result>& results,
                       const std::string& began, const std::string& temporary) {
    std::string text = "Quorl Dezadur " QD_VERSION ": test report\n";
    text += std::string(text.size() - 1, '=') + "\n\n";
    text += "Started:       " + began + " (local time)\n";
    for (const auto& fact : facts)
        text += fact + "\n";
    text += "Tests:         " + list + "\n";
    text += "Full drive:    " +
            (options.fullDrive.empty()
                 ? std::string("none named, so the disk-full cases skip; run-tests.cmd "
                               "/full-drive E: runs them on drive E:, which must have more than "
                               "0 and less than 16 MiB free (a small virtual disk, say): they "
                               "fill it and delete what they wrote")
                 : Utf8(options.fullDrive) + ", where the disk-full cases run") +
            "\n";
    text += "Rights cases:  the refusals of read-only files run where the system refuses this "
            "user those writes: Windows does for every user, administrators included, on a "
            "local NTFS or FAT drive (TEMP must be on one); Wine does for any user but root\n";
    text += "Temporary:     " + temporary + "\n";
    if (!options.only.empty())
        text += "Only:          tests whose name holds \"" + Utf8(options.only) + "\"\n";
    text += "\n";

    int passed = 0, failed = 0, skipped = 0;
    std::string program;
    for (const auto& result : results) {
        if (result.program != program) {
            program = result.program;
            text += "\n" + program + "\n";
        }
        passed += result.outcome.verdict == Verdict::Passed;
        failed += result.outcome.verdict == Verdict::Failed;
        skipped += result.outcome.verdict == Verdict::Skipped;
        text += VerdictLine(result) + "\n";
        for (const auto& branch : result.branches)
            text += "         branch: " + ProgramText(branch) + "\n";
        if (result.outcome.verdict == Verdict::Failed) {
            text += "         output:\n";
            std::string output = ProgramText(result.output);
            std::size_t at = 0;
            while (at < output.size()) {
                const std::size_t end = output.find('\n', at);
                std::string line = output.substr(at, end == std::string::npos ? end : end - at);
                if (!line.empty() && line.back() == '\r')
                    line.pop_back();
                text += "         | " + line + "\n";
                at = end == std::string::npos ? output.size() : end + 1;
            }
        }
    }
    text += "\n" + std::to_string(passed) + " passed, " + std::to_string(failed) + " failed, " +
            std::to_string(skipped) + " skipped\n";
    return text;
}

int Usage(const std::string& why) {
    Say("test-runner: " + why +
        "\r\nusage: run-tests.cmd [/full-drive X:] [/only TEXT] [/list FILE] [/report FILE] "
        "[/nopause]\r\n");
    return 2;
}

int RunAll(int argc, wchar_t** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::wstring option = argv[i];
        const auto value = [&]() -> std::wstring {
            if (i + 1 >= argc)
                throw std::invalid_argument(Utf8(option) + " needs a value");
            return argv[++i];
        };
        if (_wcsicmp(option.c_str(), L"/full-drive") == 0) {
            options.fullDrive = value();
            if (options.fullDrive.size() == 1)
                options.fullDrive += L':';
            if (options.fullDrive.size() != 2 || options.fullDrive[1] != L':' ||
                !iswalpha(options.fullDrive[0]))
                throw std::invalid_argument("/full-drive takes a drive letter, such as E:");
        } else if (_wcsicmp(option.c_str(), L"/only") == 0) {
            options.only = value();
        } else if (_wcsicmp(option.c_str(), L"/list") == 0) {
            options.list = value();
        } else if (_wcsicmp(option.c_str(), L"/report") == 0) {
            options.report = value();
        } else if (_wcsicmp(option.c_str(), L"/nopause") == 0) {
            // wmain's: the pause comes after everything else
        } else if (option == L"/?" || _wcsicmp(option.c_str(), L"/help") == 0) {
            return Usage("runs the test programs of this folder");
        } else {
            throw std::invalid_argument("unknown option " + Utf8(option));
        }
    }
    const std::wstring top = ModuleFolder();
    if (options.list.empty())
        options.list = top + L"tests.txt";
    if (options.report.empty())
        options.report = top + L"test-report.txt";

    // What a program that is not marked dpi-aware sees, then the real figure.
    const HDC screen = GetDC(nullptr);
    const int unawareDpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    using Aware = BOOL(WINAPI*)();
    if (const auto aware = SystemFunction<Aware>(L"user32.dll", "SetProcessDPIAware"))
        aware();
    // The tests make windows that must come to the front as a user's would.
    AllowSetForegroundWindow(ASFW_ANY);

    const bool underWine = !WineVersion().empty();
    std::string listText;
    if (!ReadWhole(options.list, listText))
        throw std::runtime_error("cannot read the list of tests " + Utf8(options.list));
    const auto entries = ParseProgramList(listText);

    char began[64];
    const std::time_t now = std::time(nullptr);
    std::strftime(began, sizeof began, "%Y-%m-%d %H:%M:%S", std::localtime(&now));
    const auto facts = SystemFacts(underWine, unawareDpi);
    for (const auto& fact : facts)
        Say(fact + "\r\n");
    Say("\r\n");

    Runner runner(options, underWine);
    for (const auto& entry : entries) {
        Say(entry.program + "\r\n");
        runner.RunEntry(entry);
    }
    const auto& results = runner.Results();
    const std::string temporary =
        runner.RunFolder() + (runner.Finish() ? ", removed with all the tests left there"
                                              : ", NOT removed: something in it is still held");
    const std::string report =
        ReportText(facts, options, Utf8(options.list), results, began, temporary);
    const std::string bytes = "\xEF\xBB\xBF" + WindowsLines(report);
    Handle file{CreateFileW(options.report.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                            CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr)};
    DWORD written = 0;
    if (!file.h ||
        !WriteFile(file.h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) ||
        written != bytes.size())
        throw std::runtime_error("cannot write the report " + Utf8(options.report));

    const std::string last = report.substr(report.rfind('\n', report.size() - 2) + 1);
    Say("\r\n" + last.substr(0, last.size() - 1) + "\r\nReport: " + Utf8(options.report) + "\r\n");
    const bool anyFailed = std::any_of(results.begin(), results.end(), [](const Result& r) {
        return r.outcome.verdict == Verdict::Failed;
    });
    return anyFailed ? 1 : 0;
}

} // namespace

// Whether the console is this run's alone (the batch file's cmd and the
// runner), as when run-tests.cmd was opened from Explorer, and reads keys.
bool OwnConsole() {
    DWORD mode = 0, processes[4];
    return GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode) &&
           GetConsoleProcessList(processes, 4) <= 2;
}

int wmain(int argc, wchar_t** argv) {
    bool pause = true;
    for (int i = 1; i < argc; ++i)
        if (_wcsicmp(argv[i], L"/nopause") == 0)
            pause = false;
    struct Pause {
        bool on;
        ~Pause() {
            if (!on)
                return;
            Say("Press Enter to close this window.");
            wchar_t line[16];
            DWORD read = 0;
            ReadConsoleW(GetStdHandle(STD_INPUT_HANDLE), line, 16, &read, nullptr);
        }
    } atEnd{pause && OwnConsole()};
    try {
        return RunAll(argc, argv);
    } catch (const std::invalid_argument& e) {
        return Usage(e.what());
    } catch (const std::exception& e) {
        Say(std::string("test-runner: ") + e.what() + "\r\n");
        return 2;
    }
}
