// The language: its three-letter code in the user settings store, the list
// of language files in the folder "lng", their radio buttons in the window
// "WLanguage", and the language window's OK.
#include "shell/GameEngine.h"

#include "foundation/Files.h"
#include "interface/QorForm.h"
#include "interface/QorLabel.h"

#include <algorithm>
#include <filesystem>
#include <optional>

namespace fs = std::filesystem;

namespace {

const char* const LanguageValue = "LangStr";
const char* const LanguageButtonPrefix = "WLanguage_RB";
// The settings store hands at most this many bytes, the terminating zero included.
constexpr size_t RegistryBufferSize = 255;

// The folder "lng" of the program folder (any letter case); nothing without one.
std::optional<fs::path> LanguageFolder(const std::string& gameFolder)
{
    auto found = FindFileIgnoringCase(gameFolder, "lng");
    std::error_code ec;
    if (!found || !fs::is_directory(*found, ec))
        return std::nullopt;
    return fs::path(*found);
}

// The names of the language files of the folder (ending in "lng", any letter
// case), sorted, so that every run applies them in the same order.
std::vector<std::string> LanguageFileNames(const fs::path& folder)
{
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        std::error_code typeError;
        if (it->is_regular_file(typeError) && AsciiLower(name).ends_with("lng"))
            names.push_back(std::move(name));
    }
    std::sort(names.begin(), names.end());
    return names;
}

struct TLanguageEntry {
    std::string Code;
    int32_t Order = 0;
};

// "rus_2.lng" -> 2: the number between the first "_" and the next "."; 0 without.
int32_t LanguageOrder(const std::string& lowerName)
{
    const size_t underscore = lowerName.find('_');
    if (underscore == std::string::npos)
        return 0;
    const size_t dot = lowerName.find('.', underscore + 1);
    if (dot == std::string::npos)
        return 0;
    return TextToInt(lowerName.substr(underscore + 1, dot - underscore - 1));
}

} // namespace

std::string TQorGameEngine::RegistryKey() const { return "Software\\Kestrune\\" + ProjectName; }

void TQorGameEngine::LoadReg()
{
    const std::string key = RegistryKey();
    if (!FUserSettings.KeyExists(key))
        return;
    std::string value;
    if (FUserSettings.ReadString(key, LanguageValue, value))
        CurrentLanguage = AsciiLower(value.substr(0, 3));
    else
        CurrentLanguage.clear();
}

void TQorGameEngine::SaveLanguageToReg()
{
    try {
        const std::string key = RegistryKey();
        FUserSettings.CreateKey(key);
        if (CurrentLanguage.size() >= 3)
            FUserSettings.WriteString(key, LanguageValue, CurrentLanguage.substr(0, 3));
    } catch (const std::exception& e) {
        // The language in use stays until the game ends; only the next start
        // will not find it.
        WriteLog("Exception Error in TQorGameEngine.SaveLanguageToReg. " + std::string(e.what()),
                 TLogSeverity::Warning);
        if (!LanguageNotKeptTold) {
            LanguageNotKeptTold = true;
            ShowErrorMessage("The choice of language cannot be kept for the next start. " + std::string(e.what()) +
                             ". The game keeps this language until it ends.");
        }
    }
}

void TQorGameEngine::ReadRegistryString(const std::string& key, const std::string& valueName, std::string& value)
{
    std::string text;
    if (FUserSettings.ReadString(key, valueName, text) && text.size() < RegistryBufferSize)
        value += text;
}

