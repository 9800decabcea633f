// Bosses: level pictures that sparkle for points while they are in view and
// now and then strike at the belt, the drop section, the score or the board.
#include "rules/GameRules.h"
#include "rules/ScreenAreas.h"

#include "foundation/NumText.h"
#include "foundation/QorException.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>

namespace {

// The values are positions in a boss's Weights: StartBossAction passes the drawn index straight to
// Run. Reordering them would give the levels' weights to other actions.
enum TBossAction : int {
    baFog = 0,
    baFireFishka,
    baBrokenDrop,
    baFrozenScore,
    baBreakSteckFishka,
    baBreakFishka,
    baFireThreeFishka,
    baBreakThreeFishka,
    baBreakThreeSteckFishka,
    baGhostFishka,
};

// One strike of a boss: the shots, the targets and what is done to them.
class TBossStrike {
public:
    // The boss's centre is turned from board into screen coordinates once, so all shots of a
    // strike start from one point at one time. The members r and host are declared before now
    // because now is read through host.
    TBossStrike(TQorGameRules& rules, const TLevelBoss& boss)
        : r(rules), host(rules.Host()), now(static_cast<int32_t>(host.FrameTime())),
          from(Point(boss.CentreX + 5, boss.CentreY - rules.Level.CurrentY + rules.BoardTop))
    {
    }

    // Carries out one action. The single-target actions do nothing and stay silent without a
    // target, while the threefold ones play their shot sound first in any case. A number outside
    // the enum has no effect.
    void Run(int action)
    {
        switch (action) {
        case baFog: {
            // Removing the effect by name first means that a second fog replaces the running one
            // instead of lying over it. The end time is set anew as well, 25 seconds from this
            // strike.
            host.DeletePartEffectByName("SteckFog");
            TEffectRequest e;
            e.Name = "SteckFog";
            e.Prototype = "efSteckFog";
            host.CreateQorEffect(e);
            host.PlaySound("BreakField.ogg");
            r.Game.FogEndTime = now + 25000;
            break;
        }
        case baFireFishka:
            if (const auto p = ChooseFireTarget()) {
                SetOnFire(*p);
                host.PlaySound("LordShot.ogg");
            }
            break;
        case baBrokenDrop: {
            Shot(Point(700, 460), false);
            host.PlaySound("LordShot.ogg");
            host.DeletePartEffectByName("BrokenDrop");
            TEffectRequest e;
            e.Name = "BrokenDrop";
            e.FileName = "efBrokenDrop.xml";
            host.CreateQorEffect(e);
            // While this is set, ShiftSteck leaves the drop strip and its piece where they are.
            r.Level.DropLocked = true;
            // The skill shortens the lock by its value in percent: a value of 25 takes 10000 ms
            // off, which leaves 30000.
            r.Level.DropUnlockTime =
                now + 40000 - RoundToInt32(r.Game.SkillValues[skSpeed] * 40000.0 / 100);
            r.ShowDropLock(true, true);
            host.QueueSound("BreakField.ogg", now + 500, false, 0, 0, 0);
            break;
        }
        case baFrozenScore: {
            Shot(Point(750, 100), false);
            host.DeletePartEffectByName("FrozenScore");
            TEffectRequest e;
            e.Name = "FrozenScore";
            e.FileName = "efFrozenScore.xml";
            host.CreateQorEffect(e);
            r.Level.FrozenScoreEnd = now + 40000;
            // Two widgets share this place, so hiding one and showing the other must go together.
            host.SetWidgetProperty("WGame_LScoreCount", "Visible", "false");
            // In its place the score says it is frozen.
            host.SetWidgetProperty("WGame_LScoreFrozen", "Visible", "true");
            host.PlaySound("LordShot.ogg");
            host.QueueSound("BreakField.ogg", now + 500, false, 0, 0, 0);
            break;
        }
        case baBreakSteckFishka:
            if (const auto p = ChooseBreakTarget()) {
                BreakBeltPiece(*p);
                host.PlaySound("LordShot.ogg");
            }
            break;
        case baBreakFishka:
            if (const auto p = ChooseBoardTarget(false)) {
                BreakBoardPiece(*p);
                host.PlaySound("LordShot.ogg");
            }
            break;
        case baFireThreeFishka:
            host.PlaySound("LordShot.ogg");
            // Each round chooses afresh. The smoulder effect set by SetOnFire takes a piece out of
            // the next choice, so one piece is not hit twice, and the loop ends early when no
            // candidate is left.
            for (int k = 0; k < 3; ++k) {
                const auto p = ChooseFireTarget();
                if (!p)
                    break;
                SetOnFire(*p);
            }
            break;
        case baBreakThreeFishka:
            host.PlaySound("LordShot.ogg");
            // BreakBoardPiece works out the links again before the next choice, so a piece cut off
            // by the first break is no longer a candidate for the second.
            for (int k = 0; k < 3; ++k) {
                const auto p = ChooseBoardTarget(false);
                if (!p)
                    break;
                BreakBoardPiece(*p);
            }
            break;
        case baBreakThreeSteckFishka:
            host.PlaySound("LordShot.ogg");
            for (int k = 0; k < 3; ++k) {
                const auto p = ChooseBreakTarget();
                if (!p)
                    break;
                BreakBeltPiece(*p);
            }
            break;
        case baGhostFishka:
            // Only one-cell pieces qualify because a ghost is recorded by a single cell type.
            // MakeGhost plays the shot sound itself, after its own check.
            if (const auto p = ChooseBoardTarget(true))
                MakeGhost(*p);
            break;
        default:
            break;
        }
    }

private:
    // Also demands a type, which PictureSize and the effect code use without testing. Check an
    // index here before passing it to them.
    bool Valid(int p) const { return p >= 0 && p < static_cast<int>(r.Fishkas.size()) && r.TypeOf(p); }

