#pragma once
// The sample board: square frags of 40 pixels, 15 per row, borders 1 top,
// 2 right, 3 bottom, 4 left; the sixteen one-cell types (every set of
// connectors, the empty set being the blocked type "Blocked"), a domino, an L
// of three and a square of four with their rotations, and a few combinations.
#include <string>
#include <vector>

class TDataOutput;

inline constexpr int SampleBoardRows = 100;
inline constexpr int SampleCellSize = 40;

// Writes "Squares_FragsTypes.dat", "Squares_Points.dat", "Squares_Frags.dat",
// "Squares_Connects.dat", "Squares_FishkasTypes.dat", "ComplexFishkaTypes.xml"
// and "FishCombinations.dat".
void GenerateBoardData(const TDataOutput& out, int rows = SampleBoardRows);

// Names of the sample piece types in index order (one-cell types first), for
// generators of levels that weight them.
std::vector<std::string> SampleFishkaTypeNames();
// Picture files the sample piece types name (their Image), in index order.
std::vector<std::string> SampleFishkaTypeImages();

// One cell of a sample piece type's picture: its place in the type's grid, the
// borders with a connector and those joined to another cell of the piece.
struct TSamplePieceCell {
    int Row = 0;
    int Col = 0;
    std::string Borders;   // connector digits 1 top .. 4 left; empty when blocked
    std::string Connected; // borders toward other cells of the piece
};

struct TSamplePiecePicture {
    std::string Image;
    int Width = 1;  // cells across
    int Height = 1; // cells down
    std::vector<TSamplePieceCell> Cells;
};

// The shape behind every picture of SampleFishkaTypeImages(), in the same order.
std::vector<TSamplePiecePicture> SampleFishkaTypePictures();
