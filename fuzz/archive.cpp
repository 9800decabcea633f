// Opens arbitrary bytes as a resource archive, loads every entry, and checks
// that an archive whose entries all load survives a save and a reopen.
#include "foundation/CUnit.h"
#include "foundation/FileFolder.h"
#include "foundation/Files.h"
#include "foundation/QorException.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <unistd.h>

namespace {

std::string ScratchPath(const char* name)
{
    std::error_code ec;
    std::filesystem::path dir = std::filesystem::is_directory("/dev/shm", ec) ? "/dev/shm"
                                                                              : std::filesystem::temp_directory_path();
    return (dir / ("qor_fuzz_archive_" + std::to_string(::getpid()) + name)).string();
}

// Removes the scratch files when the fuzzer exits.
struct ScratchFiles {
    std::string input = ScratchPath(".zxc");
    std::string copy = ScratchPath("_copy.zxc");
    ~ScratchFiles()
    {
        std::error_code ec;
        std::filesystem::remove(input, ec);
        std::filesystem::remove(copy, ec);
    }
};

void Check(bool ok)
{
    if (!ok)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const ScratchFiles scratch;
    const std::string& input = scratch.input;
    const std::string& copy = scratch.copy;
    WriteFileAtomic(input, data, size);

    TFileFolder folder = TFileFolder::Create(input);
    const size_t count = folder.Count();
    Check(folder.DataStart() == 8 + 48 * count);
    Check(count == 0 || folder.DataStart() <= size);
    // A failed open leaves no entries; a whole one reports no failure.
    Check(folder.OpenError().empty() || count == 0);
    Check(!folder.OpenError().empty() || size >= 8 + 48 * count);
    bool allLoaded = true;
    for (size_t i = 0; i < count; ++i) {
        const TDirEntry& entry = folder.Dir(static_cast<int>(i));
        Check(entry.Name.size() <= 32);
        int index = folder.IndexOf(entry.Name);
        Check(index >= 0 && static_cast<size_t>(index) <= i);
        try {
            folder.LoadFile(entry.Name);
        } catch (const StandardException&) {
            Check(folder.Files(index).Stream.Size() == 0);
            allLoaded = false;
            continue;
        }
        const TDirEntry& found = folder.Dir(index);
        TMemoryStream& stream = folder.Files(index).Stream;
        Check(folder.Files(index).State == ffLoaded && stream.Size() == found.Size && stream.Position() == 0);
        Check(found.Size == 0 || std::memcmp(stream.Memory(), data + folder.DataStart() + found.Offset, found.Size) == 0);
    }

    // The cipher and the scrambler are their own inverses on any bytes.
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    TMemoryStream plain{bytes}, crypt, back;
    bool isPlain = IsPlainText(plain);
    CryptStream(plain, crypt, bytes.substr(0, size % 11));
    CryptStream(crypt, back, bytes.substr(0, size % 11));
    Check(back.View() == bytes && plain.Size() == 0 && IsPlainText(back) == isPlain);
    Check(UnscrambleText(ScrambleText(bytes)) == bytes);

    if (allLoaded && size < (1u << 20)) {
        std::filesystem::remove(copy);
        TFileFolder saved = TFileFolder::Create(input);
        try {
            saved.LoadAll(); // an entry of a repeated name may still fail here
        } catch (const StandardException&) {
            return 0;
        }
        // Save under another name through a fresh archive of the same entries.
        TFileFolder target = TFileFolder::CreateNew(copy);
        for (size_t i = 0; i < count; ++i) {
            const TDirEntry& entry = saved.Dir(static_cast<int>(i));
            if (target.IndexOf(entry.Name) < 0)
                target.AddFile(entry.Name, entry.Kind, saved.Files(static_cast<int>(i)).Stream);
        }
        target.Save();
        TFileFolder reopened = TFileFolder::Create(copy);
        Check(reopened.Count() == target.Count());
        reopened.LoadAll();
        for (int i = 0; i < reopened.Count(); ++i) {
            Check(reopened.Dir(i).Name == target.Dir(i).Name && reopened.Dir(i).Kind == target.Dir(i).Kind);
            Check(reopened.Files(i).Stream.Bytes() == target.Files(i).Stream.Bytes());
        }
        // Saving over its own file keeps every entry.
        saved.Save();
        TFileFolder self = TFileFolder::Create(input);
        Check(self.Count() == count);
        self.LoadAll();
        for (size_t i = 0; i < count; ++i)
            Check(self.Files(static_cast<int>(i)).Stream.Bytes() == saved.Files(static_cast<int>(i)).Stream.Bytes());
    }
    return 0;
}
