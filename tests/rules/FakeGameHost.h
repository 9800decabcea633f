/*
 * A test fills the public fields, hands the host to the rules as an IQorGameHost and afterwards
 * reads the fields back. Actions mostly append a line of text to Calls, so the order of sounds,
 * widget changes, windows and drawing can be checked in one list. Queries answer from the maps and
 * lists, and some actions feed later queries: SetWidgetProperty fills what GetWidgetProperty and
 * WidgetExists read, LoadPicture and DeletePicture change what GetPictureSize answers, and the
 * window calls move the stack behind TopWindowName. Time stands still until the test calls Advance
 * or sets Now.
 */
#pragma once
// A recording stand-in for the program around the rules: every call is kept
// for the test to look at, resources come from a map or a folder, pictures
// have the sizes the test gives them, and the random generator can be
// scripted.
#include "rules/GameHost.h"

#include "foundation/Files.h"
#include "foundation/MemoryStream.h"
#include "foundation/Random.h"

#include <algorithm>
#include <deque>
#include <map>
#include <string>
#include <utility>
#include <vector>

// Effects the fake makes for pieces are dummy blocks counted while alive, so
// tests see whether a piece owns one and whether it was freed.
inline int& FakeLiveEffects()
{
    // One counter serves the whole test program, because a static inside an inline function is
    // shared by the source files that include it. It is not reset between tests, so compare it
    // with the value read at the test's start.
    static int live = 0;
    return live;
}
// The deleter MakePieceEffect hands over with its dummy block; running it is what brings the live
// count down again.
inline void FakeDeleteEffect(TQorParticleEffect* effect)
{
    // The block was made with new char, so it must be cast back to char before the delete.
    // Deleting it as a TQorParticleEffect would be undefined behaviour.
    delete reinterpret_cast<char*>(effect);
    --FakeLiveEffects();
}

// The state lives in public members with defaults, so assigning a new TFakeGameHost over a used
// one clears it in place. The count in FakeLiveEffects lies outside the object and survives that.
class TFakeGameHost : public IQorGameHost {
public:
    // Setting Now by hand leaves PrevNow alone. With Now set to 20000, Advance(40) gives PrevNow
    // 20000 and Now 20040.
    uint32_t Now = 0;
    uint32_t PrevNow = 0;
    TRects Rects;
    std::vector<std::string> Log;     // WriteLog lines
    std::vector<std::string> Faults;  // those of them written as faults
    // The wording of these lines is what tests compare with, so changing a format below means
    // changing the tests that look for it. WriteLog, ShowFailure and LevelLoadingProgress keep
    // their own lists and add nothing here.
    std::vector<std::string> Calls;   // sounds, music, widgets, effects, as text
    // Filled by CreateQorEffect, CreatePathEffect and a successful CreateQorEffectFromFile.
    // Requests for pieces go to PieceEffects instead.
    std::vector<TEffectRequest> Effects;
    // ReadResource lowers the name it is asked for but not these keys, so a key with a capital
    // letter is never found.
    std::map<std::string, std::string> Resources; // lower-case name -> bytes
    std::string ResourceFolder;                   // looked in when not in Resources
    // Looked up by the exact name, case included, unlike Resources.
    std::map<std::string, std::pair<int32_t, int32_t>> PictureSizes;
    std::map<std::string, std::vector<uint8_t>> PictureAlpha;
    std::map<std::pair<std::string, std::string>, std::string> Widgets;
    // Taken from the front, one value per Random call, so the script must also cover draws the
    // test does not care about.
    std::deque<int32_t> ScriptedRandom;           // used first, then the real generator
    std::deque<double> ScriptedRandomReal;

