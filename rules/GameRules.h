#pragma once
// The game rules over the game records: the board geometry and its lookups,
// the fit test and the open ends, links, ghosts and the removal of pieces.
// Every call into the program around them goes through the host.
#include "rules/BoardGeometry.h"
#include "rules/GameHost.h"
#include "rules/GameRecords.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The position a piece takes when put: board coordinates of its anchor.
struct TSmallPoint {
    int16_t x = 0;
    int16_t y = 0;
};

using TFragsOfFishka = std::array<int32_t, MaxFishkaCells>;

struct TLevelFile;
struct TLevelFileFishka;
struct TLevelFileGhost;
struct TLevelFileEffect;
struct TLevelFileBonusElement;
struct TSavedGame;

class TQorGameRules {
public:
    explicit TQorGameRules(IQorGameHost& host);

    IQorGameHost& Host() { return m_host; }

    // ----- records -------------------------------------------------------
    TGame Game;
    TLevel Level;
    TBoardGeometry Board;

    TFishkas Fishkas;
    TIntegers Steck;                // the belt, piece indexes left to right
    int32_t FishkaUnderCursor = -1; // the held piece
    int32_t HoverFishka = -1;
    TFragsOfFishka HeldFishkaFrags; // frags under the held piece's cells
    int32_t ConflictBorder = -1;
    int32_t ConflictCell = 0;
    int32_t BlockedFrag = -1;
    // The last fit test found a cell of the piece on a ghost of another kind.
    bool OnOtherGhost = false;

    int32_t BoardTop = 245;         // screen y of the scroll position
    int32_t BoardViewHeight = 240;
    int32_t ScrollTarget = 0;
    int32_t ScrollMid = 0;
    int32_t ScrollVelocity = 0;
    int32_t ScrollMinStep = -10;
    int32_t ScrollMaxStep = 10;
    // The view stands still until this tick (the scroll toward ScrollTarget
    // waits): after every click on the board, so that the next piece lands on
    // the cell the player chose from the board as it stood, and while the
    // player looks ahead with the wheel.
    int32_t ScrollHoldUntil = 0;
    bool ScrollRestart = false; // the next step starts the run toward the target afresh
    bool LookingAhead = false;  // the wheel moved the view away from the play
    TIntegers SpreadVisited;
    int32_t BlinkPhase = 0;
    int32_t BlinkTime = 0;
    bool GamePaused = false;

    // ----- board geometry and piece types --------------------------------
    // Loads the combination file, the five board files prefix + "_FragsTypes.dat",
    // "_Points.dat", "_Frags.dat", "_Connects.dat", "_FishkasTypes.dat", makes
    // the one-cell piece types and appends those of "ComplexFishkaTypes.xml".
    // False (logged) when a board file is missing; the arrays of the missing
    // files are then empty.
    bool LoadBoardGeometry(const std::string& prefix);
    void LoadFishCombinations(const std::string& entryName);
    void LoadComplexFishkaTypes(const std::string& entryName);

    int FindFishkaTypeByName(const std::string& name) const { return Board.FindFishkaTypeByName(name); }
    int FindCellTypeByBorders(const std::string& borders) const { return Board.FindCellTypeByBorders(borders); }
    // Turns piece p to its previous rotation; returns its new type.
    int RotateFishkaBack(int p);
    // The frag whose polygon holds a screen point; -1 none.
    int FragAtPoint(int32_t x, int32_t y) const;
    // The first frag (from FirstBusyFrag on) whose first vertex is near a board
    // point: less than 24 pixels away and not 40 or more above it; -1 none.
    int FragNearPoint(const TPoint& point) const;

    // ----- lookups on the board lists --------------------------------------
    // Position of the first busy entry of frag f, -1 when f is free.
    int BusyIndex(int f) const;
    bool IsBusy(int f) const { return BusyIndex(f) >= 0; }
    // Position of the first ghost entry of frag f, -1 when f is no ghost frag.
    int GhostIndex(int f) const;
    // Whether frag f is busy with a ghost piece (its first entry).
    bool HoldsGhost(int f) const;
    const TComplexFishkaType* TypeOf(int p) const;
    // Cell c (from 0) of piece p's type: reference points in board coordinates.
    TPoint CellAnchorPoint(int p, int c) const;
    TPoint CellVertexPoint(int p, int c) const;

