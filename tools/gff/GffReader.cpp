/*
 * Parses a GFF V3.2 byte buffer into a Document and rejects anything malformed with a GffError.
 * ReadGff builds a one-shot Reader whose Read checks the 56-byte header and cuts out the six
 * sections in a fixed order. It then decodes the label and field tables and builds the tree by
 * recursing from struct 0 through ReadStruct, ReadField and ReadList. Along the way it marks each
 * struct and field as used, so none can be shared, and afterwards it requires that every struct
 * and field was reached.
 */
#include "gff/GffReader.h"

#include <bit>
#include <map>
#include <set>

namespace qd::gff {

namespace {

// 4 bytes of file type, 4 of version, then six offset/count DWORD pairs: 8 + 6 * 8 = 56.
constexpr std::size_t kHeaderSize = 56;
// A struct with no fields must hold this in its DataOrDataOffset.
constexpr std::uint32_t kNone = 0xFFFFFFFF;
// Upper bound on struct nesting, enforced in ReadStruct.
constexpr int kMaxDepth = 256;

// Little-endian: bytes 01 02 03 04 at at give 0x04030201. Callers must keep at + 3 inside b.
std::uint32_t U32At(std::span<const std::uint8_t> b, std::size_t at) {
    return static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8 |
           static_cast<std::uint32_t>(b[at + 2]) << 16 |
           static_cast<std::uint32_t>(b[at + 3]) << 24;
}

// Low DWORD first, then the high DWORD shifted up 32 bits.
std::uint64_t U64At(std::span<const std::uint8_t> b, std::size_t at) {
    return static_cast<std::uint64_t>(U32At(b, at)) | static_cast<std::uint64_t>(U32At(b, at + 4))
                                                          << 32;
}

// Always eight uppercase digits, for example 255 gives "0x000000FF".
std::string Hex(std::uint32_t v) {
    static const char digits[] = "0123456789ABCDEF";
    std::string s = "0x";
    for (int shift = 28; shift >= 0; shift -= 4)
        s += digits[(v >> shift) & 0xF];
    return s;
}

// One of the six file regions; bytes is the slice of the file at offset with size bytes, and it is
// checked to lie inside the file.
struct Section {
    const char* name;
    std::uint32_t offset;
    std::uint64_t size; // bytes
    std::span<const std::uint8_t> bytes;
};

// A decoded 12-byte field record; data is the raw DataOrDataOffset, read as an inline value or as
// an offset or index depending on type.
struct FieldEntry {
    FieldType type;
    std::uint32_t labelIndex;
    std::uint32_t data;
};

class Reader {
  public:
    explicit Reader(std::span<const std::uint8_t> file) : file_(file) {}

