/*
 * Adapts the game's rules to the main window, so that the rules depend only on an abstract
 * interface and never on the window's type. Calls run from the rules through an IQorGameHost
 * reference into this class, which converts arguments and passes them to the engine it was built
 * with. Apart from the debug text it keeps no state: effects, sounds, surfaces and redraw
 * rectangles stay in the window, and changes to them take effect there directly. Effects returned
 * as TOwnedEffect are the exception, since they belong to the rules, which must update and draw
 * them. Missing names mostly give an empty or false result.
 */
#pragma once
// The rules' way into the main window: each call of the rules lands on the
// window's own services (surface engine, screen effects, sounds, interface
// engine, log). Kept apart from the window because the window's own names
// (FrameTime, RedrawRects, GameFolder, DebugMode) are fields there.
#include "rules/GameHost.h"

#include <string>
#include <vector>

// A declaration is enough, because this header holds only a reference; the users of the header are
// spared the window's own includes.
class TQorGameEngine;

class TGameRulesHost final : public IQorGameHost {
public:
    // Binds the reference and calls nothing on the engine. It is explicit so that an engine never
    // turns into a host unnoticed.
    explicit TGameRulesHost(TQorGameEngine& engine) : E(engine) {}

    // The text shown after the frame rate in the window caption in debug mode.
    std::string DebugText;

    uint32_t FrameTime() const override;
    uint32_t PrevFrameTime() const override;
    TRects& RedrawRects() override;
    void WriteLog(const std::string& text, TLogSeverity severity) override;
    // False means there is no archive, no such entry, or an entry that failed to read; the stream
    // is empty in each case.
    bool ReadResource(const std::string& name, TMemoryStream& out) override;
    void PlaySound(const std::string& name) override;
    void QueueSound(const std::string& name, int32_t startTime, bool repeat, int32_t period, int32_t workPeriod,
                    int32_t pausePeriod) override;
    void ChangeMusic(const std::string& name, int32_t fadeOut, int32_t fadeIn, int32_t position,
                     int32_t delay) override;
    // True only if the picture is loaded at the time of the call; check it before using the size.
    bool GetPictureSize(const std::string& name, int32_t& width, int32_t& height) override;
    // Null when the picture is not loaded. The caller does not own the bytes and should not keep
    // the pointer past DeletePicture.
    const uint8_t* GetPictureAlpha(const std::string& name) override;
    void SetWidgetProperty(const std::string& object, const std::string& property,
                           const std::string& value) override;
    std::string GetWidgetProperty(const std::string& object, const std::string& property) override;
    void ShowHint(const std::string& name) override;
    bool HintsTurnedOff() override;
    void PointerToSystem() override;
    void CreateQorEffect(const TEffectRequest& request) override;
    void DeletePartEffectByName(const std::string& name) override;
    // Returns an empty effect when the prototype is unknown or cannot be copied, so the result
    // must be tested before use.
    TOwnedEffect CopyEffect(const std::string& prototype) override;
    int32_t Random(int32_t n) override;
    double RandomReal() override;

    bool WidgetExists(const std::string& name) override;
    void ShowModalWindow(const std::string& name) override;
    void ShowWindowUnasked(const std::string& name) override;
    void ExecMethod(const std::string& handler) override;
    // The effect joins the window's list and is afterwards reached by the request's name, unlike
    // MakePieceEffect, which hands the effect to the caller.
    void CreatePathEffect(const TEffectRequest& request, const std::string& function,
                          const std::string& pathScript) override;
    TOwnedEffect MakePieceEffect(const TPieceEffectRequest& request) override;
    void DrawPicture(const std::string& surface, const std::string& picture, int32_t x, int32_t y,
                     int32_t tintColor, uint8_t tintLevel) override;
    void DrawPictureRect(const std::string& surface, const std::string& picture, int32_t x, int32_t y,
                         const TRect& source, int32_t tintColor, uint8_t tintLevel) override;
    // The effect is drawn but not advanced here; that is the task of UpdatePieceEffect. The box is
    // passed on by reference for the engine to update.
    void DrawParticleEffect(TQorParticleEffect& effect, const std::string& surface, int32_t x, int32_t y, TRect& box,
                            const std::optional<TRect>& clip) override;
    void DrawPictureHueChanged(const std::string& surface, const std::string& picture, int32_t x, int32_t y,
                               int32_t hue, int32_t lightness, int32_t saturation) override;
    void ChangeCursorType(uint8_t tool) override;
    void RedrawBackground() override;
    void DrawPictureAlpha(const std::string& surface, const std::string& picture, int32_t x, int32_t y, uint8_t alpha,
                          const std::optional<TRect>& source, int32_t tintColor, uint8_t tintLevel) override;
    void DrawPictureClipped(const std::string& surface, const std::string& picture, int32_t x, int32_t y,
                            uint8_t alpha, const TRect& clip) override;

    void InterfaceMouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
    void InterfaceMouseMove(TShiftState shift, int32_t x, int32_t y) override;
    void InterfaceKeyDown(uint16_t& key, TShiftState shift) override;
    std::string TopWindowName() override;
    void HideTopWindow() override;
    void ShowOnlyWindow(const std::string& name) override;
    void ChangeWindowMode() override;
    bool DebugMode() override;
    uint32_t TickCount() override;
    void UpdateScreenEffects(uint32_t now) override;
    void UpdateTitleEffect(uint32_t now) override;
    // Returns true once the effect has finished; the rules still own it then and decide when to
    // let it go.
    bool UpdatePieceEffect(TQorParticleEffect& effect, uint32_t now) override;
    void SetPieceEffectPicture(TQorParticleEffect& effect, const std::string& system,
                               const std::string& picture) override;
    void SetPieceEffectOffset(TQorParticleEffect& effect, const std::string& system, double x, double y,
                              double z) override;

    void HideAllWindows() override;
    void SetDebugText(const std::string& text) override;
    // Empty outside debug mode, even if the program was started with an argument.
    std::string DebugLevelFile() override;
    std::string GameFolder() const override;
    std::string DataFolder() const override;
    void ShowFailure(const std::string& text) override;
    void EndShortScreenEffects(int32_t startFrom, int32_t startTo, int32_t lifeBelow, int32_t killTime) override;
    // The list is cleared at the start, so names from an earlier call do not survive, and after a
    // false result it is empty.
    bool CreateQorEffectFromFile(const TEffectRequest& request, std::vector<std::string>& pictures) override;
    void KillPartEffect(const std::string& name) override;
    void SetPartEffectKillTime(const std::string& name, int32_t killTime) override;
    // Makes the effect wait for the given tick even if it is already running.
    void SetPartEffectStartTime(const std::string& name, int32_t startTime) override;
    void DeleteAllPartEffects() override;
    void ClearSoundQueue() override;
    bool LoadPicture(const std::string& name, bool png) override;
    void DeletePicture(const std::string& name) override;
    bool IsPermanentPicture(const std::string& name) override;
    void LevelLoadingProgress(int32_t percent) override;

private:
    // Not owned, and a reference cannot be rebound, so the engine must outlive this host.
    TQorGameEngine& E;
};
