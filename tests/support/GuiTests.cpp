#include "support/GuiTests.h"

#include "ui/ErrorBox.h"
#include "ui/FailureBoundary.h"

#include <windows.h>

#include <gtest/gtest.h>

namespace qdtest {

int RunGuiTests(int argc, char** argv) {
    SetFailureSink(&ShowFailureInErrorBox);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

} // namespace qdtest