    uint32_t FrameTime() const override { return Now; }
    uint32_t PrevFrameTime() const override { return PrevNow; }
    // The fake clock: the next frame comes ms later.
    void Advance(uint32_t ms)
    {
        // The old time has to be saved before Now moves, or both would be equal and the frame
        // would last 0 ms.
        PrevNow = Now;
        Now += ms;
    }
    // The caller gets the host's own list, so what the rules add or remove is what the test sees.
    TRects& RedrawRects() override { return Rects; }
    void WriteLog(const std::string& text, TLogSeverity severity) override
    {
        // A fault goes into both lists, so Log stays the full record in order.
        Log.push_back(text);
        if (severity == TLogSeverity::Fault)
            Faults.push_back(text);
    }

    bool ReadResource(const std::string& name, TMemoryStream& out) override
    {
        // Cleared before the search, so a resource that is not found leaves an empty stream rather
        // than the bytes of an earlier read.
        out.Clear();
        auto it = Resources.find(AsciiLower(name));
        if (it != Resources.end()) {
            out.WriteText(it->second);
        } else {
            // No folder given means the map is the whole supply of resources, and nothing on disk
            // is searched.
            if (ResourceFolder.empty())
                return false;
            // The name is passed as it came, since this search ignores case by itself.
            const auto path = FindFileIgnoringCase(ResourceFolder, name);
            if (!path)
                return false;
            out.LoadFromFile(*path);
        }
        // Both sources end here, so the caller reads from the first byte whichever one supplied
        // the data.
        out.Seek(0);
        return true;
    }

    void PlaySound(const std::string& name) override { Calls.push_back("PlaySound " + name); }
    void QueueSound(const std::string& name, int32_t startTime, bool repeat, int32_t period, int32_t workPeriod,
                    int32_t pausePeriod) override
    {
        // A repeating sound "a" with start 500 and periods 1000, 200 and 300 is kept as
        // "QueueSound a 500 repeat 1000 200 300".
        Calls.push_back("QueueSound " + name + " " + std::to_string(startTime) + " " + (repeat ? "repeat" : "once") +
                        " " + std::to_string(period) + " " + std::to_string(workPeriod) + " " +
                        std::to_string(pausePeriod));
    }
    void ChangeMusic(const std::string& name, int32_t fadeOut, int32_t fadeIn, int32_t position,
                     int32_t delay) override
    {
        Calls.push_back("ChangeMusic " + name + " " + std::to_string(fadeOut) + " " + std::to_string(fadeIn) + " " +
                        std::to_string(position) + " " + std::to_string(delay));
    }

    bool GetPictureSize(const std::string& name, int32_t& width, int32_t& height) override
    {
        // An unknown picture sets both sizes to 0 as well as returning false, so the caller's old
        // values do not linger.
        auto it = PictureSizes.find(name);
        width = it == PictureSizes.end() ? 0 : it->second.first;
        height = it == PictureSizes.end() ? 0 : it->second.second;
        return it != PictureSizes.end();
    }
    const uint8_t* GetPictureAlpha(const std::string& name) override
    {
        auto it = PictureAlpha.find(name);
        // The pointer leads into the stored vector, so it holds only until that entry is changed
        // or removed. Adding other pictures to the map does not disturb it.
        return it == PictureAlpha.end() ? nullptr : it->second.data();
    }

    void SetWidgetProperty(const std::string& object, const std::string& property, const std::string& value) override
    {
        // Widgets keeps the latest value while Calls keeps each change, even one that sets the
        // same value again. The entry also makes WidgetExists answer true for this object.
        Widgets[{object, property}] = value;
        Calls.push_back("Set " + object + "." + property + " = " + value);
    }
    // The hint becomes visible, as its Show makes it.
    void ShowHint(const std::string& name) override { SetWidgetProperty(name, "Visible", "true"); }
    std::string GetWidgetProperty(const std::string& object, const std::string& property) override
    {
        // Uses find because operator[] would add an entry on a mere read, and WidgetExists would
        // then report the widget. A property never set reads the same as one set to an empty text.
        auto it = Widgets.find({object, property});
        return it == Widgets.end() ? std::string() : it->second;
    }