    // Measures the type's own image, also for a piece that shows the quest picture or ashes at the
    // moment.
    TPoint PictureSize(int p) const
    {
        int32_t w = 0, h = 0;
        host.GetPictureSize(r.TypeOf(p)->Image, w, h);
        return Point(w, h);
    }

    TPoint BeltCentre(int p) const
    {
        const TPoint size = PictureSize(p);
        return Point(r.Fishkas[p].x + size.X / 2, r.Fishkas[p].y + size.Y / 2);
    }

    // Board pieces keep board coordinates, so the scroll position is taken off and the margin of 5
    // added. A 40 by 40 piece at (200, 1000) with CurrentY 900 gives X 225 and Y 120 + BoardTop.
    TPoint BoardScreenCentre(int p) const
    {
        const TPoint size = PictureSize(p);
        return Point(r.Fishkas[p].x + size.X / 2 + 5, r.Fishkas[p].y + size.Y / 2 - r.Level.CurrentY + r.BoardTop);
    }

    // The shot flies from the boss to the target on the screen.
    void Shot(TPoint to, bool onBoard)
    {
        TEffectRequest e;
        e.Prototype = "efShot1";
        e.Clip = WholeScreenInside;
        const std::string a = "(" + std::to_string(from.X) + "," + std::to_string(from.Y) + ")";
        const std::string b = "(" + std::to_string(to.X) + "," + std::to_string(to.Y) + ")";
        const std::string script = "Set Linear; Set Timing 0.5; Path " + a + " " + b + "; Ending Stop" +
                                   (onBoard ? std::string(";") : "  " + b + ";");
        host.CreatePathEffect(e, "FPath", script);
    }

    // Expects a screen point. The picture and the sound both start 500 ms after the strike, so
    // they must keep the same delay to stay together.
    void HammerEffect(TPoint at)
    {
        TEffectRequest e;
        e.Name = "HammerFishka";
        e.Prototype = "efBreakFishka";
        e.X = at.X;
        e.Y = at.Y;
        e.StartTime = now + 500;
        host.CreateQorEffect(e);
        host.QueueSound("HammerFishka.ogg", now + 500, false, 0, 0, 0);
    }

