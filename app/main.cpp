// The program's entry steps, in order. The application object already exists.
#include "Copyfile.h"
#include "ProgramSteps.h"
#include "Unit1.h"
#include "Unit2.h"
#include "ui/Application.h"
#include "ui/ProgramMain.h"

void CreateProgramWindows() {
    RegisterCopyFileComponent(); // the installer window's layout places one
    Application->Initialize();
    Application->CreateForm(Form1);
    Application->CreateForm(Form2);
}

int ProgramMain() {
    CreateProgramWindows();
    Application->Run();
    return Application->Shutdown();
}