    void CreateQorEffect(const TEffectRequest& request) override
    {
        Effects.push_back(request);
        Calls.push_back("Effect " + request.Name);
    }
    void DeletePartEffectByName(const std::string& name) override { Calls.push_back("DeleteEffect " + name); }
    TOwnedEffect CopyEffect(const std::string& prototype) override
    {
        Calls.push_back("CopyEffect " + prototype);
        // The call is recorded but no effect is made, so FakeLiveEffects does not change.
        return NoEffect();
    }

    int32_t Random(int32_t n) override
    {
        // The :: is needed to reach the free function; without it the call would find this method
        // and recurse. A scripted value is returned without being compared with n, so the test
        // must keep it within the range the caller expects.
        if (ScriptedRandom.empty())
            return ::Random(n);
        const int32_t v = ScriptedRandom.front();
        ScriptedRandom.pop_front();
        return v;
    }
    double RandomReal() override
    {
        // Real numbers have their own queue, so scripting one kind leaves the other with the real
        // generator.
        if (ScriptedRandomReal.empty())
            return ::RandomReal();
        const double v = ScriptedRandomReal.front();
        ScriptedRandomReal.pop_front();
        return v;
    }
    // ----- helper character, rewards, bosses ----------------------------------
    std::vector<std::string> ExistingWidgets;     // besides those given a property
    std::vector<TPieceEffectRequest> PieceEffects;
    std::vector<std::string> PathScripts;         // function + " " + script, per path effect
    // When set, MakePieceEffect still records the request but returns no effect.
    bool FailPieceEffects = false;

