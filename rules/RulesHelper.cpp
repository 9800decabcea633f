// The helper character: its file, the skill values and what follows from them,
// the drawing of the portrait and the skills, the skill hints and the
// between-level screen.
#include "rules/GameRules.h"
#include "rules/ScreenAreas.h"

#include "foundation/Files.h"
#include "foundation/MemoryStream.h"
#include "foundation/NumText.h"
#include "foundation/QorException.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace {

// Turns a helper's XML file into game state, then draws from the same parsed file. LoadHelperFile
// parses it and keeps the tree in HelperFile, which ApplyHelperSkills and DrawHelper need first.
// ApplyHelperSkills combines the tree with Game.SkillLevels to fill the click areas, skill
// percentages and Mind piece lists, and derives limits and times from them, so it has to run again
// after a skill level changes. The hint methods test the mouse against those click areas, and
// MakeBLLabels fills the between-level window from the results.
constexpr int FirstSkill = 1;
constexpr int LastSkill = 7;

// The skill hints' bubbles: their width and height, and where the point of
// the bubble that points up from its middle lies.
constexpr int32_t SkillBubbleWidth = 174;
constexpr int32_t SkillBubbleHeight = 122;
constexpr int32_t SkillBubblePoint = 88;

// Weights the Mind skill gives are multiplied by ten and summed over every
// piece type for one draw; this bound keeps that sum within the generator.
constexpr int32_t MaxMindWeight = 100000;

// The fallback stands in only for an absent attribute. One that is present but empty gives its own
// empty text.
std::string AttributeOr(const TQorXMLTag& tag, const std::string& name, const std::string& fallback = "")
{
    const TQorParserAttribute* a = tag.FindAttribute(name);
    return a ? a->Value : fallback;
}

// Lenient reading: a missing attribute goes to TextToInt as empty text instead of raising an
// error. Use RequiredIntAttribute or DecimalAttribute where absence has to stop the load.
int32_t IntAttribute(const TQorXMLTag& tag, const std::string& name)
{
    return TextToInt(AttributeOr(tag, name));
}

int32_t RequiredIntAttribute(const TQorXMLTag& tag, const std::string& name)
{
    const TQorParserAttribute* a = tag.FindAttribute(name);
    if (!a)
        throw StandardException("Missing attribute " + name + " of " + tag.Name);
    return TextToInt(a->Value);
}

// A required attribute holding a plain decimal integer.
int32_t DecimalAttribute(const TQorXMLTag& tag, const std::string& name)
{
    const TQorParserAttribute* a = tag.FindAttribute(name);
    int64_t value = 0;
    // The text is parsed into 64 bits first, so a number such as 3000000000 is rejected by the
    // range test instead of being cut down to 32 bits. Absence and bad text end in the same
    // exception.
    if (!a || !TryTextToIntStrict(a->Value, value) || value < std::numeric_limits<int32_t>::min() ||
        value > std::numeric_limits<int32_t>::max())
        throw StandardException("'" + (a ? a->Value : std::string()) + "' is not a valid integer value");
    return static_cast<int32_t>(value);
}

// The level element of a skill for a level 1..4: the child of Levels at
// level - 1, when it is named "Level".
const TQorXMLTag* LevelElement(const TQorXMLTag& skill, int level)
{
    const TQorXMLTag* levels = skill.FindTag("Levels");
    if (!levels || level < 1)
        return nullptr;
    // The index counts all children of Levels, not just those named "Level", so another element
    // placed among them shifts the levels behind it. Level 3 reads the child at index 2.
    const TQorXMLTag* l = levels->GetTag(level - 1);
    return l && l->Name == "Level" ? l : nullptr;
}

bool IsShown(IQorGameHost& host, const std::string& widget)
{
    return SameTextAscii(host.GetWidgetProperty(widget, "Visible"), "true");
}

int32_t WidgetInt(IQorGameHost& host, const std::string& widget, const std::string& property)
{
    return TextToInt(host.GetWidgetProperty(widget, property));
}

