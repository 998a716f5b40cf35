// The copy component's Execute with the same hostile paths, once as the
// destination (a real origin of two transfers) and once as the origin (with
// an existing destination that must survive whatever the origin is). Checked:
// the outcome code, the failure raised, and the files left.

#include "Copyfile.h"

#include "hostile/HostilePaths.h"
#include "hostile/HostileSupport.h"
#include "runtime/FileIO.h"
#include "runtime/Paths.h"
#include "support/FileFixture.h"
#include "support/Host.h"
#include "support/Raised.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>

using namespace qdtest;

namespace {

struct Result : Executed {
    long long ms = 0;
};

class HostileCopyPath : public ::testing::TestWithParam<PathCase> {
  protected:
    void SetUp() override { IOResult(); }
    void TearDown() override { EXPECT_EQ(IOResult(), 0) << "an I/O code was left pending"; }

    Result Run(const std::string& origin, const std::string& destination) {
        TComponent owner(nullptr);
        auto* copy = new TcopyFile(&owner);
        copy->Forigin = origin;
        copy->Fdestination = destination;
        copy->Warning = false;
        Result r;
        BoxAnswerer answer(BoxReply::Button, "&No"); // no box is expected at all
        const auto began = std::chrono::steady_clock::now();
        r.raised = RaisedBy([&] { copy->Execute(); });
        r.ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now() - began)
                   .count();
        r.boxes = answer.Finish();
        r.errorCode = copy->ErrorCode;
        return r;
    }

    static void NoteResult(const Result& r) {
        Note("outcome", r.Describe());
        Note("ms", std::to_string(r.ms));
    }

    static void ExpectIoError103(const Result& r) {
        EXPECT_EQ(r.errorCode, 103);
        EXPECT_TRUE(r.raised.any);
        EXPECT_EQ(r.raised.Describe(), "EInOutError: I/O error 103");
        EXPECT_EQ(r.raised.ioCode, 103);
    }

    const std::vector<char> origin = Pattern(70000, 7); // a whole block and a remainder
};

TEST_P(HostileCopyPath, AsTheDestination) {
    const PathCase& c = GetParam();
    const PreparedCase ready(c, "", "", &origin);
    const Places& p = ready.p;
    const std::string& typed = ready.typed;
    const std::string& lands = ready.lands;
    Note("expect", typed.size() > kMaxFileName && c.expect != Expect::SameFile
                       ? "refused (longer than the file layer holds)"
                   : c.expect == Expect::SameFile ? "the origin itself (32)"
                                                  : ExpectName(c.expect));
    const Expect expect = ForThisSystem(c.expect, typed);
    if (expect == Expect::Device && OpensAWritableDeviceOtherThanNull(typed))
        QD_HOSTILE_SKIP(typed +
                        " opens a real device here (a serial or printer port) that the "
                        "test will not write to; " +
                        RealDeviceRemedy());

    const auto watched = PlacesToWatch(p.tree);
    const Snapshot before = TakeSnapshot(watched);
    const Result r = Run(p.source, typed);
    const Changes changes = Compare(before, TakeSnapshot(watched));
    NoteResult(r);
    Note("left", LeftOnDisk(changes, lands.empty() ? typed : lands, origin));

    EXPECT_TRUE(r.boxes.empty()) << "Warning is off: no prompt";
    EXPECT_TRUE(ReadBytes(p.source) == origin) << "the origin changed";

    auto expectRefused = [&] {
        ExpectIoError103(r);
        EXPECT_TRUE(changes.None()) << changes.Describe();
    };
    auto expectCopy = [&] {
        EXPECT_EQ(r.errorCode, 0);
        EXPECT_FALSE(r.raised.any) << r.raised.Describe();
        EXPECT_TRUE(changes.removed.empty() && changes.changed.empty()) << changes.Describe();
        ASSERT_EQ(changes.added.size(), 1u) << changes.Describe();
        const std::string at = lands.empty() ? typed : lands;
        if (!lands.empty())
            EXPECT_EQ(changes.added[0], SnapshotKey(lands)) << changes.Describe();
        else
            EXPECT_EQ(IdentityOf(typed), IdentityOf(Narrow(changes.added[0])));
        const auto bytes = ReadLong(lands.empty() ? Narrow(changes.added[0]) : lands);
        ASSERT_TRUE(bytes.has_value());
        if (lands.empty()) {
            EXPECT_TRUE(ReadBytes(typed) == origin);
        } else {
            EXPECT_TRUE(*bytes == origin) << at << " has " << bytes->size() << " bytes";
        }
    };

    // The file layer holds names of at most kMaxFileName characters.
    if (typed.size() > kMaxFileName && c.expect != Expect::SameFile) {
        expectRefused();
        return;
    }
    switch (expect) {
    case Expect::Copy:
        expectCopy();
        break;
    case Expect::Refused:
        expectRefused();
        break;
    case Expect::SameFile:
        // Creating the destination would empty the origin: nothing happens.
        EXPECT_EQ(r.errorCode, 32);
        EXPECT_FALSE(r.raised.any) << r.raised.Describe();
        EXPECT_TRUE(changes.None()) << changes.Describe();
        break;
    case Expect::Device:
        if (r.raised.any) {
            expectRefused();
        } else {
            EXPECT_EQ(r.errorCode, 0);
            EXPECT_TRUE(changes.None()) << changes.Describe();
        }
        break;
    case Expect::SystemDecides:
        if (r.raised.any)
            expectRefused();
        else
            expectCopy();
        break;
    }
}

