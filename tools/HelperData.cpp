/*
 * Checks the helper XML files and hands them to the data output unchanged. GenerateHelperData
 * gathers the piece-type names and the names of the drawn pictures, then for each helper reads the
 * text, runs CheckHelperFile over it and writes the same bytes. CheckHelperFile walks the parsed
 * document with one THelperCheck, which carries the file name and the place reached, and passes
 * each skill to CheckSkill. The first fault throws, so a faulty file is not written and the
 * helpers after it are not reached.
 */
#include "tools/HelperData.h"

#include "tools/ArtData.h"
#include "tools/BoardData.h"
#include "tools/DataGen.h"

#include "foundation/Files.h"
#include "foundation/QorException.h"
#include "foundation/QorParser.h"
#include "foundation/SFunctions.h"

#include <algorithm>
#include <cctype>
#include <sstream>

#ifndef QOR_DATA_FOLDER
#define QOR_DATA_FOLDER "data"
#endif

namespace {

// Indexed by skill ID, with slot 0 empty because IDs start at 1. HelperSkillPicture builds file
// names from these words, so changing one changes picture names as well as messages.
const char* const SkillNames[] = {"", "Luck", "Speed", "Economy", "Mind", "Magic", "Attack", "Defence"};
constexpr int SkillMind = 4;
constexpr int SkillAttack = 6;
constexpr int ScreenWidth = 800;
constexpr int ScreenHeight = 600;

// Keeps references to the two lists, not copies, so both must outlive the checker.
class THelperCheck {
public:
    THelperCheck(const std::string& fileName, const std::vector<std::string>& pieceTypes,
                 const std::vector<std::string>& pictures)
        : m_file(fileName), m_pieceTypes(pieceTypes), m_pictures(pictures)
    {
    }

    // Being noreturn lets callers use a pointer right after its null test. With a place set, the
    // message reads like: The helper file "hp_1.xml", skill Luck level 2: <Level> has no Value.
    [[noreturn]] void Fail(const std::string& why) const
    {
        throw StandardException("The helper file \"" + m_file + "\"" + (m_where.empty() ? "" : ", " + m_where) +
                                ": " + why);
    }
    // The place stays in force until the next call; an empty one drops it from the message.
    void At(const std::string& where) { m_where = where; }

    const TQorXMLTag& Child(const TQorXMLTag& tag, const std::string& name) const
    {
        const TQorXMLTag* child = tag.FindTag(name);
        if (!child)
            Fail("<" + tag.Name + "> has no <" + name + ">");
        return *child;
    }

    // Both bounds are inclusive. The value is returned so that a caller can use it as the bound of
    // a later check, as CheckSkill does with Left and Right.
    int Number(const TQorXMLTag& tag, const std::string& name, int low, int high) const
    {
        const TQorParserAttribute* a = tag.FindAttribute(name);
        if (!a)
            Fail("<" + tag.Name + "> has no " + name);
        int32_t value = 0;
        if (!TryTextToInt(a->Value, value))
            Fail("<" + tag.Name + "> " + name + " \"" + a->Value + "\" is not a whole number");
        if (value < low || value > high)
            Fail("<" + tag.Name + "> " + name + " " + a->Value + " lies outside " + std::to_string(low) + ".." +
                 std::to_string(high));
        return value;
    }

    void Picture(const std::string& name) const
    {
        if (name.empty())
            Fail("a picture has no name");
        // An empty list switches the name test off; only the test for an empty name remains.
        if (!m_pictures.empty() &&
            std::none_of(m_pictures.begin(), m_pictures.end(), [&](const std::string& p) { return SameTextAscii(p, name); }))
            Fail("the picture \"" + name + "\" is none the art draws");
    }

