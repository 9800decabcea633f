// The game's window handlers, called by name from the interface scripts: the
// title window, the new-game window, loading, saving and deleting saved
// games, the game menu, the game window's buttons, game over and level
// complete, the between-level window and the helper choice; and the window
// events the game rules do not take: mouse-button release, key press and
// release, and the wheel.
//
// The handlers assume the window stack the interface scripts build around
// them (for example "WLoadGame" or "WSaveGame" under "WDelete").
#include "shell/GameEngine.h"

#include "foundation/CUnit.h"
#include "foundation/FileRefusal.h"
#include "foundation/Files.h"
#include "foundation/NumText.h"
#include "foundation/QorParser.h"
#include "foundation/Random.h"
#include "interface/QorEdit.h"
#include "interface/QorFont.h"
#include "interface/QorForm.h"
#include "interface/QorGrid.h"
#include "interface/QorHint.h"
#include "interface/QorLabel.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <system_error>
#include <utility>

#include <sys/stat.h>

namespace {

constexpr int FirstSkillId = 1;
constexpr int LastSkillId = 7;
constexpr int MaxSkillLevel = 4;
// The belt takes no new piece from the button once it holds this many.
constexpr size_t MaxButtonBeltPieces = 30;

const char* const BetweenLevelMusic = "sorvane.mo3";
const char* const TitleSound = "SeaShore.ogg";
constexpr int32_t TitleSoundPeriod = 6000;

const std::array<const char*, 7> GameSkillHints = {"WGame_HLuck",  "WGame_HSpeed",  "WGame_HEconomy", "WGame_HMind",
                                                   "WGame_HMagic", "WGame_HAttack", "WGame_HDefence"};

// A number that follows from a saved game's scores, helper and skills.
uint32_t SavedGameSeed(const TGame& game, const TLevel& level)
{
    uint32_t seed = 2166136261u;
    auto mix = [&seed](int64_t value) {
        seed = (seed ^ static_cast<uint32_t>(value)) * 16777619u;
        seed = (seed ^ static_cast<uint32_t>(value >> 32)) * 16777619u;
    };
    for (int64_t value : {int64_t(game.TotalScore), int64_t(game.PrevScore), int64_t(level.LevelScore),
                          int64_t(game.CurLevel), int64_t(game.Mode), int64_t(game.Helper),
                          int64_t(game.AttackCount), int64_t(game.MagicCount)})
        mix(value);
    for (int skill = FirstSkillId; skill <= LastSkillId; ++skill)
        mix(game.SkillLevels[skill]);
    return seed;
}

} // namespace

void TQorGameEngine::PublishWindowHandlers()
{
    PublishHandlerTable({
        {"WTitle_BQuit_MouseUp", &TQorGameEngine::WTitle_BQuit_MouseUp},
        {"WGameMenu_BQuit_MouseUp", &TQorGameEngine::WGameMenu_BQuit_MouseUp},
        {"WTitle_BNewGame_MouseUp", &TQorGameEngine::WTitle_BNewGame_MouseUp},
        {"WStartGame_RBKnight_MouseUp", &TQorGameEngine::WStartGame_RBKnight_MouseUp},
        {"WStartGame_RBEnchantress_MouseUp", &TQorGameEngine::WStartGame_RBEnchantress_MouseUp},
        {"WStartGame_RBGoblin_MouseUp", &TQorGameEngine::WStartGame_RBGoblin_MouseUp},
        {"WStartGame_CBNoLose_MouseUp", &TQorGameEngine::WStartGame_CBNoLose_MouseUp},
        {"WStartGame_BBack_MouseUp", &TQorGameEngine::WStartGame_BBack_MouseUp},
        {"WStartGame_BPlay_MouseUp", &TQorGameEngine::WStartGame_BPlay_MouseUp},
        {"WGame_BUndo_MouseUp", &TQorGameEngine::WGame_BUndo_MouseUp},
        {"WTitle_BLoadGame_MouseUp", &TQorGameEngine::WTitle_BLoadGame_MouseUp},
        {"WTitle_BDemo_MouseUp", &TQorGameEngine::WTitle_BDemo_MouseUp},
        {"WLoadGame_GFiles_MouseDown", &TQorGameEngine::WLoadGame_GFiles_MouseDown},
        {"WLoadGame_BLoad_MouseUp", &TQorGameEngine::WLoadGame_BLoad_MouseUp},
        {"WLoadGame_BDelete_MouseUp", &TQorGameEngine::WLoadGame_BDelete_MouseUp},
        {"WBetweenLevel_BSaveGame_MouseUp", &TQorGameEngine::WBetweenLevel_BSaveGame_MouseUp},
        {"WSaveGame_GFiles_MouseDown", &TQorGameEngine::WSaveGame_GFiles_MouseDown},
        {"WSaveGame_BSave_MouseUp", &TQorGameEngine::WSaveGame_BSave_MouseUp},
        {"WSaveGame_BDelete_MouseUp", &TQorGameEngine::WSaveGame_BDelete_MouseUp},
        {"WReplace_BOk_MouseUp", &TQorGameEngine::WReplace_BOk_MouseUp},
        {"WDelete_BOk_MouseUp", &TQorGameEngine::WDelete_BOk_MouseUp},
        {"WExitToMainMenu_BOk_MouseUp", &TQorGameEngine::WExitToMainMenu_BOk_MouseUp},
        {"WQuit_BCancel_MouseUp", &TQorGameEngine::WQuit_BCancel_MouseUp},
        {"WGame_BMenu_MouseUp", &TQorGameEngine::WGame_BMenu_MouseUp},
        {"WGame_BQuit_MouseUp", &TQorGameEngine::WGame_BQuit_MouseUp},
        {"WGame_BHelp_MouseUp", &TQorGameEngine::WGame_BHelp_MouseUp},
        {"WGame_BSave_MouseUp", &TQorGameEngine::WGame_BSave_MouseUp},
        {"WGame_BMize_MouseUp", &TQorGameEngine::WGame_BMize_MouseUp},
        {"WGame_BGenerateFish_MouseUp", &TQorGameEngine::WGame_BGenerateFish_MouseUp},
        {"WGameMenu_BResume_MouseUp", &TQorGameEngine::WGameMenu_BResume_MouseUp},
        {"WHelp_BClose_MouseUp", &TQorGameEngine::WHelp_BClose_MouseUp},
        {"WGameOver_BOk_MouseUp", &TQorGameEngine::WGameOver_BOk_MouseUp},
        {"WAbortLevel_BOk_MouseUp", &TQorGameEngine::WAbortLevel_BOk_MouseUp},
        {"WLevelComplete_BOk_MouseUp", &TQorGameEngine::WLevelComplete_BOk_MouseUp},
        {"WType_BOK_MouseUp", &TQorGameEngine::WType_BOK_MouseUp},
        {"WBetweenLevel_RBSkillChange_MouseUp", &TQorGameEngine::WBetweenLevel_RBSkillChange_MouseUp},
        {"WBetweenLevel_BPlayGame_MouseUp", &TQorGameEngine::WBetweenLevel_BPlayGame_MouseUp},
        {"WBetweenLevel_BChangeHelper_MouseUp", &TQorGameEngine::WBetweenLevel_BChangeHelper_MouseUp},
    });
    for (int skill = FirstSkillId; skill <= LastSkillId; ++skill)
        PublishMethod("WBetweenLevel_B" + TQorGameRules::SkillName(skill) + "Color_MouseUp",
                      [this, skill] { AdvanceSkillColor(skill); });
}

