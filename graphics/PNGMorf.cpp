// The graphics install: packed archive to working copy and back.
#include "graphics/PNGMorf.h"

#include "foundation/Digest.h"
#include "foundation/Files.h"
#include "foundation/QorException.h"
#include "graphics/JpegPNG.h"

#include <cmath>
#include <cstdio>
#include <filesystem>

#include <sys/stat.h>

namespace {

// Entries whose name has no '.' have an empty extension.
void SplitName(const std::string& name, std::string& base, std::string& extension)
{
    // The first dot splits the name: "a.b.PNG" gives base "a" and extension "b.PNG", which
    // ConvertFolder copies unchanged. Without a dot, substr(0, npos) keeps the whole name as the
    // base.
    const size_t dot = name.find('.');
    base = name.substr(0, dot);
    extension = dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

// The entry's bytes at position 0, read from the archive's file unless the
// entry was added in memory.
TMemoryStream& ReadEntry(TFileFolder& folder, int index)
{
    TMemFile& file = folder.Files(index);
    if (file.State != ffAdded)
        folder.LoadFile(folder.Dir(index).Name);
    file.Stream.Seek(0);
    return file.Stream;
}

// The partner entry of that name, which must exist; its index goes to read.
TMemoryStream& ReadPartner(TFileFolder& folder, const std::string& name, std::vector<int>& read)
{
    const int index = folder.IndexOf(name);
    if (index < 0)
        throw StandardException("File " + name + " does not exist!");
    // Recorded so that ConvertFolder also releases the partner's bytes once the picture is
    // converted.
    read.push_back(index);
    return ReadEntry(folder, index);
}

[[noreturn]] void ConversionFailed(const std::string& name)
{
    throw StandardException("Can not convert file " + name + "!");
}

// The size of the file; -1 when it cannot be examined.
int64_t FileSize(const std::string& path)
{
    struct stat info {};
    // A directory or other non-regular file counts as not examinable too.
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return -1;
    return info.st_size;
}

// Whether the archive's entries lie back to back in directory order and end
// where its file of size bytes ends, as the install writes them.
bool BackToBack(const TFileFolder& folder, int64_t size)
{
    // Entries of 10 and 20 bytes must have the offsets 0 and 10, and the file must end at
    // DataStart() + 30. A file cut short or with extra bytes at its end fails the last test.
    uint64_t offset = 0;
    for (const TDirEntry& entry : folder.Dir()) {
        if (entry.Offset != offset)
            return false;
        offset += entry.Size;
    }
    return folder.DataStart() + offset == static_cast<uint64_t>(size);
}

// What a failed open of an archive means, in a player's words.
std::string OpenFailureInWords(const std::string& error)
{
    // The texts must match those of the archive's open error exactly; one that matches none is
    // quoted in the general answer at the end.
    if (error == "Cannot open FileFolder (wrong file size)")
        return "it is too short to be a game archive";
    if (error == "Cannot open FileFolder (broked label)")
        return "it is not a game archive";
    if (error == "Cannot open FileFolder (wrong version)")
        return "it was made for a newer version of the game";
    if (error == "Cannot open FileFolder (wrong sizing)")
        return "its list of contents is broken";
    if (error == "Cannot open Dir (wrong size)")
        return "it is cut short inside its list of contents";
    return "it cannot be read (" + error + ")";
}

} // namespace

// The message is built from the parameters because the base class is constructed before the
// members FileName and Reason.
TDamagedArchive::TDamagedArchive(const std::string& fileName, const std::string& reason)
    : StandardException("The file " + fileName + " is damaged: " + reason + "."), FileName(fileName), Reason(reason)
{
}

std::string InstallSourceStamp(const std::string& path)
{
    uint64_t digest = 0;
    if (!FileDigest(path, digest))
        return {};
    return "Source=" + DigestText(digest);
}

// Parses strictly, line by line, and stops at the first line that does not fit. The outputs stay
// untouched when the entry is missing, but may be partly filled after a later failure, so use them
// only when the answer is true.
bool ReadInstalledDigests(TFileFolder& copy, std::string& sourceStamp,
                          std::unordered_map<std::string, uint64_t>& digests)
{
    const TMemoryStream* from = copy.EntryStream(InstalledFromEntry);
    if (!from)
        return false;
    const std::string text(reinterpret_cast<const char*>(from->Memory()), from->Size());
    sourceStamp.clear();
    digests.clear();
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find("\r\n", start);
        // The last line needs its line end as well, so a list cut off inside a line is refused.
        if (end == std::string::npos)
            return false;
        const std::string line = text.substr(start, end - start);
        start = end + 2;
        uint64_t digest = 0;
        // An empty stamp marks the first line. Every later line needs at least 18 characters: 16
        // digits, a space and one character of name. The name must exist in the copy, and since
        // the keys are lower-cased, two names differing only in ASCII case count as a duplicate
        // and fail.
        if (sourceStamp.empty()) {
            if (line.rfind("Source=", 0) != 0 || !DigestFromText(line.substr(7), digest))
                return false;
            sourceStamp = line;
        } else if (line.size() < 18 || line[16] != ' ' || !DigestFromText(line.substr(0, 16), digest) ||
                   copy.IndexOf(line.substr(17)) < 0 || !digests.emplace(AsciiLower(line.substr(17)), digest).second) {
            return false;
        }
    }
    // Every other entry of the copy has its digest.
    return !sourceStamp.empty() && digests.size() + 1 == static_cast<size_t>(copy.Count());
}

