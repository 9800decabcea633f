// Demos: the recording of a level as played (mouse, new belt pieces, the
// belt's steps, each stamped with its time) in "Demo.dat", and its playback
// through the same handlers as the player's input.
#include "rules/GameRules.h"

#include "foundation/FileRefusal.h"
#include "foundation/Files.h"
#include "foundation/NumText.h"
#include "foundation/QorException.h"
#include "foundation/QorParser.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <numbers>

namespace {

// A recorded mouse position far off the screen is brought back to this
// range, so that nothing derived from it can overflow.
constexpr int32_t DemoMouseLimit = 4096;
// The belt never moves more than this in one frame.
constexpr int32_t MaxSteckIncrement = 2;

int32_t DemoValue(const std::string& line, const std::string& name)
{
    return TextToInt(GetQuotedValue(line, name));
}

std::string Quoted(const std::string& name, const std::string& value)
{
    return " " + name + "=\"" + value + "\"";
}

std::string Quoted(const std::string& name, int64_t value)
{
    return Quoted(name, std::to_string(value));
}

bool Contains(const std::string& text, const char* part)
{
    return text.find(part) != std::string::npos;
}

} // namespace

std::vector<std::string> TQorGameRules::SplitDemoLines(std::string_view text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) {
            lines.emplace_back(text.substr(start));
            break;
        }
        lines.emplace_back(text.substr(start, end - start));
        start = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
    }
    return lines;
}

int64_t TQorGameRules::DemoElapsed() const
{
    // Ticks wrap round; the time since the start does not. A playback clock
    // started after the frame began (the level took time to load) has not
    // run yet in that frame.
    const auto elapsed = static_cast<int32_t>(m_host.FrameTime() - static_cast<uint32_t>(DemoStartTime));
    return std::max<int64_t>(elapsed, 0);
}

void TQorGameRules::RecordDemoEvent(const std::string& event)
{
    if (!DemoRecording)
        return;
    if (Contains(event, "<GiveBonus ")) {
        DemoLines.push_back(event);
        return;
    }
    const int64_t time = DemoElapsed();
    static const char* const mouseEvents[] = {"MouseMove", "MouseLDown", "MouseLUp", "MouseRDown", "MouseRUp"};
    for (const char* name : mouseEvents) {
        if (event == std::string("<") + name + ">") {
            DemoLines.push_back(std::string("<") + name + Quoted("x", MouseX) + Quoted("y", MouseY) +
                                Quoted("time", time) + " />");
            return;
        }
    }
    if (event == "<NewFishkaInSteck>") {
        const int p = Steck.empty() ? -1 : Steck.back();
        if (p < 0 || p >= static_cast<int>(Fishkas.size()))
            return;
        const TFishka& piece = Fishkas[p];
        DemoLines.push_back("<NewFishkaInSteck" + Quoted("time", time) + Quoted("fishtype", piece.FishType) +
                            Quoted("quest", BoolToText(piece.Hiden)) +
                            Quoted("bonus", BoolToText(piece.BonusFishka)) + "/>");
    } else if (event == "<MoveSteck>") {
        DemoLines.push_back("<MoveSteck" + Quoted("time", time) + Quoted("incr", Level.SteckIncrement) + "/>");
    } else {
        WriteLog("No demo event " + event, TLogSeverity::Fault);
    }
}

void TQorGameRules::StartDemoRecording()
{
    // Lines of a recording that could not be saved are not carried into the
    // next one.
    DemoLines.assign(1, std::to_string(Game.CurLevel));
    std::string order;
    for (const int32_t k : Level.FishCombinationInd)
        order += (order.empty() ? "" : ",") + std::to_string(k);
    DemoStartState = "<LevelState" + Quoted("combinations", order) + Quoted("current", Level.CurrentCombination) +
                     Quoted("attack", Game.AttackCount) + Quoted("magic", Game.MagicCount) + "/>";
    DemoStartTime = static_cast<int32_t>(m_host.FrameTime());
    DemoRecording = true;
}

