// Soak: 1,000 installs in a row in one process, through the real handler and
// the real confirmation box, and 1,000 Execute calls of the copy component
// with its real replace prompt; the process's resources are read after a
// warm-up, half-way and at the end. Growth beyond the stated noise bounds
// fails. The figures go to the report as the test's properties.
//
// The system's own counters (GetProcessHandleCount, GetGuiResources,
// PrivateUsage) are read and reported as the system gives them; Wine gives 0
// for some. Counted here as well, the same way on every system: the handles
// that answer GetHandleInformation, the GDI objects that answer
// GetObjectType by table index (the systems that do not look objects up by
// index alone give 0), the windows of the process, the committed private
// memory of the address space and the bytes in use on the process's heaps.

#include "Copyfile.h"
#include "hostile/HostileSupport.h"
#include "runtime/Exception.h"
#include "runtime/FileIO.h"
#include "support/FileFixture.h"
#include "support/Host.h"
#include "support/Program.h"

#include <gtest/gtest.h>
#include <windows.h>
#include <psapi.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <functional>

using namespace qdtest;

namespace {

struct Figure {
    const char* key;    // for the report
    const char* what;   // in words
    std::int64_t bound; // growth allowed over the 1,000 runs
};

// The noise bounds: what 1,000 runs may add without a leak per run. A leak of
// one handle, object or window per run would add 1,000; one of 1 KiB of
// memory per run 1 MiB; one of 64 bytes of heap per run 64,000 bytes.
const Figure kFigures[] = {
    {"handles", "handles (GetProcessHandleCount)", 10},
    {"gdi", "GDI objects (GetGuiResources)", 10},
    {"user", "USER objects (GetGuiResources)", 10},
    {"private", "private bytes (PrivateUsage)", 1 << 20},
    {"handles_counted", "handles counted (GetHandleInformation)", 10},
    {"gdi_counted", "GDI objects counted by index", 10},
    {"windows", "windows of the process", 2},
    {"committed", "committed private memory (VirtualQuery)", 1 << 20},
    {"heap", "heap bytes in use (HeapWalk)", 64000},
};
constexpr std::size_t kFigureCount = std::size(kFigures);

using Reading = std::array<std::int64_t, kFigureCount>;

BOOL CALLBACK CountChild(HWND, LPARAM count) {
    ++*reinterpret_cast<int*>(count);
    return TRUE;
}
BOOL CALLBACK CountTopLevel(HWND w, LPARAM count) {
    ++*reinterpret_cast<int*>(count);
    EnumChildWindows(w, CountChild, count);
    return TRUE;
}

Reading Read() {
    Reading r{};
    const HANDLE self = GetCurrentProcess();
    DWORD handles = 0;
    GetProcessHandleCount(self, &handles);
    r[0] = handles;
    r[1] = GetGuiResources(self, GR_GDIOBJECTS);
    r[2] = GetGuiResources(self, GR_USEROBJECTS);
    PROCESS_MEMORY_COUNTERS_EX memory{};
    memory.cb = sizeof memory;
    GetProcessMemoryInfo(self, reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&memory), sizeof memory);
    r[3] = static_cast<std::int64_t>(memory.PrivateUsage);
    for (std::uintptr_t v = 4; v < 0x40000; v += 4) {
        DWORD flags = 0;
        if (GetHandleInformation(reinterpret_cast<HANDLE>(v), &flags))
            ++r[4];
    }
    for (std::uintptr_t v = 1; v < 0x10000; ++v)
        if (GetObjectType(reinterpret_cast<HGDIOBJ>(v)))
            ++r[5];
    int windows = 0;
    EnumThreadWindows(GetCurrentThreadId(), CountTopLevel, reinterpret_cast<LPARAM>(&windows));
    r[6] = windows;
    MEMORY_BASIC_INFORMATION region;
    for (const char* at = nullptr; VirtualQuery(at, &region, sizeof region);) {
        if (region.State == MEM_COMMIT && region.Type == MEM_PRIVATE)
            r[7] += static_cast<std::int64_t>(region.RegionSize);
        const char* next = static_cast<const char*>(region.BaseAddress) + region.RegionSize;
        if (next <= at)
            break;
        at = next;
    }
    HANDLE heaps[256];
    const DWORD count = GetProcessHeaps(256, heaps);
    for (DWORD i = 0; i < count && i < 256; ++i) {
        if (!HeapLock(heaps[i]))
            continue;
        PROCESS_HEAP_ENTRY entry{};
        while (HeapWalk(heaps[i], &entry))
            if (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY)
                r[8] += static_cast<std::int64_t>(entry.cbData);
        HeapUnlock(heaps[i]);
    }
    return r;
}

