// The three helper characters "hp_1.xml" (knight), "hp_2.xml" (enchantress) and
// "hp_3.xml" (goblin): the portrait and the seven skills on the game screen's
// right-hand panel, their values per level, pictures, colour themes, the
// hammer's hot spots and the piece types the Mind skill adds to the belt; and
// the pictures they name, drawn by code: the portraits and round skill badges.
#include "tools/HelperData.h"

#include "tools/BoardData.h"
#include "tools/DataGen.h"
#include "tools/Paint.h"

#include "foundation/NumText.h"
#include "foundation/QorParser.h"
#include "graphics/Codecs.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <functional>
#include <numbers>
#include <stdexcept>

namespace {

const char* const SkillNames[] = {"", "Luck", "Speed", "Economy", "Mind", "Magic", "Attack", "Defence"};

// Centre of the portrait on the game screen; skill pictures are placed
// relative to it.
constexpr int PortraitX = 702;
constexpr int PortraitY = 250;
constexpr int SkillHalfSize = 20;

struct TSkillPlace {
    int X;
    int Y;
};
// Offsets of the skill pictures from the portrait's centre, by skill ID.
constexpr std::array<TSkillPlace, 8> SkillPlaces = {{
    {0, 0},
    {-60, -80},  // Luck
    {0, -125},   // Speed
    {60, -80},   // Economy
    {-60, 110},  // Mind
    {-45, 180},  // Magic: the wand's icon
    {45, 180},   // Attack: the hammer's icon
    {60, 110},   // Defence
}};

struct THelperValues {
    int Id;
    // Per cent per level 1..4 of every skill but Mind, by skill ID.
    std::array<std::array<int, 4>, 8> Values;
    // Mind: "type:weight" words per level.
    std::array<const char*, 4> Mind;
    // Hammer hot spot per Attack level.
    std::array<TSkillPlace, 4> HotSpots;
};

const std::vector<THelperValues>& Helpers()
{
    static const std::vector<THelperValues> helpers = {
        {1,
         {{{}, {0, 10, 20, 30}, {0, 10, 20, 35}, {0, 10, 15, 25}, {}, {0, 20, 40, 60}, {0, 25, 50, 100},
           {0, 20, 40, 60}}},
         {"Domino1:5", "Domino2:3 Corner1:2", "Corner3:2", "Square1:2 Corner2:1"},
         {{{12, 30}, {12, 32}, {14, 34}, {16, 36}}}},
        {2,
         {{{}, {0, 15, 30, 45}, {0, 10, 20, 30}, {0, 5, 10, 20}, {}, {0, 30, 60, 100}, {0, 15, 30, 50},
           {0, 10, 25, 40}}},
         {"Corner1:4", "Corner2:3 Domino1:2", "Square2:2", "Corner4:2 Domino2:2"},
         {{{10, 28}, {10, 28}, {11, 30}, {12, 32}}}},
        {3,
         {{{}, {0, 20, 35, 50}, {0, 15, 30, 40}, {0, 15, 20, 30}, {}, {0, 10, 20, 40}, {0, 20, 40, 80},
           {0, 15, 30, 50}}},
         {"Square1:3", "Domino1:3 Square3:2", "Corner1:2", "Domino2:2 Corner3:2"},
         {{{14, 26}, {15, 28}, {16, 30}, {18, 32}}}},
    };
    return helpers;
}

void CheckMindWords(const char* words)
{
    const std::vector<std::string> names = SampleFishkaTypeNames();
    std::string text = words;
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find(' ', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string word = text.substr(start, end - start);
        const std::string name = word.substr(0, word.find(':'));
        if (std::find(names.begin(), names.end(), name) == names.end())
            throw std::logic_error("Mind names no sample piece type: " + name);
        start = end + 1;
    }
}

std::string HelperXml(const THelperValues& h)
{
    const std::string id = std::to_string(h.Id);
    TQorParser doc;
    doc.SetName("xml");
    doc.AddAttribute("version", "1.0");
    TQorXMLTag* root = doc.AddTag("Helper");
    root->AddAttribute("ID", id);
    root->AddAttribute("Left", std::to_string(PortraitX));
    root->AddAttribute("Top", std::to_string(PortraitY));
    root->AddAttribute("Picture", HelperPortraitPicture(h.Id));

    TQorXMLTag* between = root->AddTag("BetweenLevelDrawPoint");
    between->AddAttribute("x", "190");
    between->AddAttribute("y", "300");
    const TSkillPlace attack = SkillPlaces[6];
    const TSkillPlace magic = SkillPlaces[5];
    TQorXMLTag* attackCount = root->AddTag("AttackCountPosition");
    attackCount->AddAttribute("Left", std::to_string(PortraitX + attack.X - 15));
    attackCount->AddAttribute("Top", std::to_string(PortraitY + attack.Y + 22));
    TQorXMLTag* magicCount = root->AddTag("MagicCountPosition");
    magicCount->AddAttribute("Left", std::to_string(PortraitX + magic.X - 15));
    magicCount->AddAttribute("Top", std::to_string(PortraitY + magic.Y + 22));

    TQorXMLTag* skills = root->AddTag("Skills");
    for (int s = 1; s <= 7; ++s) {
        TQorXMLTag* skill = skills->AddTag("Skill");
        skill->AddAttribute("ID", std::to_string(s));
        const TSkillPlace place = SkillPlaces[s];
        TQorXMLTag* click = skill->AddTag("ClickRect");
        click->AddAttribute("Left", std::to_string(PortraitX + place.X - SkillHalfSize));
        click->AddAttribute("Top", std::to_string(PortraitY + place.Y - SkillHalfSize));
        click->AddAttribute("Right", std::to_string(PortraitX + place.X + SkillHalfSize));
        click->AddAttribute("Bottom", std::to_string(PortraitY + place.Y + SkillHalfSize));
        TQorXMLTag* levels = skill->AddTag("Levels");
        for (int l = 1; l <= 4; ++l) {
            TQorXMLTag* level = levels->AddTag("Level");
            if (s == 4) {
                CheckMindWords(h.Mind[l - 1]);
                level->AddAttribute("Value", h.Mind[l - 1]);
            } else {
                level->AddAttribute("Value", std::to_string(h.Values[s][l - 1]));
            }
            TQorXMLTag* picture = level->AddTag("Picture", HelperSkillPicture(h.Id, s, l));
            picture->AddAttribute("Left", std::to_string(place.X));
            picture->AddAttribute("Top", std::to_string(place.Y));
            if (s == 6) {
                TQorXMLTag* hotSpot = level->AddTag("HotSpot");
                hotSpot->AddAttribute("Left", std::to_string(h.HotSpots[l - 1].X));
                hotSpot->AddAttribute("Top", std::to_string(h.HotSpots[l - 1].Y));
            }
            TQorXMLTag* themes = level->AddTag("ColorThemes");
            const int shifts[3][3] = {{40, 0, 0}, {100, 10, -20}, {170, -10, 30}};
            for (const auto& shift : shifts) {
                TQorXMLTag* theme = themes->AddTag("Theme");
                theme->AddAttribute("H", std::to_string(shift[0]));
                theme->AddAttribute("L", std::to_string(shift[1]));
                theme->AddAttribute("S", std::to_string(shift[2]));
            }
        }
    }
    return doc.SaveToString();
}


// ----- pictures ----------------------------------------------------------------

// The helper's own colour.
std::array<double, 3> HelperColour(int helper)
{
    switch (helper) {
    case 1: return {150, 170, 200}; // knight: steel
    case 2: return {180, 120, 210}; // enchantress: violet
    default: return {120, 180, 90}; // goblin: moss
    }
}

// Distance to the sign of a skill, in a badge centred at (0, 0) of radius 18.
double SkillSign(int skill, double x, double y)
{
    switch (skill) {
    case 1: // Luck: a four-leafed clover
        return std::min({Circle(x, y, -4, -4, 4.5), Circle(x, y, 4, -4, 4.5), Circle(x, y, -4, 4, 4.5),
                         Circle(x, y, 4, 4, 4.5)});
    case 2: { // Speed: a double chevron
        auto chevron = [&](double tip) { return std::max(std::abs(x - tip + std::abs(y) * 0.7) - 2, std::abs(y) - 9); };
        return std::min(chevron(-2), chevron(7));
    }
    case 3: // Economy: a coin with a hole
        return std::max(Circle(x, y, 0, 0, 10), -Box(x, y, -3, -3, 3, 3));
    case 4: // Mind: an eye with its pupil
        return std::min(std::max({Circle(x, y, 0, 9, 14), Circle(x, y, 0, -9, 14), -Circle(x, y, 0, 0, 4.5)}),
                        Circle(x, y, 0, 0, 2.5));
    default: // Defence: a shield
        return std::max(Box(x, y, -9, -11, 9, 12), std::abs(x) - (9 - std::max(0.0, y) * std::max(0.0, y) / 16));
    }
}

// A round badge of 40 x 40: the skill's sign on the helper's colour, one pip
// per level along its lower rim.
TPngImage SkillPicture(int helper, int skill, int level)
{
    const auto [hr, hg, hb] = HelperColour(helper);
    return Paint(40, 40, [&, hr = hr, hg = hg, hb = hb](double px, double py) {
        const double x = px - 20, y = py - 20;
        const double light = 1.15 - 0.35 * (x + y) / 36;
        TShade s;
        s = Over(s, 40, 34, 30, Cover(Circle(x, y, 0, 0, 19)));
        s = Over(s, hr * light * 0.55, hg * light * 0.55, hb * light * 0.55, Cover(Circle(x, y, 0, 0, 17)));
        const double sign = SkillSign(skill, x, y);
        s = Over(s, 250, 235, 190, Cover(sign) * (Circle(x, y, 0, 0, 17) < 0 ? 1 : 0));
        for (int k = 0; k < level; ++k) {
            const double a = std::numbers::pi / 2 + (k - (level - 1) / 2.0) * 0.32;
            s = Over(s, 255, 210, 60, Cover(Circle(x, y, 17 * std::cos(a), 17 * std::sin(a), 2.2)));
        }
        return s;
    });
}

} // namespace

