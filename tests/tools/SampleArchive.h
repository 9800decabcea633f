#pragma once
// The program folder's packed sample archive and its install, as the game
// makes its working copy on the first start.
#include "foundation/FileFolder.h"
#include "graphics/PNGMorf.h"

#include <string>

inline const std::string SampleProgramFolder = std::string(QOR_BINARY_DIR) + "/game";
inline const std::string SamplePackedArchive = SampleProgramFolder + "/game.zxc";

// Installs the packed archive into workFolder/temp/game.zxc and opens it.
inline TFileFolder InstallSampleArchive(const std::string& workFolder)
{
    TPNGMorf morf(90);
    morf.Jobs.push_back("Source=\"" + SamplePackedArchive + "\" Dest=\"" + workFolder + "/temp\\game.zxc\"");
    morf.Execute();
    return TFileFolder::Create(workFolder + "/temp/game.zxc");
}