    // Belt pieces that are neither burnt nor burning, left of x 795.
    std::optional<int> ChooseFireTarget()
    {
        // Unsuitable pieces get weight 0 rather than being left out, so the drawn index is still a
        // position in Steck.
        TIntegers weights;
        bool any = false;
        for (int32_t p : r.Steck) {
            const bool candidate = Valid(p) && !r.Fishkas[p].Fired && !r.Fishkas[p].SmoulderEffect &&
                                   r.Fishkas[p].x < 795;
            weights.push_back(candidate ? 10 : 0);
            any = any || candidate;
        }
        // Without a candidate all weights would be zero, so no draw is made.
        if (!any)
            return std::nullopt;
        return BeltPieceAt(WeightedRandom(weights));
    }

    // Any belt piece; bonus pieces left of x 795 ten times as likely.
    std::optional<int> ChooseBreakTarget()
    {
        TIntegers weights;
        for (int32_t p : r.Steck)
            weights.push_back(Valid(p) && r.Fishkas[p].BonusFishka && r.Fishkas[p].x < 795 ? 100 : 10);
        if (weights.empty())
            return std::nullopt;
        return BeltPieceAt(WeightedRandom(weights));
    }

    // Turns a position on the belt into an index into Fishkas. A failed draw or an entry without a
    // type comes back as no target.
    std::optional<int> BeltPieceAt(int k) const
    {
        if (k < 0 || k >= static_cast<int>(r.Steck.size()) || !Valid(r.Steck[k]))
            return std::nullopt;
        return r.Steck[k];
    }

    // Pieces of the main link in the upper part of the view.
    std::optional<int> ChooseBoardTarget(bool oneCellOnly)
    {
        TIntegers candidates;
        for (size_t i = 0; i < r.Fishkas.size(); ++i) {
            const TFishka& piece = r.Fishkas[i];
            const TComplexFishkaType* type = r.TypeOf(static_cast<int>(i));
            // With CurrentY 900, a candidate's y lies above 900 - BoardTop and below 950. Ghosts
            // drop out by their state, and cut-off pieces by their link number.
            if (piece.FishState == fsBoard && piece.FishLink == 1 && type &&
                piece.y > r.Level.CurrentY - r.BoardTop && piece.y < r.Level.CurrentY + 50 &&
                (!oneCellOnly || type->CellCount == 1))
                candidates.push_back(static_cast<int32_t>(i));
        }
        if (candidates.empty())
            return std::nullopt;
        const int32_t k = host.Random(static_cast<int32_t>(candidates.size()));
        // The clamp keeps the index inside the list whatever number the host returns.
        return candidates[std::clamp<int32_t>(k, 0, static_cast<int32_t>(candidates.size()) - 1)];
    }

