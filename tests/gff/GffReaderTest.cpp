// The reader's strictness: each case damages the written small document in one place and
// names the complaint the reader must raise.
#include "GffTestSupport.h"

#include "gff/GffReader.h"
#include "gff/GffWriter.h"

#include <gtest/gtest.h>

#include <functional>

using namespace qd::gff;
using namespace gfftest;

namespace {

std::size_t FieldAt(std::size_t i) {
    return kSmallFields + 12 * i;
}
std::size_t StructAt(std::size_t i) {
    return kSmallStructs + 12 * i;
}

struct Damage {
    const char* name;
    std::function<void(Bytes&)> apply;
    const char* complaint;
};

const Damage kDamages[] = {
    {"TruncatedHeader", [](Bytes& b) { b.resize(40); }, "too short for the GFF header"},
    {"OtherVersion", [](Bytes& b) { b[7] = '3'; }, "unsupported GFF version \"V3.3\""},
    {"FileCutShort", [](Bytes& b) { b.resize(kSmallSize - 4); },
     "list-indices section (offset 326, 12 bytes) runs past the end of the file (334 bytes)"},
    {"OffsetPastTheEnd", [](Bytes& b) { SetU32(b, ListIndicesOffsetAt, kSmallSize); },
     "list-indices section (offset 338, 12 bytes) runs past the end of the file"},
    {"SectionsOverlap", [](Bytes& b) { SetU32(b, FieldOffsetAt, 60); },
     "field section (offset 60, 84 bytes) begins before the end of the section ahead of it"},
    {"FieldDataOutsideItsSection", [](Bytes& b) { SetU32(b, FieldAt(2) + 8, 28); },
     "field 2 (S): data at offset 28, 4 bytes, runs past the field-data section (30 bytes)"},
    {"FieldIndexOutOfRange", [](Bytes& b) { SetU32(b, kSmallFieldIndices + 12, 99); },
     "struct 0 refers to field 99, past the 7 fields"},
    {"SingleFieldIndexOutOfRange", [](Bytes& b) { SetU32(b, StructAt(1) + 4, 7); },
     "struct 1 refers to field 7, past the 7 fields"},
    {"FieldIndicesOutsideTheirSection", [](Bytes& b) { SetU32(b, StructAt(0) + 4, 4); },
     "struct 0's field indices (offset 4, 6 fields) lie outside the field-indices section"},
    {"DuplicateLabels", [](Bytes& b) { b[kSmallLabels + 16] = 'A'; },
     "duplicate label \"A\" (labels 0 and 1)"},
    {"LabelIndexOutOfRange", [](Bytes& b) { SetU32(b, FieldAt(0) + 4, 6); },
     "field 0 refers to label 6, past the 6 labels"},
    {"ListIndexOutOfRange", [](Bytes& b) { SetU32(b, kSmallListIndices + 8, 3); },
     "field 5 (L) element 1 refers to struct 3, past the 3 structs"},
    {"ListCountPastItsSection", [](Bytes& b) { SetU32(b, kSmallListIndices, 3); },
     "field 5 (L): list of 3 at offset 0 runs past the list-indices section (12 bytes)"},
    {"StructUsedTwice", [](Bytes& b) { SetU32(b, kSmallListIndices + 8, 1); },
     "field 5 (L) element 1 refers to struct 1, which is already in use"},
    {"StructNotReachable", [](Bytes& b) { SetU32(b, kSmallListIndices, 1); },
     "struct 2 is not reachable from the top-level struct"},
    {"UnknownType", [](Bytes& b) { SetU32(b, FieldAt(0), 16); }, "field 0 has unknown type 16"},
    {"TopLevelStructWithOtherId", [](Bytes& b) { SetU32(b, StructAt(0), 0); },
     "struct 0 has id 0x00000000"},
    {"ByteWithHighBitsSet", [](Bytes& b) { SetU32(b, FieldAt(0) + 8, 0x107); },
     "field 0 (A): inline BYTE value 0x00000107 is not properly extended"},
    {"LocStringSizeTooSmall", [](Bytes& b) { SetU32(b, kSmallFieldData + 9, 16); },
     "field 4 (N): CExoLocString substring 0 runs past the string's size"},
};

void PrintTo(const Damage& damage, std::ostream* os) {
    *os << damage.name;
}

class GffReaderRejects : public testing::TestWithParam<Damage> {};

TEST_P(GffReaderRejects, DamagedFile) {
    Bytes file = WriteGff(SmallDocument());
    ASSERT_EQ(file.size(), kSmallSize);
    GetParam().apply(file);
    ExpectRefused([&] { ReadGff(file); }, GetParam().complaint, "the damaged file was accepted");
}

INSTANTIATE_TEST_SUITE_P(Cases, GffReaderRejects, testing::ValuesIn(kDamages), CaseName());

TEST(GffReader, RejectsEveryTruncation) {
    const Bytes file = WriteGff(SmallDocument());
    for (std::size_t length = 0; length < file.size(); ++length) {
        const Bytes cut(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(length));
        EXPECT_THROW(ReadGff(cut), GffError) << "accepted the first " << length << " bytes";
    }
}

} // namespace