    bool WidgetExists(const std::string& name) override
    {
        if (std::find(ExistingWidgets.begin(), ExistingWidgets.end(), name) != ExistingWidgets.end())
            return true;
        // A widget has one entry per property, and a single one is enough to make it exist.
        for (const auto& [key, value] : Widgets)
            if (key.first == name)
                return true;
        return false;
    }
    void ShowModalWindow(const std::string& name) override
    {
        Calls.push_back("ShowModal " + name);
        // The new window goes on top, so TopWindowName names it until it is hidden or replaced.
        WindowStack.push_back(name);
    }
    void ExecMethod(const std::string& handler) override { Calls.push_back("ExecMethod " + handler); }
    // The texts of the failure boxes shown, in order.
    std::vector<std::string> Failures;
    void ShowFailure(const std::string& text) override { Failures.push_back(text); }
    void CreatePathEffect(const TEffectRequest& request, const std::string& function,
                          const std::string& pathScript) override
    {
        Effects.push_back(request);
        PathScripts.push_back(function + " " + pathScript);
        // Prototype and FileName are joined without a space, which reads as one name as long as
        // the request fills just one of them.
        Calls.push_back("PathEffect " + request.Name + " " + request.Prototype + request.FileName);
    }
    TOwnedEffect MakePieceEffect(const TPieceEffectRequest& request) override
    {
        // Recorded before the failure check, so a test can see the attempt even when it yields
        // nothing.
        PieceEffects.push_back(request);
        Calls.push_back("PieceEffect " + request.Prototype + request.FileName);
        if (FailPieceEffects)
            return NoEffect();
        ++FakeLiveEffects();
        // The returned TOwnedEffect owns the block and frees it through FakeDeleteEffect, which
        // undoes the count above. The block is a single char, so code given this effect may use
        // its address but must not read its members.
        return TOwnedEffect(reinterpret_cast<TQorParticleEffect*>(new char), &FakeDeleteEffect);
    }
    void DrawPicture(const std::string& surface, const std::string& picture, int32_t x, int32_t y,
                     int32_t tintColor, uint8_t tintLevel) override
    {
        // The tint is written only when its level is not 0: "Draw S p 10,20 tint 255/128" against
        // plain "Draw S p 10,20".
        Calls.push_back("Draw " + surface + " " + picture + " " + std::to_string(x) + "," + std::to_string(y) +
                        (tintLevel ? " tint " + std::to_string(tintColor) + "/" + std::to_string(tintLevel) : ""));
    }
    void DrawPictureRect(const std::string& surface, const std::string& picture, int32_t x, int32_t y,
                         const TRect& source, int32_t tintColor, uint8_t tintLevel) override
    {
        // The source rectangle is written as left, top, right, bottom.
        Calls.push_back("DrawRect " + surface + " " + picture + " " + std::to_string(x) + "," + std::to_string(y) +
                        " from " + std::to_string(source.Left) + "," + std::to_string(source.Top) + "," +
                        std::to_string(source.Right) + "," + std::to_string(source.Bottom) +
                        (tintLevel ? " tint " + std::to_string(tintColor) + "/" + std::to_string(tintLevel) : ""));
    }
    // Effects are drawn as a box of EffectDrawSize centred on the origin.
    TPoint EffectDrawSize{20, 20};
    void DrawParticleEffect(TQorParticleEffect& effect, const std::string& surface, int32_t x, int32_t y, TRect& box,
                            const std::optional<TRect>& clip) override
    {
        // The clip appears in the text alone; the box below is not cut by it.
        Calls.push_back("DrawEffect " + surface + " " + std::to_string(x) + "," + std::to_string(y) +
                        (clip ? " clip " + std::to_string(clip->Left) + "," + std::to_string(clip->Top) + "," +
                                    std::to_string(clip->Right) + "," + std::to_string(clip->Bottom)
                              : ""));
        // At 100,50 the default size gives 90,40 to 110,60. The halves are whole-number divisions,
        // so an odd size of 21 gives a box 20 wide.
        box = Rect(x - EffectDrawSize.X / 2, y - EffectDrawSize.Y / 2, x + EffectDrawSize.X / 2,
                   y + EffectDrawSize.Y / 2);
    }
    void DrawPictureHueChanged(const std::string& surface, const std::string& picture, int32_t x, int32_t y,
                               int32_t hue, int32_t lightness, int32_t saturation) override
    {
        Calls.push_back("DrawHue " + surface + " " + picture + " " + std::to_string(x) + "," + std::to_string(y) +
                        " hls " + std::to_string(hue) + "," + std::to_string(lightness) + "," +
                        std::to_string(saturation));
    }
    void ChangeCursorType(uint8_t tool) override { Calls.push_back("Cursor " + std::to_string(tool)); }
    void RedrawBackground() override { Calls.push_back("RedrawBackground"); }

    // ----- play: clicks, mouse moves, keys, the tick ----------------------------
    std::vector<std::string> WindowStack;          // shown windows, topmost last
    bool Debug = false;
    uint32_t Tick = 0;                             // TickCount; 0 = the frame's tick
    // Compared by address and not owned. Remove an entry when its effect is freed, since a later
    // effect may be given the same address and would count as finished at once.
    std::vector<TQorParticleEffect*> FinishedEffects; // piece effects that report their end

