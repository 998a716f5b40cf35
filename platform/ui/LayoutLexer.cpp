/*
 * Splits layout text into tokens for the reader, one per Next call: identifiers, integers,
 * strings, and the symbols = : [ ] ( ) , +. Blanks and // comments are skipped first, and line_
 * counts newlines so each token carries the line it starts on. Characters that cannot begin a
 * token, bad numbers and bad strings go to FailLayout, which turns each into an ELayoutError
 * carrying the layout name and line.
 */
#include "ui/LayoutLexer.h"

#include "runtime/Exception.h"

#include <cctype>

namespace {

// The cast keeps bytes above 127 from reaching isdigit as negative values.
bool IsDigit(char c) {
    return std::isdigit(static_cast<unsigned char>(c)) != 0;
}

} // namespace

void FailLayout(std::string_view layoutName, int line, const std::string& what) {
    throw ELayoutError("Layout " + std::string(layoutName) + ", line " + std::to_string(line) +
                       ": " + what);
}

LayoutToken LayoutLexer::Next() {
    SkipBlanks();
    LayoutToken token;
    // The line is taken after skipping blanks, so it is the line where the token starts.
    token.line = line_;
    // At the end of the text the token is returned unchanged from its default, with the current
    // line.
    if (pos_ >= text_.size())
        return token;
    const char c = text_[pos_];
    if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
        ReadIdentifier(token);
    } else if (IsDigit(c) || (c == '-' && pos_ + 1 < text_.size() && IsDigit(text_[pos_ + 1]))) {
        ReadInteger(token);
    } else if (c == '\'' || c == '#') {
        ReadString(token);
    } else {
        if (std::string_view("=:[](),+").find(c) == std::string_view::npos)
            Fail(std::string("unexpected character \"") + c + "\"");
        token.kind = LayoutTokenKind::Symbol;
        token.text = std::string(1, c);
        ++pos_;
    }
    return token;
}

void LayoutLexer::ReadIdentifier(LayoutToken& token) {
    const std::size_t start = pos_;
    // Dots are part of identifiers, so a name like Font.Name is a single token.
    while (pos_ < text_.size() && (std::isalnum(static_cast<unsigned char>(text_[pos_])) ||
                                   text_[pos_] == '_' || text_[pos_] == '.'))
        ++pos_;
    token.kind = LayoutTokenKind::Ident;
    token.text = std::string(text_.substr(start, pos_ - start));
}

void LayoutLexer::ReadInteger(LayoutToken& token) {
    const bool negative = text_[pos_] == '-';
    if (negative)
        ++pos_;
    std::int64_t value = 0;
    while (pos_ < text_.size() && IsDigit(text_[pos_])) {
        value = value * 10 + (text_[pos_] - '0');
        // Checked after each digit, so value stays at most 2^53 before the next multiply by 10 and
        // cannot overflow; the range is -2^53 to 2^53.
        if (value > (std::int64_t{1} << 53))
            Fail("number out of range");
        ++pos_;
    }
    token.kind = LayoutTokenKind::Integer;
    token.integer = negative ? -value : value;
}

void LayoutLexer::ReadString(LayoutToken& token) {
    token.kind = LayoutTokenKind::String;
    // Quoted pieces and #codes written with no blanks between them join into one token, so
    // 'it''s'#65 is the text it's followed by the character with code 65.
    while (pos_ < text_.size() && (text_[pos_] == '\'' || text_[pos_] == '#')) {
        if (text_[pos_] == '#') {
            ++pos_;
            int code = 0;
            std::size_t digits = 0;
            while (pos_ < text_.size() && IsDigit(text_[pos_])) {
                code = code * 10 + (text_[pos_++] - '0');
                // A code takes at most three digits and may not exceed 255: #256 and #0065 both
                // fail.
                if (++digits > 3 || code > 255)
                    Fail("bad character code");
            }
            // A '#' with no digit after it is an error.
            if (digits == 0)
                Fail("bad character code");
            token.text += static_cast<char>(code);
            continue;
        }
        ++pos_;
        while (true) {
            // A quoted piece cannot cross a line; longer text is joined with "+" across lines
            // instead.
            if (pos_ >= text_.size() || text_[pos_] == '\n')
                Fail("unterminated string");
            if (text_[pos_] == '\'') {
                // Two quotes in a row stand for one quote within the string.
                if (pos_ + 1 < text_.size() && text_[pos_ + 1] == '\'') {
                    token.text += '\'';
                    pos_ += 2;
                    continue;
                }
                ++pos_;
                break;
            }
            token.text += text_[pos_++];
        }
    }
}

void LayoutLexer::SkipBlanks() {
    while (pos_ < text_.size()) {
        const char c = text_[pos_];
        if (c == '\n') {
            ++line_;
            ++pos_;
        } else if (c == ' ' || c == '\t' || c == '\r') {
            ++pos_;
        } else if (c == '/' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '/') {
            // A comment stops before its newline, so the next pass still counts that line.
            while (pos_ < text_.size() && text_[pos_] != '\n')
                ++pos_;
        } else {
            break;
        }
    }
}