// ----- helpers -----------------------------------------------------------------

std::string TQorGameEngine::FilterSaveName(const std::string& name)
{
    static const std::string dropped = "\"*./:<>?\\|";
    std::string kept;
    for (char c : name)
        if (dropped.find(c) == std::string::npos)
            kept += c;
    return kept;
}

std::string TQorGameEngine::SaveFilePath(const std::string& name) const
{
    // Names come from the edit boxes: one that names another folder is no save.
    if (name.empty() || name.find_first_of("/\\") != std::string::npos || name == "." || name == "..")
        return {};
    return DataFolder + SavesFolder + "/" + name + SaveExtension;
}

void TQorGameEngine::RedrawAll()
{
    RedrawRects.assign(1, TRect{0, 0, 800, 600});
    DrawFrame();
}

void TQorGameEngine::RedrawLater()
{
    RedrawRects.push_back(WholeScreen);
}

void TQorGameEngine::ReturnToTitle()
{
    Game().ScreenState = ssTitle;
    InterfaceEngine->HideModalList();
    InterfaceEngine->ShowModal("WTitle");
    QueueSound(TitleSound, static_cast<int32_t>(FrameTime), true, TitleSoundPeriod, 0, 0);
}

namespace {

// What the list shows of a saved game besides its name: the level it goes on
// with and when it was written.
struct TListedSave {
    std::string Name;
    int64_t Time = 0; // seconds since the epoch
    int32_t Level = -1; // -1 when the file cannot be read as a saved game
};

// The level a saved game goes on with: the one it was saved in, or for a
// game saved between levels the next one. -1 for a file that is no save.
int32_t SavedLevel(const std::string& path)
{
    try {
        std::vector<uint8_t> bytes = ReadWholeFile(path, QorXMLMaxFileSize);
        const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        if (!IsPlainText(text))
            CryptBytes(bytes.data(), bytes.size(), DataFileKey);
        TQorParser doc;
        doc.LoadFromString(std::string(bytes.begin(), bytes.end()));
        if (doc.Tags.empty() || doc.Tags.front()->Name != "SaveGameVellomir2")
            return -1;
        const TQorXMLTag& root = *doc.Tags.front();
        int64_t level = 0;
        const TQorParserAttribute* cur = root.FindAttribute("CurLevel");
        if (!cur || !TryTextToIntStrict(cur->Value, level) || level < 0 || level > 999)
            return -1;
        const TQorParserAttribute* done = root.FindAttribute("LevComplete");
        if (done && done->Value == "true" && level < 20)
            ++level;
        return static_cast<int32_t>(level);
    } catch (const std::exception&) {
        return -1;
    }
}

std::string LocalDateTime(int64_t seconds)
{
    const time_t t = static_cast<time_t>(seconds);
    struct tm local {};
    if (!localtime_r(&t, &local))
        return {};
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min);
    return text;
}

