#pragma once
// Every refusal a player can cause is told on the screen. A press of the left
// button in play (or a key that takes a belt piece) after which the game's
// records are as they were is a refusal; within half a second of game time a
// hint bubble must show anew (for at least a second), or a flash must start
// near the place clicked and still run 400 ms later; either must change what
// the screen shows there. Presses that ask for nothing are no refusal: a
// click on no piece with nothing in the hand, a blow of the hammer on no
// piece, a click on a control of the game window or on a tool's icon (the
// controls have their own check; an icon shows its charges), a click beside
// the board with a piece in the hand (it only resumes the game clock), and
// the tutorial's steps, whose own hints point at what to click. A refusal
// followed by another press within its half second is judged no further.
#include "foundation/SFunctions.h"

#include <cstdint>
#include <string>
#include <vector>

class TPlayHarness;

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

private:
    std::string Token(TPlayHarness& h) const;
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
