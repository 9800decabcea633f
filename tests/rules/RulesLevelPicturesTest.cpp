/*
 * Exercises how level pictures, bombs and bonus elements change the board, mostly by calling the
 * rules directly and comparing the board lists and the calls recorded by the fake host. The
 * helpers build pictures with chosen alpha planes, bonus points and scripted elements straight in
 * rules->Level, skipping level loading. Much of the checking rests on FragsBusy, FishNum, Links
 * and FishArrInd, four parallel lists where one index describes one busy frag and a FishArrInd of
 * -1 means the frag is blocked without a piece. The search for frags covered by pictures is also
 * compared with a slow model on random maps.
 */
#include "SampleBoard.h"

#include "foundation/QorException.h"
#include "foundation/Random.h"

#include <gmock/gmock.h>

#include <string>

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

class TRulesLevelPicturesTest : public TSampleBoardTest {
public:
    // The reference points into the Pictures vector, so it holds only until the next AddPicture,
    // which may move the storage. Set further fields on it at once, as the tests do.
    TLevelPicture& AddPicture(const std::string& name, const std::string& image, int32_t x, int32_t y, int32_t z = 0)
    {
        TLevelPicture picture;
        picture.Name = name;
        picture.Images = {image};
        picture.x = x;
        picture.y = y;
        picture.z = z;
        picture.Visible = true;
        rules->Level.Pictures.push_back(std::move(picture));
        return rules->Level.Pictures.back();
    }
    // A w x h picture whose columns [0, opaqueColumns) are opaque.
    void SetPicture(const std::string& image, int32_t w, int32_t h, int32_t opaqueColumns)
    {
        // A size alone makes a picture without an alpha plane; tests that need just the size fill
        // PictureSizes directly.
        host.PictureSizes[image] = {w, h};
        // Widening to size_t before multiplying keeps the product out of 32-bit arithmetic. The
        // plane is stored row by row, so pixel (x, y) is at y * w + x, and opaqueColumns must not
        // exceed w or the writes spill into the next row and finally past the end.
        std::vector<uint8_t> alpha(size_t(w) * h, 0);
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < opaqueColumns; ++x)
                alpha[size_t(y) * w + x] = 255;
        host.PictureAlpha[image] = alpha;
    }
    // A bonus point's piece of a one-cell type on frag f, on its own link.
    int AddBonusPoint(const std::string& cellType, int f, int link)
    {
        // NewPiece alone does not fill the busy lists, so the entries are added by hand below. All
        // four lists must grow together, or later lookups by index would pair a frag with the
        // wrong piece.
        const int p = NewPiece(cellType, f, fsBonusPoint);
        rules->Fishkas[p].FishLink = link;
        TLevel& level = rules->Level;
        level.FragsBusy.push_back(f);
        level.FishNum.push_back(Cell(cellType));
        level.Links.push_back(link);
        level.FishArrInd.push_back(p);
        level.ExemptFrags.push_back(f);
        level.BonusPoints.push_back({f, Cell(cellType), false});
        // The result is an index into BonusPoints, the form in which an element's Points refer to
        // it.
        return static_cast<int>(level.BonusPoints.size()) - 1;
    }
    TBonusElement& AddElement(const std::string& script = "")
    {
        TBonusElement element;
        // Without a script Effects keeps its default, so the element fires with no script to run.
        if (!script.empty()) {
            TQorParser doc;
            doc.LoadFromString(script);
            element.Effects = std::make_unique<TQorXMLTag>();
            // The parser is local to this block, so the first tag is copied into one the element
            // owns.
            element.Effects->Assign(doc.Tags.front().get());
        }
        rules->Level.BonusElements.push_back(std::move(element));
        return rules->Level.BonusElements.back();
    }
    std::vector<int> PiecesOnBoard() const
    {
        // Frags come out in the order of the busy list, which is the order of placing, not of frag
        // number. Ghosts and bonus point pieces are left out by their state.
        std::vector<int> frags;
        // Blocked frags hold -1, so the index is tested before it is used on Fishkas.
        for (size_t i = 0; i < rules->Level.FragsBusy.size(); ++i)
            if (rules->Level.FishArrInd[i] >= 0 && rules->Fishkas[rules->Level.FishArrInd[i]].FishState == fsBoard)
                frags.push_back(rules->Level.FragsBusy[i]);
        return frags;
    }
};

} // namespace

