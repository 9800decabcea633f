// The sample levels of data/levels load on the sample board whole and without
// a complaint, can be played to the end with pieces the belt hands out, keep
// an opaque sky behind their scenery, and together use every rule of a level.
#include "SampleBoard.h"
#include "SampleLevelPictures.h"

#include "tools/ArtData.h"
#include "tools/BoardData.h"
#include "tools/DataGen.h"
#include "tools/LevelData.h"
#include "tools/SoundData.h"

#include "foundation/CUnit.h"
#include "foundation/NumText.h"
#include "foundation/QorException.h"
#include "foundation/QorParser.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <deque>
#include <map>
#include <set>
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
            const TPngImage& image = LevelPicture(name);
            host.PictureSizes[name] = {image.Width, image.Height};
            // A JPEG picture has no alpha plane in the archive.
            if (name.size() < 4 || name.substr(name.size() - 4) != ".jpg")
                host.PictureAlpha[name] = image.Alpha;
        }
        host.EffectFiles["efSparkle.xml"] = {"sparkle.png"};
    }

    // The level as the archive stores it, read by the level reader.
    void Load(int level)
    {
        const std::vector<uint8_t> bytes = SampleLevelBytes(level);
        host.Resources[AsciiLower(SampleLevelFileName(level))] = std::string(bytes.begin(), bytes.end());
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
            if (ends.empty()) {
                std::string apart;
                for (size_t i = 0; i < rules->Level.Links.size(); ++i)
                    if (rules->Level.Links[i] != 1)
                        apart += " " + std::to_string(rules->Level.FragsBusy[i]);
                ADD_FAILURE() << "no open end is left, yet frags are apart from the main link:" << apart << BoardPicture();
                return false;
            }
            // Ghosts the main link reaches are filled first: what lies beyond
            // them is reached through them.
            const auto ghost = std::find_if(ends.begin(), ends.end(), [&](const TOpenEnd& e) {
                return rules->HoldsGhost(e.Frag) && ReachedFromMainLink(e.Frag) && GhostFits(e.Frag);
            });
            if (ghost != ends.end()) {
                Put(ghost->Frag, "");
                continue;
            }
            bool joined = false;
            for (const TOpenEnd& end : ends) {
                if (rules->IsBusy(end.Frag) || ReachedFromMainLink(end.Frag))
                    continue;
                const TIntegers path = PathTo(end.Frag);
                if (path.empty())
                    continue;
                // The way branches off downward on its first frag, so that the
                // main link keeps an open end on the side it came from.
                int branch = -1;
                for (const TConnection& c : rules->Board.ConnectionsOf(path.front()))
                    if (!rules->IsBusy(c.Neighbour) && !IntegersContain(c.Neighbour, path) && c.MyBorder <= 4)
                        branch = std::max(branch, c.Neighbour);
                for (size_t k = 0; k < path.size(); ++k) {
                    TIntegers extra;
                    if (k + 1 < path.size())
                        extra.push_back(path[k + 1]);
                    if (k > 0)
                        extra.push_back(path[k - 1]);
                    if (k == 0 && branch >= 0)
                        extra.push_back(branch);
                    Put(path[k], Needed(path[k], extra));
                }
                joined = true;
                break;
            }
            if (joined)
                continue;
            // Close an open end of the main link; the game refuses to close
            // any other link.
            const auto main = std::find_if(ends.begin(), ends.end(),
                                           [&](const TOpenEnd& e) { return ReachedFromMainLink(e.Frag); });
            if (main == ends.end()) {
                ADD_FAILURE() << "the main link has no open end left, yet another link is not joined to it" << BoardPicture();
                return false;
            }
            Put(main->Frag, Needed(main->Frag, {}));
        }
        return false;
    }

    // The busy frags row by row: '#' blocked, 'o' main link, 'g' ghost, 'x' apart.
    std::string BoardPicture() const
    {
        std::string text;
        for (int r = 0; r < 60; ++r) {
            text += "\n";
            for (int c = 0; c < 15; ++c) {
                const int f = r * 15 + c;
                const int i = rules->BusyIndex(f);
                text += i < 0                              ? '.'
                        : rules->Level.FishNum[i] == 0     ? '#'
                        : rules->HoldsGhost(f)             ? 'g'
                        : rules->Level.Links[i] == 1       ? 'o'
                                                           : 'x';
            }
        }
        return text;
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
        EXPECT_EQ(rules->Steck.size(), level == 0 ? 8u : 3u);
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

namespace {

// Counts of what a level file names, read from the file itself.
struct TLevelCounts {
    size_t Pictures = 0; // Picture elements and map cells
    size_t Bosses = 0;
    size_t Elements = 0;
    size_t Points = 0;
    size_t Ghosts = 0;
};

// The level file's root element (the parser owns it).
const TQorXMLTag& LevelRoot(TQorParser& parser, int level)
{
    parser.LoadFromString(SampleLevelText(level));
    const TQorXMLTag* root = parser.FindTag("VellomirII_Level");
    if (!root)
        throw StandardException(SampleLevelFileName(level) + " has no level element");
    return *root;
}

std::vector<const TQorXMLTag*> Children(const TQorXMLTag* tag, const std::string& name)
{
    std::vector<const TQorXMLTag*> list;
    if (tag)
        for (const auto& t : tag->Tags)
            if (t->Name == name)
                list.push_back(t.get());
    return list;
}

std::string Attribute(const TQorXMLTag* tag, const std::string& name)
{
    const TQorParserAttribute* a = tag ? tag->FindAttribute(name) : nullptr;
    return a ? a->Value : std::string();
}

TLevelCounts CountsOf(const TQorXMLTag& root)
{
    TLevelCounts n;
    n.Pictures = Children(root.FindTag("Pictures"), "Picture").size();
    if (const TQorXMLTag* map = root.FindTag("PictureMap"))
        if (const TQorXMLTag* lines = map->FindTag("MapLines"))
            for (const auto& line : lines->Tags) {
                const std::string text = line->Value;
                for (int w = 1; w <= WordCount(text); ++w)
                    n.Pictures += TextToInt(GetWord(text, w)) > 0 ? 1 : 0;
            }
    n.Bosses = Children(root.FindTag("LevelBosses"), "Boss").size();
    for (const TQorXMLTag* e : Children(root.FindTag("BonusElements"), "BonusElement")) {
        ++n.Elements;
        n.Points += Children(e->FindTag("Points"), "Point").size();
    }
    n.Ghosts = Children(root.FindTag("GhostFishkas"), "Fishka").size();
    return n;
}

} // namespace

TEST_F(TSampleLevelsTest, EveryLevelIsAcceptedWholeByTheLevelReader)
{
    for (int level = 0; level < SampleLevelCount; ++level) {
        SCOPED_TRACE(SampleLevelFileName(level));
        host = TFakeGameHost();
        SetUp();
        // Only the level kept enciphered fails the plain-text test.
        const std::vector<uint8_t> bytes = SampleLevelBytes(level);
        EXPECT_EQ(IsPlainText(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())),
                  !SampleLevelEnciphered(level));
        Load(level);
        EXPECT_TRUE(host.Log.empty()) << host.Log.front();
        TQorParser parser;
        const TLevelCounts n = CountsOf(LevelRoot(parser, level));
        const TLevel& l = rules->Level;
        EXPECT_EQ(l.Pictures.size(), n.Pictures);
        EXPECT_EQ(l.LevelBosses.size(), n.Bosses);
        EXPECT_EQ(l.BonusElements.size(), n.Elements);
        EXPECT_EQ(l.BonusPoints.size(), n.Points);
        EXPECT_EQ(l.GhostFragsBusy.size(), n.Ghosts);
        for (const TLevelPicture& p : l.Pictures)
            EXPECT_GT(host.PictureSizes[p.Images.front()].first, 0) << p.Name;
    }
    EXPECT_THROW(SampleLevelText(SampleLevelCount), StandardException);
}