// Presses a button of every box this thread opens, from a timer of the same
// thread: the boxes' own loops dispatch its ticks. Nothing else runs beside
// the runs, so the readings are the runs' own.
class SameThreadAnswer {
  public:
    explicit SameThreadAnswer(const char* button) {
        button_ = button;
        pressed_ = 0;
        timer_ = SetTimer(nullptr, 0, 1, &SameThreadAnswer::Tick);
    }
    ~SameThreadAnswer() { KillTimer(nullptr, timer_); }
    SameThreadAnswer(const SameThreadAnswer&) = delete;
    SameThreadAnswer& operator=(const SameThreadAnswer&) = delete;
    // A new run: its box is one not pressed yet.
    static void NextRun() { last_ = nullptr; }
    static int Pressed() { return pressed_; }

  private:
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
        const HWND box = FindOpenBox(GetCurrentThreadId());
        if (box && box != last_ && PressBoxButton(box, button_)) {
            last_ = box;
            ++pressed_;
        }
    }
    static inline const char* button_ = "";
    static inline HWND last_ = nullptr;
    static inline int pressed_ = 0;
    UINT_PTR timer_ = 0;
};

constexpr int kWarmUp = 50;
constexpr int kRuns = 1000;

// Runs `run` kWarmUp times, reads, kRuns times (reading half-way), reads
// again; checks and reports the growth.
void Soak(const std::string& name, const std::function<bool(int)>& run) {
    for (int i = 0; i < kWarmUp; ++i)
        ASSERT_TRUE(run(i)) << "warm-up run " << i;
    const Reading before = Read();
    Reading half{};
    int failed = 0;
    const auto began = std::chrono::steady_clock::now();
    for (int i = 0; i < kRuns; ++i) {
        if (!run(kWarmUp + i))
            ++failed;
        if (i + 1 == kRuns / 2)
            half = Read();
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    const Reading after = Read();
    EXPECT_EQ(failed, 0) << "runs that did not end in a whole copy";

    char line[64];
    std::snprintf(line, sizeof line, "%.1f", seconds);
    Note(name + ".runs", std::to_string(kRuns));
    Note(name + ".seconds", line);
    std::snprintf(line, sizeof line, "%.1f", seconds * 1000 / kRuns);
    Note(name + ".ms_per_run", line);
    std::printf("%s: %d runs in %.1f s\n", name.c_str(), kRuns, seconds);
    for (std::size_t i = 0; i < kFigureCount; ++i) {
        const Figure& f = kFigures[i];
        const std::int64_t growth = after[i] - before[i];
        const std::string key = name + "." + f.key;
        Note(key + ".before", std::to_string(before[i]));
        Note(key + ".half", std::to_string(half[i]));
        Note(key + ".after", std::to_string(after[i]));
        Note(key + ".bound", std::to_string(f.bound));
        std::printf(
            "  %-44s before %12lld  half-way %12lld  after %12lld  growth %+lld (bound %lld)\n",
            f.what, static_cast<long long>(before[i]), static_cast<long long>(half[i]),
            static_cast<long long>(after[i]), static_cast<long long>(growth),
            static_cast<long long>(f.bound));
        EXPECT_LE(growth, f.bound) << f.what << " grew from " << before[i] << " to " << after[i];
    }
}

// The readings see a leak: what the process keeps of a deliberate leak shows
// in every figure that this system reports (the system's own counters that it
// leaves at 0 are reported as they are).
TEST(HostileSoak, TheReadingsSeeALeak) {
    const Reading before = Read();
    std::vector<HANDLE> events;
    std::vector<HFONT> fonts;
    std::vector<HWND> windows;
    for (int i = 0; i < 20; ++i) {
        events.push_back(CreateEventA(nullptr, TRUE, FALSE, nullptr));
        fonts.push_back(CreateFontA(-11 - i, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, "Arial"));
    }
    for (int i = 0; i < 3; ++i)
        windows.push_back(CreateWindowExA(0, "STATIC", "leak", WS_POPUP, 0, 0, 10, 10, nullptr,
                                          nullptr, GetModuleHandleA(nullptr), nullptr));
    void* pages = VirtualAlloc(nullptr, 2 << 20, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    std::vector<char*> blocks;
    for (int i = 0; i < 100; ++i)
        blocks.push_back(new char[1000]);
    const Reading after = Read();
    const std::int64_t leaked[kFigureCount] = {20, 20, 3, 2 << 20, 20, 20, 3, 2 << 20, 100000};
    // Windows takes a GDI handle only with its upper word, the reuse count,
    // so the count by table index sees next to nothing there; Wine takes the
    // index alone.
    constexpr std::size_t kGdiByIndex = 5;
    NoteBranch(UnderWine() ? "GDI objects counted by table index see the leak"
                           : "GDI objects by table index not counted (the handle's upper word "
                             "is checked); the system's own GDI count sees the leak");
    for (std::size_t i = 0; i < kFigureCount; ++i) {
        const std::int64_t growth = after[i] - before[i];
        Note(std::string("leak seen.") + kFigures[i].key, std::to_string(growth));
        if (i < 4 && before[i] == 0 && after[i] == 0)
            continue; // not reported by this system
        if (i == kGdiByIndex && !UnderWine())
            continue;
        EXPECT_GE(growth, leaked[i]) << kFigures[i].what << " missed a leak";
    }
    for (char* b : blocks)
        delete[] b;
    VirtualFree(pages, 0, MEM_RELEASE);
    for (HWND w : windows)
        DestroyWindow(w);
    for (HFONT f : fonts)
        DeleteObject(f);
    for (HANDLE h : events)
        CloseHandle(h);
}

TEST(HostileSoak, AThousandInstallsInARow) {
    ProgramUnderTest program{Shown::Installer};
    CaseTree tree(InstallSource(), InstallSourceAsBuilt());
    const std::vector<char> shipped = ReadBytes(ShippedCopy());
    WriteBytes(InstallSource(), shipped);
    const std::string target = tree.places().override + "\\a_antipoison.uti";
    SameThreadAnswer answer("OK");
    int prompts = 0;
    Soak("install", [&](int) {
        SameThreadAnswer::NextRun();
        const int pressedBefore = SameThreadAnswer::Pressed();
        const Raised raised = RunInstall(target);
        prompts += SameThreadAnswer::Pressed() - pressedBefore;
        return !raised.any && SameThreadAnswer::Pressed() == pressedBefore + 1 &&
               SizeOf(target) == static_cast<std::int64_t>(shipped.size());
    });
    EXPECT_EQ(prompts, kWarmUp + kRuns) << "one confirmation box per install";
    EXPECT_TRUE(ReadBytes(target) == shipped);
    EXPECT_TRUE(ReadBytes(InstallSource()) == shipped);
}

TEST(HostileSoak, AThousandExecuteCallsInARow) {
    CaseTree tree("", "");
    TComponent owner(nullptr);
    auto* copy = new TcopyFile(&owner);
    const std::vector<char> bytes = Pattern(70000, 90); // a block and a remainder
    WriteBytes(tree.places().source, bytes);
    copy->Forigin = tree.places().source;
    copy->Fdestination = tree.places().override + "\\destination.bin";
    copy->Warning = true; // the destination exists after the first run: a prompt each time
    WriteBytes(copy->Fdestination, {});
    SameThreadAnswer answer("&Yes");
    IOResult();
    Soak("execute", [&](int) {
        SameThreadAnswer::NextRun();
        const int pressedBefore = SameThreadAnswer::Pressed();
        try {
            copy->Execute();
        } catch (const Exception&) {
            return false;
        }
        return copy->ErrorCode == 0 && SameThreadAnswer::Pressed() == pressedBefore + 1 &&
               SizeOf(copy->Fdestination) == static_cast<std::int64_t>(bytes.size());
    });
    EXPECT_TRUE(ReadBytes(copy->Fdestination) == bytes);
    EXPECT_EQ(IOResult(), 0);
}

} // namespace