void AddInstalledDigests(TFileFolder& copy, const std::string& sourceStamp)
{
    // The digests are taken from the entries' streams, so the bytes must be in memory first.
    copy.LoadAll();
    std::string installed = sourceStamp + "\r\n";
    for (int i = 0; i < copy.Count(); ++i) {
        const TMemoryStream& entry = copy.Files(i).Stream;
        installed += DigestText(DigestOf(entry.Memory(), entry.Size())) + " " + copy.Dir(i).Name + "\r\n";
    }
    // Added after the loop, so the list holds no digest of itself; ReadInstalledDigests counts on
    // this when it expects one digest fewer than there are entries.
    copy.AddFile(InstalledFromEntry, 0, TMemoryStream(installed));
}

bool WorkingCopyIsCurrent(const std::string& source, const std::string& dest)
{
    const int64_t size = FileSize(dest);
    if (size < 0)
        return false;
    try {
        TFileFolder copy = TFileFolder::Create(dest);
        if (!copy.OpenError().empty() || !BackToBack(copy, size))
            return false;
        std::string stamp;
        std::unordered_map<std::string, uint64_t> digests;
        if (!ReadInstalledDigests(copy, stamp, digests))
            return false;
        // Comes last because it reads the whole source; a copy that has already failed a cheaper
        // test never gets here.
        const std::string now = InstallSourceStamp(source);
        return !now.empty() && stamp == now;
    } catch (const std::exception&) {
        // A copy that cannot be examined is simply made again instead of stopping the install.
        return false;
    }
}

std::string ProgressPercentText(double percent)
{
    char text[32];
    // Trailing zeros are dropped, so 50 gives "50" and not "50.00".
    std::snprintf(text, sizeof text, "%.4g", percent);
    std::string out = text;
    for (char& c : out)
        if (c == ',')
            c = '.'; // whatever the C locale says
    return out;
}

// The clamp keeps the value within uint8_t for ConvertFolder and away from 255, which
// PNGToJPEGStream takes as 90: a quality of 255 becomes 100 here.
TPNGMorf::TPNGMorf(int32_t quality) : Quality(quality < 0 ? 0 : quality > 100 ? 100 : quality) {}

// Total must not be 0. The text keeps the fraction while the number is cut to a whole percent: 1
// of 3 gives "33.33" and 33. Conversion and scripts each report a run of their own, so the
// percentage falls back when the scripts start.
void TPNGMorf::Progress(int64_t done, int64_t total, const std::string& name) const
{
    if (!OnProgress)
        return;
    const double percent = static_cast<double>(done) * 100 / static_cast<double>(total);
    OnProgress("Done: " + ProgressPercentText(percent) + "% ( " + name + ")", static_cast<int32_t>(percent));
}

void TPNGMorf::Execute()
{
    for (const std::string& job : Jobs) {
        const std::string source = GetQuotedValue(job, "Source");
        if (!FileExists(MapPath(source)))
            throw StandardException("Can not find file " + source + "!");
        const std::string dest = MapPath(GetQuotedValue(job, "Dest"));
        if (WorkingCopyIsCurrent(MapPath(source), dest))
            continue;
        const std::filesystem::path folder = std::filesystem::path(dest).parent_path();
        std::error_code ec;
        // The path is empty when Dest is a bare file name; there is nothing to create then. The
        // error_code forms keep the library from throwing, so a failure is reported with the
        // folder's name.
        if (!folder.empty() && !std::filesystem::is_directory(folder, ec)) {
            std::filesystem::create_directories(folder, ec);
            if (ec)
                throw StandardException("Can not create folder " + folder.string() + "!");
        }
        // An exception here ends the loop. Copies saved by earlier jobs stay, and the next run
        // skips them while they are current.
        ProcessJob(MapPath(source), dest);
    }
}

