// The language code in the settings store, the language list, the language
// files and the language window's OK.
#include "ShellFixture.h"

#include "interface/QorForm.h"
#include "interface/QorLabel.h"
#include "platform/UserSettings.h"

namespace {

// Must be the same key that LoadReg and SaveLanguageToReg use; with another one the tests would
// prepare and inspect an entry the engine does not touch.
const char* const Key = "Software\\Kestrune\\Vellomir2";

// Runs the engine's language code against a settings file and an lng folder that the tests fill
// themselves, with a small interface in place of the sample one.
class GameLanguageTest : public ShellFixture {
protected:
    // Builds a new store object on settingsPath at each call, so a test holds none of its own
    // while the engine reads or writes the same settings.
    TUserSettings Store() { return TUserSettings(settingsPath); }

    // The language window with its English button, the options window, and
    // a label whose caption the language files translate.
    void LoadLanguageWindow()
    {
        // The English button's Left 30 and Top 40 are the origin from which the list tests count
        // the other buttons' places. The score and level labels are here because switching the
        // language must fill in their figures again.
        LoadInterface(Window("WLanguage") +
                      Widget("TQorRadioButton", "WLanguage", "WLanguage_RBENU",
                             {{"Left", "30"}, {"Top", "40"}, {"Width", "100"}, {"Height", "20"},
                              {"Caption", "English"}, {"RadioGroup", "1"}}) +
                      Window("WOptions") + Window("WTitle") + Widget("TQorLabel", "WTitle", "WTitle_LHello",
                                                                     {{"Caption", "Hello"}}) +
                      Widget("TQorLabel", "WTitle", "WTitle_LBye", {{"Caption", "Bye"}}) +
                      Window("WGame") + Widget("TQorLabel", "WGame", "WGame_LScoreCount") +
                      Widget("TQorLabel", "WGame", "WGame_LLevelCount"));
    }

    // A language file setting captions of the interface.
    void WriteLanguageFile(const std::string& name, const TProps& captions)
    {
        // Object names and captions go into the text unescaped, so they must not contain markup
        // characters. With no captions the result is an empty interface, which is enough for tests
        // that look at the file names alone.
        std::string text = "<QorInterface>";
        for (const auto& [object, caption] : captions)
            text += "<o c=\"TQorLabel\"><p n=\"Name\">" + object + "</p><p n=\"Caption\">" + caption + "</p></o>";
        WriteFile("lng/" + name, text + "</QorInterface>");
    }

