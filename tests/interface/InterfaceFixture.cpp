/*
 * Registers the two test widgets, which publish no properties of their own, during static
 * initialization, so interface files can name them.
 */
#include "InterfaceFixture.h"

QOR_PUBLISH(TTestFocusable) { return {}; }
QOR_PUBLISH(TTestButton) { return {}; }

void RegisterTestWidgets()
{
    QorClassReg().Add(TTestFocusable::StaticClass());
    QorClassReg().Add(TTestButton::StaticClass());
}

namespace {
struct TRegisterAtStart {
    TRegisterAtStart() { RegisterTestWidgets(); }
} registerAtStart;
} // namespace
