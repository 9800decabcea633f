// Scores of pieces, the rewards of bonus pieces and combinations, the
// level-start snapshot and the end of a completed level.
#include "rules/GameRules.h"
#include "rules/ScreenAreas.h"

#include "foundation/Files.h"
#include "foundation/NumText.h"
#include "foundation/QorException.h"

#include <algorithm>
#include <deque>
#include <limits>

namespace {

// Keeps the score and the attack and magic counts, and writes them to the captions of the game
// window as they change. GiveBonus draws one of three rewards for a bonus piece, while
// CheckFishCombinations rewards a placed piece that finishes the sought pattern; their single
// rewards show an effect at the mouse. AfterLEvelComplete empties the belt, times a wave over the
// linked pieces, adds the economy points and only then takes the snapshot that
// RestoreLevelStartState puts back. Steck and Level.FishArrInd hold indexes into Fishkas, which is
// why they are checked against its size before use.
constexpr int32_t RewardTextColor = 0x64FFFF;

// The "Bonus" effect at the mouse: a text such as "+50", or a reward picture.
TEffectRequest BonusEffectAtMouse(const TQorGameRules& rules, const std::string& textOrPicture, bool isText)
{
    TEffectRequest e;
    e.Name = "Bonus";
    e.FileName = "efGiveBonus.xml";
    e.X = rules.MouseX;
    e.Y = rules.MouseY;
    e.Picture = textOrPicture;
    e.IsText = isText;
    if (isText) {
        e.FontName = "ArtistikDigits";
        e.Color = RewardTextColor;
    }
    return e;
}

} // namespace

