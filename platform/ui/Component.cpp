#include "ui/Component.h"

#include "runtime/Exception.h"

#include <algorithm>
#include <limits>

namespace {
[[noreturn]] void Expected(const char* what) {
    throw ELayoutError(std::string("expected ") + what);
}
} // namespace

std::int64_t LayoutValue::AsInteger() const {
    if (kind != Kind::Integer)
        Expected("an integer");
    return integer;
}

int LayoutValue::AsInt() const {
    const std::int64_t v = AsInteger();
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
        Expected("an integer in range");
    return static_cast<int>(v);
}

const std::string& LayoutValue::AsString() const {
    if (kind != Kind::String)
        Expected("a string");
    return text;
}

const std::string& LayoutValue::AsIdentifier() const {
    if (kind != Kind::Identifier)
        Expected("an identifier");
    return text;
}

bool LayoutValue::AsBoolean() const {
    if (kind == Kind::Identifier) {
        if (text == "True")
            return true;
        if (text == "False")
            return false;
    }
    Expected("True or False");
}

const std::vector<std::string>& LayoutValue::AsSet() const {
    if (kind != Kind::Set)
        Expected("a set");
    return items;
}

const std::vector<std::string>& LayoutValue::AsStringList() const {
    if (kind != Kind::StringList)
        Expected("a list of strings");
    return items;
}

const PropertyInfo* PropertyTable::Find(std::string_view name) const {
    for (const PropertyTable* t = this; t; t = t->base_) {
        for (const PropertyInfo& p : t->props_)
            if (p.name == name)
                return &p;
    }
    return nullptr;
}

void FieldDoesNotFit(std::string_view fieldName, const char* fieldClass, const char* childClass) {
    throw ELayoutError("the field \"" + std::string(fieldName) + "\" takes a " + fieldClass +
                       ", not a " + childClass);
}

TComponent::TComponent(TComponent* AOwner)
    : owner_(AOwner), loading_(LayoutConstruction::active_ > 0) {
    if (owner_)
        owner_->Insert(this);
}

TComponent::~TComponent() {
    DestroyComponents();
    if (owner_)
        owner_->Remove(this);
}

void TComponent::DestroyComponents() {
    while (!components_.empty()) {
        TComponent* last = components_.back();
        components_.pop_back();
        last->owner_ = nullptr;
        delete last;
    }
}

void TComponent::Remove(TComponent* c) {
    auto it = std::find(components_.begin(), components_.end(), c);
    if (it != components_.end())
        components_.erase(it);
}

TComponent* TComponent::FindComponent(std::string_view name) const {
    for (TComponent* c : components_)
        if (c->Name() == name)
            return c;
    return nullptr;
}

const PropertyTable& TComponent::ClassProperties() {
    static const PropertyTable table(
        nullptr, {Published<TComponent>(
                      "Name", [](TComponent& c, const LayoutValue& v) { c.SetName(v.AsString()); }),
                  Published<TComponent>(
                      "Tag", [](TComponent& c, const LayoutValue& v) { c.Tag = v.AsInt(); })});
    return table;
}

const PropertyTable& TComponent::Properties() const {
    return ClassProperties();
}

bool TComponent::SetField(std::string_view, TComponent*) {
    return false;
}

TNotifyEvent TComponent::FindMethod(std::string_view) {
    return {};
}