    void InterfaceMouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override
    {
        // Any button other than mbLeft is written as "right".
        Calls.push_back("InterfaceMouseDown " + std::string(button == TMouseButton::mbLeft ? "left" : "right") +
                        " " + std::to_string(shift) + " " + std::to_string(x) + "," + std::to_string(y));
    }
    void InterfaceMouseMove(TShiftState shift, int32_t x, int32_t y) override
    {
        Calls.push_back("InterfaceMouseMove " + std::to_string(shift) + " " + std::to_string(x) + "," +
                        std::to_string(y));
    }
    void InterfaceKeyDown(uint16_t& key, TShiftState shift) override
    {
        // The key arrives by reference but is left unchanged, so the caller goes on with the key
        // it passed.
        Calls.push_back("InterfaceKeyDown " + std::to_string(key) + " " + std::to_string(shift));
    }
    std::string TopWindowName() override { return WindowStack.empty() ? std::string() : WindowStack.back(); }
    void HideTopWindow() override
    {
        Calls.push_back("HideTop");
        // The call is recorded even with no window shown; the check is needed because pop_back on
        // an empty vector is undefined.
        if (!WindowStack.empty())
            WindowStack.pop_back();
    }
    void ShowOnlyWindow(const std::string& name) override
    {
        Calls.push_back("ShowOnly " + name);
        // Replaces the whole stack, so a later HideTopWindow leaves no window at all.
        WindowStack = {name};
    }
    void ChangeWindowMode() override { Calls.push_back("ChangeWindowMode"); }
    bool DebugMode() override { return Debug; }
    // Set Tick when a test needs the clock to differ from the frame's time. Because 0 means unset,
    // a tick of exactly 0 can be had only through Now.
    uint32_t TickCount() override { return Tick ? Tick : Now; }
    void UpdateScreenEffects(uint32_t now) override { Calls.push_back("UpdateScreenEffects " + std::to_string(now)); }
    void UpdateTitleEffect(uint32_t now) override { Calls.push_back("UpdateTitleEffect " + std::to_string(now)); }
    bool UpdatePieceEffect(TQorParticleEffect& effect, uint32_t now) override
    {
        Calls.push_back("UpdatePieceEffect " + std::to_string(now));
        return std::find(FinishedEffects.begin(), FinishedEffects.end(), &effect) != FinishedEffects.end();
    }
    void SetPieceEffectPicture(TQorParticleEffect&, const std::string& system, const std::string& picture) override
    {
        Calls.push_back("EffectPicture " + system + " " + picture);
    }
    void SetPieceEffectOffset(TQorParticleEffect&, const std::string& system, double x, double y, double z) override
    {
        // The casts cut toward zero, so 1.9 is written as 1 and -0.5 as 0; offsets that differ
        // only in the fraction look alike.
        Calls.push_back("EffectOffset " + system + " " + std::to_string(int(x)) + "," + std::to_string(int(y)) + "," +
                        std::to_string(int(z)));
    }
    // ----- level start, tutorial, hints, magic wand ---------------------------
    std::string DebugText;
    std::string LevelFileArgument;                // what DebugLevelFile answers
    void HideAllWindows() override { Calls.push_back("HideAllWindows"); }
    void SetDebugText(const std::string& text) override
    {
        // The field holds the latest text, while Calls keeps the earlier ones too.
        DebugText = text;
        Calls.push_back("DebugText " + text);
    }
    std::string DebugLevelFile() override { return LevelFileArgument; }
    // ----- saved games and demos ---------------------------------------------
    std::string Folder;                           // GameFolder()
    std::string GameFolder() const override { return Folder; }
    void EndShortScreenEffects(int32_t startFrom, int32_t startTo, int32_t lifeBelow, int32_t killTime) override
    {
        Calls.push_back("EndShortEffects " + std::to_string(startFrom) + ".." + std::to_string(startTo) + " below " +
                        std::to_string(lifeBelow) + " at " + std::to_string(killTime));
    }
    // ----- level file and level pictures ---------------------------------------
    // Effect files that load, with the pictures of their particle systems.
    std::map<std::string, std::vector<std::string>> EffectFiles;
    std::vector<std::string> LoadedPictures;       // LoadPicture calls that found their picture
    std::vector<std::string> PermanentPictures;
    std::vector<int32_t> Progress;