    void SetOnFire(int p)
    {
        TFishka& piece = r.Fishkas[p];
        const TComplexFishkaType* type = r.TypeOf(p);
        // The centre is taken before the quest picture is removed, because that step changes the
        // piece's y.
        const TPoint centre = BeltCentre(p);
        Shot(centre, false);
        TEffectRequest e;
        e.FileName = "efFireCircle.xml";
        e.X = centre.X;
        e.Y = centre.Y;
        e.StartTime = now + 300;
        e.Clip = WholeScreenInside;
        host.CreateQorEffect(e);
        if (!piece.SmoulderEffect) {
            TPieceEffectRequest smoulder;
            // The effect file follows the type's size in cells: a type 2 wide and 1 high uses
            // "efSmoulderFishka2x1.xml".
            smoulder.FileName =
                "efSmoulderFishka" + std::to_string(type->Width) + "x" + std::to_string(type->Height) + ".xml";
            smoulder.Systems = {"SPic"};
            smoulder.Picture = type->Image;
            smoulder.StartTime = now;
            smoulder.LifeTime = 26000;
            piece.SmoulderEffect = host.MakePieceEffect(smoulder);
            r.AddPieceRect(p);
        }
        if (piece.Hiden) {
            // The quest picture goes for the piece's own, which may be
            // smaller: the place of both is redrawn.
            r.AddPieceRect(p);
            piece.Hiden = false;
            // The bottom edge stays at 584 whatever the height of the new picture: one of 40
            // pixels gets y 544.
            piece.y = 584 - PictureSize(p).Y;
            r.AddPieceRect(p);
        }
        // A burning piece loses its bonus for good. The box still holds the area where its effect
        // was last drawn, and queuing it clears what the effect left on the screen.
        if (piece.BonusFishka) {
            piece.BonusFishka = false;
            piece.BonusEffect.reset();
            r.QueueEffectBox(piece);
        }
    }

    // Everything that needs the piece, its centre and its image, is read before DeleteFishka. The
    // index is taken off the belt first, so Steck does not keep an entry for a deleted piece.
    void BreakBeltPiece(int p)
    {
        const TPoint centre = BeltCentre(p);
        Shot(centre, false);
        // The piece's picture stays on its place until it breaks: the
        // moving-picture effect follows a route that does not move.
        TEffectRequest e;
        e.Name = "Fishka";
        e.Prototype = "efMove";
        e.Picture = r.TypeOf(p)->Image;
        const std::string at = "(" + std::to_string(centre.X) + "," + std::to_string(centre.Y) + ")";
        host.CreatePathEffect(e, "FContour", "Set Linear; Set Timing 0.5; Path " + at + " " + at + "; Ending Stop;");
        HammerEffect(centre);
        r.Steck.erase(std::remove(r.Steck.begin(), r.Steck.end(), p), r.Steck.end());
        r.DeleteFishka(p);
    }

    // The centre is read while the piece still exists. Links are then recalculated before the open
    // ends are searched, and farthest is there only because the call needs a place for its result.
    void BreakBoardPiece(int p)
    {
        const TPoint centre = BoardScreenCentre(p);
        Shot(centre, true);
        HammerEffect(centre);
        r.TakeFishka(p);
        r.DeleteFishka(p);
        r.RecalcLinks();
        int farthest = 0;
        r.FindOpenEnds(farthest);
        // Pieces cut off the main link are tinted and the open-end lights
        // move: the board is drawn again.
        r.Game.BoardRedrawPending = true;
    }

    void MakeGhost(int p)
    {
        // The entry is looked up before anything is shown or changed, so a piece missing from
        // FishArrInd ends the strike with the board as it was.
        const int entry = IntegersIndexOf(r.Level.FishArrInd, p);
        if (entry < 0)
            throw QorException("Error in TQorGameEngine.StartBossAction");
        const TPoint centre = BoardScreenCentre(p);
        Shot(centre, true);
        host.PlaySound("LordShot.ogg");
        HammerEffect(centre);
        TFishka& piece = r.Fishkas[p];
        // The piece stays in Fishkas and only changes its state, and this has to happen before
        // RecalcLinks runs.
        piece.FishState = fsGhost;
        piece.Phase = host.RandomReal() * 2 * std::numbers::pi;
        // GhostFragsBusy and GhostFishTypes run in parallel, so both must get their entry
        // together. FragsBusy is in turn matched to FishArrInd by position.
        r.Level.GhostFragsBusy.push_back(r.Level.FragsBusy[entry]);
        r.Level.GhostFishTypes.push_back(r.TypeOf(p)->Cells[0].CellType);
        r.RecalcLinks();
        int farthest = 0;
        r.FindOpenEnds(farthest);
        // Pieces cut off the main link are tinted and the open-end lights
        // move: the board is drawn again.
        r.Game.BoardRedrawPending = true;
    }

