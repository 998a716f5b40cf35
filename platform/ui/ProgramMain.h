#pragma once
// The program's own entry steps, which the program defines: the process
// entry of the platform (WinMain) creates the application object and then
// calls it. What it returns is the process's exit code; a failure it raises
// while the forms are being created ends in the start-up failure box and
// exit code 1.
int ProgramMain();
