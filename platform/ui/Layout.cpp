/*
 * Turns layout text into components: a class-name registry supplies factories, and a
 * recursive-descent Reader consumes tokens from the layout lexer. ReadObject checks or creates
 * each object, names it, and stores it in the root's field of that name. It then reads properties
 * and nested objects until "end". ReadProperty hands each value to the published setter. All
 * syntax and setter errors end up in FailLayout, which throws an ELayoutError naming the layout
 * and line. Only after the whole text has been read does each created component get EndLoading and
 * Loaded, root first.
 */
#include "ui/Layout.h"

#include "runtime/Exception.h"
#include "ui/LayoutLexer.h"

#include <windows.h>

#include <map>
#include <vector>

namespace {

// A function-local static, so the map exists before any registration that runs during static
// initialisation; std::less<> lets find take the class-name text directly.
std::map<std::string, ComponentFactory, std::less<>>& Registry() {
    static std::map<std::string, ComponentFactory, std::less<>> registry;
    return registry;
}

using Tok = LayoutTokenKind;

// Reads the objects of a layout from its tokens and builds them as it goes.
class Reader {
  public:
    // Reads the first token, so tok_ always holds the current, not yet consumed token.
    Reader(std::string_view name, std::string_view text) : name_(name), lexer_(name, text) {
        Next();
    }

    void ReadRoot(TComponent& root) {
        LayoutContext ctx{&root};
        // The root is listed first so that it, too, gets EndLoading and Loaded.
        std::vector<TComponent*> created{&root};
        ReadObject(&root, nullptr, ctx, created);
        if (tok_.kind != Tok::End)
            Fail(tok_.line, "text after the last \"end\"");
        // Each component gets EndLoading then Loaded in turn, in creation order, so when the
        // root's Loaded runs, its children are still loading.
        for (TComponent* c : created) {
            c->EndLoading();
            c->Loaded();
        }
    }

  private:
    // Adds the layout's name to every message; it never returns, since FailLayout throws.
    [[noreturn]] void Fail(int line, const std::string& what) const {
        FailLayout(name_, line, what);
    }

    // `existing` is the root (already constructed); children are created here.
    void ReadObject(TComponent* existing, TComponent* enclosing, LayoutContext& ctx,
                    std::vector<TComponent*>& created) {
        // Grammar: object <name> : <class>, then properties and nested objects in any order, then
        // end.
        ExpectIdent("object");
        const LayoutToken nameTok = ExpectKind(Tok::Ident, "a component name");
        ExpectSymbol(":");
        const LayoutToken classTok = ExpectKind(Tok::Ident, "a class name");

        TComponent* obj = existing;
        if (obj) {
            // The root already exists, so its class in the text must match exactly.
            if (classTok.text != obj->ClassName())
                Fail(classTok.line, "the layout is for class \"" + classTok.text + "\", not \"" +
                                        obj->ClassName() + "\"");
        } else {
            auto it = Registry().find(classTok.text);
            if (it == Registry().end())
                Fail(classTok.line, "unknown class \"" + classTok.text + "\"");
            {
                // The guard is held only while the factory runs; each child is owned by the root.
                const TComponent::LayoutConstruction constructing;
                obj = it->second(ctx.root);
            }
            created.push_back(obj);
            // The parent is the object this one is nested in, which is the root for top-level
            // children.
            obj->SetParentComponent(enclosing);
        }
        obj->SetName(nameTok.text);
        // The root has no field for itself; every other object must fit the root's field of its
        // name.
        if (obj != ctx.root) {
            try {
                ctx.root->SetField(nameTok.text, obj);
            } catch (const ELayoutError& e) {
                // Reported at the class token's line, since the class is what failed to fit the
                // field.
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
            // Reaching the end of the text inside an object means its "end" is missing.
            if (tok_.kind == Tok::End)
                Fail(tok_.line, "missing \"end\" of " + nameTok.text);
            ReadProperty(*obj, ctx);
        }
    }

    void ReadProperty(TComponent& obj, LayoutContext& ctx) {
        const LayoutToken prop = ExpectKind(Tok::Ident, "a property name");
        ExpectSymbol("=");
        // The line is taken before the value is read, because a string value may run over several
        // lines.
        const int valueLine = tok_.line;
        const LayoutValue value = ReadValue();
        // The property is looked up by its published name in the object's class table, after the
        // value is read.
        const PropertyInfo* info = obj.Properties().Find(prop.text);
        if (!info)
            Fail(prop.line, "unknown property \"" + prop.text + "\" of " + obj.ClassName());
        try {
            info->set(obj, value, ctx);
        } catch (const ELayoutError& e) {
            Fail(valueLine, "bad value for \"" + prop.text + "\": " + e.Message());
        }
    }

    // The current token's kind picks the value's kind: integer, string, identifier, a set in
    // brackets, or a list of strings in parentheses.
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
            // The empty set "[]" is allowed and yields no items.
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
            // The empty list "()" is allowed; each item may itself be joined from pieces with "+".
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
        // Example: 'ab' + 'cd' gives "abcd"; a "+" must be followed by another string token.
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
    // Returns a copy of the token taken, since Next overwrites tok_.
    LayoutToken ExpectKind(Tok kind, const char* what) {
        if (tok_.kind != kind)
            Fail(tok_.line, std::string("expected ") + what);
        LayoutToken t = tok_;
        Next();
        return t;
    }

    void Next() { tok_ = lexer_.Next(); }

    // A view only: the name must outlive the Reader, which lives for one ReadLayout call.
    std::string_view name_;
    LayoutLexer lexer_;
    LayoutToken tok_;
};

} // namespace

// operator[] either inserts a new entry or replaces the factory already registered under that
// name.
void RegisterComponentClass(std::string className, ComponentFactory factory) {
    Registry()[std::move(className)] = std::move(factory);
}

void ReadLayout(TComponent& root, std::string_view layoutName, std::string_view text) {
    Reader(layoutName, text).ReadRoot(root);
}

// The resource is looked up as RCDATA under the root's ClassName.
void ReadLayoutResource(TComponent& root) {
    const char* className = root.ClassName();
    HMODULE module = GetModuleHandleA(nullptr);
    HRSRC info = FindResourceA(module, className, MAKEINTRESOURCEA(10) /* RT_RCDATA */);
    HGLOBAL data = info ? LoadResource(module, info) : nullptr;
    const void* bytes = data ? LockResource(data) : nullptr;
    if (!bytes)
        throw EResNotFound("Resource " + std::string(className) + " not found");
    // The text's length comes from SizeofResource, not from a terminator.
    ReadLayout(root, className,
               std::string_view(static_cast<const char*>(bytes), SizeofResource(module, info)));
}