    TQorGameRules& r;
    IQorGameHost& host;
    const int32_t now;
    const TPoint from;
};

} // namespace

// A boss counts as visible while no more than 30 percent of its height is cut off at either edge.
// With Top 1000, Bottom 1100 and Height 100, the view must start above 1030 and reach at least
// 1070.
void TQorGameRules::UpdateBossVisibility()
{
    const double viewTop = double(Level.CurrentY) - BoardTop;
    const double viewBottom = double(Level.CurrentY) + BoardViewHeight;
    for (TLevelBoss& boss : Level.LevelBosses)
        boss.Visible = viewTop < boss.Top + 0.3 * boss.Height && viewBottom >= boss.Bottom - 0.3 * boss.Height;
}

// Gives each visible boss its sparkle and its chance to strike, both on their own timers. Nothing
// happens while the view is still scrolling to its target, and Visible must be up to date from
// UpdateBossVisibility.
void TQorGameRules::TickBosses()
{
    if (Level.CurrentY != ScrollTarget)
        return;
    const int32_t now = static_cast<int32_t>(m_host.FrameTime());
    // A strike may change the list of pieces, never the bosses.
    for (size_t b = 0; b < Level.LevelBosses.size(); ++b) {
        TLevelBoss& boss = Level.LevelBosses[b];
        if (!boss.Visible)
            continue;
        TEffectRequest sparkle;
        sparkle.Name = "BossSparkle";
        sparkle.Prototype = "efSparkle";
        sparkle.Picture = boss.Image;
        // The sparkle is placed in board coordinates and marked Scrollable, unlike the score text
        // below, whose Y is converted to the screen.
        sparkle.X = boss.CentreX + 5;
        sparkle.Y = boss.CentreY;
        sparkle.Clip = BoardRect;
        sparkle.Scrollable = true;
        if (boss.NextSparkle < now) {
            m_host.PlaySound(boss.SparkleSound);
            // The next time counts from now, so periods missed while out of view are not made up.
            // The saturating sum keeps a huge period from wrapping to a negative time, which would
            // fire on every tick.
            boss.NextSparkle = SaturatingAdd(now, boss.SparklePeriod);
            m_host.CreateQorEffect(sparkle);
            if (!ScoreFrozen())
                AddScore(50);
            TEffectRequest text;
            text.Name = "BossGiveScore";
            text.FileName = "efGiveBonus.xml";
            text.Picture = "+50";
            text.IsText = true;
            text.FontName = "ArtistikDigits";
            text.Color = 0x64FFFF;
            text.X = boss.CentreX + 5;
            text.Y = boss.CentreY - Level.CurrentY + BoardTop;
            text.Clip = WholeScreenInside;
            m_host.CreateQorEffect(text);
        }
        // A Prob of -1 marks a boss that does not strike at all and shows no red sparkle.
        if (boss.NextAction < now && boss.Prob != -1) {
            // The timer is set before the draw, so a failed draw waits a full period as well, and
            // so does a strike that raises an exception.
            boss.NextAction = SaturatingAdd(now, boss.ActionPeriod);
            if (m_host.RandomReal() < boss.Prob)
                StartBossAction(static_cast<int>(b));
            sparkle.Prototype = "efRedSparkle";
            m_host.CreateQorEffect(sparkle);
        }
    }
}

// Draws an action by the boss's weights and runs it. Any exception, including the one from
// MakeGhost, leaves here as a QorException with this method's message, and whatever the strike had
// already done remains.
void TQorGameRules::StartBossAction(int boss)
{
    if (boss < 0 || boss >= static_cast<int>(Level.LevelBosses.size()))
        return;
    try {
        const int action = WeightedRandom(Level.LevelBosses[boss].Weights);
        TBossStrike(*this, Level.LevelBosses[boss]).Run(action);
    } catch (...) {
        throw QorException("Exception error in TQorGameEngine.StartBossAction");
    }
}
