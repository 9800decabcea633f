// Display switches between window and full screen.
//
// So far only the settings side is here: the mode, its settings file entry
// and the options window follow the switch. The display itself (the
// platform's display, the surface engine's rebinding and the reload of every
// picture) joins these methods with the display code.
#include "shell/GameEngine.h"

void TQorGameEngine::ChangewindowMode()
{
    try {
        FullScreenMode = 1 - FullScreenMode;
        SaveOptions();
        if (FullScreenMode == 0) {
            SetWidgetProperty("WOptions_CBFullScreen", "Checked", "false");
            SetWidgetProperty("WOptions_CB32bitColor", "Visible", "false");
        } else {
            SetWidgetProperty("WOptions_CBFullScreen", "Checked", "true");
            SetWidgetProperty("WOptions_CB32bitColor", "Visible", "true");
            SetWidgetProperty("WOptions_CB32bitColor", "Checked", BoolToText(BitsPerPixel == 32));
        }
    } catch (const std::exception&) {
        throw QorException("Exception Error in TQorGameEngine.ChangewindowMode.");
    }
}

void TQorGameEngine::RecreateDisplay() {}

void TQorGameEngine::RefreshBackground() {}
