// The shipped modification file: it is what its description says, and it carries the item
// the readme promises.
#include "gff/GffDescription.h"
#include "gff/GffReader.h"
#include "gff/GffWriter.h"
#include "support/Host.h"

#include <gtest/gtest.h>

#include <set>

using namespace qd::gff;

namespace {

Bytes CommittedFile() {
    return ReadFileBytes(qdtest::FixturePath("quorldata/a_antipoison.uti", QD_SOURCE_DIR));
}

Document Description() {
    const Bytes text =
        ReadFileBytes(qdtest::FixturePath("tools/gff/a_antipoison.item.txt", QD_SOURCE_DIR));
    return ParseDescription(std::string(text.begin(), text.end()));
}

const Field& Require(const Struct& s, const std::string& label, FieldType type) {
    const Field* field = s.Find(label);
    if (!field)
        throw GffError("missing field " + label);
    if (field->type != type)
        throw GffError("field " + label + " has type " + std::string(FieldTypeName(field->type)));
    return *field;
}

TEST(UtiFile, CommittedFileIsWhatTheDescriptionWrites) {
    EXPECT_EQ(WriteGff(Description()), CommittedFile())
        << "run the regenerate-uti target after changing the description";
}

TEST(UtiFile, ReadsBackAndWritesIdentically) {
    const Bytes file = CommittedFile();
    EXPECT_EQ(WriteGff(ReadGff(file)), file);
}

TEST(UtiFile, CarriesEveryItemFieldWithItsType) {
    const Document d = ReadGff(CommittedFile());
    EXPECT_EQ(d.fileType, "UTI ");
    const struct {
        const char* label;
        FieldType type;
    } kItemFields[] = {
        {"TemplateResRef", FieldType::ResRef},
        {"Tag", FieldType::ExoString},
        {"LocalizedName", FieldType::ExoLocString},
        {"Description", FieldType::ExoLocString},
        {"DescIdentified", FieldType::ExoLocString},
        {"BaseItem", FieldType::Int},
        {"Cost", FieldType::Dword},
        {"AddCost", FieldType::Dword},
        {"Plot", FieldType::Byte},
        {"Charges", FieldType::Byte},
        {"StackSize", FieldType::Word},
        {"ModelVariation", FieldType::Byte},
        {"BodyVariation", FieldType::Byte},
        {"TextureVar", FieldType::Byte},
        {"PaletteID", FieldType::Byte},
        {"Comment", FieldType::ExoString},
        {"Identified", FieldType::Byte},
        {"Stolen", FieldType::Byte},
        {"UpgradeLevel", FieldType::Byte},
        {"PropertiesList", FieldType::List},
    };
    for (const auto& f : kItemFields)
        EXPECT_NO_THROW(Require(d.root, f.label, f.type)) << f.label;
}

TEST(UtiFile, IsAnIdentifiedBeltNamedInEnglish) {
    const Struct& item = ReadGff(CommittedFile()).root;
    EXPECT_EQ(Require(item, "TemplateResRef", FieldType::ResRef).AsString(), "a_antipoison");
    EXPECT_EQ(Require(item, "BaseItem", FieldType::Int).AsSigned(), 47);
    EXPECT_LE(Require(item, "Tag", FieldType::ExoString).AsString().size(), 32u);
    EXPECT_EQ(Require(item, "Identified", FieldType::Byte).AsUnsigned(), 1u);
    EXPECT_EQ(Require(item, "StackSize", FieldType::Word).AsUnsigned(), 1u);
    EXPECT_EQ(Require(item, "ModelVariation", FieldType::Byte).AsUnsigned(), 1u);
    for (const char* zero : {"Plot", "Charges", "Stolen"})
        EXPECT_EQ(Require(item, zero, FieldType::Byte).AsUnsigned(), 0u) << zero;
    for (const char* text : {"LocalizedName", "Description", "DescIdentified"}) {
        const LocString& loc = Require(item, text, FieldType::ExoLocString).AsLocString();
        EXPECT_EQ(loc.stringRef, kNoStringRef) << text;
        const std::string* english = loc.Find(0);
        ASSERT_NE(english, nullptr) << text;
        EXPECT_FALSE(english->empty()) << text;
    }
    const std::string told =
        *Require(item, "DescIdentified", FieldType::ExoLocString).AsLocString().Find(0);
    for (const char* word : {"poison", "paralys", "shape"})
        EXPECT_NE(told.find(word), std::string::npos) << word;
}

TEST(UtiFile, GrantsTheImmunitiesAndOneDisguise) {
    const Struct& item = ReadGff(CommittedFile()).root;
    const auto& properties = Require(item, "PropertiesList", FieldType::List).AsStructs();
    std::multiset<std::uint64_t> immunities;
    std::vector<std::uint64_t> disguises;
    for (const Struct& p : properties) {
        EXPECT_EQ(p.id, 0u);
        EXPECT_EQ(Require(p, "CostTable", FieldType::Byte).AsUnsigned(), 0u);
        EXPECT_EQ(Require(p, "CostValue", FieldType::Word).AsUnsigned(), 0u);
        EXPECT_EQ(Require(p, "Param1", FieldType::Byte).AsUnsigned(), 255u);
        EXPECT_EQ(Require(p, "Param1Value", FieldType::Byte).AsUnsigned(), 0u);
        EXPECT_EQ(Require(p, "ChanceAppear", FieldType::Byte).AsUnsigned(), 100u);
        EXPECT_EQ(Require(p, "UpgradeType", FieldType::Byte).AsUnsigned(), 255u);
        const std::uint64_t name = Require(p, "PropertyName", FieldType::Word).AsUnsigned();
        const std::uint64_t subtype = Require(p, "Subtype", FieldType::Word).AsUnsigned();
        if (name == 24)
            immunities.insert(subtype);
        else if (name == 59)
            disguises.push_back(subtype);
        else
            ADD_FAILURE() << "unexpected property " << name;
    }
    // Poison, paralysis, and disease, fear, mind-affecting, knockdown, level/ability drain.
    EXPECT_EQ(immunities, (std::multiset<std::uint64_t>{3, 7, 4, 5, 2, 6, 1}));
    ASSERT_EQ(disguises.size(), 1u);
    const std::set<std::uint64_t> desertRows = {46, 73, 90, 266, 267, 268};
    EXPECT_TRUE(desertRows.count(disguises.front())) << disguises.front();
}

} // namespace
