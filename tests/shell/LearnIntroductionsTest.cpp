// What the sample levels bring is told to a new player where he first meets
// it: every kind of thing a level brings (ghosts, bombs, quest pieces, bosses
// and each of their strikes, burning pieces, pieces the hammer cannot break,
// combinations) is read from the level as the game loads it, and the
// introduction of the first level that has it names it, in English and in
// German, in a text that fits its window. The help names the wand, the
// hammer, ghosts, bombs and bosses and says how to meet each, and what it
// says of a finished level agrees with the rule that refuses a put closing
// the link while pieces or points are still apart.
#include "LabelFits.h"
#include "SampleGameFixture.h"

#include "interface/QorForm.h"
#include "interface/QorLabel.h"

#include <cctype>
#include <map>
#include <set>

namespace {

std::string Lower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// A kind of thing a level brings, and the words its introduction uses for it.
struct TKind {
    std::vector<std::string> English, German;
};

// The boss strikes, by their place in a boss's weights.
const char* const BossActions[] = {"fog",           "fire on the belt",    "cracked drop section",
                                   "frozen score",  "shot off the belt",   "shot off the board",
                                   "three burning", "three off the board", "three off the belt",
                                   "ghosted pieces"};

const std::map<std::string, TKind>& Kinds()
{
    static const std::map<std::string, TKind> kinds = {
        {"ghosts", {{"ghost"}, {"geist"}}},
        {"ghost bomb", {{"ghost bomb"}, {"geisterbombe"}}},
        {"piece bomb", {{"bomb", "clears the place"}, {"bombe", "räumt den platz"}}},
        {"rock bomb", {{"bomb", "rock"}, {"bombe", "fels"}}},
        {"quest pieces", {{"quest piece", "face down"}, {"rätselteil", "verdeckt"}}},
        {"combinations", {{"combination"}, {"kombination"}}},
        {"start pieces the hammer cannot break",
         {{"cannot break the pieces the level starts with"}, {"mit denen die stufe beginnt", "hammer nicht zerbrechen"}}},
        {"pieces apart the hammer cannot break", {{"link apart", "hammer cannot break"}, {"kette abseits", "hammer", "nicht zerbrechen"}}},
        {"boss", {{"boss", "in view"}, {"boss", "in sicht"}}},
        {"burning and ashes", {{"burning", "ashes"}, {"brennend", "asche"}}},
        {"fog", {{"fog"}, {"nebel"}}},
        {"fire on the belt", {{"sets a belt piece burning"}, {"steckt ein teil auf dem band in brand"}}},
        {"cracked drop section", {{"cracks the drop section", "repair"}, {"bricht den abwurf", "reparatur"}}},
        {"frozen score", {{"freezes your score"}, {"friert deine punkte ein"}}},
        {"shot off the belt", {{"off the belt"}, {"vom band"}}},
        {"shot off the board", {{"out of your main link"}, {"aus deiner hauptkette"}}},
        {"three burning", {{"three belt pieces burning"}, {"drei teile auf dem band in brand"}}},
        {"three off the board", {{"three pieces out of your main link"}, {"drei teile aus deiner hauptkette"}}},
        {"three off the belt", {{"three pieces off the belt"}, {"drei teile vom band"}}},
        {"ghosted pieces", {{"into ghosts"}, {"zu geistern"}}},
    };
    return kinds;
}

// The kinds of things the level just loaded brings, read from the level as
// the rules hold it.
std::set<std::string> KindsOf(const TQorGameRules& r)
{
    std::set<std::string> kinds;
    if (!r.Level.GhostFishTypes.empty())
        kinds.insert("ghosts");
    for (const TBonusElement& element : r.Level.BonusElements) {
        for (const TBombs& bomb : element.Bombs)
            kinds.insert(bomb.picturebomb ? "rock bomb" : bomb.ghost ? "ghost bomb" : "piece bomb");
        for (const TPutFishka& put : element.PutFishkas)
            if (put.ghost)
                kinds.insert("ghosts");
    }
    if (r.Level.QuestFishkaProb > 0)
        kinds.insert("quest pieces");
    // The pieces a level starts with resist the hammer, and so may others.
    for (const TFishka& piece : r.Fishkas)
        if (piece.Unhammer)
            kinds.insert(piece.LevelStartLink == 1 ? "start pieces the hammer cannot break"
                                                   : "pieces apart the hammer cannot break");
    for (const TLevelBoss& boss : r.Level.LevelBosses) {
        kinds.insert("boss");
        if (boss.Prob < 0)
            continue;
        for (size_t a = 0; a < boss.Weights.size() && a < std::size(BossActions); ++a) {
            if (boss.Weights[a] <= 0)
                continue;
            kinds.insert(BossActions[a]);
            if (a == 1 || a == 6)
                kinds.insert("burning and ashes");
        }
    }
    // A combination can be built when the belt brings every piece of one of
    // its stamps.
    auto brought = [&r](int type) {
        return type >= 0 && type < static_cast<int>(r.Level.FishkaWeights.size()) && r.Level.FishkaWeights[type] > 0;
    };
    for (const TFishCombination& combination : r.Game.FishCombinations)
        for (const TOneStamp& stamp : combination.Stamps)
            if (!stamp.Fishkas.empty() &&
                std::all_of(stamp.Fishkas.begin(), stamp.Fishkas.end(),
                            [&](const TFishkaInStamp& cell) { return brought(cell.type); }))
                kinds.insert("combinations");
    return kinds;
}

class LearnIntroductions : public SampleGameFixture {
protected:
    void German() { UI().ApplyXMLFile(std::string(QOR_TEST_DATA) + "/../data/lng/deu_2.lng"); }

