/*
 * Checks settings kept as text: TIniFile reads and rewrites keys of one INI file, and
 * TUserSettings stores values under key paths in a file of its own. Every test gets a fresh folder
 * from SetUp, which TearDown removes. The tests of writing start from raw text, change it through
 * the class and compare the whole file, so a lost comment, a moved line or a changed line end
 * shows. The last test changes environment variables of the whole process and puts them back.
 */
#include "platform/IniFile.h"
#include "platform/UserSettings.h"

#include "foundation/Files.h"
#include "foundation/QorException.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace fs = std::filesystem;

class IniFileTest : public ::testing::Test {
protected:
    // Clears what an aborted run with the same process id may have left. options.cfg is only named
    // here, not created, so a test that writes nothing first works on a missing file.
    void SetUp() override
    {
        dir = fs::temp_directory_path() / ("qor_ini_" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        path = (dir / "options.cfg").string();
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string Text() const
    {
        auto b = ReadWholeFile(path);
        return std::string(b.begin(), b.end());
    }
    fs::path dir;
    std::string path;
};

TEST_F(IniFileTest, MissingFileGivesDefaults)
{
    TIniFile ini(path);
    EXPECT_EQ(ini.ReadInteger("Options", "BitsPerPixel", 32), 32);
    EXPECT_EQ(ini.ReadString("Options", "PlayerName", "Player"), "Player");
    EXPECT_FALSE(ini.Read("Options", "PlayerName"));
    EXPECT_FALSE(ini.SectionExists("Options"));
}

TEST_F(IniFileTest, ReadsIgnoringCaseTrimmingAndUnquoting)
{
    WriteFileAtomic(path, std::string("; settings\r\n"
                                      "[options]\r\n"
                                      "  SoundVolume =  75 \r\n"
                                      "PlayerName=\"  Ann \"\r\n"
                                      "Quoted='x'\r\n"
                                      "Half=\"x\r\n"
                                      "Bad=12abc\r\n"
                                      "Big=99999999999\r\n"
                                      "noequals\r\n"
                                      "[Options]\r\n"
                                      "SoundVolume=10\r\n"
                                      "[Other]\r\n"
                                      "Only=1"));
    TIniFile ini(path);
    EXPECT_EQ(ini.ReadInteger("OPTIONS", "soundvolume", 100), 75); // the first section counts
    EXPECT_EQ(ini.ReadString("Options", "PlayerName", ""), "  Ann ");
    EXPECT_EQ(ini.ReadString("Options", "Quoted", ""), "x");
    // A quote without its partner belongs to the value; only a matching pair around it is removed,
    // and blanks inside the pair stay.
    EXPECT_EQ(ini.ReadString("Options", "Half", ""), "\"x");
    // The whole value has to be a number that fits: 12abc is not read as 12, and 99999999999
    // exceeds 32 bits, so both give the default.
    EXPECT_EQ(ini.ReadInteger("Options", "Bad", 7), 7);
    EXPECT_EQ(ini.ReadInteger("Options", "Big", 7), 7);
    EXPECT_EQ(ini.ReadInteger("other", "only", 0), 1); // last line without a line end
    EXPECT_FALSE(ini.Read("Options", "noequals"));
    EXPECT_FALSE(ini.Read("Options", "Only"));
    EXPECT_TRUE(ini.SectionExists("OTHER"));
}

TEST_F(IniFileTest, WritingOneKeyKeepsEverythingElse)
{
    const std::string original = "; keep me\r\n"
                                 "[Options]\r\n"
                                 "ScreenWidth=1024\r\n"
                                 "SoundVolume=50\r\n"
                                 "\r\n"
                                 "[Version]\r\n"
                                 "Build=104\r\n";
    WriteFileAtomic(path, original);
    TIniFile ini(path);
    // The key is found without regard to case but its line is rewritten with the name passed in,
    // while the section header keeps its spelling.
    ini.WriteInteger("options", "SOUNDVOLUME", 80);
    // A new key goes behind the last key of its section, before the blank line; a new section goes
    // to the end after a blank line.
    ini.WriteString("Options", "PlayerName", "Bob");
    ini.WriteString("Version", "Build", "105");
    ini.WriteString("New", "Key", "v");
    EXPECT_EQ(Text(), "; keep me\r\n"
                      "[Options]\r\n"
                      "ScreenWidth=1024\r\n"
                      "SOUNDVOLUME=80\r\n"
                      "PlayerName=Bob\r\n"
                      "\r\n"
                      "[Version]\r\n"
                      "Build=105\r\n"
                      "\r\n"
                      "[New]\r\n"
                      "Key=v\r\n");
    EXPECT_EQ(ini.ReadInteger("Options", "ScreenWidth", 0), 1024);
    EXPECT_EQ(ini.ReadInteger("Options", "SoundVolume", 0), 80);
    EXPECT_FALSE(fs::exists(path + ".tmp"));
}

TEST_F(IniFileTest, KeepsUnixLineEndsAndStartsNewFilesWithCrLf)
{
    WriteFileAtomic(path, std::string("[A]\nx=1"));
    TIniFile ini(path);
    // The last line has no end yet, so the writer has to add one first, in the file's own LF
    // style; otherwise the line would read x=1y=2.
    ini.WriteString("A", "y", "2");
    EXPECT_EQ(Text(), "[A]\nx=1\ny=2\n");

    TIniFile fresh((dir / "new.ini").string());
    fresh.WriteInteger("Options", "FullScreenMode", 1);
    auto b = ReadWholeFile((dir / "new.ini").string());
    EXPECT_EQ(std::string(b.begin(), b.end()), "[Options]\r\nFullScreenMode=1\r\n");
}

TEST_F(IniFileTest, RefusedWritesLeaveTheFileAlone)
{
    const std::string original = "[Options]\r\nA=1\r\n";
    WriteFileAtomic(path, original);
    TIniFile ini(path);
    // Each of these would read back as something else: the line break would start a second key
    // B=3, the ] would end the section name early, the = would split the key after A, and a blank
    // key would be trimmed to nothing.
    EXPECT_THROW(ini.WriteString("Options", "A", "two\r\nB=3"), StandardException);
    EXPECT_THROW(ini.WriteString("Opt]ions", "A", "1"), StandardException);
    EXPECT_THROW(ini.WriteString("Options", "A=B", "1"), StandardException);
    EXPECT_THROW(ini.WriteString("Options", " ", "1"), StandardException);
    EXPECT_EQ(Text(), original);

    // A file that exists but cannot be read is never replaced.
    fs::create_directories(dir / "folder.ini");
    TIniFile unreadable((dir / "folder.ini").string());
    EXPECT_THROW(unreadable.WriteString("A", "b", "c"), StandardException);
    EXPECT_TRUE(fs::is_directory(dir / "folder.ini"));
    EXPECT_FALSE(unreadable.Read("A", "b"));
}

int Renames = 0;

TEST_F(IniFileTest, SeveralKeysGoInOneWriteAndABadOneWritesNone)
{
    WriteFileAtomic(path, std::string("; mine\r\n[Options]\r\nA=1\r\n"));
    TIniFile ini(path);
    Renames = 0;
    // Adds 1 for a rename and 0 for other steps. The hook outlives the call, so it has to be taken
    // off again or it would count the writes of later tests.
    SetWriteStepHook([](TWriteStep step, const std::string&) { Renames += step == TWriteStep::Rename; });
    ini.WriteValues({{"Version", "Build", "105"}, {"Options", "A", "2"}, {"Options", "B", "3"}});
    SetWriteStepHook(nullptr);
    EXPECT_EQ(Renames, 1);
    EXPECT_EQ(Text(), "; mine\r\n[Options]\r\nA=2\r\nB=3\r\n\r\n[Version]\r\nBuild=105\r\n");

    const std::string before = Text();
    // The first value alone would be fine, but A must stay 2: all values are checked before the
    // file is touched.
    EXPECT_THROW(ini.WriteValues({{"Options", "A", "4"}, {"Options", "B", "x\ny"}}), StandardException);
    EXPECT_EQ(Text(), before);
}

TEST_F(IniFileTest, UserSettingsStoreRoundTrip)
{
    // The folder cfg does not exist yet, so the first write has to create it.
    std::string store = (dir / "cfg" / "settings.ini").string();
    TUserSettings settings(store);
    const std::string key = "Software\\Kestrune\\Vellomir2";
    std::string value = "keep";
    EXPECT_FALSE(settings.KeyExists(key));
    EXPECT_FALSE(settings.ReadString(key, "LangStr", value));
    EXPECT_EQ(value, "keep");

    settings.WriteString(key, "LangStr", "deu");
    EXPECT_TRUE(settings.KeyExists(key));
    EXPECT_TRUE(settings.ReadString(key, "langstr", value));
    EXPECT_EQ(value, "deu");
    settings.CreateKey("Software\\Other");
    EXPECT_TRUE(settings.KeyExists("software\\other"));
    EXPECT_FALSE(settings.ReadString("Software\\Other", "LangStr", value));

    // Made once and used to the end: it has to see values that settings writes after this line, so
    // it may not rely on an old copy.
    TUserSettings again(store);
    EXPECT_TRUE(again.ReadString(key, "LangStr", value));
    EXPECT_EQ(value, "deu");

    // Values come back exactly, also those an INI reader would trim or
    // unquote.
    for (const std::string& exact : {std::string(""), std::string("  padded "), std::string("\"quoted\""),
                                     std::string("'single'"), std::string("a\""), std::string("\tx"),
                                     std::string("http://example.org/a b")}) {
        settings.WriteString(key, "Logo", exact);
        EXPECT_TRUE(again.ReadString(key, "Logo", value));
        EXPECT_EQ(value, exact);
    }
    EXPECT_TRUE(again.ReadString(key, "LangStr", value));
    EXPECT_EQ(value, "deu");
}

TEST_F(IniFileTest, UserSettingsPathFollowsTheConfigFolderUnlessSet)
{
    const char* old = std::getenv("XDG_CONFIG_HOME");
    // Copied at once, because setenv may invalidate the pointer that getenv returned; old itself
    // is only compared with null afterwards.
    std::string saved = old ? old : "";
    setenv("XDG_CONFIG_HOME", "/tmp/cfgtest", 1);
    EXPECT_EQ(UserSettingsPath("Vellomir2"), "/tmp/cfgtest/Vellomir2/settings.ini");
    SetUserSettingsPath(path);
    EXPECT_EQ(UserSettingsPath("Vellomir2"), path);
    SetUserSettingsPath("");
    if (old)
        setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");

    // The data folder likewise, under $HOME/.local/share without the variable.
    const char* data = std::getenv("XDG_DATA_HOME");
    const std::string savedData = data ? data : "";
    setenv("XDG_DATA_HOME", "/tmp/datatest", 1);
    EXPECT_EQ(UserDataFolder("Vellomir2"), "/tmp/datatest/Vellomir2");
    unsetenv("XDG_DATA_HOME");
    if (const char* home = std::getenv("HOME"); home && home[0]) {
        EXPECT_EQ(UserDataFolder("Vellomir2"), std::string(home) + "/.local/share/Vellomir2");
    }
    // No else is needed: if the variable was not set before, unsetenv has already restored that
    // state.
    if (data)
        setenv("XDG_DATA_HOME", savedData.c_str(), 1);
}
