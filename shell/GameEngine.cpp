// The main window: construction, the table of handlers the interface scripts
// call by name, and the helpers that read and write widgets by name.
#include "shell/GameEngine.h"

#include "foundation/Files.h"
#include "shell/GameRulesHost.h"

#include <utility>

namespace {

// An empty path stays empty, because a lone slash would turn a relative folder into the root of
// the file system.
std::string WithTrailingSlash(std::string folder)
{
    folder = MapPath(folder);
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return folder;
}

} // namespace

// Members are built in the order the class declares them, not the order listed here: DataFolder
// reads GameFolder and ProjectName, and Rules takes RulesHost, so those declarations must keep
// their order. RulesHost gets the window while FUserSettings does not exist yet.
TQorGameEngine::TQorGameEngine(TPlatform& platform, IAudio& audio, std::string gameFolder, std::string settingsPath)
    : Platform(platform),
      Audio(audio),
      FontEngine(std::make_unique<TQorFontEngine>()),
      InterfaceEngine(std::make_unique<TQorInterfaceEngine>()),
      GameFolder(WithTrailingSlash(std::move(gameFolder))),
      DataFolder(WithTrailingSlash(DataFolderFor(GameFolder, ProjectName))),
      RulesHost(std::make_unique<TGameRulesHost>(*this)),
      Rules(std::make_unique<TQorGameRules>(*RulesHost)),
      FUserSettings(settingsPath.empty() ? UserSettingsPath(ProjectName) : std::move(settingsPath))
{
    StartTick = Platform.GetTickCount();
    // StartTick is set first because log time stamps count from it. The hook holds a bare pointer
    // to this window, so it must be removed before the window goes.
    FPreviousLogHook = SetQorLogHook([this](const std::string& text) { WriteLog(text, TLogSeverity::Fault); });
    // The interface engine gets plain pointers; the window keeps ownership of the font engine.
    InterfaceEngine->Platform = &Platform;
    InterfaceEngine->FontEngine = FontEngine.get();
    InterfaceEngine->MethodOwner = this;
    PublishHandlers();
}

TQorGameEngine::~TQorGameEngine()
{
    // This body runs before the members are destroyed, so no exception can be logged through a
    // half-destroyed window. Windows that overlap in time must end in reverse order, or a stale
    // hook comes back.
    SetQorLogHook(std::move(FPreviousLogHook));
}

void TQorGameEngine::PublishHandlerTable(std::initializer_list<THandlerEntry> handlers)
{
    // The method pointer is copied into the lambda because the list's entries are gone once the
    // call ends.
    for (const THandlerEntry& handler : handlers)
        PublishMethod(handler.first, [this, method = handler.second] { (this->*method)(); });
}

void TQorGameEngine::PublishHandlers()
{
    PublishHandlerTable({
        {"YesMouseUp", &TQorGameEngine::YesMouseUp},
        {"WLanguage_BOk_MouseUp", &TQorGameEngine::WLanguage_BOk_MouseUp},
        {"WOptions_BOk_MouseUp", &TQorGameEngine::WOptions_BOk_MouseUp},
        {"WOptions_BCancel_MouseUp", &TQorGameEngine::WOptions_BCancel_MouseUp},
        {"WOptions_SMusicVolume_Change", &TQorGameEngine::WOptions_SMusicVolume_Change},
        {"WOptions_SSoundVolume_Change", &TQorGameEngine::WOptions_SSoundVolume_Change},
        {"WTitle_BHighScores_MouseUp", &TQorGameEngine::WTitle_BHighScores_MouseUp},
        {"WGameComplete_BOk_MouseUp", &TQorGameEngine::WGameComplete_BOk_MouseUp},
        {"WAfterGameComplete_BOk_MouseUp", &TQorGameEngine::WAfterGameComplete_BOk_MouseUp},
        {"WHighScores_BClear_MouseUp", &TQorGameEngine::WHighScores_BClear_MouseUp},
        {"WClearHighScores_BOk_MouseUp", &TQorGameEngine::WClearHighScores_BOk_MouseUp},
        {"AddLogoMouseUp", &TQorGameEngine::AddLogoMouseUp},
        {"WTitle_LKestruneLink_MouseUp", &TQorGameEngine::WTitle_LKestruneLink_MouseUp},
    });
    PublishWindowHandlers();
}

void TQorGameEngine::SetWidgetProperty(const std::string& object, const std::string& property,
                                       const std::string& value)
{
    InterfaceEngine->SetProperty(object, property, value);
}

std::string TQorGameEngine::GetWidgetProperty(const std::string& object, const std::string& property) const
{
    return VarToStr(InterfaceEngine->GetProperty(object, property));
}

bool TQorGameEngine::WidgetChecked(const std::string& object) const
{
    // Only the text "true", in either case, counts: "1" gives false, and so does the empty text of
    // a missing widget.
    return SameTextAscii(GetWidgetProperty(object, "Checked"), "true");
}

std::string TQorGameEngine::GameFile(const std::string& name) const
{
    if (auto found = FindFileIgnoringCase(GameFolder, name))
        return *found;
    return JoinPath(GameFolder, name);
}

std::string TQorGameEngine::WriteFile(const std::string& name) const
{
    // Reusing the existing spelling keeps a second file, differing only in case, from appearing
    // beside the first.
    if (auto found = FindFileIgnoringCase(DataFolder, name))
        return *found;
    return JoinPath(DataFolder, name);
}

std::string TQorGameEngine::WrittenFile(const std::string& name) const
{
    // A written copy hides the shipped one. Without either, the result is a program folder path
    // that does not exist, so writers need WriteFile instead.
    if (auto found = FindFileIgnoringCase(DataFolder, name))
        return *found;
    return GameFile(name);
}
