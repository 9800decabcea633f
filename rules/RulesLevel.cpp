// The level file and the set-up of a level from it.
#include "rules/GameRules.h"
#include "rules/ScreenAreas.h"
#include "rules/LevelFile.h"

#include "foundation/CUnit.h"
#include "foundation/LineEnds.h"
#include "foundation/Files.h"
#include "foundation/MemoryStream.h"
#include "foundation/NumText.h"
#include "foundation/QorException.h"

#include <algorithm>
#include <numbers>

namespace {

// Index of a name in a list whose look-ups ignore letter case; -1 none.
int IndexOfName(const std::vector<std::string>& list, const std::string& name)
{
    for (size_t i = 0; i < list.size(); ++i)
        if (SameTextAscii(list[i], name))
            return static_cast<int>(i);
    return -1;
}

// Keeps the list free of names that differ only in letter case, and the first spelling stays:
// adding "a.PNG" after "A.png" changes nothing.
void AddName(std::vector<std::string>& list, const std::string& name)
{
    if (IndexOfName(list, name) < 0)
        list.push_back(name);
}

bool EndsWithPng(const std::string& name)
{
    // The size test comes first because size() - 3 would wrap round for a shorter name and substr
    // would throw.
    return name.size() >= 3 && AsciiLower(name.substr(name.size() - 3)) == "png";
}

} // namespace

// LoadLevel runs this before it builds a level and again when the build fails. CurrentY,
// NewFishkaPeriod, PlayMusic and QuestFishkaPicture are not reset here, so a level file that
// leaves one out goes on with the value already there.
void TQorGameRules::ClearLevel()
{
    Level.FragsBusy.clear();
    Level.FishNum.clear();
    Level.Links.clear();
    Level.FishArrInd.clear();
    Level.GhostFragsBusy.clear();
    Level.GhostFishTypes.clear();
    Level.Pictures.clear();
    Level.BonusElements.clear();
    Level.BonusPoints.clear();
    Level.ExemptFrags.clear();
    Level.OpenEnds.clear();
    Level.LinksCopy.clear();
    Fishkas.clear();
    Steck.clear();
    Level.FishTypeSequence.clear();
    Level.LevelBosses.clear();
    m_host.ClearSoundQueue();
    m_host.DeleteAllPartEffects();
    // The names go but the pictures stay loaded, so a caller that must release them later has to
    // take this list away before the call.
    Level.LevelPictureNames.clear();
    Level.LevComplete = false;
    Game.SteckJammed = false;
    Game.SteckStopped = false;
    Level.FishkaInOtb = -1;
    // A lock of the drop section left by the level played before (a drop's
    // cool-down, a boss's shot) does not carry into this one: a demo, a new
    // game or a loaded game would refuse drops the level never locked.
    Level.DropLocked = false;
    Level.DropUnlockTime = 0;
    ShowDropLock(false);
    BeltWarningTime = -1;
    // These fields hold an index into Fishkas, which is empty now; -1 stands for no piece.
    FishkaUnderCursor = -1;
    Level.LastPutFishka = -1;
    // Every piece is gone, so no piece can be under the mouse either.
    HoverFishka = -1;
    Level.FirstBusyFrag = 0;
    BlinkTime = static_cast<int32_t>(m_host.FrameTime());
    // One zero for each piece type, so both lists can be indexed by type straight away; BuildLevel
    // writes its weights into these slots.
    Level.FishkaWeights.assign(Board.CompFishkaTypes.size(), 0);
    Game.SteckWeights.assign(Board.CompFishkaTypes.size(), 0);
}

