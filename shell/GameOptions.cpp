// The settings file "options.cfg" and the options window's OK and Cancel.
#include "shell/GameEngine.h"

#include "foundation/Files.h"
#include "platform/IniFile.h"

#include <algorithm>

namespace {

// Both directions start from this bare name: LoadOptions passes it through WrittenFile and
// SaveOptions through WriteFile, so the two must go on naming the same file.
const char* const OptionsFile = "options.cfg";
const char* const OptionsSection = "Options";

// A setting that takes one of a few values: any other reads as its default.
int32_t OneOf(const TIniFile& ini, const char* key, std::initializer_list<int32_t> values, int32_t fallback)
{
    // The fallback serves twice, for a missing key and for a value outside the list. With {16, 24,
    // 32} and fallback 32, a stored 24 stays 24 and a stored 15 becomes 32.
    const int32_t value = ini.ReadInteger(OptionsSection, key, fallback);
    return std::find(values.begin(), values.end(), value) != values.end() ? value : fallback;
}

} // namespace

void TQorGameEngine::LoadOptions()
{
    // Every field below is overwritten from the file, so changes that were not saved are lost. The
    // Cancel handler relies on this to take back what the window changed.
    const TIniFile ini(WrittenFile(OptionsFile));
    ScreenWidth = ini.ReadInteger(OptionsSection, "ScreenWidth", 800);
    ScreenHeight = ini.ReadInteger(OptionsSection, "ScreenHeight", 600);
    BitsPerPixel = OneOf(ini, "BitsPerPixel", {16, 24, 32}, 32);
    LoadingX = ini.ReadInteger(OptionsSection, "LoadingX", 0);
    LoadingY = ini.ReadInteger(OptionsSection, "LoadingY", 0);
    // Volumes are brought into 0 to 100 rather than reset: 130 reads as 100 and -5 as 0.
    SoundVolume = std::clamp(ini.ReadInteger(OptionsSection, "SoundVolume", 100), 0, 100);
    MusicVolume = std::clamp(ini.ReadInteger(OptionsSection, "MusicVolume", 100), 0, 100);
    DebugMode = ini.ReadInteger(OptionsSection, "DebugMode", 0);
    FullScreenMode = OneOf(ini, "FullScreenMode", {0, 1}, 0);
    WindowModeX = ini.ReadInteger(OptionsSection, "WindowModeX", 0);
    WindowModeY = ini.ReadInteger(OptionsSection, "WindowModeY", 0);
    // The integer reads above give 0 both for a missing key and for a stored 0. Reading the same
    // keys as text tells the two apart, and either key alone marks the window as placed.
    WindowPlaced = !ini.ReadString(OptionsSection, "WindowModeX", "").empty() ||
                   !ini.ReadString(OptionsSection, "WindowModeY", "").empty();
    TurnOffHint = OneOf(ini, "TurnOffHint", {0, 1}, 0);
    PlayerName = ini.ReadString(OptionsSection, "PlayerName", "Player");
}

void TQorGameEngine::SaveOptions()
{
    // All keys in one write: a crash leaves the old settings or the new ones,
    // never a mix.
    TIniFile ini(WriteFile(OptionsFile));
    try {
        // Only these keys are written. The screen size, loading position, debug mode and window
        // position are read by LoadOptions but not put back here, so changing those fields does
        // not reach the file through this method.
        ini.WriteValues({{"Version", "Build", "105"},
                         {OptionsSection, "PlayerName", PlayerName},
                         {OptionsSection, "SoundVolume", std::to_string(SoundVolume)},
                         {OptionsSection, "MusicVolume", std::to_string(MusicVolume)},
                         {OptionsSection, "FullScreenMode", std::to_string(FullScreenMode)},
                         {OptionsSection, "TurnOffHint", std::to_string(TurnOffHint)},
                         {OptionsSection, "BitsPerPixel", std::to_string(BitsPerPixel)}});
    } catch (const std::exception& e) {
        throw QorException("The options could not be saved. " + std::string(e.what()));
    }
}

void TQorGameEngine::WOptions_BOk_MouseUp()
{
    // From here on the chosen language counts as accepted: a later Cancel finds both names equal
    // and takes nothing back.
    PrevLanguage = CurrentLanguage;
    TurnOffHint = WidgetChecked("WOptions_CBTurnOffHints") ? 1 : 0;
    // FullScreenMode and BitsPerPixel still hold their old values in this first save. If it
    // throws, none of the display steps below run.
    SaveOptions();
    const bool fullScreen = WidgetChecked("WOptions_CBFullScreen");
    const bool trueColor = WidgetChecked("WOptions_CB32bitColor");

    bool depthChanged = false;
    // Colour depth is changed only while already in full screen, the one mode in which the Cancel
    // handler shows its check box. A depth of 24 fits neither branch and stays as it is.
    if (FullScreenMode == 1) {
        if (trueColor && BitsPerPixel == 16) {
            BitsPerPixel = 32;
            depthChanged = true;
        } else if (!trueColor && BitsPerPixel == 32) {
            BitsPerPixel = 16;
            depthChanged = true;
        }
        if (depthChanged)
            SaveOptions();
    }

    // A switch of mode takes precedence. If the depth changed as well, it has already been saved
    // above and the display is not rebuilt a second time here.
    if (fullScreen != (FullScreenMode == 1)) {
        ChangewindowMode();
    } else if (depthChanged) {
        RecreateDisplay();
        RefreshBackground();
        DrawFrame();
    }
}

void TQorGameEngine::WOptions_BCancel_MouseUp()
{
    // Before any language was chosen in the window there is nothing to take back.
    if (!PrevLanguage.empty() && !SameTextAscii(PrevLanguage, CurrentLanguage)) {
        // LoadLanguage takes no argument, so the name must be put back before it is called.
        CurrentLanguage = PrevLanguage;
        LoadLanguage();
        SaveLanguageToReg();
        RefreshNumbersAfterLanguageChange();
    }
    // The fields are reloaded first, because the widgets and the audio volumes below are all set
    // from them.
    LoadOptions();
    const bool fullScreen = FullScreenMode == 1;
    SetWidgetProperty("WOptions_CBFullScreen", "Checked", BoolToText(fullScreen));
    SetWidgetProperty("WOptions_CB32bitColor", "Visible", BoolToText(fullScreen));
    if (fullScreen)
        SetWidgetProperty("WOptions_CB32bitColor", "Checked", BoolToText(BitsPerPixel == 32));
    SetWidgetProperty("WOptions_CBTurnOffHints", "Checked", BoolToText(TurnOffHint != 0));
    SetWidgetProperty("WOptions_SMusicVolume", "Position", std::to_string(MusicVolume));
    SetWidgetProperty("WOptions_SSoundVolume", "Position", std::to_string(SoundVolume));
    Audio.SetGlobalVolumes(MusicVolume, SoundVolume);
}