// The caption of a resource label, empty when there is no such label.
std::string ResourceText(IQorGameHost& host, const std::string& label)
{
    return host.WidgetExists(label) ? host.GetWidgetProperty(label, "Caption") : std::string();
}

// Everything a helper file places and sets, gathered before any of it is
// applied, so that a bad file changes nothing.
struct THelperLayout {
    // These arrays are indexed by skill ID, 1 to 7, which is why they hold eight entries and leave
    // index 0 unused.
    std::array<TRect, 8> SkillRects{};
    std::array<TPoint, 8> SkillPoints{};
    std::array<int32_t, 8> SkillValues{};
    TPoint AttackHotSpot;
    TPoint BetweenLevelDrawPoint;
    TPoint BetweenLevelShift;
    TIntegers HelperFishTypes;
    TIntegers HelperFishWeights;
    std::array<int32_t, 2> MindFishTypes{};
    // Widget name and new position, relative to the window that owns the widget.
    std::vector<std::pair<std::string, TPoint>> WidgetPlaces;
};

} // namespace

// The names are also parts of widget and label names, such as "WGame_HLuck" or
// "WBetweenLevel_RBLuck", so changing one here breaks the lookup of those widgets. An ID outside 1
// to 7 gives an empty name, which callers use as the test for "no skill".
std::string TQorGameRules::SkillName(int skill)
{
    static const char* const names[] = {"", "Luck", "Speed", "Economy", "Mind", "Magic", "Attack", "Defence"};
    return skill >= FirstSkill && skill <= LastSkill ? names[skill] : "";
}

// Reads "hp_N.xml" for helper N. Failure is logged and reported by false, not thrown, and the
// helper file loaded before then stays in use.
bool TQorGameRules::LoadHelperFile(int helper)
{
    const std::string name = "hp_" + std::to_string(helper) + ".xml";
    TMemoryStream stream;
    if (!ReadFile(name, stream)) {
        WriteLog("Helper file " + name + " is missing", TLogSeverity::Fault);
        return false;
    }
    // Parsing goes into a separate document, and HelperFile is replaced only once that has
    // succeeded. A half-read tree is therefore never left for the other methods to use.
    auto doc = std::make_unique<TQorParser>();
    try {
        doc->LoadFromStream(stream);
    } catch (const std::exception& e) {
        WriteLog("Helper file " + name + " cannot be read: " + e.what(), TLogSeverity::Fault);
        return false;
    }
    HelperFile = std::move(doc);
    return true;
}