    // ----- fit test and open ends -----------------------------------------
    bool CanPutFishka(int p, TSmallPoint& anchor, TFragsOfFishka& frags);
    bool CheckConnects(int f, int cellType);
    bool FindOpenEnds(int& farthest);
    bool FragsTouchOpenEnd(const TFragsOfFishka& frags, int n) const;
    // Frags under the cells of board piece p; cells without a frag get -1.
    void GetFishkaFrags(int p, TFragsOfFishka& frags);
    // Which pieces a look-up by point considers: board pieces keep board
    // coordinates, the others screen coordinates, so a point means one or the
    // other.
    enum TPieceKind { pkAny, pkOnBoard, pkOffBoard };
    int UnderMouseFishNum(int32_t x, int32_t y, TPieceKind kind = pkAny);
    void GetFishkaHalfSize(int p, int32_t& halfWidth, int32_t& halfHeight);

    // ----- links, ghosts, removal -----------------------------------------
    int NewLinkNumber() const;
    TIntegers GetNeighbourLinks(int f) const;
    // Gives the busy entry just appended for frag f (FragsBusy, FishNum and
    // FishArrInd already hold it) its link: a new number without linked
    // neighbours, else the smallest neighbour link, into which the other
    // neighbour links merge. Returns the link; the merged numbers go to merged.
    int LinkNewBusyEntry(int f, TIntegers* merged = nullptr);
    void SpreadLink(int f, int link);
    void RecalcLinks();
    bool IsLinkClosed(int link) const;
    // Whether a link apart from the main one has no open end left but the free
    // side of a bonus point not reached yet: the main link must come in there,
    // and the link is shut for good once it arrives.
    bool ShutsWayPastPoint(int link) const;
    bool IsBombPending() const;
    void CollectLinkedNeighbours(int f, TIntegers& list) const;
    void TakeFishka(int p);
    void RemoveFishkaFrags(int p);
    void DeleteFishka(int i);
    // Queues the screen area of piece p's picture for redrawing.
    void AddPieceRect(int p);
    // Queues where the piece's effect was drawn last: the effect ends, or the
    // piece leaves the belt or the drop section, and its place is redrawn.
    void QueueEffectBox(TFishka& piece);

    // ----- helper character and skills ------------------------------------
    // The skill of an ID 1..7 by name ("Luck" ... "Defence", the stems of its
    // widget names); empty for other IDs.
    static std::string SkillName(int skill);

    std::unique_ptr<TQorParser> HelperFile;  // the current helper's file
    std::array<TRect, 8> SkillRects{};       // [1..7] on the game screen
    std::array<TPoint, 8> SkillPoints{};     // [1..7] centres of the skill pictures
    TPoint AttackHotSpot;                    // of the hammer pointer
    TPoint ToolPointOffset{2, 9};            // point of the hammer and the wand from the mouse
    TPoint BetweenLevelDrawPoint;            // portrait centre between levels
    TPoint BetweenLevelShift;                // game screen minus between-level screen
    TIntegers HelperFishTypes;               // piece types the Mind skill adds to the belt,
    TIntegers HelperFishWeights;             // with their weights
    std::array<int32_t, 2> MindFishTypes{-1, -1};
    int32_t OfferedSkillFlashEnd = 0;

    // The last mouse position on the screen.
    int32_t MouseX = 0;
    int32_t MouseY = 0;
    // Demo state: recording writes lines, playback feeds the input.
    bool DemoRecording = false;
    bool DemoPlaying = false;
    std::vector<std::string> DemoLines;
    int32_t DemoStartTime = 0;               // tick at which recording began
    // What the level held when the recording began and the recorded events
    // do not rebuild (the combinations sought, the weapons), written as the
    // demo's second line; and the rewards the recorded bonus pieces gave,
    // which playback gives again in their order.
    std::string DemoStartState;
    std::vector<int> DemoBonusRewards;

    // Reads "hp_" + helper + ".xml" from the archive into HelperFile. A missing
    // or unreadable file is logged and keeps the previous one (false).
    bool LoadHelperFile(int helper);
    // Applies HelperFile and the skill levels: positions, skill values and
    // everything derived from them. Raises QorException "Error in DrawHelper
    // procedure!" on a bad file, leaving every value as it was.
    void ApplyHelperSkills(int helper);
    // Draws the portrait and the skill pictures into a surface, on the game
    // screen (x = y = 0) or centred at (x, y) between levels.
    void DrawHelper(int helper, const std::string& surface, int32_t x, int32_t y, bool withWeapons);
    void ShowSkillHint();
    void CheckShowBLHints();
    void MakeSkillHintText(int skill);
    void MakeBLLabels();
    // The between-level screen shows skill's description, values and
    // weapon counts, as the skill holding the point (or its preview).
    void RefreshSkillPreview(int skill);
    // The description of the skill, or the Mind skill's two pieces.
    void ShowSkillExplanation(int skill);
    // The seven skill buttons: name and level, the holder of the point
    // white, a full skill grey.
    void ShowSkillButtons();