// The result stops at the int32_t limits and does not wrap: 2147483640 plus 100 gives 2147483647.
int32_t TQorGameRules::SaturatingAdd(int32_t a, int64_t b)
{
    // Both operands fit in 33 bits, so the sum cannot overflow 64 bits unless
    // b is near its own limit.
    b = std::clamp<int64_t>(b, std::numeric_limits<int32_t>::min() * 2ll,
                            std::numeric_limits<int32_t>::max() * 2ll);
    return static_cast<int32_t>(std::clamp<int64_t>(a + b, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

// The number of cells times the connectors of all cells together: three cells with 2, 2 and 3
// connectors are worth 3 * 7 = 21. An index without a type is worth 0.
int32_t TQorGameRules::FishkaValue(int p) const
{
    const TComplexFishkaType* type = TypeOf(p);
    if (!type)
        return 0;
    int32_t connectors = 0;
    for (int c = 0; c < type->CellCount; ++c)
        connectors += Board.ConnectorCount(type->Cells[c].CellType);
    return type->CellCount * connectors;
}

// Changes both totals by the same points, which may be negative, but shows only the game's total.
// It does not look at the mode or at ScoreFrozen(), so callers decide that first.
void TQorGameRules::AddScore(int32_t points)
{
    Game.TotalScore = SaturatingAdd(Game.TotalScore, points);
    Level.LevelScore = SaturatingAdd(Level.LevelScore, points);
    m_host.SetWidgetProperty("WGame_LScoreCount", "Caption", std::to_string(Game.TotalScore));
}

void TQorGameRules::AddFishkaScore(int p)
{
    if (Game.Mode == 1 || ScoreFrozen())
        return;
    AddScore(FishkaValue(p));
}

// Unlike AddFishkaScore, this checks the mode alone: a piece still costs its value while
// ScoreFrozen() holds.
void TQorGameRules::SubFishkaScore(int p)
{
    if (Game.Mode == 1)
        return;
    AddScore(-FishkaValue(p));
}

void TQorGameRules::ShowAttackCount()
{
    m_host.SetWidgetProperty("WGame_LAttackCount", "Caption",
                             std::to_string(Game.AttackCount) + "/" + std::to_string(Game.MaxAttack));
}

void TQorGameRules::ShowMagicCount()
{
    m_host.SetWidgetProperty("WGame_LMagicCount", "Caption",
                             std::to_string(Game.MagicCount) + "/" + std::to_string(Game.MaxMagic));
}

std::string TQorGameRules::AttackRewardPicture() const
{
    // Helper 2 with attack level 3 gives "hp_2_attack3_.png". The underscore before the extension
    // belongs to the attack names only; the magic picture would be "hp_2_magic3.png".
    return "hp_" + std::to_string(Game.Helper) + "_attack" + std::to_string(Game.SkillLevels[skAttack]) + "_.png";
}

std::string TQorGameRules::MagicRewardPicture() const
{
    return "hp_" + std::to_string(Game.Helper) + "_magic" + std::to_string(Game.SkillLevels[skMagic]) + ".png";
}

void TQorGameRules::SetCursorTool(uint8_t tool)
{
    m_host.ChangeCursorType(tool);
    // The previous tool changes only on a real switch. Choosing the wand twice in a row still
    // leaves the tool held before the wand in PrevCursorTool.
    if (tool != Game.CursorTool)
        Game.PrevCursorTool = Game.CursorTool;
    Game.CursorTool = tool;
}

// Makes only the effect and keeps its handle in the piece. The BonusFishka flag is the caller's to
// set, as GiveAllBonuses does just before the call.
void TQorGameRules::MakeBonusEffect(int p)
{
    const TComplexFishkaType* type = TypeOf(p);
    if (!type)
        return;
    TPieceEffectRequest request;
    request.Prototype = "efBonusFishka";
    request.Systems = {"SFire", "SPic"};
    request.Picture = type->Image;
    Fishkas[p].BonusEffect = m_host.MakePieceEffect(request);
    // The effect is drawn in place of the picture, over another area.
    AddPieceRect(p);
}

void TQorGameRules::GiveBonus(int p)
{
    // Points can be drawn at any time, but a count at its maximum gets weight 0. With attack full
    // and magic not, the weights are {70, 0, 70}.
    Game.BonusWeights = {70, Game.AttackCount < Game.MaxAttack ? 70 : 0, Game.MagicCount < Game.MaxMagic ? 70 : 0};
    int reward = -1;
    // A demo gives the rewards its recording gave, in their order.
    if (DemoPlaying && !DemoBonusRewards.empty()) {
        reward = DemoBonusRewards.front();
        // The recorded reward is used up even when the check below turns it down, so the following
        // ones stay in step with their bonus pieces.
        DemoBonusRewards.erase(DemoBonusRewards.begin());
        // A recorded reward must name an existing entry with a weight above 0, otherwise one is
        // drawn as in normal play. This keeps a demo from raising a count past its maximum.
        if (reward < 0 || reward >= static_cast<int>(Game.BonusWeights.size()) || Game.BonusWeights[reward] == 0)
            reward = -1;
    }
    if (reward < 0)
        reward = WeightedRandom(Game.BonusWeights);
    Game.BonusWeights.clear();
    // Recorded after the choice is final, so the line names the reward really given. LoadGameDemo
    // collects these numbers into DemoBonusRewards.
    if (DemoRecording)
        RecordDemoEvent("<GiveBonus fn=\"" + std::to_string(p) + "\" reward=\"" + std::to_string(reward) + "\">");
    if (reward == 0) {
        const TComplexFishkaType* type = TypeOf(p);
        // Fifty points a cell: a piece of four cells shows "+200". A piece without a type counts
        // as one cell.
        const int32_t value = (type ? type->CellCount : 1) * 50;
        if (!ScoreFrozen())
            AddScore(value);
        else
            m_host.SetWidgetProperty("WGame_LScoreCount", "Caption", std::to_string(Game.TotalScore));
        m_host.CreateQorEffect(BonusEffectAtMouse(*this, "+" + std::to_string(value), true));
    } else if (reward == 1) {
        // No limit is tested here, because a full count had weight 0 when the reward was chosen.
        ++Game.AttackCount;
        ShowAttackCount();
        m_host.CreateQorEffect(BonusEffectAtMouse(*this, AttackRewardPicture(), false));
    } else if (reward == 2) {
        ++Game.MagicCount;
        ShowMagicCount();
        m_host.CreateQorEffect(BonusEffectAtMouse(*this, MagicRewardPicture(), false));
    }
}

void TQorGameRules::GiveFourCellBonus(int)
{
    // With the score frozen there is no effect or sound either, not just no points.
    if (ScoreFrozen())
        return;
    AddScore(50);
    m_host.CreateQorEffect(BonusEffectAtMouse(*this, "+50", true));
    m_host.PlaySound("PutBonusFishka.ogg");
}

void TQorGameRules::GiveAllBonuses()
{
    TEffectRequest e;
    e.Name = "AllBonuses";
    e.FileName = "efAllBonuses.xml";
    m_host.CreateQorEffect(e);
    m_host.PlaySound("AllBonuses.ogg");
    for (int32_t p : Steck) {
        if (p < 0 || p >= static_cast<int>(Fishkas.size()))
            continue;
        TFishka& piece = Fishkas[p];
        // Pieces that are already a bonus keep the effect they have; making another would
        // overwrite the handle in BonusEffect.
        if (piece.BonusFishka || piece.Fired || piece.SmoulderEffect)
            continue;
        piece.BonusFishka = true;
        MakeBonusEffect(p);
    }
}

// Tests only the combination now sought, and only placements that include piece p. Its stamps are
// alternatives: p is tried in each slot of its own type, and the first stamp with all other slots
// filled on the board wins. A negative CurrentCombination means nothing is sought.
void TQorGameRules::CheckFishCombinations(int p)
{
    if (Level.FishCombinationInd.empty() || Game.FishCombinations.empty() || Level.CurrentCombination < 0)
        return;
    const TComplexFishkaType* placedType = TypeOf(p);
    if (!placedType)
        return;
    // The order and the position in it come from saved games too.
    if (Level.CurrentCombination >= static_cast<int>(Level.FishCombinationInd.size())) {
        WriteLog("No combination at position " + std::to_string(Level.CurrentCombination), TLogSeverity::Fault);
        return;
    }
    const int index = Level.FishCombinationInd[Level.CurrentCombination];
    if (index < 0 || index >= static_cast<int>(Game.FishCombinations.size())) {
        WriteLog("No combination " + std::to_string(index), TLogSeverity::Fault);
        return;
    }
    const TFishCombination& combination = Game.FishCombinations[index];
    const TFishka& placed = Fishkas[p];

    TIntegers matched;
    for (const TOneStamp& stamp : combination.Stamps) {
        for (size_t k = 0; k < stamp.Fishkas.size() && matched.empty(); ++k) {
            if (stamp.Fishkas[k].type != placed.FishType)
                continue;
            // The shift from stamp to board coordinates. With the slot at (40, 0) and the piece at
            // (200, 120) it is (160, 120), so a slot at (0, 40) needs its piece at exactly (160,
            // 160). The 64-bit type keeps extreme coordinates from overflowing.
            const int64_t dx = int64_t(placed.x) - stamp.Fishkas[k].x;
            const int64_t dy = int64_t(placed.y) - stamp.Fishkas[k].y;
            // Starts with p itself, so a complete match is never empty and an empty list can stand
            // for failure.
            TIntegers found{p};
            for (size_t j = 0; j < stamp.Fishkas.size(); ++j) {
                if (j == k)
                    continue;
                const TFishkaInStamp& cell = stamp.Fishkas[j];
                int q = -1;
                for (size_t i = 0; i < Fishkas.size() && q < 0; ++i) {
                    const TFishka& other = Fishkas[i];
                    if (other.FishState == fsBoard && other.FishType == cell.type && other.x == cell.x + dx &&
                        other.y == cell.y + dy)
                        q = static_cast<int>(i);
                }
                if (q < 0) {
                    // One missing slot spoils this placement. The emptied list leaves matched
                    // empty, and the search goes on with the next slot of the same type or the
                    // next stamp.
                    found.clear();
                    break;
                }
                found.push_back(q);
            }
            matched = found;
        }
        if (!matched.empty())
            break;
    }
    if (matched.empty())
        return;

    // Built: the next combination is sought, the pieces light up, a reward.
    Level.CurrentCombination = Level.CurrentCombination + 1 >= static_cast<int>(Level.FishCombinationInd.size())
                                   ? 0
                                   : Level.CurrentCombination + 1;
    m_host.RedrawBackground();
    const int32_t now = static_cast<int32_t>(m_host.FrameTime());
    for (int q : matched) {
        const TComplexFishkaType* type = TypeOf(q);
        int32_t w = 0, h = 0;
        m_host.GetPictureSize(type->Image, w, h);
        TEffectRequest e;
        e.Name = "Sparkle";
        e.Prototype = "efSparkle";
        e.Picture = type->Image;
        // The effect is placed by the middle of the picture, five pixels lower: a picture 40 by 60
        // at (100, 200) gives (120, 235).
        e.X = Fishkas[q].x + w / 2;
        e.Y = Fishkas[q].y + 5 + h / 2;
        e.Clip = BoardRect;
        e.Scrollable = true;
        m_host.CreateQorEffect(e);
        // The same request is used again, so the stars take over the picture, place and clipping
        // of the sparkle and differ in name, prototype and a start 300 ms later.
        e.Name = "Stars";
        e.Prototype = "efStarsOnCombination";
        e.StartTime = now + 300;
        m_host.CreateQorEffect(e);
    }
    m_host.PlaySound("CombinationDone.ogg");

    // One number decides, and a full count passes its share on. With r = 0.3 and attack full the
    // second test still holds and gives magic; with both counts full, any r ends in
    // GiveAllBonuses.
    const double r = m_host.RandomReal();
    if (r < 0.4 && Game.AttackCount < Game.MaxAttack) {
        ++Game.AttackCount;
        ShowAttackCount();
        m_host.CreateQorEffect(BonusEffectAtMouse(*this, AttackRewardPicture(), false));
    } else if (r < 0.8 && Game.MagicCount < Game.MaxMagic) {
        ++Game.MagicCount;
        ShowMagicCount();
        m_host.CreateQorEffect(BonusEffectAtMouse(*this, MagicRewardPicture(), false));
    } else {
        GiveAllBonuses();
    }
    m_host.RedrawBackground();
}

// Draws without putting back, so the order names every combination exactly once.
// ApplyDemoLevelState accepts only an order with this property.
void TQorGameRules::ShuffleCombinations()
{
    TIntegers left(Game.FishCombinations.size());
    for (size_t i = 0; i < left.size(); ++i)
        left[i] = static_cast<int32_t>(i);
    Level.FishCombinationInd.clear();
    while (!left.empty()) {
        // The clamp keeps k a valid index whatever the host returns; the list is not empty here,
        // so the upper bound is at least 0.
        const int32_t k = std::clamp<int32_t>(m_host.Random(static_cast<int32_t>(left.size())), 0,
                                              static_cast<int32_t>(left.size()) - 1);
        Level.FishCombinationInd.push_back(left[k]);
        left.erase(left.begin() + k);
    }
}

// RestoreLevelStartState reads back these same fields, so a value added to one must be added to
// the other.
void TQorGameRules::SaveLevelStartState()
{
    Game.PrevScore = Game.TotalScore;
    Level.LevelPrevScore = Level.LevelScore;
    Game.PrevAttackCount = Game.AttackCount;
    Game.PrevMagicCount = Game.MagicCount;
    Game.PrevSkillLevels = Game.SkillLevels;
    Game.SkillChoosed = Game.OfferedSkill;
}

void TQorGameRules::RestoreLevelStartState()
{
    Game.TotalScore = Game.PrevScore;
    Level.LevelScore = Level.LevelPrevScore;
    Game.AttackCount = Game.PrevAttackCount;
    Game.MagicCount = Game.PrevMagicCount;
    Game.SkillLevels = Game.PrevSkillLevels;
    Game.OfferedSkill = Game.SkillChoosed;
    // Only 0 is replaced. The -1 that AfterLEvelComplete leaves in SkillChoosed comes back
    // unchanged.
    if (Game.OfferedSkill == 0)
        Game.OfferedSkill = 1;
}

// The caller must first clear WaveVisited in all pieces and set Level.WaveEndTime, which is only
// ever raised here. From p at 1000, a piece linked to it gets 1100 and one linked to that gets
// 1200.
void TQorGameRules::PlanCompleteWave(int p, int32_t t)
{
    if (p < 0 || p >= static_cast<int>(Fishkas.size()))
        return;
    // Breadth first: every piece gets the fewest connector steps from p, one
    // step being 100 ms; pieces reached earlier at a later time are moved up.
    std::deque<int> pending;
    auto visit = [&](int q, int32_t time) {
        Fishkas[q].WaveVisited = 1;
        Fishkas[q].WaveTime = time;
        Level.WaveEndTime = std::max(Level.WaveEndTime, time);
        pending.push_back(q);
    };
    visit(p, t);
    while (!pending.empty()) {
        const int q = pending.front();
        pending.pop_front();
        const int32_t next = SaturatingAdd(Fishkas[q].WaveTime, 100);
        // A piece may cover several cells, so every busy cell belonging to q is looked at.
        // FragsBusy and FishArrInd run in parallel: the cell and the piece on it share one
        // position.
        for (size_t i = 0; i < Level.FragsBusy.size(); ++i) {
            if (Level.FishArrInd[i] != q)
                continue;
            TIntegers neighbours;
            CollectLinkedNeighbours(Level.FragsBusy[i], neighbours);
            for (int g : neighbours) {
                const int busy = BusyIndex(g);
                const int n = busy >= 0 ? Level.FishArrInd[busy] : -1;
                if (n < 0 || n >= static_cast<int>(Fishkas.size()))
                    continue;
                // Only a strictly earlier time queues a piece again. Links leading back to q or to
                // pieces already reached are therefore dropped, and the loop ends.
                if (!Fishkas[n].WaveVisited || Fishkas[n].WaveTime > next)
                    visit(n, next);
            }
        }
    }
}

void TQorGameRules::AfterLEvelComplete()
{
    // The last entry is read anew on each pass, and the loop counts on DeleteFishka taking the
    // piece out of Steck. An index that fits no piece is simply dropped.
    while (!Steck.empty()) {
        const int p = Steck.back();
        if (p >= 0 && p < static_cast<int>(Fishkas.size()))
            DeleteFishka(p);
        else
            Steck.pop_back();
    }

    m_host.PlaySound("LevelDone.ogg");
    m_host.ShowWindowUnasked("WLevelComplete");
    m_host.ChangeMusic("sorvane.mo3", 0, 1000, 0, 5000);

    const int32_t now = static_cast<int32_t>(m_host.FrameTime());
    // The wave starts at the lowest piece of the board; a piece in the drop
    // section holds a screen position and no board cell, so it cannot start it.
    int start = -1;
    for (size_t i = 0; i < Fishkas.size(); ++i) {
        TFishka& piece = Fishkas[i];
        piece.WaveVisited = 0;
        const bool onBoard =
            piece.FishState == fsBoard || piece.FishState == fsBonusPoint || piece.FishState == fsGhost;
        // The lowest piece is the one with the greatest y; of several at the same height the first
        // is kept.
        if (onBoard && piece.y > 0 && (start < 0 || piece.y > Fishkas[start].y))
            start = static_cast<int>(i);
    }
    // Set before the plan, so that without a starting piece the shift below is 0.
    Level.WaveEndTime = now;
    if (start >= 0)
        PlanCompleteWave(start, now);
    // Moves the wave back so that its last piece falls on the present frame. With now = 5000 and
    // times 5000, 5100 and 5200, the shift is 200 and they become 4800, 4900 and 5000.
    const int64_t shift = int64_t(Level.WaveEndTime) - now;
    for (TFishka& piece : Fishkas)
        piece.WaveTime = SaturatingAdd(piece.WaveTime, -shift);

    SetCursorTool(ctNormal);
    // The belt is empty now, whichever way the level was completed (a put,
    // the wand): the whole screen is drawn again in this frame.
    QueueScreen(WholeScreen);
    Game.FullRedrawTime = now + 100;
    TEffectRequest e;
    e.Name = "LevelComplete";
    e.FileName = "efComplete.xml";
    m_host.CreateQorEffect(e);

    // The skill value is a percentage of the level's score: 2000 points at 10 add 200, to the
    // game's total only.
    const double economy = Level.LevelScore * double(Game.SkillValues[skEconomy]) / 100;
    Game.TotalScore = SaturatingAdd(Game.TotalScore, Round(economy));
    m_host.SetWidgetProperty("WGame_LScoreCount", "Caption", std::to_string(Game.TotalScore));

    // Taken after the economy points, so the snapshot includes them. It also copies OfferedSkill
    // into SkillChoosed, so the -1 has to be set afterwards, and both must precede the autosave.
    SaveLevelStartState();
    Game.SkillChoosed = -1;
    // A demo's level is not the player's game: it leaves the autosave alone.
    // A failed autosave is logged (by the exception) and shown, and the level
    // ends as usual.
    if (DemoPlaying)
        return;
    try {
        SaveGame(JoinPath(m_host.DataFolder(), "saves\\AutoSave.sav"));
    } catch (const QorException& e) {
        m_host.ShowFailure(e.what());
    }
}
