#include "interface/QorFont.h"
#include "interface/QorFontEngine.h"

#include "RecordingGraphic.h"
#include "foundation/MemoryStream.h"

#include <gtest/gtest.h>

namespace {

class QorFontTest : public ::testing::Test {
protected:
    QorFontTest()
    {
        graphic.Batch = &engine.Batch;
        graphic.PictureSizes["F.png"] = {100, 20};
        engine.Graphic = &graphic;
    }

    // A font "F" of the engine with the given metrics, height 12, picture F.png.
    TQorFont& Font(const std::string& metrics)
    {
        TMemoryStream stream("<Font><Name>F</Name><Height>12</Height><Picture>F.png</Picture><Metrics>" + metrics +
                             "</Metrics></Font>");
        engine.LoadFontFromStream(stream);
        return *engine.FindFont("F");
    }

    TQorFontEngine engine;
    TRecordingGraphic graphic;
};

const char* const AB = "65:0:0:1:10:2,66:10:0:0:8:1";

struct Item {
    TRect rect;
    int32_t x, y;
};

void ExpectItems(const TCharsRects& batch, const std::vector<Item>& want, uint32_t color, uint8_t alpha)
{
    ASSERT_EQ(batch.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE("item " + std::to_string(i));
        EXPECT_EQ(batch[i].Rect, want[i].rect);
        EXPECT_EQ(batch[i].X, want[i].x);
        EXPECT_EQ(batch[i].Y, want[i].y);
        EXPECT_EQ(batch[i].Color, color);
        EXPECT_EQ(batch[i].Alpha, alpha);
    }
}

} // namespace

TEST_F(QorFontTest, MetricsGiveGlyphsAndWidths)
{
    TQorFont& f = Font(AB);
    ASSERT_EQ(f.Descs.size(), 2u);
    EXPECT_EQ(f.Descs[0].Code, 65);
    EXPECT_EQ(f.Descs[1].X, 10);
    EXPECT_EQ(f.Descs[1].Width, 8);
    EXPECT_EQ(f.TextWidth(u"AB"), 13 + 9);
    EXPECT_EQ(f.TextWidth(u"AC"), 26); // C is drawn as A
    EXPECT_EQ(f.TextWidth(u" A "), 39); // blanks count, nothing is trimmed
    EXPECT_EQ(f.TextWidth(u""), 0);
    EXPECT_EQ(f.CharDesc(u'B'), &f.Descs[1]);
    EXPECT_EQ(f.CharDesc(u'\xffff'), &f.Descs[0]);
}

TEST_F(QorFontTest, MetricsFieldsTable)
{
    struct Case {
        const char* metrics;
        TCharDesc first;
        size_t count;
    } cases[] = {
        {"65:1:2:3:4:5:99:100", {65, 1, 2, 3, 4, 5}, 1}, // fields after the sixth are dropped
        {"65:1", {65, 1, 0, 0, 0, 0}, 1},               // missing fields stay 0
        {"65601:0:0:0:4:0", {65, 0, 0, 0, 4, 0}, 1},    // the code is kept in 16 bits
        {" 65 : -3 :0:0:4:0,66", {65, -3, 0, 0, 4, 0}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.metrics);
        TQorFont f;
        f.SetMetrics(c.metrics);
        ASSERT_EQ(f.Descs.size(), c.count);
        const TCharDesc& d = f.Descs[0];
        EXPECT_EQ(d.Code, c.first.Code);
        EXPECT_EQ(d.X, c.first.X);
        EXPECT_EQ(d.Y, c.first.Y);
        EXPECT_EQ(d.Before, c.first.Before);
        EXPECT_EQ(d.Width, c.first.Width);
        EXPECT_EQ(d.After, c.first.After);
    }

    // The later of two entries for one code wins; the map points at it.
    TQorFont f;
    f.SetMetrics("65:0:0:0:4:0,66:0:0:0:5:0,65:0:0:0:6:0");
    EXPECT_EQ(f.CharMap[65], 2);
    EXPECT_EQ(f.TextWidth(u"A"), 6);
    // New metrics replace the old ones, map included.
    f.SetMetrics("66:0:0:0:7:0");
    EXPECT_EQ(f.CharMap[65], 0);
    EXPECT_EQ(f.TextWidth(u"A"), 7);
}

