/*
 * Checks a document tree against each field type's kind and range, maps type names to FieldType
 * and back, gives typed access to a field's variant, and reads or writes whole files as bytes.
 * Validate checks the file type and root id, then hands the root to ValidateStruct. ValidateStruct
 * and ValidateField call each other down through Struct and List fields, growing a path prefix so
 * that an error names where it was found. Every typed getter goes through Get, which throws
 * GffError naming the field and its type when the variant holds another alternative.
 */
#include "gff/Gff.h"

#include <array>
#include <cctype>
#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>
#include <set>

namespace qd::gff {

namespace {

// Indexed by the FieldType value, so entry i must name type i: FieldTypeName and FieldTypeFromName
// both rely on this order.
constexpr std::array<std::string_view, kFieldTypeCount> kTypeNames = {
    "BYTE",  "CHAR",   "WORD",       "SHORT",  "DWORD",         "INT",  "DWORD64", "INT64",
    "FLOAT", "DOUBLE", "CExoString", "ResRef", "CExoLocString", "VOID", "Struct",  "List",
};

// Compares byte by byte after std::tolower, so "cexostring" matches "CExoString"; strings of
// different length never match.
bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

// Builds a message such as: field "Cost" (DWORD) does not hold a string.
[[noreturn]] void WrongKind(const Field& field, std::string_view wanted) {
    throw GffError("field \"" + field.label + "\" (" + std::string(FieldTypeName(field.type)) +
                   ") does not hold " + std::string(wanted));
}

// std::get_if gives null when the variant holds another alternative, which becomes a GffError; the
// returned reference lives as long as the field.
template <class T> const T& Get(const Field& field, std::string_view wanted) {
    const T* value = std::get_if<T>(&field.value);
    if (!value)
        WrongKind(field, wanted);
    return *value;
}

// Declared ahead because ValidateField and ValidateStruct call each other.
void ValidateStruct(const Struct& s, const std::string& where);

void ValidateField(const Field& field, const std::string& where) {
    // where is the path of enclosing fields, empty at the root, so a nested error reads like:
    // field "Inv" > field "Tag": ...
    const std::string name = where + "field \"" + field.label + "\"";
    if (field.label.empty() || field.label.size() > kMaxLabelLength)
        throw GffError(name + ": a label has 1 to 16 characters");
    if (field.label.find('\0') != std::string::npos)
        throw GffError(name + ": a label holds no NUL character");
    // Catches a type value outside the enum, which a cast could produce, before the switch.
    if (static_cast<std::uint32_t>(field.type) >= kFieldTypeCount)
        throw GffError(name + ": unknown field type");

    // Get throws first when the alternative is wrong, so a BYTE holding a signed value fails as
    // the wrong kind, not as out of range.
    auto unsignedAtMost = [&](std::uint64_t max) {
        const std::uint64_t v = Get<std::uint64_t>(field, "an unsigned value");
        if (v > max)
            throw GffError(name + ": " + std::to_string(v) + " is out of range for " +
                           std::string(FieldTypeName(field.type)));
    };
    auto signedWithin = [&](std::int64_t min, std::int64_t max) {
        const std::int64_t v = Get<std::int64_t>(field, "a signed value");
        if (v < min || v > max)
            throw GffError(name + ": " + std::to_string(v) + " is out of range for " +
                           std::string(FieldTypeName(field.type)));
    };

    switch (field.type) {
    case FieldType::Byte:
        unsignedAtMost(0xFF);
        break;
    case FieldType::Word:
        unsignedAtMost(0xFFFF);
        break;
    case FieldType::Dword:
        unsignedAtMost(0xFFFFFFFF);
        break;
    case FieldType::Dword64:
        // Any uint64_t fits, so only the kind is checked here; INT64 below is the same.
        unsignedAtMost(std::numeric_limits<std::uint64_t>::max());
        break;
    case FieldType::Char:
        signedWithin(-128, 127);
        break;
    case FieldType::Short:
        signedWithin(-32768, 32767);
        break;
    case FieldType::Int:
        signedWithin(std::numeric_limits<std::int32_t>::min(),
                     std::numeric_limits<std::int32_t>::max());
        break;
    case FieldType::Int64:
        signedWithin(std::numeric_limits<std::int64_t>::min(),
                     std::numeric_limits<std::int64_t>::max());
        break;
    case FieldType::Float: {
        const double v = Get<double>(field, "a real value");
        // Only finite values beyond float's largest are rejected: 1e39 fails, 3e38 passes, and
        // infinity or NaN pass.
        if (std::isfinite(v) && std::fabs(v) > std::numeric_limits<float>::max())
            throw GffError(name + ": value is out of range for FLOAT");
        break;
    }
    case FieldType::Double:
        Get<double>(field, "a real value");
        break;
    case FieldType::ExoString: {
        const std::string& s = Get<std::string>(field, "a string");
        // The size must fit in 32 bits.
        if (s.size() > 0xFFFFFFFFu)
            throw GffError(name + ": string too long");
        break;
    }
    case FieldType::ResRef: {
        const std::string& s = Get<std::string>(field, "a string");
        // Besides length, only upper-case letters are refused; other characters pass.
        if (s.size() > kMaxResRefLength)
            throw GffError(name + ": a ResRef has at most 16 characters");
        for (char c : s) {
            if (std::isupper(static_cast<unsigned char>(c)))
                throw GffError(name + ": a ResRef is lower case");
        }
        break;
    }
    case FieldType::ExoLocString:
        Get<LocString>(field, "a localized string");
        break;
    case FieldType::Void:
        Get<Bytes>(field, "bytes");
        break;
    case FieldType::Struct: {
        const auto& structs = Get<std::vector<Struct>>(field, "structs");
        // An empty vector or one of two or more structs both fail here.
        if (structs.size() != 1)
            throw GffError(name + ": a Struct field holds exactly one struct");
        ValidateStruct(structs.front(), name + " > ");
        break;
    }
    case FieldType::List: {
        const auto& structs = Get<std::vector<Struct>>(field, "structs");
        // A List may be empty; each element's path carries its index, as in field "Items"[2] > .
        for (std::size_t i = 0; i < structs.size(); ++i)
            ValidateStruct(structs[i], name + "[" + std::to_string(i) + "] > ");
        break;
    }
    }
}

void ValidateStruct(const Struct& s, const std::string& where) {
    // Labels are compared exactly, case included; each struct has its own set, so the same label
    // may appear again in a nested struct.
    std::set<std::string> seen;
    for (const Field& field : s.fields) {
        if (!seen.insert(field.label).second)
            throw GffError(where + "field \"" + field.label + "\" appears twice in one struct");
        ValidateField(field, where);
    }
}

} // namespace

std::string_view FieldTypeName(FieldType type) {
    const auto index = static_cast<std::uint32_t>(type);
    // A type outside the enum gives "unknown" rather than reading past the table.
    return index < kFieldTypeCount ? kTypeNames[index] : std::string_view("unknown");
}

// On no match, type is left as it was and false is returned.
bool FieldTypeFromName(std::string_view name, FieldType& type) {
    for (std::uint32_t i = 0; i < kFieldTypeCount; ++i) {
        if (EqualsIgnoreCase(name, kTypeNames[i])) {
            type = static_cast<FieldType>(i);
            return true;
        }
    }
    return false;
}

// The first substring with the id wins when ids repeat; null when none has it.
const std::string* LocString::Find(std::int32_t stringId) const {
    for (const LocSubstring& s : substrings) {
        if (s.stringId == stringId)
            return &s.text;
    }
    return nullptr;
}

std::uint64_t Field::AsUnsigned() const {
    return Get<std::uint64_t>(*this, "an unsigned value");
}
std::int64_t Field::AsSigned() const {
    return Get<std::int64_t>(*this, "a signed value");
}
double Field::AsReal() const {
    return Get<double>(*this, "a real value");
}
const std::string& Field::AsString() const {
    return Get<std::string>(*this, "a string");
}
const LocString& Field::AsLocString() const {
    return Get<LocString>(*this, "a localized string");
}
const Bytes& Field::AsBytes() const {
    return Get<Bytes>(*this, "bytes");
}
const std::vector<Struct>& Field::AsStructs() const {
    return Get<std::vector<Struct>>(*this, "structs");
}

// Exact, case-sensitive match; the first field with the label is returned, null when none.
const Field* Struct::Find(std::string_view label) const {
    for (const Field& field : fields) {
        if (field.label == label)
            return &field;
    }
    return nullptr;
}

void Validate(const Document& document) {
    if (document.fileType.size() != 4)
        throw GffError("the file type has exactly four characters, not \"" + document.fileType +
                       "\"");
    // The root id is checked before any field is walked.
    if (document.root.id != kTopLevelStructId)
        throw GffError("the top-level struct has id 0xFFFFFFFF");
    ValidateStruct(document.root, "");
}

Bytes ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw GffError("cannot open " + path + " for reading");
    // Reads raw bytes to the end; reaching the end sets eof and fail, so only bad() signals a read
    // error.
    Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        throw GffError("cannot read " + path);
    return bytes;
}

void WriteFileBytes(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out)
        throw GffError("cannot open " + path + " for writing");
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffer, so a failed write may show only after close, hence the check
    // after it.
    out.close();
    if (!out)
        throw GffError("cannot write " + path);
}

} // namespace qd::gff