    // Takes words parted by white space, each split at its first colon. A text without words
    // passes, since the loop then does not run.
    void MindWords(const std::string& words) const
    {
        std::istringstream in(words);
        std::string word;
        while (in >> word) {
            const size_t colon = word.find(':');
            const std::string type = word.substr(0, colon);
            int32_t weight = 0;
            // The colon test must come first: npos + 1 is 0, so a word "50" without a colon would
            // otherwise be read whole as the weight 50.
            if (colon == std::string::npos || !TryTextToInt(word.substr(colon + 1), weight) || weight < 1 ||
                weight > 100)
                Fail("the Mind word \"" + word + "\" is not a piece type, a colon and a weight 1..100");
            if (std::find(m_pieceTypes.begin(), m_pieceTypes.end(), type) == m_pieceTypes.end())
                Fail("the Mind word \"" + word + "\" names no piece type");
        }
    }

private:
    std::string m_file;
    std::string m_where;
    const std::vector<std::string>& m_pieceTypes;
    const std::vector<std::string>& m_pictures;
};

// The caller has already set the place to the skill's name, so faults in ClickRect and Levels are
// reported without a level number.
void CheckSkill(THelperCheck& check, const TQorXMLTag& skill, int id)
{
    const TQorXMLTag& click = check.Child(skill, "ClickRect");
    const int left = check.Number(click, "Left", 0, ScreenWidth - 1);
    const int top = check.Number(click, "Top", 0, ScreenHeight - 1);
    // Left is the lower bound here: with Left 100, Right must be 100..799. Equal edges pass.
    check.Number(click, "Right", left, ScreenWidth - 1);
    check.Number(click, "Bottom", top, ScreenHeight - 1);
    const TQorXMLTag& levels = check.Child(skill, "Levels");
    // The exact count also guards the indexing by l - 1 below. A level's number is its position in
    // the file, not an attribute.
    if (levels.Tags.size() != 4)
        check.Fail("<Levels> holds " + std::to_string(levels.Tags.size()) + " elements, not the four levels");
    for (int l = 1; l <= 4; ++l) {
        check.At(std::string("skill ") + SkillNames[id] + " level " + std::to_string(l));
        const TQorXMLTag& level = *levels.Tags[l - 1];
        if (level.Name != "Level")
            check.Fail("<" + level.Name + "> stands where a <Level> belongs");
        // Looked up by hand because a Mind value is a list of words, which Number would refuse.
        const TQorParserAttribute* value = level.FindAttribute("Value");
        if (!value)
            check.Fail("<Level> has no Value");
        if (id == SkillMind)
            check.MindWords(value->Value);
        else
            check.Number(level, "Value", 0, 100);
        const TQorXMLTag& picture = check.Child(level, "Picture");
        // Negative positions are accepted here, unlike those of the click rectangle.
        check.Number(picture, "Left", -ScreenWidth, ScreenWidth);
        check.Number(picture, "Top", -ScreenHeight, ScreenHeight);
        check.Picture(picture.Value);
        if (id == SkillAttack) {
            const TQorXMLTag& hotSpot = check.Child(level, "HotSpot");
            check.Number(hotSpot, "Left", 0, 127);
            check.Number(hotSpot, "Top", 0, 127);
        }
        const TQorXMLTag& themes = check.Child(level, "ColorThemes");
        if (themes.Tags.size() != 3)
            check.Fail("<ColorThemes> holds " + std::to_string(themes.Tags.size()) + " themes, not three");
        for (const auto& theme : themes.Tags) {
            check.Number(*theme, "H", 0, 359);
            check.Number(*theme, "L", -100, 100);
            check.Number(*theme, "S", -100, 100);
        }
    }
}

} // namespace

