#include "ui/StandardClasses.h"

#include "ui/Button.h"
#include "ui/Image.h"
#include "ui/Layout.h"
#include "ui/Memo.h"

void RegisterStandardClasses() {
    RegisterComponentClass<TMemo>();
    RegisterComponentClass<TButton>();
    RegisterComponentClass<TImage>();
}
