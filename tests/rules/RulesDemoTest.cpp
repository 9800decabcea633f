/*
 * Checks the recording of a game as lines of text and its playback from a file. While a recording
 * runs, events are added to DemoLines with the time since its start, and stopping writes them to
 * Demo.dat. Playback needs a fixed order: LoadGameDemo reads the file, StartDemoClock ties its
 * times to the host's tick, and PlayGameDemo then runs once or twice a frame and plays the lines
 * that are due. The fixture gives each test process its own folder. Further tests cover damaged
 * files, odd lines, a full belt and the wrap of the 32-bit clock.
 */
#include "SampleBoard.h"

#include "foundation/Files.h"
#include "foundation/FileRefusal.h"
#include "foundation/QorException.h"

#include <gmock/gmock.h>

#include <filesystem>
#include <unistd.h>

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

class TRulesDemoTest : public TSampleBoardTest {
public:
    void SetUp() override
    {
        TSampleBoardTest::SetUp();
        folder = (fs::temp_directory_path() / ("qor_demo_" + std::to_string(getpid()))).string();
        fs::create_directories(folder);
        Configure(host, *rules);
    }
    void TearDown() override
    {
        // The form with an error code does not throw, so a failed removal cannot disturb the
        // test's result.
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }

    // Kept apart from SetUp so that a second host and its rules can be given the same conditions
    // for a replay. Picture sizes follow the piece's cells, 40 for each, and all type weights are
    // zero until a test raises the ones it wants drawn.
    void Configure(TFakeGameHost& h, TQorGameRules& r)
    {
        h.Folder = folder + "/";
        for (const TComplexFishkaType& t : r.Board.CompFishkaTypes)
            h.PictureSizes[t.Image] = {t.Width * 40, t.Height * 40};
        h.PictureSizes["quest.png"] = {30, 30};
        r.Level.QuestFishkaPicture = "quest.png";
        r.Level.FishkaWeights.assign(r.Board.CompFishkaTypes.size(), 0);
        r.Game.CursorTool = ctNormal;
        r.Game.BeltGap = 4;
        r.MouseX = 300;
        r.MouseY = 300;
        h.Now = h.PrevNow = 10000;
    }

    std::string DemoPath() const { return folder + "/Demo.dat"; }
    void WriteDemo(const std::string& text) { WriteFileAtomic(DemoPath(), text); }

    // Loads the demo and starts its clock at the host's tick.
    int32_t StartPlayback()
    {
        // The demo has to be loaded before its clock starts. The first frame is played at once, so
        // lines with time 0 are already done when this returns.
        const int32_t level = rules->LoadGameDemo();
        rules->StartDemoClock();
        rules->PlayGameDemo();
        return level;
    }

    // Runs the playback's frames until the given tick.
    void PlayUntil(uint32_t tick, uint32_t step = 1)
    {
        // This is a plain comparison, so nothing runs if the tick is already past, and it cannot
        // carry a test across the clock's wrap. With a larger step the last frame may land beyond
        // the tick.
        while (host.Now < tick) {
            host.Advance(step);
            rules->PlayGameDemo();
        }
    }

    std::string folder;
};

} // namespace

TEST_F(TRulesDemoTest, EventsBecomeLines)
{
    rules->MouseX = 12;
    rules->MouseY = -3;
    rules->Level.SteckIncrement = 2;
    const int p = NewPiece("Corner1", Frag(0, 0), fsBelt);
    // Hiden is what the NewFishkaInSteck line reports as quest="true"; its type and bonus flag are
    // also read from the belt's piece.
    rules->Fishkas[p].Hiden = true;
    rules->Steck = {p};

    // Nothing while no recording runs.
    rules->RecordDemoEvent("<MouseMove>");
    EXPECT_TRUE(rules->DemoLines.empty());

    rules->Game.CurLevel = 7;
    rules->StartDemoRecording();
    host.Now = 10500;
    for (const char* event : {"<MouseMove>", "<MouseLDown>", "<MouseLUp>", "<MouseRDown>", "<MouseRUp>",
                              "<NewFishkaInSteck>", "<MoveSteck>", "<GiveBonus fn=\"4\">", "<Nonsense>"})
        rules->RecordDemoEvent(event);
    EXPECT_THAT(rules->DemoLines,
                ElementsAre("7", "<MouseMove x=\"12\" y=\"-3\" time=\"500\" />",
                            "<MouseLDown x=\"12\" y=\"-3\" time=\"500\" />", "<MouseLUp x=\"12\" y=\"-3\" time=\"500\" />",
                            "<MouseRDown x=\"12\" y=\"-3\" time=\"500\" />", "<MouseRUp x=\"12\" y=\"-3\" time=\"500\" />",
                            "<NewFishkaInSteck time=\"500\" fishtype=\"" + std::to_string(Type("Corner1")) +
                                "\" quest=\"true\" bonus=\"false\"/>",
                            "<MoveSteck time=\"500\" incr=\"2\"/>", "<GiveBonus fn=\"4\">"));
    EXPECT_THAT(host.Log, ElementsAre("No demo event <Nonsense>"));
}

