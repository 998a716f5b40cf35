#include "ui/Layout.h"

#include "runtime/Exception.h"

#include <windows.h>

#include <cctype>
#include <map>
#include <vector>

namespace {

std::map<std::string, ComponentFactory, std::less<>>& Registry() {
    static std::map<std::string, ComponentFactory, std::less<>> registry;
    return registry;
}

enum class Tok { End, Ident, Integer, String, Symbol };

struct Token {
    Tok kind = Tok::End;
    std::string text; // identifier, string contents or the symbol
    std::int64_t integer = 0;
    int line = 1;
};

class Reader {
  public:
    Reader(std::string_view name, std::string_view text) : name_(name), text_(text) { Next(); }

    void ReadRoot(TComponent& root) {
        LayoutContext ctx{&root};
        std::vector<TComponent*> created{&root};
        ReadObject(&root, nullptr, ctx, created);
        if (tok_.kind != Tok::End)
            Fail(tok_.line, "text after the last \"end\"");
        for (TComponent* c : created) {
            c->EndLoading();
            c->Loaded();
        }
    }

  private:
    [[noreturn]] void Fail(int line, const std::string& what) const {
        throw ELayoutError("Layout " + std::string(name_) + ", line " + std::to_string(line) +
                           ": " + what);
    }

    // `existing` is the root (already constructed); children are created here.
    void ReadObject(TComponent* existing, TComponent* enclosing, LayoutContext& ctx,
                    std::vector<TComponent*>& created) {
        ExpectIdent("object");
        const Token nameTok = ExpectKind(Tok::Ident, "a component name");
        ExpectSymbol(":");
        const Token classTok = ExpectKind(Tok::Ident, "a class name");

        TComponent* obj = existing;
        if (obj) {
            if (classTok.text != obj->ClassName())
                Fail(classTok.line, "the layout is for class \"" + classTok.text + "\", not \"" +
                                        obj->ClassName() + "\"");
        } else {
            auto it = Registry().find(classTok.text);
            if (it == Registry().end())
                Fail(classTok.line, "unknown class \"" + classTok.text + "\"");
            {
                const TComponent::LayoutConstruction constructing;
                obj = it->second(ctx.root);
            }
            created.push_back(obj);
            obj->SetParentComponent(enclosing);
        }
        obj->SetName(nameTok.text);
        if (obj != ctx.root) {
            try {
                ctx.root->SetField(nameTok.text, obj);
            } catch (const ELayoutError& e) {
                Fail(classTok.line, e.Message());
            }
        }

        while (true) {
            if (IsIdent("end")) {
                Next();
                return;
            }
            if (IsIdent("object")) {
                ReadObject(nullptr, obj, ctx, created);
                continue;
            }
            if (tok_.kind == Tok::End)
                Fail(tok_.line, "missing \"end\" of " + nameTok.text);
            ReadProperty(*obj, ctx);
        }
    }

    void ReadProperty(TComponent& obj, LayoutContext& ctx) {
        const Token prop = ExpectKind(Tok::Ident, "a property name");
        ExpectSymbol("=");
        const int valueLine = tok_.line;
        const LayoutValue value = ReadValue();
        const PropertyInfo* info = obj.Properties().Find(prop.text);
        if (!info)
            Fail(prop.line, "unknown property \"" + prop.text + "\" of " + obj.ClassName());
        try {
            info->set(obj, value, ctx);
        } catch (const ELayoutError& e) {
            Fail(valueLine, "bad value for \"" + prop.text + "\": " + e.Message());
        }
    }

    LayoutValue ReadValue() {
        LayoutValue v;
        if (tok_.kind == Tok::Integer) {
            v.kind = LayoutValue::Kind::Integer;
            v.integer = tok_.integer;
            Next();
        } else if (tok_.kind == Tok::String) {
            v.kind = LayoutValue::Kind::String;
            v.text = ReadString();
        } else if (tok_.kind == Tok::Ident) {
            v.kind = LayoutValue::Kind::Identifier;
            v.text = tok_.text;
            Next();
        } else if (IsSymbol("[")) {
            v.kind = LayoutValue::Kind::Set;
            Next();
            while (!IsSymbol("]")) {
                v.items.push_back(ExpectKind(Tok::Ident, "an identifier").text);
                if (IsSymbol(","))
                    Next();
                else if (!IsSymbol("]"))
                    Fail(tok_.line, "expected \",\" or \"]\"");
            }
            Next();
        } else if (IsSymbol("(")) {
            v.kind = LayoutValue::Kind::StringList;
            Next();
            while (!IsSymbol(")")) {
                if (tok_.kind != Tok::String)
                    Fail(tok_.line, "expected a string or \")\"");
                v.items.push_back(ReadString());
            }
            Next();
        } else {
            Fail(tok_.line, "expected a value");
        }
        return v;
    }

    // A string may be written in pieces joined with "+" across lines.
    std::string ReadString() {
        std::string s = tok_.text;
        Next();
        while (IsSymbol("+")) {
            Next();
            if (tok_.kind != Tok::String)
                Fail(tok_.line, "expected a string after \"+\"");
            s += tok_.text;
            Next();
        }
        return s;
    }