// Two groups are expected, each by falling z: first D (10), C (5), A (0), F (-20), then the OnTop
// pictures B (10) and E (0). B comes after F although it is deeper, so OnTop outweighs depth.
TEST_F(TRulesLevelPicturesTest, SortPutsDeepPicturesFirstAndOnTopLast)
{
    AddPicture("A", "a.png", 0, 0, 0);
    AddPicture("B", "b.png", 0, 0, 10).OnTop = true;
    AddPicture("C", "c.png", 0, 0, 5);
    AddPicture("D", "d.png", 0, 0, 10);
    AddPicture("E", "e.png", 0, 0, 0).OnTop = true;
    AddPicture("F", "f.png", 0, 0, -20);
    rules->SortPictures();
    std::string order;
    for (const TLevelPicture& p : rules->Level.Pictures) {
        order += p.Name;
        // The flag is used up by the sort; from then on only the position in the list carries the
        // order.
        EXPECT_FALSE(p.OnTop);
    }
    EXPECT_EQ(order, "DCAFBE");
}

TEST_F(TRulesLevelPicturesTest, OpaquePixelsOfDepthZeroPicturesBlockFrags)
{
    // 80 x 40 at the top-left corner of frag (3, 1); only its left half is
    // opaque, so it covers frag (3, 1) and touches (3, 2) with clear pixels.
    SetPicture("blob.png", 80, 40, 40);
    // Frag (3, 1) starts at x = 5 + 1 * 40 = 45 and y = 3 * 40 = 120. The opaque columns 0 to 39
    // lie at x 45 to 84, and frag (3, 2) starts at 85, where the picture is already clear.
    AddPicture("Blob", "blob.png", 45, 120);
    // The same picture hidden lower down: its frags are noted, not blocked.
    AddPicture("Later", "blob.png", 45, 240).Visible = false;
    // No alpha plane (a JPEG picture) and a picture off the board plane.
    host.PictureSizes["photo.jpg"] = {200, 200};
    AddPicture("Photo", "photo.jpg", 5, 400);
    AddPicture("Far", "blob.png", 45, 320, 30);
    // A frag already busy stays as it is.
    const int p = Place("13", Frag(6, 1));
    // Runs on lists that already hold the piece at (6, 1), so the new blocked frag (3, 1) is
    // appended after it even though its number is lower.
    rules->MakeNulFishes();

    const TLevel& level = rules->Level;
    EXPECT_THAT(level.Pictures[0].Frags, ElementsAre(Frag(3, 1)));
    // The hidden picture notes (6, 1) although a piece stands there: noting a frag depends neither
    // on Visible nor on the frag being free.
    EXPECT_THAT(level.Pictures[1].Frags, ElementsAre(Frag(6, 1)));
    EXPECT_THAT(level.Pictures[2].Frags, IsEmpty());
    EXPECT_THAT(level.Pictures[3].Frags, IsEmpty());
    EXPECT_THAT(level.FragsBusy, ElementsAre(Frag(6, 1), Frag(3, 1)));
    EXPECT_THAT(level.FishArrInd, ElementsAre(p, -1));
    EXPECT_EQ(level.Links.back(), 1);
    EXPECT_EQ(rules->FindPictureAtFrag(Frag(3, 1)), 0);
    EXPECT_EQ(rules->FindPictureAtFrag(Frag(6, 1)), 1);
    EXPECT_EQ(rules->FindPictureAtFrag(Frag(3, 2)), -1);

    // Frags before the first busy frag are not looked at.
    rules->Level.Pictures[0].Frags.clear();
    // Frag (4, 0) is number 60 and frag (3, 1) is number 46, so the search starts beyond it and
    // the cleared list stays empty.
    rules->Level.FirstBusyFrag = Frag(4, 0);
    rules->MakeNulFishes();
    EXPECT_THAT(level.Pictures[0].Frags, IsEmpty());
}

