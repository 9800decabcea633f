// The sample interface file against the windows, widgets and handlers the
// game code uses by name, so that the two cannot drift apart.
#include "ShellFixture.h"

#include "interface/QorEdit.h"
#include "interface/QorForm.h"
#include "interface/QorGrid.h"
#include "interface/QorHint.h"
#include "interface/QorLabel.h"
#include "interface/QorSlider.h"

#include <regex>
#include <set>

namespace {

// Seven skill names that NamedWidgets and the handler test splice into widget names: "Luck" gives
// WBetweenLevel_RBLuck and WBetweenLevel_BLuckColor. The spelling must match the interface file
// letter for letter.
const char* const SkillNames[] = {"Luck", "Speed", "Economy", "Mind", "Magic", "Attack", "Defence"};

// The widget classes the tests tell apart. A new value needs its own case in HasKind, which
// otherwise falls through to false for it.
enum class TKind { Form, Label, CheckBox, Radio, Edit, Slider, Grid, Progress, Hint };

struct TNamedWidget {
    std::string Name;
    TKind Kind;
};

// Every window and widget the shell and the rules read, write, show or
// hide by name.
std::vector<TNamedWidget> NamedWidgets()
{
    using enum TKind;
    // The one-off names are written out here; the loops below build the families that follow a
    // pattern. A widget the game starts to use by name is checked only once it is added here or
    // fits one of those patterns.
    std::vector<TNamedWidget> names = {
        {"WTitle", Form}, {"WTitle_BQuit", Label}, {"WTitle_LKestruneLink", Label},
        {"WStartGame", Form}, {"WStartGame_CBNoLose", CheckBox}, {"WStartGame_RBEnchantress", Radio},
        {"WStartGame_RBKnight", Radio}, {"WStartGame_RBGoblin", Radio},
        {"WGame", Form}, {"WGame_BGenerateFish", Label}, {"WGame_BSave", Label}, {"WGame_LAttackCount", Label},
        {"WGame_LDropSectionCount", Label}, {"WGame_LLevel", Label}, {"WGame_LLevelCount", Label},
        {"WGame_LMagicCount", Label}, {"WGame_LScoreCount", Label}, {"WGame_LTutorial", Label},
        {"WGame_Hint1", Hint}, {"WGame_Hint2", Hint}, {"WGame_Hint3", Hint}, {"WGame_Hint4", Hint},
        {"WGame_HDemo", Hint}, {"WGame_HLeftClick", Hint}, {"WGame_HLeftClickToPut", Hint},
        {"WGame_HRightClickToRotateAndPut", Hint}, {"WGame_HFillThisPlace", Hint},
        {"WGameMenu", Form}, {"WQuit_BOk", Label},
        {"WBetweenLevel", Form}, {"WBetweenLevel_HSkill", Hint}, {"WBetweenLevel_LAttackCount", Label},
        {"WBetweenLevel_LMagicCount", Label}, {"WBetweenLevel_LScoreCount", Label},
        {"WBetweenLevel_LSkillCount", Label}, {"WBetweenLevel_LSkillDescription", Label},
        {"WBetweenLevel_LMindAddFishka1", Label}, {"WBetweenLevel_LMindAddFishka2", Label},
        {"WBetweenLevel_LHelper", Label}, {"WResource_LHelper1", Label}, {"WResource_LHelper2", Label},
        {"WResource_LHelper3", Label},
        {"WLoadGame", Form}, {"WLoadGame_ELoadFile", Edit}, {"WLoadGame_GFiles", Grid},
        {"WSaveGame", Form}, {"WSaveGame_ESaveFile", Edit}, {"WSaveGame_GFiles", Grid},
        {"WDelete", Form}, {"WReplace", Form}, {"WClearHighScores", Form},
        {"WOptions", Form}, {"WOptions_CBFullScreen", CheckBox}, {"WOptions_CB32bitColor", CheckBox},
        {"WOptions_CBTurnOffHints", CheckBox}, {"WOptions_SMusicVolume", Slider},
        {"WOptions_SSoundVolume", Slider},
        {"WLanguage", Form}, {"WLanguage_RBENU", Radio},
        {"WHighScores", Form}, {"WHighScores_GHighScores", Grid},
        {"WGameOver", Form}, {"WLevelComplete", Form},
        {"WGameComplete", Form}, {"WGameComplete_EName", Edit}, {"WGameComplete_LYourScoreCount", Label},
        {"WHelp", Form},
        {"WType", Form}, {"WType_LCaption", Label}, {"WType_LArrowDrop", Label}, {"WType_LArrowConveyer", Label},
        {"WGameLoading", Form}, {"WGameLoading_LLoading", Label}, {"WGameLoading_PBGameLoading", Progress},
        {"WLoadLevel", Form}, {"WLoadLevel_LLoadLevelText", Label}, {"WLoadLevel_PBLoadLevel", Progress},
        {"WResource", Form}, {"WResource_LMax", Label}, {"WResource_LMagic4", Label},
        {"WResource_LDropSection", Label}, {"WResource_LLuck4", Label}, {"WResource_LSpeed4", Label},
        {"WResource_LEconomy4", Label}};
    // The loop variable is a std::string, not the array's const char*, because two character
    // pointers cannot be joined with a plus sign. The seven skills give six names apiece, 42 in
    // all.
    for (const std::string skill : SkillNames) {
        names.push_back({"WGame_H" + skill, Hint});
        names.push_back({"WBetweenLevel_L" + skill, Label});
        names.push_back({"WBetweenLevel_RB" + skill, Radio});
        names.push_back({"WBetweenLevel_B" + skill + "Color", Label});
        names.push_back({"WResource_L" + skill, Label});
        names.push_back({"WResource_LHintSkill" + skill, Label});
    }
    // Level numbers start at 1 and carry no leading zero: WBetweenLevel_TFLevel1 up to
    // WBetweenLevel_TFLevel20.
    for (int level = 1; level <= 20; ++level)
        names.push_back({"WBetweenLevel_TFLevel" + std::to_string(level), Label});
    for (int type = 1; type <= 4; ++type)
        names.push_back({"WResource_LType" + std::to_string(type), Label});
    // Helpers count from 1 but their levels from 0, so three helpers with five levels and eight
    // labels a level give 120 names.
    for (int helper = 1; helper <= 3; ++helper)
        for (int level = 0; level <= 4; ++level) {
            // For helper 1 the stem is WResource_LHp1_, which at level 0 leads to
            // WResource_LHp1_Attack0 and WResource_LHp1_LuckName0.
            const std::string stem = "WResource_LHp" + std::to_string(helper) + "_";
            names.push_back({stem + "Attack" + std::to_string(level), Label});
            for (const std::string skill : SkillNames)
                names.push_back({stem + skill + "Name" + std::to_string(level), Label});
        }
    return names;
}

// Tests the class by dynamic_cast, so an object of a class derived from the expected one passes as
// well, and a null object gives false for any kind.
bool HasKind(TQorObject* obj, TKind kind)
{
    switch (kind) {
    case TKind::Form: return dynamic_cast<TQorForm*>(obj) != nullptr;
    case TKind::Label: return dynamic_cast<TQorLabel*>(obj) != nullptr;
    case TKind::CheckBox: return dynamic_cast<TQorCheckBox*>(obj) != nullptr;
    case TKind::Radio: return dynamic_cast<TQorRadioButton*>(obj) != nullptr;
    case TKind::Edit: return dynamic_cast<TQorEdit*>(obj) != nullptr;
    case TKind::Slider: return dynamic_cast<TQorSlider*>(obj) != nullptr;
    case TKind::Grid: return dynamic_cast<TQorGrid*>(obj) != nullptr;
    case TKind::Progress: return dynamic_cast<TQorProgressBar*>(obj) != nullptr;
    case TKind::Hint: return dynamic_cast<TQorHint*>(obj) != nullptr;
    }
    return false;
}

// Reads the whole sample file as raw bytes. A file that cannot be opened gives an empty string
// instead of an error, so the caller has to check for that.
std::string SampleInterfaceText()
{
    // Binary mode keeps the carriage returns on platforms that would otherwise translate line
    // ends; KeepsWindowsLineEnds depends on it.
    std::ifstream in(std::string(QOR_TEST_DATA) + "/../data/Vellomir2.li", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Loads the sample interface before each test and keeps its text too, so that a test can compare
// the objects the toolkit built with the words in the file.
class GameInterfaceDataTest : public ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        text = SampleInterfaceText();
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test goes on with an
        // interface that was not read.
        ASSERT_FALSE(text.empty());
        TMemoryStream stream(text);
        UI().LoadInterface(stream);
    }

    // The file as read, before parsing. The tests of scripts, captions and line ends search it
    // directly.
    std::string text;
};

TEST_F(GameInterfaceDataTest, HoldsEveryWidgetTheCodeNamesWithItsClass)
{
    for (const auto& [name, kind] : NamedWidgets()) {
        TQorObject* obj = UI().FindObject(name);
        // This has to be an ASSERT: the next check reads the object's class name for its message,
        // which a null pointer could not give. The first missing name therefore ends the test,
        // while wrong classes are all reported.
        ASSERT_NE(obj, nullptr) << name;
        EXPECT_TRUE(HasKind(obj, kind)) << name << " is a " << obj->ClassName();
    }
}

// A text box shows what is typed into it: its text is not transparent and
// it has a caret.
TEST_F(GameInterfaceDataTest, EveryTextBoxDrawsItsTextAndCaret)
{
    for (const auto& [name, kind] : NamedWidgets()) {
        if (kind != TKind::Edit)
            continue;
        const auto* edit = dynamic_cast<TQorEdit*>(UI().FindObject(name));
        ASSERT_NE(edit, nullptr) << name;
        EXPECT_GT(edit->Alpha, 0) << name;
        EXPECT_FALSE(edit->CursorPicture.empty()) << name;
    }
}

// Checks both directions: a name called by a script must be a published method, and a handler in
// the list must be published and called. The list is kept by hand, so a new handler gets the
// second check only after it is added there.
TEST_F(GameInterfaceDataTest, ScriptsCallOnlyPublishedHandlersAndEveryHandlerHasACaller)
{
    // The group captures the bare method name between the quotes. The pattern expects exactly one
    // space and this order of words, so a call written differently would go unnoticed.
    const std::regex call("ExecMethod Method=\"([A-Za-z0-9_]+)\"");
    std::set<std::string> called;
    // A default-constructed iterator marks the end of the matches. The set folds together handlers
    // that several scripts call.
    for (auto it = std::sregex_iterator(text.begin(), text.end(), call); it != std::sregex_iterator(); ++it)
        called.insert((*it)[1].str());
    for (const std::string& handler : called)
        EXPECT_NE(E().FindMethod(handler), nullptr) << handler;

    // Every window handler belongs to a widget of that name, whose script
    // calls it.
    std::vector<std::string> handlers = {
        "WTitle_BQuit_MouseUp", "WTitle_BNewGame_MouseUp", "WTitle_BLoadGame_MouseUp", "WTitle_BDemo_MouseUp",
        "WTitle_BHighScores_MouseUp", "WTitle_LKestruneLink_MouseUp", "WGameMenu_BQuit_MouseUp",
        "WGameMenu_BResume_MouseUp", "WStartGame_RBKnight_MouseUp", "WStartGame_RBEnchantress_MouseUp",
        "WStartGame_RBGoblin_MouseUp", "WStartGame_CBNoLose_MouseUp", "WStartGame_BBack_MouseUp",
        "WStartGame_BPlay_MouseUp", "WLoadGame_GFiles_MouseDown", "WLoadGame_BLoad_MouseUp",
        "WLoadGame_BDelete_MouseUp", "WSaveGame_GFiles_MouseDown", "WSaveGame_BSave_MouseUp",
        "WSaveGame_BDelete_MouseUp", "WReplace_BOk_MouseUp", "WDelete_BOk_MouseUp", "WExitToMainMenu_BOk_MouseUp",
        "WQuit_BCancel_MouseUp", "WGame_BMenu_MouseUp", "WGame_BQuit_MouseUp", "WGame_BHelp_MouseUp",
        "WGame_BSave_MouseUp", "WGame_BMize_MouseUp", "WGame_BGenerateFish_MouseUp",
        "WHelp_BClose_MouseUp", "WGameOver_BOk_MouseUp", "WAbortLevel_BOk_MouseUp", "WLevelComplete_BOk_MouseUp",
        "WType_BOK_MouseUp", "WBetweenLevel_RBSkillChange_MouseUp", "WBetweenLevel_BPlayGame_MouseUp",
        "WBetweenLevel_BSaveGame_MouseUp", "WBetweenLevel_BChangeHelper_MouseUp", "WLanguage_BOk_MouseUp",
        "WOptions_BOk_MouseUp", "WOptions_BCancel_MouseUp", "WOptions_SMusicVolume_Change",
        "WOptions_SSoundVolume_Change", "WGameComplete_BOk_MouseUp", "WAfterGameComplete_BOk_MouseUp",
        "WHighScores_BClear_MouseUp", "WClearHighScores_BOk_MouseUp"};
    for (const std::string skill : SkillNames)
        handlers.push_back("WBetweenLevel_B" + skill + "Color_MouseUp");
    // Undo has its handler but no button: no script of the toolkit takes a
    // piece back, so a button would promise what nothing does.
    EXPECT_NE(E().FindMethod("WGame_BUndo_MouseUp"), nullptr);
    EXPECT_FALSE(called.count("WGame_BUndo_MouseUp"));
    EXPECT_EQ(UI().FindObject("WGame_BUndo"), nullptr);
    for (const std::string& handler : handlers) {
        EXPECT_NE(E().FindMethod(handler), nullptr) << handler;
        EXPECT_TRUE(called.count(handler)) << handler << " has no caller";
        // Cutting at the last underscore leaves the widget's name: WOptions_SMusicVolume_Change
        // becomes WOptions_SMusicVolume. Cutting at the first would leave just the window.
        const std::string widget = handler.substr(0, handler.rfind('_'));
        // This handler is exempt from the widget check, since the skill buttons are named after
        // their skills, as in WBetweenLevel_RBLuck. It must still be published and have a caller.
        if (handler != "WBetweenLevel_RBSkillChange_MouseUp") {
            EXPECT_NE(UI().FindObject(widget), nullptr) << widget;
        }
    }
}

// Text under the pointer stays as readable as it was: a label that does
// nothing keeps its colour, one that answers the mouse (a button, a box, a
// link) takes another colour, never the black of a colour left out.
TEST_F(GameInterfaceDataTest, EveryCaptionKeepsAColourUnderThePointer)
{
    const std::regex name("<p n=\"Name\">([^<]+)</p>");
    size_t labels = 0;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), name); it != std::sregex_iterator(); ++it) {
        // Casting a null pointer gives null, so names that belong to other classes and names that
        // find no object are both passed over here.
        const auto* label = dynamic_cast<const TQorLabel*>(UI().FindObject((*it)[1].str()));
        if (!label)
            continue;
        ++labels;
        // A check box or radio button counts as answering the mouse even when it has no handler or
        // hover picture of its own.
        const bool box = dynamic_cast<const TQorCheckBox*>(label) || dynamic_cast<const TQorRadioButton*>(label);
        if (box || !label->OnMouseUp.empty() || !label->OnMouseDown.empty() || !label->MouseOverPicture.empty()) {
            EXPECT_NE(label->MouseOverColor, 0) << (*it)[1].str() << " turns black under the pointer";
        } else {
            EXPECT_EQ(label->MouseOverColor, label->Color) << (*it)[1].str() << " changes colour under the pointer";
        }
    }
    // A floor on the count, so that the test cannot pass with nothing checked if the name pattern
    // stops matching the file.
    EXPECT_GT(labels, 200u);
}

TEST_F(GameInterfaceDataTest, KeepsWindowsLineEnds)
{
    size_t lines = 0;
    // The test for at > 0 keeps a line feed at the very start from reading before the text. In
    // "a\r\nb\r\n" the line feeds stand at 2 and 5, with carriage returns at 1 and 4. The count
    // goes up after the check, hence the plus one in the message.
    for (size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 1), ++lines)
        ASSERT_TRUE(at > 0 && text[at - 1] == '\r') << "line " << lines + 1;
    // Without this floor a file with no line feeds at all would pass, as the loop would never run.
    EXPECT_GT(lines, 100u);
}

} // namespace