// Works in three steps: read the file into a layout, copy the layout to the members, then compute
// the limits and times from the skill values. An exception of whatever kind leaves as one
// QorException with a fixed text, so callers can't tell the causes apart.
void TQorGameRules::ApplyHelperSkills(int helper)
{
    try {
        if (!HelperFile || HelperFile->Tags.empty())
            throw QorException("XML file does not has tags!");
        const TQorXMLTag& root = *HelperFile->Tags.front();
        if (root.Name == "Helper") {
            // A file for another helper ends the call before the layout and the derived values are
            // touched.
            if (RequiredIntAttribute(root, "ID") != helper)
                return;
            // The layout starts as a copy of the present state, so a part that the file leaves out
            // keeps its current value when everything is copied back. The initialisers must stay
            // in the order of the struct's fields.
            THelperLayout layout{SkillRects,        SkillPoints,           Game.SkillValues,
                                 AttackHotSpot,     BetweenLevelDrawPoint, BetweenLevelShift,
                                 HelperFishTypes,   HelperFishWeights,     MindFishTypes,
                                 {}};
            const int32_t left = IntAttribute(root, "Left");
            const int32_t top = IntAttribute(root, "Top");
            // The shift is the distance from the between-level portrait to the game screen's
            // portrait. With Left 700 and a draw point x of 200 it is 500, and a badge at x 680 in
            // the game lies at 180 between levels.
            if (const TQorXMLTag* p = root.FindTag("BetweenLevelDrawPoint")) {
                layout.BetweenLevelDrawPoint = Point(IntAttribute(*p, "x"), IntAttribute(*p, "y"));
                layout.BetweenLevelShift =
                    Point(left - layout.BetweenLevelDrawPoint.X, top - layout.BetweenLevelDrawPoint.Y);
            }
            const TPoint game = Point(WidgetInt(m_host, "WGame", "Left"), WidgetInt(m_host, "WGame", "Top"));
            // Both count labels exist in two windows. The file gives one screen position, from
            // which the game label subtracts the corner of WGame and the between-level label
            // subtracts the shift, so this must follow the computation of the shift.
            for (const auto& [element, stem] : {std::pair{"AttackCountPosition", "AttackCount"},
                                                std::pair{"MagicCountPosition", "MagicCount"}}) {
                const TQorXMLTag* p = root.FindTag(element);
                if (!p)
                    continue;
                const TPoint at = Point(IntAttribute(*p, "Left"), IntAttribute(*p, "Top"));
                layout.WidgetPlaces.push_back({std::string("WGame_L") + stem, Point(at.X - game.X, at.Y - game.Y)});
                layout.WidgetPlaces.push_back({std::string("WBetweenLevel_L") + stem,
                                               Point(at.X - layout.BetweenLevelShift.X,
                                                     at.Y - layout.BetweenLevelShift.Y)});
            }

            const TQorXMLTag* skills = root.FindTag("Skills");
            if (!skills)
                throw StandardException("Helper file without Skills");
            for (const auto& skillTag : skills->Tags) {
                const TQorXMLTag& skill = *skillTag;
                if (skill.Name != "Skill" || !skill.FindAttribute("ID"))
                    continue;
                const int id = IntAttribute(skill, "ID");
                // The ID indexes the eight-entry arrays below, so one outside 1 to 7 has to be
                // skipped before its first use. The remaining skills are still read.
                if (id < FirstSkill || id > LastSkill) {
                    WriteLog("Helper file: skill ID " + std::to_string(id) + " is not a skill", TLogSeverity::Fault);
                    continue;
                }
                // Null when the skill's current level has no element, for instance at level 0. The
                // badge position, hot spot and value then stay as they were, while ClickRect,
                // which belongs to the skill itself, is still read.
                const TQorXMLTag* level = LevelElement(skill, Game.SkillLevels[id]);
                if (level) {
                    if (const TQorXMLTag* picture = level->FindTag("Picture")) {
                        int32_t w = 0, h = 0;
                        // The size is asked for only to learn whether the picture exists. Without
                        // it the badge keeps its former point.
                        if (m_host.GetPictureSize(picture->Value, w, h))
                            layout.SkillPoints[id] =
                                Point(left + IntAttribute(*picture, "Left"), top + IntAttribute(*picture, "Top"));
                    }
                    if (const TQorXMLTag* hotSpot = level->FindTag("HotSpot")) {
                        const int32_t hx = RequiredIntAttribute(*hotSpot, "Left");
                        const int32_t hy = RequiredIntAttribute(*hotSpot, "Top");
                        int32_t w = 0, h = 0;
                        // The offset runs from the hot spot to the middle of the attack picture: a
                        // 64 by 64 picture with its hot spot at 10, 12 gives 22, 20. The picture's
                        // name follows the Attack level, whichever skill holds the element.
                        if (m_host.GetPictureSize("hp_" + std::to_string(helper) + "_attack" +
                                                      std::to_string(Game.SkillLevels[skAttack]) + "_.png",
                                                  w, h))
                            layout.AttackHotSpot = Point(w / 2 - hx, h / 2 - hy);
                    }
                }
                if (id == skMind) {
                    // The two lists run in parallel, a weight at the same index as its type, and
                    // are rebuilt from scratch so that repeated calls don't pile up entries.
                    layout.HelperFishTypes.clear();
                    layout.HelperFishWeights.clear();
                    // Mind is cumulative: at level 3 the pieces of levels 1, 2 and 3 all go into
                    // the lists. A type named at two levels is entered twice.
                    for (int l = 1; l <= Game.SkillLevels[skMind]; ++l) {
                        const TQorXMLTag* element = LevelElement(skill, l);
                        if (!element)
                            continue;
                        const std::string value = AttributeOr(*element, "Value");
                        const int words = WordCount(value);
                        for (int k = 1; k <= words; ++k) {
                            const std::string word = GetWord(value, k);
                            // A word is "name:weight". Without a colon the whole word is the name
                            // and the weight is 0; a name that matches no piece type is skipped.
                            const size_t colon = word.find(':');
                            const int type = FindFishkaTypeByName(word.substr(0, colon));
                            if (type < 0)
                                continue;
                            int32_t weight =
                                colon == std::string::npos ? 0 : TextToInt(word.substr(colon + 1));
                            // An out-of-range weight is logged and moved to the nearest bound, so
                            // -5 becomes 0 and 250000 becomes 100000. The piece itself stays in
                            // the list.
                            if (weight < 0 || weight > MaxMindWeight) {
                                WriteLog("Helper file: Mind weight " + std::to_string(weight) + " limited",
                                         TLogSeverity::Fault);
                                weight = std::clamp(weight, 0, MaxMindWeight);
                            }
                            layout.HelperFishTypes.push_back(type);
                            layout.HelperFishWeights.push_back(weight);
                            // Only the first two words of the current level become the pair that
                            // ShowMindFishkaPictures displays. The slot follows the word's place,
                            // so a skipped word leaves its slot unchanged.
                            if (l == Game.SkillLevels[skMind] && k <= 2)
                                layout.MindFishTypes[k - 1] = type;
                        }
                    }
                }
                // These four numbers are read strictly: a missing or malformed edge abandons the
                // whole layout.
                if (const TQorXMLTag* r = skill.FindTag("ClickRect"))
                    layout.SkillRects[id] = Rect(DecimalAttribute(*r, "Left"), DecimalAttribute(*r, "Top"),
                                                 DecimalAttribute(*r, "Right"), DecimalAttribute(*r, "Bottom"));
                if (level)
                    layout.SkillValues[id] = IntAttribute(*level, "Value");
            }

            // Nothing above failed: apply it all.
            for (const auto& [widget, at] : layout.WidgetPlaces) {
                // An interface without one of these labels is accepted, and the other labels are
                // still placed.
                if (!m_host.WidgetExists(widget))
                    continue;
                m_host.SetWidgetProperty(widget, "Left", std::to_string(at.X));
                m_host.SetWidgetProperty(widget, "Top", std::to_string(at.Y));
            }
            SkillRects = layout.SkillRects;
            SkillPoints = layout.SkillPoints;
            Game.SkillValues = layout.SkillValues;
            AttackHotSpot = layout.AttackHotSpot;
            BetweenLevelDrawPoint = layout.BetweenLevelDrawPoint;
            BetweenLevelShift = layout.BetweenLevelShift;
            HelperFishTypes = std::move(layout.HelperFishTypes);
            HelperFishWeights = std::move(layout.HelperFishWeights);
            MindFishTypes = layout.MindFishTypes;
        }

        // From here on the values come from the members, so this part also runs when the root
        // element is not "Helper" and nothing new was read.
        const auto& values = Game.SkillValues;
        Game.AttackIconRect = SkillRects[skAttack];
        Game.MagicIconRect = SkillRects[skMagic];
        ToolPointOffset = Point(2, 9);
        // Ten is the base and the skill adds its percentage of ten: a value of 50 gives 15, and
        // 100 gives 20. Magic works the same way.
        Game.MaxAttack = SaturatingAdd(0, Round(values[skAttack] * 10.0 / 100) + 10);
        Game.MaxMagic = SaturatingAdd(0, Round(values[skMagic] * 10.0 / 100) + 10);
        // Defence works in both directions: at 50 the belt gap shrinks from 10 to 5 while the jam
        // time grows from 3000 to 4500.
        Game.BeltGap = SaturatingAdd(0, 10 - Round(values[skDefence] * 10.0 / 100));
        Game.JamGrace = SaturatingAdd(0, Round(values[skDefence] * 3000.0 / 100) + 3000);
        Level.FishkaWithBonus =
            Game.CurLevel < 1 ? -1 : static_cast<double>(Round(values[skLuck] * 0.1 / 100)) + 0.1;
        // Speed shortens the wait in proportion: 0 leaves 15000, 50 gives 7500 and 100 gives 0.
        // Mode 1 has no wait, whatever the skill.
        Level.DropCooldown =
            Game.Mode == 1 ? 0 : SaturatingAdd(0, 15000 - Round(values[skSpeed] * 15000.0 / 100));
        // The counts are shown last, once the new maximums are in place.
        ShowAttackCount();
        ShowMagicCount();
    } catch (...) {
        throw QorException("Error in DrawHelper procedure!");
    }
}

