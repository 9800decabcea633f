/*
 * Builds level files as text, loads them with LoadLevel and checks the level, the pieces, the belt
 * and the calls to the host that come out of them. The files are put into the fake host's
 * resources under lower-case names, from where the rules read them. Several tests first load a
 * small level and then a second file, to see what is left of the first. An error in the file's own
 * content leaves the played level as it was, while one that shows only during building leaves an
 * empty level.
 */
#include "SampleBoard.h"

#include "rules/LevelFile.h"

#include "foundation/CUnit.h"
#include "foundation/QorException.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <string>

using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

// Helpers that write level files and look up the result. Positions appear in a file in two ways:
// pieces name a frag number, while ghosts, points, bombs and put pieces give x and y, for which At
// does the arithmetic.
class TRulesLevelTest : public TSampleBoardTest {
public:
    // A level file of that body under the root element with attrs.
    void AddLevel(const std::string& name, const std::string& body, const std::string& attrs = "")
    {
        // The name is stored in lower case because a resource asked for as "Level1.xml" is found
        // under "level1.xml". The CR LF line ends are needed too: a plain file with LF alone is
        // refused.
        host.Resources[AsciiLower(name)] =
            "<?xml version=\"1.0\"?>\r\n<VellomirII_Level" + attrs + ">\r\n" + body + "\r\n</VellomirII_Level>\r\n";
    }
    // The attributes x, y of a file point on frag (row, column).
    static std::string At(int row, int column)
    {
        // Gives a point inside the cell, not its corner. Frag (3, 5) has its anchor at (205, 120),
        // and the result is x 225, y 155, that is 20 to the right and 35 down in a cell of 40 by
        // 40.
        return " x=\"" + std::to_string(5 + 40 * column + 20) + "\" y=\"" + std::to_string(40 * row + 35) + "\"";
    }
    // The extra attributes follow the closing quote of type directly, so they must begin with a
    // space.
    static std::string Piece(int frag, int type, const std::string& extra = "")
    {
        return "<Fishka frag=\"" + std::to_string(frag) + "\" type=\"" + std::to_string(type) + "\"" + extra + "/>";
    }
    // A small level to be the one being played when another fails to load.
    void LoadPlayedLevel()
    {
        // One piece at Frag(2, 5). Tests recognise the played level by this frag, so the files
        // loaded after it use another one where the two must be told apart.
        AddLevel("Played.xml", "<Fishkas>" + Piece(Frag(2, 5), Cell("3")) + "</Fishkas>");
        // A failed ASSERT leaves only this helper; the test that called it runs on.
        ASSERT_TRUE(rules->LoadLevel("Played.xml", true));
        ASSERT_EQ(rules->Level.FragsBusy.size(), 1u);
        // Cleared so that a later check for no calls sees just the load under test.
        host.Calls.clear();
    }
    // Links runs parallel to FragsBusy, so the index of the frag there finds its link. For an
    // index outside the list at() throws instead of reading past it.
    int LinkOf(int f) const { return rules->Level.Links.at(rules->BusyIndex(f)); }
};

} // namespace

TEST_F(TRulesLevelTest, ALevelWithBareLineFeedsIsRefusedAndTheLogSaysWhy)
{
    LoadPlayedLevel();
    const std::string text = "<?xml version=\"1.0\"?>\r\n<VellomirII_Level>\r\n<Fishkas>" + Piece(Frag(4, 4), Cell("3")) +
                             "</Fishkas>\r\n</VellomirII_Level>\r\n";
    std::string lf = text;
    lf.erase(std::remove(lf.begin(), lf.end(), '\r'), lf.end());
    TMemoryStream plain{std::string_view(lf)}, secret;
    // Made from the text with bare line feeds, so its case shows that the rule about line ends
    // holds for plain files and not for enciphered ones.
    CryptStream(plain, secret, LevelKey);
    struct TCase {
        std::string File;
        bool Loads;
        bool Logged;
    } const cases[] = {
        {lf, false, true},                          // refused: the log names the file and its line ends
        {"no markup\nat all\n", false, false},      // not XML as it stands: no such line
        {std::string(secret.View()), true, false},  // enciphered
        {text, true, false},                        // CR LF
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.File);
        host.Resources["level1.xml"] = c.File;
        host.Log.clear();
        // Stays false when LoadLevel throws, so a refusal by exception and one by return value
        // count the same.
        bool loaded = false;
        try {
            loaded = rules->LoadLevel("Level1.xml", true);
        } catch (const QorException&) {
        }
        EXPECT_EQ(loaded, c.Loads);
        // A refused file leaves the piece of the played level at Frag(2, 5); a loaded one puts its
        // own at Frag(4, 4).
        EXPECT_EQ(rules->Level.FragsBusy, std::vector<int32_t>{c.Loads ? Frag(4, 4) : Frag(2, 5)});
        const std::vector<std::string> note = {"The file \"Level1.xml\" ends its lines with LF alone; a plain file must end them with CR LF"};
        // Compares the whole log, so the note must be its one and only line. The message guards
        // against an empty log because a missing note is one of the ways to fail.
        EXPECT_EQ(host.Log == note, c.Logged) << (host.Log.empty() ? "" : host.Log.front());
        // A successful load replaced the played level, and the next case needs it back.
        if (c.Loads)
            LoadPlayedLevel();
    }
}

TEST_F(TRulesLevelTest, AMissingFileChangesNothing)
{
    LoadPlayedLevel();
    // A missing file still returns true, so the return value alone does not tell that a level was
    // loaded.
    EXPECT_TRUE(rules->LoadLevel("Level7.xml", true));
    EXPECT_EQ(rules->Level.FragsBusy.size(), 1u);
    EXPECT_EQ(rules->Fishkas.size(), 1u);
    EXPECT_TRUE(host.Calls.empty());
}

