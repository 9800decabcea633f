#include "interface/QorInterfaceClasses.h"

void RegisterInterfaceClasses()
{
    TQorClassReg& reg = QorClassReg();
    reg.Add(TQorForm::StaticClass());
    reg.Add(TQorTabForm::StaticClass());
    reg.Add(TQorProgressBar::StaticClass());
}
