#pragma once
// The test run of a program that stands on the GUI layer. As in the program
// itself, a failure raised in message handling goes to the application's
// error box (the process entry sets the same sink), where tests answer it.

namespace qdtest {

// Sets the failure sink, then runs the program's tests with these arguments.
int RunGuiTests(int argc, char** argv);

} // namespace qdtest