TEST_F(TRulesLevelTest, PiecesBlockedFragsAndLinks)
{
    const int f = Frag(2, 5);
    // The digits of a cell type name its open sides: 2 is right, 4 is left, 1 is up and 3 is down.
    // The first two pieces therefore join. The second entry for Frag(3, 0) repeats a busy frag and
    // is dropped.
    AddLevel("Level1.xml", "<Fishkas>" + Piece(f, Cell("2")) + Piece(f + 1, Cell("4"), " Unhammer=\"yes\"") +
                               // Points up at a piece without a connector there: dropped.
                               Piece(f + 15, Cell("1")) + Piece(Frag(3, 0), 0) + Piece(Frag(3, 0), 0) +
                               Piece(Frag(4, 9), Cell("3"), " Unhammer=\"true\"") + "</Fishkas>",
             " CurrentY=\"200\"");
    ASSERT_TRUE(rules->LoadLevel("Level1.xml", false));
    const TLevel& level = rules->Level;
    EXPECT_EQ(level.CurrentY, 200);
    // In file order and without gaps: the dropped entries leave no trace.
    EXPECT_THAT(level.FragsBusy, ElementsAre(f, f + 1, Frag(3, 0), Frag(4, 9)));
    EXPECT_THAT(level.FishNum, ElementsAre(Cell("2"), Cell("4"), 0, Cell("3")));
    // The four lists share one index. The blocked frag has no piece and so has -1, which is why
    // the fourth entry refers to piece 2.
    EXPECT_THAT(level.FishArrInd, ElementsAre(0, 1, -1, 2));
    // The two touching pieces share the smaller link; the blocked frag is on link 1.
    EXPECT_THAT(level.Links, ElementsAre(1, 1, 1, 2));
    ExpectBusyListsConsistent();
    ASSERT_EQ(rules->Fishkas.size(), 3u);
    // Board pieces lie at their frag's anchor in board coordinates.
    EXPECT_EQ(rules->Fishkas[0].x, 5 + 40 * 5);
    // Row 2 times 40.
    EXPECT_EQ(rules->Fishkas[0].y, 80);
    EXPECT_EQ(rules->Fishkas[0].FishState, fsBoard);
    // The topmost piece's group cannot be hammered; the attribute needs "true".
    EXPECT_TRUE(rules->Fishkas[0].Unhammer);
    // Its own attribute says "yes" and does not count. It is set because the piece shares link 1
    // with the topmost piece.
    EXPECT_TRUE(rules->Fishkas[1].Unhammer);
    // Set by its own attribute: this piece is on link 2, away from the topmost group.
    EXPECT_TRUE(rules->Fishkas[2].Unhammer);
    EXPECT_EQ(rules->Fishkas[1].LevelStartLink, 1);
    EXPECT_EQ(rules->Fishkas[2].LevelStartLink, 2);
    EXPECT_EQ(level.FirstBusyFrag, f);
    // From the top of the first busy row, 2 x 40, to the bottom of the last one, 4 x 40 + 40.
    EXPECT_EQ(level.ScrollMinY, 80);
    EXPECT_EQ(level.ScrollMaxY, 160 + 40);
    EXPECT_EQ(rules->FishkaUnderCursor, -1);
    EXPECT_EQ(host.GetWidgetProperty("WGame_LLevelCount", "Caption"), "0");
}

TEST_F(TRulesLevelTest, StartGroupKeepsItsLinkWhenALaterPieceJoinsIt)
{
    // Pieces 0 and 1 get links 1 and 2; piece 2 joins them under link 1.
    const int f = Frag(2, 3);
    // The order in the file matters: the outer pieces come first and do not touch, so they start
    // as two groups. The piece between them is open to both sides and merges them.
    AddLevel("Level1.xml", "<Fishkas>" + Piece(f, Cell("2")) + Piece(f + 2, Cell("4")) + Piece(f + 1, Cell("24")) +
                               "</Fishkas>");
    ASSERT_TRUE(rules->LoadLevel("Level1.xml", false));
    EXPECT_THAT(rules->Level.Links, ElementsAre(1, 1, 1));
    // The link of the start must follow the merge as well. Otherwise the second piece would keep
    // link 2, a group that no longer exists.
    for (const TFishka& piece : rules->Fishkas) {
        EXPECT_EQ(piece.FishLink, 1);
        EXPECT_EQ(piece.LevelStartLink, 1);
    }
    ExpectBusyListsConsistent();
}

