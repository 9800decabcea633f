/*
 * Normalises and joins paths, compares names without regard to ASCII case, and reads and writes
 * whole files through POSIX calls. A write goes to a sibling named with ".tmp" in a fixed order:
 * create, write, sync, close, rename, sync the folder. The two removal functions look for that
 * same suffix after an interrupted run. The hook pointer is the one piece of state kept between
 * calls.
 */
#include "foundation/Files.h"

#include "foundation/QorException.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <fcntl.h>
#include <sys/stat.h>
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
    // An empty folder must yield the bare name: adding '/' would turn "a.sav" into the absolute
    // path "/a.sav".
    if (f.empty())
        return MapPath(name);
    if (f.back() != '/')
        f += '/';
    return f + MapPath(name);
}

std::string AsciiLower(std::string text)
{
    // Bytes from 128 up pass unchanged, so UTF-8 sequences survive and the locale plays no part.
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
    // For "maps\one.dat" the passes take "maps", then "one.dat". After the last part start becomes
    // size + 1, which ends the loop; empty parts from doubled or trailing slashes are skipped.
    while (start <= mapped.size()) {
        size_t slash = mapped.find('/', start);
        std::string part = mapped.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        start = slash == std::string::npos ? mapped.size() + 1 : slash + 1;
        if (part.empty())
            continue;
        bool found = false;
        // A folder that cannot be listed sets ec, so the loop ends with found still false and the
        // search gives nothing.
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
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw StandardException("Cannot open file " + path + ": " + std::strerror(errno));
    // Closes the descriptor on each way out, the throws below included; their messages read errno
    // before this destructor runs.
    struct Closer {
        int Fd;
        ~Closer() { ::close(Fd); }
    } closer{fd};
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        throw StandardException("Cannot read file " + path + ": " + std::strerror(errno));
    if (S_ISDIR(info.st_mode))
        throw StandardException("Cannot read file " + path + ": " + std::strerror(EISDIR));
    if (!S_ISREG(info.st_mode) || info.st_size < 0)
        throw StandardException("Cannot read file " + path + ": not a plain file");
    // Checked before the buffer is allocated, so maxSize also bounds the memory used; a file of
    // exactly maxSize bytes passes.
    if (static_cast<uint64_t>(info.st_size) > maxSize)
        throw StandardException("File is too large: " + path);
    std::vector<uint8_t> data(static_cast<size_t>(info.st_size));
    size_t done = 0;
    // read may return fewer bytes than asked, so the loop goes on from done. Getting zero bytes
    // before the size seen by fstat means that the file shrank meanwhile.
    while (done < data.size()) {
        const ssize_t n = ::read(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw StandardException("Cannot read file " + path + ": " + std::strerror(errno));
        if (n == 0)
            throw StandardException("Cannot read file " + path + ": it ended early");
        done += size_t(n);
    }
    return data;
}

namespace {

TWriteStepHook WriteStepHook = nullptr;

void Step(TWriteStep step, const std::string& path)
{
    if (WriteStepHook)
        WriteStepHook(step, path);
}

// The system's words for the error number.
std::string Reason(int error)
{
    return std::strerror(error);
}

// Makes a finished rename durable: the folder's entry is flushed too. A
// folder that cannot be synced (some file systems refuse) leaves the file in
// place all the same.
void SyncFolderOf(const std::string& path)
{
    // "saves/a.sav" gives "saves"; a bare "a.sav" gives an empty parent, which stands for the
    // current folder.
    const std::string folder = fs::path(path).parent_path().string();
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

} // namespace

void SetWriteStepHook(TWriteStepHook hook)
{
    WriteStepHook = hook;
}

void WriteFileAtomic(const std::string& path, const void* data, size_t size)
{
    const std::string tmp = path + ".tmp";
    Step(TWriteStep::Create, tmp);
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        throw StandardException("Cannot write the file " + path + ": " + Reason(errno));
    // Any failure from here on removes the temporary file and names the cause.
    auto fail = [&](int error, bool open) {
        // error was passed by value before close and unlink could change errno. open is false once
        // close has been called, since the descriptor must not be closed twice.
        if (open)
            ::close(fd);
        ::unlink(tmp.c_str());
        throw StandardException("Cannot write the file " + path + ": " + Reason(error));
    };
    const auto* bytes = static_cast<const uint8_t*>(data);
    size_t done = 0;
    // Chunks are at most 1 MiB: 2.5 MiB takes three writes when none is short. A write of zero
    // bytes is treated as EIO, or the loop might never advance. With size 0 the loop is skipped
    // and an empty file results.
    while (done < size) {
        Step(TWriteStep::Write, tmp);
        const ssize_t n = ::write(fd, bytes + done, std::min<size_t>(size - done, size_t(1) << 20));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            fail(n < 0 ? errno : EIO, true);
        done += size_t(n);
    }
    Step(TWriteStep::Sync, tmp);
    // The data must reach the disk before the rename does, or a power loss could leave the final
    // name on incomplete content.
    if (::fsync(fd) != 0)
        fail(errno, true);
    Step(TWriteStep::Close, tmp);
    if (::close(fd) != 0)
        fail(errno, false);
    Step(TWriteStep::Rename, path);
    if (std::rename(tmp.c_str(), path.c_str()) != 0)
        fail(errno, false);
    Step(TWriteStep::SyncFolder, path);
    SyncFolderOf(path);
}

void RemoveLeftoverTemporaryFile(const std::string& path)
{
    std::error_code ignored;
    const std::string tmp = path + ".tmp";
    if (fs::is_regular_file(tmp, ignored))
        fs::remove(tmp, ignored);
}

void RemoveLeftoverTemporaryFiles(const std::string& folder, const std::string& extension)
{
    std::error_code ec;
    const std::string ending = AsciiLower(extension) + ".tmp";
    std::vector<fs::path> found;
    for (fs::directory_iterator it(MapPath(folder), ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = AsciiLower(it->path().filename().string());
        // The strict > keeps the subtraction from wrapping and leaves a file named just ".sav.tmp"
        // alone, since nothing stands before the ending.
        if (name.size() > ending.size() && name.compare(name.size() - ending.size(), ending.size(), ending) == 0 &&
            it->is_regular_file(ec))
            found.push_back(it->path());
    }
    // Removal waits until the scan is over, because changing a folder while iterating leaves it
    // unspecified which entries are seen.
    for (const fs::path& p : found)
        fs::remove(p, ec);
}

void WriteFileAtomic(const std::string& path, const std::string& text)
{
    WriteFileAtomic(path, text.data(), text.size());
}
