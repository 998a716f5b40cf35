// The layout reader on layouts written inline: nesting, every kind of value,
// omitted properties, and errors that name the layout, the line and the name.
#include "runtime/Exception.h"
#include "ui/Layout.h"
#include "ui/LayoutLexer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A component whose published properties cover each kind of value the reader can set. Its fields
// start at values a layout would not give, so the test can tell a property that was read from one
// that was left out; parentSeen and loaded record what the reader called on it.
class TThing : public TComponent {
  public:
    QD_CLASS_NAME(TThing)
    explicit TThing(TComponent* AOwner) : TComponent(AOwner) {}

    int Count = 7;
    std::string Label = "unset";
    bool Flag = true;
    std::string Mode = "mdFirst";
    std::vector<std::string> Options;
    std::vector<std::string> Lines;
    TNotifyEvent OnPing;
    // Set through SetParentComponent. The test expects the object the layout nests this one in,
    // which for Inner is First and not the root that owns it.
    TComponent* parentSeen = nullptr;
    bool loaded = false;

    void SetParentComponent(TComponent* parent) override { parentSeen = parent; }
    void Loaded() override { loaded = true; }

    // The table chains to TComponent's, so a name missing here, such as Tag on Inner, is looked up
    // in the base table. The static local is built once, on the first call.
    static const PropertyTable& ClassProperties() {
        static const PropertyTable table(
            &TComponent::ClassProperties(),
            {Published<TThing>("Count",
                               [](TThing& t, const LayoutValue& v) { t.Count = v.AsInt(); }),
             Published<TThing>("Label",
                               [](TThing& t, const LayoutValue& v) { t.Label = v.AsString(); }),
             Published<TThing>("Flag",
                               [](TThing& t, const LayoutValue& v) { t.Flag = v.AsBoolean(); }),
             Published<TThing>("Mode",
                               [](TThing& t, const LayoutValue& v) { t.Mode = v.AsIdentifier(); }),
             Published<TThing>("Options",
                               [](TThing& t, const LayoutValue& v) { t.Options = v.AsSet(); }),
             Published<TThing>("Lines",
                               [](TThing& t, const LayoutValue& v) { t.Lines = v.AsStringList(); }),
             Published<TThing>("OnPing", [](TThing& t, const LayoutValue& v, LayoutContext& ctx) {
                 // This setter takes the LayoutContext form because the handler is looked up on
                 // the layout's root, not on the TThing. An empty result throws; the reader then
                 // puts 'bad value for "OnPing": ' in front, as the unknown handler case expects.
                 t.OnPing = ctx.root->FindMethod(v.AsIdentifier());
                 if (!t.OnPing)
                     throw ELayoutError("no handler \"" + v.text + "\"");
             })});
        return table;
    }
    // Reached through a TComponent reference, so the reader finds TThing's names without knowing
    // its type.
    const PropertyTable& Properties() const override { return ClassProperties(); }
};

// A class that fits none of the root's fields.
class TOther : public TComponent {
  public:
    QD_CLASS_NAME(TOther)
    explicit TOther(TComponent* AOwner) : TComponent(AOwner) {}
};

// The layout's root. Named children reach its fields through SetField, and handler names are
// resolved by FindMethod.
class TRoot : public TComponent {
  public:
    QD_CLASS_NAME(TRoot)
    TRoot() : TComponent(nullptr) {}

    TThing* First = nullptr;
    TThing* Inner = nullptr;
    TThing* Second = nullptr;
    int pings = 0;
    bool loaded = false;

    void Ping(TComponent*) { ++pings; }
    void Loaded() override { loaded = true; }
    // The || chain stops at the first BindField that returns true. A child named Second of class
    // TOther does not fit this field, and the error cases expect a message for that rather than
    // silence.
    bool SetField(std::string_view name, TComponent* child) override {
        return BindField(name, child, "First", First) || BindField(name, child, "Inner", Inner) ||
               BindField(name, child, "Second", Second);
    }
    // Only "Ping" is known. Any other name returns an empty TNotifyEvent, which the OnPing setter
    // turns into the "no handler" error.
    TNotifyEvent FindMethod(std::string_view name) override {
        if (name == "Ping")
            return Handler(this, &TRoot::Ping);
        return {};
    }
};

class LayoutReader : public ::testing::Test {
  protected:
    // Runs before each test so the reader can make TThing and TOther from their class names. TNope
    // is never registered, which gives the unknown class case.
    void SetUp() override {
        RegisterComponentClass<TThing>();
        RegisterComponentClass<TOther>();
    }
};