TEST_F(TRulesLevelTest, BeltSequenceWeightsAndChances)
{
    // 999 is not the number of a type, so its weight of 7 must be passed over without harm.
    rules->HelperFishTypes = {Type("Domino1"), 999};
    rules->HelperFishWeights = {4, 7};
    // The sequence mixes a tab with spaces as separators. Three of its four types go to the belt.
    // Among the weights are a type that does not exist, an entry without a weight and one far
    // above the limit.
    AddLevel("Level3.xml",
             "<FishTypeSequence InSteck=\"3\">" + std::to_string(Cell("3")) + "\t" + std::to_string(Cell("13")) + " " +
                 std::to_string(Cell("24")) + " " + std::to_string(Cell("1234")) +
                 "</FishTypeSequence>"
                 "<FishkaWeights><Fish Name=\"13\" Weight=\"5\"/><Fish Name=\"Domino1\" Weight=\"2\"/>"
                 "<Fish Name=\"NoSuchType\" Weight=\"9\"/><Fish Name=\"24\"/><Fish Name=\"34\" Weight=\"999999999\"/>"
                 "</FishkaWeights>"
                 "<Probabilities><FishkaWithBonus>0.25</FishkaWithBonus><QuestFishkaProb>0.5</QuestFishkaProb>"
                 "</Probabilities>",
             " NewFishkaPeriod=\"4000\"");
    host.Now = 1000;
    // The scripted draws are all 0.0, lower than both chances in the file; still, the three belt
    // pieces must come out neither hidden nor with a bonus.
    host.ScriptedRandomReal = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
    rules->Game.CurLevel = 3;
    ASSERT_TRUE(rules->LoadLevel("Level3.xml", true));
    const TLevel& level = rules->Level;
    EXPECT_EQ(level.NewFishkaPeriod, 4000);
    // The time of loading plus the period: 1000 + 4000.
    EXPECT_EQ(rules->Game.NextFishkaTime, 5000);
    // Three belt pieces 80 pixels apart, the last at 795, none quest or bonus.
    ASSERT_EQ(rules->Steck.size(), 3u);
    // Counted back from 795: 795 - 2 x 80.
    EXPECT_EQ(rules->Fishkas[rules->Steck[0]].x, 635);
    EXPECT_EQ(rules->Fishkas[rules->Steck[1]].x, 715);
    EXPECT_EQ(rules->Fishkas[rules->Steck[2]].x, 795);
    for (int p : rules->Steck) {
        EXPECT_FALSE(rules->Fishkas[p].Hiden);
        EXPECT_FALSE(rules->Fishkas[p].BonusFishka);
    }
    // The types dealt to the belt are taken out of the sequence, and the fourth waits for the next
    // new piece.
    EXPECT_THAT(level.FishTypeSequence, ElementsAre(Cell("1234")));
    // Weights x 10; the helper's types overwrite theirs; unknown names change nothing.
    TIntegers expected(rules->Board.CompFishkaTypes.size(), 0);
    expected[Cell("13")] = 50;
    // The helper's weight of 4 gives 40 in place of the 20 from the file's 2.
    expected[Type("Domino1")] = 40;
    // 999999999 times 10 does not fit in 32 bits, so the weight has to be held to the limit.
    expected[Cell("34")] = MaxLevelWeight;
    EXPECT_EQ(level.FishkaWeights, expected);
    EXPECT_DOUBLE_EQ(level.FishkaWithBonus, 0.25);
    EXPECT_DOUBLE_EQ(level.QuestFishkaProb, 0.5);

    // The tutorial never has quest pieces; without weights every weight is 0.
    rules->Game.CurLevel = 0;
    AddLevel("Level0.xml", "<Probabilities><QuestFishkaProb>0.5</QuestFishkaProb></Probabilities>");
    ASSERT_TRUE(rules->LoadLevel("Level0.xml", true));
    // The file asks for 0.5, but in level 0 the value is replaced with -1.
    EXPECT_DOUBLE_EQ(rules->Level.QuestFishkaProb, -1);
    // The helper's weights set above do not show here either, as this file has no element for
    // weights.
    EXPECT_EQ(rules->Level.FishkaWeights, TIntegers(rules->Board.CompFishkaTypes.size(), 0));
}

TEST_F(TRulesLevelTest, ABeltCountFromTheFileNeverOverfillsOrHangs)
{
    std::string sequence;
    for (int i = 0; i < 40; ++i)
        sequence += std::to_string(Cell("13")) + " ";
    // The count is far beyond the 40 types of the sequence. The belt must stop at its own limit,
    // not run on to the number in the file.
    AddLevel("Level2.xml", "<FishTypeSequence InSteck=\"2000000000\">" + sequence + "</FishTypeSequence>");
    ASSERT_TRUE(rules->LoadLevel("Level2.xml", true));
    EXPECT_EQ(rules->Steck.size(), static_cast<size_t>(TQorGameRules::MaxSteckFishkas));
    // There is no piece beyond those on the belt, so none was made and then left over.
    EXPECT_EQ(rules->Fishkas.size(), rules->Steck.size());

    // A sequence shorter than the count stops at its end (there are no weights yet).
    AddLevel("Level2.xml", "<FishTypeSequence InSteck=\"5\">6 6</FishTypeSequence>");
    ASSERT_TRUE(rules->LoadLevel("Level2.xml", true));
    ASSERT_EQ(rules->Steck.size(), 2u);
    // Places are reckoned for the five pieces asked for, the first at 795 - 80 x 4 = 475. The
    // second piece is thus at 555 and does not move up to the end of the belt.
    EXPECT_EQ(rules->Fishkas[rules->Steck[1]].x, 795 - 80 * 3);
}

TEST_F(TRulesLevelTest, ALevelStartsWithTheDropSectionOpen)
{
    // The game played before left its drop section locked (a drop's
    // cool-down still running); a demo, a new game or a loaded game that
    // starts a level next must not refuse its drops.
    rules->Level.DropCooldown = 15000;
    // The lock below ends at 25000, which is 10000 plus the cool-down of 15000, so it is still
    // running when the level is loaded.
    host.Now = host.PrevNow = 10000;
    rules->Level.DropLocked = true;
    rules->Level.DropUnlockTime = 25000;
    host.SetWidgetProperty("WGame_LDropSectionCount", "Visible", "true");
    AddLevel("Level1.xml", "<Fishkas>" + Piece(Frag(2, 5), Cell("3")) + "</Fishkas>");
    ASSERT_TRUE(rules->LoadLevel("Level1.xml", true));
    EXPECT_FALSE(rules->Level.DropLocked);
    EXPECT_EQ(rules->Level.DropUnlockTime, 0);
    EXPECT_EQ(host.GetWidgetProperty("WGame_LDropSectionCount", "Visible"), "false");

    MeasurePieces();
    PlayLevel();
    // Beyond the flags, a real click in the drop section must work: the held piece has to arrive
    // there.
    const int p = Hold("Domino1", Frag(6, 5));
    rules->MouseX = 700;
    rules->MouseY = 450;
    rules->FormMouseDown(true, TMouseButton::mbLeft, 0, 700, 450);
    EXPECT_EQ(rules->Level.FishkaInOtb, p);
}