bool TQorGameRules::StopDemoRecording()
{
    bool saved = true;
    if (DemoLines.size() > 1) {
        const std::string path = JoinPath(m_host.DataFolder(), DemoFileName);
        std::string text;
        for (size_t i = 0; i < DemoLines.size(); ++i) {
            text += DemoLines[i] + "\r\n";
            if (i == 0 && !DemoStartState.empty())
                text += DemoStartState + "\r\n";
        }
        try {
            WriteFileAtomic(path, text);
        } catch (const std::exception& e) {
            const std::string text = "The demo recording could not be saved. " + std::string(e.what());
            WriteLog(text, TLogSeverity::Warning);
            m_host.ShowFailure(text);
            saved = false;
        }
    }
    DemoLines.clear();
    DemoRecording = false;
    return saved;
}

int32_t TQorGameRules::LoadGameDemo()
{
    // The player's own recording when there is one, else the program's.
    std::string path = JoinPath(m_host.DataFolder(), DemoFileName);
    const std::string programDemo = JoinPath(m_host.GameFolder(), DemoFileName);
    // The player's own recording can go; the program's comes with the game.
    const bool recording = path != programDemo && FileExists(path);
    if (!recording)
        path = programDemo;
    const std::string advice = recording ? "Deleting it lets the game play its own demo." : ReinstallAdvice;
    std::string text;
    try {
        const std::vector<uint8_t> bytes = ReadWholeFile(path, QorXMLMaxFileSize);
        text.assign(bytes.begin(), bytes.end());
    } catch (const std::exception& e) {
        throw QorFileRefused(UnreadableWords(e), "Could not read the demo " + path + ": " + e.what(), advice);
    }
    std::vector<std::string> lines = SplitDemoLines(text);
    if (lines.empty())
        throw QorFileRefused("the file is empty", "The demo " + path + " is empty!", advice);
    // Every line the recording writes ends its event with ">" and the line
    // with a line break: a last line without either was cut off.
    if (lines.size() > 1 && text.back() != '\n' && text.back() != '\r' && !lines.back().ends_with(">"))
        throw QorFileRefused("the file is cut short: its end is missing",
                             "The demo " + path + " is cut short in its last line!", advice);
    int64_t number = 0;
    if (!TryTextToIntStrict(TrimControls(lines.front()), number) || number < INT32_MIN || number > INT32_MAX)
        throw QorFileRefused("the file is damaged",
                             "The demo " + path + " begins with no level number: " + lines.front(), advice);
    const auto level = static_cast<int32_t>(number);
    if (!LevelExists(level))
        throw QorFileRefused(UnknownLevelWords(level), "The demo " + path + " names level " +
                                                           std::to_string(level) + ", which the game does not have!",
                             advice);
    DemoBonusRewards.clear();
    for (const std::string& line : lines)
        if (Contains(line, "<GiveBonus ") && !GetQuotedValue(line, "reward").empty())
            DemoBonusRewards.push_back(DemoValue(line, "reward"));
    DemoLines = std::move(lines);
    DemoPlaying = true;
    DemoLine = 1;
    return level;
}

void TQorGameRules::StartDemoClock()
{
    // The clock reads now, not the start of the frame: loading the demo's
    // level may have taken longer than the demo's first lines.
    DemoStartTime = static_cast<int32_t>(m_host.TickCount());
    DemoNextTime = 0;
}