    bool IsIdent(std::string_view word) const {
        return tok_.kind == Tok::Ident && tok_.text == word;
    }
    bool IsSymbol(std::string_view sym) const {
        return tok_.kind == Tok::Symbol && tok_.text == sym;
    }
    void ExpectIdent(std::string_view word) {
        if (!IsIdent(word))
            Fail(tok_.line, "expected \"" + std::string(word) + "\"");
        Next();
    }
    void ExpectSymbol(std::string_view sym) {
        if (!IsSymbol(sym))
            Fail(tok_.line, "expected \"" + std::string(sym) + "\"");
        Next();
    }
    Token ExpectKind(Tok kind, const char* what) {
        if (tok_.kind != kind)
            Fail(tok_.line, std::string("expected ") + what);
        Token t = tok_;
        Next();
        return t;
    }

    // The tokenizer. Strings: 'text' with '' for a quote, and #nn character
    // codes joined to them ('a'#9'b'). Comments run from // to the line's end.
    void Next() {
        SkipBlanks();
        tok_ = Token{};
        tok_.line = line_;
        if (pos_ >= text_.size())
            return;
        const char c = text_[pos_];
        if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
            std::size_t start = pos_;
            while (pos_ < text_.size() && (std::isalnum(static_cast<unsigned char>(text_[pos_])) ||
                                           text_[pos_] == '_' || text_[pos_] == '.'))
                ++pos_;
            tok_.kind = Tok::Ident;
            tok_.text = std::string(text_.substr(start, pos_ - start));
        } else if (std::isdigit(static_cast<unsigned char>(c)) ||
                   (c == '-' && pos_ + 1 < text_.size() &&
                    std::isdigit(static_cast<unsigned char>(text_[pos_ + 1])))) {
            const bool negative = c == '-';
            if (negative)
                ++pos_;
            std::int64_t value = 0;
            while (pos_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[pos_]))) {
                value = value * 10 + (text_[pos_] - '0');
                if (value > (std::int64_t{1} << 53))
                    Fail(line_, "number out of range");
                ++pos_;
            }
            tok_.kind = Tok::Integer;
            tok_.integer = negative ? -value : value;
        } else if (c == '\'' || c == '#') {
            tok_.kind = Tok::String;
            while (pos_ < text_.size() && (text_[pos_] == '\'' || text_[pos_] == '#')) {
                if (text_[pos_] == '#') {
                    ++pos_;
                    int code = 0;
                    std::size_t digits = 0;
                    while (pos_ < text_.size() &&
                           std::isdigit(static_cast<unsigned char>(text_[pos_]))) {
                        code = code * 10 + (text_[pos_++] - '0');
                        if (++digits > 3 || code > 255)
                            Fail(line_, "bad character code");
                    }
                    if (digits == 0)
                        Fail(line_, "bad character code");
                    tok_.text += static_cast<char>(code);
                    continue;
                }
                ++pos_;
                while (true) {
                    if (pos_ >= text_.size() || text_[pos_] == '\n')
                        Fail(line_, "unterminated string");
                    if (text_[pos_] == '\'') {
                        if (pos_ + 1 < text_.size() && text_[pos_ + 1] == '\'') {
                            tok_.text += '\'';
                            pos_ += 2;
                            continue;
                        }
                        ++pos_;
                        break;
                    }
                    tok_.text += text_[pos_++];
                }
            }
        } else {
            tok_.kind = Tok::Symbol;
            tok_.text = std::string(1, c);
            ++pos_;
            if (std::string_view("=:[](),+").find(c) == std::string_view::npos)
                Fail(line_, std::string("unexpected character \"") + c + "\"");
        }
    }

    void SkipBlanks() {
        while (pos_ < text_.size()) {
            const char c = text_[pos_];
            if (c == '\n') {
                ++line_;
                ++pos_;
            } else if (c == ' ' || c == '\t' || c == '\r') {
                ++pos_;
            } else if (c == '/' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '/') {
                while (pos_ < text_.size() && text_[pos_] != '\n')
                    ++pos_;
            } else {
                break;
            }
        }
    }

    std::string_view name_;
    std::string_view text_;
    std::size_t pos_ = 0;
    int line_ = 1;
    Token tok_;
};

} // namespace

void RegisterComponentClass(std::string className, ComponentFactory factory) {
    Registry()[std::move(className)] = std::move(factory);
}

void ReadLayout(TComponent& root, std::string_view layoutName, std::string_view text) {
    Reader(layoutName, text).ReadRoot(root);
}

void ReadLayoutResource(TComponent& root) {
    const char* className = root.ClassName();
    HMODULE module = GetModuleHandleA(nullptr);
    HRSRC info = FindResourceA(module, className, MAKEINTRESOURCEA(10) /* RT_RCDATA */);
    HGLOBAL data = info ? LoadResource(module, info) : nullptr;
    const void* bytes = data ? LockResource(data) : nullptr;
    if (!bytes)
        throw EResNotFound("Resource " + std::string(className) + " not found");
    ReadLayout(root, className,
               std::string_view(static_cast<const char*>(bytes), SizeofResource(module, info)));
}