TEST_F(TRulesLevelTest, GhostPieces)
{
    // The ghost at (3, 5) is open upwards, toward the open lower side of the piece at (2, 5). The
    // second ghost has a point off the board.
    AddLevel("Level4.xml", "<Fishkas>" + Piece(Frag(2, 5), Cell("3")) +
                               "</Fishkas><GhostFishkas><Fishka" + At(3, 5) + " type=\"" +
                               std::to_string(Cell("13")) + "\"/><Fishka x=\"-100\" y=\"-100\" type=\"" +
                               std::to_string(Cell("13")) + "\"/></GhostFishkas>");
    ASSERT_TRUE(rules->LoadLevel("Level4.xml", true));
    const TLevel& level = rules->Level;
    // A ghost is listed twice, here among the ghosts and below among the busy frags, so its frag
    // counts as taken.
    EXPECT_THAT(level.GhostFragsBusy, ElementsAre(Frag(3, 5)));
    EXPECT_THAT(level.GhostFishTypes, ElementsAre(Cell("13")));
    EXPECT_THAT(level.FragsBusy, ElementsAre(Frag(2, 5), Frag(3, 5)));
    ASSERT_EQ(rules->Fishkas.size(), 2u);
    EXPECT_EQ(rules->Fishkas[1].FishState, fsGhost);
    EXPECT_EQ(rules->Fishkas[1].y, 120);
    // A ghost joins the group of the piece it connects to, as an ordinary piece does.
    EXPECT_EQ(LinkOf(Frag(3, 5)), LinkOf(Frag(2, 5)));
    ExpectBusyListsConsistent();
    // The ghost off the board is left out with a line in the log.
    ASSERT_FALSE(host.Log.empty());
    EXPECT_THAT(host.Log.back(), HasSubstr("ghost"));
}

