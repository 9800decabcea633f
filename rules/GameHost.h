#pragma once
// Everything the game rules need from the program around them. The main window
// implements it; tests use a recording fake. The rules make no other call into
// the shell.
#include "rules/GameRecords.h"

#include "foundation/QorException.h"
#include "foundation/SFunctions.h"
#include "platform/Input.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class TMemoryStream;

// A screen effect to start: a copy of the effect prototype named Prototype
// ("efSparkle"), or, when FileName is set, an effect loaded from that effect
// file of the archive.
struct TEffectRequest {
    std::string Name;             // handle for finding and deleting it
    std::string Prototype;
    std::string FileName;
    int32_t X = 0;
    int32_t Y = 0;                // a board y when Scrollable
    int32_t StartTime = -1;       // tick; -1 = now
    std::string Picture;          // drawn instead of the particles' own pictures; the text of a text effect
    bool IsText = false;
    std::optional<TRect> Clip;    // inclusive; none = the whole screen
    bool Scrollable = false;      // moves with the board and fades with it
    std::string FontName;         // font of a text effect
    int32_t Color = -1;           // colour of a text effect, -1 = the particles' own
    bool Start = true;            // false: waits until the rules start it
    int32_t RepeatPeriod = 0;     // > 0: restarts this many ms after each start
};

// A particle effect for a piece to own: a copy of the loaded prototype named
// Prototype or, when FileName is set, one loaded from that effect file of the
// archive. The particle systems named in Systems show Picture; the effect starts
// at StartTime (-1 = now) and, with LifeTime > 0, ends that many ms later.
struct TPieceEffectRequest {
    std::string Prototype;
    std::string FileName;
    std::vector<std::string> Systems;
    std::string Picture;
    int32_t StartTime = -1;
    int32_t LifeTime = 0;
};

class IQorGameHost {
public:
    virtual ~IQorGameHost() = default;

    // The tick of the frame being made: "now" for every timer of the rules.
    virtual uint32_t FrameTime() const = 0;
    // The tick of the frame before it.
    virtual uint32_t PrevFrameTime() const = 0;
    // The frame's changed screen areas; the rules add rectangles or replace
    // the whole list.
    virtual TRects& RedrawRects() = 0;

    // Appends a line to the rules' own log ("debug.log" of the game folder);
    // the severity goes to whoever watches the log, not into the file.
    virtual void WriteLog(const std::string& text, TLogSeverity severity) = 0;

    // Reads a whole entry of the resource archive (name compared ignoring
    // ASCII case) into out, rewound; false when there is no such entry.
    virtual bool ReadResource(const std::string& name, TMemoryStream& out) = 0;

    // Plays a sample or starts a music module at once.
    virtual void PlaySound(const std::string& name) = 0;
    // Queues a sample for startTime (-1 = now), optionally repeating.
    virtual void QueueSound(const std::string& name, int32_t startTime, bool repeat, int32_t period,
                            int32_t workPeriod, int32_t pausePeriod) = 0;
    // Fades the music over to another module after delay ms.
    virtual void ChangeMusic(const std::string& name, int32_t fadeOut, int32_t fadeIn, int32_t position,
                             int32_t delay) = 0;

    // Size of a loaded picture; false (and 0 x 0) when no picture has the name.
    virtual bool GetPictureSize(const std::string& name, int32_t& width, int32_t& height) = 0;
    // The 8-bit alpha plane of a loaded picture, width x height bytes row by
    // row from the top; nullptr when the picture is missing or has none.
    virtual const uint8_t* GetPictureAlpha(const std::string& name) = 0;

    // Widget properties by object name and property name, as text.
    virtual void SetWidgetProperty(const std::string& object, const std::string& property,
                                   const std::string& value) = 0;
    virtual std::string GetWidgetProperty(const std::string& object, const std::string& property) = 0;
    // Shows a hint widget the way the hint shows itself: from now on for its
    // show time, after which its own timer hides it.
    virtual void ShowHint(const std::string& name) = 0;
    // Whether the player has turned the game's hints off (the options window).
    virtual bool HintsTurnedOff() { return false; }
    // The rules' mouse position becomes the system pointer's again (after a
    // demo moved it).
    virtual void PointerToSystem() {}

