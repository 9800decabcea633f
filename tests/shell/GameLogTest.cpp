// The log file and the exception hook.
#include "ShellFixture.h"

namespace {

using GameLogTest = ShellFixture;

TEST_F(GameLogTest, LinesCarryTheTimeSinceStartUp)
{
    E().WriteLog("first");
    platform.AdvanceTicks(75500);
    E().WriteLog("second");
    platform.AdvanceTicks(60 * 60000 + 1007);
    E().WriteLog("third");
    EXPECT_EQ(Lines("Vellomir2.log"),
              (std::vector<std::string>{"{0:0:0} first", "{1:15:500} second", "{61:16:507} third"}));
}

TEST_F(GameLogTest, NamedLogIsAFileOfItsOwn)
{
    E().WriteLog("rule line", "debug.log");
    EXPECT_EQ(Lines("debug.log"), std::vector<std::string>{"{0:0:0} rule line"});
    EXPECT_FALSE(fs::exists(dir / "Vellomir2.log"));
}

TEST_F(GameLogTest, LogEndingWithoutLineBreakGetsOneBeforeTheNextLine)
{
    WriteFile("Vellomir2.log", "old line without end");
    E().WriteLog("new");
    EXPECT_EQ(ReadFile("Vellomir2.log"), "old line without end\r\n{0:0:0} new\r\n");
}

TEST_F(GameLogTest, EveryQorExceptionIsLoggedWhileTheWindowExists)
{
    QorException first("Something failed!");
    EXPECT_EQ(LogTexts(), std::vector<std::string>{"Something failed!"});
    QorException second("Exception error in TQorGameEngine.TickTimer!");
    EXPECT_EQ(LogTexts().size(), 2u);

    // The window gives the hook back when it goes.
    std::vector<std::string> seen;
    engine.reset();
    QorLogHook before = SetQorLogHook([&seen](const std::string& text) { seen.push_back(text); });
    MakeEngine();
    engine.reset();
    QorException after("after");
    EXPECT_EQ(seen, std::vector<std::string>{"after"});
    SetQorLogHook(before);
    EXPECT_EQ(LogTexts().size(), 2u);
}

TEST_F(GameLogTest, UnwritableLogLosesTheLineQuietly)
{
    fs::create_directories(dir / "Vellomir2.log");
    EXPECT_NO_THROW(E().WriteLog("lost"));
    EXPECT_NO_THROW(QorException("also lost"));
    EXPECT_TRUE(fs::is_directory(dir / "Vellomir2.log"));
}

} // namespace
