#pragma once
// Real files for the file-layer and copy tests: a private temporary folder
// removed afterwards, whole-file helpers and the permission-refusal guard.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qdtest {

// A fresh folder under the system's temporary folder; removed with everything
// in it (read-only files included) when the object goes.
class TempFolder {
  public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // The full path, without a trailing backslash.
    const std::string& Path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "\\" + name; }

  private:
    std::string path_;
};

// Bytes that differ from offset to offset and from seed to seed, so that a
// misplaced, repeated or stale block shows.
std::vector<char> Pattern(std::size_t count, unsigned seed = 1);
void WriteBytes(const std::string& path, const std::vector<char>& bytes);
std::vector<char> ReadBytes(const std::string& path);
bool PathExists(const std::string& path);
bool DirectoryExists(const std::string& path);
std::int64_t SizeOf(const std::string& path); // -1 when it cannot be read

// A file of `size` bytes that takes (almost) no room: marked sparse where the
// file system has the notion, then extended. Throws when it cannot be made.
void MakeSparseFile(const std::string& path, std::int64_t size);
// Writes `bytes` at `offset` of an existing file.
void WriteAt(const std::string& path, std::int64_t offset, const std::vector<char>& bytes);
std::vector<char> ReadAt(const std::string& path, std::int64_t offset, std::size_t count);
// Free room, in bytes, on the volume that holds `folder`.
std::uint64_t FreeRoom(const std::string& folder);

// Sets the current folder for the lifetime of the object, then restores it.
class CurrentFolder {
  public:
    explicit CurrentFolder(const std::string& folder);
    ~CurrentFolder();
    CurrentFolder(const CurrentFolder&) = delete;
    CurrentFolder& operator=(const CurrentFolder&) = delete;

  private:
    std::string previous_;
};

// Whether refusals must be real in this run (QD_REQUIRE_PERMISSIONS=1).
bool PermissionsRequired();

// Marks the file read-only and reports whether writing to it is really refused
// now (Wine lets root write anyway).
bool MakeReadOnlyAndCheck(const std::string& path);

// How to give a run the refusal of writes to read-only files, for a skip's
// message: under Wine, a user other than root (Wine lets root write them);
// on Windows, which refuses them to every user, administrators included, a
// temporary folder on a local NTFS or FAT drive.
std::string ReadOnlyRemedy();

} // namespace qdtest

// For tests of refusals that Wine does not make for root: skip with the reason
// and how to provide it, unless the run demands them, in which case fail.
#define QD_SKIP_OR_FAIL_WITHOUT_PERMISSIONS(why)                                                   \
    do {                                                                                           \
        if (::qdtest::PermissionsRequired())                                                       \
            FAIL() << (why) << " (QD_REQUIRE_PERMISSIONS=1)";                                      \
        GTEST_SKIP() << (why) << "; " << ::qdtest::ReadOnlyRemedy();                               \
    } while (0)
