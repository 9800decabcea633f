/*
 * Builds the small game that the rules' tests run in: board data generated into a temporary
 * folder, a rules object on a fake host, and helpers that lay pieces on the board, in the hand or
 * on the belt. SetUp creates the rules and must run first, and MeasurePieces must come before
 * BeltPiece, which needs the pictures' heights. The helpers write straight into the rules' lists
 * without asking whether a move is allowed. Pieces are named by their index in Fishkas, and
 * ExpectBusyListsConsistent checks that the board's parallel lists still agree.
 */
#include "SampleBoard.h"
#include "SampleLevelPictures.h"

#include "tools/BoardData.h"
#include "tools/DataGen.h"

#include "foundation/Files.h"

#include <filesystem>
#include <map>
#include <unistd.h>

namespace {

// Removes the folder when the test program ends.
struct TSampleFolder {
    std::string Path;
    TSampleFolder()
    {
        Path = (std::filesystem::temp_directory_path() / ("qor_rules_board_" + std::to_string(getpid()))).string();
        // Generating the data once for the whole program spares each test the work.
        GenerateBoardData(TDataOutput(Path));
    }
    ~TSampleFolder()
    {
        // A destructor must not throw, so a failed removal is dropped.
        std::error_code ignored;
        std::filesystem::remove_all(Path, ignored);
    }
};

} // namespace

const std::string& SampleBoardFolder()
{
    // Built at the first call and destroyed at the end of the program, so the path is good for
    // every test in between.
    static TSampleFolder folder;
    return folder.Path;
}

const TPngImage& LevelPicture(const std::string& name)
{
    // Each picture is rendered once. Map entries keep their place when others are added, so the
    // references returned stay valid.
    static std::map<std::string, TPngImage> pictures;
    auto it = pictures.find(name);
    if (it == pictures.end())
        it = pictures.emplace(name, RenderArtPicture(SampleArtFolder(), name)).first;
    return it->second;
}

std::string ReadFileText(const std::string& path)
{
    const std::vector<uint8_t> bytes = ReadWholeFile(path);
    return std::string(bytes.begin(), bytes.end());
}

void TSampleBoardTest::SetUp()
{
    host.ResourceFolder = SampleBoardFolder();
    rules = std::make_unique<TQorGameRules>(host);
    ASSERT_TRUE(rules->LoadBoardGeometry("Squares"));
    // The log's first line is read only if the check fails, so an empty log does no harm.
    ASSERT_TRUE(host.Log.empty()) << host.Log.front();
    // Screen y = board y.
    rules->Level.CurrentY = rules->BoardTop;
}

int TSampleBoardTest::Type(const std::string& name) const
{
    const int t = rules->FindFishkaTypeByName(name);
    // A function that returns a value cannot use ASSERT, so an unknown name fails the test but
    // still returns the negative index.
    EXPECT_GE(t, 0) << name;
    return t;
}

int TSampleBoardTest::Cell(const std::string& name) const
{
    const int t = rules->FindCellTypeByBorders(name);
    EXPECT_GE(t, 0) << name;
    return t;
}

// Appends the piece to Fishkas and returns its index. Joining the board's or the belt's lists is
// left to the caller.
int TSampleBoardTest::NewPiece(const std::string& type, int f, int state)
{
    TFishka piece;
    piece.FishType = static_cast<uint8_t>(Type(type));
    const TPoint a = rules->Board.AnchorPoint(f);
    piece.x = a.X;
    // Pieces on the board keep board coordinates, others screen coordinates.
    piece.y = state == fsBoard ? a.Y : a.Y - rules->Level.CurrentY + rules->BoardTop;
    piece.FishState = state;
    rules->Fishkas.push_back(std::move(piece));
    return static_cast<int>(rules->Fishkas.size()) - 1;
}

int TSampleBoardTest::Place(const std::string& type, int f)
{
    const int p = NewPiece(type, f, fsBoard);
    const TComplexFishkaType& t = rules->Board.CompFishkaTypes[rules->Fishkas[p].FishType];
    for (int c = 0; c < t.CellCount; ++c) {
        // A piece takes one entry per cell, each at its own offset from the anchor cell f.
        const int cellFrag = f + t.Cells[c].FragOffset;
        rules->Level.FragsBusy.push_back(cellFrag);
        rules->Level.FishNum.push_back(t.Cells[c].CellType);
        rules->Level.FishArrInd.push_back(p);
        // Comes after the three pushes, because it works on the entry just added and supplies its
        // value in Links.
        rules->LinkNewBusyEntry(cellFrag);
    }
    return p;
}

