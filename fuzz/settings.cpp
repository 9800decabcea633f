// The user's "settings.ini" from arbitrary bytes as the window uses it: the
// language code read at start-up, written back, and read again; the logo
// file's addresses read from it. The code reads back as written.
#include "FuzzShell.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static TFuzzShell shell("settings");
    TQorGameEngine& e = shell.E();
    shell.Write("user/settings.ini", data, size);
    e.CurrentLanguage = "enu";
    e.LoadReg();
    std::string url;
    e.ReadRegistryString("Software\\Kestrune\\Vellomir2", "URL", url);
    if (url.size() >= 255)
        std::abort();
    const std::string code = e.CurrentLanguage;
    if (code.size() > 3)
        std::abort();
    try {
        e.SaveLanguageToReg();
    } catch (const std::exception&) {
        return 0; // a store too large to rewrite
    }
    e.LoadReg();
    if (code.size() == 3 && e.CurrentLanguage != code)
        std::abort();
    return 0;
}
