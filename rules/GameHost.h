#pragma once
// Everything the game rules need from the program around them. The main window
// implements it; tests use a recording fake. The rules make no other call into
// the shell.
#include "rules/GameRecords.h"

#include "foundation/SFunctions.h"

#include <cstdint>
#include <optional>
#include <string>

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

class IQorGameHost {
public:
    virtual ~IQorGameHost() = default;

    // The tick of the frame being made: "now" for every timer of the rules.
    virtual uint32_t FrameTime() const = 0;
    // The frame's changed screen areas; the rules add rectangles or replace
    // the whole list.
    virtual TRects& RedrawRects() = 0;

    // Appends a line to the rules' own log ("debug.log" of the game folder).
    virtual void WriteLog(const std::string& text) = 0;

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
};
