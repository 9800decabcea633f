// The high-score table, its file and its windows.
#include "ShellFixture.h"

#include "foundation/CUnit.h"
#include "interface/QorEdit.h"
#include "interface/QorGrid.h"

namespace {

// Shared base for the tests below. Each test drives the methods of E() against one file,
// HighScores.dat, and compares the table, the grid cells, the shown windows, the message boxes or
// the log.
class GameHighScoresTest : public ShellFixture {
protected:
    // Builds the windows and widgets that the button handlers look up, so a test must call it
    // before it uses W<...> or presses a button. The grid's three columns take rank, name and
    // score in that order.
    void LoadHighScoreWindows()
    {
        LoadInterface(Window("WTitle") + Window("WHighScores") +
                      Widget("TQorGrid", "WHighScores", "WHighScores_GHighScores",
                             {{"Width", "300"}, {"Height", "200"}, {"RowsHeight", "20"},
                              {"AddColumns", "Width=\"50\";Width=\"150\";Width=\"100\";"}}) +
                      Window("WClearHighScores") + Window("WGameComplete") +
                      Widget("TQorEdit", "WGameComplete", "WGameComplete_EName", {{"Width", "200"}}));
    }

    // Flattens the grid row by row, so a row takes three consecutive strings: two entries give
    // "1", name, score, "2", name, score.
    std::vector<std::string> GridTexts()
    {
        std::vector<std::string> texts;
        for (const TCell& cell : W<TQorGrid>("WHighScores_GHighScores").Cells)
            texts.push_back(WideToUtf8(cell.Text));
        return texts;
    }

    // The full path, for the methods of E(). WriteFile, ReadFile and Lines take the bare name
    // instead.
    std::string File() const { return Path("HighScores.dat"); }

    // A file of scrambled lines, each given in plain text.
    void WriteScores(const std::vector<std::string>& plainLines)
    {
        std::string text;
        // Each line is scrambled by itself and the line end added afterwards in plain form, so the
        // file can be split into lines before anything is unscrambled.
        for (const std::string& line : plainLines)
            text += ScrambleText(line) + "\r\n";
        WriteFile("HighScores.dat", text);
    }

