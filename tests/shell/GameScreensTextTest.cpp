// What the sample game's windows tell a new player, in English and in German:
// why a level was lost, the rules the first levels rely on, and a name for
// every control of the game screen whose face alone does not say what it is.
#include "SampleGameFixture.h"

#include "interface/QorForm.h"
#include "interface/QorLabel.h"
#include "interface/QorRichLabel.h"

#include <cctype>

namespace {

std::string Lower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

size_t Letters(const std::string& text)
{
    return static_cast<size_t>(std::count_if(text.begin(), text.end(),
                                              [](unsigned char c) { return std::isalpha(c) || c >= 0x80; }));
}

class ScreensText : public SampleGameFixture {
protected:
    void German()
    {
        UI().ApplyXMLFile(std::string(QOR_TEST_DATA) + "/../data/lng/deu_2.lng");
    }

    std::string Caption(const std::string& name) { return W<TQorLabel>(name).GetCaption(); }

    // The captions of a window's shown labels, joined.
    std::string ShownText(const std::string& window)
    {
        std::string text;
        for (TQorInterfaceObject* child : W<TQorForm>(window).Children)
            if (auto* label = dynamic_cast<TQorLabel*>(child); label && label->Visible)
                text += label->GetCaption() + "\n";
        return text;
    }

    static void ExpectSays(const std::string& what, const std::string& text, const std::vector<std::string>& words)
    {
        for (const std::string& word : words)
            EXPECT_NE(Lower(text).find(Lower(word)), std::string::npos)
                << what << " does not say \"" << word << "\": " << text;
    }

    // The level lost on a jammed belt: level 1 started, its introduction
    // closed, and the belt left to fill.
    void LoseLevelOne()
    {
        StartPlaying();
        E().Rules->StartLevel(1);
        Frames(2);
        ASSERT_EQ(UI().GetTopForm()->GetName(), "WType");
        Click("WType_BOK");
        for (int i = 0; i < 6000 && UI().GetTopForm()->GetName() != "WGameOver"; ++i)
            Frames(1);
        ASSERT_EQ(UI().GetTopForm()->GetName(), "WGameOver") << "the belt never jammed";
    }
};

} // namespace

TEST_F(ScreensText, TheLostLevelsWindowSaysTheBeltJammedAndThatTheLevelCanBePlayedAgain)
{
    LoseLevelOne();
    ExpectSays("the lost level's window", ShownText("WGameOver"), {"belt", "jammed", "lost", "again"});
    German();
    ExpectSays("the lost level's window in German", ShownText("WGameOver"), {"Band", "verloren", "noch einmal"});
}

// The rules a player meets on the first level are told before or on it: on
// the first level's introduction and in the help window.
TEST_F(ScreensText, TheFirstLevelsIntroductionAndTheHelpTellTheRulesOfTheBeltAndTheDropSection)
{
    struct TCase {
        const char* Label;
        std::vector<std::string> English, German;
    };
    const std::vector<TCase> cases = {
        {"WResource_LType1", {"full belt loses", "drop section"}, {"volles Band verliert", "Abwurf"}},
        {"WHelp_LText",
         {"full belt loses", "drop section", "badges", "skills", "wand", "hammer", "charges", "yellow arrow",
          "\"+Piece\"", "\"Size\""},
         {"volles Band verliert", "Abwurf", "Plaketten", "Fähigkeiten", "Zauberstab", "Hammer", "Ladungen",
          "gelbe Pfeil", "»+Teil«", "»Größe«"}},
    };
    StartGame();
    for (const TCase& c : cases)
        ExpectSays(c.Label, Caption(c.Label), c.English);
    German();
    for (const TCase& c : cases)
        ExpectSays(std::string(c.Label) + " in German", Caption(c.Label), c.German);
}

// A button whose face is a sign is named by its own caption or by a shown
// label (not another button) right beside it, in both languages; the help's names for
// them (above) are the same words.
TEST_F(ScreensText, EveryControlOfTheGameScreenIsNamedOnTheScreen)
{
    const std::vector<std::string> controls = {"WGame_BGenerateFish", "WGame_BMize", "WGame_BMenu",
                                               "WGame_BSave", "WGame_BHelp", "WGame_BQuit"};
    auto nameOf = [this](const std::string& control) -> std::string {
        auto& widget = W<TQorLabel>(control);
        if (Letters(widget.GetCaption()) >= 3)
            return widget.GetCaption();
        const TRect r = widget.BoundsRect();
        for (TQorInterfaceObject* child : W<TQorForm>("WGame").Children) {
            auto* label = dynamic_cast<TQorLabel*>(child);
            if (!label || !label->OnMouseUp.empty() || !label->Visible || Letters(label->GetCaption()) < 3)
                continue;
            const TRect l = label->BoundsRect();
            const bool beside = l.Left < r.Right + 8 && r.Left < l.Right + 8 && l.Top < r.Bottom + 8 &&
                                r.Top < l.Bottom + 8;
            if (beside)
                return label->GetCaption();
        }
        return {};
    };
    StartPlaying();
    for (const std::string& control : controls)
        EXPECT_FALSE(nameOf(control).empty()) << control << " is not named on the screen";
    German();
    for (const std::string& control : controls)
        EXPECT_FALSE(nameOf(control).empty()) << control << " is not named on the screen in German";
}

TEST_F(ScreensText, EveryCaptionDrawsWithLettersItsFontHas)
{
    // A character the font lacks draws as the missing-glyph box: typographic
    // quotes or dashes in a text show as boxes on the screen.
    auto expectDrawable = [this](const std::string& language) {
        for (const auto& obj : UI().Items()) {
            const auto* label = dynamic_cast<const TQorLabel*>(obj.get());
            if (!label)
                continue;
            const TQorFont* font = E().FontEngine->FindFont(label->FontName);
            if (!font)
                continue;
            std::u16string text = Utf8ToWide(label->GetCaption());
            // A rich label's tags ("{...}") are not drawn.
            if (dynamic_cast<const TQorRichLabel*>(label))
                for (size_t open; (open = text.find(u'{')) != std::u16string::npos;) {
                    const size_t close = text.find(u'}', open);
                    if (close == std::u16string::npos)
                        break;
                    text.erase(open, close - open + 1);
                }
            for (char16_t c : text)
                if (c >= u' ' && font->Descs.front().Code == 0xFFFD && font->CharDesc(c) == &font->Descs.front())
                    ADD_FAILURE() << language << ": " << label->GetName() << " holds U+" << std::hex << int(c)
                                  << ", which " << label->FontName << " lacks: " << label->GetCaption();
        }
    };
    StartPlaying();
    expectDrawable("English");
    German();
    expectDrawable("German");
}