// Pictures are painted over what the background holds, so the deepest one of
// every level is an opaque picture that covers the board's view (5, 5, 605,
// 490) wherever the view stands: from the level start's first position to the
// bottom of the scroll range.
TEST_F(TSampleLevelsTest, EveryLevelHasAnOpaqueSkyBehindItsScenery)
{
    for (int level = 0; level < SampleLevelCount; ++level) {
        SCOPED_TRACE(SampleLevelFileName(level));
        host = TFakeGameHost();
        SetUp();
        Load(level);
        const TLevel& l = rules->Level;
        ASSERT_FALSE(l.Pictures.empty());
        const TLevelPicture& sky = l.Pictures.front(); // sorted deepest first
        for (const TLevelPicture& p : l.Pictures)
            EXPECT_LE(p.z, sky.z) << p.Name;
        EXPECT_TRUE(sky.Visible);
        EXPECT_FALSE(host.PictureAlpha.count(sky.Images.front())) << "the sky must be opaque";
        const auto [w, h] = host.PictureSizes[sky.Images.front()];
        const int32_t first = std::min(l.ScrollMaxY - 1000, l.ScrollMinY + rules->BoardTop);
        const int32_t last = l.ScrollMaxY - rules->BoardViewHeight + 2;
        for (int32_t y : {first, last}) {
            const int32_t top = static_cast<int32_t>(Round((sky.y - y + rules->BoardTop) * 100.0 / (sky.z + 100)));
            EXPECT_LE(top, 5) << "view at " << y;
            EXPECT_GE(top + h, 490) << "view at " << y;
        }
        EXPECT_LE(sky.x + 5, 5);
        EXPECT_GE(sky.x + 5 + w, 605);
    }
}

