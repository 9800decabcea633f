/*
 * Loads the sample level files, turns them into the bytes to be stored and reads the figures that
 * describe a level's difficulty. SampleLevelBytes chains the steps: SampleLevelText reads the
 * source, and LevelFileBytes checks its line ends and enciphers it where asked; WriteSampleLevels
 * does this for every level. ReadLevelFigures is a separate path that parses plain text, so it
 * must be given the text and not the stored bytes.
 */
#include "tools/LevelData.h"

#include "tools/ArtData.h"
#include "tools/DataGen.h"

#include "foundation/CUnit.h"
#include "foundation/LineEnds.h"
#include "foundation/NumText.h"
#include "foundation/QorException.h"
#include "foundation/QorParser.h"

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
    // Binary mode matters: on Windows, text mode would turn CR LF into LF, and LevelFileBytes
    // would then refuse every level.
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
    // Works in place on the copy, after the line ends were checked on the plain text.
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
    // With start position 0, rfind can match only at the beginning, so this is a prefix test on
    // the source path.
    for (const TArtJob& job : ArtJobs(SampleArtFolder()))
        if (job.Source.rfind("levels/", 0) == 0)
            names.push_back(job.Picture);
    return names;
}

double TLevelBossFigures::ActionsPerMinute() const
{
    // A Prob of 0.5 drawn every 3000 ms gives 0.5 * 60000 / 3000 = 10. The guard turns the default
    // -1 into 0 and avoids dividing by a zero period.
    return Prob <= 0 || ActionPeriod <= 0 ? 0.0 : Prob * 60000.0 / ActionPeriod;
}

double TLevelFigures::BossActionsPerMinute() const
{
    double sum = 0;
    for (const TLevelBossFigures& boss : Bosses)
        sum += boss.ActionsPerMinute();
    return sum;
}

namespace {

double FigureNumber(const std::string& text, const std::string& fileName, const std::string& what)
{
    double value = 0;
    if (!TryTextToFloatStrict(text, value))
        throw StandardException("The level \"" + fileName + "\" has no number as " + what + ": \"" + text + "\"");
    return value;
}

// A null tag and a missing attribute both give an empty text, so callers need not test for either.
std::string AttributeText(const TQorXMLTag* tag, const std::string& name)
{
    const TQorParserAttribute* a = tag ? tag->FindAttribute(name) : nullptr;
    return a ? a->Value : std::string();
}

} // namespace

TLevelFigures ReadLevelFigures(const std::string& text, const std::string& fileName)
{
    TQorParser doc;
    doc.LoadFromString(text);
    const TQorXMLTag* root = doc.FindTag("VellomirII_Level");
    if (!root)
        throw StandardException("The level \"" + fileName + "\" has no element VellomirII_Level");
    TLevelFigures f;
    // The conversion to int drops any fraction: 1500.7 becomes 1500.
    f.BeltPeriod = int(FigureNumber(AttributeText(root, "NewFishkaPeriod"), fileName, "NewFishkaPeriod"));
    if (const TQorXMLTag* map = root->FindTag("PictureMap"))
        if (const TQorXMLTag* lines = map->FindTag("MapLines"))
            f.Rows = int(lines->Tags.size());
    if (const TQorXMLTag* bosses = root->FindTag("LevelBosses"))
        for (const auto& boss : bosses->Tags) {
            if (boss->Name != "Boss")
                continue;
            TLevelBossFigures b;
            // A boss without an Action keeps the defaults and is still added, so it counts as a
            // boss with no actions per minute.
            if (const TQorXMLTag* action = boss->FindTag("Action")) {
                b.Prob = FigureNumber(AttributeText(action, "Prob"), fileName, "a boss's Prob");
                b.ActionPeriod = int(FigureNumber(AttributeText(action, "Period"), fileName, "a boss's Period"));
            }
            f.Bosses.push_back(b);
        }
    if (const TQorXMLTag* elements = root->FindTag("BonusElements"))
        for (const auto& e : elements->Tags)
            f.BonusElements += e->Name == "BonusElement";
    // A missing element leaves its figure at -1, while one whose text is no number throws.
    if (const TQorXMLTag* chances = root->FindTag("Probabilities")) {
        if (const TQorXMLTag* bonus = chances->FindTag("FishkaWithBonus"))
            f.BonusChance = FigureNumber(bonus->Value, fileName, "FishkaWithBonus");
        if (const TQorXMLTag* quest = chances->FindTag("QuestFishkaProb"))
            f.QuestChance = FigureNumber(quest->Value, fileName, "QuestFishkaProb");
    }
    // Entries are kept in file order and repeated names are not merged; what a repeat means is
    // left to the reader of the list.
    if (const TQorXMLTag* weights = root->FindTag("FishkaWeights"))
        for (const auto& fish : weights->Tags)
            if (fish->Name == "Fish")
                f.Weights.emplace_back(AttributeText(fish.get(), "Name"),
                                       int(FigureNumber(AttributeText(fish.get(), "Weight"), fileName,
                                                        "the weight of " + AttributeText(fish.get(), "Name"))));
    return f;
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
