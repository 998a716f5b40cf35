#pragma once
// The entry's steps up to the message loop: the file-copy component made
// known to the layouts, then both windows created from their layouts,
// hidden. ProgramMain runs them and then the loop and the shutdown; a test
// that builds the program in its own process runs them alone.
void CreateProgramWindows();
