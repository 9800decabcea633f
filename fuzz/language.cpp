// A language file of "lng" from arbitrary bytes, applied as the window does at
// start-up and from the language window: over an interface with the language
// window, the button the file's code gets, and the labels the texts change.
// A file it cannot take is told in a box and leaves English in place; the
// window goes on.
#include "FuzzShell.h"

#include "foundation/MemoryStream.h"

#include <cstdlib>

namespace {

const char* const Interface =
    "<QorInterface>"
    "<o c=\"TQorForm\"><p n=\"ParentName\">root</p><p n=\"Name\">WLanguage</p></o>"
    "<o c=\"TQorRadioButton\"><p n=\"ParentName\">WLanguage</p><p n=\"Name\">WLanguage_RBENU</p>"
    "<p n=\"Caption\">English</p></o>"
    "<o c=\"TQorForm\"><p n=\"ParentName\">root</p><p n=\"Name\">WGame</p></o>"
    "<o c=\"TQorLabel\"><p n=\"ParentName\">WGame</p><p n=\"Name\">WGame_LScoreCount</p></o>"
    "<o c=\"TQorButton\"><p n=\"ParentName\">WGame</p><p n=\"Name\">WGame_BMenu</p>"
    "<p n=\"Caption\">Menu</p></o>"
    "</QorInterface>";

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static TFuzzShell shell("language");
    TQorGameEngine& e = shell.E();
    TMemoryStream stream(Interface);
    e.InterfaceEngine->LoadInterface(stream);
    shell.Write("lng/xyz_1.lng", data, size);
    e.CurrentLanguage = "xyz";
    e.LanguageShown.clear();
    e.BuildLanguageList();
    const size_t boxes = shell.Platform.MessageBoxes().size();
    e.LoadLanguage();
    const bool told = shell.Platform.MessageBoxes().size() == boxes + 1;
    if (told ? e.CurrentLanguage != "ENU" : e.CurrentLanguage != "xyz" || e.LanguageShown != "xyz")
        std::abort();
    return 0;
}
