#include "foundation/Files.h"

#include "foundation/QorException.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

std::string MapPath(const std::string& gamePath)
{
    std::string p = gamePath;
    for (char& c : p)
        if (c == '\\')
            c = '/';
    return p;
}

std::string JoinPath(const std::string& folder, const std::string& name)
{
    std::string f = MapPath(folder);
    if (f.empty())
        return MapPath(name);
    if (f.back() != '/')
        f += '/';
    return f + MapPath(name);
}

std::string AsciiLower(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c + 32);
    return text;
}

std::string AsciiUpper(std::string text)
{
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 32);
    return text;
}

bool SameTextAscii(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = static_cast<char>(x + 32);
        if (y >= 'A' && y <= 'Z')
            y = static_cast<char>(y + 32);
        if (x != y)
            return false;
    }
    return true;
}

std::optional<std::string> FindFileIgnoringCase(const std::string& folder, const std::string& name)
{
    std::string exact = JoinPath(folder, name);
    std::error_code ec;
    if (fs::exists(exact, ec))
        return exact;
    // The name may hold sub-folders: match each step ignoring case.
    std::string mapped = MapPath(name);
    fs::path current = MapPath(folder).empty() ? fs::path(".") : fs::path(MapPath(folder));
    size_t start = 0;
    while (start <= mapped.size()) {
        size_t slash = mapped.find('/', start);
        std::string part = mapped.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        start = slash == std::string::npos ? mapped.size() + 1 : slash + 1;
        if (part.empty())
            continue;
        bool found = false;
        for (fs::directory_iterator it(current, ec), end; !ec && it != end; it.increment(ec)) {
            if (SameTextAscii(it->path().filename().string(), part)) {
                current = it->path();
                found = true;
                break;
            }
        }
        if (!found)
            return std::nullopt;
    }
    return current.string();
}

bool FileExists(const std::string& path)
{
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

std::vector<uint8_t> ReadWholeFile(const std::string& path, size_t maxSize)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw StandardException("Cannot open file " + path);
    in.seekg(0, std::ios::end);
    std::streamoff size = in.tellg();
    if (size < 0)
        throw StandardException("Cannot read file " + path);
    if (static_cast<uint64_t>(size) > maxSize)
        throw StandardException("File is too large: " + path);
    in.seekg(0, std::ios::beg);
    std::vector<uint8_t> data(static_cast<size_t>(size));
    if (size && !in.read(reinterpret_cast<char*>(data.data()), size))
        throw StandardException("Cannot read file " + path);
    return data;
}

void WriteFileAtomic(const std::string& path, const void* data, size_t size)
{
    std::string tmp = path + ".tmp";
    FILE* f = std::fopen(tmp.c_str(), "wb");
    if (!f)
        throw StandardException("Cannot create file " + path);
    bool ok = (size == 0 || std::fwrite(data, 1, size, f) == size);
    ok = (std::fflush(f) == 0) && ok;
    ok = (fsync(fileno(f)) == 0) && ok;
    ok = (std::fclose(f) == 0) && ok;
    if (!ok || std::rename(tmp.c_str(), path.c_str()) != 0) {
        std::remove(tmp.c_str());
        throw StandardException("Cannot write file " + path);
    }
}

void WriteFileAtomic(const std::string& path, const std::string& text)
{
    WriteFileAtomic(path, text.data(), text.size());
}