    // Gives the stored code as written, in its own letter case, or "(none)" if there is no value:
    // ReadString leaves the preset text alone then. That keeps a missing value apart from an empty
    // one.
    std::string StoredLanguage()
    {
        std::string value = "(none)";
        Store().ReadString(Key, "LangStr", value);
        return value;
    }
};

// Three states of the store give three results: no key leaves the current code, a key without the
// value empties it, and a value is cut to three letters and put in lower case, so "DEUtsch" is
// read as "deu".
TEST_F(GameLanguageTest, CodeComesFromTheSettingsStore)
{
    E().CurrentLanguage = "fra";
    E().LoadReg();
    EXPECT_EQ(E().CurrentLanguage, "fra") << "no key: unchanged";

    Store().CreateKey(Key);
    E().LoadReg();
    EXPECT_EQ(E().CurrentLanguage, "") << "a key without the value";

    Store().WriteString(Key, "LangStr", "DEUtsch");
    E().LoadReg();
    EXPECT_EQ(E().CurrentLanguage, "deu");
}

// A code shorter than three characters creates the key but writes no value, while "DEUX" is stored
// as "DEU". Saving keeps the letter case; lower case comes in when LoadReg reads the code back.
TEST_F(GameLanguageTest, SavingStoresTheFirstThreeCharacters)
{
    E().CurrentLanguage = "ru";
    E().SaveLanguageToReg();
    EXPECT_TRUE(Store().KeyExists(Key));
    EXPECT_EQ(StoredLanguage(), "(none)");

    E().CurrentLanguage = "DEUX";
    E().SaveLanguageToReg();
    EXPECT_EQ(StoredLanguage(), "DEU");
}

TEST_F(GameLanguageTest, UnwritableStoreIsToldOnceAndKeepsTheLanguage)
{
    // A folder where the settings file should be makes reading fail without any change of
    // permissions, which would not stop a privileged user.
    fs::create_directories(settingsPath);
    E().CurrentLanguage = "deu";
    EXPECT_NO_THROW(E().SaveLanguageToReg());
    EXPECT_EQ(E().CurrentLanguage, "deu");
    ASSERT_EQ(platform.MessageBoxes().size(), 1u);
    EXPECT_EQ(platform.MessageBoxes()[0].Text,
              "The choice of language cannot be kept for the next start. Cannot read file " + settingsPath +
                  ": Is a directory. The game keeps this language until it ends.");
    EXPECT_EQ(LogTexts(), std::vector<std::string>{"Exception Error in TQorGameEngine.SaveLanguageToReg. "
                                                   "Cannot read file " + settingsPath + ": Is a directory"});
    // Another language makes this a second, separate failure. The count of message boxes staying
    // at one shows that the engine remembers having told the player.
    E().CurrentLanguage = "enu";
    EXPECT_NO_THROW(E().SaveLanguageToReg());
    EXPECT_EQ(platform.MessageBoxes().size(), 1u) << "told once a run";
}

// ReadRegistryString adds to the string it is given and does not replace it, so a caller who wants
// the bare value must pass an empty one.
TEST_F(GameLanguageTest, RegistryStringIsAppendedWithoutATerminatingZero)
{
    Store().WriteString("Software\\Other", "Site", "https://example.org/");
    std::string value = "x";
    E().ReadRegistryString("Software\\Other", "Site", value);
    EXPECT_EQ(value, "xhttps://example.org/");

    value = "kept";
    E().ReadRegistryString("Software\\Other", "Missing", value);
    E().ReadRegistryString("Software\\None", "Site", value);
    // A missing value, a missing key and a text of 300 characters must all leave the string alone.
    // One check at the end covers the three, because anything read would have been appended to
    // "kept".
    Store().WriteString("Software\\Other", "Long", std::string(300, 'a'));
    E().ReadRegistryString("Software\\Other", "Long", value);
    EXPECT_EQ(value, "kept");
}

TEST_F(GameLanguageTest, ListPlacesButtonsBelowEnglishInOrderOfTheirNumbers)
{
    LoadLanguageWindow();
    // Written out of order, so that the order in the window has to come from the numbers in the
    // names. A file without a number, deu_scn.lng, adds no button, and neither does readme.txt.
    for (const char* name : {"fra_3.lng", "enu_1.lng", "deu_2.lng", "deu_scn.lng", "readme.txt"})
        WriteLanguageFile(name, {});
    E().BuildLanguageList();
    // Rows are 24 apart below English at 40: deu_2 lands at 64 and fra_3 at 88.
    EXPECT_EQ(W("WLanguage_RBDEU").Top, 40 + 24);
    EXPECT_EQ(W("WLanguage_RBFRA").Top, 40 + 48);
    EXPECT_EQ(W("WLanguage_RBDEU").Left, 30);
    EXPECT_EQ(W<TQorRadioButton>("WLanguage_RBDEU").RadioGroup, 1);
    EXPECT_FALSE(W<TQorRadioButton>("WLanguage_RBDEU").Checked);
    EXPECT_EQ(W("WLanguage_RBDEU").GetParent(), UI().FindObject("WLanguage"));
    EXPECT_EQ(UI().FindObject("WLanguage_RBSCN"), nullptr);
    // English, German and French; a button for the scn file or the text file would make it more.
    EXPECT_EQ(W<TQorForm>("WLanguage").Children.size(), 3u);
}

TEST_F(GameLanguageTest, SixthAndSeventhLanguageGoToTheSecondColumn)
{
    LoadLanguageWindow();
    const char* codes[] = {"aaa", "bbb", "ccc", "ddd", "eee", "fff", "ggg"};
    // The seven codes get the numbers 2 to 8, following English with 1.
    for (int i = 0; i < 7; ++i)
        WriteLanguageFile(std::string(codes[i]) + "_" + std::to_string(i + 2) + ".lng", {});
    WriteLanguageFile("enu_1.lng", {});
    WriteLanguageFile("bbb_9.lng", {}); // a second file of a listed code
    E().BuildLanguageList();
    // The first column holds six rows, English at 40 and five more down to 160. The next language
    // starts again at 40, with Left moved from 30 to 230.
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(W(std::string("WLanguage_RB") + AsciiUpper(codes[i])).Top, 40 + 24 * (i + 1)) << codes[i];
        EXPECT_EQ(W(std::string("WLanguage_RB") + AsciiUpper(codes[i])).Left, 30);
    }
    EXPECT_EQ(W("WLanguage_RBFFF").Top, 40);
    EXPECT_EQ(W("WLanguage_RBFFF").Left, 230);
    EXPECT_EQ(W("WLanguage_RBGGG").Top, 64);
    EXPECT_EQ(W("WLanguage_RBGGG").Left, 230);
    // English and seven more: bbb_9.lng repeats a listed code and adds no ninth button.
    EXPECT_EQ(W<TQorForm>("WLanguage").Children.size(), 8u);
}