TEST_F(TRulesDemoTest, StoppingSavesARecordingWithEvents)
{
    // Only the level line: no file.
    rules->StartDemoRecording();
    EXPECT_TRUE(rules->StopDemoRecording());
    EXPECT_FALSE(fs::exists(DemoPath()));
    EXPECT_FALSE(rules->DemoRecording);

    rules->Game.CurLevel = 2;
    rules->StartDemoRecording();
    host.Now = 10040;
    rules->RecordDemoEvent("<MouseMove>");
    EXPECT_TRUE(rules->StopDemoRecording());
    // The LevelState line stands second in the file, although DemoLines holds the level number
    // followed directly by the events while the recording runs.
    EXPECT_EQ(ReadFileText(DemoPath()), "2\r\n<LevelState combinations=\"\" current=\"0\" attack=\"10\" magic=\"10\"/>\r\n"
                                        "<MouseMove x=\"300\" y=\"300\" time=\"40\" />\r\n");
    EXPECT_TRUE(rules->DemoLines.empty());
    EXPECT_FALSE(rules->DemoRecording);

    // A recording that cannot be written is logged; the old file stays.
    rules->StartDemoRecording();
    rules->RecordDemoEvent("<MouseLDown>");
    // The new text goes to a .tmp file first. A folder of that name makes this step fail before
    // the old demo is touched, and the recording ends all the same.
    fs::create_directory(DemoPath() + ".tmp");
    EXPECT_FALSE(rules->StopDemoRecording());
    EXPECT_THAT(host.Log.back(), HasSubstr("The demo recording could not be saved. Cannot write the file " +
                                           DemoPath() + ": Is a directory"));
    EXPECT_EQ(ReadFileText(DemoPath()), "2\r\n<LevelState combinations=\"\" current=\"0\" attack=\"10\" magic=\"10\"/>\r\n"
                                        "<MouseMove x=\"300\" y=\"300\" time=\"40\" />\r\n");
    EXPECT_FALSE(rules->DemoRecording);
    // The next recording starts afresh.
    rules->StartDemoRecording();
    EXPECT_THAT(rules->DemoLines, ElementsAre("2"));
}

