#pragma once
#include "gff/Gff.h"

#include <span>

namespace qd::gff {

// Parses a GFF V3.2 file strictly and returns its tree. Throws GffError, saying what is
// wrong and where, when the header is short or of another version, a section or any offset
// or count reaches outside the file or its own section, a struct or list refers to a field or
// struct that does not exist, a struct or field is used twice or not at all, a label is
// repeated, or a field has an unknown type.
Document ReadGff(std::span<const std::uint8_t> file);

} // namespace qd::gff
