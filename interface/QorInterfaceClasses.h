#pragma once
// The widget classes that interface files create by class name.
#include "interface/QorEdit.h"
#include "interface/QorForm.h"
#include "interface/QorGrid.h"
#include "interface/QorHint.h"
#include "interface/QorLabel.h"
#include "interface/QorMoving.h"
#include "interface/QorRichLabel.h"
#include "interface/QorSlider.h"
#include "interface/QorWidget.h"

// Registers every widget class with the class registry (QorClassReg), in the
// order of the class list. Safe to call more than once; the interface engine
// calls it when it is made.
void RegisterInterfaceClasses();