TEST_F(TRulesDemoTest, PlaybackRebuildsTheRecordedBelt)
{
    for (const char* type : {"1", "13", "24", "Domino1", "Corner1", "Square1"})
        rules->Level.FishkaWeights[Type(type)] = 10;
    rules->Level.QuestFishkaProb = 0.3;
    rules->Level.FishkaWithBonus = 0.3;
    rules->Game.CurLevel = 4;

    // Recording: a frame every 23 ms, a new piece every 391 ms.
    rules->StartDemoRecording();
    for (int frame = 1; frame <= 1200; ++frame) {
        host.Advance(23);
        // The belt moves before a new piece is added, frame by frame. In 1200 frames a piece is
        // offered 70 times, once in 17.
        rules->MoveSteck(host.Now);
        if (frame % 17 == 0)
            rules->NewFishkaInSteck();
    }
    ASSERT_GE(rules->Steck.size(), 10u);
    ASSERT_TRUE(rules->StopDemoRecording());

    TFakeGameHost other;
    other.ResourceFolder = SampleBoardFolder();
    TQorGameRules replay(other);
    ASSERT_TRUE(replay.LoadBoardGeometry("Squares"));
    Configure(other, replay);
    // A quite different clock shows that the recorded times count from the start of the demo and
    // not from the host's zero.
    other.Now = other.PrevNow = 777777;
    // Nothing is drawn at random but the phase.
    replay.Level.QuestFishkaProb = 1;
    replay.Level.FishkaWithBonus = 1;

    EXPECT_EQ(replay.LoadGameDemo(), 4);
    EXPECT_TRUE(replay.DemoPlaying);
    EXPECT_EQ(replay.DemoLine, 1);
    replay.StartDemoClock();
    while (replay.DemoPlaying) {
        other.Advance(23);
        replay.PlayGameDemo();
    }

    ASSERT_EQ(replay.Steck.size(), rules->Steck.size());
    int bonuses = 0;
    for (size_t i = 0; i < rules->Steck.size(); ++i) {
        SCOPED_TRACE(i);
        const TFishka& a = rules->Fishkas[rules->Steck[i]];
        const TFishka& b = replay.Fishkas[replay.Steck[i]];
        EXPECT_EQ(a.FishType, b.FishType);
        EXPECT_EQ(a.Hiden, b.Hiden);
        EXPECT_EQ(a.BonusFishka, b.BonusFishka);
        EXPECT_EQ(b.BonusEffect != nullptr, b.BonusFishka);
        EXPECT_EQ(a.x, b.x);
        EXPECT_EQ(a.y, b.y);
        EXPECT_EQ(b.FishState, fsBelt);
        bonuses += b.BonusFishka;
    }
    EXPECT_GT(bonuses, 0);
    EXPECT_EQ(replay.Level.SteckShift, rules->Level.SteckShift);
    // A replay writes no lines of its own.
    EXPECT_TRUE(replay.DemoLines.size() > 1);
    EXPECT_FALSE(replay.DemoRecording);
}

TEST_F(TRulesDemoTest, PlaybackStartsFromTheRecordedLevelStateAndGivesTheRecordedRewards)
{
    // What the recording began with: the order of the combinations and the
    // one sought, the weapons' counts.
    rules->Game.FishCombinations.resize(3);
    rules->Level.FishCombinationInd = {2, 0, 1};
    rules->Level.CurrentCombination = 1;
    rules->Game.AttackCount = 3;
    rules->Game.MagicCount = 4;
    const int p = NewPiece("1", Frag(0, 0), fsBoard);
    rules->StartDemoRecording();
    host.Now += 40;
    rules->RecordDemoEvent("<MouseMove>");
    rules->GiveBonus(p);
    ASSERT_TRUE(rules->StopDemoRecording());
    const std::string text = ReadFileText(DemoPath());
    ASSERT_THAT(text, HasSubstr("<LevelState combinations=\"2,0,1\" current=\"1\" attack=\"3\" magic=\"4\"/>"));
    // Steps over the 8 characters of reward=" to the single digit behind them, which gives the
    // kind of reward.
    const size_t at = text.find("reward=\"") + 8;
    const int reward = text[at] - '0';

    // Playback in a game that stands elsewhere.
    rules->Level.FishCombinationInd = {0, 1, 2};
    rules->Level.CurrentCombination = 0;
    rules->Game.AttackCount = rules->Game.MagicCount = 0;
    rules->Game.TotalScore = 0;
    rules->LoadGameDemo();
    rules->StartDemoClock();
    rules->PlayGameDemo();
    EXPECT_EQ(rules->Level.FishCombinationInd, (TIntegers{2, 0, 1}));
    EXPECT_EQ(rules->Level.CurrentCombination, 1);
    EXPECT_EQ(rules->Game.AttackCount, 3);
    EXPECT_EQ(rules->Game.MagicCount, 4);
    // The bonus piece's reward is the recorded one, whatever the generator draws.
    for (uint32_t seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
        // The demo is loaded anew for every seed, so each GiveBonus call meets the same recorded
        // reward.
        rules->LoadGameDemo();
        SetRandSeed(seed);
        rules->Game.AttackCount = 3;
        rules->Game.MagicCount = 4;
        rules->Game.TotalScore = 0;
        rules->GiveBonus(p);
        // Works the reward out from what it changed: points mean 0, an attack count gone from 3 to
        // 4 means 1, and what remains is 2. For this the counts and the score are set back before
        // each call.
        const int given = rules->Game.TotalScore != 0 ? 0 : rules->Game.AttackCount == 4 ? 1 : 2;
        EXPECT_EQ(given, reward) << seed;
    }
    rules->DemoPlaying = false;
}