// Reading and parsing finish before anything is cleared. An unreadable file returns early and a
// malformed one throws, and in both cases the level in play stays as it was.
bool TQorGameRules::LoadLevel(const std::string& fileName, bool recalcLinks)
{
    TMemoryStream stream;
    if (!ReadFile(fileName, stream))
        return true;
    if (!IsPlainText(stream)) {
        // The note has to be taken from the bytes as they were read, since CryptStream below
        // writes its result over the same stream.
        if (const std::string note = BareLineFeedNote(stream.View(), fileName); !note.empty())
            WriteLog(note, TLogSeverity::Fault);
        CryptStream(stream, stream, LevelKey);
    }

    // The parsed document lives only in the inner block; everything after it works from this
    // structure.
    TLevelFile file;
    {
        TQorParser doc;
        doc.LoadFromStream(stream);
        if (doc.Tags.empty())
            throw QorException(fileName + "XML file does not has tags!");
        file = ReadLevelFile(*doc.Tags.front(), fileName, Board);
    }

    // Moved out before ClearLevel empties the list. LoadLevelPictures needs the old names to tell
    // which pictures to keep and which to delete.
    std::vector<std::string> previousPictures = std::move(Level.LevelPictureNames);
    ClearLevel();
    try {
        BuildLevel(file, fileName, previousPictures, recalcLinks);
    } catch (...) {
        // No half-built level stays behind; the pictures of the level before,
        // and any this one loaded, are released by the next level that loads.
        for (const std::string& name : Level.LevelPictureNames)
            AddName(previousPictures, name);
        // Runs after the loop above has saved this level's names, because it clears that list too.
        // The merged list is put back below, so the next load sees it as its previous pictures.
        ClearLevel();
        Level.LevelPictureNames = std::move(previousPictures);
        throw;
    }
    return true;
}

// The order matters. Pieces, pictures and effects first collect picture names, then the pictures
// are loaded, then whatever needs their sizes is worked out. A file that is not a level skips to
// the loading of pictures and FinishLevel.
void TQorGameRules::BuildLevel(TLevelFile& file, const std::string& fileName,
                               std::vector<std::string>& previousPictures, bool recalcLinks)
{
    const int32_t now = static_cast<int32_t>(m_host.FrameTime());
    TIntegers levelPieces;
    if (file.IsLevel) {
        // Set before any piece is placed, because AddPieceAtFrag takes CurrentY off the piece's
        // height.
        if (file.CurrentY)
            Level.CurrentY = *file.CurrentY;
        if (file.NewFishkaPeriod) {
            Level.NewFishkaPeriod = *file.NewFishkaPeriod;
            Game.NextFishkaTime = SaturatingAdd(now, Level.NewFishkaPeriod);
        }

        // The belt's first pieces: no quest or bonus pieces among them.
        Level.FishTypeSequence = file.FishTypeSequence;
        for (int32_t i = 1; i <= file.InSteck; ++i) {
            // The file's own values for these two are stored further down, after the loop; stored
            // earlier, they would be overwritten here.
            Level.QuestFishkaProb = -1;
            Level.FishkaWithBonus = -1;
            const size_t before = Fishkas.size();
            NewFishkaInSteck();
            // A full belt (or a sequence that ran out) makes no more pieces.
            if (Fishkas.size() == before)
                break;
            // The last piece made stands at 795 and each earlier one 80 further left. With InSteck
            // 3 the places are 635, 715 and 795.
            Fishkas.back().x = SaturatingAdd(795, -80 * int64_t(file.InSteck - i));
            Fishkas.back().Hiden = false;
        }

        if (file.QuestFishkaPicture) {
            Level.QuestFishkaPicture = *file.QuestFishkaPicture;
            AddName(Level.LevelPictureNames, Level.QuestFishkaPicture);
        }
        if (file.PlayMusic)
            Level.PlayMusic = *file.PlayMusic;
        Level.Pictures = std::move(file.Pictures);
        for (const TLevelPicture& picture : Level.Pictures)
            for (const std::string& image : picture.Images)
                AddName(Level.LevelPictureNames, image);
        Level.LevelBosses = std::move(file.Bosses);

        // Pieces go in before ghosts, and bonus points come last. PutLevelGhost throws on a busy
        // frag, and AddBonusElement clears scenery from its frag but throws on a piece.
        for (const TLevelFileFishka& piece : file.Fishkas)
            PutLevelPiece(piece, levelPieces);
        for (const TLevelFileGhost& ghost : file.Ghosts)
            PutLevelGhost(ghost, levelPieces);

        if (file.HasWeights) {
            for (const auto& [type, weight] : file.Weights)
                Level.FishkaWeights[type] = weight;
            // The two helper lists are paired by index, so only their common length is used. These
            // weights overwrite those the file gave for the same types.
            const size_t n = std::min(HelperFishTypes.size(), HelperFishWeights.size());
            for (size_t i = 0; i < n; ++i) {
                const int32_t type = HelperFishTypes[i];
                // The product is made in 64 bits and clamped before it is narrowed: a helper
                // weight of 7 becomes 70, and a negative one becomes 0.
                if (type >= 0 && type < static_cast<int32_t>(Level.FishkaWeights.size()))
                    Level.FishkaWeights[type] =
                        static_cast<int32_t>(std::clamp<int64_t>(int64_t(HelperFishWeights[i]) * 10, 0, MaxLevelWeight));
            }
        }
        if (file.FishkaWithBonus)
            Level.FishkaWithBonus = *file.FishkaWithBonus;
        if (file.QuestFishkaProb)
            Level.QuestFishkaProb = *file.QuestFishkaProb;
        // Level 0 gets no quest pieces, whatever the file says.
        if (Game.CurLevel == 0)
            Level.QuestFishkaProb = -1;

        // Must run before LoadLevelPictures, as each effect adds the pictures it uses to the
        // level's names.
        for (const TLevelFileEffect& effect : file.Effects)
            StartLevelEffect(effect, fileName);

        // Moves the scripts, bombs, puts and shown pictures out of the file's element. Its
        // DeletePicturePoints stay behind for ResolveDeletePictures, which pairs the two element
        // lists by index.
        for (TLevelFileBonusElement& element : file.BonusElements)
            AddBonusElement(element);
    }

    LoadLevelPictures(previousPictures);
    if (file.IsLevel)
        ResolveDeletePictures(file);
    FinishLevel(recalcLinks, levelPieces);
}

