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

std::string UserSettingsPath(const std::string& folderName)
{
    {
        std::lock_guard<std::mutex> lock(PathLock);
        if (!PathOverride.empty())
            return PathOverride;
    }
    const char* config = std::getenv("XDG_CONFIG_HOME");
    std::string base;
    if (config && config[0] == '/') {
        base = config;
    } else {
        const char* home = std::getenv("HOME");
        base = std::string(home && home[0] ? home : ".") + "/.config";
    }
    return JoinPath(JoinPath(base, folderName), "settings.ini");
}

void SetUserSettingsPath(const std::string& path)
{
    std::lock_guard<std::mutex> lock(PathLock);
    PathOverride = path;
}