TEST_F(TRulesDemoTest, ALineIsPlayedInTheFirstFrameAtOrAfterItsTime)
{
    WriteDemo("3\r\n<MouseMove x=\"10\" y=\"20\" time=\"0\" />\r\n<MouseLDown x=\"10\" y=\"20\" time=\"40\" />\r\n"
              "<MouseMove x=\"30\" y=\"40\" time=\"100\" />\r\n");
    host.Now = 5000;
    EXPECT_EQ(StartPlayback(), 3);
    EXPECT_EQ(rules->MouseX, 10);
    EXPECT_EQ(rules->DemoLine, 2);
    EXPECT_EQ(rules->DemoNextTime, 40);
    // Times run from the start at 5000, so the click is due at 5040 and the last line at 5100. At
    // 5099 the click is done and the move still waits.
    PlayUntil(5099);
    EXPECT_EQ(rules->MouseX, 10);
    EXPECT_EQ(rules->DemoLine, 3);
    EXPECT_TRUE(rules->DemoPlaying);
    // The recorded click went to the click handler.
    EXPECT_THAT(host.Calls, ElementsAre("InterfaceMouseDown left 0 10,20"));

    // The last line ends the demo and goes back to the title screen.
    host.Calls.clear();
    // A tool other than the normal one shows that the end of the demo resets it.
    rules->Game.CursorTool = ctMagicWand;
    PlayUntil(5100);
    EXPECT_EQ(rules->MouseX, 30);
    EXPECT_EQ(rules->MouseY, 40);
    EXPECT_FALSE(rules->DemoPlaying);
    EXPECT_EQ(rules->Game.ScreenState, ssTitle);
    EXPECT_EQ(rules->Game.CursorTool, ctNormal);
    EXPECT_THAT(host.Calls, ElementsAre("ShowOnly WTitle", "QueueSound SeaShore.ogg 5100 repeat 6000 0 0", "Cursor 1",
                                        "Set WGame_HDemo.Visible = false"));
}

TEST_F(TRulesDemoTest, AFramesClicksArePlayedAfterItsTick)
{
    // A frame's tick writes the belt's lines; the input that follows it
    // writes mouse lines with the same time. Before its own tick a playback
    // frame stops at the first mouse line; after the tick it plays the rest.
    const int p = BeltPiece("Domino1", 500);
    WriteDemo("3\r\n<MoveSteck time=\"0\" incr=\"2\"/>\r\n<MouseMove x=\"10\" y=\"20\" time=\"0\" />\r\n"
              "<MoveSteck time=\"40\" incr=\"1\"/>\r\n<MouseMove x=\"30\" y=\"40\" time=\"40\" />\r\n");
    host.Now = 5000;
    rules->LoadGameDemo();
    rules->StartDemoClock();
    // With true the belt line is played, 500 - 2 = 498, and the mouse line after it stops the
    // frame; a second such call changes nothing. The call without true plays the mouse line but
    // leaves the belt line of time 40, which is not yet due.
    rules->PlayGameDemo(true);
    EXPECT_EQ(rules->Fishkas[p].x, 498);
    EXPECT_EQ(rules->MouseX, 300);
    rules->PlayGameDemo(true);
    EXPECT_EQ(rules->MouseX, 300);
    rules->PlayGameDemo();
    EXPECT_EQ(rules->MouseX, 10);
    EXPECT_EQ(rules->Fishkas[p].x, 498);

    host.Advance(40);
    rules->PlayGameDemo(true);
    EXPECT_EQ(rules->Fishkas[p].x, 497);
    EXPECT_EQ(rules->MouseX, 10);
    rules->PlayGameDemo();
    EXPECT_EQ(rules->MouseX, 30);
    EXPECT_FALSE(rules->DemoPlaying);
}

