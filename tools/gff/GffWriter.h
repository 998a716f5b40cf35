#pragma once
#include "gff/Gff.h"

namespace qd::gff {

// Lays the document out as a GFF V3.2 file: header, structs, fields, labels, field data,
// field indices, list indices. Structs are numbered breadth first from the top-level struct
// (0); labels are stored once each, in order of first use. Throws GffError on a document
// that Validate rejects.
Bytes WriteGff(const Document& document);

} // namespace qd::gff
