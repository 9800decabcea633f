// The sample levels against their difficulty curve, the table of
// data/levels/README.md: each level file must hold its row's figures, and the
// rows must rise from level 1 to level 20.
#include "tools/LevelData.h"

#include "foundation/NumText.h"
#include "foundation/QorException.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>

namespace {

// Reads the difficulty table out of README.md and holds it against the level files. SampleCurve
// loads the text, CurveTable picks out the table lines, Cells splits each one and Number converts
// its figures. The first test compares every row with what ReadLevelFigures finds in that level's
// file, the second checks the rise within the table alone, and the third feeds the reader a small
// level written by hand. Rows are looked up by position, so a row's index must equal its level,
// and the row count is asserted before any indexing.
struct TCurveRow {
    int Level = -1;
    int BeltPeriod = 0;
    int Rows = 0;
    int Bosses = 0;
    double BossActionsPerMinute = 0;
    int BonusElements = 0;
    double BonusChance = -1; // -1: the file does not set it ("-")
    double QuestChance = -1;
};

// Drops the leading pipe and splits at the others, so the line must not be empty; the caller has
// already checked that it starts with "| ". For example, "| 3 | 5000 | - |" gives "3", "5000" and
// "-", and the closing pipe adds no further cell.
std::vector<std::string> Cells(const std::string& line)
{
    std::vector<std::string> cells;
    std::stringstream in(line.substr(1));
    std::string cell;
    while (std::getline(in, cell, '|')) {
        const size_t first = cell.find_first_not_of(' ');
        const size_t last = cell.find_last_not_of(' ');
        // A blank cell is kept as an empty string, so that the cells after it keep their column
        // index.
        cells.push_back(first == std::string::npos ? std::string() : cell.substr(first, last - first + 1));
    }
    return cells;
}

// A dash becomes -1, the mark for a value the level file leaves out. Other text that is no number
// throws, so a typing slip in the table cannot pass as 0.
double Number(const std::string& cell)
{
    if (cell == "-")
        return -1;
    double value = 0;
    if (!TryTextToFloatStrict(cell, value))
        throw StandardException("The curve table holds no number: \"" + cell + "\"");
    return value;
}

// The rows of the curve table: the lines of README.md that begin with "| "
// and a level number.
std::vector<TCurveRow> CurveTable(const std::string& text)
{
    std::vector<TCurveRow> rows;
    std::stringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        // The file is opened in binary mode, so a CR can still end the line here; left in place,
        // it would form an extra cell after the closing pipe.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.rfind("| ", 0) != 0)
            continue;
        const std::vector<std::string> c = Cells(line);
        double level = 0;
        // This passes over the heading and lines of smaller tables. Once a line has nine cells and
        // a numeric first one, a bad figure in it throws instead of being skipped.
        if (c.size() < 9 || !TryTextToFloatStrict(c[0], level))
            continue;
        TCurveRow row;
        row.Level = int(level);
        row.BeltPeriod = int(Number(c[1]));
        row.Rows = int(Number(c[2]));
        row.Bosses = int(Number(c[3]));
        // Cell 4 is passed over; no figure of the row is taken from it.
        row.BossActionsPerMinute = Number(c[5]);
        row.BonusElements = int(Number(c[6]));
        row.BonusChance = Number(c[7]);
        row.QuestChance = Number(c[8]);
        rows.push_back(row);
    }
    return rows;
}

std::vector<TCurveRow> SampleCurve()
{
    // If the file cannot be opened the text is empty and the table has no rows, which the size
    // checks of the tests then report.
    std::ifstream file(SampleLevelFolder() + "/README.md", std::ios::binary);
    return CurveTable(std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()));
}

} // namespace

TEST(LevelCurve, EveryLevelFileHoldsItsRowOfTheCurve)
{
    const std::vector<TCurveRow> curve = SampleCurve();
    ASSERT_EQ(curve.size(), size_t(SampleLevelCount)) << "data/levels/README.md has one row per level";
    for (int level = 0; level < SampleLevelCount; ++level) {
        const TCurveRow& row = curve[level];
        SCOPED_TRACE(SampleLevelFileName(level));
        ASSERT_EQ(row.Level, level) << "the table's rows run from level 0 to 20";
        const TLevelFigures f = ReadLevelFigures(SampleLevelText(level), SampleLevelFileName(level));
        EXPECT_EQ(f.BeltPeriod, row.BeltPeriod) << "belt period";
        EXPECT_EQ(f.Rows, row.Rows) << "rows";
        EXPECT_EQ(int(f.Bosses.size()), row.Bosses) << "bosses";
        // The tolerance is half of the second decimal, so a table figure rounded to two places
        // still matches: 3.333 against 3.33 differs by 0.0033. The chances below are held to three
        // places in the same way.
        EXPECT_NEAR(f.BossActionsPerMinute(), row.BossActionsPerMinute, 0.005) << "boss actions per minute";
        EXPECT_EQ(f.BonusElements, row.BonusElements) << "bonus elements";
        EXPECT_NEAR(f.BonusChance, row.BonusChance, 0.0005) << "bonus piece chance";
        EXPECT_NEAR(f.QuestChance, row.QuestChance, 0.0005) << "quest piece chance";
    }
}

