// What the game's windows tell a new player beside play, in English and in
// German: every skill on the skill screen says what it gives, an empty
// high-score table says how a score gets into it, and the New-game window
// says what a relaxed game scores and what each helper's hammer does; every
// one of these texts fits its label.
#include "LabelFits.h"
#include "SampleGameFixture.h"

#include "interface/QorLabel.h"

#include <cctype>
#include <sstream>

namespace {

size_t Words(const std::string& text)
{
    std::istringstream in(text);
    size_t count = 0;
    for (std::string word; in >> word;)
        count += std::any_of(word.begin(), word.end(), [](unsigned char c) { return std::isalpha(c) || c >= 0x80; });
    return count;
}

class LearnScreens : public SampleGameFixture {
protected:
    void German() { UI().ApplyXMLFile(std::string(QOR_TEST_DATA) + "/../data/lng/deu_2.lng"); }

    void ExpectFits(const std::string& name, const std::string& language)
    {
        std::string why;
        EXPECT_TRUE(LabelFits(W<TQorLabel>(name), why)) << language << ": " << name << " runs out of its box, " << why;
    }

    // Each skill offered on the skill screen in turn: its line under the
    // buttons and, shown or not, its description.
    void ExpectEverySkillSaysWhatItGives(const std::string& language)
    {
        for (int skill = skLuck; skill <= skDefence; ++skill) {
            const std::string name = TQorGameRules::SkillName(skill);
            SCOPED_TRACE(language + ": " + name);
            UI().SetProperty("WBetweenLevel_RB" + name, "Checked", "true");
            ExecMethod(&E(), "WBetweenLevel_RBSkillChange_MouseUp");
            Frames(1);
            auto& line = W<TQorLabel>("WBetweenLevel_LSkillCount");
            auto& description = W<TQorLabel>("WBetweenLevel_LSkillDescription");
            const std::string skillName = W<TQorLabel>("WResource_L" + name).GetCaption();
            // More than the skill's name: its share or what it does.
            EXPECT_GT(line.GetCaption().size(), skillName.size() + 3) << "the line says only " << line.GetCaption();
            // And a sentence: the description, or the line itself.
            const bool sentence = (description.Visible && Words(description.GetCaption()) >= 4) ||
                                  Words(line.GetCaption()) >= 6;
            EXPECT_TRUE(sentence) << "no sentence says what " << skillName << " gives: \"" << line.GetCaption()
                                  << "\", description " << (description.Visible ? "shown" : "hidden");
            ExpectFits("WBetweenLevel_LSkillCount", language);
            DumpScreen(E(), "skill_" + language + "_" + name);
        }
    }
};

} // namespace

TEST_F(LearnScreens, EverySkillOnTheSkillScreenSaysWhatItGives)
{
    AfterLevel(3);
    ExpectEverySkillSaysWhatItGives("English");
    German();
    ExpectEverySkillSaysWhatItGives("German");
}

TEST_F(LearnScreens, AnEmptyHighScoreTableSaysHowAScoreGetsIntoIt)
{
    StartGame();
    Dispatch();
    Frame();
    ASSERT_TRUE(E().HighScores.empty()) << "a new program folder holds scores";
    Click("WTitle_BHighScores");
    ASSERT_EQ(UI().GetTopForm()->GetName(), "WHighScores");
    auto& empty = W<TQorLabel>("WHighScores_LEmpty");
    EXPECT_TRUE(empty.Visible) << "an empty table says nothing";
    EXPECT_NE(empty.GetCaption().find("end"), std::string::npos) << empty.GetCaption();
    ExpectFits("WHighScores_LEmpty", "English");
    DumpScreen(E(), "highscores_English");
    German();
    EXPECT_NE(empty.GetCaption().find("Ende"), std::string::npos) << empty.GetCaption();
    ExpectFits("WHighScores_LEmpty", "German");

    // A table with a score shows it alone.
    E().HighScores.push_back({"Ann", 1200});
    E().WTitle_BHighScores_MouseUp();
    EXPECT_FALSE(empty.Visible) << "the word of an empty table over a score";
}

// The New-game window's promises: what a relaxed game scores (put pieces
// nothing), and what each helper's hammer does at its
// best, in the words the rules act on; each text fits its place.
TEST_F(LearnScreens, TheNewGameWindowSaysWhatARelaxedGameScoresAndWhatEachHammerDoes)
{
    struct TText {
        const char* Name;
        std::vector<std::string> English, German;
    };
    const std::vector<TText> texts = {
        {"WStartGame_CBNoLose", {"never lost", "put pieces score nothing"}, {"kein Verlieren", "gelegte Teile zählen nichts"}},
        {"WStartGame_LKnightText", {"hammer"}, {"Hammer"}},
        {"WStartGame_LEnchantressText", {"hammer blow on the belt", "pieces beside it", "bonus pieces"},
         {"Schlag aufs Band", "Teile daneben", "Bonusteilen"}},
        {"WStartGame_LGoblinText", {"hammer"}, {"Hammer"}},
    };
    StartGame();
    Dispatch();
    Frame();
    Click("WTitle_BNewGame");
    for (const bool german : {false, true}) {
        if (german)
            German();
        for (const TText& t : texts) {
            const std::string caption = W<TQorLabel>(t.Name).GetCaption();
            for (const std::string& words : german ? t.German : t.English)
                EXPECT_NE(caption.find(words), std::string::npos) << t.Name << " does not say " << words << ": "
                                                                  << caption;
            ExpectFits(t.Name, german ? "German" : "English");
        }
        Frames(2);
        DumpScreen(E(), german ? "newgame_German" : "newgame_English");
    }
}
