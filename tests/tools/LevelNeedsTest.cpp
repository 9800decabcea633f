// What each sample level's board asks of the belt at its start, against its
// piece weights.
#include "tools/ArtData.h"
#include "tools/LevelData.h"
#include "tools/LevelNeeds.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

TLevelNeeds Needs(const std::string& text) { return ComputeLevelNeeds(text, "t.xml", SampleArtFolder()); }

// A level of rows: the map's rows, then the level's own pieces and weights.
std::string Level(const std::string& rows, const std::string& fishkas, const std::string& weights)
{
    return "<VellomirII_Level NewFishkaPeriod=\"5000\"><PictureMap x=\"5\" y=\"0\" z=\"0\"><MapLines>" + rows +
           "</MapLines></PictureMap><Fishkas>" + fishkas + "</Fishkas><FishkaWeights>" + weights +
           "</FishkaWeights></VellomirII_Level>";
}

} // namespace

TEST(LevelNeeds, AnOpenEndTakesOnlyThePiecesThatFitItsNeighbours)
{
    const std::string rows = "<Row>0 0 0 0 0 0 0 0 0 0 0 0 0 0 0</Row>"
                             "<Row>1 1 1 1 1 0 1 1 1 1 1 1 1 1 1</Row>";
    // A cap pointing down at frag 5 (row 0) opens the gap of the wall below:
    // only pieces with a connector up and none to the walls fit there.
    const std::string weights = "<Fish Name=\"1\" Weight=\"1\"/><Fish Name=\"13\" Weight=\"1\"/>"
                                "<Fish Name=\"12\" Weight=\"1\"/><Fish Name=\"3\" Weight=\"1\"/>"
                                "<Fish Name=\"Domino1\" Weight=\"1\"/><Fish Name=\"Domino2\" Weight=\"1\"/>";
    const TLevelNeeds n = Needs(Level(rows, "<Fishka frag=\"5\" type=\"3\"/>", weights));
    EXPECT_EQ(n.TotalWeight, 6);
    EXPECT_EQ(n.OpenEnds, 1);
    // "1", "13" and the upright domino (its lower cell below the gap) fit;
    // "12" points into a wall, "3" has no connector up, the lying domino
    // does not pass the gap.
    EXPECT_DOUBLE_EQ(n.LeastOpenEndShare, 3.0 / 6);
    EXPECT_DOUBLE_EQ(n.AnyOpenEndShare, 3.0 / 6);
    EXPECT_EQ(n.ScarcestType, "2") << "a one-cell type of no weight is the scarcest";
    EXPECT_EQ(n.ScarcestShare, 0);
}

TEST(LevelNeeds, TheWeightsFeedTheShapesTheBoardNeeds)
{
    std::printf("level  weight  open-ends  least-share  mean-share  any-share  scarcest-one-cell\n");
    for (int level = 1; level < SampleLevelCount; ++level) {
        SCOPED_TRACE(SampleLevelFileName(level));
        const TLevelNeeds n = Needs(SampleLevelText(level));
        std::printf("%5d  %6.0f  %9d  %11.2f  %10.2f  %9.2f  %s %.3f\n", level, n.TotalWeight, n.OpenEnds,
                    n.LeastOpenEndShare, n.MeanOpenEndShare, n.AnyOpenEndShare, n.ScarcestType.c_str(),
                    n.ScarcestShare);
        EXPECT_GT(n.OpenEnds, 0);
        // Every open end, a ghost's exact type too, gets a tenth of the belt;
        // most of the belt fits some open end; and no one-cell type, which a
        // closed pocket may need, falls below one piece in fifty.
        EXPECT_GE(n.LeastOpenEndShare, 0.095);
        EXPECT_GE(n.AnyOpenEndShare, 0.6);
        EXPECT_GE(n.ScarcestShare, 0.019) << n.ScarcestType;
    }
}