    // Screen effects: start one, remove every one of a name.
    virtual void CreateQorEffect(const TEffectRequest& request) = 0;
    virtual void DeletePartEffectByName(const std::string& name) = 0;
    // A copy of a loaded effect prototype for a piece to own; empty when the
    // prototype is unknown.
    virtual TOwnedEffect CopyEffect(const std::string& prototype) = 0;

    // The program's one random generator: 0..n-1 (0 when n <= 0), and a real
    // in [0, 1).
    virtual int32_t Random(int32_t n) = 0;
    virtual double RandomReal() = 0;

    // ----- helper character, rewards, bosses ----------------------------------
    // Whether a widget of that name exists.
    virtual bool WidgetExists(const std::string& name) = 0;
    // Shows a window modally on top of the others.
    virtual void ShowModalWindow(const std::string& name) = 0;
    // Shows a window that the game opens by itself (the level lost, the
    // level done): a press the player made before it could be seen does not
    // reach it.
    virtual void ShowWindowUnasked(const std::string& name) { ShowModalWindow(name); }
    // Runs a published handler of the main window by name ("WBetweenLevel_RBSkillChange_MouseUp").
    virtual void ExecMethod(const std::string& handler) = 0;
    // A screen effect as CreateQorEffect makes it, whose function of the given
    // name follows the path script.
    virtual void CreatePathEffect(const TEffectRequest& request, const std::string& function,
                                  const std::string& pathScript) = 0;
    // A particle effect for a piece to own; empty when it cannot be made.
    virtual TOwnedEffect MakePieceEffect(const TPieceEffectRequest& request) = 0;
    // Alpha draw of a loaded picture, full opacity, its top-left corner at
    // (x, y) of a surface; a tint level above 0 tints it toward tintColor.
    virtual void DrawPicture(const std::string& surface, const std::string& picture, int32_t x, int32_t y,
                             int32_t tintColor, uint8_t tintLevel) = 0;
    // The same draw of the rectangle source (edges included) of the picture,
    // its top-left corner at (x, y).
    virtual void DrawPictureRect(const std::string& surface, const std::string& picture, int32_t x, int32_t y,
                                 const TRect& source, int32_t tintColor, uint8_t tintLevel) = 0;
    // Draws every particle of a running effect with the effect's origin at
    // (x, y), clipped to clip (edges included; none = the whole screen). box
    // holds where the effect was drawn last time (Left -1000: never) and gets
    // the new place; the union of both is added to the changed rectangles.
    virtual void DrawParticleEffect(TQorParticleEffect& effect, const std::string& surface, int32_t x, int32_t y,
                                    TRect& box, const std::optional<TRect>& clip) = 0;
    // The same draw of a scratch copy of the picture whose hue, lightness and
    // saturation (0..240 scale) are shifted by the offsets.
    virtual void DrawPictureHueChanged(const std::string& surface, const std::string& picture, int32_t x, int32_t y,
                                       int32_t hue, int32_t lightness, int32_t saturation) = 0;
    // Changes the mouse pointer for a tool; called before the rules store the
    // new tool in CursorTool, so the previous one is still there.
    virtual void ChangeCursorType(uint8_t tool) = 0;
    // Redraws the level background surface.
    virtual void RedrawBackground() = 0;

