#pragma once
// What the hostile-input, fault and soak suites share: a case's own tree of
// folders, the folders a case must leave alone and their snapshots, a second
// process that holds a file with a chosen sharing, a box answerer that acts
// before it presses, the system's own answer to the create call the install
// action makes, and the small drive that fills up. The table of hostile
// paths: HostilePaths.h.
//
// Every test program here is staged (see StagedMain.cpp): it runs from a
// folder of its own with quorldata\a_antipoison.uti beside it, so the tests
// may change, shorten or delete the install source freely.

#include "support/BoxAnswer.h"
#include "support/HeldByAnotherProcess.h"
#include "support/Raised.h"
#include "support/Staged.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace qdtest {

// ------------------------------------------------------------ the places

// The staged program's folder and its data files: support/Staged.h.

// Converts a path in the system's code page to UTF-16 and back.
std::wstring Wide(const std::string& text);
std::string Narrow(const std::wstring& text);
// "\\?\" + the full path, for the wide calls that must reach any length.
std::wstring LongForm(const std::string& fullPath);

// Writes, reads and removes files and folders through the wide calls with the
// "\\?\" form, so that paths of any length work.
void WriteLong(const std::string& fullPath, const std::vector<char>& bytes);
std::optional<std::vector<char>> ReadLong(const std::string& fullPath);
bool CreateFolders(const std::string& fullPath); // every missing level
void RemoveTree(const std::string& fullPath);    // read-only files included

// The folder part of a path: everything before its last backslash.
std::string FolderOf(const std::string& path);
// The text with every `from` made `to`; the text in the system's capitals.
std::string Replaced(std::string text, char from, char to);
std::string UpperCase(std::string text);

// Where a case's paths are made: a fresh temporary tree with the override
// folder "Override" in it and a current folder "cwd" of its own.
struct Places {
    std::string tree;         // the temporary tree, no trailing backslash
    std::string override;     // tree\Override (exists)
    std::string cwd;          // tree\cwd (exists; the process's current folder)
    std::string source;       // the file being copied, spelt plainly
    std::string sourceAsUsed; // the same as the copy reads it
};

// A temporary tree laid out as Places says, the current folder moved into it
// for the object's lifetime; removed afterwards, long paths included.
class CaseTree {
  public:
    explicit CaseTree(std::string source, std::string sourceAsUsed);
    ~CaseTree();
    CaseTree(const CaseTree&) = delete;
    CaseTree& operator=(const CaseTree&) = delete;
    const Places& places() const { return places_; }

  private:
    Places places_;
    std::string previousCwd_;
};

// ------------------------------------------------------------- snapshots

// One entry of a folder tree: a folder, or a file with its size, time of last
// writing and identity (volume serial and file index).
struct Entry {
    bool folder = false;
    std::int64_t size = 0;
    std::uint64_t written = 0;
    std::uint64_t identity = 0;
};
// Keyed by the full path in UTF-16, upper-cased (names differ by case only
// for the system's case rules).
using Snapshot = std::map<std::wstring, Entry>;

struct Watched {
    std::string folder;
    bool wholeTree; // false: the folder's own entries only
};

// Every folder a case must leave as it was, apart from the one place a copy
// is meant to land: the test's temporary tree, the staged program's folder
// (the source), the process's current folder at start, the system's temporary
// folder and the root of the system drive (top levels only).
std::vector<Watched> PlacesToWatch(const std::string& tempTree);
Snapshot TakeSnapshot(const std::vector<Watched>& places);
// How a path given in full stands in a snapshot and its changes: wide, in
// upper case.
std::wstring SnapshotKey(const std::string& path);

struct Changes {
    std::vector<std::wstring> added, removed, changed;
    bool None() const { return added.empty() && removed.empty() && changed.empty(); }
    std::string Describe() const; // one line per change, for failure messages
};
Changes Compare(const Snapshot& before, const Snapshot& after);

// Volume serial and file index of whatever the path opens, or 0.
std::uint64_t IdentityOf(const std::string& path);