void CheckHelperFile(const std::string& text, const std::string& fileName, int helper,
                     const std::vector<std::string>& pieceTypes, const std::vector<std::string>& pictures)
{
    THelperCheck check(fileName, pieceTypes, pictures);
    // Converting a text that already has CR LF throughout changes nothing, so any difference shows
    // another line end.
    if (WithCrLf(text) != text)
        check.Fail("its lines do not end with CR LF");
    TQorParser doc;
    // Parser errors are caught only to throw them again with the file name in front.
    try {
        doc.LoadFromString(text);
    } catch (const std::exception& e) {
        check.Fail(std::string("not well-formed XML: ") + e.what());
    }
    if (doc.Tags.empty() || doc.Tags[0]->Name != "Helper")
        check.Fail("the root element is not <Helper>");
    const TQorXMLTag& root = *doc.Tags[0];
    // Two faults are told apart: in hp_1.xml an ID of 5 fails as outside 1..3, an ID of 2 as not
    // being 1.
    if (check.Number(root, "ID", 1, SampleHelperCount) != helper)
        check.Fail("its ID is not " + std::to_string(helper));
    check.Number(root, "Left", 0, ScreenWidth - 1);
    check.Number(root, "Top", 0, ScreenHeight - 1);
    const TQorParserAttribute* portrait = root.FindAttribute("Picture");
    // A missing attribute becomes an empty name, which Picture refuses, so no separate test is
    // needed.
    check.Picture(portrait ? portrait->Value : std::string());
    const TQorXMLTag& between = check.Child(root, "BetweenLevelDrawPoint");
    check.Number(between, "x", 0, ScreenWidth - 1);
    check.Number(between, "y", 0, ScreenHeight - 1);
    for (const char* counter : {"AttackCountPosition", "MagicCountPosition"}) {
        const TQorXMLTag& position = check.Child(root, counter);
        check.Number(position, "Left", 0, ScreenWidth - 1);
        check.Number(position, "Top", 0, ScreenHeight - 1);
    }
    const TQorXMLTag& skills = check.Child(root, "Skills");
    // Eight slots let the IDs 1..7 index directly; slot 0 stays unused.
    std::vector<bool> seen(8, false);
    for (const auto& skill : skills.Tags) {
        if (skill->Name != "Skill")
            continue;
        // Clears the place left by the previous skill. Otherwise a bad ID here would be blamed on
        // level 4 of the skill before it.
        check.At("");
        const int id = check.Number(*skill, "ID", 1, 7);
        if (seen[id])
            check.Fail(std::string("the skill ") + SkillNames[id] + " stands twice");
        seen[id] = true;
        check.At(std::string("skill ") + SkillNames[id]);
        CheckSkill(check, *skill, id);
    }
    check.At("");
    // Together with the range check and the test for repeats, this makes sure that each of the
    // seven skills stands exactly once.
    for (int id = 1; id <= 7; ++id)
        if (!seen[id])
            check.Fail(std::string("the skill ") + SkillNames[id] + " (ID " + std::to_string(id) + ") is missing");
}

std::string HelperFileName(int helper) { return "hp_" + std::to_string(helper) + ".xml"; }

std::string SampleHelperFolder() { return JoinPath(QOR_DATA_FOLDER, "helpers"); }

std::string SampleHelperText(int helper)
{
    const std::string path = JoinPath(SampleHelperFolder(), HelperFileName(helper));
    if (!FileExists(path))
        throw StandardException("Cannot read the helper file \"" + path + "\"");
    const std::vector<uint8_t> bytes = ReadWholeFile(path);
    return std::string(bytes.begin(), bytes.end());
}

std::string HelperPortraitPicture(int helper)
{
    return "hp_" + std::to_string(helper) + ".png";
}

// The skill indexes SkillNames without a check, so it must be 1..7. Helper 2, skill 5, level 1
// gives "hp_2_magic1.png"; helper 3, skill 6, level 4 gives "hp_3_attack4_.png".
std::string HelperSkillPicture(int helper, int skill, int level)
{
    std::string name = SkillNames[skill];
    // The lambda takes unsigned char because std::tolower is undefined for negative values other
    // than EOF.
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    // The weapon icons double as the reward pictures, which the game names
    // "hp_<helper>_attack<level>_.png" and "hp_<helper>_magic<level>.png".
    return "hp_" + std::to_string(helper) + "_" + name + std::to_string(level) + (skill == 6 ? "_" : "") + ".png";
}

void GenerateHelperData(const TDataOutput& out)
{
    const std::vector<std::string> pieceTypes = SampleFishkaTypeNames();
    std::vector<std::string> pictures;
    for (const TArtJob& job : ArtJobs(SampleArtFolder()))
        pictures.push_back(job.Picture);
    for (int helper = 1; helper <= SampleHelperCount; ++helper) {
        const std::string text = SampleHelperText(helper);
        // The check must come before the write, as its exception is what keeps a faulty file out
        // of the output.
        CheckHelperFile(text, HelperFileName(helper), helper, pieceTypes, pictures);
        out.WriteBytes(HelperFileName(helper), std::vector<uint8_t>(text.begin(), text.end()));
    }
}

QOR_DATA_GENERATOR(Helpers, 20)
{
    GenerateHelperData(out);
}