// The rules a level can use, found in its file (and the links as the reader
// makes them); every one is used by some level.
TEST_F(TSampleLevelsTest, TogetherTheLevelsUseEveryRule)
{
    const std::vector<std::string> actions = {"WeightFog",
                                              "WeightFireFishka",
                                              "WeightBrokenDrop",
                                              "WeightFrozenScore",
                                              "WeightBreakSteckFishka",
                                              "WeightBreakFishka",
                                              "WeightFireThreeFishka",
                                              "WeightBreakThreeFishka",
                                              "WeightBreakThreeSteckFishka",
                                              "WeightGhostFishka"};
    std::set<std::string> wanted = {"several links", "wall", "gate", "ghosts", "ghost bomb", "picture bomb",
                                    "piece bomb", "element without points", "element with one point",
                                    "element with several points", "several elements", "quest pieces",
                                    "combination pieces", "boss", "animated picture", "negative depth",
                                    "depth 0", "map", "map at depth 0", "Unhammer", "enciphered"};
    for (const std::string& a : actions)
        wanted.insert("boss " + a);

    std::map<std::string, std::vector<int>> used;
    for (int level = 1; level < SampleLevelCount; ++level) {
        TQorParser parser;
        const TQorXMLTag& root = LevelRoot(parser, level);
        std::set<std::string> uses;
        for (const TQorXMLTag* f : Children(root.FindTag("Fishkas"), "Fishka"))
            if (Attribute(f, "Unhammer") == "true")
                uses.insert("Unhammer");
        // A row of the board-plane map between the top and the bottom edge,
        // mostly blocked, with a passage, is a wall.
        if (const TQorXMLTag* map = root.FindTag("PictureMap"); map && TextToInt(Attribute(map, "z")) == 0)
            if (const TQorXMLTag* lines = map->FindTag("MapLines"))
                for (size_t r = 1; r + 1 < lines->Tags.size(); ++r) {
                    const std::string row = lines->Tags[r]->Value;
                    int blocked = 0;
                    for (int w = 1; w <= WordCount(row); ++w)
                        blocked += TextToInt(GetWord(row, w)) > 0 ? 1 : 0;
                    if (blocked >= 8 && blocked < 15)
                        uses.insert("wall");
                }
        if (!Children(root.FindTag("GhostFishkas"), "Fishka").empty())
            uses.insert("ghosts");
        for (const TQorXMLTag* p : Children(root.FindTag("Pictures"), "Picture")) {
            const int z = TextToInt(Attribute(p, "z"));
            if (z < 0)
                uses.insert("negative depth");
            if (z == 0)
                uses.insert("depth 0");
            if (Children(p, "Image").size() > 1)
                uses.insert("animated picture");
        }
        if (const TQorXMLTag* map = root.FindTag("PictureMap")) {
            uses.insert("map");
            if (TextToInt(Attribute(map, "z")) == 0)
                uses.insert("map at depth 0");
        }
        for (const TQorXMLTag* boss : Children(root.FindTag("LevelBosses"), "Boss")) {
            uses.insert("boss");
            if (const TQorXMLTag* action = boss->FindTag("Action"))
                for (const std::string& a : actions)
                    if (const TQorXMLTag* w = action->FindTag(a); w && TextToInt(w->Value) > 0)
                        uses.insert("boss " + a);
        }
        const std::vector<const TQorXMLTag*> elements = Children(root.FindTag("BonusElements"), "BonusElement");
        if (elements.size() > 1)
            uses.insert("several elements");
        for (const TQorXMLTag* e : elements) {
            const size_t points = Children(e->FindTag("Points"), "Point").size();
            uses.insert(points == 0 ? "element without points"
                                    : points == 1 ? "element with one point" : "element with several points");
            for (const TQorXMLTag* b : Children(e->FindTag("Bombs"), "Bomb"))
                uses.insert(Attribute(b, "picturebomb") == "true" ? "picture bomb"
                            : Attribute(b, "ghost") == "true"     ? "ghost bomb"
                                                                  : "piece bomb");
            if (points > 0 && !Children(e->FindTag("Pictures"), "DeletePicture").empty())
                uses.insert("gate");
        }
        if (const TQorXMLTag* q = root.FindTag("Probabilities"); q && q->FindTag("QuestFishkaProb") &&
                                                                 TextToFloat(q->FindTag("QuestFishkaProb")->Value) > 0)
            uses.insert("quest pieces");
        for (const TQorXMLTag* f : Children(root.FindTag("FishkaWeights"), "Fish")) {
            const std::string name = Attribute(f, "Name");
            if ((name.rfind("Domino", 0) == 0 || name.rfind("Corner", 0) == 0) && TextToInt(Attribute(f, "Weight")) > 0)
                uses.insert("combination pieces");
        }
        // Groups of pieces apart from the start group, as the reader links them.
        host = TFakeGameHost();
        SetUp();
        Load(level);
        std::set<int32_t> links;
        for (size_t i = 0; i < rules->Level.Links.size(); ++i)
            if (rules->Level.FishNum[i] != 0 && !IntegersContain(rules->Level.FragsBusy[i], rules->Level.ExemptFrags) &&
                !rules->HoldsGhost(rules->Level.FragsBusy[i]))
                links.insert(rules->Level.Links[i]);
        if (links.size() > 1)
            uses.insert("several links");
        if (SampleLevelEnciphered(level))
            uses.insert("enciphered");
        std::string list;
        for (const std::string& u : uses) {
            used[u].push_back(level);
            list += u + "; ";
        }
        std::printf("Level%d: %s\n", level, list.c_str());
    }
    for (const std::string& w : wanted)
        EXPECT_TRUE(used.count(w)) << "no level uses: " << w;
}