void TSampleBoardTest::Block(int f)
{
    rules->Level.FragsBusy.push_back(f);
    rules->Level.FishNum.push_back(0);
    rules->Level.Links.push_back(1);
    // No piece owns a blocked cell, which -1 marks. All four lists get an entry, since they are
    // read by a common index.
    rules->Level.FishArrInd.push_back(-1);
}

int TSampleBoardTest::Ghost(const std::string& cellType, int f)
{
    const int p = Place(cellType, f);
    rules->Fishkas[p].FishState = fsGhost;
    rules->Level.GhostFragsBusy.push_back(f);
    // The name is used both as a piece type and as a cell type, so it has to be one of the
    // single-cell pieces.
    rules->Level.GhostFishTypes.push_back(Cell(cellType));
    return p;
}

int TSampleBoardTest::Hold(const std::string& type, int f)
{
    rules->FishkaUnderCursor = NewPiece(type, f, fsHeld);
    return rules->FishkaUnderCursor;
}

void TSampleBoardTest::PlayLevel()
{
    rules->Level.FishkaWeights.assign(rules->Board.CompFishkaTypes.size(), 0);
    rules->Level.ScrollMinY = -1000;
    rules->Level.ScrollMaxY = 4000;
    // With the target at the present position the view stays still until a test moves one of them.
    rules->ScrollTarget = rules->Level.CurrentY;
    rules->Game.ScreenState = ssPlaying;
    rules->Game.CurLevel = 5;
    rules->Game.TutorialStep = 9;
    rules->Game.CursorTool = ctNormal;
    rules->Game.BeltGap = 10;
}

void TSampleBoardTest::MeasurePieces()
{
    for (const TComplexFishkaType& t : rules->Board.CompFishkaTypes)
        host.PictureSizes[t.Image] = {t.Width * 40, t.Height * 40};
}

int TSampleBoardTest::OnBelt(const std::string& type, int x, int y)
{
    const int p = NewPiece(type, Frag(0, 0), fsBelt);
    rules->Fishkas[p].x = x;
    rules->Fishkas[p].y = y;
    rules->Steck.push_back(p);
    return p;
}

int TSampleBoardTest::BeltPiece(const std::string& type, int32_t x, bool burnt)
{
    const int p = OnBelt(type, x, 0);
    // Belt pieces stand on the line y 585, so one that is 40 high starts at 545.
    rules->Fishkas[p].y = 585 - host.PictureSizes[rules->TypeOf(p)->Image].second;
    rules->Fishkas[p].Fired = burnt;
    return p;
}

std::vector<std::string> TSampleBoardTest::EffectNames() const
{
    std::vector<std::string> names;
    for (const TEffectRequest& e : host.Effects)
        names.push_back(e.Name);
    return names;
}

void TSampleBoardTest::ExpectBusyListsConsistent()
{
    const TLevel& level = rules->Level;
    // The loop reads all four lists with one index, so unequal lengths have to stop the check
    // here.
    ASSERT_EQ(level.FishNum.size(), level.FragsBusy.size());
    ASSERT_EQ(level.Links.size(), level.FragsBusy.size());
    ASSERT_EQ(level.FishArrInd.size(), level.FragsBusy.size());
    for (size_t i = 0; i < level.FragsBusy.size(); ++i) {
        const int p = level.FishArrInd[i];
        if (p == -1) {
            EXPECT_EQ(level.FishNum[i], 0) << "blocked entry " << i;
            continue;
        }
        ASSERT_GE(p, 0);
        ASSERT_LT(p, static_cast<int>(rules->Fishkas.size())) << "entry " << i;
        const TFishka& piece = rules->Fishkas[p];
        EXPECT_TRUE(piece.FishState == fsBoard || piece.FishState == fsBonusPoint || piece.FishState == fsGhost)
            << "entry " << i << " names piece " << p << " in state " << piece.FishState;
        EXPECT_EQ(piece.FishLink, level.Links[i]) << "entry " << i;
        TFragsOfFishka frags;
        rules->GetFishkaFrags(p, frags);
        const TComplexFishkaType& t = rules->Board.CompFishkaTypes[piece.FishType];
        // Only the first CellCount entries belong to this piece, so the search stops there.
        EXPECT_NE(std::find(frags.begin(), frags.begin() + t.CellCount, level.FragsBusy[i]),
                  frags.begin() + t.CellCount)
            << "entry " << i << ": frag " << level.FragsBusy[i] << " is not under piece " << p;
    }
}