    static void ExpectSays(const std::string& what, const std::string& text, const std::vector<std::string>& words)
    {
        for (const std::string& word : words)
            EXPECT_NE(Lower(text).find(Lower(word)), std::string::npos)
                << what << " does not say \"" << word << "\": " << text;
    }

    struct TLevelSeen {
        std::set<std::string> Kinds;
        std::string Introduction; // empty: none shown
    };

    // Every level of the game started in turn: what it brings and the
    // introduction it shows, whose text must fit its window.
    std::vector<TLevelSeen> StartEveryLevel(const std::string& language)
    {
        std::vector<TLevelSeen> levels(21);
        for (int n = 1; n <= 20; ++n) {
            E().Rules->StartLevel(n);
            Frames(2);
            levels[n].Kinds = KindsOf(*E().Rules);
            if (UI().GetTopForm() && UI().GetTopForm()->GetName() == "WType") {
                auto& caption = W<TQorLabel>("WType_LCaption");
                levels[n].Introduction = caption.GetCaption();
                std::string why;
                EXPECT_TRUE(LabelFits(caption, why))
                    << language << ": level " << n << "'s introduction runs out of its window (" << why
                    << "): " << levels[n].Introduction;
                Frames(3);
                DumpScreen(E(), "intro_" + language + "_" + std::to_string(n));
                Click("WType_BOK");
            }
        }
        return levels;
    }

    void ExpectEveryKindIntroduced(const std::vector<TLevelSeen>& levels, bool german)
    {
        const std::string language = german ? "German" : "English";
        std::set<std::string> met;
        for (int n = 1; n <= 20; ++n) {
            std::set<std::string> fresh;
            for (const std::string& kind : levels[n].Kinds)
                if (!met.count(kind))
                    fresh.insert(kind);
            for (const std::string& kind : fresh) {
                const auto known = Kinds().find(kind);
                ASSERT_NE(known, Kinds().end()) << kind;
                EXPECT_FALSE(levels[n].Introduction.empty())
                    << language << ": level " << n << " brings " << kind << " and shows no introduction";
                ExpectSays(language + ": level " + std::to_string(n) + "'s introduction (it brings " + kind + ")",
                           levels[n].Introduction, german ? known->second.German : known->second.English);
            }
            // A later level that brings nothing new does not stop the player.
            if (n > 4 && fresh.empty()) {
                EXPECT_TRUE(levels[n].Introduction.empty())
                    << language << ": level " << n << " brings nothing new and still shows an introduction";
            }
            met.insert(levels[n].Kinds.begin(), levels[n].Kinds.end());
        }
        // The sample levels bring every kind the table knows; a kind no level
        // has any more leaves its words behind here.
        for (const auto& [kind, words] : Kinds())
            EXPECT_TRUE(met.count(kind)) << "no sample level brings " << kind;
    }
};

} // namespace

TEST_F(LearnIntroductions, EveryKindOfThingALevelBringsIsIntroducedByTheFirstLevelThatHasIt)
{
    StartPlaying();
    const std::vector<TLevelSeen> english = StartEveryLevel("English");
    ExpectEveryKindIntroduced(english, false);
    German();
    const std::vector<TLevelSeen> german = StartEveryLevel("German");
    ExpectEveryKindIntroduced(german, true);
    for (int n = 1; n <= 20; ++n)
        EXPECT_EQ(english[n].Introduction.empty(), german[n].Introduction.empty()) << "level " << n;
}

// The help names the wand, the hammer, ghosts, bombs and bosses and how to
// meet each, says when a level is done as the rules decide it, and fits its
// window in both languages.
TEST_F(LearnIntroductions, TheHelpTellsHowToMeetEveryThingTheLevelsBring)
{
    const std::vector<std::string> english = {
        // the wand and the hammer, and how they are used
        "wand: click it, then click", "hammer: click it, then click", "to break it",
        // ghosts, bombs and bosses, and what to do about them
        "a ghost takes only", "bombs", "put pieces there again", "a boss strikes while it is in view",
        // when a level is done, and the put the rules refuse
        "no open end is left", "refused while pieces or points are still apart", "lead the link to them first"};
    const std::vector<std::string> german = {
        "zauberstab: klicke ihn an, dann", "hammer: klicke ihn an, dann", "um es zu zerbrechen",
        "ein geist nimmt nur", "bomben", "lege dort wieder teile hin", "ein boss schlägt zu, solange er in sicht ist",
        "kein offenes ende bleibt", "abgelehnt, solange teile oder punkte abseits liegen",
        "führe die kette erst zu ihnen"};
    StartPlaying();
    auto& help = W<TQorLabel>("WHelp_LText");
    std::string why;
    Click("WGame_BHelp");
    Frames(3);
    DumpScreen(E(), "help_English");
    ExpectSays("the help", help.GetCaption(), english);
    EXPECT_TRUE(LabelFits(help, why)) << "the help runs out of its window: " << why;
    German();
    Frames(3);
    DumpScreen(E(), "help_German");
    ExpectSays("the help in German", help.GetCaption(), german);
    EXPECT_TRUE(LabelFits(help, why)) << "the German help runs out of its window: " << why;
}