namespace {

// Frag by frag, every depth-0 picture in turn: the plain way the covered frags
// were once found, kept as the model the picture-by-picture search must match.
void ModelMakeNulFishes(TQorGameRules& rules, TFakeGameHost& host)
{
    TLevel& level = rules.Level;
    // Frags are the outer loop, so new busy entries are appended in rising frag number. The test
    // compares the lists in order, so a search that goes by picture must still end with this
    // order.
    for (int f = std::max(0, level.FirstBusyFrag); f < rules.Board.FragCount(); ++f) {
        const TPoints polygon = rules.Board.FragPolygon(f);
        // A board position without a polygon can be covered by nothing.
        if (polygon.empty())
            continue;
        for (TLevelPicture& picture : level.Pictures) {
            int32_t w = 0, h = 0;
            if (picture.z != 0 || picture.Images.empty() || !host.GetPictureSize(picture.Images[0], w, h) ||
                w <= 0 || h <= 0)
                continue;
            // Works in 64 bits so that a position plus a size cannot overflow. The last pixel
            // inside is at x + w - 1, so a picture at 45 that is 80 wide ends at 124.
            const auto inArea = [&](const TPoint& v) {
                return v.X >= picture.x && v.X <= int64_t(picture.x) + w - 1 && v.Y >= picture.y &&
                       v.Y <= int64_t(picture.y) + h - 1;
            };
            const uint8_t* alpha = host.GetPictureAlpha(picture.Images[0]);
            // At least one corner of the frag must lie within the picture's rectangle. A picture
            // lying wholly inside a frag, touching no corner, therefore covers nothing, whatever
            // its alpha.
            if (std::none_of(polygon.begin(), polygon.end(), inArea) || !alpha)
                continue;
            TRect box = PolygonBounds(polygon);
            // The box is moved into picture coordinates and clipped to the plane, which keeps the
            // alpha index in range for pictures partly off the frag.
            box.Left = static_cast<int32_t>(std::max<int64_t>(0, int64_t(box.Left) - picture.x));
            box.Top = static_cast<int32_t>(std::max<int64_t>(0, int64_t(box.Top) - picture.y));
            box.Right = static_cast<int32_t>(std::min<int64_t>(w - 1, int64_t(box.Right) - picture.x));
            box.Bottom = static_cast<int32_t>(std::min<int64_t>(h - 1, int64_t(box.Bottom) - picture.y));
            bool covered = false;
            // Right and Bottom are exclusive here, so a picture one pixel wide or high covers no
            // frag. The search must agree with the model on this edge too.
            for (int32_t row = box.Top; row < box.Bottom && !covered; ++row)
                for (int32_t col = box.Left; col < box.Right && !covered; ++col)
                    covered = alpha[size_t(row) * size_t(w) + size_t(col)] != 0 &&
                              PointInPolygon(polygon, picture.x + col, picture.y + row);
            if (!covered)
                continue;
            // With overlapping pictures the first visible one blocks the frag; for the later ones
            // IsBusy is already true, so no second entry is made, but each still notes the frag.
            if (picture.Visible && !rules.IsBusy(f)) {
                // A blocked frag: no piece, link 1.
                level.FragsBusy.push_back(f);
                level.FishNum.push_back(0);
                level.Links.push_back(1);
                level.FishArrInd.push_back(-1);
            }
            // Keeps a frag noted before the search from appearing twice.
            if (!IntegersContain(f, picture.Frags))
                picture.Frags.push_back(f);
        }
    }
}

} // namespace

