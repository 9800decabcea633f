// The effect files that rewards, the level's end and the bosses load by name
// from the archive: each is there, loads, and runs the way the game runs it.
#include "SampleBoard.h"

#include "effects/QorFXParticles.h"
#include "tests/effects/EffectRun.h"

#include "foundation/Files.h"
#include "foundation/MemoryStream.h"
#include "foundation/Random.h"

#include <gtest/gtest.h>

#include <set>

namespace {

const std::string DataFolder = std::string(QOR_TEST_DATA) + "/../data/";

struct TEffectFile {
    std::string Name;
    // 0: runs until the game removes it or gives it a lifetime; otherwise it
    // ends by itself within that many ms.
    uint32_t EndsWithin;
};

std::vector<TEffectFile> NamedEffectFiles(const TBoardGeometry& board)
{
    std::vector<TEffectFile> files = {
        {"efGiveBonus.xml", 1200}, {"efAllBonuses.xml", 1500}, {"efComplete.xml", 3000},
        {"efFireCircle.xml", 800}, {"efBrokenDrop.xml", 0},     {"efFrozenScore.xml", 0},
    };
    // A burning piece loads the file of its shape's size.
    std::set<std::string> sizes;
    for (const TComplexFishkaType& t : board.CompFishkaTypes)
        sizes.insert(std::to_string(t.Width) + "x" + std::to_string(t.Height));
    for (const std::string& size : sizes)
        files.push_back({"efSmoulderFishka" + size + ".xml", 0});
    return files;
}

class TRulesEffectFilesTest : public TSampleBoardTest {};

} // namespace

TEST_F(TRulesEffectFilesTest, EveryNamedEffectFileLoadsAndRuns)
{
    const std::vector<TEffectFile> files = NamedEffectFiles(rules->Board);
    ASSERT_GE(files.size(), 8u);
    for (const TEffectFile& f : files) {
        SCOPED_TRACE(f.Name);
        const std::vector<uint8_t> bytes = ReadWholeFile(DataFolder + f.Name);
        ASSERT_FALSE(bytes.empty());
        for (size_t i = 0; i < bytes.size(); ++i)
            ASSERT_FALSE(bytes[i] == '\n' && (i == 0 || bytes[i - 1] != '\r')) << "LF without CR at byte " << i;

        SetRandSeed(77);
        TMemoryStream stream;
        stream.LoadFromFile(DataFolder + f.Name);
        TQorParticleEffect prototype;
        ASSERT_NO_THROW(prototype.LoadFromStream(&stream));
        TQorParticleEffect e;
        ASSERT_TRUE(e.Assign(&prototype));
        if (f.Name.rfind("efSmoulderFishka", 0) == 0) {
            // The piece's picture goes into "SPic"; the burning lasts 26 s.
            const int pic = e.IndexOfSystem("SPic");
            ASSERT_GE(pic, 0);
            e.GetSystem(pic)->SetResource("Domino1.png");
            e.SetLifetime(26000);
        }
        const uint32_t start = 5000000;
        e.Start(start);
        ASSERT_TRUE(e.Initialize());
        const TEffectRun run = RunEffect(e, start, f.EndsWithin ? f.EndsWithin + 1000 : 20000);
        const uint32_t finishedAt = run.FinishedAt;
        EXPECT_GT(run.MostParticles, 0u);
        if (f.EndsWithin) {
            EXPECT_GT(finishedAt, 0u) << "ends by itself";
            EXPECT_LE(finishedAt, f.EndsWithin + 16);
        } else {
            EXPECT_EQ(finishedAt, 0u) << "runs until it is removed";
            EXPECT_GT(e.ParticleCount, 0u);
        }
    }
}
