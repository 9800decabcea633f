// The sample levels load on the sample board without a complaint and can be
// played to the end with pieces the belt hands out.
#include "SampleBoard.h"

#include "tools/BoardData.h"
#include "tools/DataGen.h"
#include "tools/LevelData.h"
#include "tools/SoundData.h"

#include "foundation/QorException.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <deque>
#include <map>
#include <string>

using ::testing::IsSubsetOf;

namespace {

class TSampleLevelsTest : public TSampleBoardTest {
public:
    void SetUp() override
    {
        TSampleBoardTest::SetUp();
        // The pieces' own pictures (the belt measures them) and the level's.
        for (const std::string& name : SampleFishkaTypeImages())
            host.PictureSizes[name] = {40, 40};
        for (const std::string& name : SampleLevelPictureFiles()) {
            const TPngImage image = MakeLevelPicture(name);
            host.PictureSizes[name] = {image.Width, image.Height};
            host.PictureAlpha[name] = image.Alpha;
        }
        host.EffectFiles["efSparkle.xml"] = {"sparkle.png"};
    }

    void Load(int level)
    {
        host.Resources[AsciiLower(SampleLevelFileName(level))] = WithCrLf(MakeSampleLevel(level));
        rules->Game.CurLevel = level;
        rules->LoadLevel(SampleLevelFileName(level), true);
    }

    // The borders of free frag g that a piece there must connect: toward every
    // busy neighbour that points at g, and toward the frags of extra.
    std::string Needed(int g, const TIntegers& extra) const
    {
        std::string borders;
        for (const TConnection& c : rules->Board.ConnectionsOf(g)) {
            const int busy = rules->BusyIndex(c.Neighbour);
            const bool connect = busy >= 0 ? rules->Board.HasConnector(rules->Level.FishNum[busy], c.ItsBorder)
                                           : IntegersContain(c.Neighbour, extra);
            if (connect)
                borders += static_cast<char>('0' + c.MyBorder);
        }
        std::sort(borders.begin(), borders.end());
        return borders;
    }

    // Whether a busy frag of the main link points at g.
    bool ReachedFromMainLink(int g) const
    {
        for (const TConnection& c : rules->Board.ConnectionsOf(g)) {
            const int busy = rules->BusyIndex(c.Neighbour);
            if (busy >= 0 && rules->Level.Links[busy] == 1 &&
                rules->Board.HasConnector(rules->Level.FishNum[busy], c.ItsBorder))
                return true;
        }
        return false;
    }

    // Whether the ghost on g agrees with every busy neighbour: a connector
    // exactly toward those that point at it.
    bool GhostFits(int g) const
    {
        const int cellType = rules->Level.GhostFishTypes[rules->GhostIndex(g)];
        for (const TConnection& c : rules->Board.ConnectionsOf(g)) {
            const int busy = rules->BusyIndex(c.Neighbour);
            if (busy >= 0 && rules->Board.HasConnector(cellType, c.MyBorder) !=
                                 rules->Board.HasConnector(rules->Level.FishNum[busy], c.ItsBorder))
                return false;
        }
        return true;
    }

    // Puts a one-cell piece of the borders on g as a click would: it must fit
    // and cover an open end. A ghost frag takes a real piece of its ghost's type.
    void Put(int g, const std::string& borders)
    {
        int far = 0;
        rules->FindOpenEnds(far);
        if (rules->HoldsGhost(g)) {
            ASSERT_TRUE(GhostFits(g)) << "ghost on " << g;
            const int p = rules->Level.FishArrInd[rules->BusyIndex(g)];
            rules->Fishkas[p].FishState = fsBoard;
        } else {
            ASSERT_FALSE(borders.empty()) << "nothing to connect on " << g;
            const int p = Hold(borders, g);
            TSmallPoint anchor;
            TFragsOfFishka frags;
            frags.fill(-1);
            ASSERT_TRUE(rules->CanPutFishka(p, anchor, frags)) << borders << " on " << g;
            ASSERT_TRUE(rules->FragsTouchOpenEnd(frags, 1)) << g;
            rules->FishkaUnderCursor = -1;
            rules->Fishkas[p].x = anchor.x;
            rules->Fishkas[p].y = anchor.y;
            rules->Fishkas[p].FishState = fsBoard;
            rules->Level.FragsBusy.push_back(g);
            rules->Level.FishNum.push_back(Cell(borders));
            rules->Level.FishArrInd.push_back(p);
            rules->LinkNewBusyEntry(g);
        }
        rules->RecalcLinks();
        rules->CheckBonusElements(true);
        ++placed;
    }

    // A way over free frags from an open end of the main link to target; the
    // frags in order, empty when there is none.
    TIntegers PathTo(int target) const
    {
        std::map<int, int> from;
        std::deque<int> queue;
        for (const TOpenEnd& end : rules->Level.OpenEnds)
            if (!rules->IsBusy(end.Frag) && ReachedFromMainLink(end.Frag) && !from.count(end.Frag)) {
                from[end.Frag] = -1;
                queue.push_back(end.Frag);
            }
        while (!queue.empty()) {
            const int f = queue.front();
            queue.pop_front();
            if (f == target) {
                TIntegers path;
                for (int g = f; g != -1; g = from[g])
                    path.insert(path.begin(), g);
                return path;
            }
            for (const TConnection& c : rules->Board.ConnectionsOf(f))
                if (!rules->IsBusy(c.Neighbour) && !from.count(c.Neighbour)) {
                    from[c.Neighbour] = f;
                    queue.push_back(c.Neighbour);
                }
        }
        return {};
    }