TEST_F(TRulesLevelPicturesTest, CoveredFragsMatchTheFragByFragModelOnRandomMaps)
{
    // Pictures of odd sizes with speckled alpha planes, overlapping, partly off
    // the board, hidden, deeper, or without a plane; some frags busy already.
    SetRandSeed(20261213);
    // SetUp gives each round a fresh board, and the picture tables are emptied so that no image of
    // an earlier round is left over.
    for (int round = 0; round < 30; ++round) {
        SetUp();
        host.PictureSizes.clear();
        host.PictureAlpha.clear();
        for (int k = 0; k < 5; ++k) {
            const std::string image = "p" + std::to_string(k) + ".png";
            const int32_t w = 1 + Random(130), h = 1 + Random(130);
            host.PictureSizes[image] = {w, h};
            if (k == 4)
                continue; // no alpha plane
            std::vector<uint8_t> alpha(size_t(w) * h);
            // A density of 1 gives a fully opaque plane; higher values leave about one opaque
            // pixel in that many, so some frags are covered by a few scattered pixels only.
            const int density = 1 + Random(40);
            for (uint8_t& a : alpha)
                a = Random(density) == 0 ? 255 : 0;
            host.PictureAlpha[image] = alpha;
        }
        // A width of zero must make the picture be skipped before any alpha is read.
        host.PictureSizes["none.png"] = {0, 40};
        const int count = 1 + Random(60);
        for (int i = 0; i < count; ++i) {
            TLevelPicture& picture =
                AddPicture("P" + std::to_string(i), Random(8) == 0 ? "none.png" : "p" + std::to_string(Random(5)) + ".png",
                           Random(700) - 80, Random(1200) - 80, Random(6) == 0 ? 10 : 0);
            picture.Visible = Random(5) != 0;
            // A frag noted in advance, perhaps one the picture does cover, tries the rule against
            // duplicates.
            if (Random(10) == 0)
                picture.Frags.push_back(Frag(Random(30), Random(15)));
        }
        for (int i = Random(6); i > 0; --i) {
            const int f = Frag(Random(30), Random(15));
            // Random draws can repeat, and blocking a busy frag again would put it in the lists
            // twice.
            if (!rules->IsBusy(f))
                Block(f);
        }
        rules->Level.FirstBusyFrag = Random(3) == 0 ? Frag(Random(10), 0) : 0;

        // The model gets its own rules object with copies of what the search reads and changes.
        // The copies are taken before either search runs, since both append to the lists; the host
        // can be shared because the model only reads pictures from it.
        TQorGameRules model(host);
        model.Board = rules->Board;
        model.Level.Pictures = rules->Level.Pictures;
        model.Level.FragsBusy = rules->Level.FragsBusy;
        model.Level.FishNum = rules->Level.FishNum;
        model.Level.Links = rules->Level.Links;
        model.Level.FishArrInd = rules->Level.FishArrInd;
        model.Level.FirstBusyFrag = rules->Level.FirstBusyFrag;
        ModelMakeNulFishes(model, host);
        rules->MakeNulFishes();

        SCOPED_TRACE("round " + std::to_string(round));
        EXPECT_EQ(rules->Level.FragsBusy, model.Level.FragsBusy);
        EXPECT_EQ(rules->Level.FishNum, model.Level.FishNum);
        EXPECT_EQ(rules->Level.Links, model.Level.Links);
        EXPECT_EQ(rules->Level.FishArrInd, model.Level.FishArrInd);
        // Stops the test here if the counts differ, since the loop below indexes both vectors.
        ASSERT_EQ(rules->Level.Pictures.size(), model.Level.Pictures.size());
        for (size_t i = 0; i < model.Level.Pictures.size(); ++i)
            EXPECT_EQ(rules->Level.Pictures[i].Frags, model.Level.Pictures[i].Frags) << i;
    }
}

// The picture covers one blocked frag and one with a piece, so each step shows both cases side by
// side.
TEST_F(TRulesLevelPicturesTest, DeletingAndShowingAPictureFreesAndBlocksOnlyItsFreeFrags)
{
    TLevelPicture& picture = AddPicture("Wall", "wall.png", 0, 0);
    picture.Frags = {Frag(3, 1), Frag(3, 2)};
    Block(Frag(3, 1));
    const int p = Place("24", Frag(3, 2));
    rules->Level.ExemptFrags = {Frag(3, 1)};

    // An unknown name must pass without any effect.
    rules->DeleteLevelPicture("Nothing");
    rules->DeleteLevelPicture("Wall");
    EXPECT_FALSE(rules->Level.Pictures[0].Visible);
    // Only the blocked entry goes; the piece at (3, 2) stays busy. The freed frag also loses its
    // exemption.
    EXPECT_THAT(rules->Level.FragsBusy, ElementsAre(Frag(3, 2)));
    EXPECT_THAT(rules->Level.ExemptFrags, IsEmpty());
    // Hidden pictures still answer for their frags.
    EXPECT_EQ(rules->FindPictureAtFrag(Frag(3, 1)), 0);

    rules->ShowLevelPicture("Wall");
    EXPECT_TRUE(rules->Level.Pictures[0].Visible);
    // The frag is blocked again at the end of the lists, not at its former place, and the piece
    // keeps its entry.
    EXPECT_THAT(rules->Level.FragsBusy, ElementsAre(Frag(3, 2), Frag(3, 1)));
    EXPECT_THAT(rules->Level.FishArrInd, ElementsAre(p, -1));
    // Showing a shown picture does nothing.
    rules->ShowLevelPicture("Wall");
    EXPECT_EQ(rules->Level.FragsBusy.size(), 2u);
    ExpectBusyListsConsistent();
}