// Enters one piece of the file on the board. Type 0 is no piece but a blocked frag, and a second
// entry for a busy frag is dropped without a word.
void TQorGameRules::PutLevelPiece(const TLevelFileFishka& piece, TIntegers& levelPieces)
{
    if (piece.Type == 0) {
        if (!IsBusy(piece.Frag))
            AddBlockedFrag(piece.Frag);
        return;
    }
    const int p = AddPieceAtFrag(piece.Type, piece.Frag, fsBoard);
    Fishkas[p].Unhammer = piece.Unhammer;
    TSmallPoint anchor;
    TFragsOfFishka frags;
    // A piece that does not fit is taken out again before any busy entry is made for it, so
    // nothing else has to be undone.
    if (!FitsWhereItLies(p, anchor, frags)) {
        DeleteFishka(p);
        return;
    }
    // The fit test needed the piece at its screen place; from here on it has the anchor that the
    // test found.
    Fishkas[p].x = anchor.x;
    Fishkas[p].y = anchor.y;
    // Every cell of the piece is entered (a one-cell piece has only its frag).
    const TComplexFishkaType& type = Board.CompFishkaTypes[piece.Type];
    // A piece of two cells gets two busy entries, both pointing at p. Entry i of each busy list
    // describes the same frag, so the lists must grow together.
    for (int c = 0; c < type.CellCount; ++c) {
        Level.FragsBusy.push_back(frags[c]);
        Level.FishNum.push_back(type.Cells[c].CellType);
        Level.FishArrInd.push_back(p);
        LinkNewBusyEntry(frags[c]);
    }
    levelPieces.push_back(p);
}