// The text cut to fit the width in the font, "..." marking the cut.
std::u16string FitText(const TQorFont* font, const std::u16string& text, int32_t width)
{
    if (!font || font->TextWidth(text) <= width)
        return text;
    std::u16string cut = text;
    while (!cut.empty() && font->TextWidth(cut + u"...") > width)
        cut.pop_back();
    return cut + u"...";
}

std::string CellText(const std::string& text)
{
    std::string cell = "Text=\"";
    for (char c : text)
        if (c != '"')
            cell += c;
    return cell + "\";";
}

} // namespace

std::string TQorGameEngine::ShownSaveName(const std::string& name) const
{
    // The saves the game makes itself are named in the player's language.
    if (name == QuickSaveName || name == AutoSaveName) {
        const std::string shown = GetWidgetProperty(std::string("WResource_L") + name, "Caption");
        if (!shown.empty())
            return shown;
    }
    return name;
}

std::string TQorGameEngine::SaveNameOf(const std::string& shown) const
{
    for (const char* name : {QuickSaveName, AutoSaveName})
        if (shown == ShownSaveName(name))
            return name;
    // A listed save whose file name is not valid UTF-8 shows in the name box
    // with its bytes replaced: the listed file is the one meant.
    for (const auto& [grid, names] : ListedSaves)
        for (const std::string& name : names)
            if (name != shown && WideToUtf8(Utf8ToWide(ShownSaveName(name))) == shown)
                return name;
    return shown;
}

void TQorGameEngine::TakeSelectedSave(const std::string& gridName, const std::string& editName)
{
    // The wheel over the list while the name box has the focus browses the
    // list: a name the player typed stays. A click on a row or the keys in
    // the list choose that save.
    const auto* grid = dynamic_cast<const TQorGrid*>(InterfaceEngine->FindObject(gridName));
    const std::string typed = GetWidgetProperty(editName, "Caption");
    if (grid && !grid->Focused && !typed.empty()) {
        const auto listed = ListedSaves.find(gridName);
        bool isListed = false;
        if (listed != ListedSaves.end())
            for (const std::string& name : listed->second)
                isListed = isListed || SaveNameOf(typed) == name;
        if (!isListed)
            return;
    }
    SetWidgetProperty(editName, "Caption", SelectedSaveShown(gridName));
}

std::string TQorGameEngine::SelectedSaveShown(const std::string& gridName) const
{
    const auto* grid = dynamic_cast<const TQorGrid*>(InterfaceEngine->FindObject(gridName));
    const auto listed = ListedSaves.find(gridName);
    if (!grid || listed == ListedSaves.end() || grid->Position < 0 ||
        static_cast<size_t>(grid->Position) >= listed->second.size())
        return {};
    return ShownSaveName(listed->second[static_cast<size_t>(grid->Position)]);
}

void TQorGameEngine::FillSavesList(const std::string& gridName, const std::string& editName)
{
    auto* grid = dynamic_cast<TQorGrid*>(InterfaceEngine->FindObject(gridName));
    if (!grid)
        return;
    grid->ClearRows();
    std::vector<std::string>& rows = ListedSaves[gridName];
    rows.clear();
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path folder = fs::path(DataFolder) / SavesFolder;
    std::vector<TListedSave> saves;
    if (fs::is_directory(folder, error)) {
        for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
            if (!it->is_regular_file(error))
                continue;
            const std::string file = it->path().filename().string();
            // Only "name.sav" in these very letters names a saved game.
            if (file.size() <= 4 || file.compare(file.size() - 4, 4, SaveExtension) != 0)
                continue;
            TListedSave save;
            save.Name = file.substr(0, file.size() - 4);
            struct stat info {};
            if (::stat(it->path().c_str(), &info) == 0)
                save.Time = static_cast<int64_t>(info.st_mtime);
            save.Level = SavedLevel(it->path().string());
            saves.push_back(std::move(save));
        }
    }
    // The newest first; saves of the same second by name.
    std::sort(saves.begin(), saves.end(), [](const TListedSave& a, const TListedSave& b) {
        return a.Time != b.Time ? a.Time > b.Time : a.Name < b.Name;
    });
    const TQorFont* font = grid->Font;
    for (const TListedSave& save : saves) {
        rows.push_back(save.Name);
        std::u16string shown = Utf8ToWide(ShownSaveName(save.Name));
        std::string cells;
        if (grid->ColCount >= 3 && grid->Columns.size() >= 3) {
            // The name, cut to its column; the level; the date.
            const TColumn& column = grid->Columns[0];
            shown = FitText(font, shown, column.Width - 2 * std::max(0, column.TextShiftLeft));
            std::string level;
            if (save.Level == 0)
                level = GetWidgetProperty("WGame_LTutorial", "Caption");
            else if (save.Level > 0)
                level = GetWidgetProperty("WGame_LLevel", "Caption") + " " + std::to_string(save.Level);
            cells = CellText(WideToUtf8(shown)) + CellText(level) + CellText(LocalDateTime(save.Time));
            for (int32_t c = 3; c < grid->ColCount; ++c)
                cells += "Text=\"\";";
        } else {
            cells = CellText(WideToUtf8(shown));
            for (int32_t c = 1; c < grid->ColCount; ++c)
                cells += "Text=\"\";";
        }
        grid->SetAddCells(cells);
    }
    SetWidgetProperty(editName, "Caption", SelectedSaveShown(gridName));
}