TEST_F(LayoutReader, ReadsNestedObjectsAndEveryKindOfValue) {
    TRoot root;
    // Label joins strings with + and appends a #code character right after a string with no +.
    // Lines is a parenthesised list with one string per item; the + joins 'th' and 'ree ' across a
    // line break into the single item "three ". Inner is nested in First but still lands in
    // root.Inner.
    ReadLayout(root, "Test", R"(object Main: TRoot
  // a comment line
  object First: TThing
    Count = -42
    Label = 'It''s ' + 'joined'#33
    Flag = False
    Mode = mdSecond
    Options = [opA, opB]
    Lines = (
      'one'
      ''
      'th' +
        'ree ')
    OnPing = Ping
    object Inner: TThing
      Tag = 5
    end
  end
  object Second: TThing
    Count = 3
  end
end
)");
    EXPECT_EQ(root.Name(), "Main");
    ASSERT_NE(root.First, nullptr);
    ASSERT_NE(root.Inner, nullptr);
    ASSERT_NE(root.Second, nullptr);

    // Every child is owned by the root, in creation order, and parented to
    // the object it is nested in.
    ASSERT_EQ(root.ComponentCount(), 3u);
    // Components follow creation order: First, then Inner, which is made while First is still
    // being read, then Second.
    EXPECT_EQ(root.Components(0), root.First);
    EXPECT_EQ(root.Components(1), root.Inner);
    EXPECT_EQ(root.Components(2), root.Second);
    EXPECT_EQ(root.First->parentSeen, &root);
    EXPECT_EQ(root.Inner->parentSeen, root.First);
    EXPECT_EQ(root.Inner->Name(), "Inner");
    // Tag is not in TThing's table; it resolves through TComponent's.
    EXPECT_EQ(root.Inner->Tag, 5);

    const TThing& t = *root.First;
    EXPECT_EQ(t.Count, -42);
    EXPECT_EQ(t.Label, "It's joined!");
    EXPECT_FALSE(t.Flag);
    EXPECT_EQ(t.Mode, "mdSecond");
    EXPECT_EQ(t.Options, (std::vector<std::string>{"opA", "opB"}));
    EXPECT_EQ(t.Lines, (std::vector<std::string>{"one", "", "three "}));
    ASSERT_TRUE(t.OnPing);
    // The bound handler calls TRoot::Ping on the root, so pings goes from 0 to 1.
    t.OnPing(root.First);
    EXPECT_EQ(root.pings, 1);

    // Omitted properties keep what the constructor gave them.
    EXPECT_EQ(root.Second->Count, 3);
    EXPECT_EQ(root.Second->Label, "unset");
    EXPECT_TRUE(root.Second->Flag);
    EXPECT_EQ(root.Second->Mode, "mdFirst");

    // Every object read gets Loaded, the root included.
    EXPECT_TRUE(root.loaded && root.First->loaded && root.Inner->loaded && root.Second->loaded);
}

// what names the case in failure output; expected is compared against the whole message.
struct ErrorCase {
    const char* what;
    const char* layout;
    const char* expected; // the whole message
};

TEST_F(LayoutReader, ErrorsNameTheLayoutTheLineAndTheName) {
    const ErrorCase cases[] = {
        {"unknown class", "object Main: TRoot\n  object X: TNope\n  end\nend\n",
         "Layout Test, line 2: unknown class \"TNope\""},
        {"a class that does not fit the field of its name",
         "object Main: TRoot\n  object First: TThing\n  end\n  object Second: TOther\n  end\nend\n",
         "Layout Test, line 4: the field \"Second\" takes a TThing, not a TOther"},
        {"unknown property", "object Main: TRoot\n  object X: TThing\n    Colour = 3\n  end\nend\n",
         "Layout Test, line 3: unknown property \"Colour\" of TThing"},
        {"string for an integer",
         "object Main: TRoot\n  object X: TThing\n    Count = 'many'\n  end\nend\n",
         "Layout Test, line 3: bad value for \"Count\": expected an integer"},
        {"integer for a string",
         "object Main: TRoot\n  object X: TThing\n\n    Label = 12\n  end\nend\n",
         "Layout Test, line 4: bad value for \"Label\": expected a string"},
        {"bad boolean", "object Main: TRoot\n  object X: TThing\n    Flag = Yes\n  end\nend\n",
         "Layout Test, line 3: bad value for \"Flag\": expected True or False"},
        {"unknown handler",
         "object Main: TRoot\n  object X: TThing\n    OnPing = Pong\n  end\nend\n",
         "Layout Test, line 3: bad value for \"OnPing\": no handler \"Pong\""},
        {"integer out of range",
         "object Main: TRoot\n  object X: TThing\n    Count = 99999999999\n  end\nend\n",
         "Layout Test, line 3: bad value for \"Count\": expected an integer in range"},
        {"another root class", "object Main: TThing\nend\n",
         "Layout Test, line 1: the layout is for class \"TThing\", not \"TRoot\""},
        {"missing end", "object Main: TRoot\n  object X: TThing\n  end\n",
         "Layout Test, line 4: missing \"end\" of Main"},
        {"unterminated string", "object Main: TRoot\n  Name = 'open\nend\n",
         "Layout Test, line 2: unterminated string"},
        {"text after the end", "object Main: TRoot\nend\nend\n",
         "Layout Test, line 3: text after the last \"end\""},
    };
    // Each case gets a fresh root, so fields bound before an earlier failure cannot carry over.
    for (const ErrorCase& c : cases) {
        TRoot root;
        try {
            ReadLayout(root, "Test", c.layout);
            // ADD_FAILURE, not FAIL, so the remaining cases still run after one that gives no
            // error.
            ADD_FAILURE() << c.what << ": no error";
        } catch (const ELayoutError& e) {
            EXPECT_EQ(e.Message(), c.expected) << c.what;
        }
    }
}

