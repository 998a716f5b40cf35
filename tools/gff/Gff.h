#pragma once
// In-memory model of a GFF V3.2 file: a tree of structs whose fields carry typed values.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace qd::gff {

enum class FieldType : std::uint32_t {
    Byte = 0,
    Char = 1,
    Word = 2,
    Short = 3,
    Dword = 4,
    Int = 5,
    Dword64 = 6,
    Int64 = 7,
    Float = 8,
    Double = 9,
    ExoString = 10,
    ResRef = 11,
    ExoLocString = 12,
    Void = 13,
    Struct = 14,
    List = 15,
};
inline constexpr std::uint32_t kFieldTypeCount = 16;

// Names as the description files spell them ("BYTE", "CExoString", "List", ...).
std::string_view FieldTypeName(FieldType type);
bool FieldTypeFromName(std::string_view name, FieldType& type);

inline constexpr std::uint32_t kTopLevelStructId = 0xFFFFFFFF;
inline constexpr std::uint32_t kNoStringRef = 0xFFFFFFFF;
inline constexpr std::size_t kMaxLabelLength = 16;
inline constexpr std::size_t kMaxResRefLength = 16;

class GffError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

using Bytes = std::vector<std::uint8_t>;

struct LocSubstring {
    std::int32_t stringId = 0; // language * 2 + gender; English neutral is 0
    std::string text;
    bool operator==(const LocSubstring&) const = default;
};

struct LocString {
    std::uint32_t stringRef = kNoStringRef;
    std::vector<LocSubstring> substrings;
    bool operator==(const LocString&) const = default;
    const std::string* Find(std::int32_t stringId) const;
};

struct Struct;

// Which alternative a field holds follows its type: unsigned for BYTE, WORD, DWORD and
// DWORD64; signed for CHAR, SHORT, INT and INT64; double for FLOAT and DOUBLE; string for
// CExoString and ResRef; LocString; Bytes for VOID; structs for Struct (exactly one) and List.
using Value = std::variant<std::uint64_t, std::int64_t, double, std::string, LocString, Bytes,
                           std::vector<Struct>>;

struct Field {
    std::string label;
    FieldType type = FieldType::Byte;
    // Default-constructed: the first alternative, unsigned 0. (An initializer
    // of one alternative would make clang check the conversion while Struct
    // is still incomplete, and fail.)
    Value value;

    // Typed access; a GffError names the field when its value is of another kind.
    std::uint64_t AsUnsigned() const;
    std::int64_t AsSigned() const;
    double AsReal() const;
    const std::string& AsString() const;
    const LocString& AsLocString() const;
    const Bytes& AsBytes() const;
    const std::vector<Struct>& AsStructs() const;

    bool operator==(const Field&) const = default;
};

struct Struct {
    std::uint32_t id = 0;
    std::vector<Field> fields;

    const Field* Find(std::string_view label) const;
    bool operator==(const Struct&) const = default;
};

struct Document {
    std::string fileType = "UTI "; // four characters
    Struct root{kTopLevelStructId, {}};
    bool operator==(const Document&) const = default;
};

// Throws GffError when the document cannot be written as it stands: a value of the wrong
// kind or out of its type's range, a bad or repeated label within a struct, a ResRef that is
// too long or not lower case, a Struct field without exactly one struct.
void Validate(const Document& document);

Bytes ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const Bytes& bytes);

} // namespace qd::gff