void TQorGameEngine::InterfaceKeyDown(uint16_t& key, TShiftState shift)
{
    // The engine gives the key to the top window; Enter, Space and Escape
    // press the buttons the interface file names for the window.
    InterfaceEngine->KeyDown(key, shift);
}

bool TQorGameEngine::WidgetShown(const std::string& object) const
{
    return SameTextAscii(GetWidgetProperty(object, "Visible"), "true");
}

bool TQorGameEngine::TopWindowIs(const std::string& name) const
{
    const TQorForm* top = InterfaceEngine->GetTopForm();
    return top && top->GetName() == name;
}

std::string TQorGameEngine::DeleteCandidateName() const
{
    if (TopWindowIs("WLoadGame"))
        return SaveNameOf(GetWidgetProperty("WLoadGame_ELoadFile", "Caption"));
    return SaveNameOf(GetWidgetProperty("WSaveGame_ESaveFile", "Caption"));
}

bool TQorGameEngine::SaveGameTo(const std::string& path)
{
    if (!Rules.get())
        return false;
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(DataFolder) / SavesFolder, ignored);
    Rules.get()->SaveGame(path);
    return true;
}

// ----- the title window and the new game -----------------------------------------

void TQorGameEngine::WTitle_BQuit_MouseUp()
{
    Close();
}

void TQorGameEngine::WGameMenu_BQuit_MouseUp()
{
    Close();
}

void TQorGameEngine::WTitle_BNewGame_MouseUp()
{
    Game().Mode = 2;
    SetWidgetProperty("WStartGame_CBNoLose", "Checked", "false");
    SetWidgetProperty("WStartGame_RBEnchantress", "Checked", "true");
    Game().Helper = 2;
}

void TQorGameEngine::WStartGame_RBKnight_MouseUp()
{
    Game().Helper = 1;
}

void TQorGameEngine::WStartGame_RBEnchantress_MouseUp()
{
    Game().Helper = 2;
}

void TQorGameEngine::WStartGame_RBGoblin_MouseUp()
{
    Game().Helper = 3;
}

void TQorGameEngine::WStartGame_CBNoLose_MouseUp()
{
    Game().Mode = WidgetChecked("WStartGame_CBNoLose") ? 1 : 2;
}

void TQorGameEngine::WStartGame_BBack_MouseUp() {}

void TQorGameEngine::WGame_BUndo_MouseUp() {}

void TQorGameEngine::WStartGame_BPlay_MouseUp()
{
    TQorGameRules* rules = Rules.get();
    if (!rules)
        return;
    TGame& game = rules->Game;
    rules->LoadHelperFile(game.Helper);
    rules->Level.CurrentCombination = 0;
    rules->ShuffleCombinations();

    game.TotalScore = 0;
    game.PrevScore = 0;
    rules->Level.LevelScore = 0;
    for (int skill = FirstSkillId; skill <= LastSkillId; ++skill) {
        game.SkillLevels[skill] = 1;
        game.SkillValues[skill] = 1;
        game.SkillColors[skill] = 0;
    }

    game.ScreenState = ssPlaying;
    game.CurLevel = 0;
    rules->ApplyHelperSkills(game.Helper);
    if (!rules->StartLevel(0))
        return;
    rules->Level.FishkaInOtb = -1;
    rules->GamePaused = false;
    SetWidgetProperty("WGame_LScoreCount", "Caption", "0");

    if (CommandLineArgument.empty()) {
        game.TutorialStep = 1;
        rules->DoNexttutorialStep();
    } else {
        game.TutorialStep = 9;
    }

    game.AttackCount = game.PrevAttackCount = game.MaxAttack;
    game.MagicCount = game.PrevMagicCount = game.MaxMagic;
    SetWidgetProperty("WGame_LAttackCount", "Caption",
                      std::to_string(game.AttackCount) + "/" + std::to_string(game.MaxAttack));
    SetWidgetProperty("WGame_LMagicCount", "Caption",
                      std::to_string(game.MagicCount) + "/" + std::to_string(game.MaxMagic));
}

