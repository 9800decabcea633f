#include "interface/QorInterfaceClasses.h"

void RegisterInterfaceClasses()
{
    // The class list's order: TQorForm, TQorTabForm, TQorLabel, TQorCheckBox,
    // TQorRadioButton, TQorEdit, TQorSlider, TQorGrid, TQorProgressBar,
    // TQorRichLabel, TQorHint, TQorMoving.
    TQorClassReg& reg = QorClassReg();
    reg.Add(TQorForm::StaticClass());
    reg.Add(TQorTabForm::StaticClass());
    reg.Add(TQorLabel::StaticClass());
    reg.Add(TQorCheckBox::StaticClass());
    reg.Add(TQorRadioButton::StaticClass());
    reg.Add(TQorEdit::StaticClass());
    reg.Add(TQorSlider::StaticClass());
    reg.Add(TQorGrid::StaticClass());
    reg.Add(TQorProgressBar::StaticClass());
    reg.Add(TQorRichLabel::StaticClass());
    reg.Add(TQorHint::StaticClass());
    reg.Add(TQorMoving::StaticClass());
}