// Distances are measured to the picture's corner pixels, here from (100, 100) to (119, 119) for a
// 20 x 20 picture. An offset of 7 and 7 gives the root of 98, about 9.9, which is under 10.
TEST_F(TRulesLevelPicturesTest, PictureBombReachesCornersStrictlyWithinItsRadius)
{
    host.PictureSizes["a.png"] = {20, 20};
    host.PictureSizes["b.png"] = {20, 20};
    const struct {
        int32_t X, Y, R;
        std::string Image;
        bool Deleted;
    } cases[] = {
        {93, 93, 10, "", true},           // 9.9 pixels from (100, 100)
        {90, 100, 10, "", false},         // exactly 10
        {126, 126, 10, "a.png", true},    // 9.9 from (119, 119)
        {93, 93, 10, "b.png", false},     // another picture
        {110, 110, 0, "", false},         // no radius
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.X) + "," + std::to_string(c.Y));
        rules->Level.Pictures.clear();
        AddPicture("A", "a.png", 100, 100);
        // Same image and place but depth 10: it must survive every case, as only pictures of depth
        // zero are hit.
        AddPicture("Deep", "a.png", 100, 100, 10);
        rules->ExplodePictureBomb(c.X, c.Y, c.Image, c.R);
        EXPECT_EQ(rules->Level.Pictures[0].Visible, !c.Deleted);
        EXPECT_TRUE(rules->Level.Pictures[1].Visible);
    }
}

TEST_F(TRulesLevelPicturesTest, PieceBombSpreadsOverSharedBorders)
{
    const int centre = Frag(5, 5);
    // SetUp must run first, since both halves need the full set of pieces back after the first
    // bomb.
    auto setUp = [&] {
        SetUp();
        Place("13", centre);
        Place("24", centre + 1);   // right
        Place("13", centre - 15);  // above
        Place("24", centre + 16);  // diagonal: two borders away
        // A belt piece whose screen picture lies over the centre frag.
        NewPiece("1234", centre, fsBelt);
    };
    setUp();
    rules->ExplodeFishkaBomb(centre, 1, "", false);
    // Radius 1 clears only the centre frag itself. The belt piece is untouched, because the bomb
    // goes by the busy lists and not by screen position.
    EXPECT_THAT(PiecesOnBoard(), ElementsAre(centre + 1, centre - 15, centre + 16));
    EXPECT_EQ(rules->Fishkas.size(), 4u);
    EXPECT_EQ(rules->Fishkas.back().FishState, fsBelt);
    ExpectBusyListsConsistent();

    setUp();
    rules->ExplodeFishkaBomb(centre, 2, "", false);
    EXPECT_THAT(PiecesOnBoard(), ElementsAre(centre + 16));
    // Radius 2 adds the four frags sharing a border with the centre. The empty ones, left and
    // below, are marked as visited too.
    EXPECT_THAT(rules->SpreadVisited, ::testing::UnorderedElementsAre(centre, centre + 1, centre - 1, centre + 15,
                                                                       centre - 15));
    // Frags reached already by an earlier bomb of the same firing are skipped.
    rules->ExplodeFishkaBomb(centre + 1, 3, "", false);
    // From centre + 1 the frag centre + 16 is directly below, well within radius 3. It survives
    // because the starting frag was visited already, so the spread never begins.
    EXPECT_THAT(PiecesOnBoard(), ElementsAre(centre + 16));
    ExpectBusyListsConsistent();
}