// A ghost is recorded twice: in the ghost lists, which remember the frag and type, and as a piece
// with a busy entry. It takes one entry, from the first cell of its type.
void TQorGameRules::PutLevelGhost(const TLevelFileGhost& ghost, TIntegers& levelPieces)
{
    if (ghost.Frag < 0) {
        WriteLog("A ghost piece of the level lies on no frag; it is left out", TLogSeverity::Fault);
        return;
    }
    Level.GhostFragsBusy.push_back(ghost.Frag);
    Level.GhostFishTypes.push_back(ghost.Type);
    const int p = AddPieceAtFrag(ghost.Type, ghost.Frag, fsGhost);
    Fishkas[p].Phase = m_host.RandomReal() * 2 * std::numbers::pi;
    TSmallPoint anchor;
    TFragsOfFishka frags;
    FitsWhereItLies(p, anchor, frags);
    // A ghost lies on its frag whether its connectors agree or not.
    const TPoint a = Board.AnchorPoint(ghost.Frag);
    Fishkas[p].x = a.X;
    Fishkas[p].y = a.Y;
    // By now the ghost lists and Fishkas have already grown. The exception leaves them so, and the
    // handler in LoadLevel clears them.
    if (IsBusy(ghost.Frag))
        throw QorException("GhostFishka On Busy frag!");
    Level.FragsBusy.push_back(ghost.Frag);
    Level.FishNum.push_back(Board.CompFishkaTypes[ghost.Type].Cells[0].CellType);
    Level.FishArrInd.push_back(p);
    LinkNewBusyEntry(ghost.Frag);
    levelPieces.push_back(p);
}

// Appends a piece and returns its index, without touching the busy lists. Both callers replace x
// and y after the fit test.
int TQorGameRules::AddPieceAtFrag(int type, int frag, int state)
{
    TFishka piece;
    piece.FishType = static_cast<uint8_t>(type);
    piece.FishState = state;
    // Held for the fit test, so at its place on the screen.
    const TPoint a = Board.AnchorPoint(frag);
    piece.x = a.X;
    // Turns a board height into a screen height: an anchor at Y 200 with CurrentY 50 comes to
    // BoardTop + 150.
    piece.y = SaturatingAdd(a.Y, int64_t(BoardTop) - Level.CurrentY);
    Fishkas.push_back(std::move(piece));
    return static_cast<int>(Fishkas.size()) - 1;
}

// Lends the piece to CanPutFishka as the one under the cursor, then sets the cursor back to none.
// Cells the test does not fill in read -1 in frags.
bool TQorGameRules::FitsWhereItLies(int p, TSmallPoint& anchor, TFragsOfFishka& frags)
{
    frags.fill(-1);
    FishkaUnderCursor = p;
    const bool fits = CanPutFishka(p, anchor, frags);
    FishkaUnderCursor = -1;
    return fits;
}

// A scenery entry has number 0 and piece index -1; DeleteLevelPicture knows it by the first and
// AddBonusElement by the second. There is no test for a frag already listed, so callers look
// first.
void TQorGameRules::AddBlockedFrag(int frag)
{
    Level.FragsBusy.push_back(frag);
    Level.FishNum.push_back(0);
    Level.Links.push_back(1);
    Level.FishArrInd.push_back(-1);
}

void TQorGameRules::StartLevelEffect(const TLevelFileEffect& effect, const std::string& fileName)
{
    const int32_t now = static_cast<int32_t>(m_host.FrameTime());
    if (effect.IsSound) {
        m_host.QueueSound(effect.Name, now, true, effect.Period, effect.WorkPeriod, effect.PausePeriod);
        return;
    }
    TEffectRequest request;
    request.Name = effect.Name;
    request.FileName = effect.FileName;
    request.X = effect.X;
    request.Y = effect.Y;
    request.StartTime = now;
    request.Clip = BoardRect;
    request.Scrollable = effect.Scrollable;
    // An effect that is not visible is created without being started. A bonus script can give it a
    // start time later, by its name.
    request.Start = effect.Visible;
    request.RepeatPeriod = effect.Period;
    std::vector<std::string> pictures;
    if (!m_host.CreateQorEffectFromFile(request, pictures))
        throw QorException("Error in LevelEffects tag in " + fileName);
    for (const std::string& picture : pictures)
        AddName(Level.LevelPictureNames, picture);
}

