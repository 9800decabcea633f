#pragma once
// A player for the play-through: it reads the game records (the level, the
// pieces, the board geometry) to decide, and acts only by input events through
// the harness. It is general, not tuned to particular levels: it looks at the
// belt pieces where they lie (their types are on the belt for everyone to
// see), tries every rotation of each on every place over an open end with a
// fit test of its own over the board records, scores each place by the open
// ends it closes, the new ones it opens and the ends it walls into pockets no
// piece of the level fills, keeps the end of its link nearest the links apart
// and bonus points it must reach (a ghost it points into counts as its own),
// grows the main link rather than a link apart, and takes the piece the board
// needs most. A place the game would refuse (it seals a link while links apart
// remain) or that takes a link's last free way to links apart and bonus points
// is no place. A quest piece is taken to see what it is once while the board
// stays. The game's own fit test decides when the piece is held over its
// place. A piece nobody can use goes to the drop section before the belt jams;
// the hammer breaks a belt piece only when the belt is about to jam and the
// drop section cannot help, and opens a pocket on the board when nothing else
// does. The magic wand finishes open ends no belt piece closes, and once every
// link is joined closes an end whenever it is full. It sees the board's rows
// from the top of the game's view down.
//
// With a pace (PaceMs above 0) it plays as a person does: after each action
// (a piece taken and put, a tool used, a drop, the new-piece button) it makes
// no decision for PaceMs of game time, a turn of the held piece takes
// TurnMs, and the mouse travels at most MouseSpeed pixels a second, in steps
// over the frames; every frame passes through the harness and its checks.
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
    // Between levels: raises a skill, then plays the next level. Without a
    // plan the point goes to the skill lowest so far when the offered one is
    // two levels ahead of it; with a plan to the first skill of the plan
    // that is not at the top yet.
    void ChooseSkillAndPlay();
    std::vector<int> SkillPlan;
    // A player's plan: first what keeps the belt from jamming (Defence), then
    // the wand's and the drop section's (Magic, Speed), the hammer's, then
    // luck, score and the pieces of the Mind skill.
    static std::vector<int> PlayersSkillPlan();

    // Plays the level now shown until it is complete (true) or lost, or the
    // frame limit passes (false; the harness holds the failure).
    bool PlayLevel(int64_t maxFrames = 20000);
    // Plays until stop() holds (true), the level ends or the frame limit
    // passes (false).
    bool PlayUntil(const std::function<bool()>& stop, int64_t maxFrames = 20000);

    // One decision of play; called once a frame.
    void Act();

    // The pace of play (see above); 0 plays at once, within a frame.
    uint32_t PaceMs = 0;
    uint32_t TurnMs = 150;
    int32_t MouseSpeed = 1500;
    // The pace of QOR_PLAY_PACE (milliseconds) when it is set, else fallback.
    static uint32_t PaceFromEnvironment(uint32_t fallback);
    // The seed of QOR_PLAY_SEED when it is set, else fallback; the level
    // starts seed the game's random numbers with it.
    static uint32_t SeedFromEnvironment(uint32_t fallback);
    uint32_t Seed = SeedFromEnvironment(1);

    // Figures of the last level played.
    int64_t LevelFrames = 0;
    uint32_t LevelGameTime = 0;
    int32_t PiecesPut = 0;
    int32_t PiecesDropped = 0;
    int32_t WandUses = 0;
    int32_t HammerUses = 0;
    // New belt pieces of the level, and how many of them fitted some open
    // end in view when they came.
    int32_t PiecesOffered = 0;
    int32_t PiecesFitting = 0;
    // The last level ended lost: the game was over or the frame limit passed
    // (not a fault the harness found); what ended it.
    bool Lost = false;
    std::string LostBy;

