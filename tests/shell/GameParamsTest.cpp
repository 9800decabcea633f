// The optional game-play parameter file.
#include "ShellFixture.h"

#include "foundation/CUnit.h"

#include <algorithm>

namespace {

using GameParamsTest = ShellFixture;

// Covers each parameter once, on a single line so that the rule about line ends plays no part. The
// second path point has only a1, to show what missing attributes become.
const char* const Sample =
    "<GamePlayParams><BornPeriod>1500</BornPeriod><SuitProb>0.25</SuitProb>"
    "<Acceleration Max=\"3.5\" Step=\"0.5\" SparkleTime=\"200\" SparkleMax=\"4\"/><StopLenta>true</StopLenta>"
    "<ShadowShift x=\"3\" y=\"4\" Alpha=\"90\"/><MapPath><P a1=\"1\" a2=\"2.5\" a3=\"-3\" Color=\"255\" Alpha=\"7\"/>"
    "<P a1=\"4\"/></MapPath><ThiefShift x=\"-5\" y=\"6\"/><Sharper x=\"7\" y=\"8\" Time=\"900\"/>"
    "<TrumpCard x=\"9\" y=\"10\"/></GamePlayParams>";

// What Sample must read as. The second path point is {4, 0, 0, 0, 0}: within a point, absent
// attributes are zero.
TGamePlayParams Expected()
{
    TGamePlayParams p;
    p.BornPeriod = 1500;
    p.SuitProb = 0.25;
    p.AccelerationMax = 3.5;
    p.AccelerationStep = 0.5;
    p.AccelerationSparkleTime = 200;
    p.AccelerationSparkleMax = 4;
    p.StopLenta = true;
    p.ShadowShiftX = 3;
    p.ShadowShiftY = 4;
    p.ShadowAlpha = 90;
    p.MapPath = {{1, 2.5, -3, 255, 7}, {4, 0, 0, 0, 0}};
    p.ThiefShiftX = -5;
    p.ThiefShiftY = 6;
    p.SharperX = 7;
    p.SharperY = 8;
    p.SharperTime = 900;
    p.TrumpCardX = 9;
    p.TrumpCardY = 10;
    return p;
}

TEST_F(GameParamsTest, PlainAndEncipheredFilesReadAlike)
{
    WriteFile("GameParams.xml", Sample);
    E().LoadGamePlayParams(Path("GameParams.xml"));
    EXPECT_EQ(E().GamePlayParams, Expected());

    // Clearing the parameters keeps the first load's values from making the second comparison
    // pass.
    E().GamePlayParams = {};
    TMemoryStream plain{std::string_view(Sample)};
    TMemoryStream secret;
    CryptStream(plain, secret, DataFileKey);
    WriteFile("GameParams.xml", std::string(secret.View()));
    // Makes sure the file really is enciphered; otherwise the second load would only repeat the
    // plain case.
    ASSERT_FALSE(IsPlainText(ReadFile("GameParams.xml")));
    E().LoadGamePlayParams(Path("GameParams.xml"));
    EXPECT_EQ(E().GamePlayParams, Expected());
}

TEST_F(GameParamsTest, AbsentChildrenAndOtherRootsLeaveValuesAlone)
{
    E().GamePlayParams = Expected();
    // Only elements present in the file are assigned, so everything but these two keeps its
    // earlier value. "yes" does not count as true, so StopLenta turns from true to false.
    WriteFile("GameParams.xml", "<GamePlayParams><BornPeriod>20</BornPeriod><StopLenta>yes</StopLenta>"
                                "</GamePlayParams>");
    E().LoadGamePlayParams(Path("GameParams.xml"));
    TGamePlayParams expected = Expected();
    expected.BornPeriod = 20;
    expected.StopLenta = false;
    EXPECT_EQ(E().GamePlayParams, expected);

    // Another root element is ignored without an exception, and so is a missing file below,
    // because the parameters are optional.
    WriteFile("GameParams.xml", "<Other><BornPeriod>30</BornPeriod></Other>");
    E().LoadGamePlayParams(Path("GameParams.xml"));
    EXPECT_EQ(E().GamePlayParams, expected);

    E().LoadGamePlayParams(Path("Missing.xml"));
    EXPECT_EQ(E().GamePlayParams, expected);
}

TEST_F(GameParamsTest, AFileWithBareLineFeedsIsRefusedAndTheLogSaysWhy)
{
    E().GamePlayParams = Expected();
    // The XML itself is well formed; the bare LF line ends alone cause the refusal, and BornPeriod
    // must not become 20.
    WriteFile("GameParams.xml", "<GamePlayParams>\n<BornPeriod>20</BornPeriod>\n</GamePlayParams>\n");
    EXPECT_THROW(E().LoadGamePlayParams(Path("GameParams.xml")), QorException);
    EXPECT_EQ(E().GamePlayParams, Expected());
    const std::vector<std::string> log = LogTexts();
    const std::string note = "The file \"" + Path("GameParams.xml") + "\" ends its lines with LF alone; a plain file must end them with CR LF";
    // The note is searched for anywhere in the log, since the exception writes a line of its own
    // as well.
    EXPECT_NE(std::find(log.begin(), log.end(), note), log.end()) << (log.empty() ? "" : log.front());
}

TEST_F(GameParamsTest, BrokenFilesRaiseAndChangeNothing)
{
    E().GamePlayParams = Expected();
    // The second content has a readable BornPeriod of 1 before the comment that never ends. It
    // must not be applied: a file is taken whole or not at all. The third needs its explicit
    // length to keep the bytes after the NUL.
    for (const std::string& content :
         {std::string(), std::string("<GamePlayParams><BornPeriod>1</BornPeriod><!-- never ended"),
          std::string("\x01\x02\x03 junk \x00 more", 16)}) {
        WriteFile("GameParams.xml", content);
        EXPECT_THROW(E().LoadGamePlayParams(Path("GameParams.xml")), QorException) << content;
        EXPECT_EQ(E().GamePlayParams, Expected());
    }
    // The loop above has already shown that an empty file raises, so this part only fixes the
    // wording, in which the path and the text are joined without a separator.
    WriteFile("GameParams.xml", "");
    try {
        E().LoadGamePlayParams(Path("GameParams.xml"));
    } catch (const QorException& e) {
        EXPECT_EQ(e.what(), Path("GameParams.xml") + "XML file does not has tags!");
    }
}

} // namespace