void TQorGameEngine::WTitle_BDemo_MouseUp()
{
    TQorGameRules* rules = Rules.get();
    if (!rules)
        return;
    int32_t level = 0;
    try {
        level = rules->LoadGameDemo();
    } catch (const std::exception& e) {
        // Without a demo to play the title screen stays, and says why.
        ShowErrorMessage(RefusalText("The demo cannot be played", e, "", ""));
        return;
    }
    TGame& game = rules->Game;
    game.ScreenState = ssPlaying;

    game.Helper = 1;
    for (int skill = FirstSkillId; skill <= LastSkillId; ++skill) {
        game.SkillLevels[skill] = 1;
        game.SkillValues[skill] = 1;
        game.SkillColors[skill] = 0;
    }
    rules->LoadHelperFile(1);
    rules->ApplyHelperSkills(1);
    // The demo's score starts at nothing, as the recording's level did, not
    // at the score of the game played before.
    game.TotalScore = 0;
    game.PrevScore = 0;
    rules->Level.LevelScore = 0;
    rules->Level.LevelPrevScore = 0;

    if (!rules->StartLevel(level))
        return;
    rules->Level.FishkaInOtb = -1;
    rules->GamePaused = false;

    rules->StartDemoClock();
    const TPoint cursor = PointerInWindow();
    rules->MouseX = cursor.X;
    rules->MouseY = cursor.Y;
    SetWidgetProperty("WGame_HDemo", "Visible", "true");

    // The event that started the demo does not reach the game.
    TPlatformEvent discarded;
    Platform.WaitEvent(discarded, 100);
    rules->PlayGameDemo();
}

// ----- loading, saving and deleting saved games --------------------------------------

void TQorGameEngine::WTitle_BLoadGame_MouseUp()
{
    FillSavesList("WLoadGame_GFiles", "WLoadGame_ELoadFile");
}

void TQorGameEngine::WBetweenLevel_BSaveGame_MouseUp()
{
    FillSavesList("WSaveGame_GFiles", "WSaveGame_ESaveFile");
}

void TQorGameEngine::WLoadGame_GFiles_MouseDown()
{
    TakeSelectedSave("WLoadGame_GFiles", "WLoadGame_ELoadFile");
}

void TQorGameEngine::WSaveGame_GFiles_MouseDown()
{
    TakeSelectedSave("WSaveGame_GFiles", "WSaveGame_ESaveFile");
}

void TQorGameEngine::WLoadGame_BDelete_MouseUp()
{
    const std::string path = SaveFilePath(DeleteCandidateName());
    if (!path.empty() && FileExists(path))
        InterfaceEngine->ShowModal("WDelete");
}

void TQorGameEngine::WSaveGame_BDelete_MouseUp()
{
    WLoadGame_BDelete_MouseUp();
}

void TQorGameEngine::WDelete_BOk_MouseUp()
{
    InterfaceEngine->HideTopModal();
    const bool loading = TopWindowIs("WLoadGame");
    const std::string path =
        SaveFilePath(SaveNameOf(GetWidgetProperty(loading ? "WLoadGame_ELoadFile" : "WSaveGame_ESaveFile", "Caption")));
    if (!path.empty() && FileExists(path)) {
        std::error_code error;
        if (!std::filesystem::remove(path, error))
            WriteLog("Can not delete the saved game " + path + ": " + error.message(), TLogSeverity::Warning);
    }
    if (loading)
        WTitle_BLoadGame_MouseUp();
    else
        WBetweenLevel_BSaveGame_MouseUp();
}

void TQorGameEngine::WSaveGame_BSave_MouseUp()
{
    const std::string path = SaveFilePath(FilterSaveName(SaveNameOf(GetWidgetProperty("WSaveGame_ESaveFile", "Caption"))));
    if (path.empty())
        return;
    if (FileExists(path)) {
        InterfaceEngine->ShowModal("WReplace");
        return;
    }
    if (SaveGameTo(path))
        InterfaceEngine->HideTopModal();
}

void TQorGameEngine::WReplace_BOk_MouseUp()
{
    const std::string path = SaveFilePath(FilterSaveName(SaveNameOf(GetWidgetProperty("WSaveGame_ESaveFile", "Caption"))));
    if (path.empty())
        return;
    // The question and the save window under it close together: the save
    // is done, as after a save under a new name.
    if (SaveGameTo(path))
        InterfaceEngine->HideModal("WSaveGame");
}

