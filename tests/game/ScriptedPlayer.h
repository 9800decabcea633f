#pragma once
// A player for the play-through: it reads the game records (the level, the
// pieces, the board geometry) to decide, and acts only by input events through
// the harness. It is general, not tuned to particular levels: for the piece it
// takes from the belt it tries every rotation on every place over an open end
// that the game's own fit test accepts (read back as the held piece follows
// the mouse), scores each by the open ends it closes and the new ones it
// opens, and puts the piece on the best; a piece it cannot use goes to the
// drop section or back to the belt. The magic wand finishes open ends no belt
// piece closes; the hammer clears the last put piece when the board is stuck.
#include "PlayHarness.h"

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

class TScriptedPlayer {
public:
    explicit TScriptedPlayer(TPlayHarness& harness) : H(harness) {}

    // ---- menus and windows
    // Title -> new game with the helper (1 knight, 2 enchantress, 3 goblin) ->
    // the tutorial level.
    void NewGame(int helper);
    // Title -> load the saved game of that name.
    void LoadGame(const std::string& name);
    // Between levels: raises a skill, then plays the next level.
    void ChooseSkillAndPlay();

    // Plays the level now shown until it is complete (true) or lost, or the
    // frame limit passes (false; the harness holds the failure).
    bool PlayLevel(int64_t maxFrames = 20000);
    // Plays until stop() holds (true), the level ends or the frame limit
    // passes (false).
    bool PlayUntil(const std::function<bool()>& stop, int64_t maxFrames = 20000);

    // One decision of play; called once a frame.
    void Act();

    // Figures of the last level played.
    int64_t LevelFrames = 0;
    uint32_t LevelGameTime = 0;
    int32_t PiecesPut = 0;
    int32_t PiecesDropped = 0;
    int32_t WandUses = 0;
    int32_t HammerUses = 0;
    // The last level ended lost: the game was over or the frame limit passed
    // (not a fault the harness found).
    bool Lost = false;

private:
    struct TCandidate {
        int Rotation = 0;      // right clicks from the type the piece was taken with
        int32_t MouseX = 0;
        int32_t MouseY = 0;
        int32_t Score = 0;
    };
    bool BoardSettled();
    // Open-end frags in the view, nearest the farthest row first.
    std::vector<int> VisibleOpenEnds();
    // Screen position of a frag's first vertex.
    TPoint FragScreen(int f);
    std::vector<TCandidate> Candidates(int piece);
    int32_t Score(int piece);
    // The link of a busy frag; 0 for a free or ghost frag.
    int LinkOf(int f);
    bool IsExempt(int f);
    // Whether open ends of links apart or bonus points wait for the main link.
    bool HasGoals();
    const std::vector<int>& DistanceFromOtherLinks(int link);
    std::map<int, std::vector<int>> m_distances;
    // The distance of a link's nearest open end from the others' now.
    int CurrentNearest(int link);
    std::map<int, int> m_nearest;
    bool m_manyLinks = false;
    bool TryPiece(int beltPosition);
    void GetRidOfHeld();
    // The links whose pieces point a connector into each open-end frag.
    std::map<int, std::set<int>> LinksPointingInto();
    // Mode 0: only where the wand joins two links; 1: also ghosts and open
    // ends off the way to links apart and bonus points; 2: also, on a board
    // without them, any open end but a link's last ones.
    bool UseWand(int mode);
    bool UseHammer();
    bool UseHammerOnBoard();
    bool DropBeltPiece();
    // Picks up or puts back a tool by its icon.
    void PressIcon(const TRect& icon);
    void Rotate(int times);
    // A token of the board's state: a piece found useless stays so until it changes.
    std::string BoardToken();

    TPlayHarness& H;
    int m_waitFrames = 0;
    std::string m_uselessToken;
    std::set<int> m_useless;   // belt pieces tried on this board state
    std::set<int> m_hammered;    // frags whose piece the hammer took
    std::set<int> m_wandRefused; // frags the wand did nothing on, on this board state
    int m_stuckFrames = 0;
};