TEST_F(TRulesDemoTest, AHeldPieceFollowsTheRecordedMouse)
{
    Place("13", Frag(3, 3));
    const int held = Hold("1", Frag(9, 9));
    const TPoint fits = rules->Board.AnchorPoint(Frag(4, 3));
    // Above the piece its bottom would meet the piece's top connector.
    const TPoint away = rules->Board.AnchorPoint(Frag(2, 3));
    // The mouse is aimed 20 right of and below the cell's anchor, because the held piece of 40 by
    // 40 is centred on the mouse. The piece then lands exactly on the anchor.
    WriteDemo("1\n<MouseMove x=\"" + std::to_string(fits.X + 20) + "\" y=\"" + std::to_string(fits.Y + 20) +
              "\" time=\"0\" />\n<MouseMove x=\"" + std::to_string(away.X + 20) + "\" y=\"" +
              std::to_string(away.Y + 20) + "\" time=\"10\" />\n");
    // A border left from an earlier conflict, to show that a fitting place sets it back to -1.
    rules->ConflictBorder = 3;
    StartPlayback();
    EXPECT_EQ(rules->Fishkas[held].x, fits.X);
    EXPECT_EQ(rules->Fishkas[held].y, fits.Y);
    EXPECT_TRUE(rules->Level.HeldFits);
    EXPECT_EQ(rules->HeldFishkaFrags[0], Frag(4, 3));
    EXPECT_EQ(rules->ConflictBorder, -1);
    PlayUntil(10010);
    // The piece follows the mouse to a place where it does not fit, and HeldFits reports that.
    EXPECT_EQ(rules->Fishkas[held].y, away.Y);
    EXPECT_FALSE(rules->Level.HeldFits);
}

TEST_F(TRulesDemoTest, OddLinesAreSkippedOrBounded)
{
    const int p = NewPiece("1", Frag(0, 0), fsBelt);
    rules->Fishkas[p].x = 400;
    rules->Steck = {p};
    // Neither unknown type adds a piece, so the belt keeps the one it had. The huge and the
    // negative belt shift together move it by 2, from 400 to 398, and the mouse is held within
    // 4096 either way.
    WriteDemo("0\n"
              "nonsense\n"
              "<GiveBonus fn=\"0\">\n"
              "<NewFishkaInSteck time=\"0\" fishtype=\"9999\" quest=\"false\" bonus=\"false\"/>\n"
              "<NewFishkaInSteck time=\"0\" fishtype=\"-1\"/>\n"
              "<MoveSteck time=\"0\" incr=\"100000\"/>\n"
              "<MoveSteck incr=\"-5\"/>\n"
              "<MouseMove x=\"-99999999\" y=\"99999999\" />\n"
              "<MouseRUp x=\"1\" y=\"1\" time=\"0\" />\n");
    StartPlayback();
    // Lines without a time are due at once; the rest came at once too.
    EXPECT_FALSE(rules->DemoPlaying);
    EXPECT_EQ(rules->Steck.size(), 1u);
    EXPECT_EQ(rules->Fishkas.size(), 1u);
    EXPECT_EQ(rules->Fishkas[p].x, 398);
    EXPECT_EQ(rules->MouseX, -4096);
    EXPECT_EQ(rules->MouseY, 4096);
    EXPECT_EQ(host.Log.size(), 2u);
}

TEST_F(TRulesDemoTest, AFullBeltTakesNoRecordedPiece)
{
    std::string text = "0\n";
    for (int k = 0; k < 30; ++k)
        text += "<NewFishkaInSteck time=\"0\" fishtype=\"1\" quest=\"false\" bonus=\"false\"/>\n";
    WriteDemo(text);
    StartPlayback();
    // Of the 30 recorded pieces 26 fill the belt, and the other 4 leave a log line each.
    EXPECT_EQ(rules->Steck.size(), 26u);
    EXPECT_EQ(host.Log.size(), 4u);
}