    // ----- combinations, bonuses, scores, level completion ----------------
    // a + b limited to the 32-bit range: scores and ticks never wrap round.
    static int32_t SaturatingAdd(int32_t a, int64_t b);
    // Cell count x connectors of all cells.
    int32_t FishkaValue(int p) const;
    bool ScoreFrozen() const { return Level.FrozenScoreEnd >= 1; }
    // Adds to the game's and the level's score and shows the total.
    void AddScore(int32_t points);
    void AddFishkaScore(int p);
    void SubFishkaScore(int p);
    void GiveBonus(int p);
    void GiveFourCellBonus(int p);
    void GiveAllBonuses();
    void CheckFishCombinations(int p);
    void ShuffleCombinations();
    void SaveLevelStartState();
    void RestoreLevelStartState();
    void AfterLEvelComplete();
    void PlanCompleteWave(int p, int32_t t);
    // Captions count + "/" + maximum of the game screen's weapon counters.
    void ShowAttackCount();
    // Shows or hides the drop section's count of seconds and the line that
    // names it: the lock after a drop, or the repair after a boss's crack.
    void ShowDropLock(bool shown, bool repair = false);
    static constexpr const char* DropLockName = "WGame_LDropSectionName";
    void ShowMagicCount();
    // Gives piece p the sparkle of a bonus piece, started now.
    void MakeBonusEffect(int p);
    // Puts another tool on the mouse.
    void SetCursorTool(uint8_t tool);
    // Pictures of the weapon rewards for the current helper and skill levels.
    std::string AttackRewardPicture() const;
    std::string MagicRewardPicture() const;

    // ----- the belt ----------------------------------------------------------
    static constexpr int MaxSteckFishkas = 26;
    static constexpr int32_t SteckLeft = 5;      // the belt's left end
    static constexpr int32_t SteckEntryX = 799;  // where a new piece comes in
    static constexpr int32_t SteckBaseLine = 585; // belt pieces stand on this line
    static constexpr double SteckWeightFactor = 0.7;

    // Makes a new piece at the right end of the belt: the next type of the
    // level's sequence, else the one-cell type the board needs, else a draw by
    // the level's weights, in which each type already on the belt counts 0.7
    // of its weight. Nothing while the belt is stopped or full, or while its
    // two newest pieces have not moved in yet; no piece (logged) when no type
    // can be drawn.
    void NewFishkaInSteck();
    // The one-cell type that exactly fills the only frag that needs a piece,
    // when the board stands still and no belt, held or drop-section piece
    // has that type already.
    bool ChooseNeededFishType(int& type);
    // Moves the belt for the frame at now on the game clock: at most 2 whole
    // pixels, pieces closing gaps up to BeltGap; updates the hovered piece.
    void MoveSteck(uint32_t now);
    // The part of MoveSteck that follows the frame's increment (SteckIncrement);
    // a recorded demo gets its line unless recordDemo is false.
    void ShiftSteck(bool recordDemo = true);
    // Draws the belt pieces and the belt textures into a surface.
    void DrawSteck(const std::string& surface);
    // The picture a belt piece shows: the quest picture, the ashes of a burnt
    // piece, or its type's picture.
    std::string SteckPicture(int p) const;

    // ----- bosses ----------------------------------------------------------
    void UpdateBossVisibility();
    // The bosses' sparkles and strikes of one frame; only while the board
    // stands still.
    void TickBosses();
    void StartBossAction(int boss);

    // ----- play: clicks, mouse moves, keys, the tick --------------------------
    static constexpr int32_t ScrollLead = 80;   // the view stops this far above the farthest open end
    // After a click on the board the view waits this long before it moves:
    // a player chooses the next cell from the board as it stands and clicks
    // it well within a second.
    static constexpr int32_t ScrollSettleMs = 1000;
    static constexpr int32_t LookAheadHoldMs = 3000; // the looked-ahead view stays this long after a turn
    static constexpr int32_t LookAheadStep = 60;     // pixels per wheel notch
    static constexpr int32_t WheelNotch = 120;       // wheel delta of one notch
    static constexpr int32_t HighlightTime = 1000;
    static constexpr int32_t ReturnFlightTime = 300;

