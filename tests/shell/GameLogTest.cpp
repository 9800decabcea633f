// The log file and the exception hook.
#include "ShellFixture.h"

namespace {

using GameLogTest = ShellFixture;

// Elapsed time is written as minutes, seconds and milliseconds without padding, and the minutes
// run on past 59 because there is no hours field. The clock is the test platform's tick count, so
// the times are exact.
TEST_F(GameLogTest, LinesCarryTheTimeSinceStartUp)
{
    E().WriteLog("first", TLogSeverity::Information);
    platform.AdvanceTicks(75500);
    E().WriteLog("second", TLogSeverity::Warning);
    // 75500 ms is 1 min 15 s 500 ms. Another 3601007 ms brings the total to 3676507 ms, which is
    // 61 min 16 s 507 ms.
    platform.AdvanceTicks(60 * 60000 + 1007);
    E().WriteLog("third", TLogSeverity::Fault);
    EXPECT_EQ(Lines("Vellomir2.log"),
              (std::vector<std::string>{"{0:0:0} first", "{1:15:500} second", "{61:16:507} third"}));
}

// The severity goes to the watcher, never into the file: a line reads the
// same whatever its severity.
TEST_F(GameLogTest, SeverityGoesToTheWatcherNotIntoTheFile)
{
    std::vector<std::string> seen;
    // The severity is used as an index into the names, so this also fixes the enum's order: fault
    // 0, warning 1, information 2.
    E().LogObserver = [&seen](TLogSeverity severity, const std::string& text, const std::string& fileName) {
        const char* names[] = {"fault", "warning", "information"};
        seen.push_back(std::string(names[static_cast<int>(severity)]) + " " + fileName + ":" + text);
    };
    E().WriteLog("broken", TLogSeverity::Fault);
    E().WriteLog("odd", TLogSeverity::Warning, "debug.log");
    E().WriteLog("fine", TLogSeverity::Information);
    // Building the exception is enough to log it as a fault; it is never thrown.
    QorException raised("Raised!");
    // The watcher gets an empty file name for the default log, although those lines land in
    // Vellomir2.log.
    EXPECT_EQ(seen, (std::vector<std::string>{"fault :broken", "warning debug.log:odd", "information :fine",
                                              "fault :Raised!"}));
    EXPECT_EQ(Lines("Vellomir2.log"),
              (std::vector<std::string>{"{0:0:0} broken", "{0:0:0} fine", "{0:0:0} Raised!"}));
    EXPECT_EQ(Lines("debug.log"), std::vector<std::string>{"{0:0:0} odd"});
}

TEST_F(GameLogTest, NamedLogIsAFileOfItsOwn)
{
    E().WriteLog("rule line", TLogSeverity::Information, "debug.log");
    EXPECT_EQ(Lines("debug.log"), std::vector<std::string>{"{0:0:0} rule line"});
    EXPECT_FALSE(fs::exists(dir / "Vellomir2.log"));
}

TEST_F(GameLogTest, LogEndingWithoutLineBreakGetsOneBeforeTheNextLine)
{
    WriteFile("Vellomir2.log", "old line without end");
    E().WriteLog("new", TLogSeverity::Information);
    // Without the added CR LF the new line would be glued to the old one.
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
    // The engine goes first, so that the test's hook is installed beneath the one the next engine
    // sets. Destroying that engine must bring the test's hook back: "after" then reaches seen and
    // not the log file.
    engine.reset();
    QorLogHook before = SetQorLogHook([&seen](const std::string& text) { seen.push_back(text); });
    MakeEngine();
    engine.reset();
    QorException after("after");
    EXPECT_EQ(seen, std::vector<std::string>{"after"});
    // The test's hook refers to the local seen, so it must be replaced before the test ends.
    SetQorLogHook(before);
    EXPECT_EQ(LogTexts().size(), 2u);
}

TEST_F(GameLogTest, UnwritableLogLosesTheLineQuietly)
{
    // A folder under the log's name makes opening it as a file fail.
    fs::create_directories(dir / "Vellomir2.log");
    EXPECT_NO_THROW(E().WriteLog("lost", TLogSeverity::Fault));
    EXPECT_NO_THROW(QorException("also lost"));
    EXPECT_TRUE(fs::is_directory(dir / "Vellomir2.log"));
}

} // namespace