void TQorGameEngine::BuildLanguageList()
{
    const auto folder = LanguageFolder(GameFolder);
    if (!folder)
        return;
    std::vector<TLanguageEntry> entries;
    for (const std::string& name : LanguageFileNames(*folder)) {
        const std::string lower = AsciiLower(name);
        if (lower.find("scn") != std::string::npos)
            continue;
        entries.push_back({lower.substr(0, 3), LanguageOrder(lower)});
    }
    std::stable_sort(entries.begin(), entries.end(),
                     [](const TLanguageEntry& a, const TLanguageEntry& b) { return a.Order < b.Order; });

    auto* window = dynamic_cast<TQorForm*>(InterfaceEngine->FindObject("WLanguage"));
    auto* model = dynamic_cast<TQorRadioButton*>(InterfaceEngine->FindObject("WLanguage_RBENU"));
    if (!window || !model)
        return;
    std::vector<std::string> listed{"enu"};
    int k = 0;
    for (const TLanguageEntry& entry : entries) {
        // One button per code, however many files carry it.
        if (std::find(listed.begin(), listed.end(), entry.Code) != listed.end())
            continue;
        listed.push_back(entry.Code);
        ++k;
        const std::string name = LanguageButtonPrefix + AsciiUpper(entry.Code);
        if (InterfaceEngine->FindObject(name))
            continue;
        const int index = InterfaceEngine->CreateObject(name, "WLanguage", "TQorRadioButton");
        auto* button = index >= 0 ? dynamic_cast<TQorRadioButton*>(InterfaceEngine->Items()[size_t(index)].get())
                                  : nullptr;
        if (!button || button->GetName() != name)
            continue;
        button->Assign(*model);
        button->ParentName = "WLanguage";
        button->ResolveParent();
        button->Checked = false;
        if (k <= 5) {
            button->SetLeft(model->Left);
            button->SetTop(model->Top + 24 * k);
        } else {
            button->SetLeft(model->Left + 200);
            button->SetTop(model->Top + 24 * (k - 6));
        }
    }
    window->CollectChildren();
}

void TQorGameEngine::LoadLanguage()
{
    const auto folder = LanguageFolder(GameFolder);
    if (!folder)
        return;
    const std::vector<std::string> names = LanguageFileNames(*folder);
    auto filesOf = [&names](const std::string& code) {
        std::vector<std::string> files;
        for (const std::string& name : names)
            if (code.size() == 3 && SameTextAscii(std::string_view(name).substr(0, 3), code))
                files.push_back(name);
        return files;
    };
    std::vector<std::string> files = filesOf(CurrentLanguage);
    if (files.empty()) {
        CurrentLanguage = "ENU";
        SaveLanguageToReg();
        files = filesOf(CurrentLanguage);
    }
    // The texts of the language before go back once; then every file of the
    // new language adds its own.
    if (!files.empty())
        InterfaceEngine->RestoreModProps();
    for (const std::string& name : files) {
        const std::string path = (*folder / name).string();
        try {
            InterfaceEngine->ApplyXMLFile(path);
        } catch (const std::exception& e) {
            WriteLog("Can not apply the language file " + path + ": " + e.what(), TLogSeverity::Fault);
        }
    }
    SetWidgetProperty(LanguageButtonPrefix + AsciiUpper(CurrentLanguage), "Checked", "true");
    const std::string score = std::to_string(Game().TotalScore);
    SetWidgetProperty("WGame_LScoreCount", "Caption", score);
    SetWidgetProperty("WBetweenLevel_LScoreCount", "Caption", score);
}

void TQorGameEngine::RefreshNumbersAfterLanguageChange()
{
    if (Game().ScreenState == ssBetweenLevels) {
        ExecMethod(this, "WBetweenLevel_RBSkillChange_MouseUp");
    } else if (Game().ScreenState == ssFrozen) {
        SetWidgetProperty("WGame_LScoreCount", "Caption", std::to_string(Game().TotalScore));
        SetWidgetProperty("WGame_LLevelCount", "Caption", std::to_string(Game().CurLevel));
    }
}

void TQorGameEngine::WLanguage_BOk_MouseUp()
{
    std::string code;
    if (auto* window = dynamic_cast<TQorForm*>(InterfaceEngine->FindObject("WLanguage"))) {
        for (TQorInterfaceObject* child : window->Children) {
            auto* button = child && child->ClassName() == "TQorRadioButton" ? static_cast<TQorRadioButton*>(child)
                                                                            : nullptr;
            if (button && button->Checked) {
                if (button->GetName().size() > 12)
                    code = button->GetName().substr(12, 3);
                break;
            }
        }
    }
    // Without a checked button the language stays as it is.
    if (!code.empty() && !SameTextAscii(code, CurrentLanguage)) {
        PrevLanguage = CurrentLanguage;
        CurrentLanguage = code;
        LoadLanguage();
        SaveLanguageToReg();
        RefreshNumbersAfterLanguageChange();
        // Cancel in the options window takes back only a language chosen
        // while that window is open; one chosen from the title stands.
        if (!WidgetShown("WOptions"))
            PrevLanguage = CurrentLanguage;
    }
    InterfaceEngine->HideTopModal();
    RedrawRects = {WholeScreen};
    DrawFrame();
    RedrawRects = {WholeScreen};
}
