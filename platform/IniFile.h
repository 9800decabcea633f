#pragma once
// INI files in the manner of the Windows profile calls.
//
// Every call reads the file afresh; every write changes one key and keeps the
// rest of the file (other keys, sections, comments, line ends) as it was, and
// is written to a temporary file renamed over the old one. Section and key
// names compare ignoring ASCII case; the first section and the first key of a
// name count. Values lose their surrounding blanks and one pair of matching
// surrounding quotes, as the profile calls do.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// One key's new value.
struct TIniValue {
    std::string Section;
    std::string Key;
    std::string Value;
};

class TIniFile {
public:
    explicit TIniFile(std::string path) : FPath(std::move(path)) {}
    const std::string& Path() const { return FPath; }

    // The key's value, or nothing when the file, the section or the key is
    // missing or the file cannot be read.
    std::optional<std::string> Read(const std::string& section, const std::string& key) const;
    std::string ReadString(const std::string& section, const std::string& key, const std::string& defaultValue) const;
    // The value as a whole decimal number (blanks around it allowed); Default
    // when missing or not a number in the 32-bit range.
    int32_t ReadInteger(const std::string& section, const std::string& key, int32_t defaultValue) const;
    bool SectionExists(const std::string& section) const;

    // Sets the key (adding the section and the key when missing). Throws
    // StandardException when the file exists but cannot be read, or cannot be
    // written; the old file then stays as it was. Line breaks in names or
    // values are refused the same way.
    void WriteString(const std::string& section, const std::string& key, const std::string& value);
    void WriteInteger(const std::string& section, const std::string& key, int32_t value);
    // Sets every key in turn, as WriteString does, and writes the file once:
    // the file on disk holds either none or all of the changes.
    void WriteValues(const std::vector<TIniValue>& values);

    // Largest file read; a larger one counts as unreadable.
    static constexpr size_t MaxFileSize = 4 * 1024 * 1024;

private:
    std::string FPath;
};