TEST_F(TRulesLevelTest, PicturesMapBossesAndTheirPictures)
{
    // Holds pictures with different z, OnTop and visible values, names that differ only in case,
    // two bosses of which one names no existing picture, and a map whose zeros are empty places.
    AddLevel("Level5.xml",
             "<QuestFishkaPicture>quest.png</QuestFishkaPicture>"
             "<Pictures>"
             "<Picture Name=\"Rock\" x=\"85\" y=\"120\" z=\"0\" OnTop=\"true\"><Image Name=\"rock.png\" t=\"100\"/>"
             "<Image Name=\"rock2.png\" t=\"200\"/></Picture>"
             "<Picture Name=\"Hill\" x=\"0\" y=\"0\" z=\"30\" visible=\"no\"><Image Name=\"Hill.JPG\"/></Picture>"
             "<Picture Name=\"Hidden\" x=\"0\" y=\"0\" z=\"0\" visible=\"false\"><Image Name=\"QUEST.png\"/></Picture>"
             "</Pictures>"
             "<LevelBosses><Boss Picture=\"Rock\"><PlaySoundAndSparkle Period=\"3000\">BossSparkle.ogg"
             "</PlaySoundAndSparkle><Action Prob=\"0.25\" Period=\"5000\"><WeightFog>3</WeightFog>"
             "<WeightGhostFishka>7</WeightGhostFishka></Action></Boss><Boss Picture=\"Nothing\"/></LevelBosses>"
             "<PictureMap x=\"10\" y=\"400\" z=\"0\" OneWidth=\"40\" OneHeight=\"30\"><Images>a.png b.png</Images>"
             "<MapLines><Line>0 2 0 1</Line><Line>1</Line></MapLines></PictureMap>",
             " PlayMusic=\"game2.mo3\"");
    // rock2.png and b.png are not available. Loading them is still tried, and the level loads
    // without them.
    host.AvailablePictures = {{"rock.png", {60, 50}}, {"quest.png", {30, 30}}, {"a.png", {40, 30}}};
    host.PictureSizes["Hill.JPG"] = {800, 600}; // loaded already
    host.Now = 2000;
    ASSERT_TRUE(rules->LoadLevel("Level5.xml", true));
    const TLevel& level = rules->Level;
    // Deepest first, OnTop last (and cleared).
    std::vector<std::string> names;
    for (const TLevelPicture& p : level.Pictures)
        names.push_back(p.Name);
    // The larger z comes first, and pictures with the same z keep the order of the file. Rock has
    // z 0 like several others and stands first in the file, so only OnTop explains its last place.
    // The map pictures are numbered on from the three before them.
    EXPECT_THAT(names, ElementsAre("Hill", "Hidden", "MapPicture3", "MapPicture4", "MapPicture5", "Rock"));
    EXPECT_FALSE(level.Pictures.back().OnTop);
    // Its attribute says "no", which does not hide it; the picture with "false" is hidden.
    EXPECT_TRUE(level.Pictures[0].Visible);
    EXPECT_FALSE(level.Pictures[1].Visible);
    // The time of loading plus 1000, not plus the first frame's own 100.
    EXPECT_EQ(level.Pictures.back().NextFrameTime, 3000);
    EXPECT_THAT(level.Pictures.back().FrameTimes, ElementsAre(100, 200));
    // Map: "0 2 0 1" puts image 2 at x + 40 and image 1 at x + 120; row 1 lies OneHeight lower.
    EXPECT_EQ(level.Pictures[2].x, 50);
    EXPECT_THAT(level.Pictures[2].Images, ElementsAre("b.png"));
    EXPECT_EQ(level.Pictures[3].x, 130);
    EXPECT_EQ(level.Pictures[3].y, 400);
    EXPECT_EQ(level.Pictures[4].y, 430);
    // Names are kept once, ignoring case, and loaded as PNG or JPEG by their ending.
    EXPECT_THAT(level.LevelPictureNames,
                ElementsAre("quest.png", "rock.png", "rock2.png", "Hill.JPG", "b.png", "a.png"));
    EXPECT_THAT(host.CallsStartingWith("Load"),
                ElementsAre("LoadPng quest.png", "LoadPng rock.png", "LoadPng rock2.png", "LoadPng b.png",
                            "LoadPng a.png"));
    // One report for each of the six names, before it is dealt with: 100 x 1 / 6 rounds to 17 and
    // 100 x 5 / 6 to 83. The picture loaded already counts as well.
    EXPECT_THAT(host.Progress, ElementsAre(0, 17, 33, 50, 67, 83));
    EXPECT_THAT(host.CallsStartingWith("ChangeMusic"), ElementsAre("ChangeMusic game2.mo3 1000 1000 0 0"));
    // The boss is placed by its picture; one without a loaded picture is not.
    ASSERT_EQ(level.LevelBosses.size(), 2u);
    // The measures come from the picture at (85, 120) and its loaded size of 60 by 50: the bottom
    // is 120 + 50, and the centre is at 85 + 30 and 120 + 25.
    const TLevelBoss& boss = level.LevelBosses[0];
    EXPECT_EQ(boss.Image, "rock.png");
    EXPECT_EQ(boss.Top, 120);
    EXPECT_EQ(boss.Bottom, 170);
    EXPECT_EQ(boss.CentreX, 115);
    EXPECT_EQ(boss.CentreY, 145);
    EXPECT_EQ(boss.SparkleSound, "BossSparkle.ogg");
    EXPECT_EQ(boss.SparklePeriod, 3000);
    EXPECT_DOUBLE_EQ(boss.Prob, 0.25);
    EXPECT_EQ(boss.ActionPeriod, 5000);
    // The weights have fixed places, whatever the file leaves out: fog is the first and the ghost
    // piece the last of ten, with 0 for those not named.
    EXPECT_THAT(boss.Weights, ElementsAre(3, 0, 0, 0, 0, 0, 0, 0, 0, 7));
    // A boss without an action has a chance of -1 and no weights, and as its picture is not found
    // its height is 0.
    EXPECT_DOUBLE_EQ(level.LevelBosses[1].Prob, -1);
    EXPECT_TRUE(level.LevelBosses[1].Weights.empty());
    EXPECT_EQ(level.LevelBosses[1].Height, 0);

    // The next level frees the pictures it does not use, except permanent ones.
    host.PermanentPictures = {"a.png"};
    host.Calls.clear();
    // Rock.PNG is rock.png of the level before in another spelling, so that picture is kept. a.png
    // stays because it is permanent.
    AddLevel("Level6.xml", "<QuestFishkaPicture>Rock.PNG</QuestFishkaPicture>");
    ASSERT_TRUE(rules->LoadLevel("Level6.xml", true));
    EXPECT_THAT(host.CallsStartingWith("DeletePicture"),
                ElementsAre("DeletePicture quest.png", "DeletePicture rock2.png", "DeletePicture Hill.JPG",
                            "DeletePicture b.png"));
}

TEST_F(TRulesLevelTest, DeeperMapRowsLieCloserTogether)
{
    // The row elements are called L here and Line in the test above; both are read as rows.
    AddLevel("Level8.xml", "<PictureMap x=\"0\" y=\"100\" z=\"-50\" OneWidth=\"40\" OneHeight=\"40\">"
                           "<Images>a.png</Images><MapLines><L>1</L><L>1</L><L>1</L></MapLines></PictureMap>");
    ASSERT_TRUE(rules->LoadLevel("Level8.xml", true));
    ASSERT_EQ(rules->Level.Pictures.size(), 3u);
    EXPECT_EQ(rules->Level.Pictures[0].y, 100);
    // With z at -50 a row lies 20 below the one before, half of OneHeight. At z 0 in the test
    // above the rows are a full OneHeight apart.
    EXPECT_EQ(rules->Level.Pictures[1].y, 120);
    EXPECT_EQ(rules->Level.Pictures[2].y, 140);
    EXPECT_EQ(rules->Level.Pictures[2].z, -50);
}

