#pragma once
// The sample board written by the data builder, loaded into a fresh rules
// object over a recording host, with helpers that set up board positions.
#include "FakeGameHost.h"

#include "rules/GameRules.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// A folder holding the generated board files, written once per test program.
const std::string& SampleBoardFolder();

// The whole of a file as text.
std::string ReadFileText(const std::string& path);

class TSampleBoardTest : public ::testing::Test {
public:
    void SetUp() override;

    int Type(const std::string& name) const;
    int Cell(const std::string& name) const;
    // The frag at row r, column c of the sample board.
    static int Frag(int row, int column) { return row * 15 + column; }

    // A new piece of the named type over frag f in the given state.
    int NewPiece(const std::string& type, int f, int state);
    // A piece of the named type on the board with its origin on frag f, its
    // cells entered into the busy lists and linked as a placement does.
    int Place(const std::string& type, int f);
    // A blocked frag (scenery).
    void Block(int f);
    // A ghost frag holding a ghost piece of the named one-cell type.
    int Ghost(const std::string& cellType, int f);
    // A piece of the named type held with its picture over frag f.
    int Hold(const std::string& type, int f);
    // A piece of the named type at the right end of the belt, its picture's
    // top-left corner at (x, y).
    int OnBelt(const std::string& type, int x, int y = 545);

    // Names of the screen effects started so far, in order.
    std::vector<std::string> EffectNames() const;

    // A level in play after the tutorial (level 5): no belt weights, the
    // view at rest within a tall scroll range, the normal cursor.
    void PlayLevel();
    // Gives every piece type's picture 40 pixels a cell.
    void MeasurePieces();
    // A piece of the named type on the belt at x, standing on the belt's line.
    int BeltPiece(const std::string& type, int32_t x, bool burnt = false);

    // Equal lengths; every piece entry names a piece on the board whose cells
    // lie on that frag; pieces carry the link of their entries.
    void ExpectBusyListsConsistent();

    TFakeGameHost host;
    std::unique_ptr<TQorGameRules> rules;
};
