#pragma once
// The table of hostile paths that the install action and the copy component
// are both put through: what each path is, how it is spelt in a case's tree
// and what the system may make of it. The tree itself, the snapshots and the
// report's notes: HostileSupport.h.

#include "hostile/HostileSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace qdtest {

enum class Expect {
    Copy,          // a copy lands exactly at `lands`, nowhere else
    Refused,       // the system refuses the name: the create error
    Device,        // a DOS device: refused, or the device opens and no file appears
    SystemDecides, // the file system decides: a copy exactly there, or refused
    SameFile,      // a spelling of the source: refused, the source untouched
};

// What a case of a reserved name expects of `typed` on this system: a device
// name that the system spells as a file is held to what a file name gets
// (Expect::SystemDecides); any other expectation stays. Notes the branch.
Expect ForThisSystem(Expect expect, const std::string& typed);

struct PathCase {
    std::string id;   // a name part of the test: letters, digits, underscores
    std::string what; // for the report
    Expect expect;
    // The text that goes in as the path.
    std::function<std::string(const Places&)> typed;
    // Where the copy must land (Copy, SystemDecides), spelt plainly; empty:
    // the typed text itself names it.
    std::function<std::string(const Places&)> lands;
    // Folders the case needs before it runs (long paths).
    std::function<void(const Places&)> prepare;
};

const std::vector<PathCase>& HostilePaths();
// Notes the case's place in the table and what it is, for the report.
void NoteCase(const PathCase& c);
std::string ExpectName(Expect e);
// gtest names the parameterised tests by the case's id.
struct PathCaseName {
    std::string operator()(const ::testing::TestParamInfo<PathCase>& info) const {
        return info.param.id;
    }
};
void PrintTo(const PathCase& c, std::ostream* os);

// A case laid out in a tree of its own: the folders it needs made, the source
// written (when `sourceBytes` is given; before the text is made, as a short
// name needs the file), the text that goes in and where a copy must land
// worked out, and the case and its text noted for the report.
struct PreparedCase {
    PreparedCase(const PathCase& c, std::string source, std::string sourceAsUsed,
                 const std::vector<char>* sourceBytes = nullptr);
    CaseTree tree;
    const Places& p;
    std::string typed;
    std::string lands; // empty: the typed text itself names the place
};

} // namespace qdtest