    // The level picture shown highlighted after a placement was refused on a
    // blocked frag (index into Pictures), and the tick until which it shows;
    // -1 none.
    int32_t HighlightPicture = -1;
    int32_t HighlightEndTime = -1;

    // One mouse button press during play: take, put, drop, return, hammer,
    // wand, tool change or turn. fromUser is false when a demo plays the click
    // back. Failures raise QorException "Exception error in
    // TQorGameEngine.FormMouseDown".
    void FormMouseDown(bool fromUser, TMouseButton button, TShiftState shift, int32_t x, int32_t y);
    // Returns the held piece to the nearest gap of the belt that takes it;
    // false (with the error sound) when none does.
    bool PutFishkaBackInSteck();
    // Turns the held piece to the next rotation of its type, or back to the
    // previous one, keeps it centred on the mouse and tests its fit again.
    void RotateHeldFishka(bool back);
    // Points the scroll toward the farthest open end (a frag, as FindOpenEnds
    // gives it), within the level's bounds.
    void SetScrollTarget(int farthest);
    void FormMouseMove(TShiftState shift, int32_t x, int32_t y);
    // A key pressed: the keys of play, then the interface engine's.
    void FormKeyDown(uint16_t& key, TShiftState shift);
    // The effects of every screen state: screen effects, the pointer, the
    // pieces' own effects (burning ends in ashes), the title.
    void TickEffectsTimer(uint32_t now);
    // Everything that happens by itself during play, once a frame.
    void TickGamePlayTimer(uint32_t now);
    void PauseGameTime();
    void ResumeGameTime();

    // ----- level start, tutorial and hints ----------------------------------
    // Shows the game window with level n: its file, the view, and for levels
    // 1 to 4 the introduction window. A level file that cannot be read
    // leaves no board to play: the title screen shows again, the player is
    // told why (ShowFailure), and the result is false.
    bool StartLevel(int n);
    // The levels of the game: 0 (the tutorial) to LastLevel.
    static constexpr int LastLevel = 20;
    // Whether the game has level n.
    static bool LevelExists(int n) { return n >= 0 && n <= LastLevel; }
    // The game window's caption over the score: "Tutorial" for level 0, else
    // "Level" with its number; the other one hidden.
    void ShowLevelCaptions(int n);
    // The file level n is read from: "Level" + n + ".xml", or in debug mode
    // the level file named on the command line.
    std::string LevelFileName(int n);
    // Shows what the tutorial step asks for: a hint, and whether the belt runs.
    void DoNexttutorialStep();
    // Why a click of play did nothing, told to the player (TellRefusal).
    enum TRefusal {
        rfNoFit,         // the held piece's connectors disagree with the board here
        rfGhostOnly,     // a ghost takes only a piece of its own kind
        rfSealsLink,     // the piece would close its link while pieces are still apart
        rfNoOpenEnd,     // the held piece covers no open end
        rfWandNothing,   // the wand has no piece to make at its point
        rfUnbreakable,   // the hammer may not break this piece
        rfDropClosed,    // the drop section is locked or still holds a piece
        rfNothingToTake, // the belt has no piece to take
        rfAshes,         // a burnt piece can be neither taken nor broken
        rfBeltFull,      // the belt has no gap for the returned piece
        rfTakeBack,      // only the piece put last can be taken back
        rfHammerNothing, // the hammer struck no piece: an empty place of the board or the belt
        rfHammerRock,    // the hammer struck a wall, a rock or a gate
        rfBeltGap,       // a click on the belt beside its pieces
        rfHandFull,      // a tool asked for while a piece is held
    };
    static constexpr TRefusal LastRefusal = rfHandFull;
    // The hint bubble that tells a refusal.
    static const char* RefusalHint(TRefusal why);
    // Tells why a click did nothing: the refusal's hint bubble at the mouse
    // and, where a board piece is concerned (piece, not -1), a red flash of it.
    void TellRefusal(TRefusal why, int piece = -1);
    // Whether the tutorial still leads the player step by step (its own
    // hints say what to click).
    bool TutorialGuides() const { return Game.CurLevel == 0 && Game.TutorialStep < 7; }
    // How many refusals were told so far.
    int32_t RefusalsTold = 0;
    // The fit of the held piece where it is now (HeldFits, HeldFishkaFrags):
    // the fit test, and a put that the closed-link rule would refuse does not
    // fit either. True when the result or a frag changed.
    bool UpdateHeldFit();
    // Whether putting piece p on frags (which the fit test gave) would be
    // refused for closing its link: the link merge is made on the records
    // and undone again.
    bool PutSealsLink(int p, const TFragsOfFishka& frags);
    // Whether the wand's piece of cell type t on frag f (a new one, or the
    // piece there re-typed) would be refused by the closed-link rule.
    bool WandSealsLink(int f, int t);
    // Shows one hint bubble pointing at the screen point (x, y); placement -1
    // keeps its bubble, 1 to 4 choose one, any other value picks by the point.
    void ShowHintAt(const std::string& name, int32_t x, int32_t y, int32_t placement);
    // Hides the four click hints of the game window.
    void HideGameHints();
    // Whether the hint may show now (it exists, and it is not advice while
    // the hints are turned off); hides the click hints for it.
    bool BeginHint(const std::string& name);
    // Shows a hint bubble with its top-left corner at the screen point
    // (left, top), with the bubble picture and its vertical alignment when
    // picture is not null.
    void PlaceHint(const std::string& name, int64_t left, int64_t top, const char* picture, const char* align);
    // Where a refusal's bubble goes: its picture has its point at one corner
    // and the bubble lies beside the point, on the screen, off the piece in
    // the hand, and for a refusal on the board over the board. What it gives
    // is the bubble's picture, its alignment and the hint's top-left corner.
    struct TRefusalBubble {
        const char* Picture;
        const char* Align;
        TPoint At;
    };
    TRefusalBubble RefusalBubble(int32_t hintHeight) const;

