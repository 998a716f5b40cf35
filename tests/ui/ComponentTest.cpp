// Ownership: a component enters its owner's list and is destroyed with it,
// the last created first.
#include "ui/Component.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> destroyed;

class TTracked : public TComponent {
  public:
    TTracked(TComponent* owner, const char* name) : TComponent(owner) { SetName(name); }
    ~TTracked() override { destroyed.push_back(Name()); }
};

TEST(Component, OwnerKeepsItsComponentsAndDestroysThemLastCreatedFirst) {
    destroyed.clear();
    {
        TTracked root(nullptr, "root");
        auto* first = new TTracked(&root, "first");
        auto* second = new TTracked(&root, "second");
        new TTracked(first, "grandchild");
        ASSERT_EQ(root.ComponentCount(), 2u);
        EXPECT_EQ(root.Components(0), first);
        EXPECT_EQ(root.Components(1), second);
        EXPECT_EQ(first->Owner(), &root);
        EXPECT_EQ(root.FindComponent("second"), second);
        EXPECT_EQ(root.FindComponent("none"), nullptr);
    }
    // Each destructor's own work runs before its owned components go.
    EXPECT_EQ(destroyed, (std::vector<std::string>{"root", "second", "first", "grandchild"}));
}

TEST(Component, AComponentDestroyedFirstLeavesItsOwnersList) {
    destroyed.clear();
    TTracked root(nullptr, "root");
    auto* child = new TTracked(&root, "child");
    delete child;
    EXPECT_EQ(root.ComponentCount(), 0u);
    EXPECT_EQ(destroyed, std::vector<std::string>{"child"});
}

} // namespace