std::string HelperPortraitPicture(int helper)
{
    return "hp_" + std::to_string(helper) + ".png";
}

std::string HelperSkillPicture(int helper, int skill, int level)
{
    std::string name = SkillNames[skill];
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    // The weapon icons double as the reward pictures, which the game names
    // "hp_<helper>_attack<level>_.png" and "hp_<helper>_magic<level>.png".
    return "hp_" + std::to_string(helper) + "_" + name + std::to_string(level) + (skill == 6 ? "_" : "") + ".png";
}

void GenerateHelperData(const TDataOutput& out)
{
    for (const THelperValues& h : Helpers())
        out.WriteText("hp_" + std::to_string(h.Id) + ".xml", HelperXml(h));
}

void WriteHelperPictures(const TDataOutput& out)
{
    // The portraits, the wand icons and the hammers are drawn from SVG sources
    // (data/art/helper); the other skills' badges here.
    for (const THelperValues& h : Helpers())
        for (int s : {1, 2, 3, 4, 7})
            for (int l = 1; l <= 4; ++l)
                out.WritePicture(HelperSkillPicture(h.Id, s, l), SkillPicture(h.Id, s, l));
}

QOR_DATA_GENERATOR(Helpers, 20)
{
    GenerateHelperData(out);
    WriteHelperPictures(out);
}