TEST_F(TRulesLevelTest, LevelEffectsAndSounds)
{
    // The effect file names one picture in two spellings; the list of pictures keeps the first.
    host.EffectFiles["efSparkle.xml"] = {"sparkle.png", "Sparkle.PNG"};
    AddLevel("Level9.xml",
             "<LevelEffects><Effect Name=\"Glow\" Filename=\"efSparkle.xml\" x=\"100\" y=\"300\" Period=\"1500\" "
             "Visible=\"FALSE\" Scrollable=\"0\"/><Other/><SoundEffect Name=\"Wind.ogg\" Period=\"9000\" "
             "WorkPeriod=\"2000\" PausePeriod=\"500\"/><Effect Name=\"Glint\" Filename=\"efSparkle.xml\" x=\"1\" "
             "y=\"2\"/></LevelEffects>");
    host.Now = 700;
    ASSERT_TRUE(rules->LoadLevel("Level9.xml", true));
    ASSERT_EQ(host.Effects.size(), 2u);
    const TEffectRequest& glow = host.Effects[0];
    EXPECT_EQ(glow.Name, "Glow");
    EXPECT_EQ(glow.FileName, "efSparkle.xml");
    EXPECT_EQ(glow.X, 100);
    EXPECT_EQ(glow.Y, 300);
    EXPECT_EQ(glow.StartTime, 700);
    EXPECT_EQ(glow.RepeatPeriod, 1500);
    // "FALSE" is read without regard to case, and "0" below means false too.
    EXPECT_FALSE(glow.Start);
    EXPECT_FALSE(glow.Scrollable);
    ASSERT_TRUE(glow.Clip.has_value());
    // The clip is as wide as the board: 15 columns of 40 from x 5 to 605.
    EXPECT_EQ(*glow.Clip, Rect(5, 5, 605, 490));
    // The second effect leaves out the optional attributes and so shows their defaults: it starts,
    // scrolls with the board and does not repeat.
    EXPECT_TRUE(host.Effects[1].Start);
    EXPECT_TRUE(host.Effects[1].Scrollable);
    EXPECT_EQ(host.Effects[1].RepeatPeriod, 0);
    // Queued for the time of loading, followed by the sound's Period, WorkPeriod and PausePeriod.
    EXPECT_THAT(host.CallsStartingWith("QueueSound"), ElementsAre("QueueSound Wind.ogg 700 repeat 9000 2000 500"));
    EXPECT_THAT(rules->Level.LevelPictureNames, ElementsAre("sparkle.png"));
}

TEST_F(TRulesLevelTest, BonusElementsFromTheFile)
{
    host.AvailablePictures = {{"gate.png", {80, 40}}};
    // The file gives a blocked frag at (3, 6) and a bonus point on the same place. The first
    // DeletePicture point, (210, 230), lies on Gate, which covers x 205 to 285 and y 200 to 240;
    // the second lies on no picture.
    AddLevel("Level10.xml",
             "<Fishkas>" + Piece(Frag(3, 6), 0) + "</Fishkas>"
             "<Pictures><Picture Name=\"Gate\" x=\"205\" y=\"200\" z=\"0\"><Image Name=\"gate.png\"/></Picture>"
             "<Picture Name=\"Bridge\" x=\"0\" y=\"0\" z=\"0\" visible=\"false\"><Image Name=\"gate.png\"/>"
             "</Picture></Pictures>"
             "<BonusElements><BonusElement>"
             "<Points><Point Border=\"" + std::to_string(Cell("3")) + "\"" + At(3, 6) + "/></Points>"
             "<Bombs><Bomb" + At(8, 2) + " r=\"2\" ghost=\"true\" effectname=\"Boom\"/><Bomb x=\"10\" y=\"20\" "
             "r=\"30\" picturebomb=\"true\" bombimage=\"gate.png\"/></Bombs>"
             "<Effects><PlaySound Name=\"LevelDone.ogg\"/></Effects>"
             "<PutFishkas><Fishka" + At(9, 9) + " type=\"" + std::to_string(Cell("24")) + "\" ghost=\"true\"/>"
             "</PutFishkas>"
             "<Pictures><DeletePicture x=\"210\" y=\"230\"/><DeletePicture x=\"700\" y=\"900\"/>"
             "<ShowPicture Name=\"Bridge\"/></Pictures>"
             "</BonusElement><BonusElement/></BonusElements>");
    ASSERT_TRUE(rules->LoadLevel("Level10.xml", true));
    const TLevel& level = rules->Level;
    // The point replaced the blocked frag with its own piece and link.
    ASSERT_EQ(level.BonusPoints.size(), 1u);
    EXPECT_EQ(level.BonusPoints[0].Frag, Frag(3, 6));
    EXPECT_EQ(level.BonusPoints[0].Border, Cell("3"));
    EXPECT_FALSE(level.BonusPoints[0].Done);
    EXPECT_THAT(level.ExemptFrags, ElementsAre(Frag(3, 6)));
    const int entry = rules->BusyIndex(Frag(3, 6));
    ASSERT_GE(entry, 0);
    EXPECT_EQ(level.FishNum[entry], Cell("3"));
    EXPECT_EQ(rules->Fishkas[level.FishArrInd[entry]].FishState, fsBonusPoint);
    ASSERT_EQ(level.BonusElements.size(), 2u);
    const TBonusElement& element = level.BonusElements[0];
    // An element holds indexes into the level's BonusPoints, not the points themselves.
    EXPECT_THAT(element.Points, ElementsAre(0));
    ASSERT_EQ(element.Bombs.size(), 2u);
    EXPECT_EQ(element.Bombs[0].Frag, Frag(8, 2));
    EXPECT_EQ(element.Bombs[0].r, 2);
    EXPECT_TRUE(element.Bombs[0].ghost);
    EXPECT_EQ(element.Bombs[0].effectname, "Boom");
    // A picture bomb is placed by x and y and names an image, unlike the first bomb, which is
    // placed on a frag.
    EXPECT_TRUE(element.Bombs[1].picturebomb);
    EXPECT_EQ(element.Bombs[1].bombimage, "gate.png");
    ASSERT_EQ(element.PutFishkas.size(), 1u);
    EXPECT_EQ(element.PutFishkas[0].Frag, Frag(9, 9));
    EXPECT_TRUE(element.PutFishkas[0].ghost);
    ASSERT_TRUE(element.Effects);
    EXPECT_EQ(element.Effects->Tags.size(), 1u);
    // The picture under the point is found once the pictures are loaded; a
    // point under no picture is logged and left out.
    EXPECT_THAT(element.DeletePictures, ElementsAre("Gate"));
    EXPECT_THAT(element.ShowPictures, ElementsAre("Bridge"));
    EXPECT_THAT(host.Log.back(), HasSubstr("where there is none"));
    // An element without effects has none at all, not an empty script; an empty one would be
    // refused when the file is read.
    EXPECT_FALSE(level.BonusElements[1].Effects);
    ExpectBusyListsConsistent();
}

