// The program's entry steps, in order. The application object already exists.
#include "Unit1.h"
#include "Unit2.h"
#include "Copyfile.h"
#include "ui/Application.h"
#include "ui/ProgramMain.h"

int ProgramMain() {
    RegisterCopyFileComponent(); // the installer window's layout places one
    Application->Initialize();
    Application->CreateForm(Form1);
    Application->CreateForm(Form2);
    Application->Run();
    return Application->Shutdown();
}
