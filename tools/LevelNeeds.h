#pragma once
// What a level's board asks of the belt: the open ends of the pieces a level
// starts with (its own pieces, ghosts and bonus points; the bonus points stand
// in the gaps of the walls) against the level's piece weights. A level whose
// weights give little to the shapes these need starves the player of fitting
// pieces.
//
// The board is the sample board (15 frags a row, borders 1 top .. 4 left);
// walls are the picture map's cells and the depth-0 pictures (gates, rocks,
// bosses), each taken as its whole rectangle.
#include <string>
#include <vector>

struct TLevelNeeds {
    double TotalWeight = 0;
    // Open ends at the start: frags a started piece points a connector to.
    int OpenEnds = 0;
    // The least and the mean over the open ends of the share of the weight on
    // piece types that fit that open end; the share on types that fit any.
    double LeastOpenEndShare = 0;
    double MeanOpenEndShare = 0;
    double AnyOpenEndShare = 0;
    // The one-cell type of the least weight and its share: a pocket closed on
    // every side needs one exact type.
    std::string ScarcestType;
    double ScarcestShare = 0;
};

// The needs of a level file's text; artFolder holds the SVG sources whose
// sizes give the depth-0 pictures' rectangles. Throws StandardException
// naming fileName for a level it cannot read.
TLevelNeeds ComputeLevelNeeds(const std::string& text, const std::string& fileName, const std::string& artFolder);