    Document Read() {
        if (file_.size() < kHeaderSize)
            throw GffError("file too short for the GFF header: " + std::to_string(file_.size()) +
                           " bytes, the header has 56");
        Document document;
        document.fileType.assign(reinterpret_cast<const char*>(file_.data()), 4);
        for (char c : document.fileType) {
            if (c < 0x20 || c > 0x7E)
                throw GffError("the file type is not four printable characters");
        }
        const std::string version(reinterpret_cast<const char*>(file_.data()) + 4, 4);
        if (version != "V3.2")
            throw GffError("unsupported GFF version \"" + version + "\", expected \"V3.2\"");

        // Counts sit at 12, 20 and 28; section offsets at 8, 16, 24, 32, 40 and 48; the byte sizes
        // of the last three sections at 36, 44 and 52. The 64-bit products keep count * 12 from
        // wrapping.
        structCount_ = U32At(file_, 12);
        fieldCount_ = U32At(file_, 20);
        labelCount_ = U32At(file_, 28);
        // Each section may begin no earlier than the end of the one before it, so the six must
        // appear in this order without overlap; gaps are allowed.
        structs_ = MakeSection("struct", 8, std::uint64_t{structCount_} * 12, kHeaderSize);
        fields_ = MakeSection("field", 16, std::uint64_t{fieldCount_} * 12, End(structs_));
        labels_ = MakeSection("label", 24, std::uint64_t{labelCount_} * 16, End(fields_));
        fieldData_ = MakeSection("field-data", 32, U32At(file_, 36), End(labels_));
        fieldIndices_ = MakeSection("field-indices", 40, U32At(file_, 44), End(fieldData_));
        listIndices_ = MakeSection("list-indices", 48, U32At(file_, 52), End(fieldIndices_));
        // Both sections hold arrays of DWORDs.
        for (const Section* s : {&fieldIndices_, &listIndices_}) {
            if (s->size % 4 != 0)
                throw GffError(std::string("the ") + s->name +
                               " section's size is not a whole number of DWORDs");
        }

        // Labels and field entries are decoded before any struct, because FieldName and ReadField
        // index them without further checks.
        ReadLabels();
        ReadFieldEntries();
        if (structCount_ == 0)
            throw GffError("the file has no top-level struct");
        // Struct 0 is the root and must carry kTopLevelStructId.
        if (U32At(structs_.bytes, 0) != kTopLevelStructId)
            throw GffError("struct 0 has id " + Hex(U32At(structs_.bytes, 0)) +
                           ", the top-level struct has id 0xFFFFFFFF");

        structUsed_.assign(structCount_, false);
        fieldUsed_.assign(fieldCount_, false);
        // Marking the root first makes any Struct field or list element that points back to struct
        // 0 fail in ClaimStruct.
        structUsed_[0] = true;
        document.root = ReadStruct(0);
        // Every struct was claimed at most once during the walk; any still unmarked is not
        // reachable from the root.
        for (std::uint32_t i = 0; i < structCount_; ++i) {
            if (!structUsed_[i])
                throw GffError("struct " + std::to_string(i) +
                               " is not reachable from the top-level struct");
        }
        for (std::uint32_t i = 0; i < fieldCount_; ++i) {
            if (!fieldUsed_[i])
                throw GffError("field " + std::to_string(i) + " belongs to no struct");
        }
        Validate(document);
        return document;
    }

  private:
    // Computed in 64 bits so offset + size cannot wrap.
    static std::uint64_t End(const Section& s) { return std::uint64_t{s.offset} + s.size; }

    // Reads the section's offset from the header at headerAt. For example, 3 structs at offset 56
    // end at 56 + 36 = 92, so the field section may begin no earlier than 92.
    Section MakeSection(const char* name, std::size_t headerAt, std::uint64_t size,
                        std::uint64_t earliest) const {
        const std::uint32_t offset = U32At(file_, headerAt);
        const std::string where = std::string("the ") + name + " section (offset " +
                                  std::to_string(offset) + ", " + std::to_string(size) + " bytes)";
        if (offset < earliest)
            throw GffError(where + " begins before the end of the section ahead of it (" +
                           std::to_string(earliest) + ")");
        // Once this passes, subspan stays inside the file.
        if (std::uint64_t{offset} + size > file_.size())
            throw GffError(where + " runs past the end of the file (" +
                           std::to_string(file_.size()) + " bytes)");
        return {name, offset, size, file_.subspan(offset, static_cast<std::size_t>(size))};
    }

    // A label record is 16 bytes. The text ends at the first NUL and every later byte must be NUL,
    // while a 16-character label has no NUL at all. seen keeps the first index of each label for
    // the duplicate message.
    void ReadLabels() {
        std::map<std::string, std::uint32_t> seen;
        labelNames_.reserve(labelCount_);
        for (std::uint32_t i = 0; i < labelCount_; ++i) {
            const auto raw = labels_.bytes.subspan(std::size_t{i} * 16, 16);
            std::size_t length = 0;
            while (length < 16 && raw[length] != 0)
                ++length;
            for (std::size_t k = length; k < 16; ++k) {
                if (raw[k] != 0)
                    throw GffError("label " + std::to_string(i) + " is not padded with NULs");
            }
            std::string label(reinterpret_cast<const char*>(raw.data()), length);
            if (label.empty())
                throw GffError("label " + std::to_string(i) + " is empty");
            auto [it, added] = seen.try_emplace(label, i);
            if (!added)
                throw GffError("duplicate label \"" + label + "\" (labels " +
                               std::to_string(it->second) + " and " + std::to_string(i) + ")");
            labelNames_.push_back(std::move(label));
        }
    }