// Draws the portrait first and the skill pictures over it in file order. File positions name the
// middle of a picture, not its corner. It reads Game.SkillLevels directly, so a level change shows
// here even before ApplyHelperSkills has run.
void TQorGameRules::DrawHelper(int helper, const std::string& surface, int32_t x, int32_t y, bool withWeapons)
{
    try {
        if (!HelperFile || HelperFile->Tags.empty())
            throw QorException("XML file does not has tags!");
        const TQorXMLTag& root = *HelperFile->Tags.front();
        if (root.Name != "Helper" || IntAttribute(root, "ID") != helper || !root.FindAttribute("ID"))
            return;
        const int32_t left = IntAttribute(root, "Left");
        const int32_t top = IntAttribute(root, "Top");
        // The point 0, 0 is a signal, not a position: it selects the file's own Left and Top.
        // Other points are where the portrait's middle goes, and the skills keep their offsets
        // from it.
        const bool onGameScreen = x == 0 && y == 0;
        auto drawCentred = [&](const std::string& picture, TPoint at, int32_t color, uint8_t level) {
            int32_t w = 0, h = 0;
            m_host.GetPictureSize(picture, w, h);
            m_host.DrawPicture(surface, picture, at.X - w / 2, at.Y - h / 2, color, level);
        };

        const std::string portrait = AttributeOr(root, "Picture");
        int32_t w = 0, h = 0;
        // A missing portrait is an error, whereas a missing skill picture further down is just
        // passed over.
        if (!m_host.GetPictureSize(portrait, w, h))
            throw QorException("Could not find picture " + portrait);
        drawCentred(portrait, onGameScreen ? Point(left, top) : Point(x, y), 0, 0);

        const TQorXMLTag* skills = root.FindTag("Skills");
        if (!skills)
            return;
        const int32_t now = static_cast<int32_t>(m_host.FrameTime());
        for (const auto& skillTag : skills->Tags) {
            const TQorXMLTag& skill = *skillTag;
            if (skill.Name != "Skill" || !skill.FindAttribute("ID"))
                continue;
            const int id = IntAttribute(skill, "ID");
            // Without weapons the Magic and Attack pictures are left out and the other skills are
            // still drawn.
            if (id < FirstSkill || id > LastSkill || (!withWeapons && (id == skMagic || id == skAttack)))
                continue;
            const TQorXMLTag* level = LevelElement(skill, Game.SkillLevels[id]);
            const TQorXMLTag* picture = level ? level->FindTag("Picture") : nullptr;
            // This also refreshes w and h for the current picture, which the themed drawing below
            // uses to centre it.
            if (!picture || !m_host.GetPictureSize(picture->Value, w, h))
                continue;
            const TPoint at = onGameScreen
                                  ? Point(left + IntAttribute(*picture, "Left"), top + IntAttribute(*picture, "Top"))
                                  : Point(x + IntAttribute(*picture, "Left"), y + IntAttribute(*picture, "Top"));
            // Colour 0 means no theme, and colour n takes the child at index n - 1. A number
            // beyond the list finds no theme, and the picture is drawn in its plain colours.
            const TQorXMLTag* themes = level->FindTag("ColorThemes");
            const TQorXMLTag* theme =
                themes && Game.SkillColors[id] != 0 ? themes->GetTag(Game.SkillColors[id] - 1) : nullptr;
            // A theme takes precedence over the between-level effects: a themed skill neither
            // pulses nor flashes.
            if (theme) {
                m_host.DrawPictureHueChanged(surface, picture->Value, at.X - w / 2, at.Y - h / 2,
                                             IntAttribute(*theme, "H"), IntAttribute(*theme, "L"),
                                             IntAttribute(*theme, "S"));
            } else if (onGameScreen) {
                drawCentred(picture->Value, at, 0, 0);
            } else {
                // Between levels the hovered skill pulses and the offered one
                // flashes toward yellow.
                double tint = 0;
                // The pulse swings between 64 and 192 around 128. The flash formula runs from 127
                // to 383, so the clamp below is needed: without it, values over 255 would not fit
                // the byte. When a skill is both hovered and offered, the pulse wins.
                if (id == Game.HoveredSkill)
                    tint = static_cast<double>(Round(std::sin(now / 150.0) * 64 + 128));
                else if (id == Game.OfferedSkill && OfferedSkillFlashEnd > now)
                    tint = static_cast<double>(Round(255 - std::sin((OfferedSkillFlashEnd - now) / 150.0) * 128));
                drawCentred(picture->Value, at, 0x00FFFF, static_cast<uint8_t>(std::clamp(tint, 0.0, 255.0)));
            }
        }
    } catch (...) {
        throw QorException("Error in DrawHelper procedure!");
    }
}