TEST_F(TRulesDemoTest, DemoFilesThatCannotBePlayed)
{
    // Missing, empty, cut short, or of a level the game does not have: an
    // error with the player's words, nothing changes.
    struct TCase {
        const char* Text;
        const char* Error;
        const char* Words;
    };
    const std::string move = "\r\n<MouseMove x=\"1\" y=\"2\" time=\"0\" />";
    // The case with no file must stay first, because it writes nothing and the later cases leave a
    // file behind. Level 21 is refused here while 20 loads further down, so 20 is the highest
    // level accepted.
    for (const TCase& c : std::vector<TCase>{
             {nullptr, "Could not read the demo", "the file cannot be read"},
             {"", "is empty!", "the file is empty"},
             {"1\r\n<MouseMove x=\"1\" y=", "is cut short", "the file is cut short"},
             {"999\r\n", "names level 999", "it names level 999, which this game does not have"},
             {"-5", "names level -5", "level -5"},
             {"21\r\n<MouseMove />\r\n", "names level 21", "level 21"},
             {"one\r\n", "begins with no level number", "the file is damaged"}}) {
        SCOPED_TRACE(c.Text ? c.Text : "(no file)");
        if (c.Text)
            WriteDemo(c.Text);
        // A marker: if it is still there after the refusal, the failed load has not touched the
        // lines held before.
        rules->DemoLines = {"kept"};
        try {
            rules->LoadGameDemo();
            // Unlike FAIL, ADD_FAILURE does not leave the test, so the remaining cases still run.
            ADD_FAILURE() << "loaded";
        } catch (const QorFileRefused& e) {
            EXPECT_THAT(e.what(), HasSubstr(c.Error));
            EXPECT_THAT(e.Words, HasSubstr(c.Words));
        }
        EXPECT_FALSE(rules->DemoPlaying);
        EXPECT_THAT(rules->DemoLines, ElementsAre("kept"));
    }
    // Whole lines, with or without the last line break, play.
    for (const std::string& text : {"1" + move, "1" + move + "\r\n", std::string("20\r\n")}) {
        WriteDemo(text);
        EXPECT_NO_THROW(rules->LoadGameDemo()) << text;
        rules->StopGameDemo();
    }
    // The level line alone: playback ends at once.
    WriteDemo("12");
    EXPECT_EQ(StartPlayback(), 12);
    EXPECT_FALSE(rules->DemoPlaying);
    EXPECT_EQ(rules->Game.ScreenState, ssTitle);
    // A stray call after the end plays nothing.
    rules->PlayGameDemo();
    EXPECT_FALSE(rules->DemoPlaying);
}

TEST(DemoLines, EveryLineEndEndsALine)
{
    struct TCase {
        std::string Text;
        std::vector<std::string> Lines;
    };
    // A carriage return followed by a line feed is one line end, but the reverse order is two and
    // leaves an empty line between them. A line end at the close of the text adds no further line,
    // and empty text gives none.
    for (const TCase& c : std::vector<TCase>{{"", {}},
                                             {"a", {"a"}},
                                             {"a\r\nb\r\n", {"a", "b"}},
                                             {"a\nb", {"a", "b"}},
                                             {"a\rb\r", {"a", "b"}},
                                             {"\r\n\r\n", {"", ""}},
                                             {"a\n\rb", {"a", "", "b"}}})
        EXPECT_EQ(TQorGameRules::SplitDemoLines(c.Text), c.Lines) << c.Text;
}

TEST_F(TRulesDemoTest, TimesRunOnAcrossTheClocksWrap)
{
    // The clock starts 16 ticks before its wrap, so 0x30 comes 16 + 48 = 64 ticks later. A
    // difference taken in unsigned 32-bit arithmetic gives this number although the later tick is
    // the smaller one.
    host.Now = 0xFFFFFFF0u;
    rules->StartDemoRecording();
    for (uint32_t now : {0x10u, 0x30u}) {
        host.Now = now;
        rules->RecordDemoEvent("<MouseMove>");
    }
    EXPECT_EQ(rules->DemoLines.back(), "<MouseMove x=\"300\" y=\"300\" time=\"64\" />");
    ASSERT_TRUE(rules->StopDemoRecording());

    // The first event plays at once, the second 64 ms after the start.
    host.Now = 0xFFFFFFFFu;
    StartPlayback();
    // The start at 0xFFFFFFFF plus 64 wraps to 63, so at 62 the last line is one tick early and at
    // 63 it is due. The clock is set by hand, because PlayUntil would take these small ticks as
    // already past.
    host.Now = 62;
    rules->PlayGameDemo();
    EXPECT_TRUE(rules->DemoPlaying);
    host.Now = 63;
    rules->PlayGameDemo();
    EXPECT_FALSE(rules->DemoPlaying);
}
