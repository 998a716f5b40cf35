// The writer's byte layout, checked against a file laid out by hand from the GFF rules,
// so that a misunderstanding shared by writer and reader cannot hide.
#include "GffTestSupport.h"

#include "gff/GffReader.h"
#include "gff/GffWriter.h"

#include <gtest/gtest.h>

using namespace qd::gff;
using namespace gfftest;

namespace {

Bytes HandLaidSmallFile() {
    Bytes b;
    PutText(b, "UTI V3.2");
    PutU32s(b, {56, 3, 92, 7, 176, 6, 272, 30, 302, 24, 326, 12});
    // Structs: top level (6 fields via field indices), list elements breadth first.
    PutU32s(b, {0xFFFFFFFF, 0, 6});
    PutU32s(b, {5, 6, 1});          // one field: its index
    PutU32s(b, {6, 0xFFFFFFFF, 0}); // no field
    // Fields: type, label, data or offset.
    PutU32s(b, {0, 0, 7});          // A BYTE inline
    PutU32s(b, {1, 1, 0xFFFFFFFE}); // B CHAR -2, sign-extended
    PutU32s(b, {10, 2, 0});         // S CExoString at 0
    PutU32s(b, {11, 3, 6});         // R ResRef at 6
    PutU32s(b, {12, 4, 9});         // N CExoLocString at 9
    PutU32s(b, {15, 5, 0});         // L List at list-indices 0
    PutU32s(b, {2, 0, 9});          // A WORD of struct 1: label "A" is shared
    for (const char* label : {"A", "B", "S", "R", "N", "L"}) {
        PutText(b, label);
        b.resize(b.size() + 15, 0);
    }
    // Field data.
    PutU32(b, 2);
    PutText(b, "hi");
    b.push_back(2);
    PutText(b, "ab");
    PutU32s(b, {17, 0xFFFFFFFF, 1, 0, 1});
    PutText(b, "x");
    // Field indices, then list indices.
    PutU32s(b, {0, 1, 2, 3, 4, 5});
    PutU32s(b, {2, 1, 2});
    return b;
}

TEST(GffLayout, WriterLaysOutSectionsAsTheFormatPrescribes) {
    const Bytes expected = HandLaidSmallFile();
    ASSERT_EQ(expected.size(), kSmallSize);
    EXPECT_EQ(WriteGff(SmallDocument()), expected);
}

TEST(GffLayout, ReaderDecodesTheHandLaidFile) {
    EXPECT_EQ(ReadGff(HandLaidSmallFile()), SmallDocument());
}

TEST(GffLayout, SixteenCharacterLabelHasNoTerminator) {
    Document d;
    d.root.fields = {Field{"ExactlySixteen16", FieldType::Dword, std::uint64_t{1}}};
    const Bytes file = WriteGff(d);
    // One struct, one field, then the label's 16 bytes without a NUL.
    const std::size_t labelAt = GetU32(file, LabelOffsetAt);
    EXPECT_EQ(std::string(file.begin() + labelAt, file.begin() + labelAt + 16), "ExactlySixteen16");
    EXPECT_EQ(GetU32(file, FieldDataOffsetAt), labelAt + 16);
    EXPECT_EQ(ReadGff(file), d);
}

TEST(GffLayout, EmptyTopLevelStruct) {
    Document d;
    Bytes expected;
    PutText(expected, "UTI V3.2");
    PutU32s(expected, {56, 1, 68, 0, 68, 0, 68, 0, 68, 0, 68, 0});
    PutU32s(expected, {0xFFFFFFFF, 0xFFFFFFFF, 0});
    EXPECT_EQ(WriteGff(d), expected);
    EXPECT_EQ(ReadGff(expected), d);
}

} // namespace
