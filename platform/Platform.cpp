/*
 * Decides which addresses the program may open and runs one pass of the event loop. OpenDocument
 * has the address resolved to a web or mail address, or to the file URL of a file inside the
 * program folder, and passes only that result to the driver's OpenCheckedAddress. An empty result
 * means refusal throughout.
 */
#include "platform/Platform.h"

#include "foundation/Files.h"
#include "platform/IniFile.h"

#include <filesystem>

namespace fs = std::filesystem;

namespace {

bool StartsWithIgnoringCase(const std::string& text, const std::string& prefix)
{
    return text.size() >= prefix.size() && SameTextAscii(text.substr(0, prefix.size()), prefix);
}

// An address for a browser or mail program: a known scheme, something after
// it, and no character that could be read as a second argument or markup.
bool IsSafeUrl(const std::string& address)
{
    size_t rest = 0;
    if (StartsWithIgnoringCase(address, "http://"))
        rest = 7;
    else if (StartsWithIgnoringCase(address, "https://"))
        rest = 8;
    else if (StartsWithIgnoringCase(address, "mailto:"))
        rest = 7;
    else
        return false;
    if (address.size() <= rest)
        return false;
    if (rest != 7 || !StartsWithIgnoringCase(address, "mailto:")) {
        if (address[rest] == '/')
            return false; // no host
    }
    // The bytes are read as unsigned so that UTF-8 bytes above 0x7F do not turn negative and fail
    // the control character test.
    for (unsigned char c : address) {
        if (c <= 0x20 || c == 0x7F || c == '"' || c == '<' || c == '>' || c == '\\' || c == '`')
            return false;
    }
    return true;
}

// The canonical path of a regular file inside the folder, or nothing.
std::optional<fs::path> FileInsideFolder(const std::string& address, const std::string& programFolder)
{
    if (address.empty() || programFolder.empty())
        return std::nullopt;
    std::error_code ec;
    fs::path folder = fs::canonical(MapPath(programFolder), ec);
    if (ec)
        return std::nullopt;
    fs::path file = MapPath(address);
    // Relative names are looked up in the program folder, not in the current directory.
    if (file.is_relative())
        file = folder / file;
    // Resolves ".." and symbolic links, and fails for a missing file. It has to come before the
    // comparison below, which would otherwise judge the path as written and not where it leads.
    file = fs::canonical(file, ec);
    if (ec || !fs::is_regular_file(file, ec))
        return std::nullopt;
    // Compared by whole path components, so "/game2/a" does not count as inside "/game" as it
    // would in a plain text comparison.
    auto f = folder.begin();
    auto p = file.begin();
    for (; f != folder.end(); ++f, ++p) {
        if (p == file.end() || *f != *p)
            return std::nullopt;
    }
    return file;
}

std::string FileUrl(const fs::path& path)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out = "file://";
    for (unsigned char c : path.string()) {
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' ||
                     c == '-' || c == '_' || c == '.' || c == '~';
        if (plain) {
            out.push_back(char(c));
        } else {
            out.push_back('%');
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 15]);
        }
    }
    return out;
}

} // namespace

bool IsSafeToOpen(const std::string& address, const std::string& programFolder)
{
    return IsSafeUrl(address) || FileInsideFolder(address, programFolder).has_value();
}

std::string ResolveAddressToOpen(const std::string& address, const std::string& programFolder)
{
    if (IsSafeUrl(address))
        return address;
    auto file = FileInsideFolder(address, programFolder);
    if (!file)
        return {};
    if (SameTextAscii(file->extension().string(), ".url")) {
        // An internet shortcut: open the address it holds, never the file.
        TIniFile shortcut(file->string());
        std::string url = shortcut.ReadString("InternetShortcut", "URL", "");
        // The stored address must pass the URL test itself, so a shortcut that names a file or
        // another shortcut resolves to nothing.
        return IsSafeUrl(url) ? url : std::string();
    }
    return FileUrl(*file);
}

bool TPlatform::OpenDocument(const std::string& address, const std::string& programFolder)
{
    std::string target = ResolveAddressToOpen(address, programFolder);
    if (target.empty())
        return false;
    return OpenCheckedAddress(target);
}

void RunLoopPass(TPlatform& platform, const std::function<void(const TPlatformEvent&)>& dispatch,
                 const std::function<void()>& idle, uint32_t waitMs)
{
    TPlatformEvent event;
    // The queue is emptied before idle runs, so idle work sees the effect of all input polled so
    // far.
    while (platform.PollEvent(event))
        dispatch(event);
    if (idle) {
        // Without idle work the pass waits up to waitMs for a single event instead of spinning;
        // any that follow it are left to the next pass.
        idle();
    } else if (platform.WaitEvent(event, waitMs)) {
        dispatch(event);
    }
}
