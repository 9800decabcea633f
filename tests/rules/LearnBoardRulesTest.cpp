// What a new player meets on the sample levels: a bonus point's bomb never
// cuts the link that has just reached it (level 3's ghost bomb, meant, shows
// shards and says what happened), and neither the arrows of a held piece nor
// the wand's preview offer what the click then refuses.
#include "SampleBoard.h"
#include "SampleLevelPictures.h"

#include "tools/ArtData.h"
#include "tools/LevelData.h"

#include "foundation/SFunctions.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <deque>
#include <map>
#include <set>
#include <string>

using ::testing::Contains;
using ::testing::Not;

namespace {

class LearnBoardRules : public TSampleBoardTest {
public:
    void SetUp() override
    {
        TSampleBoardTest::SetUp();
        for (const TComplexFishkaType& t : rules->Board.CompFishkaTypes)
            host.PictureSizes[t.Image] = {t.Width * 40, t.Height * 40};
        for (const std::string& name : SampleLevelPictureFiles()) {
            const TPngImage& image = LevelPicture(name);
            host.PictureSizes[name] = {image.Width, image.Height};
            if (name.size() < 4 || name.substr(name.size() - 4) != ".jpg")
                host.PictureAlpha[name] = image.Alpha;
        }
        host.EffectFiles["efSparkle.xml"] = {"sparkle.png"};
        for (const char* hint : {"WGame_Hint1", "WGame_HintBomb", "WGame_HintBombGhost", "WGame_HintCapShuts"})
            host.Widgets[{hint, "Height"}] = "60";
        host.Now = 20000;
    }

    void Load(int level)
    {
        const std::vector<uint8_t> bytes = SampleLevelBytes(level);
        host.Resources[AsciiLower(SampleLevelFileName(level))] = std::string(bytes.begin(), bytes.end());
        rules->Game.CurLevel = level;
        ASSERT_TRUE(rules->LoadLevel(SampleLevelFileName(level), true));
        rules->Game.ScreenState = ssPlaying;
        rules->Game.TutorialStep = 9;
        rules->Game.CursorTool = ctNormal;
        rules->Game.MagicCount = 5;
        rules->Game.MaxMagic = 10;
        rules->ScrollTarget = rules->Level.CurrentY;
        int far = 0;
        rules->FindOpenEnds(far);
    }

    // The neighbour of the point's frag across one of its connectors, above
    // (toward the start) or below it.
    int PointNeighbour(const TBonusPoint& point, bool below, int* itsBorder = nullptr) const
    {
        for (const TConnection& c : rules->Board.ConnectionsOf(point.Frag))
            if (rules->Board.HasConnector(point.Border, c.MyBorder) && (c.Neighbour > point.Frag) == below) {
                if (itsBorder)
                    *itsBorder = c.ItsBorder;
                return c.Neighbour;
            }
        return -1;
    }

    // The screen point in the middle of frag f.
    TPoint Middle(int f) const
    {
        const TPoint a = rules->Board.AnchorPoint(f);
        return Point(a.X + 20, a.Y + 20 - rules->Level.CurrentY + rules->BoardTop);
    }

