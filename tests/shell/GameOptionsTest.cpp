// The settings file and the options window's OK and Cancel.
#include "ShellFixture.h"

#include "interface/QorLabel.h"
#include "interface/QorSlider.h"
#include "platform/IniFile.h"

namespace {

// Runs the settings code against an options.cfg in the test's folder and a hand-built options
// window. The tests set engine fields, widgets or the file, call LoadOptions, SaveOptions or a
// button's handler directly, then compare all three. The engine's fields and the file are separate
// states: a change to a field reaches the file only through a save, and a load overwrites the
// fields.
class GameOptionsTest : public ShellFixture {
protected:
    void LoadOptionsWindow()
    {
        // With a maximum of 100 a slider's position equals the volume, so a volume of 30 is
        // expected as position 30.
        const TProps slider = {{"Width", "200"}, {"Height", "20"}, {"Max", "100"}};
        LoadInterface(Window("WOptions") + Widget("TQorCheckBox", "WOptions", "WOptions_CBFullScreen") +
                      Widget("TQorCheckBox", "WOptions", "WOptions_CB32bitColor") +
                      Widget("TQorCheckBox", "WOptions", "WOptions_CBTurnOffHints") +
                      Widget("TQorSlider", "WOptions", "WOptions_SMusicVolume", slider) +
                      Widget("TQorSlider", "WOptions", "WOptions_SSoundVolume", slider));
    }