// With no folder at all the code stays and nothing is stored, unlike a folder that merely lacks
// files for the code, where LoadLanguage falls back to English and stores that.
TEST_F(GameLanguageTest, WithoutLanguageFolderNothingChanges)
{
    LoadLanguageWindow();
    E().CurrentLanguage = "deu";
    E().BuildLanguageList();
    E().LoadLanguage();
    EXPECT_EQ(E().CurrentLanguage, "deu");
    EXPECT_EQ(W<TQorForm>("WLanguage").Children.size(), 1u);
    EXPECT_EQ(StoredLanguage(), "(none)");
}

TEST_F(GameLanguageTest, FilesOfTheCodeApplyInAnyLetterCaseAndTogether)
{
    LoadLanguageWindow();
    WriteLanguageFile("enu_1.lng", {{"WTitle_LHello", "Hello!"}});
    WriteLanguageFile("DEU_2.LNG", {{"WTitle_LHello", "Hallo"}});
    WriteLanguageFile("deu_scn.lng", {{"WTitle_LBye", "Tschuess"}});
    E().BuildLanguageList();
    // Set before the switch to show that LoadLanguage also writes the current score into its
    // label.
    E().Game().TotalScore = 1234;
    E().CurrentLanguage = "deu";
    E().LoadLanguage();
    EXPECT_EQ(Prop("WTitle_LHello", "Caption"), "Hallo");
    EXPECT_EQ(Prop("WTitle_LBye", "Caption"), "Tschuess");
    EXPECT_TRUE(W<TQorRadioButton>("WLanguage_RBDEU").Checked);
    EXPECT_EQ(Prop("WGame_LScoreCount", "Caption"), "1234");

    // Back to English: the German texts go, English ones come.
    E().CurrentLanguage = "enu";
    E().LoadLanguage();
    EXPECT_EQ(Prop("WTitle_LHello", "Caption"), "Hello!");
    // The English file does not mention this label, so "Bye" can come back only if the interface's
    // first captions are restored before a language file is applied.
    EXPECT_EQ(Prop("WTitle_LBye", "Caption"), "Bye");
    EXPECT_TRUE(W<TQorRadioButton>("WLanguage_RBENU").Checked);
    EXPECT_FALSE(W<TQorRadioButton>("WLanguage_RBDEU").Checked);
}

TEST_F(GameLanguageTest, CodeWithoutFilesFallsBackToEnglishAndStoresIt)
{
    LoadLanguageWindow();
    WriteLanguageFile("enu_1.lng", {{"WTitle_LHello", "Hello!"}});
    for (const char* code : {"xyz", ""}) {
        E().CurrentLanguage = code;
        E().LoadLanguage();
        // The fallback sets and stores the code in capitals, and the LoadReg below turns it into
        // "enu". Code that compares language codes must therefore ignore letter case.
        EXPECT_EQ(E().CurrentLanguage, "ENU");
        EXPECT_EQ(StoredLanguage(), "ENU");
        EXPECT_EQ(Prop("WTitle_LHello", "Caption"), "Hello!");
        E().LoadReg();
        EXPECT_EQ(E().CurrentLanguage, "enu");
    }
}

TEST_F(GameLanguageTest, BrokenLanguageFileIsLoggedAndTheOthersApply)
{
    LoadLanguageWindow();
    WriteFile("lng/deu_1.lng", "<QorInterface><o c=\"TQorLabel\"><p n=\"Name\">WTitle_LHello</p>"
                               "<p n=\"NoSuchProperty\">x</p></o></QorInterface>");
    WriteLanguageFile("deu_scn.lng", {{"WTitle_LBye", "Tschuess"}});
    // The length is given explicitly because the first byte is zero; without it the string would
    // end there and the file would be empty.
    WriteFile("lng/deu_2.lng", std::string("\x00\x01<<<", 5));
    E().CurrentLanguage = "deu";
    E().LoadLanguage();
    EXPECT_EQ(Prop("WTitle_LBye", "Caption"), "Tschuess");
    const std::vector<std::string> log = LogTexts();
    ASSERT_FALSE(log.empty());
    EXPECT_NE(log[0].find("deu_1.lng"), std::string::npos) << log[0];
    // A search from position 0 backwards can match only at the start, so this demands that the log
    // lines begin with the message.
    for (const std::string& line : log)
        EXPECT_EQ(line.rfind("Can not apply the language file ", 0), 0u) << line;
}