// Opens the hint of a badge under the mouse, using the click areas in game-screen coordinates. It
// doesn't close hints.
void TQorGameRules::ShowSkillHint()
{
    if (DemoPlaying || MouseX < 600)
        return;
    const TPoint mouse = Point(MouseX, MouseY);
    for (int id = FirstSkill; id <= LastSkill; ++id) {
        const std::string hint = "WGame_H" + SkillName(id);
        // A hint that is already visible is left alone, so repeated calls neither move it nor set
        // its caption again.
        if (!m_host.WidgetExists(hint) || IsShown(m_host, hint) || !PointInRect(SkillRects[id], mouse))
            continue;
        const std::string label = "WResource_LHintSkill" + SkillName(id);
        if (m_host.WidgetExists(label))
            m_host.SetWidgetProperty(hint, "Caption", m_host.GetWidgetProperty(label, "Caption"));
        // The bubble hangs below the badge and points up at it; a badge near
        // the screen's right edge gets the bubble whose point is at its right
        // end, so that the bubble stays on the screen.
        const TRect& badge = SkillRects[id];
        const int32_t cx = (badge.Left + badge.Right) / 2;
        // With a right screen edge of 800, a badge centred at 700 fits, since 700 - 88 + 174 is
        // 786, and its bubble starts at 612. One centred at 730 would reach 816, so it takes the
        // other picture and starts at 556.
        const bool centred = cx - SkillBubblePoint + SkillBubbleWidth <= WholeScreen.Right;
        const char* picture = centred ? "HintWindowLeftTop.png" : "HintWindowRightTop.png";
        int32_t w = 0, h = SkillBubbleHeight;
        // The constant is set again on failure because the call may have written to h.
        if (!m_host.GetPictureSize(picture, w, h))
            h = SkillBubbleHeight;
        // The hint's lower edge lands one bubble height below the badge. With Bottom 200, bubble
        // 122 and hint height 150 the top is 172, and the lower edge is 322. The sums use 64 bits
        // so that large coordinates can't overflow before PlaceHint gets them.
        PlaceHint(hint, int64_t(cx) - (centred ? SkillBubblePoint : SkillBubbleWidth),
                  int64_t(badge.Bottom) + h - WidgetInt(m_host, hint, "Height"), picture, "pvaBottom");
        m_host.SetWidgetProperty(hint, "Visible", "true");
    }
}