void TQorGameRules::PlayGameDemo(bool untilMouse)
{
    while (DemoPlaying) {
        if (DemoElapsed() < DemoNextTime)
            break;
        // A file of the level line alone has nothing to play.
        if (DemoLine < 1 || DemoLine >= static_cast<int64_t>(DemoLines.size())) {
            StopGameDemo();
            break;
        }
        const std::string line = DemoLines[DemoLine];
        if (untilMouse && Contains(line, "<Mouse"))
            break;
        if (Contains(line, "<MouseMove ")) {
            MouseX = std::clamp(DemoValue(line, "x"), -DemoMouseLimit, DemoMouseLimit);
            MouseY = std::clamp(DemoValue(line, "y"), -DemoMouseLimit, DemoMouseLimit);
            if (FishkaUnderCursor >= 0 && FishkaUnderCursor < static_cast<int>(Fishkas.size())) {
                HeldFishkaFollowsMouse();
            } else if (Game.CursorTool == ctMagicWand) {
                UpdateMagicPrompt();
            }
        } else if (Contains(line, "<MouseLDown ")) {
            FormMouseDown(false, TMouseButton::mbLeft, 0, MouseX, MouseY);
        } else if (Contains(line, "<MouseRDown ")) {
            FormMouseDown(false, TMouseButton::mbRight, 0, MouseX, MouseY);
        } else if (Contains(line, "<NewFishkaInSteck ")) {
            const int32_t type = DemoValue(line, "fishtype");
            if (type < 0 || type >= static_cast<int32_t>(Board.CompFishkaTypes.size()) || type > 255) {
                WriteLog("The demo names no piece type: " + line, TLogSeverity::Fault);
            } else if (static_cast<int>(Steck.size()) >= MaxSteckFishkas) {
                WriteLog("The demo's belt is full: " + line, TLogSeverity::Fault);
            } else {
                TFishka fresh;
                fresh.FishType = static_cast<uint8_t>(type);
                fresh.x = SteckEntryX;
                fresh.FishState = fsBelt;
                fresh.Hiden = GetQuotedValue(line, "quest") == "true";
                fresh.BonusFishka = GetQuotedValue(line, "bonus") == "true";
                fresh.Phase = m_host.RandomReal() * 2 * std::numbers::pi;
                Fishkas.push_back(std::move(fresh));
                const int p = static_cast<int>(Fishkas.size()) - 1;
                if (Fishkas[p].BonusFishka)
                    MakeBonusEffect(p);
                Fishkas[p].y = SteckBaseLine - SteckPictureSize(p).Y;
                Steck.push_back(p);
            }
        } else if (Contains(line, "<LevelState ")) {
            ApplyDemoLevelState(line);
        } else if (Contains(line, "<MoveSteck ")) {
            Level.SteckIncrement = std::clamp(DemoValue(line, "incr"), 0, MaxSteckIncrement);
            ReplayMoveSteck();
        }
        // Button releases and bonus lines play nothing: rewards are drawn afresh.

        if (!DemoPlaying)
            break;
        if (DemoLine + 1 >= static_cast<int64_t>(DemoLines.size())) {
            StopGameDemo();
            break;
        }
        ++DemoLine;
        DemoNextTime = DemoValue(DemoLines[DemoLine], "time");
    }
}

void TQorGameRules::ApplyDemoLevelState(const std::string& line)
{
    // The order is taken only when it names every combination the game has.
    TIntegers order;
    const std::string text = GetQuotedValue(line, "combinations");
    for (size_t start = 0; start < text.size();) {
        const size_t end = std::min(text.find(',', start), text.size());
        order.push_back(TextToInt(text.substr(start, end - start)));
        start = end + 1;
    }
    TIntegers sorted = order;
    std::sort(sorted.begin(), sorted.end());
    bool complete = sorted.size() == Game.FishCombinations.size();
    for (size_t i = 0; complete && i < sorted.size(); ++i)
        complete = sorted[i] == static_cast<int32_t>(i);
    const int32_t current = DemoValue(line, "current");
    if (complete && current >= 0 && (order.empty() || current < static_cast<int32_t>(order.size()))) {
        Level.FishCombinationInd = order;
        Level.CurrentCombination = current;
    } else {
        WriteLog("The demo's level state names no combinations of this game: " + line, TLogSeverity::Fault);
    }
    Game.AttackCount = std::clamp(DemoValue(line, "attack"), 0, Game.MaxAttack);
    Game.MagicCount = std::clamp(DemoValue(line, "magic"), 0, Game.MaxMagic);
    ShowAttackCount();
    ShowMagicCount();
    m_host.RedrawBackground();
}

void TQorGameRules::ReplayMoveSteck()
{
    ShiftSteck(false);
}

void TQorGameRules::StopGameDemo()
{
    DemoPlaying = false;
    // The pointer is drawn where the player's mouse is, not where the demo left it.
    m_host.PointerToSystem();
    m_host.ShowOnlyWindow("WTitle");
    m_host.QueueSound("SeaShore.ogg", static_cast<int32_t>(m_host.FrameTime()), true, 6000, 0, 0);
    Game.ScreenState = ssTitle;
    SetCursorTool(ctNormal);
    m_host.SetWidgetProperty("WGame_HDemo", "Visible", "false");
}