void TQorGameRules::AddBonusElement(TLevelFileBonusElement& element)
{
    TBonusElement added;
    for (const TLevelFilePoint& point : element.Points) {
        // A point replaces scenery on its frag, never a piece.
        for (int i = BusyIndex(point.Frag); i >= 0; i = BusyIndex(point.Frag)) {
            if (Level.FishArrInd[i] >= 0)
                throw QorException("Error in <Point> tag!");
            IntegersDelete(i, Level.FragsBusy);
            IntegersDelete(i, Level.FishNum);
            IntegersDelete(i, Level.Links);
            IntegersDelete(i, Level.FishArrInd);
        }
        TFishka piece;
        piece.FishType = static_cast<uint8_t>(point.Border);
        piece.FishState = fsBonusPoint;
        const TPoint a = Board.AnchorPoint(point.Frag);
        piece.x = a.X;
        piece.y = a.Y;
        // Each point starts with a link number of its own, stored both in the piece and in its
        // busy entry.
        Level.NewLink = NewLinkNumber();
        piece.FishLink = Level.NewLink;
        Fishkas.push_back(std::move(piece));
        Level.FragsBusy.push_back(point.Frag);
        // In ExplodeFishkaBomb this mark makes even a ghost bomb remove the piece here instead of
        // turning it into a ghost.
        Level.ExemptFrags.push_back(point.Frag);
        Level.FishNum.push_back(point.Border);
        Level.Links.push_back(Level.NewLink);
        Level.FishArrInd.push_back(static_cast<int32_t>(Fishkas.size()) - 1);
        Level.BonusPoints.push_back({point.Frag, point.Border, false});
        // Elements refer to their points by index, so entries of Level.BonusPoints must not be
        // removed or reordered while the level lasts.
        added.Points.push_back(static_cast<int32_t>(Level.BonusPoints.size()) - 1);
    }
    added.Bombs = std::move(element.Bombs);
    added.Effects = std::move(element.Effects);
    added.PutFishkas = std::move(element.PutFishkas);
    added.ShowPictures = std::move(element.ShowPictures);
    Level.BonusElements.push_back(std::move(added));
}

// Loads what the new level needs and deletes what only the old one used. With old names a, b and
// new names b, c, it keeps b, loads c and deletes a, unless a is permanent.
void TQorGameRules::LoadLevelPictures(std::vector<std::string>& previousPictures)
{
    const std::vector<std::string>& names = Level.LevelPictureNames;
    for (size_t i = 0; i < names.size(); ++i) {
        const int previous = IndexOfName(previousPictures, names[i]);
        if (previous >= 0)
            previousPictures.erase(previousPictures.begin() + previous);
        int32_t w = 0, h = 0;
        // A picture whose size is known counts as loaded and is not loaded again.
        if (!m_host.GetPictureSize(names[i], w, h))
            m_host.LoadPicture(names[i], EndsWithPng(names[i]));
        // Reported by the index of the picture just handled, so four pictures give 0, 25, 50 and
        // 75.
        m_host.LevelLoadingProgress(RoundToInt32(double(i) * 100 / double(names.size())));
    }
    for (const std::string& name : previousPictures)
        if (!m_host.IsPermanentPicture(name))
            m_host.DeletePicture(name);
    // Should a later step throw, LoadLevel then carries over only the names of this level's
    // pictures.
    previousPictures.clear();
}

// Turns the points at which an element deletes pictures into picture names. It runs before
// SortPictures, so where pictures overlap, the last one in the unsorted list wins.
void TQorGameRules::ResolveDeletePictures(const TLevelFile& file)
{
    // The pictures are loaded now, so their sizes are known.
    for (size_t e = 0; e < file.BonusElements.size() && e < Level.BonusElements.size(); ++e) {
        for (const TPoint& point : file.BonusElements[e].DeletePicturePoints) {
            std::string found;
            for (const TLevelPicture& picture : Level.Pictures) {
                int32_t w = 0, h = 0;
                if (picture.z != 0 || picture.Images.empty() || !m_host.GetPictureSize(picture.Images[0], w, h))
                    continue;
                // Both edges belong to the picture: at x 100 and width 50 it covers 100 to 149.
                // The sums are made in 64 bits so that a far-off picture cannot overflow.
                if (point.X >= picture.x && int64_t(point.X) <= int64_t(picture.x) + w - 1 && point.Y >= picture.y &&
                    int64_t(point.Y) <= int64_t(picture.y) + h - 1)
                    found = picture.Name;
            }
            if (found.empty())
                WriteLog("A bonus element deletes a picture at " + std::to_string(point.X) + "," +
                         std::to_string(point.Y + 15) + ", where there is none", TLogSeverity::Fault);
            else
                Level.BonusElements[e].DeletePictures.push_back(found);
        }
    }
}