    // ----- magic wand and hammer perks --------------------------------------
    // Borders of frag f toward which a busy or ghost neighbour points a
    // connector, as ascending digits ("25").
    std::string MagicBorderName(int f) const;
    // The cell type the wand would make at a screen point, -1 none; sets
    // MagicPromptFrag. Raises QorException on any error.
    int GetCapPromptFish(int32_t x, int32_t y);
    // The wand at a screen point: re-types the one-cell piece FishkaUnderCursor,
    // or with none puts a new one-cell piece there (replacing a ghost).
    void UseMagic(int32_t x, int32_t y);
    // The helper's perk after a hammer blow at the mouse.
    void HammerSplash();

    // ----- saved games -------------------------------------------------------
    // Writes the game to a file, replacing it: scores, counters, helper and
    // skill levels, the pieces and the board lists, as XML enciphered with
    // the data-file key. Between levels the level-start snapshot is taken
    // first. Raises QorException when the file cannot be written; a file of
    // that name then stays as it was.
    void SaveGame(const std::string& fileName);
    // Reads a saved game back: between levels the game, during a level the
    // game, the pieces and the board lists over the level. False when the
    // file does not exist. A file that cannot be read, is no saved game, lacks
    // a part, holds a value the game cannot use or names a level the game
    // does not have raises QorException (QorFileRefused where the player's
    // words differ from "the file is damaged") and leaves the game as it was.
    bool LoadGame(const std::string& fileName);
    // Reads and checks a saved game as LoadGame does, and changes nothing:
    // raises as LoadGame would refuse the file; false when it does not exist.
    bool CheckSavedGame(const std::string& fileName);

    // ----- demo recording and playback ---------------------------------------
    static constexpr const char* DemoFileName = "Demo.dat";
    int32_t DemoLine = 0;                    // the next line to play
    int64_t DemoNextTime = 0;                // its time, ms after DemoStartTime
    // Appends one line to a running recording: event is "<MouseMove>",
    // "<MouseLDown>", "<MouseLUp>", "<MouseRDown>", "<MouseRUp>",
    // "<NewFishkaInSteck>" or "<MoveSteck>", which are written out with the
    // mouse position, the last belt piece or the belt's increment and the
    // time, or a whole "<GiveBonus ...>" line, kept as it is.
    void RecordDemoEvent(const std::string& event);
    // A new recording: its first line is the level number.
    void StartDemoRecording();
    // Ends the recording; when it holds any event, its lines go to "Demo.dat"
    // of the data folder. False (logged and shown to the player) when the
    // file cannot be written.
    bool StopDemoRecording();
    // Reads "Demo.dat" of the data folder, else of the game folder, and sets playback to begin at its
    // first event; returns the level number of its first line. Raises
    // QorFileRefused when the file cannot be read, is empty, is cut short
    // (its last line ends inside an event) or its first line names no level
    // the game has; nothing changes then.
    int32_t LoadGameDemo();
    // Playback's clock starts now; the first event is due at once.
    void StartDemoClock();
    // Milliseconds from DemoStartTime to the frame's tick.
    int64_t DemoElapsed() const;
    // Plays every line of the demo that is due at the frame's tick. The
    // recording writes a frame's belt lines from the tick and then the mouse
    // lines of the input that follows it, with the same time; the frame loop
    // plays the lines before its tick up to the first mouse line
    // (untilMouse), and the rest after the tick, so that the clicks meet the
    // view and the board as the tick left them.
    void PlayGameDemo(bool untilMouse = false);
    // Sets what a LevelState line recorded: the combinations' order and the
    // one sought, the hammer's and the wand's counts.
    void ApplyDemoLevelState(const std::string& line);
    // Moves the belt by the recorded SteckIncrement.
    void ReplayMoveSteck();
    // Ends playback and returns to the title screen.
    void StopGameDemo();
    // The lines of a demo file; CR LF, LF and CR all end a line.
    static std::vector<std::string> SplitDemoLines(std::string_view text);

