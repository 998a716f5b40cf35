#pragma once
// Plain-text description of a GFF document, one field per line:
//
//   FileType "UTI "                       the four-character file type, first
//   Label  Type  Value                    a field of the enclosing struct
//
// Types are the GFF names (BYTE, CHAR, WORD, SHORT, DWORD, INT, DWORD64, INT64, FLOAT,
// DOUBLE, CExoString, ResRef, CExoLocString, VOID, Struct, List), in any case. Values:
//   integers      decimal, or hexadecimal after 0x; a minus sign for the signed types
//   FLOAT/DOUBLE  a decimal number
//   CExoString    a quoted string; adjacent quoted strings (also on following lines) join
//   ResRef        a word or a quoted string
//   VOID          a quoted string of hexadecimal digit pairs
//   CExoLocString { StringRef <n>   then any number of:  <StringID> "text" }
//   Struct        <struct id> { fields }
//   List          { Struct <struct id> { fields } ... }
// Strings take the escapes \" \\ \n \r \t and \xHH. A # starts a comment outside strings.

#include "gff/Gff.h"

#include <string_view>

namespace qd::gff {

// Throws GffError with the line number on a malformed description.
Document ParseDescription(std::string_view text);

} // namespace qd::gff