// The between-level counterpart of ShowSkillHint: one shared hint widget follows the mouse and
// names the skill together with its level.
void TQorGameRules::CheckShowBLHints()
{
    try {
        std::string text;
        for (int id = FirstSkill; id <= LastSkill; ++id) {
            const TRect r = SkillRects[id];
            // SkillRects hold game-screen positions. Subtracting the shift moves them to where the
            // helper stands between levels.
            const TRect shifted = Rect(r.Left - BetweenLevelShift.X, r.Top - BetweenLevelShift.Y,
                                       r.Right - BetweenLevelShift.X, r.Bottom - BetweenLevelShift.Y);
            const std::string label = "WResource_LHp" + std::to_string(Game.Helper) + "_" + SkillName(id) + "Name" +
                                      std::to_string(Game.SkillLevels[id]);
            // The first match in ID order wins where areas overlap. A skill without a label for
            // its level is passed over and the search goes on.
            if (PointInRect(shifted, Point(MouseX, MouseY)) && m_host.WidgetExists(label)) {
                text = m_host.GetWidgetProperty(label, "Caption");
                break;
            }
        }
        // With nothing under the mouse the hint is left as it is; hiding it is not done here.
        if (text.empty())
            return;
        const std::string hint = "WBetweenLevel_HSkill";
        m_host.SetWidgetProperty(hint, "Caption", text);
        m_host.SetWidgetProperty(hint, "Left", std::to_string(MouseX + 16));
        m_host.SetWidgetProperty(hint, "Top", std::to_string(MouseY - WidgetInt(m_host, hint, "Height") - 10));
        m_host.SetWidgetProperty(hint, "Visible", "true");
    } catch (...) {
        throw QorException("Exception error in TQorGameEngine.CheckShowBLHints!");
    }
}