    // Lays one-cell pieces over free frags from an open end of the main link
    // to target (included), each joined to the one before and after it and
    // the last one to beyond, as a player lays a way; false when there is no
    // way.
    bool LayWayTo(int target, int beyond)
    {
        int far = 0;
        rules->FindOpenEnds(far);
        std::map<int, int> from;
        std::deque<int> queue;
        for (const TOpenEnd& end : rules->Level.OpenEnds) {
            for (const TConnection& c : rules->Board.ConnectionsOf(end.Frag)) {
                const int b = rules->BusyIndex(c.Neighbour);
                if (!rules->IsBusy(end.Frag) && b >= 0 && rules->Level.Links[size_t(b)] == 1 &&
                    rules->Board.HasConnector(rules->Level.FishNum[size_t(b)], c.ItsBorder) && !from.count(end.Frag)) {
                    from[end.Frag] = -1;
                    queue.push_back(end.Frag);
                }
            }
        }
        while (!queue.empty() && !from.count(target)) {
            const int f = queue.front();
            queue.pop_front();
            for (const TConnection& c : rules->Board.ConnectionsOf(f))
                if (!rules->IsBusy(c.Neighbour) && !from.count(c.Neighbour)) {
                    from[c.Neighbour] = f;
                    queue.push_back(c.Neighbour);
                }
        }
        if (!from.count(target))
            return false;
        std::vector<int> way;
        for (int g = target; g != -1; g = from[g])
            way.insert(way.begin(), g);
        for (size_t k = 0; k < way.size(); ++k) {
            std::string borders;
            for (const TConnection& c : rules->Board.ConnectionsOf(way[k])) {
                const int b = rules->BusyIndex(c.Neighbour);
                const bool toMain = k == 0 && b >= 0 && rules->Level.Links[size_t(b)] == 1 &&
                                    rules->Board.HasConnector(rules->Level.FishNum[size_t(b)], c.ItsBorder);
                const bool toWay = (k + 1 < way.size() && c.Neighbour == way[k + 1]) ||
                                   (k > 0 && c.Neighbour == way[k - 1]) || (k + 1 == way.size() && c.Neighbour == beyond);
                if ((toMain || toWay) && borders.find(char('0' + c.MyBorder)) == std::string::npos)
                    borders += char('0' + c.MyBorder);
            }
            std::sort(borders.begin(), borders.end());
            Place(borders, way[k]);
        }
        return true;
    }

    bool Shown(const std::string& hint) { return host.GetWidgetProperty(hint, "Visible") == "true"; }

