// Starting a level, the steps of the tutorial level and the hint bubbles of
// the game window.
#include "rules/GameRules.h"
#include "rules/ScreenAreas.h"

#include "foundation/FileRefusal.h"
#include "foundation/MemoryStream.h"
#include "foundation/NumText.h"

#include <algorithm>

namespace {

const char* const ClickHints[] = {"WGame_HLeftClick", "WGame_HLeftClickToPut", "WGame_HRightClickToRotateAndPut",
                                  "WGame_HFillThisPlace"};

int32_t WidgetInt(IQorGameHost& host, const std::string& widget, const std::string& property)
{
    return TextToInt(host.GetWidgetProperty(widget, property));
}

} // namespace

std::string TQorGameRules::LevelFileName(int n)
{
    const std::string argument = m_host.DebugLevelFile();
    return argument.empty() ? "Level" + std::to_string(n) + ".xml" : argument;
}

void TQorGameRules::ShowLevelCaptions(int n)
{
    const std::string levelShown = n != 0 ? "true" : "false";
    m_host.SetWidgetProperty("WGame_LLevel", "Visible", levelShown);
    m_host.SetWidgetProperty("WGame_LLevelCount", "Visible", levelShown);
    m_host.SetWidgetProperty("WGame_LTutorial", "Visible", n != 0 ? "false" : "true");
}

bool TQorGameRules::StartLevel(int n)
{
    HideGameHints();
    ShowLevelCaptions(n);
    m_host.SetWidgetProperty("WGame_BGenerateFish", "Visible", "true");

    m_host.HideAllWindows();
    m_host.ShowModalWindow("WGame");

    // The level reads its number while it is built (its caption, the tutorial's
    // rules), so it is the new one already.
    const int32_t before = Game.CurLevel;
    Game.CurLevel = n;
    const std::string fileName = LevelFileName(n);
    try {
        // A level the game does not have would leave the board of whatever
        // was played before, or none; a level file of no piece would start
        // an empty board.
        if (!LevelExists(n) && m_host.DebugLevelFile().empty())
            throw QorFileRefused("this game has no level " + std::to_string(n),
                                 "There is no level " + std::to_string(n) + "!",
                                 "Load a saved game or start a new one.");
        TMemoryStream probe;
        const bool given = ReadFile(fileName, probe);
        LoadLevel(fileName, true);
        if (given && Level.FragsBusy.empty())
            throw QorFileRefused("the file " + fileName + " of the game's data holds no level",
                                 "The level file " + fileName + " holds no pieces!");
    } catch (const std::exception& e) {
        // No empty board: back to the title, and the player learns why.
        WriteLog("The level file " + fileName + " could not be loaded: " + e.what(), TLogSeverity::Fault);
        Game.CurLevel = before;
        // What ends a demo ends any level start: the title screen, its sound
        // and the plain pointer.
        StopGameDemo();
        m_host.ShowFailure(RefusalText(n == 0 ? "The tutorial cannot be started" : "Level " + std::to_string(n) +
                                                                                       " cannot be started",
                                       e, fileName + " of the game's data", ReinstallAdvice));
        return false;
    }

    int farthest = 0;
    FindOpenEnds(farthest);
    Level.CurrentY = SaturatingAdd(Level.ScrollMaxY, -1000);
    ReleaseScrollHold();
    SetScrollTarget(farthest);

    Game.ScreenState = ssPlaying;
    m_host.RedrawBackground();
    Game.CurLevel = n;
    // The score the level starts with, not the one a run before left shown.
    m_host.SetWidgetProperty("WGame_LScoreCount", "Caption", std::to_string(Game.TotalScore));
    // A score a boss froze in the level before thaws with the new level.
    m_host.SetWidgetProperty("WGame_LScoreCount", "Visible", "true");
    m_host.SetWidgetProperty("WGame_LScoreFrozen", "Visible", "false");
    const int32_t now = static_cast<int32_t>(m_host.FrameTime());
    Game.BoardFadeStart = SaturatingAdd(now, 1000);

    // The first four levels always introduce themselves; a later level does
    // when it brings something new, which its introduction text then tells.
    const std::string captionLabel = "WResource_LType" + std::to_string(n);
    const bool introduced = m_host.WidgetExists(captionLabel) &&
                            !m_host.GetWidgetProperty(captionLabel, "Caption").empty();
    if (n < 1 || (n > 4 && !introduced) || DemoPlaying)
        return true;

    if (m_host.WidgetExists(captionLabel))
        m_host.SetWidgetProperty("WType_LCaption", "Caption", m_host.GetWidgetProperty(captionLabel, "Caption"));
    const std::string arrows = n == 2 ? "true" : "false";
    m_host.SetWidgetProperty("WType_LArrowDrop", "Visible", arrows);
    m_host.SetWidgetProperty("WType_LArrowConveyer", "Visible", arrows);

    TEffectRequest sparkle;
    sparkle.Prototype = "efSparkle";
    sparkle.RepeatPeriod = 1000;
    if (n == 1 || n == 3) {
        const int skill = n == 1 ? skAttack : skMagic;
        sparkle.Name = n == 1 ? "SparkleAttack" : "SparkleMagic";
        sparkle.Picture = "hp_" + std::to_string(Game.Helper) + (n == 1 ? "_attack" : "_magic") +
                          std::to_string(Game.SkillLevels[skill]) + ".png";
        sparkle.X = SkillPoints[skill].X;
        sparkle.Y = SkillPoints[skill].Y;
        m_host.CreateQorEffect(sparkle);
    } else if (n == 4) {
        // The first stamp of the combination now sought, sparkling where the
        // background shows it small beside the board.
        sparkle.Name = "SparkleFishComb";
        for (const auto& [picture, at] : SmallStampPictures()) {
            sparkle.Picture = picture;
            sparkle.X = at.X + 8;
            sparkle.Y = at.Y + 8;
            m_host.CreateQorEffect(sparkle);
        }
    }

    m_host.ExecMethod("WGame_BMenu_MouseUp");
    m_host.ShowModalWindow("WType");
    Level.BoardAlpha = 0;
    return true;
}

