// The settings file "options.cfg" and the options window's OK and Cancel.
#include "shell/GameEngine.h"

#include "foundation/Files.h"
#include "platform/IniFile.h"

#include <algorithm>

namespace {

const char* const OptionsFile = "options.cfg";
const char* const OptionsSection = "Options";

} // namespace

void TQorGameEngine::LoadOptions()
{
    const TIniFile ini(GameFile(OptionsFile));
    ScreenWidth = ini.ReadInteger(OptionsSection, "ScreenWidth", 800);
    ScreenHeight = ini.ReadInteger(OptionsSection, "ScreenHeight", 600);
    BitsPerPixel = ini.ReadInteger(OptionsSection, "BitsPerPixel", 32);
    LoadingX = ini.ReadInteger(OptionsSection, "LoadingX", 0);
    LoadingY = ini.ReadInteger(OptionsSection, "LoadingY", 0);
    SoundVolume = std::clamp(ini.ReadInteger(OptionsSection, "SoundVolume", 100), 0, 100);
    MusicVolume = std::clamp(ini.ReadInteger(OptionsSection, "MusicVolume", 100), 0, 100);
    DebugMode = ini.ReadInteger(OptionsSection, "DebugMode", 0);
    FullScreenMode = ini.ReadInteger(OptionsSection, "FullScreenMode", 0);
    WindowModeX = ini.ReadInteger(OptionsSection, "WindowModeX", 0);
    WindowModeY = ini.ReadInteger(OptionsSection, "WindowModeY", 0);
    TurnOffHint = ini.ReadInteger(OptionsSection, "TurnOffHint", 0);
    PlayerName = ini.ReadString(OptionsSection, "PlayerName", "Player");
}

void TQorGameEngine::SaveOptions()
{
    try {
        TIniFile ini(GameFile(OptionsFile));
        ini.WriteString("Version", "Build", "105");
        ini.WriteString(OptionsSection, "PlayerName", PlayerName);
        ini.WriteInteger(OptionsSection, "SoundVolume", SoundVolume);
        ini.WriteInteger(OptionsSection, "MusicVolume", MusicVolume);
        ini.WriteInteger(OptionsSection, "FullScreenMode", FullScreenMode);
        ini.WriteInteger(OptionsSection, "TurnOffHint", TurnOffHint);
        ini.WriteInteger(OptionsSection, "BitsPerPixel", BitsPerPixel);
    } catch (const std::exception&) {
        throw QorException("Exception error in TQorGameEngine.SaveOptions!");
    }
}

void TQorGameEngine::WOptions_BOk_MouseUp()
{
    PrevLanguage = CurrentLanguage;
    SaveOptions();
    const bool fullScreen = WidgetChecked("WOptions_CBFullScreen");
    const bool trueColor = WidgetChecked("WOptions_CB32bitColor");

    bool depthChanged = false;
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
        CurrentLanguage = PrevLanguage;
        LoadLanguage();
        SaveLanguageToReg();
        RefreshNumbersAfterLanguageChange();
    }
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
