// "options.cfg" from arbitrary bytes as the window uses it: read at start-up,
// written by the options window, read again. The volumes stay within 0..100,
// and every setting the window writes reads back as written.
#include "FuzzShell.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static TFuzzShell shell("options");
    TQorGameEngine& e = shell.E();
    shell.Write("options.cfg", data, size);
    e.LoadOptions();
    if (e.SoundVolume < 0 || e.SoundVolume > 100 || e.MusicVolume < 0 || e.MusicVolume > 100)
        std::abort();
    const std::string name = e.PlayerName;
    const int32_t sound = e.SoundVolume, music = e.MusicVolume, full = e.FullScreenMode, hint = e.TurnOffHint,
                  bits = e.BitsPerPixel, width = e.ScreenWidth, debug = e.DebugMode;
    try {
        e.SaveOptions();
    } catch (const std::exception&) {
        return 0; // a file too large to rewrite
    }
    e.LoadOptions();
    if (e.PlayerName != name || e.SoundVolume != sound || e.MusicVolume != music || e.FullScreenMode != full ||
        e.TurnOffHint != hint || e.BitsPerPixel != bits || e.ScreenWidth != width || e.DebugMode != debug)
        std::abort();
    return 0;
}