    // The name goes in raw, without any escaping, so a quote in it would end the attribute early.
    static std::string Line(const std::string& name, const std::string& score)
    {
        return "<High name=\"" + name + "\" score=\"" + score + "\" />";
    }
};

TEST_F(GameHighScoresTest, TableSurvivesTheFileAsScrambledLines)
{
    THighScores scores = {{"Anna", 900}, {"Bo b", 500}, {"Zoë", -3}};
    E().SaveHighScores(File(), scores);
    const std::vector<std::string> lines = Lines("HighScores.dat");
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(UnscrambleText(lines[0]), "<High name=\"Anna\" score=\"900\" />");
    // The name must not be readable in the raw bytes of the file.
    EXPECT_EQ(ReadFile("HighScores.dat").find("Anna"), std::string::npos);
    THighScores back;
    E().LoadHighScores(File(), back);
    EXPECT_EQ(back, scores);
}

TEST_F(GameHighScoresTest, ANameHoldingTheScoreKeySurvivesSavingAndLoading)
{
    // As the fuzzer found it: the third line's name ends in score=" and no
    // score follows it, so the line holds no whole score. It once read as a
    // score of 0 that the next save turned into a line that was dropped.
    WriteScores({"<nna\" score=\"12000\" />", "<High name=\xdf" "Bo\" scoke=\"800\" />",
                 std::string("<High name=\"Play\0\0\0\0score=\"0\" />", 32)});
    // In the lines above, "\xdf" and "Bo" are separate literals because B is a hex digit and would
    // join the escape. The length 32 is given because the four zero bytes would otherwise end the
    // string after Play.
    THighScores scores;
    E().LoadHighScores(File(), scores);
    // The first line has no name key but a whole score, so it loads with an empty name. The second
    // spells the key scoke and the third has no score after its name, so both are dropped.
    const THighScores expected = {{"", 12000}};
    EXPECT_EQ(scores, expected);
    E().SaveHighScores(File(), scores);
    THighScores back;
    E().LoadHighScores(File(), back);
    EXPECT_EQ(back, expected);

    // A player who types such a name keeps the entry too.
    scores = {{"Bo score=", 10}, {"score=", 5}};
    // In the line form, name="Bo score=" score="10" holds the score key twice, the first time
    // where the name ends. A search that stopped at the first match would find no number there.
    E().SaveHighScores(File(), scores);
    E().LoadHighScores(File(), back);
    EXPECT_EQ(back, scores);
}

TEST_F(GameHighScoresTest, NamesWithQuotesAndMarkupCharactersComeBackWhole)
{
    // What players type: quotes, the characters of the line's own markup,
    // text that looks like an entity, letters beyond ASCII.
    const THighScores scores = {{"Jo \"Ace\" B", 90}, {"\"", 80}, {"a<b>&c", 70}, {"&quot;", 60},
                                {"&amp;\"&", 50},    {"Jürgen", 40}, {"name=\" score=\"9\"", 30}};
    // The scores fall from 90 to 30 because loading sorts the table, and the comparison includes
    // the order. "&quot;" must come back as those six characters, not as a quote, and the last
    // name must keep its own score="9" while the entry scores 30.
    E().SaveHighScores(File(), scores);
    THighScores back;
    E().LoadHighScores(File(), back);
    EXPECT_EQ(back, scores);

    // A file written before names kept their quotes reads as it always did.
    WriteScores({Line("Tom & Jerry", "20"), Line("Ann", "10")});
    E().LoadHighScores(File(), back);
    EXPECT_EQ(back, (THighScores{{"Tom & Jerry", 20}, {"Ann", 10}}));
}

TEST_F(GameHighScoresTest, InsertGoesAfterEqualAndHigherScores)
{
    THighScores scores = {{"a", 50}, {"b", 30}, {"c", 30}, {"d", 10}};
    // The result is the zero-based place of the new entry. 30 goes behind a, b and c, at 3; 60
    // goes to the front, at 0; 10 then goes behind d in a table of six, at 6.
    EXPECT_EQ(E().InsertHighScore("new", 30, scores), 3);
    EXPECT_EQ(E().InsertHighScore("top", 60, scores), 0);
    EXPECT_EQ(E().InsertHighScore("low", 10, scores), 6);
    std::vector<std::string> names;
    for (const THighScore& s : scores)
        names.push_back(s.Name);
    EXPECT_EQ(names, (std::vector<std::string>{"top", "a", "b", "c", "new", "d", "low"}));
}

TEST_F(GameHighScoresTest, LoadingStopsAfterTwentyOneEntries)
{
    std::vector<std::string> lines;
    for (int i = 0; i < 25; ++i)
        lines.push_back(Line("p" + std::to_string(i), std::to_string(1000 - i)));
    WriteScores(lines);
    THighScores scores;
    E().LoadHighScores(File(), scores);
    // Entries p0 to p20 remain, with scores 1000 down to 980. The assertion stops the test here if
    // the table is shorter, since the next line reads index 20.
    ASSERT_EQ(scores.size(), 21u);
    EXPECT_EQ(scores[20].Name, "p20");

    E().InsertHighScore("late", 5, scores);
    E().SaveHighScores(File(), scores);
    // Inserting and saving do not cut the table, so 21 entries and the new one give 22 lines. The
    // limit applies on loading, which drops "late" with its score of 5.
    EXPECT_EQ(Lines("HighScores.dat").size(), 22u);
    E().LoadHighScores(File(), scores);
    EXPECT_EQ(scores.size(), 21u);
    EXPECT_EQ(scores.back().Name, "p20");
}

TEST_F(GameHighScoresTest, LinesWithoutAWholeScoreAreDropped)
{
    WriteScores({Line("ok1", "10"), Line("frac", "1.5"), "rubbish", "", Line("", "7"), Line("big", "99999999999"),
                 "<High name=\"noscore\" />", Line("ok2", "-4")});
    THighScores scores;
    E().LoadHighScores(File(), scores);
    // 1.5 is not a whole number and 99999999999 does not fit in 32 bits, so both lines go. An
    // empty name or a negative score is no reason to drop a line.
    EXPECT_EQ(scores, (THighScores{{"ok1", 10}, {"", 7}, {"ok2", -4}}));

    // Unscrambled text, binary junk, LF line ends.
    WriteFile("HighScores.dat", Line("plain", "1") + "\r\n" + std::string("\x00\xff\x01\x02", 4) + "\n" +
                                    ScrambleText(Line("lf", "3")) + "\n");
    E().LoadHighScores(File(), scores);
    // The unscrambled line and the junk are dropped without disturbing the line after them, which
    // ends in a bare LF.
    EXPECT_EQ(scores, (THighScores{{"lf", 3}}));
}

TEST_F(GameHighScoresTest, MissingOrUnreadableFileGivesAnEmptyTable)
{
    // The table starts with an entry so that the test can tell emptying it from leaving it alone.
    THighScores scores = {{"old", 1}};
    E().LoadHighScores(File(), scores);
    EXPECT_TRUE(scores.empty());

    // 2 << 20 is 2097152 bytes, a size that the loader refuses.
    WriteFile("HighScores.dat", std::string(2 << 20, 'x'));
    scores = {{"old", 1}};
    E().LoadHighScores(File(), scores);
    EXPECT_TRUE(scores.empty());
    // The count covers both loads: the missing file is passed over silently, and the refused one
    // logs a single line.
    ASSERT_EQ(LogTexts().size(), 1u);
    EXPECT_EQ(LogTexts()[0].rfind("Can not read the high scores ", 0), 0u);
}

TEST_F(GameHighScoresTest, HighScoreWindowListsRankNameAndScore)
{
    LoadHighScoreWindows();
    // A leftover row, which opening the table must remove before it fills the grid. The second
    // name below holds quotes and a semicolon, which are also the syntax of this cell text, and
    // must still land in one cell.
    W<TQorGrid>("WHighScores_GHighScores").SetAddCells("Text=\"old\";Text=\"x\";Text=\"y\";");
    E().HighScores = {{"Anna", 900}, {"Bo \"B\"; x", 500}};
    E().WTitle_BHighScores_MouseUp();
    EXPECT_EQ(GridTexts(), (std::vector<std::string>{"1", "Anna", "900", "2", "Bo \"B\"; x", "500"}));
    EXPECT_EQ(W<TQorGrid>("WHighScores_GHighScores").DataRowCount(), 2);
}

TEST_F(GameHighScoresTest, FinishedGameEntersTheScoreAndShowsTheTable)
{
    LoadHighScoreWindows();
    E().HighScores = {{"Anna", 900}, {"Bo", 500}};
    E().Game().TotalScore = 700;
    W<TQorEdit>("WGameComplete_EName").SetCaption(u"Ca\"rl\t");
    UI().ShowModal("WGameComplete");
    E().FrameTime = 5000;

    // One press takes the name from the edit box without its tab, inserts 700 between 900 and 500,
    // saves the file, fills the grid, swaps the windows and starts the sound.
    E().WGameComplete_BOk_MouseUp();
    EXPECT_EQ(E().PlayerName, "Ca\"rl");
    EXPECT_EQ(E().HighScores, (THighScores{{"Anna", 900}, {"Ca\"rl", 700}, {"Bo", 500}}));
    THighScores saved;
    E().LoadHighScores(File(), saved);
    EXPECT_EQ(saved, E().HighScores);
    EXPECT_EQ(GridTexts(), (std::vector<std::string>{"1", "Anna", "900", "2", "Ca\"rl", "700", "3", "Bo", "500"}));
    EXPECT_EQ(ShownWindows(), (std::vector<std::string>{"WTitle", "WHighScores"}));
    ASSERT_EQ(E().SoundEffects.size(), 1u);
    EXPECT_EQ(E().SoundEffects[0].Name, "SeaShore.ogg");
    EXPECT_TRUE(E().SoundEffects[0].Repeat);
    EXPECT_EQ(E().SoundEffects[0].Period, 6000);
    // The sound's next time is the FrameTime set above, not that time plus the period.
    EXPECT_EQ(E().SoundEffects[0].NextTime, 5000);

    // An empty name is the default player.
    W<TQorEdit>("WGameComplete_EName").SetCaption(u"");
    E().WGameComplete_BOk_MouseUp();
    EXPECT_EQ(E().PlayerName, "Player");
    // The second press enters another 700, which goes behind the equal score of Ca"rl and so lands
    // at index 2, ahead of Bo.
    EXPECT_EQ(E().HighScores[2].Name, "Player");
}

// A score earned while the file cannot be written stays in the table, the
// player is told so once, and it goes into the file as soon as the file can
// be written: a while later in the frame loop, or when the table is opened.
class InputHighScores : public GameHighScoresTest {};

TEST_F(InputHighScores, AScoreTheFileCannotTakeIsKeptAndWrittenOnceItCan)
{
    // Both ways run in one test on the same fixture, so the file of the first pass is removed and
    // message boxes are counted from a baseline.
    for (const bool byTheTable : {false, true}) {
        SCOPED_TRACE(byTheTable ? "written when the table opens" : "written by the frame loop");
        fs::remove_all(dir / "HighScores.dat");
        const size_t boxes = platform.MessageBoxes().size();
        LoadHighScoreWindows();
        E().HighScores = {{"Anna", 900}};
        // A folder where the file goes: no write can replace it.
        fs::create_directories(dir / "HighScores.dat");
        E().Game().TotalScore = 10;
        E().FrameTime = 1000;
        UI().ShowModal("WGameComplete");
        E().WGameComplete_BOk_MouseUp();
        EXPECT_EQ(E().HighScores, (THighScores{{"Anna", 900}, {"Player", 10}}));
        EXPECT_EQ(GridTexts(), (std::vector<std::string>{"1", "Anna", "900", "2", "Player", "10"}));
        EXPECT_EQ(ShownWindows(), (std::vector<std::string>{"WTitle", "WHighScores"}));
        ASSERT_EQ(platform.MessageBoxes().size(), boxes + 1);
        const std::string box = platform.MessageBoxes().back().Text;
        // rfind with position 0 matches at the very start, so this checks how the text begins.
        EXPECT_EQ(box.rfind("The high scores could not be saved. Cannot write the file " + File(), 0), 0u) << box;
        EXPECT_NE(box.find("Your score of 10 is kept in the table and goes into the file as soon as it can be "
                           "written."),
                  std::string::npos)
            << box;
        // Taken after the failed save, so that whatever that save logged is not counted against
        // the retries.
        const size_t logged = LogTexts().size();

        // While the disk still refuses, the score waits without a new box
        // or log line.
        for (uint32_t t = 2000; t <= 30000; t += 1000)
            E().TickTimer(t);
        // The retries must leave the folder as it is, not clear it out of the way.
        EXPECT_TRUE(fs::is_directory(dir / "HighScores.dat"));
        EXPECT_EQ(platform.MessageBoxes().size(), boxes + 1);
        EXPECT_EQ(LogTexts().size(), logged);

        // From here the path is free. The table pass makes no further tick, so opening the table
        // must do the writing itself; the other pass gets six ticks over five seconds, and a retry
        // must fall among them.
        fs::remove_all(dir / "HighScores.dat");
        if (byTheTable)
            E().WTitle_BHighScores_MouseUp();
        else
            for (uint32_t t = 31000; t <= 36000; t += 1000)
                E().TickTimer(t);
        THighScores saved;
        E().LoadHighScores(File(), saved);
        EXPECT_EQ(saved, (THighScores{{"Anna", 900}, {"Player", 10}}));
        EXPECT_EQ(platform.MessageBoxes().size(), boxes + 1);
    }
}

TEST_F(GameHighScoresTest, AClearingThatCannotDeleteTheFileKeepsTheTable)
{
    LoadHighScoreWindows();
    E().HighScores = {{"Anna", 900}};
    // A folder of that name cannot be removed as a file.
    fs::create_directories(dir / "HighScores.dat" / "inside");
    // The folder holds another one because an empty folder can be deleted by the standard remove
    // calls, and the clearing would then succeed.
    E().WTitle_BHighScores_MouseUp();
    E().WClearHighScores_BOk_MouseUp();
    // The table may be emptied only once the file is gone; otherwise the old scores would return
    // with the next load.
    EXPECT_EQ(E().HighScores, (THighScores{{"Anna", 900}}));
    EXPECT_EQ(GridTexts(), (std::vector<std::string>{"1", "Anna", "900"}));
    ASSERT_EQ(platform.MessageBoxes().size(), 1u);
    EXPECT_NE(platform.MessageBoxes()[0].Text.find("could not be cleared. Cannot delete the file " + File()),
              std::string::npos);
}

TEST_F(GameHighScoresTest, TheTableIsReadSortedAndNamesCutToWhatTheNameBoxTakes)
{
    LoadHighScoreWindows();
    W<TQorEdit>("WGameComplete_EName").MaxLength = 6;
    WriteScores({Line("mid", "5"), Line("low", "-7"), Line("top", "9"), Line("LongerThanSix", "5"),
                 Line("\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", "1")});
    THighScores scores;
    E().LoadHighScores(File(), scores);
    // Equal scores keep their file order, so mid stays ahead of Longer. The limit of 6 counts
    // characters, not bytes: seven two-byte letters are cut to six, which is 12 bytes.
    EXPECT_EQ(scores, (THighScores{{"top", 9}, {"mid", 5}, {"Longer", 5}, {"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", 1}, {"low", -7}}));
}

TEST_F(GameHighScoresTest, ClearingAsksFirstAndThenEmptiesTableFileAndGrid)
{
    LoadHighScoreWindows();
    // With an empty table the button opens no question.
    E().WHighScores_BClear_MouseUp();
    EXPECT_TRUE(ShownWindows().empty()) << "nothing to clear";

    E().HighScores = {{"Anna", 900}};
    // Saved first, so that the file exists and its deletion can be seen below.
    E().SaveHighScores(File(), E().HighScores);
    E().WTitle_BHighScores_MouseUp();
    E().WHighScores_BClear_MouseUp();
    EXPECT_EQ(ShownWindows(), std::vector<std::string>{"WClearHighScores"});

    E().WClearHighScores_BOk_MouseUp();
    EXPECT_TRUE(E().HighScores.empty());
    // Clearing deletes the file itself and does not leave an empty one behind.
    EXPECT_FALSE(fs::exists(File()));
    EXPECT_TRUE(GridTexts().empty());
}

TEST_F(GameHighScoresTest, AfterTheGameCompleteWindowTheTitleAndTableShow)
{
    LoadHighScoreWindows();
    UI().ShowModal("WGameComplete");
    // Set to playing so that the handler's change to ssTitle shows.
    E().Game().ScreenState = ssPlaying;
    E().WAfterGameComplete_BOk_MouseUp();
    EXPECT_EQ(ShownWindows(), (std::vector<std::string>{"WTitle", "WHighScores"}));
    EXPECT_EQ(E().Game().ScreenState, ssTitle);
    ASSERT_EQ(E().SoundEffects.size(), 1u);
    EXPECT_EQ(E().SoundEffects[0].Name, "SeaShore.ogg");
}

} // namespace