private:
    // A place for a piece type: the turns from that type, the type then, and
    // the open-end frag its cell lies on.
    struct TPlace {
        int Turns = 0;
        int Type = 0;
        int Frag = 0;
        int Cell = 0;
        int32_t Score = 0;
    };
    bool BoardSettled();
    // Open-end frags in the view, nearest the farthest row first.
    std::vector<int> VisibleOpenEnds();
    // Whether the frag's row shows on the screen.
    bool InView(int f);
    // QOR_PLAY_TRACE: the open ends as the player sees them.
    void TraceEnds();
    // Screen position of a frag's first vertex.
    TPoint FragScreen(int f);
    // The places of a piece type over the open ends in view, best first
    // (kept while the board stays as it is).
    const std::vector<TPlace>& Places(int type);
    std::map<int, std::vector<TPlace>> m_places;
    std::string m_placesToken;
    // Where the mouse holds a piece of the type so that its cell lies on the
    // frag.
    TPoint PlacePoint(int type, int frag, int cell);
    // The fit test over the records for a held piece of the type with the
    // mouse at (x, y): the frags under its cells, or false.
    bool Fits(int type, int32_t x, int32_t y, std::vector<int>& frags);
    bool CellConnects(int f, int cellType);
    int32_t Score(const TComplexFishkaType* type, const std::vector<int>& frags);
    // Whether the game would refuse the piece on frags for sealing the links
    // it joins while links apart remain.
    bool Seals(const TComplexFishkaType* type, const std::vector<int>& frags, const std::set<int>& links);
    // Whether the piece on frags leaves the links it joins no free way to
    // the open ends of a link apart or bonus point they had a way to before.
    bool WallsOff(const std::vector<int>& frags, const std::set<int>& links, const std::vector<int>& newEnds);
    // The other links a free path leads to from the open ends of these
    // links, with the frags taken covered and the new ends opened; a link
    // reached leads on from its own open ends.
    std::set<int> GoalsReached(const std::set<int>& links, const std::vector<int>& taken,
                               const std::vector<int>& newEnds);
    std::map<std::set<int>, std::set<int>> m_reached; // links -> GoalsReached now
    // Whether a piece of the level (any turn of a one-cell type it deals)
    // could fill free frag g with the cells of placed put on the board.
    bool EndFillable(int g, const std::map<int, int>& placed);
    std::set<int> m_shapes;   // cell types the level's one-cell pieces come in
    int m_shapesLevel = -1;
    int Rotations(int type);
    // Counts the belt's new pieces (after every frame).
    void CountNewPiece();
    int m_lastNew = -1;

    // ---- the hand: input at the pace of play
    // One frame; false when play stopped (the level ended, a window opened,
    // a check failed).
    bool Pass();
    bool InPlay();
    // Moves the mouse to where target() says (asked again every frame);
    // false when target() fails or play stopped on the way.
    bool TravelTo(const std::function<bool(TPoint&)>& target);
    bool TravelTo(int32_t x, int32_t y);
    bool ClickAt(int32_t x, int32_t y);
    // No decision for the pace after an action.
    void Rest(uint32_t ms);
    TPoint m_mouse{400, 300};
    uint32_t m_frameMs = 20;
    // Takes a belt piece; false when it did not come into the hand.
    bool TakeBeltPiece(int piece);
    bool TravelToBeltPiece(int piece);
    // belt: the belt's pieces when the held one was chosen, itself counted.
    bool PutHeld(const std::vector<TPlace>& places, size_t belt);
    // Whether a place of that score is taken with that many belt pieces.
    bool Acceptable(int32_t score, size_t belt) const;
    bool ClickWidget(const std::string& name);
    // The link of a busy frag; 0 for a free or ghost frag.
    int LinkOf(int f);
    // The link that owns the open ends a busy frag points into: its own, or
    // for a ghost the link that points into the ghost.
    int EndOwner(int f);
    bool IsExempt(int f);
    // Whether open ends of links apart or bonus points wait for the main link.
    bool HasGoals();
    const std::vector<int>& DistanceFromOtherLinks(int link);
    const std::vector<int>& DistanceFromLinksApart(const std::set<int>& own);
    std::map<std::set<int>, std::vector<int>> m_distances;
    // Whether covering the frags and opening the new ends leaves the links'
    // open ends farther from the links apart and bonus points than their
    // nearest is now.
    bool LosesLead(const std::set<int>& links, const std::vector<int>& covered, const std::vector<int>& newEnds);
    // The distance of a link's nearest open end from the others' now.
    int CurrentNearest(int link);
    std::map<int, int> m_nearest;
    bool m_manyLinks = false;
    void GetRidOfHeld();
    // The links whose pieces point a connector into each open-end frag.
    std::map<int, std::set<int>> LinksPointingInto();
    // Mode 0: only where the wand joins two links; 1: also ghosts and open
    // ends off the way to links apart and bonus points; 2: also, on a board
    // without them, any open end but a link's last ones.
    bool UseWand(int mode);
    bool UseHammer();
    // Whether a belt piece was found of no use on this board.
    bool Useless(int p) const;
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
    std::set<int> m_triedHidden; // quest pieces taken on this board state
    std::string m_hiddenToken;
    std::set<int> m_hammered;    // frags whose piece the hammer took
    std::set<int> m_wandRefused; // frags the wand did nothing on, on this board state
    int m_stuckFrames = 0;
};
