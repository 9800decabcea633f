#pragma once
// The sample board and helper files for the rules' fuzz targets, written once
// per run, and a rules object that has read the board.
#include "FuzzGameHost.h"

#include "rules/GameRules.h"
#include "tools/BoardData.h"
#include "tools/DataGen.h"
#include "tools/HelperData.h"

#include <filesystem>
#include <string>
#include <unistd.h>

// A folder of the run holding a sample board of 20 rows and the helper
// files, with an empty "saves" folder; removed when the run ends.
inline const std::string& FuzzSampleFolder()
{
    struct TFolder {
        std::string Path;
        TFolder()
        {
            // Files are written every run: memory-backed when there is such a folder.
            const std::filesystem::path base =
                std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : std::filesystem::temp_directory_path();
            Path = (base / ("qor_fuzz_rules_" + std::to_string(getpid()))).string();
            GenerateBoardData(TDataOutput(Path), 20);
            GenerateHelperData(TDataOutput(Path));
            std::filesystem::create_directories(std::filesystem::path(Path) / "saves");
        }
        ~TFolder()
        {
            std::error_code ignored;
            std::filesystem::remove_all(Path, ignored);
        }
    };
    static TFolder folder;
    return folder.Path;
}

// Rules that have read the sample board and combinations; copy from them.
inline const TQorGameRules& FuzzSampleRules()
{
    static TFuzzGameHost host;
    static const TQorGameRules* rules = [] {
        host.ResourceFolder = FuzzSampleFolder();
        auto* r = new TQorGameRules(host);
        r->LoadBoardGeometry("Squares");
        return r;
    }();
    return *rules;
}

// A host over the sample folder, which is also its game folder.
inline void UseFuzzSampleFolder(TFuzzGameHost& host)
{
    host.ResourceFolder = FuzzSampleFolder();
    host.Folder = FuzzSampleFolder() + "/";
}
