// The display: a fixed 800 x 600 window on the desktop or the whole screen,
// the window's styles for each, the switch between the two while the game
// runs, and showing the composed picture outside the frame loop.
#include "shell/GameEngine.h"

#include "graphics/Codecs.h"
#include "rules/GameRules.h"

namespace {

// The picture's own rectangle, right and bottom exclusive.
constexpr TRect PictureRect{0, 0, 800, 600};

} // namespace

// Failure comes in two forms: false with errorText when the platform refuses the mode, which lets
// RecreateDisplay try another colour depth, and a QorException when something throws.
bool TQorGameEngine::InitDirectX(int32_t width, int32_t height, int32_t bitsPerPixel, std::string& errorText)
{
    errorText.clear();
    try {
        const bool fullScreen = FullScreenMode == 1;
        if (!Platform.InitDisplay({fullScreen, width, height, bitsPerPixel}, errorText)) {
            // A refused window mode is not logged here; the caller learns of it from the result
            // and errorText.
            if (fullScreen)
                WriteLog(errorText, TLogSeverity::Warning);
            return false;
        }
        // The window's place on the desktop is read here and again by WMMove; full screen leaves
        // ClientScreenRect as it was.
        if (!fullScreen)
            ClientScreenRect = Platform.ClientScreenRect();
        else if (!Platform.BackBuffer())
            WriteLog("No back buffer for the full screen", TLogSeverity::Warning);
        return true;
    } catch (const std::exception&) {
        throw QorException("Error in init DirectX");
    }
}

void TQorGameEngine::FreeDirectDraw()
{
    if (Platform.HasDisplay())
        Platform.FreeDisplay();
}

void TQorGameEngine::ApplyScreenMode()
{
    TWindowStyle style;
    style.FullScreen = FullScreenMode == 1;
    style.X = WindowModeX;
    style.Y = WindowModeY;
    // As long as no place for the window is known, it is centred and X and Y are not meant to
    // count.
    style.Centred = !WindowPlaced;
    std::string errorText;
    if (!Platform.ApplyWindowStyle(style, errorText))
        WriteLog(errorText, TLogSeverity::Warning);
    // The game draws its own pointer.
    Platform.ShowSystemCursor(false);
}

// The icon is optional: without the folder or the file nothing changes, and a picture that cannot
// be decoded costs only a warning.
void TQorGameEngine::LoadWindowIcon()
{
    if (!FileFolder || FileFolder->IndexOf(WindowIconName) < 0)
        return;
    const TMemoryStream& stream = GetFolderFile(*FileFolder, WindowIconName);
    TPngImage picture;
    std::string error;
    if (DecodePng(stream.Memory(), stream.Size(), picture, error) != TCodecResult::Ok) {
        WriteLog("The window icon " + std::string(WindowIconName) + " cannot be read: " + error, TLogSeverity::Warning);
        return;
    }
    TWindowIcon icon;
    icon.Width = picture.Width;
    icon.Height = picture.Height;
    icon.Pixels.resize(size_t(picture.Width) * size_t(picture.Height));
    for (size_t i = 0; i < icon.Pixels.size(); ++i) {
        const uint8_t* rgb = &picture.Rgb[3 * i];
        const uint32_t alpha = picture.Alpha.empty() ? 0xFF : picture.Alpha[i];
        // Packed with alpha in the highest byte, then red, green and blue: an opaque pixel of red
        // 255, green 128, blue 0 becomes 0xFFFF8000. A picture without an alpha plane is opaque
        // throughout.
        icon.Pixels[i] = alpha << 24 | uint32_t(rgb[0]) << 16 | uint32_t(rgb[1]) << 8 | rgb[2];
    }
    Platform.SetWindowIcon(icon);
}

// The game clock is stopped first so that the time the rebuild takes does not run off the game's
// timers. It is not resumed here; ResumeGameTime shifts the timers when play goes on.
void TQorGameEngine::ChangewindowMode()
{
    try {
        Rules->PauseGameTime();
        // Swaps 0 and 1, the two values this field may have here. The choice is saved before the
        // rebuild, so it is kept even if the rebuild ends the program.
        FullScreenMode = 1 - FullScreenMode;
        SaveOptions();
        RecreateDisplay();
        if (Terminated)
            return;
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

// The order matters: surfaces are released while their display still exists, the window gets its
// new style before the new display is made, and pictures are reloaded only once the surface engine
// is bound to the new primary surface.
void TQorGameEngine::RecreateDisplay()
{
    // Before start-up has made a display there is nothing to rebuild.
    if (!Platform.HasDisplay())
        return;
    SurfEngine.ReleaseSurfaces();
    FreeDirectDraw();
    ApplyScreenMode();

    std::string errorText;
    // If the configured depth is refused, 16 bits are tried; BitsPerPixel keeps the configured
    // value. When both fail there is nothing to draw on and the program closes.
    if (!InitDirectX(ScreenWidth, ScreenHeight, BitsPerPixel, errorText) &&
        !InitDirectX(ScreenWidth, ScreenHeight, 16, errorText)) {
        Terminated = true;
        Close();
        return;
    }
    SurfEngine.Create(&Platform, Platform.Primary(), 800, 600);

    // The loading bar's pictures and the font are named as the ones to reload first, so that
    // progress can be shown while the rest follows.
    std::string priority;
    if (LoadingBar)
        priority = LoadingBar->BarPicture + " " + LoadingBar->Picture + " ";
    priority += "QorUnicode.png";
    SurfEngine.OnProgress = [this](int32_t percent) { LoadingProgress(percent); };
    SurfEngine.ReloadSurfaces(FileFolder.get(), GameFolder, 800, 600, priority);
    SurfEngine.OnProgress = nullptr;

    // Areas queued for the old surfaces mean nothing now. The whole screen takes their place, and
    // the background is redrawn before DrawFrame composes from it.
    RedrawRects.clear();
    RedrawRects.push_back(WholeScreen);
    RefreshBackground();
    DrawFrame();
}

void TQorGameEngine::RefreshBackground()
{
    if (!SurfEngine.Find("Background"))
        return;
    Rules->DrawBackground();
    // A game frozen under a window shows its playing background.
    TGame& game = Game();
    if (game.ScreenState != ssFrozen)
        return;
    // DrawBackground goes by the screen state, so the state is changed for this one call and put
    // back also when it throws; otherwise a frozen game would start to run.
    game.ScreenState = ssPlaying;
    try {
        Rules->DrawBackground();
    } catch (...) {
        game.ScreenState = ssFrozen;
        throw;
    }
    game.ScreenState = ssFrozen;
}

// Copies the whole picture, not just changed areas, and does nothing while either surface is
// missing. Without a back buffer it draws straight to the primary surface.
void TQorGameEngine::FlipMemorySurface()
{
    TSurface* memory = SurfEngine.Find("MemorySurface");
    PPlatformSurface primary = Platform.Primary();
    if (!memory || !primary)
        return;
    if (PPlatformSurface back = Platform.BackBuffer()) {
        // Full screen: the back buffer keeps the last complete frame.
        back->BltFast(0, 0, *memory->Surface, &PictureRect);
        primary->BltFast(0, 0, *back);
    } else {
        primary->BltFast(0, 0, *memory->Surface, &PictureRect);
    }
    Platform.Present({PictureRect});
}

void TQorGameEngine::FormPaint()
{
    DrawFrame();
    FlipMemorySurface();
}

// Moves are ignored in full screen and before a display exists.
void TQorGameEngine::WMMove()
{
    if (FullScreenMode == 0 && Platform.HasDisplay())
        ClientScreenRect = Platform.ClientScreenRect();
}