TEST_F(TRulesLevelPicturesTest, GhostBombTurnsOneCellPiecesIntoGhosts)
{
    const int f = Frag(5, 5);
    const int single = Place("24", f);
    const int domino = Place("Domino1", f + 1); // also on f + 16
    // Added last, so its removal leaves the indices single and domino valid.
    AddBonusPoint("4", f - 1, 7);
    rules->ExplodeFishkaBomb(f, 2, "", true);
    EXPECT_EQ(rules->Fishkas[single].FishState, fsGhost);
    // The domino is within reach but covers two frags, and only one-cell pieces become ghosts.
    EXPECT_EQ(rules->Fishkas[domino].FishState, fsBoard);
    EXPECT_THAT(rules->Level.GhostFragsBusy, ElementsAre(f));
    EXPECT_THAT(rules->Level.GhostFishTypes, ElementsAre(Cell("24")));
    // On a bonus frag the piece is removed instead.
    EXPECT_EQ(rules->BusyIndex(f - 1), -1);
    EXPECT_EQ(rules->Fishkas.size(), 2u);
    ExpectBusyListsConsistent();
}

TEST_F(TRulesLevelPicturesTest, PutFishkaLinksThePieceAndRefusesABusyFrag)
{
    const int f = Frag(4, 4);
    Place("2", f);
    rules->PutFishka(f + 1, Cell("4"), false);
    // The ghost goes into the ghost lists and leaves the frag free for a real piece.
    rules->PutFishka(f + 15, Cell("1"), true);
    ASSERT_EQ(rules->Fishkas.size(), 3u);
    EXPECT_EQ(rules->Fishkas[1].FishState, fsBoard);
    EXPECT_EQ(rules->Fishkas[1].FishLink, rules->Fishkas[0].FishLink);
    EXPECT_EQ(rules->Fishkas[2].FishState, fsGhost);
    EXPECT_THAT(rules->Level.GhostFragsBusy, ElementsAre(f + 15));
    ExpectBusyListsConsistent();

    // Three refusals, each reported as one fault: a busy frag, a negative frag number and a cell
    // type of 400. None of them may add a piece.
    rules->PutFishka(f + 1, Cell("4"), false);
    rules->PutFishka(-3, Cell("4"), false);
    rules->PutFishka(f + 2, 400, false);
    EXPECT_EQ(rules->Fishkas.size(), 3u);
    EXPECT_EQ(host.Faults.size(), 3u);

    // A ghost meant for a frag where a piece stands is left out: play got
    // there first, which is no fault.
    rules->PutFishka(f + 1, Cell("4"), true);
    EXPECT_EQ(rules->Fishkas.size(), 3u);
    EXPECT_EQ(rules->Fishkas[1].FishState, fsBoard);
    EXPECT_EQ(host.Log.size(), 4u);
    EXPECT_EQ(host.Faults.size(), 3u);
}

TEST_F(TRulesLevelPicturesTest, PointsFireWhenTheMainLinkReachesThem)
{
    const int f = Frag(5, 5);
    // A wide scroll range keeps the expected target of 280 from being cut off at a limit.
    rules->Level.ScrollMinY = 0;
    rules->Level.ScrollMaxY = 4000;
    const int point = AddBonusPoint("1", f, 2);
    TBonusElement& element = AddElement();
    element.Points = {point};
    element.PutFishkas = {{Frag(9, 9), Cell("24"), false}};

    // The frag above is on another link: nothing fires.
    const int above = Place("3", f - 15);
    // Place has chosen a link for the piece; the list is searched by piece index to overwrite it,
    // here with 3 so that it is not on the main link, 1.
    for (size_t i = 0; i < rules->Level.FishArrInd.size(); ++i)
        if (rules->Level.FishArrInd[i] == above)
            rules->Level.Links[i] = 3;
    rules->CheckBonusElements(true);
    EXPECT_FALSE(rules->Level.BonusPoints[0].Done);
    EXPECT_FALSE(rules->Level.BonusElements[0].Done);

    for (size_t i = 0; i < rules->Level.FishArrInd.size(); ++i)
        if (rules->Level.FishArrInd[i] == above)
            rules->Level.Links[i] = 1;
    rules->CheckBonusElements(true);
    EXPECT_TRUE(rules->Level.BonusPoints[0].Done);
    EXPECT_TRUE(rules->Level.BonusElements[0].Done);
    EXPECT_GE(rules->BusyIndex(Frag(9, 9)), 0);
    // The scroll aims at the farthest open end: the put piece's frag below it.
    EXPECT_EQ(rules->ScrollTarget, 9 * 40 - 80);
    EXPECT_EQ(rules->ScrollMid, (rules->ScrollTarget + rules->Level.CurrentY) / 2);

    // A fired element never fires again.
    rules->CheckBonusElements(true);
    // The three pieces are the bonus point's, the one above it and the one put at (9, 9).
    EXPECT_EQ(rules->Fishkas.size(), 3u);
}