namespace {

const char* const TutorialHints[] = {"WGame_HLeftClick", "WGame_HLeftClickToPut", "WGame_HRightClickToRotateAndPut",
                                     "WGame_HFillThisPlace"};

class TTutorialTest : public TSampleLevelsTest {
public:
    void SetUp() override
    {
        TSampleLevelsTest::SetUp();
        MeasurePieces();
        for (const char* hint : TutorialHints) {
            host.ExistingWidgets.push_back(hint);
            host.Widgets[{hint, "Height"}] = "122";
        }
        const std::vector<uint8_t> bytes = SampleLevelBytes(0);
        host.Resources["level0.xml"] = std::string(bytes.begin(), bytes.end());
        // A new game that starts with the tutorial.
        rules->Game.BeltGap = 10;
        rules->StartLevel(0);
        rules->Game.TutorialStep = 1;
        rules->DoNexttutorialStep();
    }

    void Tick(int ms)
    {
        for (int t = 0; t < ms; t += 30) {
            host.Advance(30);
            rules->TickGamePlayTimer(host.Now);
        }
    }
    void TickUntilAtRest()
    {
        for (int k = 0; k < 1000 && rules->Level.CurrentY != rules->ScrollTarget; ++k)
            Tick(30);
        Tick(300);
    }

