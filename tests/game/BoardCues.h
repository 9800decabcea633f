#pragma once
// Whatever changes the board without the player's hand is shown where it acts.
// After every frame in play the board is compared with the frame before: a
// piece that left the board (and is not in the player's hand), a piece that
// turned into a ghost, a blocked place that came free, and beside the board a
// score that froze and a drop section that cracked while it was empty. Within
// half a second of game time a cue must start at the changed place: a screen
// effect made since the change, near one of the changed piece's cells (or the
// place beside the board), that still runs a second after it was found, or a
// control of the game window shown there since. Changes out of view, and the
// whole board changing at once (a level starting, a game loaded) are no change
// of this kind. A hammer blow of the player's is judged like the others: it
// shows its own shards.
#include "foundation/SFunctions.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class TPlayHarness;

class TBoardCues {
public:
    // After every frame; the failure of the check, or empty.
    std::string AfterFrame(TPlayHarness& h);
    // After an input event of the player's: what it set off is noticed at
    // once, before a later event of the same frame can hide it.
    void AfterInput(TPlayHarness& h);

    struct TChange {
        uint32_t Time = 0;
        std::string What;            // cleared, ghost, freed, frozen score, cracked drop
        std::vector<TPoint> Places;  // screen points, any of which the cue may be near
        std::vector<std::string> EffectsBefore;
        std::vector<std::string> WidgetsBefore;
        std::string Cue;             // the effects or controls that showed it; empty while none
        std::vector<std::string> Cues; // each of them: one that still runs later is enough
        uint32_t CueSeen = 0;
        bool Done = false;
        bool Beside = false;         // beside the board: a control shown there counts too
    };
    // Every change seen, in order.
    std::vector<TChange> Changes;

private:
    struct TCell {
        int Kind = 0;   // 1 a piece, 2 a ghost, 3 blocked
        int Piece = -1;
    };
    using TBoard = std::map<int, TCell>;
    void Notice(TPlayHarness& h);
    TBoard Snapshot(TPlayHarness& h) const;
    std::vector<std::string> EffectIds(TPlayHarness& h) const;
    std::vector<std::string> ShownWidgets(TPlayHarness& h) const;
    std::vector<std::string> FindCues(TPlayHarness& h, const TChange& c) const;
    bool InPlay(TPlayHarness& h) const;
    TPoint CellPlace(TPlayHarness& h, int frag) const;

    bool m_have = false;
    int m_level = -1;
    TBoard m_board;
    bool m_frozen = false;
    bool m_dropLocked = false;
    int m_dropPiece = -1;
    std::vector<std::string> m_effects;
    std::vector<std::string> m_widgets;
};
