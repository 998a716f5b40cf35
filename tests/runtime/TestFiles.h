#pragma once
// Real files for the runtime tests: a private temporary folder removed
// afterwards, whole-file helpers, and a scope that changes the current folder.

#include <cstddef>
#include <string>
#include <vector>

// A fresh folder under the system's temporary folder; removed with
// everything in it (read-only files included) when the object goes.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    // The folder's full path, without a trailing backslash.
    const std::string& Path() const { return path_; }
    // Path() + "\" + name.
    std::string operator/(const std::string& name) const { return path_ + "\\" + name; }

  private:
    std::string path_;
};

// Sets the current folder for the lifetime of the object, then restores it.
class CurrentDirScope {
  public:
    explicit CurrentDirScope(const std::string& folder);
    ~CurrentDirScope();
    CurrentDirScope(const CurrentDirScope&) = delete;
    CurrentDirScope& operator=(const CurrentDirScope&) = delete;

  private:
    std::string previous_;
};

// Bytes that differ from offset to offset and from seed to seed, so that a
// misplaced or repeated block shows.
std::vector<char> PatternBytes(std::size_t count, unsigned seed = 1);
void WriteWholeFile(const std::string& path, const std::vector<char>& bytes);
std::vector<char> ReadWholeFile(const std::string& path);
bool FileExists(const std::string& path);

// Whether permission refusals must be real in this run (QD_REQUIRE_PERMISSIONS=1).
bool PermissionsRequired();

// For tests of refusals that Wine does not make for root: skip with a reason
// unless the run demands them, in which case fail.
#define QD_SKIP_OR_FAIL_WITHOUT_PERMISSIONS(why)                                                   \
    do {                                                                                           \
        if (PermissionsRequired())                                                                 \
            FAIL() << (why) << " (QD_REQUIRE_PERMISSIONS=1)";                                      \
        GTEST_SKIP() << (why) << "; run as an unprivileged user to check this";                    \
    } while (0)