    // ----- level file and level set-up ------------------------------------
    // Reads the level file of the archive (enciphered with LevelKey when it is
    // not plain text) and builds the level from it, relinking the board when
    // recalcLinks. Without such an entry nothing changes. A bad file raises
    // QorException (or the XML reader's error) before the current level is
    // touched; a file that fails while it is built (a ghost on a busy frag,
    // an effect file that does not load) leaves an empty level. True.
    bool LoadLevel(const std::string& fileName, bool recalcLinks);
    // Empties the level: board lists, pieces, belt, pictures, bonus elements,
    // bosses, screen effects and the timed sound queue.
    void ClearLevel();

    // ----- level pictures, bonus points, bonus elements, bombs ---------------
    // Orders Pictures for drawing: deepest first, those marked OnTop last.
    void SortPictures();
    // Blocks the free frags under opaque pixels of shown depth-0 pictures and
    // records each picture's Frags. QorException "Exception error in
    // TQorGameEngine.MakeNulFishes!" on any error.
    void MakeNulFishes();
    // The first depth-0 picture whose Frags hold frag, shown or not; -1 none.
    int FindPictureAtFrag(int frag) const;
    void ShowLevelPicture(const std::string& name);
    void DeleteLevelPicture(const std::string& name);
    // Deletes the depth-0 pictures (of that first image, or all when empty)
    // with a corner nearer than r pixels to (x, y).
    void ExplodePictureBomb(int32_t x, int32_t y, const std::string& bombImage, int32_t r);
    // Clears (or turns into ghosts) the pieces on frag and on the frags up to
    // steps - 1 borders away; frags reached already (SpreadVisited) are skipped.
    void ExplodeFishkaBomb(int frag, int steps, const std::string& effectName, bool ghost);
    // Puts a one-cell piece (or a ghost) on a free frag and links it; a busy
    // frag is refused (logged).
    void PutFishka(int frag, int fishType, bool ghost);
    // Fires the bonus points the main link reaches and the bonus elements
    // whose points have all fired.
    void CheckBonusElements(bool playSounds);
    // Finds the open ends and aims the scroll at the farthest one.
    void AimScrollAtOpenEnds();
    // The view waits ms before it moves toward its target (a longer wait
    // already running stays); a run under way stops where it is.
    void HoldScroll(int32_t ms);
    // The wheel during play without a held piece: the view moves by notches
    // (up for a turn away from the player, down toward) within the level and
    // stays there until LookAheadHoldMs pass without a turn or the player
    // takes a piece; then it goes back where the play is.
    void LookAhead(int32_t wheelDelta);
    void EndLookAhead();
    // No wait: a new level or a loaded game scrolls into place at once.
    void ReleaseScrollHold();
    // Whether a connector of the point's piece reaches a frag of the main link.
    bool BonusPointReached(const TBonusPoint& point) const;
    // Shards fly where something of the board went without the player's hand:
    // a piece a bomb cleared or turned into a ghost, a frag a picture freed.
    void FragEffect(int frag, const std::string& name);
    // The places the bombs of the element firing now have changed.
    TIntegers BombedFrags;
    // The first bomb that changes the board is explained by a bubble, once
    // in a run of the program.
    bool BombHintPending = true;

