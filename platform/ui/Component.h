#pragma once
// The component model: every window, control and non-visual component is a
// TComponent. A component is owned by the component given at construction,
// which keeps it in its list and destroys it (last created first) when it is
// destroyed itself. Published properties are reachable by name through a
// per-class table, which is how a stored layout configures a component.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

class TComponent;

// An event handler: the sender is the component that raised the event.
using TNotifyEvent = std::function<void(TComponent* Sender)>;

// One property value as a stored layout writes it.
struct LayoutValue {
    enum class Kind { Integer, String, Identifier, Set, StringList };
    Kind kind = Kind::Integer;
    std::int64_t integer = 0;
    std::string text;               // String, Identifier
    std::vector<std::string> items; // Set (identifiers), StringList (strings)

    // Typed views; each throws ELayoutError naming what was expected.
    std::int64_t AsInteger() const;
    int AsInt() const; // range-checked to int
    const std::string& AsString() const;
    const std::string& AsIdentifier() const;
    bool AsBoolean() const; // the identifiers True / False
    const std::vector<std::string>& AsSet() const;
    const std::vector<std::string>& AsStringList() const;
};

// What a property setter may need beyond the value: the root component of the
// layout, where event handlers and fields are looked up.
struct LayoutContext {
    TComponent* root = nullptr;
};

using PropertySetter = std::function<void(TComponent&, const LayoutValue&, LayoutContext&)>;

struct PropertyInfo {
    std::string name;
    PropertySetter set;
};

// A class's published properties; lookups fall back to the base class table.
class PropertyTable {
  public:
    PropertyTable(const PropertyTable* base, std::vector<PropertyInfo> props)
        : base_(base), props_(std::move(props)) {}
    const PropertyInfo* Find(std::string_view name) const;

  private:
    const PropertyTable* base_;
    std::vector<PropertyInfo> props_;
};

// A published property of class C, set through a typed lambda.
template <class C, class F> PropertyInfo Published(std::string name, F f) {
    return PropertyInfo{
        std::move(name), [f](TComponent& c, const LayoutValue& v, LayoutContext& ctx) {
            if constexpr (std::is_invocable_v<F, C&, const LayoutValue&, LayoutContext&>)
                f(static_cast<C&>(c), v, ctx);
            else
                f(static_cast<C&>(c), v);
        }};
}

// Declares a component class's name for layouts: StaticClassName() for the
// registry and the ClassName() override.
#define QD_CLASS_NAME(Name)                                                                        \
    static const char* StaticClassName() noexcept {                                                \
        return #Name;                                                                              \
    }                                                                                              \
    const char* ClassName() const noexcept override {                                              \
        return #Name;                                                                              \
    }

class TComponent {
  public:
    explicit TComponent(TComponent* AOwner);
    virtual ~TComponent();
    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;

    TComponent* Owner() const noexcept { return owner_; }
    const std::string& Name() const noexcept { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    int Tag = 0;

    std::size_t ComponentCount() const noexcept { return components_.size(); }
    TComponent* Components(std::size_t index) const { return components_.at(index); }
    TComponent* FindComponent(std::string_view name) const;

    // The class name a layout uses for this component.
    static const char* StaticClassName() noexcept { return "TComponent"; }
    virtual const char* ClassName() const noexcept { return "TComponent"; }
    // Published properties (Name and Tag here; derived classes add theirs).
    virtual const PropertyTable& Properties() const;
    static const PropertyTable& ClassProperties();

    // A layout root publishes its fields (filled with the children of the same
    // name) and its event handlers (bound by name to events). Plain
    // components publish neither.
    virtual bool SetField(std::string_view name, TComponent* child);
    virtual TNotifyEvent FindMethod(std::string_view name);

    // The reader calls this with the object a component is nested in (the
    // root for its direct children); controls take it as their parent.
    virtual void SetParentComponent(TComponent*) {}

    // Called on every component of a layout after all of it has been read.
    virtual void Loaded() {}

    // True for a component that the layout reader made, from its
    // construction until its Loaded(): its properties are still being set.
    bool Loading() const noexcept { return loading_; }

    // Made by the layout reader around each child it creates: the child is
    // Loading() from its construction on, and the reader ends that.
    class LayoutConstruction {
      public:
        LayoutConstruction() noexcept { ++active_; }
        ~LayoutConstruction() { --active_; }
        LayoutConstruction(const LayoutConstruction&) = delete;
        LayoutConstruction& operator=(const LayoutConstruction&) = delete;

      private:
        friend class TComponent;
        static inline int active_ = 0;
    };
    void EndLoading() noexcept { loading_ = false; }

    // Destroys every owned component, last created first.
    void DestroyComponents();

  private:
    void Insert(TComponent* c) { components_.push_back(c); }
    void Remove(TComponent* c);

    TComponent* owner_;
    bool loading_;
    std::string name_;
    std::vector<TComponent*> components_;
};

// Helpers for a layout root's SetField and FindMethod overrides:
//   return BindField(name, child, "Memo1", Memo1) || BindField(...);
//   if (name == "Button2Click") return Handler(this, &TForm1::Button2Click);
// A child of the field's name whose class does not fit the field is an
// ELayoutError: the field would stay empty, and a handler would find nothing.
[[noreturn]] void FieldDoesNotFit(std::string_view fieldName, const char* fieldClass,
                                  const char* childClass);
template <class Field>
bool BindField(std::string_view name, TComponent* child, std::string_view fieldName,
               Field*& field) {
    if (name != fieldName)
        return false;
    field = dynamic_cast<Field*>(child);
    if (!field)
        FieldDoesNotFit(fieldName, Field::StaticClassName(), child ? child->ClassName() : "none");
    return true;
}

template <class Root> TNotifyEvent Handler(Root* root, void (Root::*method)(TComponent*)) {
    return [root, method](TComponent* sender) { (root->*method)(sender); };
}