void TQorGameEngine::WLoadGame_BLoad_MouseUp()
{
    TQorGameRules* rules = Rules.get();
    const std::string name = SaveNameOf(GetWidgetProperty("WLoadGame_ELoadFile", "Caption"));
    if (!rules || name.empty())
        return;
    const std::string path = SaveFilePath(name);
    // A save that cannot be loaded leaves the game as it was, on the title
    // screen, and the player learns why.
    std::string refusal;
    try {
        if (path.empty() || !rules->LoadGame(path))
            refusal = "There is no saved game \"" + name + "\".";
    } catch (const std::exception& e) {
        refusal = RefusalText("The saved game \"" + name + "\" cannot be loaded", e, "",
                              "You can delete it in the Load Game window.");
    }
    if (!refusal.empty()) {
        ReturnToTitle();
        RedrawAll();
        ShowErrorMessage(refusal);
        return;
    }

    TGame& game = rules->Game;
    SetWidgetProperty("WGame_LScoreCount", "Caption", std::to_string(game.TotalScore));
    SetWidgetProperty("WBetweenLevel_LScoreCount", "Caption", std::to_string(game.TotalScore));
    if (rules->Level.LevComplete && !TQorGameRules::LevelExists(game.CurLevel + 1)) {
        // A game saved as the last level ended goes on where it stopped: at
        // the game's end, with its score for the high scores.
        ShowGameComplete();
    } else if (rules->Level.LevComplete) {
        // What the file says decides, not what was played before the load: a
        // game saved on the between-level screen holds the skill that had the
        // offered point (its levels include that point), the save made as the
        // level ended holds none, and the point is offered now.
        if (game.SkillChoosed != -1) {
            rules->RestoreLevelStartState();
            game.PreviewSkill = -1;
            for (int skill = FirstSkillId; skill <= LastSkillId; ++skill)
                SetWidgetProperty("WBetweenLevel_RB" + TQorGameRules::SkillName(skill), "Visible",
                                  BoolToText(game.SkillLevels[skill] < MaxSkillLevel || skill == game.OfferedSkill));
            rules->MakeBLLabels();
        } else {
            // The point is offered now, drawn from what the file holds: the
            // same file offers the same skill at every load.
            const uint32_t seed = GetRandSeed();
            SetRandSeed(SavedGameSeed(game, rules->Level));
            WLevelComplete_BOk_MouseUp();
            SetRandSeed(seed);
        }
        game.ScreenState = ssBetweenLevels;
        InterfaceEngine->HideModalList();
        InterfaceEngine->ShowModal("WBetweenLevel");
        ChangeMusic(BetweenLevelMusic, 1000, 1000, 0, 0);
    } else {
        game.ScreenState = ssPlaying;
        // The captions are those of the level loaded, not of whatever was played before.
        rules->ShowLevelCaptions(game.CurLevel);
        InterfaceEngine->HideModalList();
        InterfaceEngine->ShowModal("WGame");
        rules->Level.BoardAlpha = 255;
        RefreshBackground();
        game.FullRedrawTime = static_cast<int32_t>(FrameTime) + 100;
        // A piece held when the game was saved is in the hand under the
        // pointer, not where the pointer was then (over the Save button).
        if (rules->FishkaUnderCursor != -1)
            rules->FormMouseMove(0, rules->MouseX, rules->MouseY);
    }
    // The ghost hint may show again here.
}

// ----- the game menu and the game window's buttons -----------------------------------

void TQorGameEngine::WExitToMainMenu_BOk_MouseUp()
{
    Game().ScreenState = ssTitle;
    RefreshBackground();
    DeleteScreenEffects("ClickHereEffect");
}

void TQorGameEngine::WQuit_BCancel_MouseUp()
{
    if (TopWindowIs("WGame")) {
        Game().ScreenState = ssPlaying;
        RedrawAll();
    }
}

void TQorGameEngine::WGame_BMenu_MouseUp()
{
    if (Rules.get())
        Rules.get()->PauseGameTime();
    Game().ScreenState = ssFrozen;
    RedrawAll();
}

void TQorGameEngine::WGame_BQuit_MouseUp()
{
    WGame_BMenu_MouseUp();
}

void TQorGameEngine::WGame_BHelp_MouseUp()
{
    WGame_BMenu_MouseUp();
}

void TQorGameEngine::WGameMenu_BResume_MouseUp()
{
    Game().ScreenState = ssPlaying;
    RefreshBackground();
    RedrawAll();
}

void TQorGameEngine::WHelp_BClose_MouseUp()
{
    InterfaceEngine->HideModal("WHelp");
    if (TopWindowIs("WGame")) {
        Game().ScreenState = ssPlaying;
        RedrawAll();
    }
}

void TQorGameEngine::WGame_BMize_MouseUp()
{
    ChangewindowMode();
}

void TQorGameEngine::WGame_BGenerateFish_MouseUp()
{
    TQorGameRules* rules = Rules.get();
    if (!rules || rules->Steck.size() >= MaxButtonBeltPieces)
        return;
    rules->NewFishkaInSteck();
    rules->Level.SteckSpeed = 100;
    rules->Game.SpeedBoostEnd = static_cast<int32_t>(FrameTime) + 1500;
}

void TQorGameEngine::WGame_BSave_MouseUp()
{
    if (Rules.get())
        Rules.get()->PauseGameTime();
    if (!SaveGameTo(DataFolder + SavesFolder + "/" + QuickSaveName + SaveExtension))
        return;
    // The bubble under the button says under which name the game is kept.
    if (auto* saved = dynamic_cast<TQorHint*>(InterfaceEngine->FindObject("WGame_HSaved")))
        saved->Show();
    if (SaveCaptionEnd == -1) {
        SavedCaption = GetWidgetProperty("WGame_BSave", "Caption");
        SetWidgetProperty("WGame_BSave", "Caption", GetWidgetProperty("WQuit_BOk", "Caption"));
        SaveCaptionEnd = static_cast<int32_t>(FrameTime) + 2000;
    }
}

void TQorGameEngine::WType_BOK_MouseUp()
{
    TGame& game = Game();
    game.ScreenState = ssPlaying;
    RefreshBackground();
    game.FullRedrawTime = static_cast<int32_t>(FrameTime) + 100;
    game.BoardFadeStart = static_cast<int32_t>(FrameTime);
    // The board fades in until BoardFadeStart + 1000.
    DeletePartEffectByName("SparkleAttack");
    DeletePartEffectByName("SparkleMagic");
    for (int i = 0; i < 9; ++i)
        DeletePartEffectByName("SparkleFishComb");
}

