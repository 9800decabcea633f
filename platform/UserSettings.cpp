#include "platform/UserSettings.h"

#include "foundation/Files.h"
#include "foundation/QorException.h"

#include <cstdlib>
#include <filesystem>
#include <mutex>

namespace {

std::mutex PathLock;
std::string PathOverride;

} // namespace

bool TUserSettings::KeyExists(const std::string& key) const
{
    return FIni.SectionExists(key);
}

bool TUserSettings::ReadString(const std::string& key, const std::string& valueName, std::string& value) const
{
    auto v = FIni.Read(key, valueName);
    if (!v)
        return false;
    value = *v;
    return true;
}

void TUserSettings::WriteString(const std::string& key, const std::string& valueName, const std::string& value)
{
    std::error_code ec;
    std::filesystem::path folder = std::filesystem::path(FIni.Path()).parent_path();
    if (!folder.empty())
        std::filesystem::create_directories(folder, ec);
    // INI values lose surrounding blanks and one pair of quotes when read:
    // such a value is stored quoted, so that it reads back unchanged.
    auto lost = [](char c) { return c == ' ' || c == '\t' || c == '"' || c == '\''; };
    bool quote = !value.empty() && (lost(value.front()) || lost(value.back()));
    FIni.WriteString(key, valueName, quote ? "\"" + value + "\"" : value);
}

void TUserSettings::CreateKey(const std::string& key)
{
    if (KeyExists(key))
        return;
    // A key is a section; an empty marker entry makes it exist.
    WriteString(key, "@", "");
}

namespace {

// $variable when it holds an absolute path, else $HOME + homeRelative.
std::string XdgBase(const char* variable, const char* homeRelative)
{
    const char* value = std::getenv(variable);
    if (value && value[0] == '/')
        return value;
    const char* home = std::getenv("HOME");
    return std::string(home && home[0] ? home : ".") + homeRelative;
}

} // namespace

std::string UserSettingsPath(const std::string& folderName)
{
    {
        std::lock_guard<std::mutex> lock(PathLock);
        if (!PathOverride.empty())
            return PathOverride;
    }
    return JoinPath(JoinPath(XdgBase("XDG_CONFIG_HOME", "/.config"), folderName), "settings.ini");
}

std::string UserDataFolder(const std::string& folderName)
{
    return JoinPath(XdgBase("XDG_DATA_HOME", "/.local/share"), folderName);
}

void SetUserSettingsPath(const std::string& path)
{
    std::lock_guard<std::mutex> lock(PathLock);
    PathOverride = path;
}