// Builds a line such as "Attack +50% [max 15]" from the skill's label, its value and, depending on
// the skill, a bracketed part. The numbers come from Game.SkillValues and the two maximums, which
// ApplyHelperSkills writes. An unknown skill leaves the old line standing.
void TQorGameRules::MakeSkillHintText(int skill)
{
    const std::string name = SkillName(skill);
    if (name.empty())
        return;
    std::string text = ResourceText(m_host, "WResource_L" + name);
    const int32_t value = Game.SkillValues[skill];
    // A value of zero or less shows no percentage, only the name.
    if (value > 0)
        text += " +" + std::to_string(value) + "%";
    const int level = Game.SkillLevels[skill];
    // Opens the bracket but doesn't close it, so that the caller can add an extra clause first.
    // Both callers must append the closing bracket.
    auto maxPart = [&](int32_t maximum) {
        text += " [";
        if (m_host.WidgetExists("WResource_LMax"))
            text += m_host.GetWidgetProperty("WResource_LMax", "Caption") + " ";
        text += std::to_string(maximum);
    };
    if (skill == skAttack) {
        maxPart(Game.MaxAttack);
        // The extra Attack clause normally appears at level 4, but helper 3 has one at all levels,
        // with the level as part of the label's name.
        if (level == 4 || Game.Helper == 3)
            text += ", " + ResourceText(m_host, "WResource_LHp" + std::to_string(Game.Helper) + "_Attack" +
                                                    std::to_string(level));
        text += "]";
    } else if (skill == skMagic) {
        maxPart(Game.MaxMagic);
        if (level == 4)
            text += ", " + ResourceText(m_host, "WResource_LMagic4");
        text += "]";
    } else if ((skill == skLuck || skill == skSpeed || skill == skEconomy) && level == 4) {
        text += " [" + ResourceText(m_host, "WResource_L" + name + "4") + "]";
    } else if (skill == skMind && m_host.WidgetExists("WResource_LMindPieces")) {
        // Mind has no share to show: its line says what the two pieces
        // shown in place of its text are.
        text += " [" + ResourceText(m_host, "WResource_LMindPieces") + "]";
    }
    m_host.SetWidgetProperty("WBetweenLevel_LSkillCount", "Caption", text);
}

