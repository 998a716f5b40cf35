// The main() of a test program that stands on the GUI layer (qd_add_gtest's
// GUI), in place of gtest_main's.
#include "support/GuiTests.h"

int main(int argc, char** argv) {
    return qdtest::RunGuiTests(argc, argv);
}
