/*
 * Collects the files of several source folders and packs them into the program folder. Collection
 * gives each file a backslash-separated name and rejects clashes; packing then splits on that
 * name. Files without a folder part go through an in-memory archive of full pictures, where the
 * renamed extension and the kind steer the conversion into the final archive. Files with a folder
 * part are copied beside it unconverted.
 */
#include "tools/GamePack.h"

#include "tools/ShaderData.h"

#include "foundation/Files.h"
#include "foundation/QorException.h"
#include "graphics/PNGMorf.h"

#include <algorithm>
#include <filesystem>
#include <map>

namespace fs = std::filesystem;

namespace {

// The split is at the first dot: "a.b.png" gives the base "a" and the extension "b.png", which is
// then not treated as a picture. Only the extension is lower-cased; the base keeps its spelling.
void SplitName(const std::string& name, std::string& base, std::string& extension)
{
    const size_t dot = name.find('.');
    base = name.substr(0, dot);
    extension = dot == std::string::npos ? std::string() : AsciiLower(name.substr(dot + 1));
}

bool InSubFolder(const std::string& name) { return name.find('\\') != std::string::npos; }

// Where a file of a sub-folder goes in the program folder: the sub-folder
// "program" stands for the program folder itself ("program\Kestrune.url" ->
// "Kestrune.url"); other folders keep their place ("lng\deu_2.lng").
std::string ProgramFolderPath(const std::string& name)
{
    const std::string prefix = "program\\";
    // The size must exceed the prefix, so the result is never an empty name.
    return name.size() > prefix.size() && SameTextAscii(name.substr(0, prefix.size()), prefix)
               ? name.substr(prefix.size())
               : name;
}

// Pictures whose colour bytes the game reads as numbers: a JPEG would change
// them.
bool KeepsExactColours(const std::string& name)
{
    const auto exact = SampleShaderFiles();
    return std::any_of(exact.begin(), exact.end(), [&](const std::string& e) { return SameTextAscii(e, name); });
}

[[noreturn]] void Refuse(const std::string& name, const std::string& why)
{
    throw StandardException("Cannot pack \"" + name + "\": " + why);
}

} // namespace

std::vector<TGameFile> CollectGameFiles(const std::vector<std::string>& folders)
{
    // Shared by all folders, so "Belt.png" in one and "belt.PNG" in another clash.
    std::map<std::string, std::string> seen; // lower-cased name -> path
    std::vector<TGameFile> files;
    for (const std::string& folder : folders) {
        std::error_code ec;
        // The error_code form does not throw, so an unreadable or missing folder ends in the
        // message below.
        if (!fs::is_directory(folder, ec))
            throw StandardException("Cannot pack the folder \"" + folder + "\": it does not exist");
        for (auto it = fs::recursive_directory_iterator(folder); it != fs::recursive_directory_iterator(); ++it) {
            const fs::directory_entry& e = *it;
            // The art sources are drawn into pictures, the level and helper
            // files checked and the effect sources expanded by generators of
            // the builder, not packed from here.
            const auto source = [&](const char* folder) { return e.path().filename() == folder; };
            // Only the top level is tested: "art" is left out, while a folder "lng\art" would be
            // packed.
            if (it.depth() == 0 && e.is_directory() &&
                (source(ArtSourceFolder) || source(LevelSourceFolder) || source(HelperSourceFolder) ||
                 source(EffectSourceFolder))) {
                // Skipping the entry alone would not be enough, as the iterator would still
                // descend into the folder on its next step.
                it.disable_recursion_pending();
                continue;
            }
            if (!e.is_regular_file())
                continue;
            std::string name = fs::relative(e.path(), folder).generic_string();
            std::replace(name.begin(), name.end(), '/', '\\');
            const std::string path = e.path().string();
            const auto [at, added] = seen.emplace(AsciiLower(name), path);
            // emplace keeps an existing entry, so at->second is the path found first and the
            // message can name both.
            if (!added)
                Refuse(name, "both " + at->second + " and " + path + " hold it");
            files.push_back({name, ReadWholeFile(path)});
        }
    }
    // Directory iteration has no fixed order; sorting makes the archive order repeatable. The
    // comparison is by character code, so capitals come before small letters.
    std::sort(files.begin(), files.end(), [](const TGameFile& a, const TGameFile& b) { return a.Name < b.Name; });
    return files;
}

// The letter case of the returned extension carries the choice of packing, so it must survive
// until the conversion. "Belt.png" becomes "Belt.PNG" alone, "Belt.PnG" when "belt.jpg" is in
// names, and "Belt.png" when its colours must stay exact. The rewrites keep the length, so the
// limit checked first still holds.
std::string FullPictureName(const std::string& name, const std::vector<std::string>& names)
{
    if (name.size() > TDirEntry::MaxName)
        Refuse(name, "archive names hold at most 32 characters");
    std::string base, ext;
    SplitName(name, base, ext);
    if (ext == "_jpg" || ext == "_png" || ext == "_aim")
        Refuse(name, "the name is a packed form; give the full picture or script instead");
    if (ext == "aim")
        return base + ".aim";
    if (ext != "png")
        return name;
    if (KeepsExactColours(name))
        return base + ".png";
    const bool hasColour = std::any_of(names.begin(), names.end(),
                                       [&](const std::string& n) { return SameTextAscii(n, base + ".jpg"); });
    return base + (hasColour ? ".PnG" : ".PNG");
}

size_t PackGameFiles(const std::vector<TGameFile>& files, const std::string& programFolder)
{
    // Only archive files can be partners: a ".jpg" in a sub-folder does not turn a picture into
    // the "PnG" form.
    std::vector<std::string> names;
    for (const TGameFile& f : files)
        if (!InSubFolder(f.Name))
            names.push_back(f.Name);

    // Serves as input for ConvertFolder; Save is called on the packed archive alone.
    TFileFolder full = TFileFolder::CreateNew(JoinPath(programFolder, "full.zxc"));
    for (const TGameFile& f : files) {
        if (InSubFolder(f.Name))
            continue;
        // Scripts are kind 1 and pictures 2 in the game's archive, as the
        // install writes them; the other files 0.
        const std::string fullName = FullPictureName(f.Name, names);
        std::string base, ext;
        SplitName(fullName, base, ext);
        // SplitName lower-cases the extension again, so "PNG", "PnG" and "png" all get kind 2.
        const uint16_t kind = ext == "aim" ? 1 : ext == "png" || ext == "jpg" ? 2 : 0;
        full.AddFile(fullName, kind, TMemoryStream(f.Bytes));
    }

    fs::create_directories(programFolder);
    TFileFolder packed = TFileFolder::CreateNew(JoinPath(programFolder, "game.zxc"));
    TPNGMorf morf(PackQuality);
    morf.ConvertFolder(full, packed);
    packed.Save();

    std::error_code ec;
    // Done after Save, so a failed packing leaves the old working copy in place. Passing ec keeps
    // a missing copy from throwing.
    fs::remove(JoinPath(programFolder, "temp\\game.zxc"), ec);
    for (const TGameFile& f : files)
        if (InSubFolder(f.Name)) {
            const std::string path = JoinPath(programFolder, ProgramFolderPath(f.Name));
            // A name such as "lng\deu_2.lng" needs its folder made before the write.
            fs::create_directories(fs::path(path).parent_path());
            WriteFileAtomic(path, f.Bytes.data(), f.Bytes.size());
        }
    // Counts the converted archive's entries, without the files copied from sub-folders.
    return packed.Count();
}
