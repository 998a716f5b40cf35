/*
 * Turns the text description format into a Document and then validates it. Tokenize splits the
 * text into words, quoted strings with escapes, and braces, drops '#' comments, and ends with an
 * End token. Parser walks that token vector with one position: a FileType "XXXX" header, then
 * lines of label, type name and value, where Struct, List and CExoLocString values are brace
 * blocks parsed by ParseFields recursively. Every error is a GffError prefixed with a line number.
 * ParseDescription runs Validate last, so ResRef case and repeated labels are caught after
 * parsing.
 */
#include "gff/GffDescription.h"

#include <charconv>
#include <limits>

namespace qd::gff {

namespace {

enum class TokenKind { Word, String, Open, Close, End };

struct Token {
    TokenKind kind = TokenKind::End;
    std::string text;
    // Line on which the token begins, used in error messages and in ParseField's same-line rules.
    int line = 0;
};

// Returns -1 for any character that is not a hexadecimal digit.
int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

[[noreturn]] void Fail(int line, const std::string& message) {
    throw GffError("line " + std::to_string(line) + ": " + message);
}

std::vector<Token> Tokenize(std::string_view text) {
    std::vector<Token> tokens;
    int line = 1;
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '\n') {
            ++line;
            ++i;
        } else if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
        } else if (c == '#') {
            while (i < text.size() && text[i] != '\n')
                ++i;
        } else if (c == '{' || c == '}') {
            tokens.push_back(
                {c == '{' ? TokenKind::Open : TokenKind::Close, std::string(1, c), line});
            ++i;
        } else if (c == '"') {
            Token token{TokenKind::String, "", line};
            ++i;
            for (;;) {
                if (i >= text.size() || text[i] == '\n')
                    Fail(line, "string not closed on its line");
                const char s = text[i++];
                if (s == '"')
                    break;
                if (s != '\\') {
                    token.text += s;
                    continue;
                }
                if (i >= text.size())
                    Fail(line, "string not closed on its line");
                const char e = text[i++];
                switch (e) {
                case '"':
                    token.text += '"';
                    break;
                case '\\':
                    token.text += '\\';
                    break;
                case 'n':
                    token.text += '\n';
                    break;
                case 'r':
                    token.text += '\r';
                    break;
                case 't':
                    token.text += '\t';
                    break;
                case 'x': {
                    // Each digit is bounds-checked before it is read; "\x4f" adds the byte 4*16+15
                    // = 79.
                    const int hi = i < text.size() ? HexDigit(text[i]) : -1;
                    const int lo = i + 1 < text.size() ? HexDigit(text[i + 1]) : -1;
                    if (hi < 0 || lo < 0)
                        Fail(line, "\\x takes two hexadecimal digits");
                    token.text += static_cast<char>(hi * 16 + lo);
                    i += 2;
                    break;
                }
                default:
                    Fail(line, std::string("unknown escape \\") + e);
                }
            }
            tokens.push_back(std::move(token));
        } else {
            // A word runs until whitespace, a brace, a quote or '#', so "abc#x" ends the word at
            // '#', and a quote directly after a word starts a new string token.
            Token token{TokenKind::Word, "", line};
            while (i < text.size() && text[i] != ' ' && text[i] != '\t' && text[i] != '\r' &&
                   text[i] != '\n' && text[i] != '{' && text[i] != '}' && text[i] != '"' &&
                   text[i] != '#')
                token.text += text[i++];
            tokens.push_back(std::move(token));
        }
    }
    // The End token carries the last line counted.
    tokens.push_back({TokenKind::End, "", line});
    return tokens;
}

class Parser {
  public:
    // The whole text is tokenized here, so a tokenizing error throws from the constructor.
    explicit Parser(std::string_view text) : tokens_(Tokenize(text)) {}

    Document Parse() {
        Document document;
        const Token& keyword = Next();
        if (keyword.kind != TokenKind::Word || keyword.text != "FileType")
            Fail(keyword.line, "the description begins with FileType \"XXXX\"");
        // The length is checked here as well as in Validate, so this error carries a line number.
        const Token& type = Expect(TokenKind::String, "a quoted four-character file type");
        if (type.text.size() != 4)
            Fail(type.line, "the file type has exactly four characters");
        document.fileType = type.text;
        // At the top level the closing kind is End, so a stray } fails as "expected a field
        // label".
        ParseFields(document.root, TokenKind::End);
        return document;
    }

  private:
    const Token& Peek() const { return tokens_[pos_]; }
    // End is never passed, so repeated calls at the end keep returning End and Peek stays in
    // bounds.
    const Token& Next() {
        const Token& t = tokens_[pos_];
        if (t.kind != TokenKind::End)
            ++pos_;
        return t;
    }

    const Token& Expect(TokenKind kind, const std::string& what) {
        const Token& t = Next();
        if (t.kind != kind)
            Fail(t.line, "expected " + what + Found(t));
        return t;
    }

