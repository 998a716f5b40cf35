#pragma once
// Little-endian byte building and patching for hand-made and damaged GFF files,
// and the check that an input is refused.
#include "gff/Gff.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>

namespace gfftest {

using qd::gff::Bytes;

inline void PutU32(Bytes& b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

inline void PutU32s(Bytes& b, std::initializer_list<std::uint32_t> values) {
    for (std::uint32_t v : values)
        PutU32(b, v);
}

inline void PutText(Bytes& b, std::string_view s) {
    b.insert(b.end(), s.begin(), s.end());
}

inline std::uint32_t GetU32(const Bytes& b, std::size_t at) {
    return static_cast<std::uint32_t>(b.at(at)) | static_cast<std::uint32_t>(b.at(at + 1)) << 8 |
           static_cast<std::uint32_t>(b.at(at + 2)) << 16 |
           static_cast<std::uint32_t>(b.at(at + 3)) << 24;
}

inline void SetU32(Bytes& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b.at(at + i) = static_cast<std::uint8_t>(v >> (8 * i));
}

// Header slots, by the byte position of each DWORD.
enum HeaderAt : std::size_t {
    StructOffsetAt = 8,
    StructCountAt = 12,
    FieldOffsetAt = 16,
    FieldCountAt = 20,
    LabelOffsetAt = 24,
    LabelCountAt = 28,
    FieldDataOffsetAt = 32,
    FieldDataCountAt = 36,
    FieldIndicesOffsetAt = 40,
    FieldIndicesCountAt = 44,
    ListIndicesOffsetAt = 48,
    ListIndicesCountAt = 52,
};

} // namespace gfftest

namespace gfftest {

// A document that touches every layout rule: inline values (one sign-extended), data in
// the field-data section, a struct with several fields, one with a single field, one with
// none, a list, and a label shared by two fields.
inline qd::gff::Document SmallDocument() {
    using namespace qd::gff;
    Document d;
    d.fileType = "UTI ";
    Struct one{5, {Field{"A", FieldType::Word, std::uint64_t{9}}}};
    Struct none{6, {}};
    d.root.fields = {
        Field{"A", FieldType::Byte, std::uint64_t{7}},
        Field{"B", FieldType::Char, std::int64_t{-2}},
        Field{"S", FieldType::ExoString, std::string("hi")},
        Field{"R", FieldType::ResRef, std::string("ab")},
        Field{"N", FieldType::ExoLocString, LocString{kNoStringRef, {{0, "x"}}}},
        Field{"L", FieldType::List, std::vector<Struct>{one, none}},
    };
    return d;
}

// Where SmallDocument's sections lie once written (see GffLayoutTest).
inline constexpr std::size_t kSmallStructs = 56, kSmallFields = 92, kSmallLabels = 176,
                             kSmallFieldData = 272, kSmallFieldIndices = 302,
                             kSmallListIndices = 326, kSmallSize = 338;

// Runs `action`, which must refuse its input with a GffError whose text says
// `complaint`; `accepted` is the failure when it does not refuse.
template <class Action>
void ExpectRefused(Action action, std::string_view complaint, const char* accepted) {
    try {
        action();
        FAIL() << accepted;
    } catch (const qd::gff::GffError& e) {
        EXPECT_NE(std::string_view(e.what()).find(complaint), std::string_view::npos)
            << "complaint: " << e.what();
    }
}

// gtest names the cases of a table by their `name`.
struct CaseName {
    template <class Case> std::string operator()(const testing::TestParamInfo<Case>& info) const {
        return std::string(info.param.name);
    }
};

} // namespace gfftest