TEST_F(TRulesLevelPicturesTest, AnElementFiresItsPicturesBombsPiecesAndScript)
{
    host.Now = 5000;
    host.PictureSizes["gate.png"] = {40, 40};
    // The position matches frag (5, 5): x = 5 + 5 * 40 and y = 5 * 40. The noted frag is set by
    // hand because MakeNulFishes is not run here.
    AddPicture("Gate", "gate.png", 205, 200).Frags = {Frag(5, 5)};
    Block(Frag(5, 5));
    AddPicture("Bridge", "gate.png", 0, 0).Visible = false;
    Place("13", Frag(8, 8));
    TBonusElement& element =
        AddElement("<Effects><KillEffect Name=\"Smoke\"/><KillEffect Name=\"Fire\" WaitBeforeKill=\"300\"/>"
                   "<StartEffect Name=\"Glow\" WaitBeforeStart=\"200\"/><Other/>"
                   "<PlaySound Name=\"LevelDone.ogg\" WaitBeforeStart=\"50\"/></Effects>");
    element.DeletePictures = {"Gate"};
    element.ShowPictures = {"Bridge", "Nothing"};
    element.Bombs.push_back({Frag(8, 8), 1, false, false, 0, 0, "", ""});
    // The element has no points to wait for, so it fires at once. With false the script's
    // PlaySound tag is passed over, while its effects still run.
    rules->CheckBonusElements(false);
    EXPECT_TRUE(rules->Level.BonusElements[0].Done);
    EXPECT_FALSE(rules->Level.Pictures[0].Visible);
    EXPECT_TRUE(rules->Level.Pictures[1].Visible);
    EXPECT_TRUE(rules->Level.FragsBusy.empty());
    // Shards where the gate freed its place and where the bomb cleared the piece.
    EXPECT_THAT(host.Calls, ElementsAre("Effect PictureGone", "Effect BombFishka", "RedrawBackground",
                                        "KillEffect Smoke", "KillEffect Fire at 5300", "StartEffect Glow at 5200"));

    // With sounds the script's sounds are queued too.
    rules->Level.BonusElements[0].Done = false;
    host.Calls.clear();
    rules->CheckBonusElements(true);
    EXPECT_THAT(host.CallsStartingWith("QueueSound"), ElementsAre("QueueSound LevelDone.ogg 5050 once 0 0 0"));
}

TEST_F(TRulesLevelPicturesTest, ABadScriptRaisesWhenItFires)
{
    const struct {
        std::string Script;
        std::string Message;
    } cases[] = {
        {"<Effects/>", "Script does not has tags!"},
        {"<Effects><StartEffect/></Effects>", "Error in CreateEffect tag in Script!"},
        {"<Effects><KillEffect Name=\"a\" WaitBeforeKill=\"soon\"/></Effects>", "'soon' is not a valid integer value"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Script);
        // A fresh board per case keeps the failing element of the case before from firing again.
        SetUp();
        // Outside the try block on purpose: all three scripts parse, and the error may come only
        // when the element fires.
        AddElement(c.Script);
        try {
            rules->CheckBonusElements(true);
            // Records a failure without throwing, so the catch below does not swallow it.
            ADD_FAILURE() << "no error";
        } catch (const std::exception& e) {
            EXPECT_EQ(std::string(e.what()), c.Message);
        }
    }
}
