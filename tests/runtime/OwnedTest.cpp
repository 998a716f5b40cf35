#include "runtime/Owned.h"

#include <gtest/gtest.h>
#include <windows.h>

namespace {

HANDLE NewEvent() {
    HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    EXPECT_NE(event, nullptr);
    return event;
}

bool IsOpen(HANDLE handle) {
    DWORD flags = 0;
    return GetHandleInformation(handle, &flags) != 0;
}

} // namespace

// INVALID_HANDLE_VALUE, the file calls' failure, is taken as nothing held
// however it arrives, and a handle given up for another is closed.
TEST(OwnedKernelHandle, HoldsNothingForTheInvalidValueAndClosesWhatItGivesUp) {
    {
        const OwnedKernelHandle made(INVALID_HANDLE_VALUE);
        EXPECT_FALSE(made);
        EXPECT_EQ(made.Get(), nullptr);
    }
    HANDLE first = NewEvent(), second = NewEvent();
    OwnedKernelHandle owner(first);
    owner.Reset(second);
    EXPECT_FALSE(IsOpen(first));
    EXPECT_EQ(owner.Get(), second);
    owner.Reset(INVALID_HANDLE_VALUE);
    EXPECT_FALSE(IsOpen(second));
    EXPECT_FALSE(owner);
    EXPECT_EQ(owner.Get(), nullptr);

    HANDLE third = NewEvent();
    {
        OwnedKernelHandle moved(third);
        owner = std::move(moved);
        EXPECT_FALSE(moved);
    }
    EXPECT_TRUE(IsOpen(third)) << "the moved-from owner closed what it gave away";
    EXPECT_EQ(owner.Take(), third);
    EXPECT_TRUE(IsOpen(third));
    CloseHandle(third);
}