    // The type and label index are checked here once, so every later lookup through entries_ can
    // trust them.
    void ReadFieldEntries() {
        entries_.reserve(fieldCount_);
        for (std::uint32_t i = 0; i < fieldCount_; ++i) {
            const std::size_t at = std::size_t{i} * 12;
            const std::uint32_t type = U32At(fields_.bytes, at);
            const std::uint32_t labelIndex = U32At(fields_.bytes, at + 4);
            if (type >= kFieldTypeCount)
                throw GffError("field " + std::to_string(i) + " has unknown type " +
                               std::to_string(type));
            if (labelIndex >= labelCount_)
                throw GffError("field " + std::to_string(i) + " refers to label " +
                               std::to_string(labelIndex) + ", past the " +
                               std::to_string(labelCount_) + " labels");
            entries_.push_back(
                {static_cast<FieldType>(type), labelIndex, U32At(fields_.bytes, at + 8)});
        }
    }

    std::string FieldName(std::uint32_t index) const {
        return "field " + std::to_string(index) + " (" + labelNames_[entries_[index].labelIndex] +
               ")";
    }

    // Field indices of a struct, checked against the field-indices section and the fields.
    std::vector<std::uint32_t> StructFields(std::uint32_t index) const {
        // A struct record is id, DataOrDataOffset, field count. With one field the
        // DataOrDataOffset is that field's index itself. With more it is a byte offset of count
        // DWORDs in field-indices: data 8 with count 3 reads 8, 12 and 16 and needs a section of
        // at least 20 bytes.
        const std::size_t at = std::size_t{index} * 12;
        const std::uint32_t data = U32At(structs_.bytes, at + 4);
        const std::uint32_t count = U32At(structs_.bytes, at + 8);
        const std::string name = "struct " + std::to_string(index);
        std::vector<std::uint32_t> result;
        if (count == 0) {
            if (data != kNone)
                throw GffError(name + " has no fields but DataOrDataOffset " + Hex(data) +
                               " instead of 0xFFFFFFFF");
        } else if (count == 1) {
            result.push_back(data);
        } else {
            if (data % 4 != 0 ||
                std::uint64_t{data} + std::uint64_t{count} * 4 > fieldIndices_.size)
                throw GffError(name + "'s field indices (offset " + std::to_string(data) + ", " +
                               std::to_string(count) +
                               " fields) lie outside the field-indices section");
            for (std::uint32_t k = 0; k < count; ++k)
                result.push_back(U32At(fieldIndices_.bytes, std::size_t{data} + 4 * k));
        }
        // This checks the inline single index as well as the listed ones.
        for (std::uint32_t f : result) {
            if (f >= fieldCount_)
                throw GffError(name + " refers to field " + std::to_string(f) + ", past the " +
                               std::to_string(fieldCount_) + " fields");
        }
        return result;
    }

    // Each struct may be the child of at most one Struct field or list element. Together with the
    // root's mark, this means no struct is read twice and no cycle is followed.
    std::uint32_t ClaimStruct(std::uint32_t index, const std::string& by) {
        if (index >= structCount_)
            throw GffError(by + " refers to struct " + std::to_string(index) + ", past the " +
                           std::to_string(structCount_) + " structs");
        if (structUsed_[index])
            throw GffError(by + " refers to struct " + std::to_string(index) +
                           ", which is already in use");
        structUsed_[index] = true;
        return index;
    }

    Struct ReadStruct(std::uint32_t index) {
        // A chain of nested structs could otherwise exhaust the stack.
        if (++depth_ > kMaxDepth)
            throw GffError("structs are nested more than " + std::to_string(kMaxDepth) + " deep");
        Struct result;
        result.id = U32At(structs_.bytes, std::size_t{index} * 12);
        // A field listed twice, whether by two structs or by the same struct, fails on its second
        // use.
        for (std::uint32_t f : StructFields(index)) {
            if (fieldUsed_[f])
                throw GffError("struct " + std::to_string(index) + " uses " + FieldName(f) +
                               ", which another struct already uses");
            fieldUsed_[f] = true;
            result.fields.push_back(ReadField(f));
        }
        --depth_;
        return result;
    }

