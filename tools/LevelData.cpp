#include "tools/LevelData.h"

#include "tools/ArtData.h"
#include "tools/DataGen.h"

#include "foundation/CUnit.h"
#include "foundation/LineEnds.h"
#include "foundation/NumText.h"
#include "foundation/QorException.h"

#include <fstream>
#include <iterator>

#ifndef QOR_LEVEL_FOLDER
#define QOR_LEVEL_FOLDER "data/levels"
#endif

std::string SampleLevelFileName(int level) { return "Level" + std::to_string(level) + ".xml"; }

std::string SampleLevelFolder() { return QOR_LEVEL_FOLDER; }

std::string SampleLevelText(int level)
{
    if (level < 0 || level >= SampleLevelCount)
        throw StandardException("There is no sample level " + std::to_string(level));
    const std::string path = SampleLevelFolder() + "/" + SampleLevelFileName(level);
    std::ifstream file(path, std::ios::binary);
    if (!file)
        throw StandardException("Cannot read the level \"" + path + "\"");
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

bool SampleLevelEnciphered(int level) { return level == EncipheredSampleLevel; }

std::vector<uint8_t> LevelFileBytes(const std::string& fileName, const std::string& text, bool enciphered)
{
    if (WithCrLf(text) != text) {
        // Refused in the words the game's log uses for such a file.
        throw StandardException(HasBareLineFeed(text)
                                    ? BareLineFeedText(fileName)
                                    : "The level \"" + fileName + "\" does not end its lines with CR LF");
    }
    std::vector<uint8_t> bytes(text.begin(), text.end());
    if (enciphered)
        CryptBytes(bytes.data(), bytes.size(), LevelKey);
    return bytes;
}

std::vector<uint8_t> SampleLevelBytes(int level)
{
    return LevelFileBytes(SampleLevelFileName(level), SampleLevelText(level), SampleLevelEnciphered(level));
}

std::vector<std::string> SampleLevelPictureFiles()
{
    std::vector<std::string> names;
    for (const TArtJob& job : ArtJobs(SampleArtFolder()))
        if (job.Source.rfind("levels/", 0) == 0)
            names.push_back(job.Picture);
    return names;
}

void WriteSampleLevels(const TDataOutput& out)
{
    for (int level = 0; level < SampleLevelCount; ++level)
        out.WriteBytes(SampleLevelFileName(level), SampleLevelBytes(level));
}

QOR_DATA_GENERATOR(Levels, 20)
{
    WriteSampleLevels(out);
}