TEST_F(TRulesLevelTest, AnEncipheredLevelLoadsLikeAPlainOne)
{
    // The two pieces face each other, one open downwards and the other upwards, so a correct load
    // also shows in their shared link.
    AddLevel("Level11.xml", "<Fishkas>" + Piece(Frag(2, 5), Cell("3")) + Piece(Frag(3, 5), Cell("1")) + "</Fishkas>");
    TMemoryStream plain(host.Resources["level11.xml"]);
    TMemoryStream enciphered;
    CryptStream(plain, enciphered, LevelKey);
    // If the result still passed for plain text, the load below would not test the deciphering.
    ASSERT_FALSE(IsPlainText(enciphered));
    host.Resources["level11.xml"] = std::string(enciphered.View());
    ASSERT_TRUE(rules->LoadLevel("Level11.xml", true));
    EXPECT_THAT(rules->Level.FragsBusy, ElementsAre(Frag(2, 5), Frag(3, 5)));
    EXPECT_THAT(rules->Level.Links, ElementsAre(1, 1));
}

TEST_F(TRulesLevelTest, ARootOfAnotherNameGivesAnEmptyLevel)
{
    LoadPlayedLevel();
    // Set by hand as the pictures of the level before, one of them permanent, to see that even an
    // empty level frees what it does not use.
    rules->Level.LevelPictureNames = {"old.png", "kept.png"};
    host.PermanentPictures = {"kept.png"};
    host.Resources["level12.xml"] = "<SomethingElse CurrentY=\"77\"><Fishkas>" + Piece(Frag(2, 2), 3) +
                                    "</Fishkas></SomethingElse>";
    // The root has a CurrentY of 77, which must not be taken from an element of the wrong name.
    // The value from before stays.
    const int32_t y = rules->Level.CurrentY;
    ASSERT_TRUE(rules->LoadLevel("Level12.xml", true));
    EXPECT_TRUE(rules->Level.FragsBusy.empty());
    EXPECT_TRUE(rules->Fishkas.empty());
    EXPECT_EQ(rules->Level.CurrentY, y);
    EXPECT_THAT(host.CallsStartingWith("DeletePicture"), ElementsAre("DeletePicture old.png"));
}

