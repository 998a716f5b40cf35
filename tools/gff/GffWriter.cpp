/*
 * Serializes a Document into GFF V3.2 bytes after Validate accepts it. Layout's constructor walks
 * the tree breadth first from the root and fills in-memory struct and field tables, a label list
 * and the three byte sections. Finish lays them back to back after the 56-byte header. NewStruct
 * gives a struct its number when a Struct or List field is encoded, and the constructor loop fills
 * that struct's record once the queue reaches it. queue_ holds pointers into the Document, so the
 * Document must outlive the Layout.
 */
#include "gff/GffWriter.h"

#include <array>
#include <bit>
#include <cstring>
#include <map>

namespace qd::gff {

namespace {

constexpr std::uint32_t kHeaderSize = 56;
constexpr std::uint32_t kNone = 0xFFFFFFFF;

void PutU8(Bytes& out, std::uint8_t v) {
    out.push_back(v);
}

// Little-endian, low byte first, matching the reader's U32At.
void PutU32(Bytes& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

void PutU64(Bytes& out, std::uint64_t v) {
    for (int i = 0; i < 8; ++i)
        out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

void PutText(Bytes& out, const std::string& s) {
    out.insert(out.end(), s.begin(), s.end());
}

// Guards every count, offset and size written; anything above 0xFFFFFFFF throws.
std::uint32_t Size32(std::size_t n) {
    if (n > 0xFFFFFFFFu)
        throw GffError("the file would exceed 4 GiB");
    return static_cast<std::uint32_t>(n);
}

using Entry = std::array<std::uint32_t, 3>;

class Layout {
  public:
    explicit Layout(const Struct& root) {
        structs_.push_back({});
        // Slot 0 is reserved for the root. The loop indexes queue_ and re-reads its size because
        // WriteStruct appends to it, which would invalidate iterators.
        queue_.push_back({&root, 0});
        // Breadth first: a struct's children get their numbers while it is written.
        for (std::size_t next = 0; next < queue_.size(); ++next)
            WriteStruct(*queue_[next].first, queue_[next].second);
    }

    Bytes Finish(const std::string& fileType) const {
        const std::uint32_t structOffset = kHeaderSize;
        // Offsets accumulate section sizes: 2 structs and 3 fields put fields at 56 + 24 = 80 and
        // labels at 80 + 36 = 116.
        const std::uint32_t fieldOffset = structOffset + Size32(structs_.size() * 12);
        const std::uint32_t labelOffset = fieldOffset + Size32(fields_.size() * 12);
        const std::uint32_t fieldDataOffset = labelOffset + Size32(labels_.size() * 16);
        const std::uint32_t fieldIndicesOffset = fieldDataOffset + Size32(fieldData_.size());
        const std::uint32_t listIndicesOffset = fieldIndicesOffset + Size32(fieldIndices_.size());
        // Rejects a file whose total length would not fit in 32 bits.
        Size32(std::size_t{listIndicesOffset} + listIndices_.size());

        Bytes out;
        PutText(out, fileType);
        PutText(out, "V3.2");
        // Struct, field and label counts are record counts, while the last three sizes are byte
        // sizes, as the reader expects.
        for (std::uint32_t v :
             {structOffset, Size32(structs_.size()), fieldOffset, Size32(fields_.size()),
              labelOffset, Size32(labels_.size()), fieldDataOffset, Size32(fieldData_.size()),
              fieldIndicesOffset, Size32(fieldIndices_.size()), listIndicesOffset,
              Size32(listIndices_.size())})
            PutU32(out, v);
        for (const Entry& e : structs_)
            for (std::uint32_t v : e)
                PutU32(out, v);
        for (const Entry& e : fields_)
            for (std::uint32_t v : e)
                PutU32(out, v);
        for (const std::string& label : labels_) {
            PutText(out, label);
            // Pads each label with NULs to kMaxLabelLength bytes; the label must be no longer than
            // that.
            out.resize(out.size() + (kMaxLabelLength - label.size()), 0);
        }
        out.insert(out.end(), fieldData_.begin(), fieldData_.end());
        out.insert(out.end(), fieldIndices_.begin(), fieldIndices_.end());
        out.insert(out.end(), listIndices_.begin(), listIndices_.end());
        return out;
    }

  private:
    // Reserves count consecutive field slots first, so the struct's fields are first through first
    // + count - 1. A single field's index goes straight into the record, and a struct with no
    // fields gets kNone.
    void WriteStruct(const Struct& s, std::uint32_t index) {
        const std::uint32_t first = Size32(fields_.size());
        const std::uint32_t count = Size32(s.fields.size());
        fields_.resize(fields_.size() + s.fields.size());
        if (count == 0) {
            structs_[index] = {s.id, kNone, 0};
        } else if (count == 1) {
            structs_[index] = {s.id, first, 1};
        } else {
            structs_[index] = {s.id, Size32(fieldIndices_.size()), count};
            for (std::uint32_t i = 0; i < count; ++i)
                PutU32(fieldIndices_, first + i);
        }
        for (std::uint32_t i = 0; i < count; ++i) {
            const Field& field = s.fields[i];
            fields_[first + i] = {static_cast<std::uint32_t>(field.type), LabelIndex(field.label),
                                  FieldData(field)};
        }
    }

    // Labels are stored once each and numbered in order of first use.
    std::uint32_t LabelIndex(const std::string& label) {
        auto [it, added] = labelIndex_.try_emplace(label, Size32(labels_.size()));
        if (added)
            labels_.push_back(label);
        return it->second;
    }

    // Assigns the next struct number and queues the struct; its record stays empty until the
    // constructor loop reaches it.
    std::uint32_t NewStruct(const Struct& s) {
        const std::uint32_t index = Size32(structs_.size());
        structs_.push_back({});
        queue_.push_back({&s, index});
        return index;
    }

    // The DataOrDataOffset of a field; complex values go to the field-data section.
    std::uint32_t FieldData(const Field& field) {
        // Captured before anything is appended, so it is where this field's data begins; inline
        // types ignore it.
        const std::uint32_t offset = Size32(fieldData_.size());
        switch (field.type) {
        case FieldType::Byte:
        case FieldType::Word:
        case FieldType::Dword:
            return static_cast<std::uint32_t>(field.AsUnsigned());
        case FieldType::Char:
        case FieldType::Short:
        case FieldType::Int:
            // Two's complement of a 32-bit value: CHAR and SHORT come out sign-extended.
            return static_cast<std::uint32_t>(static_cast<std::int32_t>(field.AsSigned()));
        case FieldType::Float:
            // The stored double is narrowed to float.
            return std::bit_cast<std::uint32_t>(static_cast<float>(field.AsReal()));
        case FieldType::Dword64:
            PutU64(fieldData_, field.AsUnsigned());
            return offset;
        case FieldType::Int64:
            PutU64(fieldData_, static_cast<std::uint64_t>(field.AsSigned()));
            return offset;
        case FieldType::Double:
            PutU64(fieldData_, std::bit_cast<std::uint64_t>(field.AsReal()));
            return offset;
        case FieldType::ExoString:
            PutU32(fieldData_, Size32(field.AsString().size()));
            PutText(fieldData_, field.AsString());
            return offset;
        case FieldType::ResRef:
            // The length is stored in one byte.
            PutU8(fieldData_, static_cast<std::uint8_t>(field.AsString().size()));
            PutText(fieldData_, field.AsString());
            return offset;
        case FieldType::ExoLocString: {
            const LocString& loc = field.AsLocString();
            // The total excludes its own DWORD: 8 for StringRef and count, plus 8 + text per
            // substring, so one "hi" gives 18.
            std::size_t total = 8;
            for (const LocSubstring& sub : loc.substrings)
                total += 8 + sub.text.size();
            PutU32(fieldData_, Size32(total));
            PutU32(fieldData_, loc.stringRef);
            PutU32(fieldData_, Size32(loc.substrings.size()));
            for (const LocSubstring& sub : loc.substrings) {
                PutU32(fieldData_, static_cast<std::uint32_t>(sub.stringId));
                PutU32(fieldData_, Size32(sub.text.size()));
                PutText(fieldData_, sub.text);
            }
            return offset;
        }
        case FieldType::Void:
            PutU32(fieldData_, Size32(field.AsBytes().size()));
            fieldData_.insert(fieldData_.end(), field.AsBytes().begin(), field.AsBytes().end());
            return offset;
        case FieldType::Struct:
            return NewStruct(field.AsStructs().front());
        case FieldType::List: {
            // The list's count goes first, then the numbers NewStruct assigns to its elements,
            // consecutive in list order.
            const std::uint32_t listOffset = Size32(listIndices_.size());
            const auto& elements = field.AsStructs();
            PutU32(listIndices_, Size32(elements.size()));
            for (const Struct& element : elements)
                PutU32(listIndices_, NewStruct(element));
            return listOffset;
        }
        }
        // Reached only for a type value outside the enumerators handled above.
        throw GffError("field \"" + field.label + "\" has an unknown type");
    }

    std::vector<Entry> structs_;
    std::vector<Entry> fields_;
    std::vector<std::string> labels_;
    std::map<std::string, std::uint32_t> labelIndex_;
    Bytes fieldData_;
    Bytes fieldIndices_;
    Bytes listIndices_;
    std::vector<std::pair<const Struct*, std::uint32_t>> queue_;
};

} // namespace

// Validation runs before any layout work, so a rejected document produces no bytes.
Bytes WriteGff(const Document& document) {
    Validate(document);
    return Layout(document.root).Finish(document.fileType);
}

} // namespace qd::gff
