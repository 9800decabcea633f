#pragma once
// The user's settings store, in place of the per-user registry.
//
// Keys are backslash paths ("Software\Maker\Program"), each holding named
// string values. They live in one small INI file under the user's
// configuration folder: one section per key, one entry per value.
#include "platform/IniFile.h"

#include <string>

class TUserSettings {
public:
    // The store kept in the file Path.
    explicit TUserSettings(std::string path) : FIni(std::move(path)) {}
    const std::string& Path() const { return FIni.Path(); }

    // True when the key exists (has been created).
    bool KeyExists(const std::string& key) const;
    // The value's text into Value; false, Value unchanged, when the key or
    // the value is missing.
    bool ReadString(const std::string& key, const std::string& valueName, std::string& value) const;
    // Creates the key when missing and sets the value; it reads back exactly
    // as written, blanks and quotes at its ends included. Throws
    // StandardException when the store cannot be written.
    void WriteString(const std::string& key, const std::string& valueName, const std::string& value);
    // Creates the key when missing.
    void CreateKey(const std::string& key);

private:
    TIniFile FIni;
};

// The file of the store: SetUserSettingsPath's path when one was set (tests),
// else FolderName + "/settings.ini" under $XDG_CONFIG_HOME, or under
// $HOME/.config when that is not set.
std::string UserSettingsPath(const std::string& folderName);
// The folder of the user's data files: FolderName under $XDG_DATA_HOME, or
// under $HOME/.local/share when that is not set.
std::string UserDataFolder(const std::string& folderName);
// Sets (or, with an empty path, clears) the path UserSettingsPath answers.
void SetUserSettingsPath(const std::string& path);