    static std::string Found(const Token& t) {
        switch (t.kind) {
        case TokenKind::End:
            return ", found the end of the description";
        case TokenKind::Open:
            return ", found {";
        case TokenKind::Close:
            return ", found }";
        default:
            return ", found \"" + t.text + "\"";
        }
    }

    // Fields up to the closing token; an unbalanced } or a missing one is an error, the
    // latter reported at the line that opened the block.
    void ParseFields(Struct& target, TokenKind closing, int openLine = 0) {
        for (;;) {
            const Token& t = Peek();
            // closing is tested before End, which lets the top level finish on End while an inner
            // block reaching End is an error.
            if (t.kind == closing) {
                Next();
                return;
            }
            if (t.kind == TokenKind::End)
                Fail(openLine, "block not closed by }");
            if (t.kind != TokenKind::Word)
                Fail(t.line, "expected a field label" + Found(t));
            target.fields.push_back(ParseField());
        }
    }

    Field ParseField() {
        const Token& label = Next();
        // The value is replaced once the type is known.
        Field field{label.text, FieldType::Byte, std::uint64_t{0}};
        const Token& typeName = Next();
        // The label and its type name must share a line.
        if (typeName.kind != TokenKind::Word || typeName.line != label.line)
            Fail(label.line, "field " + label.text + " has no type");
        if (!FieldTypeFromName(typeName.text, field.type))
            Fail(typeName.line, "unknown field type " + typeName.text);
        // The value must begin on the label's line; its later parts, such as block contents or
        // more strings, may follow on other lines.
        if (Peek().line != label.line || Peek().kind == TokenKind::End)
            Fail(label.line, "field " + label.text + " has no value");
        field.value = ParseValue(field.type, label.text);
        return field;
    }