TEST(LevelCurve, TheCurveRisesFromLevelOneToTwenty)
{
    const std::vector<TCurveRow> curve = SampleCurve();
    ASSERT_EQ(curve.size(), size_t(SampleLevelCount));
    EXPECT_GE(curve[0].BeltPeriod, curve[1].BeltPeriod) << "the tutorial's belt is no faster than level 1's";
    // Bosses skip levels, so a boss row is compared with the last row that had one, not with the
    // level before. The pointer stays valid because the curve is not changed during the loop.
    const TCurveRow* lastBoss = nullptr;
    for (int level = 1; level < SampleLevelCount; ++level) {
        const TCurveRow& row = curve[level];
        SCOPED_TRACE("level " + std::to_string(level));
        if (level > 1) {
            const TCurveRow& before = curve[level - 1];
            EXPECT_LT(row.BeltPeriod, before.BeltPeriod) << "the belt runs faster than on the level before";
            EXPECT_GT(row.Rows, before.Rows) << "the board is longer than on the level before";
            // Unlike belt and rows, these three may stay equal from one level to the next. An
            // unset chance counts as -1, so setting one is a rise and dropping it again fails.
            EXPECT_GE(row.BonusElements, before.BonusElements);
            EXPECT_GE(row.BonusChance, before.BonusChance);
            EXPECT_GE(row.QuestChance, before.QuestChance);
        }
        const bool bossLevel = level >= 8 && level % 2 == 0;
        EXPECT_EQ(row.Bosses > 0, bossLevel) << "bosses stand on the even levels from 8";
        if (row.Bosses > 0) {
            if (lastBoss) {
                EXPECT_GT(row.BossActionsPerMinute, lastBoss->BossActionsPerMinute)
                    << "the boss acts more often than that of level " << lastBoss->Level;
            }
            lastBoss = &row;
        }
    }
}

TEST(LevelCurve, TheFiguresAreReadAsTheGameReadsThem)
{
    const std::string level = "<VellomirII_Level NewFishkaPeriod=\"5000\">"
                              "<PictureMap><MapLines><Row>0</Row><Row>1</Row><Row>0</Row></MapLines></PictureMap>"
                              "<LevelBosses><Boss Picture=\"A\"><Action Prob=\"0.5\" Period=\"15000\"/></Boss>"
                              "<Boss Picture=\"B\"/></LevelBosses>"
                              "<BonusElements><BonusElement/><Other/><BonusElement/></BonusElements>"
                              "<FishkaWeights><Fish Name=\"13\" Weight=\"5\"/></FishkaWeights>"
                              "<Probabilities><FishkaWithBonus>0.1</FishkaWithBonus></Probabilities>"
                              "</VellomirII_Level>";
    const TLevelFigures f = ReadLevelFigures(level, "t.xml");
    EXPECT_EQ(f.BeltPeriod, 5000);
    EXPECT_EQ(f.Rows, 3);
    ASSERT_EQ(f.Bosses.size(), 2u);
    // A period of 15000 ms comes round four times a minute, and a probability of 0.5 makes that 4
    // x 0.5 = 2 actions. The second boss adds nothing.
    EXPECT_DOUBLE_EQ(f.BossActionsPerMinute(), 2.0) << "a boss without Action never acts";
    EXPECT_EQ(f.BonusElements, 2);
    EXPECT_DOUBLE_EQ(f.BonusChance, 0.1);
    EXPECT_EQ(f.QuestChance, -1);
    ASSERT_EQ(f.Weights.size(), 1u);
    EXPECT_EQ(f.Weights[0], std::make_pair(std::string("13"), 5));
    for (const char* bad : {"<VellomirII_Level NewFishkaPeriod=\"fast\"/>", "<Level/>"}) {
        try {
            ReadLevelFigures(bad, "bad.xml");
            ADD_FAILURE() << bad;
        } catch (const StandardException& e) {
            EXPECT_NE(std::string(e.what()).find("bad.xml"), std::string::npos) << e.what();
        }
    }
}