    // The one hint shown, and the point it shows at (placement 0 or 3 picks
    // the bubble hanging below the point).
    std::string ShownHint(TPoint& at)
    {
        std::string shown;
        for (const char* hint : TutorialHints)
            if (host.GetWidgetProperty(hint, "Visible") == "true") {
                EXPECT_TRUE(shown.empty()) << shown << " and " << hint;
                shown = hint;
                const int32_t left = TextToInt(host.GetWidgetProperty(hint, "Left"));
                const int32_t top = TextToInt(host.GetWidgetProperty(hint, "Top"));
                const bool right = host.GetWidgetProperty(hint, "Picture") == "HintWindowRight.png";
                at = Point(left + (right ? 174 : 88), top + 122);
            }
        return shown;
    }

    void Click(TMouseButton button, TPoint at)
    {
        rules->FormMouseMove(0, at.X, at.Y);
        rules->FormMouseDown(true, button, 0, at.X, at.Y);
    }

    // The first belt piece stands wholly on the visible belt, left of the game
    // window's buttons, and the hint points into it.
    void ExpectHintAtFirstBeltPiece()
    {
        ASSERT_FALSE(rules->Steck.empty());
        const TFishka& first = rules->Fishkas[rules->Steck.front()];
        const auto [w, h] = host.PictureSizes[rules->TypeOf(rules->Steck.front())->Image];
        EXPECT_GE(first.x, 5);
        EXPECT_LE(first.x + w, 605);
        TPoint at;
        EXPECT_EQ(ShownHint(at), "WGame_HLeftClick");
        EXPECT_TRUE(at.X >= first.x && at.X <= first.x + w && at.Y >= first.y && at.Y <= first.y + h)
            << at.X << "," << at.Y << " against the piece at " << first.x << "," << first.y;
    }

    // The frag under a screen point.
    int FragOnScreen(TPoint at) const
    {
        return rules->FragAtPoint(at.X, at.Y);
    }
    bool IsOpenEnd(int f) const
    {
        return std::any_of(rules->Level.OpenEnds.begin(), rules->Level.OpenEnds.end(),
                           [&](const TOpenEnd& e) { return e.Frag == f; });
    }
    TPoint FirstBeltPieceCentre() const
    {
        const TFishka& first = rules->Fishkas[rules->Steck.front()];
        return Point(first.x + 20, first.y + 20);
    }
};

} // namespace