    // Plays the level out: open ends that only other links reach are joined
    // to the main link by a way of pieces, every other open end is closed.
    bool PlayToTheEnd()
    {
        for (int step = 0; step < 2000 && !::testing::Test::HasFatalFailure(); ++step) {
            int far = 0;
            if (rules->FindOpenEnds(far))
                return true;
            const TOpenEnds ends = rules->Level.OpenEnds;
            bool joined = false;
            for (const TOpenEnd& end : ends) {
                if (rules->IsBusy(end.Frag) || ReachedFromMainLink(end.Frag))
                    continue;
                const TIntegers path = PathTo(end.Frag);
                if (path.empty())
                    continue;
                for (size_t k = 0; k + 1 < path.size(); ++k) {
                    TIntegers extra{path[k + 1]};
                    if (k > 0)
                        extra.push_back(path[k - 1]);
                    Put(path[k], Needed(path[k], extra));
                }
                Put(path.back(), Needed(path.back(), {}));
                joined = true;
                break;
            }
            if (joined)
                continue;
            // Close an open end of the main link, else any.
            const auto main = std::find_if(ends.begin(), ends.end(),
                                           [&](const TOpenEnd& e) { return ReachedFromMainLink(e.Frag); });
            const int g = (main != ends.end() ? *main : ends.front()).Frag;
            Put(g, Needed(g, {}));
        }
        return false;
    }

    int placed = 0;
};

} // namespace

TEST_F(TSampleLevelsTest, EveryLevelLoadsAndCanBePlayedToTheEnd)
{
    const std::vector<std::string> pictures = SampleLevelPictureFiles();
    std::vector<std::string> sounds = SampleSoundNames();
    for (int level = 0; level < SampleLevelCount; ++level) {
        SCOPED_TRACE(SampleLevelFileName(level));
        host = TFakeGameHost();
        placed = 0;
        SetUp();
        Load(level);
        const TLevel& l = rules->Level;
        EXPECT_TRUE(host.Log.empty()) << host.Log.front();
        EXPECT_FALSE(l.FragsBusy.empty());
        ExpectBusyListsConsistent();
        EXPECT_EQ(rules->Steck.size(), level == 0 ? 2u : 3u);
        // The view can scroll over the whole level.
        EXPECT_GE(l.ScrollMaxY - rules->BoardViewHeight, l.ScrollMinY + rules->BoardTop);
        // Every one-cell type with connectors can come on the belt.
        for (size_t t = 1; t < rules->Board.FishkasTypes.size(); ++t)
            EXPECT_GT(l.FishkaWeights[t], 0) << rules->Board.FishkasTypes[t].Name;
        for (const TLevelPicture& p : l.Pictures)
            EXPECT_THAT(p.Images, IsSubsetOf(pictures)) << p.Name;
        EXPECT_THAT(std::vector<std::string>{l.QuestFishkaPicture}, IsSubsetOf(pictures));
        EXPECT_THAT(std::vector<std::string>{l.PlayMusic}, IsSubsetOf(PlayMusicNames()));
        for (const TLevelBoss& boss : l.LevelBosses) {
            EXPECT_THAT(std::vector<std::string>{boss.SparkleSound}, IsSubsetOf(sounds));
            EXPECT_GT(boss.Height, 0);
        }
        if (level >= 2) {
            EXPECT_FALSE(l.BonusElements.empty());
        }

        EXPECT_TRUE(PlayToTheEnd()) << placed << " pieces put";
        for (const TBonusElement& e : rules->Level.BonusElements)
            EXPECT_TRUE(e.Done);
        for (const std::string& call : host.CallsStartingWith("QueueSound ")) {
            const std::string name = call.substr(11, call.find(' ', 11) - 11);
            EXPECT_THAT(std::vector<std::string>{name}, IsSubsetOf(sounds)) << call;
        }
        EXPECT_TRUE(host.Log.empty()) << host.Log.front();
        ExpectBusyListsConsistent();
    }
}

TEST(SampleLevels, FilesArePlainTextWithCrLf)
{
    const std::string folder = SampleBoardFolder() + "/levels";
    WriteSampleLevels(TDataOutput(folder));
    for (int level = 0; level < SampleLevelCount; ++level) {
        TMemoryStream stream;
        stream.LoadFromFile(folder + "/" + SampleLevelFileName(level));
        const std::string text(stream.View());
        EXPECT_EQ(WithCrLf(text), text);
        EXPECT_NE(text.find("<VellomirII_Level"), std::string::npos);
    }
    EXPECT_THROW(MakeSampleLevel(SampleLevelCount), StandardException);
    EXPECT_THROW(MakeLevelPicture("nothing.png"), StandardException);
}