    // ----- play: clicks, mouse moves, keys, the tick ----------------------------
    // The interface engine's share of the window's input: the topmost shown
    // window gets mouse events before the rules and the keys the rules pass on.
    virtual void InterfaceMouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) = 0;
    virtual void InterfaceMouseMove(TShiftState shift, int32_t x, int32_t y) = 0;
    virtual void InterfaceKeyDown(uint16_t& key, TShiftState shift) = 0;
    // The topmost shown window's name; empty when none is shown.
    virtual std::string TopWindowName() = 0;
    virtual void HideTopWindow() = 0;
    // Hides every window, then shows the named one.
    virtual void ShowOnlyWindow(const std::string& name) = 0;
    // Switches the display between window and full screen.
    virtual void ChangeWindowMode() = 0;
    // Whether the options turn the debug mode on.
    virtual bool DebugMode() = 0;
    // The clock's tick right now, which may be later than FrameTime.
    virtual uint32_t TickCount() = 0;
    // Advances the running screen effects and the mouse pointer's effect to
    // now: a finished effect, or one past its kill time, is removed, or waits
    // for its next start when it repeats; effects whose start time has passed
    // are started.
    virtual void UpdateScreenEffects(uint32_t now) = 0;
    // Advances the title screen's effect to now.
    virtual void UpdateTitleEffect(uint32_t now) = 0;
    // Advances an effect a piece owns to now; true when it has finished.
    virtual bool UpdatePieceEffect(TQorParticleEffect& effect, uint32_t now) = 0;
    // The picture that a particle system of a piece's effect shows, and the
    // offset of its particles.
    virtual void SetPieceEffectPicture(TQorParticleEffect& effect, const std::string& system,
                                       const std::string& picture) = 0;
    virtual void SetPieceEffectOffset(TQorParticleEffect& effect, const std::string& system, double x, double y,
                                      double z) = 0;
    // ----- level start, tutorial, hints, magic wand ---------------------------
    // Hides every shown window of the interface.
    virtual void HideAllWindows() = 0;
    // The text shown after the frame rate in the window caption in debug mode.
    virtual void SetDebugText(const std::string& text) = 0;
    // In debug mode, the level file named on the command line; empty otherwise.
    virtual std::string DebugLevelFile() = 0;
    // ----- saved games and demos ---------------------------------------------
    // The program folder, ending in a path separator: the base of "Demo.dat".
    virtual std::string GameFolder() const = 0;
    // The folder the game writes its files to (saves, the demo recording),
    // ending in a path separator; the program folder unless that cannot be
    // written.
    virtual std::string DataFolder() const { return GameFolder(); }
    // Tells the player of a failure the game goes on after (a save or a demo
    // recording that could not be written).
    virtual void ShowFailure(const std::string& text) { (void)text; }
    // Hides every window of the interface and shows the named one on top.
    // Ends the short screen effects: every screen effect with a particle
    // effect that runs, or starts between startFrom and startTo, and whose
    // particle effect lives less than lifeBelow ms, gets killTime as its end.
    virtual void EndShortScreenEffects(int32_t startFrom, int32_t startTo, int32_t lifeBelow, int32_t killTime) = 0;
    // ----- level file and level pictures ---------------------------------------
    // A level's screen effect loaded from the effect file request.FileName of
    // the archive and started as CreateQorEffect starts one; pictures gets the
    // pictures its particle systems show. False when the file cannot be read
    // or is no effect description (nothing is started then).
    virtual bool CreateQorEffectFromFile(const TEffectRequest& request, std::vector<std::string>& pictures) = 0;
    // The first screen effect of that name is removed at once.
    virtual void KillPartEffect(const std::string& name) = 0;
    // The first screen effect of that name is removed once now passes killTime.
    virtual void SetPartEffectKillTime(const std::string& name, int32_t killTime) = 0;
    // The first screen effect of that name starts once now passes startTime.
    virtual void SetPartEffectStartTime(const std::string& name, int32_t startTime) = 0;
    // Removes every screen effect.
    virtual void DeleteAllPartEffects() = 0;
    // Empties the timed sound queue.
    virtual void ClearSoundQueue() = 0;
    // Loads a picture of the archive as the surface of that name, decoded as
    // PNG or as JPEG; false (logged) when it is missing or cannot be decoded.
    virtual bool LoadPicture(const std::string& name, bool png) = 0;
    // Frees the surface of that name; nothing when there is none.
    virtual void DeletePicture(const std::string& name) = 0;
    // Whether the picture is one of those loaded at start-up, which the end
    // of a level keeps.
    virtual bool IsPermanentPicture(const std::string& name) = 0;
    // Shows how far a level's pictures are loaded, 0..100.
    virtual void LevelLoadingProgress(int32_t percent) = 0;
    // ----- field drawing --------------------------------------------------------
    // Alpha draw of a loaded picture, or of its rectangle source (edges
    // included), its top-left corner at (x, y) of a surface, with the overall
    // opacity alpha; a tint level above 0 tints it toward tintColor. Nothing
    // for a picture that is not loaded.
    virtual void DrawPictureAlpha(const std::string& surface, const std::string& picture, int32_t x, int32_t y,
                                  uint8_t alpha, const std::optional<TRect>& source, int32_t tintColor,
                                  uint8_t tintLevel) = 0;
    // The whole picture at (x, y) with the opacity alpha, cut to clip (edges
    // included).
    virtual void DrawPictureClipped(const std::string& surface, const std::string& picture, int32_t x, int32_t y,
                                    uint8_t alpha, const TRect& clip) = 0;
};