    // ----- drawing of the game field -------------------------------------
    // The board view on the screen: rows 5 to 489 for pieces and ghosts, to
    // 490 for the lights and marks; the level pictures are cut to BoardRect.
    static constexpr int32_t BoardViewTop = 5;
    static constexpr int32_t PieceViewBottom = 489;
    static constexpr int32_t MarkViewBottom = 490;

    // The mouse position of the previous frame; the frame loop keeps it.
    int32_t PrevMouseX = 0;
    int32_t PrevMouseY = 0;
    // The ghost hint is still to be shown in this run of the program.
    bool GhostHintPending = true;

    // Draws the static picture of the screen state into "Background" and
    // queues the whole screen.
    void DrawBackground();
    // The shown level pictures into a surface, deepest first, cut to the board.
    void DrawPictures(const std::string& surface);
    // The board part of "Background" drawn anew: the game screen's picture
    // under the board, then the level pictures, as DrawBackground leaves it.
    // A scroll step and a step of the board's fade use it; drawing the
    // pictures alone over the last ones would keep the edge column that no
    // backdrop covers, and the board plane's pictures at the alpha of the
    // last full drawing.
    void RedrawBoardPictures();
    // The layers of a frame, each into the surface being composed.
    void DrawFishkas(const std::string& surface);
    void DrawGhostFishkas(const std::string& surface);
    void DrawOpenEnds(const std::string& surface);
    void DrawPlacementMarks(const std::string& surface);
    void DrawPictureFrags(const std::string& surface);
    // The piece sliding through the drop section; one that has left it is
    // deleted and, outside the no-lose mode, the drop section locks. Failures
    // raise QorException "Exception error in TQorGameEngine.DrawFishkaInOtboynic!".
    void DrawFishkaInOtboynic(const std::string& surface);
    void DrawWeaponIcons(const std::string& surface);
    // The first stamp of the combination now sought, drawn small beside the
    // board: each cell's small picture and its top-left corner.
    std::vector<std::pair<std::string, TPoint>> SmallStampPictures() const;
    // The small picture of a piece type: "s" + its picture name without the
    // last six characters + ".png".
    static std::string SmallFishkaPicture(const std::string& image);

private:
    void WriteLog(const std::string& text, TLogSeverity severity) { m_host.WriteLog(text, severity); }
    // The saved game read and checked whole (LoadGame's refusals); nothing
    // of the running game changes.
    void ReadSavedGame(const std::string& fileName, TSavedGame& saved);
    // ----- play --------------------------------------------------------------
    void QueueScreen(const TRect& rect);
    void ClickLeft();
    void ClickRight(TShiftState shift);
    void TakeFishkaAt(int p);
    void DropFishka();
    void PutHeldFishka();
    // Strikes the hammer on piece p, already taken off the board or the belt.
    void HammerBlow(int p);
    // A piece breaking under the hammer, at a screen point.
    void BreakEffect(const TPoint& at);
    void UseWand();
    // The centre of piece p's picture: board coordinates for a board piece.
    TPoint FishkaCentre(int p);
    void BoardPieceEffect(int p, const std::string& name, const std::string& prototype);
    // Links the busy entry just appended for frag f (LinkNewBusyEntry); the
    // pieces that this brings into the main link sparkle, with a sound when
    // more than one does. joined: whether f had linked neighbours.
    int LinkAndSparkle(int f, bool& joined);
    // The visible pieces of a link that may not be closed flash red.
    void FlashClosedLink(int link);
    // Gives the busy entries that existed at LinksCopy their links back.
    void RestoreLinksFromCopy();
    // The held piece centred on the mouse, its fit tested again; a changed
    // result or frag asks for the board to be drawn again.
    void HeldFishkaFollowsMouse();
    // The wand's preview at its point: the cell type it would make there,
    // worked out again when the point moves to another frag.
    void UpdateMagicPrompt();
    // Space and the digit keys: the belt piece at that position is taken.
    void TakeSteckFishkaByKey(int position);
    // The two piece types the Mind skill adds, on the between-level screen;
    // not shown: the labels lose their pictures.
    void ShowMindFishkaPictures(bool shown);
    // Advances piece p's own effects; true when its burning has just ended
    // and it turned to ashes.
    bool TickFishkaEffects(int p, uint32_t now);
    std::string AshesPicture(int p) const;
    void ScrollStep();
    bool ScrollHeld() const;
    // The view moved: the board is drawn again and what depends on the view
    // (the bosses in view, the held piece's fit marks, the wand's preview)
    // follows it.
    void ViewMoved();
    void CheckSteckJam(int32_t now);
    // Tells the player, again and again, when the belt has room for only two
    // more pieces: the jam that loses the level is near.
    void WarnOfFullBelt(int32_t now);
    static constexpr const char* BeltWarningHint = "WGame_HintBeltAlmostFull";
    static constexpr int32_t BeltWarningPeriod = 6000;
    static constexpr TPoint BeltWarningPoint{300, 540};
    int32_t BeltWarningTime = -1; // when the warning may come again; -1 not shown
    void BetweenLevelMouseMove();
    bool DebugKey(uint16_t key, TShiftState shift);
    bool ReadFile(const std::string& name, TMemoryStream& out);
    // Deletes the busy entry of frag f that holds piece p; false (logged) when
    // f is free or only holds other pieces.
    bool DeleteBusyEntryOf(int f, int p);
    // Walks p's cells in vertex form, deleting p's busy entry of each frag;
    // with ghosts, a ghost frag left without a piece gets its ghost piece back.
    void RemoveCells(int p, bool restoreGhosts);
    void RestoreGhost(int f);
    // The weighted draw of the belt's next type over SteckWeights; -1
    // (logged) when no type has a weight.
    int DrawSteckFishType();
    // Size of the picture belt piece p shows; a missing picture is logged
    // (once per name) and measures 0 x 0.
    TPoint SteckPictureSize(int p);
    // ----- drawing of the game field -------------------------------------
    // The first stamp of the combination now sought; nullptr none.
    const TOneStamp* SoughtStamp() const;
    // Draws a picture whose top lies at screen row top, cut to the rows
    // first..last; false when nothing of it lies there. drawn gets the
    // screen rectangle drawn and whole whether no row was cut; alpha < 0
    // takes 255 for a whole picture and BoardAlpha for a cut one. size
    // gives the picture's size when another picture's size is to be used.
    struct TCutDraw {
        bool Drawn = false;
        bool Whole = false;
        bool CutBelow = false;
        TRect Screen;
    };
    TCutDraw DrawCutToRows(const std::string& surface, const std::string& picture, int32_t x, int32_t top,
                           int32_t first, int32_t last, int32_t alpha, int32_t tintColor, uint8_t tintLevel,
                           const std::string& sizeOf = std::string());
    // The same for a picture whose top lies at view y sy of the board.
    TCutDraw DrawBoardClipped(const std::string& surface, const std::string& picture, int32_t x, int32_t sy,
                              int32_t bottom, int32_t alpha, int32_t tintColor, uint8_t tintLevel,
                              const std::string& sizeOf = std::string());
    // Whether a picture of height h at board y lies in the view.
    bool InBoardView(int32_t y, int32_t h) const;
    // The type of piece i when it is in that state, not held, its picture
    // loaded and in the view; nullptr otherwise. h gets the picture's height.
    const TComplexFishkaType* ShownBoardPiece(int i, int32_t state, int32_t& h);