    bool CreateQorEffectFromFile(const TEffectRequest& request, std::vector<std::string>& pictures) override
    {
        // Recorded before the lookup, so failed loads show in Calls but not in Effects.
        Calls.push_back("EffectFromFile " + request.Name + " " + request.FileName);
        auto it = EffectFiles.find(request.FileName);
        // For an unknown file the caller's picture list is left as it was passed in.
        if (it == EffectFiles.end())
            return false;
        Effects.push_back(request);
        pictures = it->second;
        return true;
    }
    void KillPartEffect(const std::string& name) override { Calls.push_back("KillEffect " + name); }
    void SetPartEffectKillTime(const std::string& name, int32_t killTime) override
    {
        // Begins like the line of KillPartEffect, so a search for "KillEffect " finds both; the "
        // at " part tells them apart.
        Calls.push_back("KillEffect " + name + " at " + std::to_string(killTime));
    }
    void SetPartEffectStartTime(const std::string& name, int32_t startTime) override
    {
        Calls.push_back("StartEffect " + name + " at " + std::to_string(startTime));
    }
    void DeleteAllPartEffects() override { Calls.push_back("DeleteAllEffects"); }
    void ClearSoundQueue() override { Calls.push_back("ClearSoundQueue"); }
    // A picture loads when the test gave it a size (PictureSizes) under the
    // name AvailablePictures lists; loading makes it known to GetPictureSize.
    std::map<std::string, std::pair<int32_t, int32_t>> AvailablePictures;
    bool LoadPicture(const std::string& name, bool png) override
    {
        // Recorded whether or not the picture is found; LoadedPictures has just the successes.
        Calls.push_back(std::string(png ? "LoadPng " : "LoadJpeg ") + name);
        auto it = AvailablePictures.find(name);
        if (it == AvailablePictures.end())
            return false;
        PictureSizes[name] = it->second;
        LoadedPictures.push_back(name);
        return true;
    }
    void DeletePicture(const std::string& name) override
    {
        Calls.push_back("DeletePicture " + name);
        // AvailablePictures keeps its entry, so the picture can be loaded again. Erasing a name
        // that has no size does nothing.
        PictureSizes.erase(name);
    }
    bool IsPermanentPicture(const std::string& name) override
    {
        return std::find(PermanentPictures.begin(), PermanentPictures.end(), name) != PermanentPictures.end();
    }
    void LevelLoadingProgress(int32_t percent) override { Progress.push_back(percent); }
    // ----- field drawing --------------------------------------------------------
    void DrawPictureAlpha(const std::string& surface, const std::string& picture, int32_t x, int32_t y, uint8_t alpha,
                          const std::optional<TRect>& source, int32_t tintColor, uint8_t tintLevel) override
    {
        // Source and tint are optional and come in that order, as in "DrawAlpha S p 5,6 a255 from
        // 0,0,40,40 tint 7/9".
        Calls.push_back("DrawAlpha " + surface + " " + picture + " " + std::to_string(x) + "," + std::to_string(y) +
                        " a" + std::to_string(alpha) +
                        (source ? " from " + std::to_string(source->Left) + "," + std::to_string(source->Top) + "," +
                                      std::to_string(source->Right) + "," + std::to_string(source->Bottom)
                                : "") +
                        (tintLevel ? " tint " + std::to_string(tintColor) + "/" + std::to_string(tintLevel) : ""));
    }
    void DrawPictureClipped(const std::string& surface, const std::string& picture, int32_t x, int32_t y,
                            uint8_t alpha, const TRect& clip) override
    {
        Calls.push_back("DrawClipped " + surface + " " + picture + " " + std::to_string(x) + "," + std::to_string(y) +
                        " a" + std::to_string(alpha) + " clip " + std::to_string(clip.Left) + "," +
                        std::to_string(clip.Top) + "," + std::to_string(clip.Right) + "," +
                        std::to_string(clip.Bottom));
    }

    // Calls that begin with the text, in order.
    std::vector<std::string> CallsStartingWith(const std::string& prefix) const
    {
        std::vector<std::string> found;
        // The search is tied to position 0, so text found later in a line does not count.
        // "KillEffect a" also matches "KillEffect ab", and an empty prefix returns every call.
        for (const std::string& call : Calls)
            if (call.rfind(prefix, 0) == 0)
                found.push_back(call);
        return found;
    }
};