    // Bytes of the field-data section at offset..offset+size, which must lie inside it.
    std::span<const std::uint8_t> Data(std::uint32_t field, std::uint64_t offset,
                                       std::uint64_t size) const {
        // The sum is taken in 64 bits, so an offset near 0xFFFFFFFF plus 4 plus a large length
        // cannot wrap.
        if (offset + size > fieldData_.size)
            throw GffError(FieldName(field) + ": data at offset " + std::to_string(offset) + ", " +
                           std::to_string(size) + " bytes, runs past the field-data section (" +
                           std::to_string(fieldData_.size) + " bytes)");
        return fieldData_.bytes.subspan(static_cast<std::size_t>(offset),
                                        static_cast<std::size_t>(size));
    }

    // Copies the bytes unchanged, including any embedded NULs.
    std::string Text(std::span<const std::uint8_t> b) const {
        return std::string(reinterpret_cast<const char*>(b.data()), b.size());
    }

    // BYTE, WORD, DWORD, CHAR, SHORT, INT and FLOAT sit inline in d. The 64-bit types, strings,
    // CExoLocString and VOID are at offset d in field-data. For a Struct, d is a struct index; for
    // a List, it is a byte offset in list-indices.
    Field ReadField(std::uint32_t index) {
        const FieldEntry& e = entries_[index];
        Field field{labelNames_[e.labelIndex], e.type, std::uint64_t{0}};
        const std::uint32_t d = e.data;
        // Unsigned inline values must be zero-extended and CHAR/SHORT sign-extended. For example,
        // CHAR -1 must be stored as 0xFFFFFFFF; 0x000000FF is rejected because it casts to -1 as
        // int8 but is 255 as int32.
        auto inlineCheck = [&](bool ok) {
            if (!ok)
                throw GffError(FieldName(index) + ": inline " + std::string(FieldTypeName(e.type)) +
                               " value " + Hex(d) + " is not properly extended to 32 bits");
        };
        switch (e.type) {
        case FieldType::Byte:
            inlineCheck(d <= 0xFF);
            field.value = std::uint64_t{d};
            break;
        case FieldType::Word:
            inlineCheck(d <= 0xFFFF);
            field.value = std::uint64_t{d};
            break;
        case FieldType::Dword:
            field.value = std::uint64_t{d};
            break;
        case FieldType::Char:
            inlineCheck(static_cast<std::int32_t>(d) == static_cast<std::int8_t>(d));
            field.value = std::int64_t{static_cast<std::int8_t>(d)};
            break;
        case FieldType::Short:
            inlineCheck(static_cast<std::int32_t>(d) == static_cast<std::int16_t>(d));
            field.value = std::int64_t{static_cast<std::int16_t>(d)};
            break;
        case FieldType::Int:
            field.value = std::int64_t{static_cast<std::int32_t>(d)};
            break;
        case FieldType::Float:
            // Widening float to double is exact.
            field.value = static_cast<double>(std::bit_cast<float>(d));
            break;
        case FieldType::Dword64:
            field.value = U64At(Data(index, d, 8), 0);
            break;
        case FieldType::Int64:
            field.value = static_cast<std::int64_t>(U64At(Data(index, d, 8), 0));
            break;
        case FieldType::Double:
            field.value = std::bit_cast<double>(U64At(Data(index, d, 8), 0));
            break;
        // A DWORD length, then the bytes. At offset 10 with length 5, the text spans field-data
        // bytes 14 to 18.
        case FieldType::ExoString: {
            const std::uint32_t length = U32At(Data(index, d, 4), 0);
            field.value = Text(Data(index, std::uint64_t{d} + 4, length));
            break;
        }
        case FieldType::ResRef: {
            // A one-byte length, then the text.
            const std::uint8_t length = Data(index, d, 1)[0];
            if (length > kMaxResRefLength)
                throw GffError(FieldName(index) + ": ResRef length " + std::to_string(length) +
                               " exceeds 16");
            field.value = Text(Data(index, std::uint64_t{d} + 1, length));
            break;
        }
        case FieldType::ExoLocString:
            field.value = ReadLocString(index, d);
            break;
        case FieldType::Void: {
            const std::uint32_t size = U32At(Data(index, d, 4), 0);
            const auto bytes = Data(index, std::uint64_t{d} + 4, size);
            field.value = Bytes(bytes.begin(), bytes.end());
            break;
        }
        case FieldType::Struct: {
            // d is a struct index; it is claimed before the recursion so the child cannot be
            // reused inside its own subtree.
            const std::uint32_t child = ClaimStruct(d, FieldName(index));
            field.value = std::vector<Struct>{ReadStruct(child)};
            break;
        }
        case FieldType::List:
            field.value = ReadList(index, d);
            break;
        }
        return field;
    }

