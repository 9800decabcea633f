#include "interface/QorLabel.h"

#include "TextFixture.h"
#include "interface/QorForm.h"

#include <gtest/gtest.h>

namespace {

class QorLabel : public TTextFixture {
protected:
    // Window "W" at (10, 20), 400 x 300, holding the widget "L" at (5, 6) of
    // the given class: its screen position is (15, 26).
    void LoadLabel(const TProps& props, const std::string& cls = "TQorLabel")
    {
        TProps all = {{"Left", "5"}, {"Top", "6"}, {"Visible", "true"}};
        all.insert(all.end(), props.begin(), props.end());
        Load(Widget("TQorForm", "root", "W", {{"Left", "10"}, {"Top", "20"}, {"Width", "400"}, {"Height", "300"}}) +
             Widget(cls, "W", "L", all));
    }

    TQorLabel& L() { return W<TQorLabel>("L"); }

    std::vector<std::string> LineTexts()
    {
        std::vector<std::string> texts;
        for (const TTextBlock& line : L().Lines)
            texts.push_back(WideToUtf8(line.Text));
        return texts;
    }
};

using Strings = std::vector<std::string>;

TEST_F(QorLabel, PublishesItsPropertiesInOrder)
{
    auto added = [](const TQorClass& cls, const TQorClass& base) {
        Strings names;
        for (size_t i = base.Properties().size(); i < cls.Properties().size(); ++i)
            names.push_back(cls.Properties()[i].Name);
        return names;
    };
    EXPECT_EQ(added(TQorLabel::StaticClass(), TQorInterfaceObject::StaticClass()),
              (Strings{"MouseOverPicture", "MouseDownPicture", "MouseDownBumpMapPicture", "FontName", "Caption",
                       "Alpha", "Color", "MouseOverColor", "Alignment", "Layout", "TextShiftLeft", "TextShiftTop",
                       "LineSpace", "TextDownShiftLeft", "TextDownShiftTop", "Floating", "CharShiftAngle"}));
    EXPECT_EQ(added(TQorCheckBox::StaticClass(), TQorLabel::StaticClass()), (Strings{"BoxPlace", "Checked"}));
    EXPECT_EQ(added(TQorRadioButton::StaticClass(), TQorLabel::StaticClass()),
              (Strings{"CheckedColor", "BoxPlace", "Checked", "RadioGroup"}));

    TQorLabel fresh;
    EXPECT_EQ(fresh.FontName, "QorUnicode");
    EXPECT_EQ(fresh.Alpha, 255);
    EXPECT_EQ(fresh.PictureAlpha, 255);
}

TEST_F(QorLabel, CaptionIsUtf8Text)
{
    LoadLabel({{"Width", "300"}, {"Height", "20"}, {"Caption", "Grüße"}});
    EXPECT_EQ(L().Caption, u"Grüße");
    EXPECT_EQ(Prop("L", "Caption"), "Grüße");
}

TEST_F(QorLabel, WordWrap)
{
    // Letters are 10 pixels wide, the blank 5.
    struct Case {
        const char* caption;
        int32_t width;
        Strings lines;
    } cases[] = {
        {"Hello world", 60, {"Hello", "world"}},
        // The break falls at the last blank seen; the other stays.
        {"Hello  world", 60, {"Hello ", "world"}},
        // A word wider than the label is cut where it overflows; the first
        // character of a later line is not measured.
        {"Abcdefgh", 35, {"Abc", "defg", "h"}},
        // Trailing blanks and line breaks go; a line break inside is a blank.
        {"one\r\ntwo  \r\n", 200, {"one two"}},
        {"a\tb", 200, {"a b"}},
        // A first character wider than the label leaves the first line empty.
        {"ab", 5, {"", "a", "b"}},
    };
    for (const Case& c : cases) {
        Engine.Clear();
        LoadLabel({{"Width", std::to_string(c.width)}, {"Height", "100"}, {"Caption", c.caption}});
        EXPECT_EQ(LineTexts(), c.lines) << c.caption;
    }
    EXPECT_EQ(L().Lines[1].WordWidth, 10);

    // Leading blanks stay.
    L().SetWidth(200);
    L().SetCaption(u"  ab");
    EXPECT_EQ(LineTexts(), Strings{"  ab"});
}

TEST_F(QorLabel, SpaceCountLeavesOutAFinalBlank)
{
    LoadLabel({{"Width", "60"}, {"Height", "100"}, {"Caption", "a b  cdefgh"}});
    ASSERT_EQ(LineTexts(), (Strings{"a b ", "cdefgh"}));
    EXPECT_EQ(L().Lines[0].SpaceCount, 1);
    EXPECT_EQ(L().Lines[0].WordWidth, 30);
}

TEST_F(QorLabel, CaptionIsLaidOutOnceTheLabelHasASize)
{
    // The default font is found on the first layout.
    LoadLabel({{"Caption", "Hello world"}});
    EXPECT_TRUE(L().Lines.empty());
    L().SetHeight(100);
    EXPECT_TRUE(L().Lines.empty());
    L().SetWidth(60);
    EXPECT_EQ(LineTexts(), (Strings{"Hello", "world"}));
    L().SetWidth(200);
    EXPECT_EQ(LineTexts(), (Strings{"Hello world"}));
}

TEST_F(QorLabel, LinesArePlacedByAlignmentAndLayout)
{
    // Two lines: "aaaa" (40 pixels) and "aa" (20) in a 50 x 100 label, font
    // height 16, LineSpace 4: the block is 36 pixels high.
    struct Case {
        const char* alignment;
        const char* layout;
        int32_t x0, x1, y0, y1;
    } cases[] = {
        {"taLeft", "tlTop", 3, 3, 7, 27},
        {"taJustify", "tlTop", 3, 3, 7, 27},
        {"taCenter", "tlCenter", 8, 18, 39, 59},
        {"taRight", "tlBottom", 13, 33, 71, 91},
    };
    for (const Case& c : cases) {
        Engine.Clear();
        LoadLabel({{"Width", "50"},
                   {"Height", "100"},
                   {"LineSpace", "4"},
                   {"TextShiftLeft", "3"},
                   {"TextShiftTop", "7"},
                   {"Alignment", c.alignment},
                   {"Layout", c.layout},
                   {"Caption", "aaaa aa"}});
        SCOPED_TRACE(std::string(c.alignment) + " " + c.layout);
        ASSERT_EQ(LineTexts(), (Strings{"aaaa", "aa"}));
        EXPECT_EQ(L().Lines[0].X, c.x0);
        EXPECT_EQ(L().Lines[1].X, c.x1);
        EXPECT_EQ(L().Lines[0].Y, c.y0);
        EXPECT_EQ(L().Lines[1].Y, c.y1);
    }
    // Writers of the placement place the lines again.
    L().SetLayout(tlTop);
    L().SetTextShiftTop(0);
    EXPECT_EQ(L().Lines[1].Y, 20);
    L().SetAlignment(taLeft);
    L().SetTextShiftLeft(0);
    EXPECT_EQ(L().Lines[1].X, 0);
}

TEST_F(QorLabel, FloatingLinesGoBesideThePicture)
{
    // A 30 x 40 picture at the top left: the lines beside it are 30 pixels
    // shorter and start after it.
    Graphic.PictureSizes["P.png"] = {30, 40};
    LoadLabel({{"Width", "100"},
               {"Height", "100"},
               {"Picture", "P.png"},
               {"Floating", "true"},
               {"Caption", "aaaa aaaa aaaa aaaa aaaa aaaa"}});
    EXPECT_EQ(LineTexts(), (Strings{"aaaa", "aaaa", "aaaa", "aaaa aaaa", "aaaa"}));
    std::vector<bool> floated;
    std::vector<int32_t> xs;
    for (const TTextBlock& line : L().Lines) {
        floated.push_back(line.Floated);
        xs.push_back(line.X);
    }
    EXPECT_EQ(floated, (std::vector<bool>{true, true, true, false, false}));
    EXPECT_EQ(xs, (std::vector<int32_t>{30, 30, 30, 0, 0}));

    L().SetFloating(false);
    EXPECT_EQ(LineTexts(), (Strings{"aaaa aaaa", "aaaa aaaa", "aaaa aaaa"}));
}

TEST_F(QorLabel, DrawsThePictureOfItsStateAndTheText)
{
    LoadLabel({{"Width", "100"},
               {"Height", "20"},
               {"Picture", "N.png"},
               {"MouseDownPicture", "D.png"},
               {"Color", "1"},
               {"MouseOverColor", "2"},
               {"TextDownShiftLeft", "1"},
               {"TextDownShiftTop", "2"},
               {"Alpha", "200"},
               {"Caption", "aa"}});
    TQorLabel& l = L();
    struct Step {
        bool mouseIn, pressed;
        const char* draw; // empty: no picture
        int32_t x, y;
        uint32_t color;
    } steps[] = {
        {false, false, "Draw(N.png,,bmNormal,15,26,255,whole)", 15, 26, 1},
        // Over the label without a MouseOverPicture: no picture at all.
        {true, false, "", 15, 26, 2},
        {true, true, "Draw(D.png,,bmNormal,15,26,255,whole)", 16, 28, 2},
        // A press shows only while the mouse is over the label.
        {false, true, "Draw(N.png,,bmNormal,15,26,255,whole)", 15, 26, 1},
    };
    for (const Step& s : steps) {
        l.MouseIn = s.mouseIn;
        l.Pressed = s.pressed;
        TakeCalls();
        TakeGlyphs();
        l.Draw();
        std::vector<std::string> draws = TakeDraws();
        EXPECT_EQ(draws, s.draw[0] ? Strings{s.draw} : Strings{});
        EXPECT_EQ(TakeGlyphs(), (std::vector<TGlyph>{{s.x, s.y, s.color, 0}, {s.x + 10, s.y, s.color, 0}}));
        EXPECT_EQ(Fonts.Batch[0].Alpha, 200);
    }
}

TEST_F(QorLabel, JustifiedLinesSpreadTheGapOverTheirBlanks)
{
    // "a b c d e" is 70 pixels in an 80-pixel label: each of the 4 blanks
    // gets 10 div 4 = 2 pixels more and the second (round(4 / 2)) one more.
    LoadLabel({{"Width", "80"}, {"Height", "100"}, {"Alignment", "taJustify"}, {"Caption", "a b c d e fffffffff"}});
    ASSERT_EQ(LineTexts(), (Strings{"a b c d e", "fffffffff"}));
    TakeGlyphs();
    L().Draw();
    std::vector<int32_t> xs = TakeGlyphXs();
    // The last line is not stretched.
    EXPECT_EQ(xs, (std::vector<int32_t>{15, 32, 50, 67, 84, 15, 25, 35, 45, 55, 65, 75, 85, 95}));

    // A check box stretches its last line too, beside its box.
    Engine.Clear();
    Graphic.PictureSizes["Box.png"] = {12, 12};
    LoadLabel({{"Width", "92"}, {"Height", "100"}, {"Picture", "Box.png"}, {"Alignment", "taJustify"},
               {"Caption", "a b c d e"}},
              "TQorCheckBox");
    ASSERT_EQ(LineTexts(), (Strings{"a b c d e"}));
    TakeGlyphs();
    L().Draw();
    EXPECT_EQ(TakeGlyphXs(), (std::vector<int32_t>{27, 44, 62, 79, 96}));
}

TEST_F(QorLabel, SlantedText)
{
    // Positive angles rise to the right, negative ones descend; the whole
    // line is moved by the slant of its own X.
    struct Case {
        const char* angle;
        const char* shiftLeft;
        std::vector<TGlyph> glyphs;
    } cases[] = {
        {"45", "0", {{15, 26, 0, 0}, {25, 16, 0, 0}, {35, 6, 0, 0}}},
        {"-45", "0", {{15, 26, 0, 0}, {25, 36, 0, 0}, {35, 46, 0, 0}}},
        {"-45", "5", {{20, 31, 0, 0}, {30, 41, 0, 0}, {40, 51, 0, 0}}},
        {"45", "5", {{20, 21, 0, 0}, {30, 11, 0, 0}, {40, 1, 0, 0}}},
    };
    for (const Case& c : cases) {
        Engine.Clear();
        LoadLabel({{"Width", "100"}, {"Height", "20"}, {"TextShiftLeft", c.shiftLeft}, {"CharShiftAngle", c.angle},
                   {"Caption", "aaa"}});
        TakeGlyphs();
        L().Draw();
        EXPECT_EQ(TakeGlyphs(), c.glyphs) << c.angle << " " << c.shiftLeft;
    }
}

TEST_F(QorLabel, AMissingFontDrawsOnlyThePicture)
{
    LoadLabel({{"Width", "100"}, {"Height", "20"}, {"Picture", "N.png"}, {"Caption", "aa"}});
    ASSERT_EQ(LineTexts(), (Strings{"aa"}));
    L().SetFontName("Missing");
    EXPECT_EQ(L().Font, nullptr);
    L().SetCaption(u"bb");
    L().Refresh();
    TakeCalls();
    TakeGlyphs();
    L().Draw();
    EXPECT_EQ(TakeDraws(), (Strings{"Draw(N.png,,bmNormal,15,26,255,whole)"}));
    EXPECT_TRUE(TakeGlyphs().empty());
    L().SetFontName("QorUnicode");
    EXPECT_EQ(LineTexts(), (Strings{"bb"}));
}

class QorLabelClicks : public QorLabel {
protected:
    void SetUp() override
    {
        LoadLabel({{"Width", "100"},
                   {"Height", "20"},
                   {"BumpMapPicture", "Bump.png"},
                   {"MouseDownBumpMapPicture", "Down.png"},
                   {"SoundMouseDown", "click"},
                   {"OnMouseUp", "PlaySound Sound=\"up\";"},
                   {"OnMouseMove", "PlaySound Sound=\"move\";"}});
        Engine.ShowModal("W");
        Engine.BumpMapsDue = false;
        TakeCalls();
    }