    // ----- level file and level set-up ------------------------------------
    void BuildLevel(TLevelFile& file, const std::string& fileName, std::vector<std::string>& previousPictures,
                    bool recalcLinks);
    void PutLevelPiece(const TLevelFileFishka& piece, TIntegers& levelPieces);
    void PutLevelGhost(const TLevelFileGhost& ghost, TIntegers& levelPieces);
    // A new piece of the type over frag, its position on the screen; returns it.
    int AddPieceAtFrag(int type, int frag, int state);
    // The fit test of piece p held where it lies.
    bool FitsWhereItLies(int p, TSmallPoint& anchor, TFragsOfFishka& frags);
    void AddBlockedFrag(int frag);
    void StartLevelEffect(const TLevelFileEffect& effect, const std::string& fileName);
    void AddBonusElement(TLevelFileBonusElement& element);
    // Loads the level's pictures that are not loaded yet and frees those of
    // the level before that this one does not use.
    void LoadLevelPictures(std::vector<std::string>& previousPictures);
    void ResolveDeletePictures(const TLevelFile& file);
    void FinishLevel(bool recalcLinks, const TIntegers& levelPieces);
    // ----- level pictures, bonus points, bonus elements, bombs ---------------
    // The piece on the board (not a ghost) that covers frag f; -1 none.
    int BoardPieceOnFrag(int f) const;
    void FireBonusElement(TBonusElement& element, bool playSounds);
    void RunBonusScript(const TQorXMLTag& script, bool playSounds);

    IQorGameHost& m_host;
    std::vector<std::string> m_missingSteckPictures;
};