// ----- game over, level complete and the between-level window --------------------------

void TQorGameEngine::WGameOver_BOk_MouseUp()
{
    TGame& game = Game();
    if (game.CurLevel != 0) {
        game.ScreenState = ssBetweenLevels;
        game.CurLevel -= 1;
        if (Rules.get())
            Rules.get()->RestoreLevelStartState();
        game.PreviewSkill = -1;
        if (Rules.get())
            Rules.get()->MakeBLLabels();
        RefreshBackground();
        InterfaceEngine->HideModalList();
        InterfaceEngine->ShowModal("WBetweenLevel");
        SetWidgetProperty("WBetweenLevel_LScoreCount", "Caption", std::to_string(game.TotalScore));
    } else {
        ReturnToTitle();
    }
    ChangeCursorType(ctNormal);
    game.CursorTool = ctNormal;
    ChangeMusic(BetweenLevelMusic, 1000, 1000, 0, 0);
}

void TQorGameEngine::WAbortLevel_BOk_MouseUp()
{
    WGameOver_BOk_MouseUp();
}

void TQorGameEngine::ShowGameComplete()
{
    TGame& game = Game();
    game.ScreenState = ssTitle;
    SetWidgetProperty("WGameComplete_LYourScoreCount", "Caption", std::to_string(game.TotalScore));
    InterfaceEngine->HideModalList();
    InterfaceEngine->ShowModal("WGameComplete");
    // The game field is gone: the window stands on black.
    RedrawRects.push_back(TRect{0, 0, 800, 600});
}

void TQorGameEngine::WLevelComplete_BOk_MouseUp()
{
    TGame& game = Game();
    // After the last level there is no level to choose a skill for: the
    // game is over.
    if (!TQorGameRules::LevelExists(game.CurLevel + 1)) {
        ShowGameComplete();
        return;
    }
    while (!PartEffects.empty())
        DeletePartEffect(0);
    TIntegers weights;
    for (int skill = FirstSkillId; skill <= LastSkillId; ++skill) {
        const int level = game.SkillLevels[skill];
        const bool offered = level < MaxSkillLevel;
        weights.push_back(offered ? std::max(0, 40 - 10 * level) : 0);
        SetWidgetProperty("WBetweenLevel_RB" + TQorGameRules::SkillName(skill), "Visible", BoolToText(offered));
    }
    int32_t sum = 0;
    for (int32_t w : weights)
        sum += w;
    if (sum > 0) {
        game.OfferedSkill = WeightedRandom(weights) + 1;
        SetWidgetProperty("WBetweenLevel_RB" + TQorGameRules::SkillName(game.OfferedSkill), "Checked", "true");
    } else {
        game.OfferedSkill = 1;
    }
    game.SkillLevels[game.OfferedSkill] += 1;
    for (int skill = FirstSkillId; skill <= LastSkillId; ++skill)
        if (game.SkillLevels[skill] > MaxSkillLevel)
            game.SkillLevels[skill] = MaxSkillLevel;

    game.ScreenState = ssBetweenLevels;
    if (Rules.get()) {
        Rules.get()->MakeBLLabels();
        Rules.get()->MakeSkillHintText(game.OfferedSkill);
    }
    InterfaceEngine->HideModalList();
    InterfaceEngine->ShowModal("WBetweenLevel");
}

void TQorGameEngine::WBetweenLevel_RBSkillChange_MouseUp()
{
    TGame& game = Game();
    const int before = game.OfferedSkill;
    for (int skill = FirstSkillId; skill <= LastSkillId; ++skill) {
        const std::string name = TQorGameRules::SkillName(skill);
        if (!WidgetChecked("WBetweenLevel_RB" + name) || skill == game.OfferedSkill)
            continue;
        // A skill at the top (its round button hidden) cannot take the point,
        // also when its big button checks it: the point stays where it was.
        if (game.SkillLevels[skill] >= MaxSkillLevel) {
            const std::string held = TQorGameRules::SkillName(game.OfferedSkill);
            if (!held.empty())
                SetWidgetProperty("WBetweenLevel_RB" + held, "Checked", "true");
            continue;
        }
        // The point moves from the skill that held it. A preview (the mouse
        // moved over the checked button) has taken it already; a click
        // without one takes it here, so the point is not given twice.
        const int previous = game.OfferedSkill;
        if (game.PreviewSkill == -1 && previous >= FirstSkillId && previous <= LastSkillId &&
            game.SkillLevels[previous] > 0)
            game.SkillLevels[previous] -= 1;
        game.OfferedSkill = skill;
        game.SkillLevels[skill] += 1;
        SetWidgetProperty("WBetweenLevel_L" + name, "Color", "16777215");
        SetWidgetProperty("WBetweenLevel_L" + name, "MouseOverColor", "16777215");
        if (game.PreviewSkill != -1) {
            // The point the mouse previewed on a skill goes back.
            const int previewed = game.PreviewSkill;
            if (previewed >= FirstSkillId && previewed <= LastSkillId && game.SkillLevels[previewed] > 0)
                game.SkillLevels[previewed] -= 1;
            game.PreviewSkill = -1;
        }
        if (Rules.get())
            Rules.get()->OfferedSkillFlashEnd = static_cast<int32_t>(Platform.GetTickCount()) + 300;
    }
    // The description, values and captions follow the point.
    if (game.OfferedSkill != before && Rules.get()) {
        Rules.get()->ShowSkillButtons();
        Rules.get()->RefreshSkillPreview(game.OfferedSkill);
    }
}