TEST_F(GameLanguageTest, LanguageWindowOkSwitchesToTheCheckedButton)
{
    LoadLanguageWindow();
    WriteLanguageFile("enu_1.lng", {{"WTitle_LHello", "Hello!"}});
    WriteLanguageFile("deu_2.lng", {{"WTitle_LHello", "Hallo"}});
    E().BuildLanguageList();
    E().CurrentLanguage = "enu";
    E().LoadLanguage();
    E().Game().ScreenState = ssFrozen;
    E().Game().TotalScore = 77;
    E().Game().CurLevel = 5;
    UI().ShowModal("WTitle");
    UI().ShowModal("WLanguage");
    W<TQorRadioButton>("WLanguage_RBDEU").SetChecked(true);
    // Two small areas are put in so that the check below can tell that the handler replaces them
    // with the whole screen.
    E().RedrawRects = {Rect(1, 1, 2, 2), Rect(3, 3, 4, 4)};
    const int32_t frames = E().FrameCount;

    E().WLanguage_BOk_MouseUp();
    // Compared without regard to case, because a code taken from a button's name is in capitals
    // and one read by LoadReg is in small letters.
    EXPECT_TRUE(SameTextAscii(E().CurrentLanguage, "deu"));
    EXPECT_TRUE(SameTextAscii(E().PrevLanguage, "deu")) << "chosen outside the options window";
    EXPECT_EQ(StoredLanguage(), "DEU");
    EXPECT_EQ(Prop("WTitle_LHello", "Caption"), "Hallo");
    EXPECT_EQ(Prop("WGame_LScoreCount", "Caption"), "77");
    EXPECT_EQ(Prop("WGame_LLevelCount", "Caption"), "5");
    EXPECT_EQ(ShownWindows(), std::vector<std::string>{"WTitle"});
    EXPECT_EQ(E().RedrawRects, TRects{WholeScreen});
    // The handler draws one frame itself, so the new texts show without waiting for the main loop.
    EXPECT_EQ(E().FrameCount, frames + 1);

    // Chosen from the title, the language stays when the options window is
    // opened and cancelled later.
    UI().ShowModal("WOptions");
    E().WOptions_BCancel_MouseUp();
    EXPECT_TRUE(SameTextAscii(E().CurrentLanguage, "deu"));
    EXPECT_EQ(Prop("WTitle_LHello", "Caption"), "Hallo");
    EXPECT_EQ(StoredLanguage(), "DEU");
    UI().HideTopModal();

    // Chosen while the options window is open, Cancel there takes it back.
    UI().ShowModal("WOptions");
    UI().ShowModal("WLanguage");
    W<TQorRadioButton>("WLanguage_RBENU").SetChecked(true);
    E().WLanguage_BOk_MouseUp();
    EXPECT_TRUE(SameTextAscii(E().CurrentLanguage, "enu"));
    EXPECT_EQ(Prop("WTitle_LHello", "Caption"), "Hello!");
    // PrevLanguage still holds German, because the OK above was given with the options window open
    // and so did not move it. Cancel goes back to that code, its captions and its stored value.
    E().WOptions_BCancel_MouseUp();
    EXPECT_TRUE(SameTextAscii(E().CurrentLanguage, "deu"));
    EXPECT_EQ(Prop("WTitle_LHello", "Caption"), "Hallo");
    EXPECT_TRUE(SameTextAscii(StoredLanguage(), "deu"));
}

TEST_F(GameLanguageTest, OkWithoutCheckedButtonOrWithTheSameCodeKeepsTheLanguage)
{
    LoadLanguageWindow();
    WriteLanguageFile("deu_2.lng", {{"WTitle_LHello", "Hallo"}});
    E().CurrentLanguage = "deu";
    E().PrevLanguage = "deu";
    UI().ShowModal("WLanguage");
    // BuildLanguageList is not called in this test, so the form's list of children is gathered
    // here by hand.
    W<TQorForm>("WLanguage").CollectChildren();
    E().WLanguage_BOk_MouseUp();
    EXPECT_EQ(E().CurrentLanguage, "deu");
    // With no button checked, OK stores nothing and applies nothing, yet it still closes the
    // window.
    EXPECT_EQ(StoredLanguage(), "(none)");
    EXPECT_TRUE(ShownWindows().empty());
}

TEST_F(GameLanguageTest, FirstCancelAtStartUpKeepsTheStoredLanguage)
{
    LoadLanguageWindow();
    WriteLanguageFile("enu_1.lng", {{"WTitle_LHello", "Hello!"}});
    WriteLanguageFile("deu_2.lng", {{"WTitle_LHello", "Hallo"}});
    Store().WriteString(Key, "LangStr", "deu");
    // These calls stand for a program start, in which the test does not set PrevLanguage itself.
    // They must leave it at the stored code, or the first Cancel would switch the player to
    // another language.
    E().LoadReg();
    E().BuildLanguageList();
    E().LoadLanguage();
    E().LoadReg();
    E().WOptions_BCancel_MouseUp();
    EXPECT_EQ(E().CurrentLanguage, "deu");
    EXPECT_EQ(StoredLanguage(), "deu");
    EXPECT_EQ(Prop("WTitle_LHello", "Caption"), "Hallo");
}

} // namespace