TEST_F(TTutorialTest, FollowingTheHintsLeadsThroughTheSevenStepsToTheEnd)
{
    TickUntilAtRest();
    // Step 1: the belt stands still while the hint waits.
    ASSERT_EQ(rules->Game.TutorialStep, 1);
    const int32_t firstX = rules->Fishkas[rules->Steck.front()].x;
    Tick(5000);
    EXPECT_EQ(rules->Fishkas[rules->Steck.front()].x, firstX);
    ExpectHintAtFirstBeltPiece();
    Click(TMouseButton::mbLeft, FirstBeltPieceCentre());
    ASSERT_EQ(rules->Game.TutorialStep, 2);

    // Step 2: put it where the hint points, an open end of the main link.
    TPoint at;
    ASSERT_EQ(ShownHint(at), "WGame_HLeftClickToPut");
    int frag = FragOnScreen(at);
    int farthest = 0;
    rules->FindOpenEnds(farthest);
    EXPECT_TRUE(IsOpenEnd(frag)) << frag;
    Click(TMouseButton::mbLeft, Point(at.X, at.Y));
    ASSERT_EQ(rules->Game.TutorialStep, 3);
    EXPECT_TRUE(rules->IsBusy(frag));
    TickUntilAtRest();

    // Step 3: the next belt piece.
    ExpectHintAtFirstBeltPiece();
    Click(TMouseButton::mbLeft, FirstBeltPieceCentre());
    ASSERT_EQ(rules->Game.TutorialStep, 4);

    // Step 4: it fits only turned.
    ASSERT_EQ(ShownHint(at), "WGame_HRightClickToRotateAndPut");
    frag = FragOnScreen(at);
    EXPECT_TRUE(IsOpenEnd(frag)) << frag;
    rules->FormMouseMove(0, at.X, at.Y);
    EXPECT_FALSE(rules->Level.HeldFits);
    Click(TMouseButton::mbRight, at);
    EXPECT_TRUE(rules->Level.HeldFits);
    Click(TMouseButton::mbLeft, at);
    ASSERT_EQ(rules->Game.TutorialStep, 5);
    EXPECT_TRUE(rules->IsBusy(frag));
    EXPECT_FALSE(rules->Game.SteckStopped);

    // Step 5: the board scrolls up to the last place and the step advances.
    EXPECT_LT(rules->ScrollTarget, rules->Level.CurrentY);
    TickUntilAtRest();
    ASSERT_EQ(rules->Game.TutorialStep, 6);
    ASSERT_EQ(ShownHint(at), "WGame_HFillThisPlace");
    rules->FindOpenEnds(farthest);
    ASSERT_EQ(rules->Level.OpenEnds.size(), 1u);
    const int last = rules->Level.OpenEnds.front().Frag;
    // The bubble stands above its point, which touches the place below it.
    EXPECT_EQ(FragOnScreen(Point(at.X, at.Y + 5)), last);

    // Step 6 waits while the belt brings the piece that fills the place.
    const int cap = Type("3");
    int piece = -1;
    for (int k = 0; k < 100 && piece < 0; ++k) {
        for (int p : rules->Steck)
            if (rules->Fishkas[p].FishType == cap && rules->Fishkas[p].x + 40 <= 605)
                piece = p;
        if (piece < 0)
            Tick(500);
        EXPECT_EQ(rules->Game.TutorialStep, 6);
    }
    ASSERT_GE(piece, 0);
    Click(TMouseButton::mbLeft, Point(rules->Fishkas[piece].x + 20, rules->Fishkas[piece].y + 20));
    ASSERT_EQ(rules->Game.TutorialStep, 7);
    EXPECT_EQ(ShownHint(at), "");

    // Step 7: the last piece completes the level.
    const TPoint place = rules->Board.AnchorPoint(last);
    Click(TMouseButton::mbLeft, Point(place.X + 20, place.Y - rules->Level.CurrentY + rules->BoardTop + 20));
    EXPECT_TRUE(rules->Level.LevComplete);
    EXPECT_TRUE(host.Log.empty()) << host.Log.front();
}