// --------------------------------------------------- the system's own answer

// Makes the install action's create call (read and write, shared with
// nobody, create or empty, normal attributes) on `path` while `holdSource` is
// held the way the action holds it (reading, writing denied to others), and
// returns the system's error code, or 0 when the call succeeded (the file it
// made is removed again unless it existed before).
DWORD SystemCreateCode(const std::string& path, const std::string& holdSource);
// The action's texts for those codes: support/Program.h.

// The character device that `path` opens for writing, other than the null
// device: such a device (a serial port, say) is real hardware the tests will
// not write to.
bool OpensAWritableDeviceOtherThanNull(const std::string& path);
// Whether the system takes the path for a DOS device: its full path is then
// "\\.\NAME". Windows 11 is reported to take a reserved name with an
// extension ("CON.uti") for an ordinary file name; Wine and Windows 10 take
// it for the device.
bool NamesADevice(const std::string& path);
// How a run gets such a device name refused, for the skip: under Wine, a
// user who may not open the host's port (not root); on Windows a machine
// without that port.
std::string RealDeviceRemedy();

// ------------------------------------------------------- the copy component

// What one Execute of the copy component did.
struct Executed {
    int errorCode = -1;
    Raised raised;
    std::vector<BoxSeen> boxes;
    // "ErrorCode <n>, raised <class>: <text>" or "ErrorCode <n>, nothing
    // raised", as the report puts it.
    std::string Describe() const;
};

// ---------------------------------------------------------------- reporting

// What the report needs from a test, as a property of the test in gtest's
// output (docs/reliability.md is written from those).
void Note(const std::string& key, const std::string& value);
// Skips with the reason, recorded for the report.
#define QD_HOSTILE_SKIP(why)                                                                       \
    do {                                                                                           \
        ::qdtest::Note("skipped", (why));                                                          \
        GTEST_SKIP() << (why);                                                                     \
    } while (0)

// "" when the texts are equal; otherwise their lengths and where they first
// differ, shortened (paths of 33,000 characters make unreadable failures).
std::string TextDiff(const std::string& actual, const std::string& expected);
// How many characters of `text` a window of this system keeps when it is
// created with it (Wine keeps none of a text of 32,767 characters or more).
std::size_t WindowTextHeld(const std::string& text);
// "" when `shown`, its line breaks aside, is `full` with one stretch of its
// middle given up for "...": the start and the end as they are, as a box
// lays out a text far too tall for the screen; otherwise what differs.
std::string MiddleLeftOut(const std::string& shown, const std::string& full);

// A short account of what lies at a path, for the report: "absent", "folder",
// "<n> bytes, same as the source", "<n> bytes".
std::string Account(const std::string& path, const std::vector<char>& source);
std::string Shorten(const std::string& text, std::size_t most = 120);
// What a case left, for the report: nothing, the one file it made or changed
// (with an account of it), or the list of changes.
std::string LeftOnDisk(const Changes& changes, const std::string& at,
                       const std::vector<char>& source);

// --------------------------------------------------------- the small drive

// The drive letter of a small file system of its own that the test run made
// for the disk-full faults (QD_FULL_DRIVE, e.g. "Q:"), or empty.
std::string FullDrive();
// Whether the run demands that drive (QD_REQUIRE_FULL_DRIVE=1).
bool FullDriveRequired();
// Why a disk-full case is skipped and what it needs of a drive, for the skip.
std::string FullDriveRemedy();
// Declares `name` as the small drive; without one the test ends here,
// failed where the run demands the drive and skipped (and noted) otherwise.
#define QD_HOSTILE_FULL_DRIVE(name)                                                                \
    const std::string name = ::qdtest::FullDrive();                                                \
    if (name.empty()) {                                                                            \
        if (::qdtest::FullDriveRequired())                                                         \
            FAIL() << "QD_FULL_DRIVE names no small drive (QD_REQUIRE_FULL_DRIVE=1)";              \
        QD_HOSTILE_SKIP(::qdtest::FullDriveRemedy());                                              \
    }

} // namespace qdtest