void TQorGameRules::DoNexttutorialStep()
{
    if (Game.CurLevel != 0 || DemoPlaying)
        return;
    // Steps 1 and 3 point at the first belt piece. While the belt is empty
    // there is nothing to point at, and it keeps running so that a piece comes.
    auto pointAtFirstBeltPiece = [this](int32_t dx) {
        const int p = Steck.empty() ? -1 : Steck.front();
        if (p < 0 || p >= static_cast<int>(Fishkas.size())) {
            HideGameHints();
            Game.SteckStopped = false;
            return;
        }
        ShowHintAt("WGame_HLeftClick", Fishkas[p].x + dx, Fishkas[p].y, 0);
        Game.SteckStopped = true;
    };
    switch (Game.TutorialStep) {
    case 1:
        pointAtFirstBeltPiece(40);
        break;
    case 2:
        ShowHintAt("WGame_HLeftClickToPut", 300, 335, 0);
        Game.SteckStopped = true;
        break;
    case 3:
        pointAtFirstBeltPiece(35);
        break;
    case 4:
        ShowHintAt("WGame_HRightClickToRotateAndPut", 435, 330, 0);
        Game.SteckStopped = true;
        break;
    case 5:
        HideGameHints();
        Game.SteckStopped = false;
        break;
    case 6:
        ShowHintAt("WGame_HFillThisPlace", 320, 240, 3);
        Game.SteckStopped = false;
        break;
    case 7:
        HideGameHints();
        break;
    default:
        break;
    }
    // "+Piece" shows while the belt runs: a belt the tutorial holds takes
    // no new piece.
    if (Game.TutorialStep >= 1 && Game.TutorialStep <= 7)
        m_host.SetWidgetProperty("WGame_BGenerateFish", "Visible", Game.SteckStopped ? "false" : "true");
}

void TQorGameRules::ShowHintAt(const std::string& name, int32_t x, int32_t y, int32_t placement)
{
    if (!BeginHint(name))
        return;
    const int32_t height = WidgetInt(m_host, name, "Height");
    if (placement < -1 || placement == 0 || placement > 4)
        placement = y < 300 ? (x >= 350 ? 2 : 1) : (x < 350 ? 3 : 4);
    struct TBubble {
        const char* Picture;
        int32_t dx;
        int32_t dy;
        const char* Align;
    };
    const TBubble bubbles[] = {
        {nullptr, 0, -height, nullptr},
        {"HintWindowLeftTop.png", 88, height - 120, "pvaBottom"},
        {"HintWindowRightTop.png", 174, height - 120, "pvaBottom"},
        {"HintWindowLeft.png", 88, 122, "pvaTop"},
        {"HintWindowRight.png", 174, 122, "pvaTop"},
    };
    const TBubble& bubble = bubbles[placement == -1 ? 0 : placement];
    PlaceHint(name, int64_t(x) - bubble.dx, int64_t(y) - bubble.dy, bubble.Picture, bubble.Align);
}

bool TQorGameRules::BeginHint(const std::string& name)
{
    if (!m_host.WidgetExists(name))
        return false;
    // With the hints turned off the tutorial's steps still point the way,
    // and a click that did nothing is still told why; other advice stays away.
    bool answer = std::find(std::begin(ClickHints), std::end(ClickHints), name) != std::end(ClickHints);
    for (int r = rfNoFit; r <= LastRefusal && !answer; ++r)
        answer = name == RefusalHint(static_cast<TRefusal>(r));
    if (!answer && m_host.HintsTurnedOff())
        return false;
    HideGameHints();
    m_host.RedrawRects().push_back(WholeScreen);
    return true;
}

void TQorGameRules::PlaceHint(const std::string& name, int64_t left, int64_t top, const char* picture,
                              const char* align)
{
    if (picture) {
        m_host.SetWidgetProperty(name, "Picture", picture);
        m_host.SetWidgetProperty(name, "PictureVAlign", align);
    }
    const std::string window = m_host.TopWindowName();
    const int32_t windowLeft = window.empty() ? 0 : WidgetInt(m_host, window, "Left");
    const int32_t windowTop = window.empty() ? 0 : WidgetInt(m_host, window, "Top");
    m_host.SetWidgetProperty(name, "Left", std::to_string(left - windowLeft));
    m_host.SetWidgetProperty(name, "Top", std::to_string(top - windowTop));
    m_host.ShowHint(name);
}

void TQorGameRules::HideGameHints()
{
    for (const char* hint : ClickHints)
        m_host.SetWidgetProperty(hint, "Visible", "false");
}