    // Sets the tick without a click, so nothing else reacts until the test calls the OK or Cancel
    // handler.
    void Check(const std::string& box, bool on) { W<TQorCheckBox>(box).Checked = on; }
};

TEST_F(GameOptionsTest, MissingFileGivesTheDefaultsAndAnExitWritesOnlyTheWrittenKeys)
{
    // A value other than the default shows that loading without a file resets the field to 100
    // instead of leaving it alone.
    E().MusicVolume = 5;
    E().LoadOptions();
    EXPECT_EQ(E().ScreenWidth, 800);
    EXPECT_EQ(E().ScreenHeight, 600);
    EXPECT_EQ(E().BitsPerPixel, 32);
    EXPECT_EQ(E().SoundVolume, 100);
    EXPECT_EQ(E().MusicVolume, 100);
    EXPECT_EQ(E().FullScreenMode, 0);
    EXPECT_EQ(E().WindowModeX, 0);
    EXPECT_EQ(E().WindowModeY, 0);
    EXPECT_EQ(E().TurnOffHint, 0);
    EXPECT_EQ(E().PlayerName, "Player");
    EXPECT_FALSE(E().DebugModeOn());

    E().SaveOptions();
    // The screen size, the window position and the debug mode are read from the file but never
    // added to it by a save. The list is exact, so a new written key must be added here, in order.
    EXPECT_EQ(Lines("options.cfg"),
              (std::vector<std::string>{"[Version]", "Build=105", "", "[Options]", "PlayerName=Player",
                                        "SoundVolume=100", "MusicVolume=100", "FullScreenMode=0", "TurnOffHint=0",
                                        "BitsPerPixel=32"}));
}

TEST_F(GameOptionsTest, SavingKeepsTheKeysTheGameDoesNotWrite)
{
    // WindowModeX, WindowModeY, DebugMode and ScreenWidth stand for what a player adds by hand. A
    // save has to merge into the existing file, as writing it afresh would drop them.
    WriteFile("options.cfg", "; hand-made\r\n[Options]\r\nWindowModeX=120\r\nWindowModeY=80\r\nDebugMode=746\r\n"
                             "ScreenWidth=1024\r\nMusicVolume=40\r\nPlayerName=Anna\r\n");
    E().LoadOptions();
    EXPECT_EQ(E().WindowModeX, 120);
    EXPECT_EQ(E().ScreenWidth, 1024);
    EXPECT_EQ(E().MusicVolume, 40);
    EXPECT_EQ(E().PlayerName, "Anna");
    EXPECT_TRUE(E().DebugModeOn());

    E().SoundVolume = 7;
    E().PlayerName = "Bo";
    E().SaveOptions();
    const TIniFile ini(Path("options.cfg"));
    // The empty default makes a lost key show up as "" instead of passing as a plausible value.
    EXPECT_EQ(ini.ReadString("Options", "WindowModeX", ""), "120");
    EXPECT_EQ(ini.ReadString("Options", "DebugMode", ""), "746");
    EXPECT_EQ(ini.ReadString("Options", "SoundVolume", ""), "7");
    EXPECT_EQ(ini.ReadString("Options", "PlayerName", ""), "Bo");
    // Searching backwards from position 0 can match only at the start, so this checks that the
    // comment is still the first line.
    EXPECT_EQ(ReadFile("options.cfg").rfind("; hand-made\r\n", 0), 0u);
}

TEST_F(GameOptionsTest, BadValuesGiveDefaultsAndVolumesStayInRange)
{
    struct Case {
        std::string file;
        int32_t sound, music, bits;
    };
    // Binary bytes, NULs among them, around a broken section header.
    static const char garbled[] = "\x00\xff\x13[Options\x00SoundVolume=1";
    // Text that is no number, an empty value and one too large for 32 bits give the default, while
    // a volume that is a number is clamped: 250 becomes 100 and -3 becomes 0. The garbled case
    // passes its length explicitly, since its first byte is a NUL and a plain C string would be
    // empty.
    const Case cases[] = {
        {"[Options]\r\nSoundVolume=loud\r\nMusicVolume=\r\nBitsPerPixel=99999999999\r\n", 100, 100, 32},
        {"[Options]\r\nSoundVolume=250\r\nMusicVolume=-3\r\nBitsPerPixel=16\r\n", 100, 0, 16},
        {std::string(garbled, sizeof garbled - 1), 100, 100, 32},
    };
    for (const Case& c : cases) {
        WriteFile("options.cfg", c.file);
        E().LoadOptions();
        EXPECT_EQ(E().SoundVolume, c.sound) << c.file;
        EXPECT_EQ(E().MusicVolume, c.music) << c.file;
        EXPECT_EQ(E().BitsPerPixel, c.bits) << c.file;
    }
}

// A setting of a few values read from a file that holds another is its
// default, not a value the game then keeps and writes back.
TEST_F(GameOptionsTest, ASettingOutsideItsValuesIsItsDefault)
{
    struct Case {
        std::string file;
        int32_t fullScreen, bits, turnOffHint;
    };
    // Unlike volumes, these settings are not clamped to the nearest value: FullScreenMode=7
    // becomes 0, not 1, and BitsPerPixel=15 becomes 32, not 16. The depths accepted here are 16,
    // 24 and 32.
    const Case cases[] = {
        {"[Options]\r\nFullScreenMode=7\r\nBitsPerPixel=15\r\nTurnOffHint=-1\r\n", 0, 32, 0},
        {"[Options]\r\nFullScreenMode=-1\r\nBitsPerPixel=8\r\nTurnOffHint=2\r\n", 0, 32, 0},
        {"[Options]\r\nFullScreenMode=1\r\nBitsPerPixel=16\r\nTurnOffHint=1\r\n", 1, 16, 1},
        {"[Options]\r\nFullScreenMode=0\r\nBitsPerPixel=24\r\nTurnOffHint=0\r\n", 0, 24, 0},
    };
    for (const Case& c : cases) {
        WriteFile("options.cfg", c.file);
        E().LoadOptions();
        EXPECT_EQ(E().FullScreenMode, c.fullScreen) << c.file;
        EXPECT_EQ(E().BitsPerPixel, c.bits) << c.file;
        EXPECT_EQ(E().TurnOffHint, c.turnOffHint) << c.file;
    }
    // The first case holds FullScreenMode=7; after a load and a save the file must hold the 0 that
    // was used.
    WriteFile("options.cfg", cases[0].file);
    E().LoadOptions();
    E().SaveOptions();
    const std::string written = ReadFile("options.cfg");
    EXPECT_NE(written.find("FullScreenMode=0"), std::string::npos) << written;
}

TEST_F(GameOptionsTest, UnwritableFileRaisesAndLogs)
{
    // A folder in the file's place makes the save fail already at reading the old contents, which
    // is why the message speaks of reading.
    fs::create_directories(dir / "options.cfg");
    try {
        E().SaveOptions();
        FAIL() << "no exception";
    } catch (const QorException& e) {
        const std::string told = "The options could not be saved. Cannot read file " + Path("options.cfg") +
                                 ": Is a directory";
        EXPECT_EQ(e.what(), told);
        // The log must hold the complete message once, with no separate line for the inner cause.
        EXPECT_EQ(LogTexts(), std::vector<std::string>{told});
    }
}

TEST_F(GameOptionsTest, CancelShowsTheSavedSettingsAndUndoesSliderChanges)
{
    LoadOptionsWindow();
    WriteFile("options.cfg", "[Options]\r\nFullScreenMode=1\r\nBitsPerPixel=16\r\nMusicVolume=30\r\n"
                             "SoundVolume=60\r\nTurnOffHint=1\r\n");
    E().MusicVolume = 90; // moved, not saved
    // Cancel goes back to the file, not to values remembered when the window opened, so the
    // unsaved 90 becomes 30.
    E().WOptions_BCancel_MouseUp();
    EXPECT_EQ(E().MusicVolume, 30);
    EXPECT_TRUE(W<TQorCheckBox>("WOptions_CBFullScreen").Checked);
    // The colour box is shown only in full screen, and its tick follows the depth: 16 bits leaves
    // it clear.
    EXPECT_TRUE(W<TQorCheckBox>("WOptions_CB32bitColor").Visible);
    EXPECT_FALSE(W<TQorCheckBox>("WOptions_CB32bitColor").Checked);
    EXPECT_TRUE(W<TQorCheckBox>("WOptions_CBTurnOffHints").Checked);
    EXPECT_EQ(W<TQorSlider>("WOptions_SMusicVolume").Position, 30);
    EXPECT_EQ(W<TQorSlider>("WOptions_SSoundVolume").Position, 60);
    ASSERT_FALSE(audio.CallsNamed("SetGlobalVolumes").empty());
    // The audio gets the restored volumes too, music first and sound second; otherwise the player
    // would go on hearing the moved slider's volume.
    EXPECT_EQ(audio.CallsNamed("SetGlobalVolumes").back().Args, (std::vector<int64_t>{30, 60}));

    WriteFile("options.cfg", "[Options]\r\nFullScreenMode=0\r\nBitsPerPixel=32\r\n");
    W<TQorCheckBox>("WOptions_CB32bitColor").Checked = false;
    E().WOptions_BCancel_MouseUp();
    EXPECT_FALSE(W<TQorCheckBox>("WOptions_CBFullScreen").Checked);
    EXPECT_FALSE(W<TQorCheckBox>("WOptions_CB32bitColor").Visible);
    // In window mode the hidden colour box is not refreshed from the file: it stays clear although
    // the depth is 32.
    EXPECT_FALSE(W<TQorCheckBox>("WOptions_CB32bitColor").Checked);
}

TEST_F(GameOptionsTest, OkChangesTheDepthOnlyInFullScreen)
{
    LoadOptionsWindow();
    struct Case {
        int32_t fullScreen, bits;
        bool trueColorBox;
        int32_t bitsAfter;
    };
    // In full screen the box turns 16 into 32 or 32 into 16, but a depth of 24 stays 24 whatever
    // the box says. In window mode the hidden box is ignored, so 16 with a tick stays 16.
    const Case cases[] = {
        {1, 16, true, 32}, {1, 32, false, 16}, {1, 24, false, 24}, {1, 24, true, 24}, {0, 16, true, 16},
        {0, 32, false, 32},
    };
    for (const Case& c : cases) {
        E().FullScreenMode = c.fullScreen;
        E().BitsPerPixel = c.bits;
        // The box agrees with the current mode, so OK has no mode to switch and only the depth
        // rule is tested.
        Check("WOptions_CBFullScreen", c.fullScreen == 1);
        Check("WOptions_CB32bitColor", c.trueColorBox);
        E().WOptions_BOk_MouseUp();
        EXPECT_EQ(E().BitsPerPixel, c.bitsAfter) << c.fullScreen << " " << c.bits;
        EXPECT_EQ(E().FullScreenMode, c.fullScreen);
        // Loading overwrites the field from the file, so the next check proves that OK saved the
        // depth.
        E().LoadOptions();
        EXPECT_EQ(E().BitsPerPixel, c.bitsAfter) << "saved";
    }
}

TEST_F(GameOptionsTest, OkSwitchesTheModeWhenTheBoxDiffers)
{
    LoadOptionsWindow();
    E().FullScreenMode = 0;
    E().BitsPerPixel = 32;
    // The box now differs from the mode, and that difference is what makes OK switch.
    Check("WOptions_CBFullScreen", true);
    E().WOptions_BOk_MouseUp();
    EXPECT_EQ(E().FullScreenMode, 1);
    EXPECT_TRUE(W<TQorCheckBox>("WOptions_CB32bitColor").Visible);
    // The test never ticks this box. The switch fills it from the depth of 32, so that the newly
    // shown box tells the truth.
    EXPECT_TRUE(W<TQorCheckBox>("WOptions_CB32bitColor").Checked);
    E().LoadOptions();
    EXPECT_EQ(E().FullScreenMode, 1);

    Check("WOptions_CBFullScreen", false);
    E().WOptions_BOk_MouseUp();
    EXPECT_EQ(E().FullScreenMode, 0);
    EXPECT_FALSE(W<TQorCheckBox>("WOptions_CB32bitColor").Visible);
    E().LoadOptions();
    EXPECT_EQ(E().FullScreenMode, 0);
}

} // namespace
