// The sample interface file as the player meets it: no object name twice, no
// two widgets of one window over each other, nothing of the game window over
// the areas the rules draw and click in, the helper's pictures left free on
// the between-level screen, and a second language that changes every caption.
#include "tests/MissingTool.h"
#include "SampleGameFixture.h"

#include "interface/QorForm.h"
#include "interface/QorHint.h"
#include "interface/QorLabel.h"
#include "rules/ScreenAreas.h"

#include <map>
#include <regex>
#include <set>

namespace {

// Reads the file unparsed. If it cannot be opened the result is empty, which the test using it
// checks first.
std::string SampleInterfaceFile()
{
    std::ifstream in(std::string(QOR_TEST_DATA) + "/../data/Vellomir2.li", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Right and Bottom lie just outside a rectangle, so touching edges do not count: (0, 0)-(10, 10)
// and (10, 0)-(20, 10) are apart, because 10 < 10 fails.
bool Overlap(const TRect& a, const TRect& b)
{
    return a.Left < b.Right && b.Left < a.Right && a.Top < b.Bottom && b.Top < a.Bottom;
}

std::string Show(const TRect& r)
{
    return "(" + std::to_string(r.Left) + ", " + std::to_string(r.Top) + ")-(" + std::to_string(r.Right) + ", " +
           std::to_string(r.Bottom) + ")";
}

// Widgets that share a place because the game shows only one of them at a
// time: the level number or the tutorial's title, the next level's number,
// the skill's description or the Mind skill's two pieces, the high-score
// table or the word that it is empty, the score's figure or the word that a
// boss froze it.
int AlternateGroup(const std::string& name)
{
    if (name == "WGame_LScoreCount")
        return 7;
    if (name == "WGame_LScoreFrozen")
        return 8;
    if (name == "WHighScores_GHighScores")
        return 5;
    if (name == "WHighScores_LEmpty")
        return 6;
    if (name == "WGame_LLevel" || name == "WGame_LLevelCount")
        return 1;
    if (name == "WGame_LTutorial")
        return 2;
    // The prefix is 21 characters long, so WBetweenLevel_TFLevel12 gives 112. A number must follow
    // it, as std::stoi throws on anything else.
    if (name.starts_with("WBetweenLevel_TFLevel"))
        return 100 + std::stoi(name.substr(21));
    if (name == "WBetweenLevel_LSkillDescription")
        return 3;
    if (name.starts_with("WBetweenLevel_LMindAddFishka"))
        return 4;
    // Group 0 means the widget shares its place with no other, so whatever it overlaps is
    // reported.
    return 0;
}

// Two widgets may overlap if their groups are a known pair: 1 with 2, 3 with 4, 5 with 6, 7 with
// 8, or two different level numbers. Members of one group are shown together and must stay apart,
// such as WGame_LLevel and WGame_LLevelCount.
bool Alternates(const std::string& a, const std::string& b)
{
    const int ga = AlternateGroup(a), gb = AlternateGroup(b);
    if (ga == 0 || gb == 0 || ga == gb)
        return false;
    const int low = std::min(ga, gb), high = std::max(ga, gb);
    // With the smaller group at 100 or more, both are level numbers: 101 and 102 may overlap, but
    // 3 and 101 may not.
    return (low == 1 && high == 2) || (low == 3 && high == 4) || (low == 5 && high == 6) || (low == 7 && high == 8) ||
           low >= 100;
}

// The counters the helper files place beside the weapon icons.
bool PlacedByHelperFile(const std::string& name)
{
    return name.ends_with("_LAttackCount") || name.ends_with("_LMagicCount");
}

} // namespace

TEST(GameLayoutData, EveryObjectNameAndPropertyOnce)
{
    const std::string text = SampleInterfaceFile();
    ASSERT_FALSE(text.empty());
    // The dot does not match a line break, so an object is found only when it stands on one line
    // of the file. The lazy repeat stops at the nearest closing tag, which keeps two objects on a
    // line from being taken as one.
    const std::regex object("<o c=\"[A-Za-z]+\">(.*?)</o>");
    const std::regex property("<p n=\"([A-Za-z]+)\">");
    const std::regex name("<p n=\"Name\">([^<]*)</p>");
    std::map<std::string, int> names;
    for (auto o = std::sregex_iterator(text.begin(), text.end(), object); o != std::sregex_iterator(); ++o) {
        // A named copy is needed, since the match and the iterator below point into this string
        // and would dangle on a temporary.
        const std::string body = (*o)[1].str();
        std::smatch m;
        ASSERT_TRUE(std::regex_search(body, m, name)) << body;
        const std::string objectName = m[1].str();
        ++names[objectName];
        std::set<std::string> props;
        for (auto p = std::sregex_iterator(body.begin(), body.end(), property); p != std::sregex_iterator(); ++p)
            EXPECT_TRUE(props.insert((*p)[1].str()).second) << objectName << " sets " << (*p)[1].str() << " twice";
    }
    // Guards against a pattern that matches nothing, in which case the loops would find no repeats
    // and the test would pass.
    EXPECT_GT(names.size(), 100u);
    for (const auto& [objectName, count] : names)
        EXPECT_EQ(count, 1) << objectName << " is defined " << count << " times";
}

// Measures the widgets where they stand in the running game, after the helper files have moved
// some of them, and not where the interface file first puts them.
class GameLayoutTest : public SampleGameFixture {
protected:
    // The widgets of the window, hints aside (the game places them over the
    // board on purpose, one at a time), with the rectangles they cover.
    std::vector<std::pair<std::string, TRect>> Widgets(const std::string& window)
    {
        std::vector<std::pair<std::string, TRect>> widgets;
        for (const auto& obj : UI().Items()) {
            const auto* widget = dynamic_cast<const TQorInterfaceObject*>(obj.get());
            // Visibility is not asked, so hidden widgets are compared too. That is why those shown
            // in turn need Alternates.
            if (!widget || dynamic_cast<const TQorForm*>(widget) || dynamic_cast<const TQorHint*>(widget) ||
                !widget->ParentForm() || widget->ParentForm()->GetName() != window)
                continue;
            const TRect r = widget->BoundsRect();
            // Widgets with no width or no height cover nothing and are left out.
            if (r.Right > r.Left && r.Bottom > r.Top)
                widgets.emplace_back(widget->GetName(), r);
        }
        return widgets;
    }

    void ExpectNoOverlapIn(const std::string& window)
    {
        const auto widgets = Widgets(window);
        // A window that yields no widgets, such as one with a misspelt name, fails here instead of
        // passing unchecked.
        EXPECT_FALSE(widgets.empty()) << window;
        for (size_t i = 0; i < widgets.size(); ++i)
            for (size_t j = i + 1; j < widgets.size(); ++j) {
                const auto& [a, ra] = widgets[i];
                const auto& [b, rb] = widgets[j];
                EXPECT_FALSE(Overlap(ra, rb) && !Alternates(a, b))
                    << window << ": " << a << " " << Show(ra) << " and " << b << " " << Show(rb);
            }
    }
};

TEST_F(GameLayoutTest, WidgetsOfOneWindowDoNotOverlap)
{
    StartPlaying();
    std::set<std::string> windows;
    // Forms that lie inside another form are left out, so what remains are the windows themselves.
    for (const auto& obj : UI().Items())
        if (const auto* form = dynamic_cast<const TQorForm*>(obj.get()); form && !form->ParentForm())
            windows.insert(form->GetName());
    windows.erase("WResource"); // texts only, never shown
    EXPECT_GT(windows.size(), 20u);
    for (const std::string& window : windows)
        ExpectNoOverlapIn(window);
}

TEST_F(GameLayoutTest, GameWindowLeavesTheRulesAreasAndTheHelpersPicturesFree)
{
    StartPlaying();
    const auto& rules = *E().Rules;
    std::vector<std::pair<std::string, TRect>> areas = {
        {"the board", BoardRect}, {"the belt", BeltArea}, {"the drop section", DropSectionArea}};
    // The empty first entry makes the indexes agree with SkillRects, where the skills count from
    // 1: Attack is 6 in both.
    static const char* const skills[] = {"", "Luck", "Speed", "Economy", "Mind", "Magic", "Attack", "Defence"};
    for (int skill = 1; skill <= 7; ++skill)
        areas.emplace_back(std::string("the helper's ") + skills[skill], rules.SkillRects[size_t(skill)]);
    // Unfilled rectangles would overlap next to nothing and let the test pass, so it stops here
    // unless the helper's places are known.
    ASSERT_GT(rules.SkillRects[6].Right, rules.SkillRects[6].Left) << "no helper file was applied";
    EXPECT_EQ(E().Game().AttackIconRect, rules.SkillRects[6]);
    for (const char* counter : {"WGame_LAttackCount", "WGame_LMagicCount"})
        areas.emplace_back(counter, W(counter).BoundsRect());

    for (const auto& [name, r] : Widgets("WGame")) {
        // The two counters are among the areas above; without this skip they would be reported for
        // covering themselves.
        if (PlacedByHelperFile(name))
            continue;
        for (const auto& [area, a] : areas)
            EXPECT_FALSE(Overlap(r, a)) << name << " " << Show(r) << " covers " << area << " " << Show(a);
    }
}

TEST_F(GameLayoutTest, BetweenLevelScreenLeavesTheHelpersPicturesFree)
{
    StartPlaying();
    ExecMethod(&E(), "WLevelComplete_BOk_MouseUp");
    Frame();
    ASSERT_EQ(E().Game().ScreenState, ssBetweenLevels);
    const auto& rules = *E().Rules;
    const TPoint shift = rules.BetweenLevelShift;
    std::vector<TRect> pictures;
    for (int skill = 1; skill <= 7; ++skill) {
        const TRect r = rules.SkillRects[size_t(skill)];
        // The skill rectangles are in the game window's coordinates, and this screen draws the
        // helper moved by the shift. With a shift of (10, 20), a picture at (110, 120)-(150, 160)
        // is checked at (100, 100)-(140, 140).
        pictures.push_back({r.Left - shift.X, r.Top - shift.Y, r.Right - shift.X, r.Bottom - shift.Y});
    }
    TPoint portrait;
    E().SurfEngine.GetSurfaceSize("hp_" + std::to_string(E().Game().Helper) + ".png", portrait);
    ASSERT_GT(portrait.X, 0) << "the helper's portrait is not loaded";
    const TPoint c = rules.BetweenLevelDrawPoint;
    // The portrait is centred on the draw point: 200 by 100 around (400, 300) covers (300,
    // 250)-(500, 350).
    pictures.push_back({c.X - portrait.X / 2, c.Y - portrait.Y / 2, c.X + portrait.X / 2, c.Y + portrait.Y / 2});
    for (const auto& [name, r] : Widgets("WBetweenLevel")) {
        if (PlacedByHelperFile(name))
            continue;
        for (const TRect& p : pictures)
            EXPECT_FALSE(Overlap(r, p)) << name << " " << Show(r) << " covers the helper's picture " << Show(p);
    }
}

TEST_F(GameLayoutTest, GermanChangesEveryCaptionAndEnglishBringsThemBack)
{
    UseSampleLanguages();
    StartGame();
    Dispatch();
    Frame();
    // Takes a snapshot of the captions by label name, copied as text so that it outlasts the
    // switch to the next language.
    const auto captions = [&] {
        std::map<std::string, std::string> texts;
        for (const auto& obj : UI().Items())
            if (const auto* label = dynamic_cast<const TQorLabel*>(obj.get()))
                texts[label->GetName()] = label->GetCaption();
        return texts;
    };
    const auto english = captions();
    ASSERT_NE(UI().FindObject("WLanguage_RBDEU"), nullptr) << "the language window offers one language";

    // Goes through the title's language window by clicks, as a player would, so the title screen
    // has to be in front at each call.
    const auto choose = [&](const std::string& button) {
        Click("WTitle_BLanguage");
        Click(button);
        Click("WLanguage_BOk");
    };
    choose("WLanguage_RBDEU");
    EXPECT_EQ(E().CurrentLanguage, "DEU");
    const auto german = captions();
    // Names, signs and picture names stay; so do the words German shares.
    const std::set<std::string> kept = {"WTitle_LTitle", "WTitle_LKestruneLink", "WGame_BMize", "WGame_BGenerateFish",
                                        "WResource_LDropSection", "WLanguage_RBENU", "WLanguage_RBDEU"};
    const std::set<std::string> shared = {"OK", "max"};
    int changed = 0;
    for (const auto& [name, text] : english) {
        // Captions of digits alone are figures, which no language changes.
        const bool number = !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
        if (text.empty() || number || kept.contains(name) || shared.contains(text))
            continue;
        // Looking up with at() throws if a label is gone after the switch, so a lost widget cannot
        // pass as a translated one.
        EXPECT_NE(german.at(name), text) << name << " keeps its English caption";
        ++changed;
    }
    // Makes sure that the exceptions above have not skipped so much that little was compared.
    EXPECT_GT(changed, 250);
    EXPECT_EQ(german.at("WLanguage_RBDEU"), "Deutsch");

    choose("WLanguage_RBENU");
    EXPECT_EQ(E().CurrentLanguage, "ENU");
    // Compares the whole maps, including the captions exempt above, so a label that stays German,
    // vanishes or appears is noticed.
    EXPECT_EQ(captions(), english);
}

TEST(GameProgramFolder, HoldsTheMakersLinkAndTheLanguages)
{
    const fs::path folder = SampleArchive().parent_path();
    // The folder is filled when the sample archive is built, so without the archive the test is
    // skipped and not failed.
    if (!fs::exists(SampleArchive()))
        QOR_SKIP_MISSING("the sample archive is not built");
    // Binary mode keeps the carriage return that the check below expects. A missing file reads as
    // empty text and fails that check.
    std::ifstream in(folder / "Kestrune.url", std::ios::binary);
    const std::string link(std::istreambuf_iterator<char>(in), {});
    EXPECT_TRUE(link.starts_with("[InternetShortcut]\r\nURL=https://")) << link;
    EXPECT_TRUE(fs::exists(folder / "lng" / "enu_1.lng"));
    EXPECT_TRUE(fs::exists(folder / "lng" / "deu_2.lng"));
}
