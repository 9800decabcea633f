#pragma once
// Every refusal a player can cause is told on the screen. A press of the left
// button in play (or a key that takes a belt piece) after which the game's
// records are as they were is a refusal; within half a second of game time a
// hint bubble must show anew (for at least a second), or a flash must start
// near the place clicked and still run 400 ms later; either must change what
// the screen shows there. A bubble must lie wholly on the screen and off the
// piece in the hand. A press of a skill badge around the portrait asks for
// its text, a hammer blow on the board or the belt for a piece to break, a
// click on the belt for a piece, and a click on a tool's icon with a piece in
// the hand for the tool. Presses that ask for nothing are no refusal: a click
// on an empty place of the board with nothing in the hand, a click on a
// control of the game window or on a tool's icon with the hand free (the
// controls have their own check; an icon shows its charges), a click beside
// the board with a piece in the hand (it only resumes the game clock), and
// the tutorial's steps, whose own hints point at what to click. A refusal
// followed by another press within its half second is judged no further.
#include "foundation/SFunctions.h"

#include <cstdint>
#include <string>
#include <vector>

class TPlayHarness;
class TQorHint;

class TRefusalCues {
public:
    // Around one input event: before it is dispatched and after.
    void BeforeInput(TPlayHarness& h, bool key);
    void AfterInput(TPlayHarness& h);
    // After every frame; the failure of the check, or empty.
    std::string AfterFrame(TPlayHarness& h, bool presented);

    struct TRefusal {
        uint32_t Time = 0;
        TPoint Place{0, 0};
        std::string What;  // what was refused: put, drop, return, hammer, wand, take
        std::string Cue;   // the hint or the flash that told it; empty while none
    };
    // Every refusal seen, in order.
    std::vector<TRefusal> Refusals;

    // Where a hint's bubble is drawn: its picture, or without one its
    // background rectangle.
    static TRect HintDrawnRect(const TQorHint& hint);

private:
    std::string Token(TPlayHarness& h) const;
    int BadgeAt(TPlayHarness& h, TPoint at) const;
    // Why the hint's bubble cannot be read where it is (off the screen, or
    // under the piece in the hand); empty when it can.
    std::string BubbleMisplaced(TPlayHarness& h, const std::string& hint) const;
    bool AsksForSomething(TPlayHarness& h, bool key) const;
    std::string FindCue(TPlayHarness& h);
    int64_t ChangedPixels(TPlayHarness& h, const TRect& r) const;

    bool m_armed = false;
    bool m_key = false;
    std::string m_token;
    std::string m_what;
    TPoint m_place{0, 0};
    uint32_t m_time = 0;
    size_t m_effectsBefore = 0;
    std::vector<std::string> m_effectNamesBefore;
    std::vector<uint8_t> m_screen; // the screen before the press
    int32_t m_pitch = 0;
    bool m_waiting = false;       // a refusal waits for its cue
    std::string m_flash;          // a flash found, to be seen still running
    uint32_t m_flashSeen = 0;
};
