// The INI reader and writer on arbitrary file contents: reading never fails
// or crashes, and a written key always reads back while the file's other
// sections keep their values.
#include "platform/IniFile.h"

#include "foundation/Files.h"

#include <cstdlib>
#include <filesystem>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string path =
        (std::filesystem::temp_directory_path() / ("fuzz_ini_" + std::to_string(getpid()) + ".ini")).string();
    WriteFileAtomic(path, data, size);
    TIniFile ini(path);
    auto before = ini.Read("Other", "Key");
    (void)ini.ReadInteger("Options", "SoundVolume", 100);
    (void)ini.SectionExists("Options");
    ini.WriteString("Options", "SoundVolume", "75");
    if (ini.ReadInteger("Options", "SoundVolume", -1) != 75)
        std::abort();
    if (ini.Read("Other", "Key") != before)
        std::abort();
    ini.WriteString("Other", "Key", "v");
    if (ini.ReadString("Other", "Key", "") != "v" || ini.ReadInteger("Options", "SoundVolume", -1) != 75)
        std::abort();
    return 0;
}