    // Layout: a DWORD total that does not count itself, then StringRef and substring count, then
    // for each substring an id, a length and the text. One substring "hi" gives a total of 8 + 8 +
    // 2 = 18.
    LocString ReadLocString(std::uint32_t index, std::uint32_t offset) {
        const std::uint32_t total = U32At(Data(index, offset, 4), 0);
        const auto body = Data(index, std::uint64_t{offset} + 4, total);
        if (total < 8)
            throw GffError(FieldName(index) + ": CExoLocString size " + std::to_string(total) +
                           " is too small for its StringRef and count");
        LocString loc;
        loc.stringRef = U32At(body, 0);
        const std::uint32_t count = U32At(body, 4);
        std::size_t at = 8;
        for (std::uint32_t k = 0; k < count; ++k) {
            if (at + 8 > body.size())
                throw GffError(FieldName(index) + ": CExoLocString substring " + std::to_string(k) +
                               " runs past the string's size");
            const auto id = static_cast<std::int32_t>(U32At(body, at));
            const std::uint32_t length = U32At(body, at + 4);
            at += 8;
            // Compared against the remaining bytes rather than at + length, so nothing can
            // overflow; at <= body.size() holds after the check above.
            if (length > body.size() - at)
                throw GffError(FieldName(index) + ": CExoLocString substring " + std::to_string(k) +
                               " runs past the string's size");
            loc.substrings.push_back({id, Text(body.subspan(at, length))});
            at += length;
        }
        // Trailing bytes after the last substring are rejected, as is a total that runs short.
        if (at != body.size())
            throw GffError(FieldName(index) + ": CExoLocString size " + std::to_string(total) +
                           " does not match its substrings (" + std::to_string(at) + " bytes)");
        return loc;
    }

    // offset must be DWORD-aligned. At it sits a count, followed by that many struct indices.
    std::vector<Struct> ReadList(std::uint32_t index, std::uint32_t offset) {
        const std::string name = FieldName(index);
        if (offset % 4 != 0 || std::uint64_t{offset} + 4 > listIndices_.size)
            throw GffError(name + ": list at offset " + std::to_string(offset) +
                           " lies outside the list-indices section (" +
                           std::to_string(listIndices_.size) + " bytes)");
        const std::uint32_t count = U32At(listIndices_.bytes, offset);
        // The 64-bit arithmetic keeps a huge count from wrapping past the section check.
        if (std::uint64_t{offset} + 4 + std::uint64_t{count} * 4 > listIndices_.size)
            throw GffError(name + ": list of " + std::to_string(count) + " at offset " +
                           std::to_string(offset) + " runs past the list-indices section (" +
                           std::to_string(listIndices_.size) + " bytes)");
        // Claim all elements first, as the writer numbers them, then read each.
        std::vector<std::uint32_t> indices;
        for (std::uint32_t k = 0; k < count; ++k)
            indices.push_back(ClaimStruct(U32At(listIndices_.bytes, offset + 4 + 4 * k),
                                          name + " element " + std::to_string(k)));
        // Elements come back in list order.
        std::vector<Struct> elements;
        for (std::uint32_t s : indices)
            elements.push_back(ReadStruct(s));
        return elements;
    }

    std::span<const std::uint8_t> file_;
    std::uint32_t structCount_ = 0, fieldCount_ = 0, labelCount_ = 0;
    // These stay empty until Read fills them from the header.
    Section structs_{}, fields_{}, labels_{}, fieldData_{}, fieldIndices_{}, listIndices_{};
    std::vector<std::string> labelNames_;
    std::vector<FieldEntry> entries_;
    // One flag per struct and per field, set when a struct or field is first claimed.
    std::vector<bool> structUsed_, fieldUsed_;
    // The current struct nesting, compared with kMaxDepth.
    int depth_ = 0;
};

} // namespace

// A fresh Reader per call, so no state carries over between files.
Document ReadGff(std::span<const std::uint8_t> file) {
    return Reader(file).Read();
}

} // namespace qd::gff
