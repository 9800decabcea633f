/*
 * Reads and changes single keys of an INI file, with no copy kept between calls. A read loads the
 * file, cuts it into lines with Split and scans them with SectionName and KeyLine, which sort
 * headers and keys from other lines. A write takes the same lines, edits them in memory with
 * SetKey, glues them together with Join and replaces the file in one step. Lines that SetKey does
 * not touch pass through as raw text, so comments survive. Reads treat a failed load as a missing
 * file, while writes let the exception out before anything is saved.
 */
#include "platform/IniFile.h"

#include "foundation/Files.h"
#include "foundation/NumText.h"
#include "foundation/QorException.h"

#include <filesystem>

namespace {

// The defaults describe a file that does not exist yet: no lines, CRLF ends and a line end after
// the last line.
struct TIniText {
    std::vector<std::string> Lines;
    std::string LineEnd = "\r\n";
    bool EndsWithLineEnd = true;
};

// Strips blanks and tabs only; text made of nothing else gives an empty string.
std::string Trim(const std::string& s)
{
    size_t b = s.find_first_not_of(" \t");
    if (b == std::string::npos)
        return {};
    size_t e = s.find_last_not_of(" \t");
    return s.substr(b, e - b + 1);
}

TIniText Split(const std::string& data)
{
    // Bare LF is chosen only when the data holds no CRLF at all; one CRLF anywhere makes Join
    // write CRLF throughout.
    TIniText t;
    if (data.find("\r\n") == std::string::npos && data.find('\n') != std::string::npos)
        t.LineEnd = "\n";
    size_t pos = 0;
    while (pos < data.size()) {
        size_t nl = data.find('\n', pos);
        // The last line has no line end. The flag lets Join leave it that way: "a\nb" gives the
        // lines a and b and is joined to "a\nb" again.
        if (nl == std::string::npos) {
            t.Lines.push_back(data.substr(pos));
            t.EndsWithLineEnd = false;
            break;
        }
        size_t end = nl;
        if (end > pos && data[end - 1] == '\r')
            --end;
        t.Lines.push_back(data.substr(pos, end - pos));
        pos = nl + 1;
    }
    return t;
}

std::string Join(const TIniText& t)
{
    std::string out;
    for (size_t i = 0; i < t.Lines.size(); ++i) {
        out += t.Lines[i];
        if (i + 1 < t.Lines.size() || t.EndsWithLineEnd)
            out += t.LineEnd;
    }
    return out;
}

// A section header's name, or nothing for other lines.
std::optional<std::string> SectionName(const std::string& line)
{
    std::string s = Trim(line);
    if (s.empty() || s[0] != '[')
        return std::nullopt;
    size_t close = s.find(']');
    // Text after the bracket is ignored and a missing bracket takes the rest of the line: "[ Main
    // ]x" and "[Main" both give "Main".
    return Trim(s.substr(1, close == std::string::npos ? std::string::npos : close - 1));
}

// A key line's key and raw value, or nothing for other lines.
bool KeyLine(const std::string& line, std::string& key, std::string& value)
{
    std::string s = Trim(line);
    if (s.empty() || s[0] == ';' || s[0] == '[')
        return false;
    // Only the first '=' separates, so a value may contain more of them: "path = a=b" gives the
    // key "path" and the value "a=b".
    size_t eq = s.find('=');
    if (eq == std::string::npos)
        return false;
    key = Trim(s.substr(0, eq));
    value = Trim(s.substr(eq + 1));
    return true;
}

std::string Unquote(const std::string& v)
{
    // The length check keeps a lone quote character from counting as both ends of a pair.
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        return v.substr(1, v.size() - 2);
    return v;
}

// The file's text; nothing when it does not exist. Throws when it exists but
// cannot be read.
std::optional<std::string> Load(const std::string& path)
{
    std::error_code ec;
    if (!std::filesystem::exists(path, ec))
        return std::nullopt;
    auto bytes = ReadWholeFile(path, TIniFile::MaxFileSize);
    return std::string(bytes.begin(), bytes.end());
}

// For the read calls, which answer with a default instead of failing. WriteValues must use Load:
// taking an unreadable file for a missing one would replace its contents with just the new keys.
std::optional<std::string> LoadQuietly(const std::string& path)
{
    try {
        return Load(path);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

bool HasLineBreak(const std::string& s) { return s.find_first_of("\r\n") != std::string::npos; }

} // namespace

std::optional<std::string> TIniFile::Read(const std::string& section, const std::string& key) const
{
    auto data = LoadQuietly(FPath);
    if (!data)
        return std::nullopt;
    TIniText t = Split(*data);
    // Keys above the first header belong to no section and are never matched.
    bool inSection = false;
    bool seenSection = false;
    for (const std::string& line : t.Lines) {
        if (auto name = SectionName(line)) {
            if (seenSection && inSection)
                return std::nullopt; // only the first section of that name counts
            inSection = SameTextAscii(*name, section);
            seenSection = seenSection || inSection;
            continue;
        }
        std::string k, v;
        if (inSection && KeyLine(line, k, v) && SameTextAscii(k, key))
            return Unquote(v);
    }
    return std::nullopt;
}

std::string TIniFile::ReadString(const std::string& section, const std::string& key,
                                 const std::string& defaultValue) const
{
    auto v = Read(section, key);
    // A key present with nothing after its '=' yields an empty string, not the default.
    return v ? *v : defaultValue;
}

int32_t TIniFile::ReadInteger(const std::string& section, const std::string& key, int32_t defaultValue) const
{
    auto v = Read(section, key);
    int64_t n = 0;
    // The 64-bit result is checked before it is narrowed: 3000000000 is above INT32_MAX and gives
    // the default instead of a wrapped negative number.
    if (!v || !TryTextToIntStrict(*v, n) || n < INT32_MIN || n > INT32_MAX)
        return defaultValue;
    return int32_t(n);
}

bool TIniFile::SectionExists(const std::string& section) const
{
    auto data = LoadQuietly(FPath);
    if (!data)
        return false;
    // A header alone is enough; the section need not hold any key.
    for (const std::string& line : Split(*data).Lines) {
        auto name = SectionName(line);
        if (name && SameTextAscii(*name, section))
            return true;
    }
    return false;
}

namespace {

// Sets the key in the text (adding the section and the key when missing);
// throws on a name or value the file cannot hold.
void SetKey(TIniText& t, const TIniValue& change)
{
    const std::string& section = change.Section;
    const std::string& key = change.Key;
    const std::string& value = change.Value;
    // Each refused form would read back as something else: a line break splits the entry in two,
    // ']' ends the section name early, '=' ends the key early, and a key starting with '[' or ';'
    // turns into a header or a comment.
    if (HasLineBreak(section) || HasLineBreak(key) || HasLineBreak(value) || section.find(']') != std::string::npos ||
        key.find('=') != std::string::npos || Trim(key).empty() || Trim(key)[0] == '[' || Trim(key)[0] == ';')
        throw StandardException("[TIniFile.WriteString] Bad section or key name");
    std::string entry = key + "=" + value;

    // Find the first section of that name, its key, and the place after its
    // last entry.
    size_t sectionLine = SIZE_MAX;
    size_t insertAt = SIZE_MAX;
    for (size_t i = 0; i < t.Lines.size(); ++i) {
        if (auto name = SectionName(t.Lines[i])) {
            // The next header ends the section, even one of the same name, which matches where
            // Read stops looking.
            if (sectionLine != SIZE_MAX)
                break;
            if (SameTextAscii(*name, section)) {
                sectionLine = i;
                insertAt = i + 1;
            }
            continue;
        }
        if (sectionLine == SIZE_MAX)
            continue;
        std::string k, v;
        if (KeyLine(t.Lines[i], k, v) && SameTextAscii(k, key)) {
            // The whole line is replaced, so the key takes the caller's spelling and old blanks or
            // quotes go. The final line end stays as it was.
            t.Lines[i] = entry;
            return;
        }
        // Blank lines do not move the insertion point, so the gap before the next section stays
        // below the new entry. With "[A]", "x=1", "", "[B]", a new key of A goes to index 2, right
        // after "x=1".
        if (!Trim(t.Lines[i]).empty())
            insertAt = i + 1;
    }
    if (sectionLine != SIZE_MAX) {
        t.Lines.insert(t.Lines.begin() + std::ptrdiff_t(insertAt), entry);
    } else {
        // One empty line sets the new section off from the text above; an empty file, or one
        // already ending in a blank line, gets none.
        if (!t.Lines.empty() && !Trim(t.Lines.back()).empty())
            t.Lines.push_back("");
        t.Lines.push_back("[" + section + "]");
        t.Lines.push_back(entry);
    }
    t.EndsWithLineEnd = true;
}

} // namespace

void TIniFile::WriteString(const std::string& section, const std::string& key, const std::string& value)
{
    WriteValues({{section, key, value}});
}

void TIniFile::WriteValues(const std::vector<TIniValue>& values)
{
    auto data = Load(FPath);
    TIniText t = data ? Split(*data) : TIniText();
    // Later changes see the earlier ones, so two keys of a new section share one header and the
    // last value for a repeated key wins. A bad name throws here, before the file is written.
    for (const TIniValue& change : values)
        SetKey(t, change);
    WriteFileAtomic(FPath, Join(t));
}

void TIniFile::WriteInteger(const std::string& section, const std::string& key, int32_t value)
{
    WriteString(section, key, IntToText(value));
}