TEST_F(QorFontTest, BadMetricsRaiseAndKeepTheGlyphsBefore)
{
    struct Case {
        const char* metrics;
        const char* message;
        size_t kept;
    } cases[] = {
        {"65:0:0:1:10:2,", "'' is not a valid integer value", 1},
        {"65:0:0:1:x:2,66:0:0:0:1:0", "'x' is not a valid integer value", 0},
        {"65:0:0:1:10:2,66:$A", "'$A' is not a valid integer value", 1},
        {"65:0:0:1:4294967296:2", "'4294967296' is not a valid integer value", 0},
        {"", "'' is not a valid integer value", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.metrics);
        TQorFont f;
        try {
            f.SetMetrics(c.metrics);
            ADD_FAILURE() << "no error";
        } catch (const StandardException& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
        EXPECT_EQ(f.Descs.size(), c.kept);
        EXPECT_EQ(f.CharMap[66], 0);
        // Whatever is left draws and measures without reaching past the glyphs.
        EXPECT_EQ(f.TextWidth(u"AB"), c.kept ? 26 : 0);
    }
}

TEST_F(QorFontTest, TextOutFillsOneBatch)
{
    TQorFont& f = Font(AB);
    f.TextOut(5, 7, 0x00FF8040, 200, u"AB");
    ASSERT_EQ(graphic.Calls, (std::vector<std::string>{"ExtDraw(F.png,2)"}));
    // A glyph of width 10 at x 0 spans columns 0 to 9 and rows 0 to Height - 1.
    ExpectItems(graphic.Batches[0], {{{0, 0, 9, 11}, 6, 7}, {{10, 0, 17, 11}, 18, 7}}, 0x00FF8040, 200);
    // The pen ends at x + TextWidth: the next glyph would go to 5 + 22.
    graphic.Batches.clear();
    f.TextOut(5, 7, 1, 255, u"ABA");
    EXPECT_EQ(graphic.Batches[0][2].X, 5 + 22 + 1);
}

TEST_F(QorFontTest, BlanksOnlyDrawNothingButCountInsideText)
{
    TQorFont& f = Font(AB);
    f.TextOut(0, 0, 0, 255, u"   ");
    f.TextOut(0, 0, 0, 255, u"\t\r\n \x01");
    f.TextOut(0, 0, 0, 255, u"");
    EXPECT_TRUE(graphic.Calls.empty());
    f.TextOut(0, 0, 0, 255, u" A ");
    ASSERT_EQ(graphic.Calls, (std::vector<std::string>{"ExtDraw(F.png,3)"}));
    // The blank is not described, so it is drawn as A and takes A's advance.
    ExpectItems(graphic.Batches[0], {{{0, 0, 9, 11}, 1, 0}, {{0, 0, 9, 11}, 14, 0}, {{0, 0, 9, 11}, 27, 0}}, 0, 255);
}

TEST_F(QorFontTest, LongTextGoesInSeveralBatches)
{
    TQorFont& f = Font("65:0:0:0:1:0");
    std::u16string text(2 * CharsRectsCount + 5, u'A');
    f.TextOut(0, 0, 0, 255, text);
    ASSERT_EQ(graphic.Calls, (std::vector<std::string>{"ExtDraw(F.png,3000)", "ExtDraw(F.png,3000)",
                                                       "ExtDraw(F.png,5)"}));
    EXPECT_EQ(graphic.Batches[1].front().X, CharsRectsCount);
    EXPECT_EQ(graphic.Batches[2].back().X, 2 * CharsRectsCount + 4);
    EXPECT_EQ(engine.Batch.size(), size_t(CharsRectsCount));
}

TEST_F(QorFontTest, GlyphRectanglesAreCutToThePicture)
{
    // Picture 100 x 20, Height 12: a glyph reaching past the right edge, one
    // below the bottom, one left of and above the picture, one outside.
    TQorFont& f = Font("65:95:0:0:10:0,66:0:15:0:4:0,67:-2:-3:0:6:0,68:200:0:0:4:0");
    f.TextOut(10, 50, 0, 255, u"ABCD");
    ASSERT_EQ(graphic.Calls, (std::vector<std::string>{"ExtDraw(F.png,3)"}));
    ExpectItems(graphic.Batches[0], {{{95, 0, 99, 11}, 10, 50}, {{0, 15, 3, 19}, 20, 50}, {{0, 0, 3, 8}, 26, 53}}, 0,
                255);
    // A picture that is not loaded draws nothing.
    graphic.Calls.clear();
    f.Picture = "Missing.png";
    f.TextOut(10, 50, 0, 255, u"AB");
    EXPECT_TRUE(graphic.Calls.empty());
}

TEST_F(QorFontTest, FontWithoutGlyphsOrGraphicDrawsNothing)
{
    TMemoryStream stream("<Font><Name>Empty</Name><Height>12</Height><Picture>F.png</Picture></Font>");
    engine.LoadFontFromStream(stream);
    TQorFont& empty = *engine.FindFont("Empty");
    empty.TextOut(0, 0, 0, 255, u"AB");
    EXPECT_EQ(empty.TextWidth(u"AB"), 0);
    EXPECT_TRUE(graphic.Calls.empty());

    TQorFont& f = Font(AB);
    engine.Graphic = nullptr;
    f.TextOut(0, 0, 0, 255, u"AB");
    // A font outside any font engine has no batch to draw with.
    TQorFont loose;
    loose.SetMetrics(AB);
    loose.TextOut(0, 0, 0, 255, u"AB");
    EXPECT_EQ(loose.TextWidth(u"AB"), 22);
    EXPECT_TRUE(graphic.Calls.empty());
}

TEST_F(QorFontTest, PublishedPropertiesInOrderAndAnyFileOrder)
{
    std::vector<std::string> names;
    for (const TQorPropInfo& p : TQorFont::StaticClass().Properties())
        names.push_back(p.Name);
    EXPECT_EQ(names, (std::vector<std::string>{"ParentName", "Name", "Tag", "Height", "Picture", "Metrics"}));

    TMemoryStream stream("<?xml version=\"1.0\"?>\r\n<Any><metrics>65:0:0:1:10:2</metrics><Picture>F.png</Picture>"
                         "<height>9</height><Name>Late</Name><Tag>3</Tag></Any>");
    engine.LoadFontFromStream(stream);
    TQorFont& late = *engine.FindFont("Late");
    TQorFont& early = Font("65:0:0:1:10:2");
    EXPECT_EQ(late.Height, 9);
    EXPECT_EQ(late.Tag, 3);
    EXPECT_EQ(late.Picture, early.Picture);
    EXPECT_EQ(late.TextWidth(u"AZ"), early.TextWidth(u"AZ"));
    late.TextOut(0, 0, 0, 255, u"A");
    EXPECT_EQ(graphic.Batches[0][0].Rect, (TRect{0, 0, 9, 8}));

    EXPECT_TRUE(engine.SetProperty("Late", "Height", "14"));
    EXPECT_EQ(late.Height, 14);
    EXPECT_EQ(engine.GetProperty("Late", "Picture"), TQorVariant("F.png"));
    EXPECT_THROW(engine.GetProperty("Late", "Metrics"), EPropertyError);
}

TEST_F(QorFontTest, FontFileErrors)
{
    TMemoryStream nothing("  ");
    try {
        engine.LoadFontFromStream(nothing);
        ADD_FAILURE() << "no error";
    } catch (const StandardException& e) {
        EXPECT_STREQ(e.what(), "List index out of bounds (0)");
    }
    EXPECT_EQ(engine.Count(), 0);

    // An unknown property raises; the font stays with what was set before it.
    TMemoryStream unknown("<Font><Name>U</Name><Height>5</Height><Colour>1</Colour><Picture>x</Picture></Font>");
    EXPECT_THROW(engine.LoadFontFromStream(unknown), EPropertyError);
    ASSERT_NE(engine.FindFont("U"), nullptr);
    EXPECT_EQ(engine.FindFont("U")->Height, 5);
    EXPECT_EQ(engine.FindFont("U")->Picture, "");

    // A name another font has is refused without an error: the font is unnamed.
    TMemoryStream twin("<Font><Name>U</Name><Height>7</Height></Font>");
    engine.LoadFontFromStream(twin);
    EXPECT_EQ(engine.Count(), 2);
    EXPECT_EQ(engine.Items()[1]->GetName(), "");
    EXPECT_EQ(engine.FindFont("U")->Height, 5);
}

TEST_F(QorFontTest, FontsAreCreatableByClassName)
{
    EXPECT_EQ(QorClassReg().FindClass("TQorFont"), &TQorFont::StaticClass());
    int i = engine.CreateObject("ByName", "", "TQorFont");
    ASSERT_GE(i, 0);
    EXPECT_EQ(engine.FindFont("ByName")->GetEngine(), &engine);
    EXPECT_EQ(TQorFont::CountChar("a,b,,c", ','), 3);
    EXPECT_EQ(TQorFont::CountChar("", ','), 0);
}
