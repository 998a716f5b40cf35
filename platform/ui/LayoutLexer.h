#pragma once
// Internal to the layout reader (Layout.h): the tokens of a layout's text.
//
//   identifiers   Form1, TButton, biSystemMenu, Font.Name (dots join parts)
//   integers      192, -11 (up to 2^53 in size)
//   strings       'text' with '' for a quote, and #nn character codes joined
//                 to the pieces ('a'#9'b'); a string ends on its line
//   symbols       = : [ ] ( ) , +
//   comments      from // to the end of the line
//
// A character that starts none of these is an ELayoutError naming the
// layout and the line, as every failure of the reader is.

#include <cstdint>
#include <string>
#include <string_view>

enum class LayoutTokenKind { End, Ident, Integer, String, Symbol };

struct LayoutToken {
    LayoutTokenKind kind = LayoutTokenKind::End;
    std::string text; // identifier, string contents or the symbol
    std::int64_t integer = 0;
    int line = 1;
};

// Raises the ELayoutError "Layout <name>, line <line>: <what>".
[[noreturn]] void FailLayout(std::string_view layoutName, int line, const std::string& what);

class LayoutLexer {
  public:
    // `name` is only used in error messages; both views must outlive the
    // lexer.
    LayoutLexer(std::string_view name, std::string_view text) : name_(name), text_(text) {}

    // The next token of the text; an End token once the text is used up.
    LayoutToken Next();

  private:
    [[noreturn]] void Fail(const std::string& what) const { FailLayout(name_, line_, what); }
    void SkipBlanks();
    void ReadIdentifier(LayoutToken& token);
    void ReadInteger(LayoutToken& token);
    void ReadString(LayoutToken& token);

    std::string_view name_;
    std::string_view text_;
    std::size_t pos_ = 0;
    int line_ = 1;
};
