#include "interface/QorRichLabel.h"

#include "RichTextFixture.h"
#include "interface/QorForm.h"

#include <gtest/gtest.h>

namespace {

struct TRun {
    std::string Text;
    int32_t X, Y;
    bool operator==(const TRun&) const = default;
};

std::ostream& operator<<(std::ostream& os, const TRun& r) { return os << "'" << r.Text << "' " << r.X << "," << r.Y; }

class QorRichLabel : public TRichTextFixture {
protected:
    // A window at (100, 50) holding the rich label "R" at (10, 20), 200 x 100
    // unless the properties say otherwise.
    TQorRichLabel& Load(TProps props = {})
    {
        props.insert(props.begin(), {{"Left", "10"}, {"Top", "20"}, {"Width", "200"}, {"Height", "100"}, {"Visible", "True"}});
        Engine.Clear(); // a file loaded before leaves its widgets
        TInterfaceFixture::Load(
            Widget("TQorForm", "root", "W", {{"Left", "100"}, {"Top", "50"}, {"Width", "400"}, {"Height", "300"}}) +
            Widget("TQorRichLabel", "W", "R", props) + Widget("TTestButton", "W", "X"));
        return W<TQorRichLabel>("R");
    }
    TQorRichLabel& Caption(const std::string& caption, TProps props = {})
    {
        TQorRichLabel& r = Load(std::move(props));
        r.SetCaption(caption);
        return r;
    }
    static std::vector<TRun> Runs(const TQorRichLabel& r)
    {
        std::vector<TRun> runs;
        for (const auto& run : r.Runs)
            runs.push_back({WideToUtf8(run.Text), run.X, run.Y});
        return runs;
    }
    std::vector<TDrawnText> Drawn(TQorRichLabel& r)
    {
        ClearDrawing();
        r.Draw();
        return Texts();
    }
};

TEST_F(QorRichLabel, IsCreatedByClassNameAfterTheProgressBarWithTheHintAndTheMovingPicture)
{
    TQorClassReg& reg = QorClassReg();
    auto index = [&reg](const char* name) {
        for (int i = 0; i < reg.Count(); ++i)
            if (reg.Items(i).ClassName() == name)
                return i;
        return -1;
    };
    EXPECT_EQ(reg.FindClass("TQorRichLabel"), &TQorRichLabel::StaticClass());
    EXPECT_LT(index("TQorProgressBar"), index("TQorRichLabel"));
    EXPECT_LT(index("TQorRichLabel"), index("TQorHint"));
    EXPECT_LT(index("TQorHint"), index("TQorMoving"));
    EXPECT_EQ(reg.FindClass("TQorInterfaceObject"), nullptr);
    EXPECT_EQ(reg.FindClass("TQorFocusedObject"), nullptr);

    TQorRichLabel& r = Load({{"Caption", "Hi there"}, {"LinkColor", "255"}, {"LinkMouseOverColor", "65280"},
                             {"Alignment", "taCenter"}, {"Layout", "tlBottom"}});
    EXPECT_EQ(Prop("R", "Caption"), "Hi there");
    EXPECT_EQ(r.LinkColor, 255);
    EXPECT_EQ(r.LinkMouseOverColor, 65280);
    EXPECT_EQ(Prop("R", "Alignment"), "taCenter");
    EXPECT_EQ(Prop("R", "FontName"), "QorUnicode");
}

TEST_F(QorRichLabel, WordsBecomeRunsInTheColourOfTheirTags)
{
    TQorRichLabel& r = Caption("red {$0000FF}blue{/$} red", {{"Color", "7"}});
    EXPECT_EQ(Runs(r), (std::vector<TRun>{{"red", 0, 0}, {"blue", 22, 0}, {"red", 50, 0}}));
    EXPECT_EQ(r.Runs[0].SpaceCount, 1);
    EXPECT_EQ(r.Runs[0].SpaceWidth, 4);
    // Plain text is drawn opaque at the text origin, whatever Alpha says.
    SetPropValue(r, "Alpha", "100");
    SetPropValue(r, "TextShiftLeft", "3");
    SetPropValue(r, "TextShiftTop", "2");
    EXPECT_EQ(Drawn(r), (std::vector<TDrawnText>{
                            {"red", 113, 72, 7, 255}, {"blue", 135, 72, 0x0000FF, 255}, {"red", 163, 72, 7, 255}}));
}

TEST_F(QorRichLabel, TagTextsAndBraces)
{
    struct Case {
        const char* caption;
        std::vector<TRun> runs;
    } cases[] = {
        {"a{{b}}c", {{"a{b}c", 0, 0}}},
        {"x}y", {{"x}y", 0, 0}}},
        {"{$FF}{Unknown tag}one  two", {{"one", 0, 0}, {"two", 26, 0}}},
        {"a{BR/}b", {{"a", 0, 0}, {"b", 0, 10}}},
        {"a{BR 20/}b", {{"a", 0, 0}, {"b", 0, 20}}},
        {"a{HR 8/}b c", {{"a", 0, 0}, {"b", 14, 0}, {"c", 24, 0}}},
        {"line\r\nnext\tword", {{"line", 0, 0}, {"next", 28, 0}, {"word", 56, 0}}},
    };
    TQorRichLabel& r = Load();
    for (const Case& c : cases) {
        r.SetCaption(c.caption);
        EXPECT_EQ(Runs(r), c.runs) << c.caption;
    }
    r.SetCaption("a{HR 8/}b");
    EXPECT_EQ(r.Runs[0].SpaceWidth, 8);
    r.SetCaption("{$00FF00}green{$FF}red{/$}green{/$}{/$}plain");
    ASSERT_EQ(r.Runs.size(), 4u);
    EXPECT_EQ(r.Runs[0].Color, 0x00FF00u);
    EXPECT_EQ(r.Runs[1].Color, 0xFFu);
    EXPECT_EQ(r.Runs[2].Color, 0x00FF00u);
    EXPECT_EQ(r.Runs[3].Color, 0u); // more closing tags than opening ones keep the label's colour
}

TEST_F(QorRichLabel, WordsWrapAtTheAvailableWidth)
{
    // Width 50 less TextShiftLeft 5: 45 pixels for the text.
    TQorRichLabel& r = Caption("aaa bbb ccc", {{"Width", "50"}, {"TextShiftLeft", "5"}});
    EXPECT_EQ(Runs(r), (std::vector<TRun>{{"aaa", 0, 0}, {"bbb", 22, 0}, {"ccc", 0, 10}}));
    // A word wider than the text is split at the last character that fits.
    r.SetCaption("abcdefghij k");
    EXPECT_EQ(Runs(r), (std::vector<TRun>{{"abcdefg", 0, 0}, {"hij", 0, 10}, {"k", 22, 10}}));
    // A new width lays the text out again.
    r.SetWidth(200);
    EXPECT_EQ(Runs(r), (std::vector<TRun>{{"abcdefghij", 0, 0}, {"k", 64, 0}}));
}

TEST_F(QorRichLabel, AlignmentTagsPlaceTheirLines)
{
    struct Case {
        const char* caption;
        std::vector<TRun> runs;
    } cases[] = {
        // "Title" is 30 wide in 200: centred at 85; Body on the next line at 0.
        {"{Center}Title{/Center}Body", {{"Title", 85, 0}, {"Body", 0, 10}}},
        {"{Right}ab cd{/Right}e", {{"ab", 172, 0}, {"cd", 188, 0}, {"e", 0, 10}}},
        // An opening tag aligns the line it stands in when that line ends.
        {"x {Center}y{BR/}z{/Center}", {{"x", 92, 0}, {"y", 102, 0}, {"z", 97, 10}}},
        {"{Left}a b{/Left}", {{"a", 0, 0}, {"b", 10, 0}}},
    };
    TQorRichLabel& r = Load();
    for (const Case& c : cases) {
        r.SetCaption(c.caption);
        EXPECT_EQ(Runs(r), c.runs) << c.caption;
    }
    // The widget's own alignment holds outside the tags.
    SetPropValue(r, "Alignment", "taRight");
    r.SetCaption("ab cd");
    EXPECT_EQ(Runs(r), (std::vector<TRun>{{"ab", 172, 0}, {"cd", 188, 0}}));
}

TEST_F(QorRichLabel, JustifiedLinesEndExactlyAtTheAvailableWidth)
{
    // Width 50: "aa bb cc" is 44 wide, 6 pixels over two blanks: 3 each.
    TQorRichLabel& r = Caption("{Justify}aa bb cc dd ee ff gg hh{/Justify}x", {{"Width", "50"}});
    ASSERT_GE(r.Runs.size(), 4u);
    int32_t lastY = r.Runs.back().Y;
    for (size_t i = 0; i + 1 < r.Runs.size(); ++i) {
        const auto& run = r.Runs[i];
        bool endsLine = r.Runs[i + 1].Y != run.Y;
        if (endsLine && r.Runs[i + 1].Y != lastY) { // a full line of the block
            EXPECT_EQ(run.X + run.WordWidth, 50) << i;
        }
    }
    EXPECT_EQ(Runs(r)[0], (TRun{"aa", 0, 0}));
    EXPECT_EQ(Runs(r)[1], (TRun{"bb", 19, 0}));
    EXPECT_EQ(Runs(r)[2], (TRun{"cc", 38, 0}));
    // The last line of the block stays left-aligned; the next starts a line.
    EXPECT_EQ(Runs(r)[r.Runs.size() - 3], (TRun{"gg", 0, 20}));
    EXPECT_EQ(Runs(r)[r.Runs.size() - 2], (TRun{"hh", 16, 20}));
    EXPECT_EQ(Runs(r).back(), (TRun{"x", 0, 30}));
}

TEST_F(QorRichLabel, SpreadsTheRestOfAJustifiedLineEvenly)
{
    // Width 56: "a b c d e" is 46 wide: 10 pixels over 4 blanks, 2 each and
    // one more for blanks 2 and 4 (step 2).
    TQorRichLabel& r = Caption("{Justify}a b c d e ff{/Justify}", {{"Width", "56"}});
    EXPECT_EQ(Runs(r), (std::vector<TRun>{{"a", 0, 0}, {"b", 12, 0}, {"c", 25, 0}, {"d", 37, 0}, {"e", 50, 0},
                                          {"ff", 0, 10}}));
    // 9 pixels over 4 blanks: 2 each and one more for blank 4 (step 4).
    SetPropValue(r, "Width", "55");
    EXPECT_EQ(Runs(r), (std::vector<TRun>{{"a", 0, 0}, {"b", 12, 0}, {"c", 24, 0}, {"d", 36, 0}, {"e", 49, 0},
                                          {"ff", 0, 10}}));
}

TEST_F(QorRichLabel, TablesAlignTheirCellsOnTabStops)
{
    TQorRichLabel& r = Caption(
        "{Table}{TLeft 10/}Name{TRight 300/}Score{BR/}{TLeft 10/}Ann{TRight 300/}120{/Table}after",
        {{"Width", "400"}});
    EXPECT_EQ(Runs(r), (std::vector<TRun>{{"Name", 10, 10},
                                          {"Score", 270, 10},
                                          {"Ann", 10, 20},
                                          {"120", 282, 20},
                                          {"after", 0, 30}}));
    r.SetCaption("{Table}{TCenter 100/}ab cd{/Table}");
    // "ab cd" is 28 wide: from 100 - 14.
    EXPECT_EQ(Runs(r), (std::vector<TRun>{{"ab", 86, 10}, {"cd", 102, 10}}));
}

TEST_F(QorRichLabel, LinksBecomeLabelsThatRunTheirScripts)
{
    TQorRichLabel& r = Load({{"LinkColor", "255"}, {"LinkMouseOverColor", "65280"}, {"Color", "9"}});
    r.SetCaption("see {Link Action=SetProp Object=\"X\" Prop=\"Tag\" Value=\"7\";}the shop{/Link} now");
    // The link's blank is part of it: one run without text, 46 wide.
    ASSERT_EQ(Runs(r), (std::vector<TRun>{{"see", 0, 0}, {"", 22, 0}, {"now", 72, 0}}));
    EXPECT_EQ(r.Runs[1].WordWidth, 46);
    ASSERT_EQ(r.LinkLabels.size(), 1u);
    EXPECT_EQ(r.Runs[1].Color, 0u); // the index of its label
    TQorInterfaceObject& link = *r.LinkLabels[0];
    EXPECT_EQ(link.ClassName(), QorLinkLabelClass);
    EXPECT_EQ(link.GetParent(), nullptr);
    EXPECT_EQ(link.BoundsRect(), Rect(132, 70, 178, 80));
    EXPECT_EQ(VarToStr(GetPropValue(link, "Caption")), "the shop");
    EXPECT_EQ(VarToStr(GetPropValue(link, "Color")), "255");
    EXPECT_EQ(VarToStr(GetPropValue(link, "MouseOverColor")), "65280");
    EXPECT_EQ(VarToStr(GetPropValue(link, "FontName")), "QorUnicode");

    // The link label draws the link's text; hovering it shows the link's
    // mouse-over colour.
    Engine.ShowModal("W");
    Engine.MouseMove(0, 140, 75);
    auto drawn = Drawn(r);
    ASSERT_EQ(drawn.size(), 3u);
    EXPECT_EQ(drawn[2], (TDrawnText{"the shop", 132, 70, 65280, 255}));

    // A click on the link runs its script; the rich label has none of its own.
    r.OnMouseDown = "SetProp Object=\"X\" Prop=\"Tag\" Value=\"1\";";
    Engine.MouseDown(TMouseButton::mbLeft, ssLeft, 120, 75);
    EXPECT_EQ(W("X").Tag, 0);
    Engine.MouseDown(TMouseButton::mbLeft, ssLeft, 140, 75);
    EXPECT_EQ(W("X").Tag, 7);
}

TEST_F(QorRichLabel, LinkLabelsFollowTheFontTagAlphaAndLayout)
{
    TQorRichLabel& r = Load({{"Alpha", "200"}});
    r.SetCaption("{Font Big rest}{Link Action=x}go{/Link}{/F} {Link Action=y}on{/Link}");
    ASSERT_EQ(r.LinkLabels.size(), 2u);
    EXPECT_EQ(VarToStr(GetPropValue(*r.LinkLabels[0], "FontName")), "Big");
    EXPECT_EQ(VarToStr(GetPropValue(*r.LinkLabels[1], "FontName")), "QorUnicode");
    EXPECT_EQ(r.LinkLabels[0]->OnMouseDown, "x");
    EXPECT_EQ(r.LinkLabels[1]->OnMouseDown, "y");
    EXPECT_EQ(r.LinkLabels[0]->Height, 10); // the rich label's line height
    EXPECT_EQ(VarToStr(GetPropValue(*r.LinkLabels[0], "Alpha")), "200");
    // Alpha reaches the link labels; plain text stays opaque.
    r.SetCaption("plain {Link Action=x}go{/Link}");
    SetPropValue(r, "Alpha", "60");
    ASSERT_EQ(r.LinkLabels.size(), 1u);
    EXPECT_EQ(VarToStr(GetPropValue(*r.LinkLabels[0], "Alpha")), "60");
    auto drawn = Drawn(r);
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(drawn[0].Alpha, 255);
    EXPECT_EQ(drawn[1].Alpha, 60);
    // Moving the rich label moves its links at the next layout.
    r.SetLeft(30);
    EXPECT_EQ(r.LinkLabels[0]->Left, 144);
    r.Refresh();
    EXPECT_EQ(r.LinkLabels[0]->Left, 164);
}

TEST_F(QorRichLabel, LayoutShiftsTheTextInTheWidget)
{
    struct Case {
        const char* layout;
        int32_t top;
    } cases[] = {{"tlTop", 70}, {"tlCenter", 85}, {"tlBottom", 100}};
    for (const Case& c : cases) {
        TQorRichLabel& r = Caption("one{BR/}two", {{"Height", "50"}, {"Layout", c.layout}});
        auto drawn = Drawn(r);
        ASSERT_EQ(drawn.size(), 2u) << c.layout;
        EXPECT_EQ(drawn[0].Y, c.top) << c.layout;
        EXPECT_EQ(drawn[1].Y, c.top + 10) << c.layout;
    }
}

TEST_F(QorRichLabel, NothingToLayOutDrawsOnlyThePicture)
{
    Graphic.PictureSizes["Back.png"] = {20, 20};
    TQorRichLabel& r = Caption("", {{"Picture", "Back.png"}});
    EXPECT_TRUE(r.Runs.empty());
    EXPECT_TRUE(r.LinkLabels.empty());
    ClearDrawing();
    r.Draw();
    EXPECT_EQ(Graphic.Calls, (std::vector<std::string>{"Draw(Back.png,,bmNormal,110,70,255,whole)"}));
    // A font the font engine does not know lays out nothing, and nothing
    // laid out before is drawn with it.
    r.SetCaption("words {Link Action=x}here{/Link}");
    EXPECT_EQ(r.Runs.size(), 2u);
    SetPropValue(r, "FontName", "Missing");
    EXPECT_TRUE(r.Runs.empty());
    EXPECT_TRUE(r.LinkLabels.empty());
    EXPECT_EQ(Drawn(r), std::vector<TDrawnText>{});
    // A caption set while the widget has no size waits for one.
    SetPropValue(r, "FontName", "QorUnicode");
    r.SetHeight(0);
    r.SetCaption("later");
    EXPECT_TRUE(r.Runs.empty());
    r.SetHeight(10);
    r.Refresh();
    EXPECT_EQ(Runs(r), (std::vector<TRun>{{"later", 0, 0}}));
}

TEST_F(QorRichLabel, BadTagNumbersRaiseAndKeepTheRunsBefore)
{
    TQorRichLabel& r = Load();
    for (const char* caption : {"a b{BR x/}c", "a b{$XY}c", "a b{HR /}c", "a b{TLeft 1x/}c", "a b{$}c"}) {
        EXPECT_THROW(r.SetCaption(caption), StandardException) << caption;
        EXPECT_EQ(Runs(r), (std::vector<TRun>{{"a", 0, 0}, {"b", 10, 0}})) << caption;
    }
}

TEST_F(QorRichLabel, MalformedTagsNeitherHangNorReachOutsideTheRuns)
{
    const char* captions[] = {"open { brace", "{", "x{", "{{", "}}", "{/$}{/F}{/Center}{/Justify}{/Table}a",
                              "{HR 5/}first", "{/Link}a{/Link}", "{Link Action=x}", "{Link Action=x}{Link Action=y}a{/Link}b",
                              "{Link Action=x}a link text far wider than the label itself{/Link} tail",
                              "{TRight 5/}a{BR/}b", "{Table}{Table}a{/Table}{/Table}", "{BR -30/}a{HR -100/}b",
                              "{Justify}a  b   c{BR/}d{/Justify}"};
    for (int width : {200, 3, 1}) {
        TQorRichLabel& r = Load({{"Width", std::to_string(width)}});
        for (const char* caption : captions) {
            ASSERT_NO_THROW(r.SetCaption(caption)) << caption;
            // Every run holds at least one character of the caption.
            EXPECT_LE(r.Runs.size(), std::string(caption).size()) << caption;
            r.Draw();
        }
        // Characters wider than the text area each get a line of their own.
        r.SetCaption("abc");
        if (width < 6) {
            EXPECT_EQ(r.Runs.size(), 3u);
        }
    }
    // Text area of no width at all.
    TQorRichLabel& r = Caption("ab cd", {{"Width", "10"}, {"TextShiftLeft", "20"}});
    EXPECT_EQ(r.Runs.size(), 4u);
}

TEST_F(QorRichLabel, MouseEventsReachTheLinksAndRedrawTheLabel)
{
    TQorRichLabel& r = Caption("{Link Action=SetProp Object=\"X\" Prop=\"Tag\" Value=\"3\";}go{/Link}");
    r.SetChanged(false);
    r.MouseMove(0, 0, 0);
    EXPECT_TRUE(r.Changed);
    r.SetChanged(false);
    r.MouseDown(TMouseButton::mbRight, ssRight, 112, 72);
    EXPECT_TRUE(r.Changed);
    Engine.ProcessScripts();
    EXPECT_EQ(W("X").Tag, 0); // only the left button clicks a link
    r.MouseDown(TMouseButton::mbLeft, ssLeft, 112, 72);
    Engine.ProcessScripts();
    EXPECT_EQ(W("X").Tag, 3);
}

TEST_F(QorRichLabel, ClonedWindowsGetRichLabelsWithLinksOfTheirOwn)
{
    TQorRichLabel& r = Load({{"LinkColor", "255"}, {"LinkMouseOverColor", "65280"}, {"Color", "9"}});
    r.SetCaption("see {Link Action=x}it{/Link}");
    Engine.CreateObject("W2", "root", "TQorForm");
    TQorForm& clone = W<TQorForm>("W2");
    clone.Assign(W("W"));
    TQorRichLabel& copy = W<TQorRichLabel>("W2R");
    EXPECT_EQ(copy.GetCaption(), "see {Link Action=x}it{/Link}");
    EXPECT_EQ(copy.LinkColor, 255);
    EXPECT_EQ(copy.LinkMouseOverColor, 65280);
    EXPECT_EQ(copy.Color, 9);
    EXPECT_EQ(Runs(copy), Runs(r));
    ASSERT_EQ(copy.LinkLabels.size(), 1u);
    EXPECT_NE(copy.LinkLabels[0].get(), r.LinkLabels[0].get());
    EXPECT_EQ(VarToStr(GetPropValue(*copy.LinkLabels[0], "Color")), "255");
}

} // namespace
