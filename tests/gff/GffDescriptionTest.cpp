// The description parser: every value syntax, and the errors a description author meets.
#include "GffTestSupport.h"

#include "gff/GffDescription.h"
#include "gff/GffReader.h"
#include "gff/GffWriter.h"

#include <gtest/gtest.h>

#include <bit>
#include <limits>

using namespace qd::gff;
using namespace gfftest;

namespace {

constexpr const char* kEveryType = R"(FileType "TST "   # a comment
Small     byte      0xFF
Neg       CHAR      -128
Wide      WORD      65535
Short     SHORT     -32768
Dw        DWORD     4294967295
In        INT       -2147483648
Big       DWORD64   18446744073709551615
Min       INT64     -9223372036854775808
Half      FLOAT     1.5
Tenth     DOUBLE    0.1
Text      CExoString "say \"hi\"\\" "\n"
               "and go on"
Ref       ResRef    "quoted"
Ref2      ResRef    plain_word
Loc       CExoLocString { StringRef 42 0 "en" 3 "fr" "ench" }
Raw       VOID      "00ff10"
Empty     VOID      ""
Inner     Struct    7 { X BYTE 1 }
Items     List {
    Struct 1 { X BYTE 2 }
    Struct 2 { }
}
)";

TEST(GffDescription, ParsesEveryValueSyntax) {
    const Document d = ParseDescription(kEveryType);
    EXPECT_EQ(d.fileType, "TST ");
    const Struct& r = d.root;
    ASSERT_EQ(r.fields.size(), 18u);
    EXPECT_EQ(r.Find("Small")->AsUnsigned(), 255u);
    EXPECT_EQ(r.Find("Small")->type, FieldType::Byte);
    EXPECT_EQ(r.Find("Neg")->AsSigned(), -128);
    EXPECT_EQ(r.Find("Wide")->AsUnsigned(), 65535u);
    EXPECT_EQ(r.Find("Short")->AsSigned(), -32768);
    EXPECT_EQ(r.Find("Dw")->AsUnsigned(), 4294967295u);
    EXPECT_EQ(r.Find("In")->AsSigned(), std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(r.Find("Big")->AsUnsigned(), std::numeric_limits<std::uint64_t>::max());
    EXPECT_EQ(r.Find("Min")->AsSigned(), std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(r.Find("Half")->AsReal(), 1.5);
    EXPECT_EQ(r.Find("Tenth")->AsReal(), 0.1);
    EXPECT_EQ(r.Find("Text")->AsString(), "say \"hi\"\\\nand go on");
    EXPECT_EQ(r.Find("Ref")->AsString(), "quoted");
    EXPECT_EQ(r.Find("Ref2")->AsString(), "plain_word");
    const LocString expectedLoc{42, {{0, "en"}, {3, "french"}}};
    EXPECT_EQ(r.Find("Loc")->AsLocString(), expectedLoc);
    EXPECT_EQ(r.Find("Raw")->AsBytes(), (Bytes{0x00, 0xFF, 0x10}));
    EXPECT_TRUE(r.Find("Empty")->AsBytes().empty());
    const Struct& inner = r.Find("Inner")->AsStructs().at(0);
    EXPECT_EQ(inner.id, 7u);
    EXPECT_EQ(inner.Find("X")->AsUnsigned(), 1u);
    const auto& items = r.Find("Items")->AsStructs();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].id, 1u);
    EXPECT_EQ(items[0].Find("X")->AsUnsigned(), 2u);
    EXPECT_EQ(items[1].id, 2u);
    EXPECT_TRUE(items[1].fields.empty());
}

// Every type through the writer and back: the 64-bit and real values and the nested
// structs go through the field-data section and the struct references.
TEST(GffDescription, EveryTypeSurvivesWriteAndRead) {
    const Document d = ParseDescription(kEveryType);
    const Bytes file = WriteGff(d);
    const Document back = ReadGff(file);
    EXPECT_EQ(back, d);
    EXPECT_EQ(std::bit_cast<std::uint64_t>(back.root.Find("Tenth")->AsReal()),
              std::bit_cast<std::uint64_t>(0.1));
    EXPECT_EQ(WriteGff(back), file);
}

struct BadDescription {
    const char* name;
    const char* text;
    const char* complaint;
};

const BadDescription kBadDescriptions[] = {
    {"NoFileType", "Plot BYTE 0\n", "line 1: the description begins with FileType"},
    {"UnknownType", "FileType \"UTI \"\nPlot BOOL 0\n", "line 2: unknown field type BOOL"},
    {"ValueOutOfRange", "FileType \"UTI \"\n\nPlot BYTE 256\n",
     "line 3: 256 is out of range for BYTE"},
    {"NegativeUnsigned", "FileType \"UTI \"\nPlot WORD -1\n", "line 2: bad WORD value"},
    {"MissingValue", "FileType \"UTI \"\nPlot BYTE\nCharges BYTE 0\n",
     "line 2: field Plot has no value"},
    {"ListNotClosed", "FileType \"UTI \"\nL List {\n Struct 0 { A BYTE 1 }\n",
     "line 2: list L not closed by }"},
    {"StructNotClosed", "FileType \"UTI \"\nS Struct 1 {\n A BYTE 1\n",
     "line 2: block not closed by }"},
    {"StrayClose", "FileType \"UTI \"\nA BYTE 1\n}\n", "line 3: expected a field label, found }"},
    {"StringNotClosed", "FileType \"UTI \"\nTag CExoString \"abc\n", "line 2: string not closed"},
    {"ListOfNonStructs", "FileType \"UTI \"\nL List { A BYTE 1 }\n",
     "line 2: expected Struct <id> { ... } in list L"},
    {"UpperCaseResRef", "FileType \"UTI \"\nTemplateResRef ResRef A_antipoison\n",
     "a ResRef is lower case"},
    {"LongResRef", "FileType \"UTI \"\nR ResRef abcdefghijklmnopq\n", "at most 16 characters"},
    {"LongLabel", "FileType \"UTI \"\nSeventeenLetters1 BYTE 0\n",
     "a label has 1 to 16 characters"},
    {"RepeatedLabel", "FileType \"UTI \"\nA BYTE 0\nA BYTE 1\n", "field \"A\" appears twice"},
};

void PrintTo(const BadDescription& bad, std::ostream* os) {
    *os << bad.name;
}

class GffDescriptionRejects : public testing::TestWithParam<BadDescription> {};

TEST_P(GffDescriptionRejects, BadDescription) {
    ExpectRefused([] { ParseDescription(GetParam().text); }, GetParam().complaint,
                  "the description was accepted");
}

INSTANTIATE_TEST_SUITE_P(Cases, GffDescriptionRejects, testing::ValuesIn(kBadDescriptions),
                         CaseName());

} // namespace