void TPNGMorf::ProcessJob(const std::string& Source, const std::string& Dest)
{
    if (!FileExists(Source))
        return;
    // Taken first: a source changed during the install is installed again
    // at the next start.
    const std::string stamp = InstallSourceStamp(Source);
    TFileFolder src = TFileFolder::Create(Source);
    if (!src.OpenError().empty())
        throw TDamagedArchive(Source, OpenFailureInWords(src.OpenError()));
    if (src.Count() == 0)
        throw TDamagedArchive(Source, "it holds no game data");
    const int64_t size = FileSize(Source);
    // Checked before any conversion, so that a short file is reported by the entry that runs past
    // its end. With data starting at 100, an entry at offset 50 of 30 bytes needs a file of at
    // least 180. The sums are made in 64 bits so that they cannot wrap at 32.
    for (int i = 0; i < src.Count(); ++i)
        if (uint64_t(src.DataStart()) + src.Dir(i).Offset + src.Dir(i).Size > uint64_t(size))
            throw TDamagedArchive(Source, "it is cut short (its part " + src.Dir(i).Name + " is missing its end)");
    TFileFolder dest = TFileFolder::CreateNew(Dest);
    try {
        ConvertFolder(src, dest);
        RunScripts(dest);
    } catch (const std::bad_alloc&) {
        // Running out of memory says nothing about the archive; without this handler the next one
        // would report it as damage.
        throw;
    } catch (const std::exception& e) {
        throw TDamagedArchive(Source, std::string("a part of it cannot be read (") + e.what() + ")");
    }
    // Must follow RunScripts so that the pictures the scripts added get digests too. This and the
    // save stand outside the try block, so a failed write is not blamed on the source.
    AddInstalledDigests(dest, stamp);
    dest.Save();
}

void TPNGMorf::ConvertFolder(TFileFolder& Src, TFileFolder& Dest)
{
    const int count = Src.Count();
    for (int i = 0; i < count; ++i) {
        const std::string name = Src.Dir(i).Name;
        // A single entry would make the total 0. With 5 entries the steps are 0, 25, 50, 75 and
        // 100, each reported before its entry is converted.
        if (count > 1)
            Progress(i, count - 1, name);
        std::string base, ext;
        SplitName(name, base, ext);
        if (ext == "_JPG" || ext == "_jpg" || ext == "pNg")
            continue; // read with their partners, or built again by the scripts

        // Indexes of the source entries loaded in this round, whose streams are emptied at its
        // end; references to them must not be used after that.
        std::vector<int> read{i};
        TMemoryStream& entry = ReadEntry(Src, i);
        if (ext == "PNG") {
            TMemoryStream jpeg, mask;
            if (!SplitPNGStream(entry, static_cast<uint8_t>(Quality), jpeg, mask))
                ConversionFailed(name);
            Dest.AddFile(base + "._JPG", 2, jpeg);
            Dest.AddFile(base + "._PNG", 2, mask);
        } else if (ext == "PnG") {
            // The JPEG is passed on as it is, without another lossy encoding, and only the alpha
            // of the PNG is used. The ".jpg" entry also gets its own turn in the loop and is
            // copied under its own name.
            TMemoryStream& colour = ReadPartner(Src, base + ".jpg", read);
            TMemoryStream mask;
            if (!ExtractAlphaMask(entry, mask))
                ConversionFailed(name);
            Dest.AddFile(base + "._PnG", 2, mask);
            Dest.AddFile(base + "._jpg", 2, colour);
        } else if (ext == "_PNG" || ext == "_PnG") {
            TMemoryStream& jpeg = ReadPartner(Src, base + (ext == "_PNG" ? "._JPG" : "._jpg"), read);
            TMemoryStream colour, merged;
            // The merge needs a mask of exactly the JPEG's size; a mismatch is reported under the
            // mask entry's name.
            if (!JPEGToPNGStream(jpeg, colour) || !MergeAlphaMask(colour, entry, merged))
                ConversionFailed(name);
            Dest.AddFile(base + (ext == "_PNG" ? ".PNG" : ".PnG"), 2, merged);
        } else if (ext == "aim") {
            Dest.AddFile(base + "._aim", 1, entry);
        } else if (ext == "_aim") {
            // The new name ends in ".aim", so RunScripts will run it. The "._aim" made by the
            // branch above does not end that way and stays idle.
            Dest.AddFile(base + ".aim", 1, entry);
        } else {
            Dest.AddFile(name, Src.Dir(i).Kind, entry);
        }
        // Entries of the file are read again whenever they are needed, so
        // only the destination stays in memory.
        for (int index : read)
            if (Src.Files(index).State != ffAdded)
                Src.Files(index).Stream.Clear();
    }
}

void TPNGMorf::RunScripts(TFileFolder& Folder)
{
    // The length test comes first because size() - 4 would wrap for shorter names. Only the end of
    // the name counts, unlike in SplitName: "a.b.aim" is a script here.
    auto isScript = [&](int i) {
        const std::string& name = Folder.Dir(i).Name;
        return name.size() >= 4 && name.compare(name.size() - 4, 4, ".aim") == 0;
    };
    // Scripts add their pictures to the folder: only the entries there now
    // are visited.
    const int entries = Folder.Count();
    // Counted beforehand so that Progress has its total, which is not 0 past the return below.
    int scripts = 0;
    for (int i = 0; i < entries; ++i)
        scripts += isScript(i) ? 1 : 0;
    if (scripts == 0)
        return;
    TMemoryStream canvas;
    int done = 0;
    for (int i = 0; i < entries; ++i) {
        if (!isScript(i))
            continue;
        // A copy, because the script adds entries to Folder before the name is used for the
        // report.
        const std::string name = Folder.Dir(i).Name;
        RunScript(ReadEntry(Folder, i), Folder, canvas);
        // Reported after the script has run: the first of 4 gives 25, the last 100.
        Progress(++done, scripts, name);
    }
}