TEST_P(HostileCopyPath, AsTheOrigin) {
    const PathCase& c = GetParam();
    const PreparedCase ready(c, "", "");
    const Places& p = ready.p;
    const std::string& typed = ready.typed;
    const std::string& lands = ready.lands;

    // The origin's bytes go where the typed path names a file, if anywhere.
    bool namesAFile = false;
    switch (c.expect) {
    case Expect::Copy:
    case Expect::SameFile:
        WriteLong(lands, origin);
        namesAFile = true;
        break;
    case Expect::SystemDecides:
        if (!lands.empty()) {
            WriteLong(lands, origin);
            namesAFile = true;
        } else {
            try {
                WriteBytes(typed, origin);
                namesAFile = true;
            } catch (const std::exception&) {
                // the file system refuses the name: nothing names a file
            }
        }
        break;
    case Expect::Refused:
    case Expect::Device:
        break;
    }
    const bool tooLong = typed.size() > kMaxFileName;
    Note("expect", tooLong       ? "longer than the file layer holds (206)"
                   : !namesAFile ? "no such origin (2)"
                                 : "copy");
    const std::string destination = p.tree + "\\destination.bin";
    const std::vector<char> kept = Pattern(5000, 3);
    WriteBytes(destination, kept);

    const auto watched = PlacesToWatch(p.tree);
    const Snapshot before = TakeSnapshot(watched);
    const Result r = Run(typed, destination);
    const Changes changes = Compare(before, TakeSnapshot(watched));
    NoteResult(r);
    Note("left", LeftOnDisk(changes, destination, origin));

    EXPECT_TRUE(r.boxes.empty()) << "Warning is off: no prompt";
    EXPECT_FALSE(r.raised.any) << r.raised.Describe();
    // The file layer holds names of at most kMaxFileName characters: a longer
    // origin is refused as a name, whether or not a file has it.
    if (tooLong) {
        EXPECT_EQ(r.errorCode, kIoNameTooLong);
        EXPECT_TRUE(ReadBytes(destination) == kept) << "the destination was touched";
        EXPECT_TRUE(changes.None()) << changes.Describe();
    } else if (namesAFile) {
        EXPECT_EQ(r.errorCode, 0);
        EXPECT_TRUE(ReadBytes(destination) == origin) << "the destination is not the origin's copy";
        EXPECT_TRUE(changes.added.empty() && changes.removed.empty()) << changes.Describe();
        EXPECT_EQ(changes.changed, std::vector<std::wstring>{SnapshotKey(destination)})
            << changes.Describe();
    } else {
        EXPECT_EQ(r.errorCode, 2);
        EXPECT_TRUE(ReadBytes(destination) == kept) << "the destination was touched";
        EXPECT_TRUE(changes.None()) << changes.Describe();
    }
}

INSTANTIATE_TEST_SUITE_P(Hostile, HostileCopyPath, ::testing::ValuesIn(HostilePaths()),
                         PathCaseName());

} // namespace