void TQorGameRules::ShowMindFishkaPictures(bool shown)
{
    for (int k = 0; k < 2; ++k) {
        // Hiding and an unknown piece type both end in an empty picture name, which clears the
        // three looks of the label. Slots 0 and 1 belong to the labels numbered 1 and 2.
        const TComplexFishkaType* type = shown ? Board.FishkaType(MindFishTypes[k]) : nullptr;
        const std::string picture = type ? type->Image : "";
        const std::string label = "WBetweenLevel_LMindAddFishka" + std::to_string(k + 1);
        for (const char* property : {"Picture", "MouseOverPicture", "MouseDownPicture"})
            m_host.SetWidgetProperty(label, property, picture);
    }
}

// Fills the between-level window from the current game state. The helper file must be loaded
// already, because ApplyHelperSkills throws without one.
void TQorGameRules::MakeBLLabels()
{
    try {
        m_host.RedrawBackground();
        const std::string offered = SkillName(Game.OfferedSkill);
        if (!offered.empty())
            m_host.SetWidgetProperty("WBetweenLevel_RB" + offered, "Checked", "true");
        // The interface's own handler runs after the offered skill's button has been checked, so
        // it finds the new choice.
        m_host.ExecMethod("WBetweenLevel_RBSkillChange_MouseUp");

        ShowSkillButtons();
        // One "Next: level N" label shows: the one of the coming level. The
        // labels share one place, so the others are hidden. An interface file
        // holds at most one label a level.
        constexpr int MostLevelLabels = 100;
        for (int n = 1; n <= MostLevelLabels; ++n) {
            const std::string label = "WBetweenLevel_TFLevel" + std::to_string(n);
            // Labels must be numbered from 1 without a gap: the first missing number ends the
            // search, and later labels would keep their visibility. With CurLevel 3 only label 4
            // is shown.
            if (!m_host.WidgetExists(label))
                break;
            m_host.SetWidgetProperty(label, "Visible", n == Game.CurLevel + 1 ? "true" : "false");
        }

        MakeSkillHintText(Game.OfferedSkill);
        ApplyHelperSkills(Game.Helper);
        // This has to follow ApplyHelperSkills, which sets the two Mind pieces that the
        // explanation may show.
        ShowSkillExplanation(Game.OfferedSkill);
        // The helper's name above the portrait ("Change helper" changes it).
        const std::string helperName = "WResource_LHelper" + std::to_string(Game.Helper);
        if (m_host.WidgetExists(helperName))
            m_host.SetWidgetProperty("WBetweenLevel_LHelper", "Caption", m_host.GetWidgetProperty(helperName, "Caption"));

        // Written after ApplyHelperSkills so that the part behind the slash is the new maximum, as
        // in "3/15".
        m_host.SetWidgetProperty("WBetweenLevel_LAttackCount", "Caption",
                                 std::to_string(Game.AttackCount) + "/" + std::to_string(Game.MaxAttack));
        m_host.SetWidgetProperty("WBetweenLevel_LMagicCount", "Caption",
                                 std::to_string(Game.MagicCount) + "/" + std::to_string(Game.MaxMagic));
        m_host.SetWidgetProperty("WBetweenLevel_LScoreCount", "Caption", std::to_string(Game.TotalScore));
    } catch (...) {
        throw QorException("Exception error in TQorGameEngine.MakeBLLabels");
    }
}
