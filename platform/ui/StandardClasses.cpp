#include "ui/StandardClasses.h"

#include "ui/Button.h"
#include "ui/Edit.h"
#include "ui/Image.h"
#include "ui/Label.h"
#include "ui/Layout.h"
#include "ui/Memo.h"
#include "ui/ProgressBar.h"
#include "ui/SaveDialog.h"
#include "ui/Timer.h"

void RegisterStandardClasses() {
    RegisterComponentClass<TMemo>();
    RegisterComponentClass<TButton>();
    RegisterComponentClass<TImage>();
    RegisterComponentClass<TEdit>();
    RegisterComponentClass<TLabel>();
    RegisterComponentClass<TProgressBar>();
    RegisterComponentClass<TTimer>();
    RegisterComponentClass<TSaveDialog>();
}