    int EffectsNamed(const std::string& name) const
    {
        return static_cast<int>(std::count_if(host.Effects.begin(), host.Effects.end(),
                                              [&](const TEffectRequest& e) { return e.Name == name; }));
    }
};

// The frags a piece bomb of r steps reaches from its own frag.
std::set<int> BombReach(const TBoardGeometry& board, int frag, int steps)
{
    std::set<int> reach{frag};
    std::vector<int> edge{frag};
    for (int s = 1; s < steps; ++s) {
        std::vector<int> next;
        for (int f : edge)
            for (const TConnection& c : board.ConnectionsOf(f))
                if (reach.insert(c.Neighbour).second)
                    next.push_back(c.Neighbour);
        edge = next;
    }
    return reach;
}

TEST_F(LearnBoardRules, NoBombCutsTheLinkThatHasJustReachedItsPoint)
{
    // Level 3 brings ghosts: its bomb turns the piece above its point into a
    // ghost on purpose, and says so the first time it acts.
    const std::set<int> meant = {3};
    int bombs = 0;
    for (int level = 1; level <= 20; ++level) {
        SetUp();
        Load(level);
        for (const TBonusElement& e : rules->Level.BonusElements)
            for (const TBombs& b : e.Bombs) {
                if (b.picturebomb)
                    continue;
                ++bombs;
                const std::set<int> reach = BombReach(rules->Board, b.Frag, b.r);
                for (int32_t k : e.Points) {
                    const TBonusPoint& point = rules->Level.BonusPoints.at(static_cast<size_t>(k));
                    const int above = PointNeighbour(point, false);
                    ASSERT_GE(above, 0) << "level " << level;
                    EXPECT_EQ(reach.count(above) != 0, meant.count(level) != 0)
                        << "level " << level << ": the bomb on frag " << b.Frag << " (" << b.r
                        << " steps) and the piece by which the link reaches the point on frag " << point.Frag;
                }
            }
    }
    EXPECT_EQ(bombs, 10);
}

TEST_F(LearnBoardRules, LevelThreesGhostBombShowsShardsWhereItActsAndIsExplainedOnce)
{
    Load(3);
    ASSERT_FALSE(rules->Level.BonusPoints.empty());
    const TBonusPoint point = rules->Level.BonusPoints[0];
    const int above = PointNeighbour(point, false);
    // The link laid from the start to the point.
    ASSERT_TRUE(LayWayTo(above, point.Frag));
    rules->RecalcLinks();
    ASSERT_EQ(rules->Level.Links[static_cast<size_t>(rules->BusyIndex(above))], 1);

    rules->CheckBonusElements(true);
    ASSERT_TRUE(rules->Level.BonusPoints[0].Done);
    EXPECT_TRUE(rules->HoldsGhost(above));
    // Shards on the cell the bomb turned into a ghost, long enough to be seen.
    const TPoint a = rules->Board.AnchorPoint(above);
    const auto shards = std::find_if(host.Effects.begin(), host.Effects.end(), [&](const TEffectRequest& e) {
        return e.Name == "BombFishka" && e.Prototype == "efBreakFishka" && e.Scrollable && e.X == a.X + 20 &&
               e.Y == a.Y + 25;
    });
    EXPECT_NE(shards, host.Effects.end());
    EXPECT_EQ(EffectsNamed("BombFishka"), 1);
    // Said once, at the place.
    EXPECT_TRUE(Shown("WGame_HintBombGhost"));
    EXPECT_FALSE(rules->BombHintPending);
    EXPECT_EQ(host.GetWidgetProperty("WGame_HintBombGhost", "Left"), std::to_string(a.X + 20));
}

TEST_F(LearnBoardRules, AnEndCapThatShutsTheWayOnPastABonusPointIsToldAtOnce)
{
    // Levels 6 and 7: the player caps the bonus point's lower open end before
    // the link reaches the point. Once the main link comes in at the point's
    // free side, nothing can go on past it, so the game says so at the put,
    // while the cap, put last, can still be taken back. A straight under the
    // point keeps the way on open and is put without a word.
    for (int level : {6, 7}) {
        SCOPED_TRACE("level " + std::to_string(level));
        host = TFakeGameHost();
        SetUp();
        Load(level);
        const TBonusPoint point = rules->Level.BonusPoints.at(0);
        int itsBorder = 0;
        const int below = PointNeighbour(point, true, &itsBorder);
        ASSERT_GE(below, 0);
        ASSERT_FALSE(rules->IsBusy(below));
        Hold(std::to_string(itsBorder), below);
        const TPoint at = Middle(below);
        rules->MouseX = at.X;
        rules->MouseY = at.Y;
        rules->UpdateHeldFit();
        rules->FormMouseDown(true, TMouseButton::mbLeft, 0, rules->MouseX, rules->MouseY);
        ASSERT_TRUE(rules->IsBusy(below)) << "the cap was not put";
        EXPECT_TRUE(Shown("WGame_HintCapShuts"));

        host = TFakeGameHost();
        SetUp();
        Load(level);
        Hold("13", below);
        rules->MouseX = at.X;
        rules->MouseY = at.Y;
        rules->UpdateHeldFit();
        rules->FormMouseDown(true, TMouseButton::mbLeft, 0, rules->MouseX, rules->MouseY);
        ASSERT_TRUE(rules->IsBusy(below));
        EXPECT_FALSE(Shown("WGame_HintCapShuts"));
    }
}

TEST_F(LearnBoardRules, WithACapUnderThePointTheArrowsAtTheJoinAgreeWithTheClick)
{
    // A cap under level 6's first point put before it was refused (a game
    // saved so): the link is laid to above the point, and a straight that
    // joins it to the point shows arrows exactly when its click is taken.
    Load(6);
    const TBonusPoint point = rules->Level.BonusPoints.at(0);
    int itsBorder = 0;
    const int below = PointNeighbour(point, true, &itsBorder);
    const int above = PointNeighbour(point, false);
    Place(std::to_string(itsBorder), below);
    // The way ends on the frag above the point's; its last piece is taken
    // off again and held.
    ASSERT_TRUE(LayWayTo(above, point.Frag));
    const int last = rules->Level.FishArrInd.back();
    const std::string name = rules->Board.CompFishkaTypes[rules->Fishkas[size_t(last)].FishType].Name;
    rules->TakeFishka(last);
    rules->DeleteFishka(last);
    rules->RecalcLinks();
    for (const std::string& type : {name, std::string("13")}) {
        const int p = Hold(type, above);
        const TPoint at = Middle(above);
        rules->MouseX = at.X;
        rules->MouseY = at.Y;
        rules->UpdateHeldFit();
        const bool arrows = rules->Level.HeldFits;
        rules->FormMouseDown(true, TMouseButton::mbLeft, 0, rules->MouseX, rules->MouseY);
        const bool taken = rules->IsBusy(above);
        EXPECT_EQ(arrows, taken) << type << ": the arrows " << (arrows ? "offered" : "refused") << " a put the click "
                                 << (taken ? "took" : "refused");
        if (taken)
            return;
        rules->Fishkas.erase(rules->Fishkas.begin() + p);
        rules->FishkaUnderCursor = -1;
    }
}

TEST_F(LearnBoardRules, TheWandsPreviewNeverOffersAPieceItsClickRefuses)
{
    struct TCase {
        const char* What;
        std::vector<std::pair<const char*, int>> Pieces; // type, frag; the first is the main link
        int Wand;
        bool Accepted;
    };
    const int f = TSampleBoardTest::Frag(5, 5);
    const TCase cases[] = {
        {"a cap on the main link's only open end while another link waits",
         {{"3", f - 15}, {"3", TSampleBoardTest::Frag(9, 10)}}, f, false},
        {"a piece that closes a side link", {{"3", TSampleBoardTest::Frag(0, 0)}, {"4", f + 1}}, f, false},
        {"a cap on the main link while it keeps other open ends",
         {{"23", f - 15}, {"3", TSampleBoardTest::Frag(9, 10)}}, f, true},
    };
    for (const TCase& c : cases) {
        SetUp();
        rules->Game.ScreenState = ssPlaying;
        rules->Game.CurLevel = 5;
        rules->Game.TutorialStep = 9;
        rules->Game.MagicCount = 5;
        rules->Game.MaxMagic = 10;
        rules->Level.ScrollMinY = 0;
        rules->Level.ScrollMaxY = 4000;
        for (const auto& [type, frag] : c.Pieces)
            Place(type, frag);
        const TPoint at = Middle(c.Wand);
        const int prompt = rules->GetCapPromptFish(at.X, at.Y);
        rules->FishkaUnderCursor = -1;
        rules->UseMagic(at.X, at.Y);
        const bool accepted = rules->IsBusy(c.Wand);
        EXPECT_EQ(accepted, c.Accepted) << c.What;
        EXPECT_EQ(prompt != -1, accepted) << c.What << ": the preview shows cell type " << prompt;
    }
}

TEST_F(LearnBoardRules, AFrozenScoreSaysItIsFrozenWhereTheFigureWas)
{
    // Level 10's boss freezes the score: the figure goes, and in its place a
    // word says the score is frozen until it thaws.
    rules->Game.ScreenState = ssPlaying;
    rules->Game.CurLevel = 10;
    rules->Game.CursorTool = ctNormal;
    host.Now = 100000;
    TLevelBoss boss;
    boss.Picture = "Boss";
    boss.Top = 100;
    boss.Height = 100;
    boss.Bottom = 200;
    boss.CentreX = 300;
    boss.CentreY = 150;
    boss.Visible = true;
    boss.Prob = 1;
    boss.Weights.assign(10, 0);
    boss.Weights[3] = 1; // the frozen score
    rules->Level.LevelBosses.push_back(boss);
    rules->StartBossAction(0);
    ASSERT_GT(rules->Level.FrozenScoreEnd, 0);
    EXPECT_EQ(host.GetWidgetProperty("WGame_LScoreCount", "Visible"), "false");
    EXPECT_EQ(host.GetWidgetProperty("WGame_LScoreFrozen", "Visible"), "true");
    // It thaws when its time is up (TRulesTickTest.TimedStatesEnd).
}

} // namespace