void TQorGameRules::FinishLevel(bool recalcLinks, const TIntegers& levelPieces)
{
    const int32_t now = static_cast<int32_t>(m_host.FrameTime());
    Level.FishkaInOtb = -1;
    // Sorted before MakeNulFishes, which handles the pictures of a frag by their index in this
    // list.
    SortPictures();
    // MakeNulFishes starts its search at this frag and so adds none below it. It must also run
    // before RecalcLinks, so that the links are worked out with the blocked frags in place.
    Level.FirstBusyFrag = Level.FragsBusy.empty() ? 0 : IntegersMin(Level.FragsBusy);
    MakeNulFishes();
    if (recalcLinks)
        RecalcLinks();

    // The level's start group: the group of the topmost piece on the board.
    int top = -1;
    // Of two pieces at the same height the earlier one is kept, and pieces at y 10000 or beyond
    // are passed over. The links must be final here, as the whole group is found by FishLink.
    for (int p = 0; p < static_cast<int>(Fishkas.size()); ++p)
        if (Fishkas[p].FishState == fsBoard && Fishkas[p].y < 10000 && (top < 0 || Fishkas[p].y < Fishkas[top].y))
            top = p;
    if (top >= 0) {
        const int32_t link = Fishkas[top].FishLink;
        for (TFishka& piece : Fishkas)
            if (piece.FishLink == link)
                piece.Unhammer = true;
    }
    // The pieces that came with the level keep the link they start with.
    for (int32_t p : levelPieces)
        if (p >= 0 && p < static_cast<int>(Fishkas.size()))
            Fishkas[p].LevelStartLink = Fishkas[p].FishLink;

    if (Level.FragsBusy.empty()) {
        Level.ScrollMinY = 0;
        Level.ScrollMaxY = 0;
    } else {
        // The range comes from frag numbers, not from a search over heights: the lowest busy frag
        // gives the upper limit and the highest one, plus 40, the lower.
        Level.ScrollMinY = Board.AnchorPoint(Level.FirstBusyFrag).Y;
        Level.ScrollMaxY = Board.AnchorPoint(IntegersMax(Level.FragsBusy)).Y + 40;
    }
    m_host.ChangeMusic(Level.PlayMusic, 1000, 1000, 0, 0);
    for (TLevelPicture& picture : Level.Pictures)
        if (picture.Images.size() > 1)
            picture.NextFrameTime = SaturatingAdd(now, 1000);
    // A boss takes its place from the first picture that bears its name. A picture at y 100 and 60
    // high gives Top 100, Bottom 160 and CentreY 130. Without a picture of known size the boss
    // keeps the values it had.
    for (TLevelBoss& boss : Level.LevelBosses) {
        const auto it = std::find_if(Level.Pictures.begin(), Level.Pictures.end(),
                                     [&](const TLevelPicture& picture) { return picture.Name == boss.Picture; });
        int32_t w = 0, h = 0;
        if (it == Level.Pictures.end() || it->Images.empty() || !m_host.GetPictureSize(it->Images[0], w, h))
            continue;
        boss.Top = it->y;
        boss.Height = h;
        boss.Bottom = SaturatingAdd(boss.Top, h);
        boss.CentreX = SaturatingAdd(it->x, w / 2);
        boss.CentreY = SaturatingAdd(it->y, h / 2);
        boss.Image = it->Images[0];
    }
    m_host.SetWidgetProperty("WGame_LLevelCount", "Caption", std::to_string(Game.CurLevel));
}