    Strings Sounds()
    {
        Strings sounds;
        for (const std::string& call : TakeCalls())
            if (call.rfind("PlaySound(", 0) == 0)
                sounds.push_back(call);
        return sounds;
    }
};

TEST_F(QorLabelClicks, AClickQueuesItsScriptsWithTheirSounds)
{
    // The sound plays although OnMouseDown is empty.
    Engine.MouseDown(TMouseButton::mbLeft, ssLeft, 20, 30);
    EXPECT_EQ(Sounds(), Strings{"PlaySound(click)"});
    EXPECT_TRUE(L().Pressed);
    EXPECT_EQ(L().GetCurrentBumpMap(), "Down.png");
    EXPECT_TRUE(Engine.BumpMapsDue);

    Engine.BumpMapsDue = false;
    Engine.MouseUp(TMouseButton::mbLeft, 0, 21, 31);
    EXPECT_EQ(Sounds(), Strings{"PlaySound(up)"});
    EXPECT_FALSE(L().Pressed);
    EXPECT_EQ(L().GetCurrentBumpMap(), "Bump.png");
    EXPECT_TRUE(Engine.BumpMapsDue);

    // Other buttons and points outside do nothing.
    Engine.MouseDown(TMouseButton::mbRight, ssRight, 20, 30);
    Engine.MouseDown(TMouseButton::mbLeft, ssLeft, 115, 30);
    EXPECT_TRUE(Sounds().empty());
    EXPECT_FALSE(L().Pressed);
}

TEST_F(QorLabelClicks, AReleaseOutsideEndsThePressWithoutItsScript)
{
    Engine.MouseDown(TMouseButton::mbLeft, ssLeft, 20, 30);
    Sounds();
    Engine.MouseUp(TMouseButton::mbLeft, 0, 200, 30);
    EXPECT_TRUE(Sounds().empty());
    EXPECT_FALSE(L().Pressed);
    EXPECT_EQ(L().GetCurrentBumpMap(), "Bump.png");
    EXPECT_TRUE(Engine.BumpMapsDue);
}

TEST_F(QorLabelClicks, HoverRunsTheMoveScriptOnEveryMoveInside)
{
    Engine.MouseMove(0, 20, 30);
    Engine.MouseMove(0, 21, 30);
    EXPECT_EQ(Sounds(), (Strings{"PlaySound(move)", "PlaySound(move)"}));
    EXPECT_TRUE(L().MouseIn);
    Engine.ClearChanges();
    Engine.MouseMove(0, 300, 30);
    EXPECT_TRUE(Sounds().empty());
    EXPECT_FALSE(L().MouseIn);
    EXPECT_TRUE(L().Changed);
}

TEST_F(QorLabel, AChangeQueuesTheTextThatRunsPastTheBounds)
{
    // "Abcdefgh" at width 35 wraps to "Abc", "defg", "h": the second line,
    // 40 pixels, runs past the label. The label's screen place is (15, 26).
    struct Case {
        const char* alignment;
        TRect drawn;
    } cases[] = {
        {"taLeft", Rect(15, 26, 55, 126)},
        {"taCenter", Rect(13, 26, 53, 126)},  // the wide line starts 2 pixels left
        {"taRight", Rect(10, 26, 50, 126)},
        {"taJustify", Rect(15, 26, 55, 126)}, // every line fills the area or more
    };
    for (const Case& c : cases) {
        Engine.Clear();
        LoadLabel({{"Width", "35"}, {"Height", "100"}, {"Caption", "Abcdefgh"}, {"Alignment", c.alignment}});
        Engine.ShowModal("W");
        ASSERT_EQ(LineTexts(), (Strings{"Abc", "defg", "h"}));
        EXPECT_EQ(L().DrawnRect(), c.drawn) << c.alignment;

        // The pointer coming over it changes the colour: the whole text is queued.
        Engine.ClearChanges();
        Engine.MouseMove(0, 20, 30);
        ASSERT_TRUE(L().MouseIn);
        TRects rects;
        Engine.GetChangedRects(rects);
        EXPECT_EQ(rects, TRects{c.drawn}) << c.alignment;
    }

    // A new caption queues where the old text was, and where the new one is.
    Engine.ClearChanges();
    L().SetCaption(u"ab");
    TRects rects;
    Engine.GetChangedRects(rects);
    EXPECT_EQ(rects, (TRects{Rect(15, 26, 50, 126), Rect(15, 26, 55, 126)}));

    // Text within the bounds, or none, queues the bounds only.
    EXPECT_EQ(L().DrawnRect(), Rect(15, 26, 50, 126));
    L().SetCaption(u"");
    EXPECT_EQ(L().DrawnRect(), Rect(15, 26, 50, 126));
}

TEST_F(QorLabel, CheckBoxTogglesOnAClickInside)
{
    Graphic.PictureSizes["Off.png"] = {12, 12};
    LoadLabel({{"Width", "100"},
               {"Height", "20"},
               {"Picture", "Off.png"},
               {"MouseDownPicture", "On.png"},
               {"Color", "1"},
               {"Caption", "a"},
               {"OnMouseUp", "PlaySound Sound=\"up\";"}},
              "TQorCheckBox");
    Engine.ShowModal("W");
    auto& box = W<TQorCheckBox>("L");
    EXPECT_EQ(box.GetTextAreaWidth(), 88);

    TakeCalls();
    TakeGlyphs();
    box.Draw();
    EXPECT_EQ(TakeDraws(), Strings{"Draw(Off.png,,bmNormal,15,26,255,whole)"});
    EXPECT_EQ(TakeGlyphs(), (std::vector<TGlyph>{{27, 26, 1, 0}}));

    Engine.MouseDown(TMouseButton::mbLeft, ssLeft, 20, 30);
    Engine.MouseUp(TMouseButton::mbLeft, 0, 20, 30);
    EXPECT_TRUE(box.Checked);
    EXPECT_EQ(TakeCalls().back(), "PlaySound(up)");

    // On the right, the box sits at the right edge and the text at the left.
    box.BoxPlace = bpRight;
    box.Draw();
    EXPECT_EQ(TakeDraws(), Strings{"Draw(On.png,,bmNormal,103,26,255,whole)"});
    EXPECT_EQ(TakeGlyphs(), (std::vector<TGlyph>{{15, 26, 1, 0}}));

    // A press that ends outside changes nothing.
    Engine.MouseDown(TMouseButton::mbLeft, ssLeft, 20, 30);
    Engine.MouseUp(TMouseButton::mbLeft, 0, 200, 30);
    EXPECT_TRUE(box.Checked);
}

TEST_F(QorLabel, RadioButtonUnchecksItsGroupInItsWindowOnly)
{
    auto radio = [](const std::string& parent, const std::string& name, const char* group, const char* checked,
                    int top) {
        return Widget("TQorRadioButton", parent, name,
                      {{"Top", std::to_string(top)}, {"Width", "100"}, {"Height", "20"}, {"RadioGroup", group},
                       {"Checked", checked}, {"Visible", "true"}, {"OnMouseUp", "PlaySound Sound=\"" + name + "\";"}});
    };
    Load(Widget("TQorForm", "root", "W", {{"Width", "400"}, {"Height", "300"}}) + radio("W", "R1", "1", "true", 0) +
         radio("W", "R2", "1", "false", 20) + radio("W", "R3", "2", "true", 40) +
         Widget("TQorForm", "root", "W2", {{"Width", "400"}, {"Height", "300"}}) +
         radio("W2", "R4", "1", "true", 0));
    auto checked = [&] {
        std::vector<bool> v;
        for (const char* name : {"R1", "R2", "R3", "R4"})
            v.push_back(W<TQorRadioButton>(name).Checked);
        return v;
    };
    // Loading checks R1, R3 and R4 in turn; each only touches its own window.
    EXPECT_EQ(checked(), (std::vector<bool>{true, false, true, true}));

    Engine.ShowModal("W");
    TakeCalls();
    Engine.MouseDown(TMouseButton::mbLeft, ssLeft, 10, 25);
    Engine.MouseUp(TMouseButton::mbLeft, 0, 10, 25);
    EXPECT_EQ(checked(), (std::vector<bool>{false, true, true, true}));
    EXPECT_EQ(TakeCalls().back(), "PlaySound(R2)");

    // Clicking a checked radio button does nothing.
    Engine.MouseDown(TMouseButton::mbLeft, ssLeft, 10, 25);
    Engine.MouseUp(TMouseButton::mbLeft, 0, 10, 25);
    EXPECT_EQ(checked(), (std::vector<bool>{false, true, true, true}));
    for (const std::string& call : TakeCalls())
        EXPECT_NE(call, "PlaySound(R2)");
}

TEST_F(QorLabel, CheckedRadioButtonDrawsItsBoxAndTextInTheCheckedColour)
{
    Graphic.PictureSizes["Off.png"] = {12, 12};
    LoadLabel({{"Width", "100"},
               {"Height", "20"},
               {"Picture", "Off.png"},
               {"MouseDownPicture", "On.png"},
               {"Color", "1"},
               {"CheckedColor", "7"},
               {"Checked", "true"},
               {"Caption", "a"}},
              "TQorRadioButton");
    TakeCalls();
    L().Draw();
    EXPECT_EQ(TakeDraws(), Strings{"Draw(On.png,,bmNormal,15,26,255,whole)"});
    EXPECT_EQ(TakeGlyphs(), (std::vector<TGlyph>{{27, 26, 7, 0}}));
    EXPECT_EQ(L().Lines[0].ExtraColor, 7u);
}

TEST_F(QorLabel, CloneCopiesTheTextSettings)
{
    Load(Widget("TQorForm", "root", "W") + Widget("TQorForm", "root", "W2") +
         Widget("TQorLabel", "W", "L",
                {{"Width", "60"},
                 {"Height", "100"},
                 {"Color", "3"},
                 {"LineSpace", "2"},
                 {"Floating", "true"},
                 {"CharShiftAngle", "10"},
                 {"MouseDownBumpMapPicture", "Down.png"},
                 {"Caption", "Hello world"}}));
    W<TQorForm>("W2").Assign(W("W"));
    auto& copy = W<TQorLabel>("W2L");
    EXPECT_EQ(copy.Caption, u"Hello world");
    ASSERT_EQ(copy.Lines.size(), 2u);
    EXPECT_EQ(copy.Lines[1].Y, 18);
    EXPECT_EQ(copy.Color, 3);
    EXPECT_FALSE(copy.Floating);
    EXPECT_EQ(copy.CharShiftAngle, 0);
    EXPECT_EQ(copy.MouseDownBumpMapPicture, "");
}

TEST_F(QorLabel, PictureNames)
{
    LoadLabel({{"Picture", "N.png"}, {"MouseDownPicture", "D.png"}});
    EXPECT_EQ(L().GetPictureNames(), "N.png\r\nD.png");
}

} // namespace