// Every bad file is refused with its message before the level being played
// changes.
TEST_F(TRulesLevelTest, ABadFileIsRefusedAndTheLevelStays)
{
    // Faults that can be found in the file alone, without a board: missing or malformed
    // attributes, positions off the board and types that do not exist or do not fit. Piece(15 *
    // 100, 3), for example, names row 100.
    const struct {
        const char* Name;
        std::string Body;
        // Matched as part of the error text, letter for letter, odd spellings included.
        std::string Message;
    } cases[] = {
        {"ghost without type", "<GhostFishkas><Fishka" + At(5, 5) + "/></GhostFishkas>", "Error in ghost fishkas tags!"},
        {"ghost of a multi-cell type",
         "<GhostFishkas><Fishka" + At(5, 5) + " type=\"" + std::to_string(Type("Domino1")) + "\"/></GhostFishkas>",
         "Error in ghost fishkas tags!"},
        {"piece beyond the board", "<Fishkas>" + Piece(15 * 100, 3) + "</Fishkas>", "Error in <Fishka> tag!"},
        {"piece of no type", "<Fishkas>" + Piece(20, 300) + "</Fishkas>", "Error in <Fishka> tag!"},
        {"piece without frag", "<Fishkas><Fishka type=\"3\"/></Fishkas>", "Error in <Fishka> tag!"},
        {"effect without file",
         "<LevelEffects><Effect Name=\"a\" x=\"1\" y=\"2\"/></LevelEffects>", "Error in LevelEffects tag in Bad.xml"},
        {"effect with a bad Visible",
         "<LevelEffects><Effect Name=\"a\" Filename=\"efSparkle.xml\" x=\"1\" y=\"2\" Visible=\"maybe\"/>"
         "</LevelEffects>",
         "Error in LevelEffects tag in Bad.xml"},
        {"sound without name", "<LevelEffects><SoundEffect Period=\"5\"/></LevelEffects>",
         "Error in LevelEffects tag in Bad.xml"},
        {"point without y", "<BonusElements><BonusElement><Points><Point Border=\"3\" x=\"10\"/></Points>"
                            "</BonusElement></BonusElements>",
         "Error in <Point> tag!"},
        {"point of no cell type", "<BonusElements><BonusElement><Points><Point Border=\"99\"" + At(4, 4) +
                                      "/></Points></BonusElement></BonusElements>",
         "Error in <Point> tag!"},
        {"point off the board", "<BonusElements><BonusElement><Points><Point Border=\"3\" x=\"-50\" y=\"9\"/>"
                                "</Points></BonusElement></BonusElements>",
         "Error in <Point> tag!"},
        {"bomb without r", "<BonusElements><BonusElement><Bombs><Bomb" + At(4, 4) +
                               "/></Bombs></BonusElement></BonusElements>",
         "Error in <Bomb> tag!"},
        {"piece bomb off the board", "<BonusElements><BonusElement><Bombs><Bomb x=\"-9\" y=\"-9\" r=\"2\"/>"
                                     "</Bombs></BonusElement></BonusElements>",
         "Error in <Bomb> tag!"},
        {"put without type", "<BonusElements><BonusElement><PutFishkas><Fishka" + At(4, 4) +
                                 "/></PutFishkas></BonusElement></BonusElements>",
         "Error in PutFishka oo BonusElement!"},
        {"put of the blocked type", "<BonusElements><BonusElement><PutFishkas><Fishka" + At(4, 4) +
                                        " type=\"0\"/></PutFishkas></BonusElement></BonusElements>",
         "Error in PutFishka oo BonusElement!"},
        {"delete picture without x", "<BonusElements><BonusElement><Pictures><DeletePicture y=\"3\"/></Pictures>"
                                     "</BonusElement></BonusElements>",
         "Error in DeletePicture on BonusElement!"},
        {"show picture without name", "<BonusElements><BonusElement><Pictures><ShowPicture/></Pictures>"
                                      "</BonusElement></BonusElements>",
         "Error in DeletePicture on BonusElement!"},
        {"empty script", "<BonusElements><BonusElement><Effects/></BonusElement></BonusElements>",
         "Script does not has tags!"},
        {"start without name", "<BonusElements><BonusElement><Effects><StartEffect/></Effects></BonusElement>"
                               "</BonusElements>",
         "Error in CreateEffect tag in Script!"},
        {"kill wait not an integer", "<BonusElements><BonusElement><Effects><KillEffect Name=\"a\" "
                                     "WaitBeforeKill=\"1.5\"/></Effects></BonusElement></BonusElements>",
         "'1.5' is not a valid integer value"},
        {"map word not an integer", "<PictureMap><Images>a.png</Images><MapLines><L>1 x</L></MapLines></PictureMap>",
         "'x' is not a valid integer value"},
        {"map image that is not there",
         "<PictureMap><Images>a.png</Images><MapLines><L>1 2</L></MapLines></PictureMap>",
         "Error in PictureMap tag in Bad.xml"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        LoadPlayedLevel();
        // The belt sequence before the bad part is valid. If loading had acted on it before the
        // error was found, there would be a second piece.
        AddLevel("Bad.xml", "<FishTypeSequence InSteck=\"1\">3 3</FishTypeSequence>" + c.Body);
        try {
            rules->LoadLevel("Bad.xml", true);
            // Reached only when LoadLevel returns. Without it a bad file that loads would skip the
            // message check unnoticed.
            ADD_FAILURE() << "no error";
        } catch (const std::exception& e) {
            EXPECT_THAT(e.what(), HasSubstr(c.Message));
        }
        EXPECT_THAT(rules->Level.FragsBusy, ElementsAre(Frag(2, 5)));
        EXPECT_EQ(rules->Fishkas.size(), 1u);
        // No calls means that no picture was loaded or freed for the refused file. The message is
        // evaluated only on failure, when the list has a first call.
        EXPECT_TRUE(host.Calls.empty()) << host.Calls.front();
    }

    // A text without any element.
    host.Resources["empty.xml"] = "<?xml version=\"1.0\"?>\r\n";
    try {
        rules->LoadLevel("Empty.xml", true);
        ADD_FAILURE() << "no error";
    } catch (const QorException& e) {
        // The file name and the text are joined without a space, and the whole message is
        // compared.
        EXPECT_STREQ(e.what(), "Empty.xmlXML file does not has tags!");
    }
    EXPECT_EQ(rules->Fishkas.size(), 1u);
}

// Failures that show only while the level is built leave an empty level, not
// half of one.
TEST_F(TRulesLevelTest, AFailureWhileBuildingLeavesAnEmptyLevel)
{
    const std::string t13 = std::to_string(Cell("13"));
    // Faults that depend on something outside the faulty tag: what already lies on the board, or
    // whether an effect file loads. A point may replace a blocked frag, as in
    // BonusElementsFromTheFile, but not a piece.
    const struct {
        const char* Name;
        std::string Body;
        std::string Message;
    } cases[] = {
        {"ghost on a busy frag",
         "<Fishkas>" + Piece(Frag(5, 5), Cell("13")) + "</Fishkas><GhostFishkas><Fishka" + At(5, 5) + " type=\"" +
             t13 + "\"/></GhostFishkas>",
         "GhostFishka On Busy frag!"},
        {"effect file that does not load",
         "<LevelEffects><Effect Name=\"a\" Filename=\"efNothing.xml\" x=\"1\" y=\"2\"/></LevelEffects>",
         "Error in LevelEffects tag in Bad.xml"},
        {"point on a piece",
         "<Fishkas>" + Piece(Frag(5, 5), Cell("13")) + "</Fishkas><BonusElements><BonusElement><Points><Point "
                                                        "Border=\"3\"" + At(5, 5) + "/></Points></BonusElement>"
                                                        "</BonusElements>",
         "Error in <Point> tag!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        LoadPlayedLevel();
        // Stands for the pictures of the played level, whose file names none.
        rules->Level.LevelPictureNames = {"played.png"};
        AddLevel("Bad.xml", "<QuestFishkaPicture>q.png</QuestFishkaPicture>" + c.Body);
        try {
            rules->LoadLevel("Bad.xml", true);
            ADD_FAILURE() << "no error";
        } catch (const std::exception& e) {
            EXPECT_THAT(e.what(), HasSubstr(c.Message));
        }
        // The piece of the played level is gone as well, and so is the one that the bad file
        // placed before the error.
        EXPECT_TRUE(rules->Level.FragsBusy.empty());
        EXPECT_TRUE(rules->Fishkas.empty());
        EXPECT_TRUE(rules->Level.GhostFragsBusy.empty());
        // The pictures of the level before, and those this one named, are
        // freed by the next level.
        EXPECT_THAT(rules->Level.LevelPictureNames, ElementsAre("played.png", "q.png"));
    }
}
