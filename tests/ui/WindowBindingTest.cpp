// The object behind a window: found from the window while it lives, and never
// once the window is gone, whoever destroyed it, nor from a window made since
// or by another hand.
#include "ui/MessageHandler.h"
#include "ui/WindowBinding.h"
#include "ui/WindowClass.h"

#include <gtest/gtest.h>

#include <windows.h>

namespace {

class TPlainHandler : public TMessageHandler {
  public:
    long long HandleMessage(unsigned, unsigned long long, long long) override { return 0; }
    void WindowCreating(HWND__*) noexcept override {}
};

HWND MakeWindow(const char* cls, HWND parent) {
    return CreateWindowExA(0, cls, "", parent ? WS_CHILD : WS_POPUP, 0, 0, 50, 20, parent, nullptr,
                           GetModuleHandleA(nullptr), nullptr);
}

class WindowBinding : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_NE(parent_ = MakeWindow("STATIC", nullptr), nullptr); }
    void TearDown() override { DestroyWindow(parent_); }
    HWND parent_ = nullptr;
};

TEST_F(WindowBinding, AWindowDestroyedBehindItsObjectsBackFindsNothingNorDoesTheNextOne) {
    TPlainHandler first, second;
    HWND old = MakeWindow("BUTTON", parent_);
    ASSERT_NE(old, nullptr);
    BindHandler(old, &first);
    EXPECT_EQ(HandlerOf(old), &first);

    // Destroyed by the system's hand, with no unbinding of ours.
    ASSERT_TRUE(DestroyWindow(old));
    EXPECT_EQ(HandlerOf(old), nullptr) << "a destroyed window found its old object";

    // New windows of the same class, where the old one's slot may be used
    // again, each with user data of its own as another maker's control has:
    // none finds the old object, and one bound finds its own.
    for (int i = 0; i < 4; ++i) {
        HWND made = MakeWindow("BUTTON", parent_);
        ASSERT_NE(made, nullptr);
        SetWindowLongPtrA(made, GWLP_USERDATA, 0x5EED0 + i);
        EXPECT_EQ(HandlerOf(made), nullptr) << "window " << i;
        BindHandler(made, &second);
        EXPECT_EQ(HandlerOf(made), &second) << "window " << i;
        EXPECT_EQ(HandlerOf(old), nullptr) << "window " << i;
        UnbindHandler(made);
        EXPECT_EQ(HandlerOf(made), nullptr) << "window " << i;
        DestroyWindow(made);
    }

    // What the lookup sees when a window went without our knowing and
    // another maker's control came under the same handle value: our binding
    // still held for the handle, and the window's user data the new maker's
    // own, not 0. (A handle value comes back only after many windows, so the
    // state is made here on a live window.)
    TPlainHandler third;
    HWND reused = MakeWindow("BUTTON", parent_);
    ASSERT_NE(reused, nullptr);
    BindHandler(reused, &third);
    SetWindowLongPtrA(reused, GWLP_USERDATA, 0x5EED);
    EXPECT_EQ(HandlerOf(reused), nullptr) << "a window of another maker was taken for our object";
    DestroyWindow(reused);
}

TEST_F(WindowBinding, AWindowOfAnotherMakerIsNeverTakenForAnObjectItsUserDataPointsAt) {
    TPlainHandler object;
    HWND bound = MakeWindow("BUTTON", parent_);
    HWND other = MakeWindow("BUTTON", parent_);
    ASSERT_TRUE(bound && other);
    BindHandler(bound, &object);
    // Another part of the process stores the same value in its own window.
    SetWindowLongPtrA(other, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&object));
    EXPECT_EQ(HandlerOf(other), nullptr);
    EXPECT_EQ(HandlerOf(bound), &object);
    EXPECT_EQ(HandlerOf(nullptr), nullptr);
    UnbindHandler(bound);
}

// A window of our own class: bound at its creation, unbound as it goes.
class TRecorder : public TMessageHandler {
  public:
    long long HandleMessage(unsigned message, unsigned long long, long long) override {
        if (message == WM_NCDESTROY)
            boundAtDestroy = HandlerOf(handle) == this;
        ++messages;
        return message == WM_NCCREATE ? TRUE : 0;
    }
    void WindowCreating(HWND__* h) noexcept override { handle = h; }
    HWND handle = nullptr;
    int messages = 0;
    bool boundAtDestroy = true;
};

TEST(WindowBindingOwnClass, AWindowFindsItsObjectFromCreationUntilItsLastMessage) {
    RegisterWindowClassOnce("QdBindingTest", 0, nullptr, {});
    TRecorder recorder;
    HWND h = CreateWindowExA(0, "QdBindingTest", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                             GetModuleHandleA(nullptr), CreationParam(&recorder));
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(recorder.handle, h);
    EXPECT_EQ(HandlerOf(h), &recorder);
    EXPECT_GT(recorder.messages, 0);
    ASSERT_TRUE(DestroyWindow(h));
    EXPECT_FALSE(recorder.boundAtDestroy) << "the object was still bound at WM_NCDESTROY";
    EXPECT_EQ(HandlerOf(h), nullptr);
}

} // namespace