    std::uint64_t ParseUnsigned(const Token& t, std::uint64_t max, const std::string& what) {
        std::string_view s = t.text;
        int base = 10;
        // Hexadecimal needs at least one digit after 0x; a bare "0x" is read as decimal and fails
        // at the 'x'.
        if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
            s.remove_prefix(2);
            base = 16;
        }
        std::uint64_t v = 0;
        auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v, base);
        // std::from_chars takes no sign for an unsigned value, so "-1" or "+1" fails as a bad
        // value; a string token holding digits is refused too.
        if (t.kind != TokenKind::Word || s.empty() || ec == std::errc::invalid_argument ||
            end != s.data() + s.size())
            Fail(t.line, "bad " + what + " value" + Found(t));
        // On overflow, from_chars still consumes every digit, so the range check is reached; BYTE
        // 256 fails since 256 > 0xFF.
        if (ec == std::errc::result_out_of_range || v > max)
            Fail(t.line, t.text + " is out of range for " + what);
        return v;
    }

    std::int64_t ParseSigned(const Token& t, std::int64_t min, std::int64_t max,
                             const std::string& what) {
        std::string_view s = t.text;
        // The sign is removed and the magnitude parsed as unsigned, so "-0x80" is accepted for
        // CHAR as -128.
        const bool negative = !s.empty() && s[0] == '-';
        if (negative)
            s.remove_prefix(1);
        Token magnitude{t.kind, std::string(s), t.line};
        // The magnitude allowed below zero is -(min+1)+1, which avoids negating min itself: for
        // CHAR, -(-127)+1 = 128; for INT64 it gives 2^63 without overflow.
        const std::uint64_t limit =
            negative ? static_cast<std::uint64_t>(-(min + 1)) + 1 : static_cast<std::uint64_t>(max);
        const std::uint64_t m =
            ParseUnsigned(magnitude, std::numeric_limits<std::uint64_t>::max(), what);
        if (m > limit)
            Fail(t.line, t.text + " is out of range for " + what);
        if (!negative)
            return static_cast<std::int64_t>(m);
        // Negates as -(m-1)-1 so that m = 2^63 yields INT64's minimum; for m = 128 it gives -127-1
        // = -128.
        return m == 0 ? 0 : -static_cast<std::int64_t>(m - 1) - 1;
    }

    double ParseReal(const Token& t, const std::string& what) {
        double v = 0;
        const char* first = t.text.data();
        const char* last = first + t.text.size();
        // Any error code fails, including an out-of-range magnitude such as 1e400; FLOAT's
        // narrower range is checked later in Validate.
        auto [end, ec] = std::from_chars(first, last, v);
        if (t.kind != TokenKind::Word || ec != std::errc() || end != last)
            Fail(t.line, "bad " + what + " value" + Found(t));
        return v;
    }

    // Adjacent quoted strings are joined, even across lines: "ab" "cd" gives "abcd".
    std::string ParseStrings() {
        std::string s = Expect(TokenKind::String, "a quoted string").text;
        while (Peek().kind == TokenKind::String)
            s += Next().text;
        return s;
    }

    Value ParseValue(FieldType type, const std::string& label) {
        // The type name serves as the value's description in error messages.
        const std::string what(FieldTypeName(type));
        switch (type) {
        case FieldType::Byte:
            return ParseUnsigned(Next(), 0xFF, what);
        case FieldType::Word:
            return ParseUnsigned(Next(), 0xFFFF, what);
        case FieldType::Dword:
            return ParseUnsigned(Next(), 0xFFFFFFFF, what);
        case FieldType::Dword64:
            return ParseUnsigned(Next(), std::numeric_limits<std::uint64_t>::max(), what);
        case FieldType::Char:
            return ParseSigned(Next(), -128, 127, what);
        case FieldType::Short:
            return ParseSigned(Next(), -32768, 32767, what);
        case FieldType::Int:
            return ParseSigned(Next(), std::numeric_limits<std::int32_t>::min(),
                               std::numeric_limits<std::int32_t>::max(), what);
        case FieldType::Int64:
            return ParseSigned(Next(), std::numeric_limits<std::int64_t>::min(),
                               std::numeric_limits<std::int64_t>::max(), what);
        case FieldType::Float:
        case FieldType::Double:
            return ParseReal(Next(), what);
        case FieldType::ExoString:
            return ParseStrings();
        // A ResRef may be a bare word or quoted; its case is checked later in Validate.
        case FieldType::ResRef: {
            const Token& t = Next();
            if (t.kind != TokenKind::Word && t.kind != TokenKind::String)
                Fail(t.line, "expected a ResRef" + Found(t));
            return t.text;
        }
        case FieldType::Void: {
            const Token& t = Expect(TokenKind::String, "a quoted string of hexadecimal digits");
            Bytes bytes;
            // Hex pairs are converted as they come; a trailing odd digit is skipped here and
            // refused just after; an empty string gives no bytes.
            for (std::size_t i = 0; i + 1 < t.text.size(); i += 2) {
                const int hi = HexDigit(t.text[i]);
                const int lo = HexDigit(t.text[i + 1]);
                if (hi < 0 || lo < 0)
                    Fail(t.line, "VOID data is hexadecimal digit pairs");
                bytes.push_back(static_cast<std::uint8_t>(hi * 16 + lo));
            }
            if (t.text.size() % 2 != 0)
                Fail(t.line, "VOID data is hexadecimal digit pairs");
            return bytes;
        }
        case FieldType::ExoLocString: {
            // The block reads { StringRef <number>, then pairs of a string id and one or more
            // quoted strings, until }.
            const int openLine = Expect(TokenKind::Open, "{").line;
            const Token& keyword = Expect(TokenKind::Word, "StringRef");
            if (keyword.text != "StringRef")
                Fail(keyword.line, "a CExoLocString block begins with StringRef");
            LocString loc;
            loc.stringRef =
                static_cast<std::uint32_t>(ParseUnsigned(Next(), 0xFFFFFFFF, "StringRef"));
            while (Peek().kind != TokenKind::Close) {
                if (Peek().kind == TokenKind::End)
                    Fail(openLine, "CExoLocString of " + label + " not closed by }");
                const auto id = static_cast<std::int32_t>(
                    ParseSigned(Next(), std::numeric_limits<std::int32_t>::min(),
                                std::numeric_limits<std::int32_t>::max(), "StringID"));
                loc.substrings.push_back({id, ParseStrings()});
            }
            Next();
            return loc;
        }
        case FieldType::Struct: {
            Struct s;
            // The id comes before the brace: Label Struct 5 { fields }.
            s.id = static_cast<std::uint32_t>(ParseUnsigned(Next(), 0xFFFFFFFF, "struct id"));
            const int openLine = Expect(TokenKind::Open, "{").line;
            ParseFields(s, TokenKind::Close, openLine);
            return std::vector<Struct>{std::move(s)};
        }
        case FieldType::List: {
            // Each element is written as Struct <id> { fields }, with the keyword in that exact
            // case.
            const int openLine = Expect(TokenKind::Open, "{").line;
            std::vector<Struct> elements;
            while (Peek().kind != TokenKind::Close) {
                if (Peek().kind == TokenKind::End)
                    Fail(openLine, "list " + label + " not closed by }");
                const Token& keyword = Next();
                if (keyword.kind != TokenKind::Word || keyword.text != "Struct")
                    Fail(keyword.line,
                         "expected Struct <id> { ... } in list " + label + Found(keyword));
                Struct s;
                s.id = static_cast<std::uint32_t>(ParseUnsigned(Next(), 0xFFFFFFFF, "struct id"));
                const int structLine = Expect(TokenKind::Open, "{").line;
                ParseFields(s, TokenKind::Close, structLine);
                elements.push_back(std::move(s));
            }
            // Consumes the } that ended the loop.
            Next();
            return elements;
        }
        }
        // Only reached for a type outside the enum; Fail never returns, so no value is needed.
        Fail(0, "unknown field type");
    }

    // Never changed after construction, so the references that Peek and Next return stay valid.
    std::vector<Token> tokens_;
    std::size_t pos_ = 0;
};

} // namespace

Document ParseDescription(std::string_view text) {
    // Parsing checks the syntax and the numeric ranges; Validate then checks the rules that span
    // the tree.
    Document document = Parser(text).Parse();
    Validate(document);
    return document;
}

} // namespace qd::gff