void TQorGameEngine::WBetweenLevel_BPlayGame_MouseUp()
{
    TQorGameRules* rules = Rules.get();
    if (!rules)
        return;
    TGame& game = rules->Game;
    // The skill screen after the last level leads to the game's end, never
    // to a level the game does not have.
    if (!TQorGameRules::LevelExists(game.CurLevel + 1)) {
        ShowGameComplete();
        return;
    }
    rules->SaveLevelStartState();
    game.CurLevel += 1;
    rules->ShuffleCombinations();
    rules->ApplyHelperSkills(game.Helper);
    if (!rules->StartLevel(game.CurLevel))
        return;
    game.OfferedSkill = -1;
    rules->Level.LevelScore = 0;
    rules->Level.DropLocked = false;
    rules->Level.DropUnlockTime = 0;
    for (const char* name : {"WGame_LDropSectionCount", TQorGameRules::DropLockName})
        if (InterfaceEngine->FindObject(name))
            SetWidgetProperty(name, "Visible", "false");
}

void TQorGameEngine::WBetweenLevel_BChangeHelper_MouseUp()
{
    TGame& game = Game();
    game.Helper = game.Helper % 3 + 1;
    RedrawLater();
    TQorGameRules* rules = Rules.get();
    if (!rules)
        return;
    rules->LoadHelperFile(game.Helper);
    rules->ApplyHelperSkills(game.Helper);
    // The labels show the Mind skill's two piece types when it is the chosen skill.
    rules->MakeBLLabels();
}

void TQorGameEngine::AdvanceSkillColor(int skill)
{
    if (skill < FirstSkillId || skill > LastSkillId)
        return;
    uint8_t& color = Game().SkillColors[skill];
    color = static_cast<uint8_t>((color + 1) % 4);
    RedrawLater();
}

// ----- window events -------------------------------------------------------------------

void TQorGameEngine::FormMouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y)
{
    TQorGameRules* rules = Rules.get();
    if (rules && rules->DemoRecording) {
        if (button == TMouseButton::mbLeft)
            rules->RecordDemoEvent("<MouseLUp>");
        else if (button == TMouseButton::mbRight)
            rules->RecordDemoEvent("<MouseRUp>");
    }
    InterfaceEngine->MouseUp(button, shift, x, y);
    if (button != TMouseButton::mbRight)
        return;
    const int32_t state = Game().ScreenState;
    if (state == ssBetweenLevels) {
        if (WidgetShown("WBetweenLevel_HSkill"))
            SetWidgetProperty("WBetweenLevel_HSkill", "Visible", "false");
    } else if (state == ssPlaying) {
        for (const char* hint : GameSkillHints)
            if (WidgetShown(hint))
                SetWidgetProperty(hint, "Visible", "false");
    }
}

void TQorGameEngine::FormKeyPress(char16_t& key)
{
    // A character the focused name box does not take is refused with a
    // sign: the error sound and the window's bubble that says which
    // characters a name cannot hold.
    if (const TQorForm* top = InterfaceEngine->GetTopForm())
        for (const TQorFocusedObject* widget : top->TabList)
            if (const auto* edit = dynamic_cast<const TQorEdit*>(widget);
                edit && edit->Focused && !edit->ReadOnly && Utf8ToWide(edit->ForbiddenChars).find(key) != std::u16string::npos)
                RefuseNameCharacters(top->GetName());
    InterfaceEngine->KeyPress(key);
}

void TQorGameEngine::RefuseNameCharacters(const std::string& window)
{
    PlaySound("Error.ogg");
    if (auto* hint = dynamic_cast<TQorHint*>(InterfaceEngine->FindObject(window + "_HName"))) {
        hint->Hide();
        hint->Show();
    }
}

void TQorGameEngine::FormKeyUp(uint16_t& /*key*/, TShiftState /*shift*/) {}

void TQorGameEngine::FormMouseWheel(TShiftState shift, int32_t wheelDelta, TPoint mousePos, bool& handled)
{
    if (Game().ScreenState == ssPlaying) {
        TQorGameRules* rules = Rules.get();
        if (rules && rules->FishkaUnderCursor != -1) {
            rules->RotateHeldFishka(wheelDelta >= 1);
            RedrawRects.assign(1, TRect{0, 0, 800, 600});
        } else if (rules) {
            // Without a piece in hand the wheel looks ahead over the level.
            rules->LookAhead(wheelDelta);
        }
        return;
    }
    InterfaceEngine->MouseWheel(shift, wheelDelta, mousePos, handled);
}