// The tokens on their own: what each spelling gives and the line it stands
// on, and the lexer's own failures.
TEST(LayoutLexer, GivesEachTokenWithItsLine) {
    LayoutLexer lexer("Test", "object F1: TForm1 // a comment\n"
                              "  Caption = 'it''s'#9'x' + 'y'\r\n"
                              "  Font.Height = -11 Set = [a, b]\n");
    using K = LayoutTokenKind;
    const struct {
        K kind;
        std::string text;
        std::int64_t integer;
        int line;
    } expected[] = {
        {K::Ident, "object", 0, 1},      {K::Ident, "F1", 0, 1},      {K::Symbol, ":", 0, 1},
        {K::Ident, "TForm1", 0, 1},      {K::Ident, "Caption", 0, 2}, {K::Symbol, "=", 0, 2},
        {K::String, "it's\tx", 0, 2},    {K::Symbol, "+", 0, 2},      {K::String, "y", 0, 2},
        {K::Ident, "Font.Height", 0, 3}, {K::Symbol, "=", 0, 3},      {K::Integer, "", -11, 3},
        {K::Ident, "Set", 0, 3},         {K::Symbol, "=", 0, 3},      {K::Symbol, "[", 0, 3},
        {K::Ident, "a", 0, 3},           {K::Symbol, ",", 0, 3},      {K::Ident, "b", 0, 3},
        {K::Symbol, "]", 0, 3},          {K::End, "", 0, 4},
    };
    for (const auto& e : expected) {
        const LayoutToken t = lexer.Next();
        EXPECT_EQ(t.kind, e.kind) << e.text;
        EXPECT_EQ(t.text, e.text);
        EXPECT_EQ(t.integer, e.integer) << e.text;
        EXPECT_EQ(t.line, e.line) << e.text;
    }

    const std::pair<const char*, const char*> failures[] = {
        {"\n  @", "Layout Test, line 2: unexpected character \"@\""},
        {"'a'#", "Layout Test, line 1: bad character code"},
        {"#1234", "Layout Test, line 1: bad character code"},
        {"#256", "Layout Test, line 1: bad character code"},
        {"\n\n9007199254740993", "Layout Test, line 3: number out of range"},
    };
    for (const auto& [text, message] : failures) {
        // Each input gets its own lexer and only its first Next is called, so the failure must
        // come on the first token.
        LayoutLexer failing("Test", text);
        try {
            failing.Next();
            ADD_FAILURE() << text << ": no error";
        } catch (const ELayoutError& e) {
            EXPECT_EQ(e.Message(), message) << text;
        }
    }
}

// ReadLayoutResource looks for a resource named after the root's class. The test expects none for
// TRoot, so the error names the class.
TEST_F(LayoutReader, AMissingLayoutResourceNamesTheClass) {
    TRoot root;
    try {
        ReadLayoutResource(root);
        FAIL() << "no error";
    } catch (const EResNotFound& e) {
        EXPECT_EQ(e.Message(), "Resource TRoot not found");
        // ClassName gives the exception's own class, not a base class name.
        EXPECT_STREQ(e.ClassName(), "EResNotFound");
    }
}

} // namespace
