/*
 * Checks how interface widgets take their properties, place and size themselves, track changes,
 * draw, and handle tab order and focus. Most tests load a window "W" with its widgets through a
 * fixture, change them by setter or by property name, and then compare fields or the drawing calls
 * that the graphic wrote down. Those calls pile up, so a test empties the list before the drawing
 * it wants to compare. Left and Top count from the parent, while AbsLeft, AbsTop and the
 * rectangles count from the screen, which is why the window stands at (10, 20) in many of the
 * expected numbers.
 */
#include "interface/QorWidget.h"

#include "InterfaceFixture.h"
#include "interface/QorForm.h"

#include <gtest/gtest.h>

namespace {

class QorWidget : public TInterfaceFixture {
protected:
    // A 301 x 201 window at (10, 20) holding a 100 x 50 widget "B".
    void LoadWindowWithWidget(const TProps& widgetProps, const std::string& cls = "TTestButton")
    {
        // The odd window size makes centring leave a remainder, so the expected values also pin
        // down the rounding.
        Load(Widget("TQorForm", "root", "W", {{"Left", "10"}, {"Top", "20"}, {"Width", "301"}, {"Height", "201"}}) +
             Widget(cls, "W", "B", widgetProps));
    }
};

// Compares the names position by position, so the order of the properties is fixed along with
// their spelling; a new property must be added here at its place.
TEST_F(QorWidget, PublishesItsPropertiesByTheirNames)
{
    const char* names[] = {"ParentName",     "Name",          "Tag",          "Style",        "Left",
                           "Top",            "AutoSize",      "BumpMapPicture", "BlendingMode", "Picture",
                           "PictureHAlign",  "PictureVAlign", "PictureAlpha", "Width",        "Height",
                           "HAlign",         "VAlign",        "ShiftLeft",    "ShiftTop",     "Visible",
                           "OnKeyDown",      "OnKeyPress",    "OnKeyUp",      "OnMouseDown",  "OnMouseMove",
                           "OnMouseUp",      "OnMouseWheel",  "SoundKeyDown", "SoundKeyPress", "SoundKeyUp",
                           "SoundMouseDown", "SoundMouseMove", "SoundMouseUp", "SoundMouseWheel"};
    const auto& props = TQorInterfaceObject::StaticClass().Properties();
    // Must stop the test on a mismatch, because the loop below indexes the array by the property
    // count.
    ASSERT_EQ(props.size(), std::size(names));
    for (size_t i = 0; i < props.size(); ++i)
        EXPECT_EQ(props[i].Name, names[i]);
    const auto& bar = TQorProgressBar::StaticClass().Properties();
    std::vector<std::string> added;
    // A derived class lists the inherited properties first, so the entries past the base class's
    // count are the ones it added itself.
    for (size_t i = props.size(); i < bar.size(); ++i)
        added.push_back(bar[i].Name);
    EXPECT_EQ(added, (std::vector<std::string>{"BarPicture", "BarShiftLeft", "BarShiftTop", "Min", "Max", "Position",
                                               "StepWidth"}));

    TQorProgressBar fresh;
    EXPECT_EQ(fresh.PictureAlpha, 255);
    EXPECT_FALSE(fresh.Visible);
    EXPECT_EQ(fresh.Max, 0);
}

// Each case lists its properties in the order they are written, and that order matters: size comes
// first, and the last case writes Left after HAlign to show that the write is dropped. Centring
// halves the free space and rounds down before adding the shift: (301 - 100) / 2 = 100, plus 5
// gives 105. Right alignment gives 301 - 100 - 3 = 198.
TEST_F(QorWidget, AlignmentPlacesTheWidgetInItsParent)
{
    struct Case {
        TProps props;
        int32_t left, top, width, height;
    } cases[] = {
        {{{"Width", "100"}, {"Height", "50"}, {"ShiftLeft", "5"}, {"HAlign", "haCenter"}}, 105, 0, 100, 50},
        {{{"Width", "100"}, {"Height", "50"}, {"ShiftLeft", "-3"}, {"HAlign", "haRight"}}, 198, 0, 100, 50},
        {{{"Width", "100"}, {"Height", "50"}, {"ShiftLeft", "7"}, {"HAlign", "haLeft"}}, 7, 0, 100, 50},
        {{{"Width", "100"}, {"Height", "50"}, {"Left", "40"}, {"HAlign", "haJustify"}}, 0, 0, 301, 50},
        {{{"Width", "100"}, {"Height", "50"}, {"ShiftTop", "2"}, {"VAlign", "vaCenter"}}, 0, 77, 100, 50},
        {{{"Width", "100"}, {"Height", "50"}, {"VAlign", "vaBottom"}}, 0, 151, 100, 50},
        {{{"Width", "100"}, {"Height", "50"}, {"VAlign", "vaJustify"}}, 0, 0, 100, 201},
        // Left written while centred is ignored.
        {{{"Width", "100"}, {"Height", "50"}, {"HAlign", "haCenter"}, {"Left", "3"}}, 100, 0, 100, 50},
    };
    for (const Case& c : cases) {
        // Every case loads the same names "W" and "B" again, so the previous window has to go
        // first.
        Engine.Clear();
        LoadWindowWithWidget(c.props);
        const TQorInterfaceObject& b = W("B");
        EXPECT_EQ(b.Left, c.left) << c.props.back().first;
        EXPECT_EQ(b.Top, c.top) << c.props.back().first;
        EXPECT_EQ(b.Width, c.width) << c.props.back().first;
        EXPECT_EQ(b.Height, c.height) << c.props.back().first;
        // The window's own corner at (10, 20) is added to the position inside it.
        EXPECT_EQ(b.AbsLeft, 10 + c.left);
        EXPECT_EQ(b.AbsTop, 20 + c.top);
    }
}

TEST_F(QorWidget, AWindowAlignsOnTheScreen)
{
    // Set before loading, so that the alignment already sees this width: (1024 - 200) / 2 = 412.
    Graphic.ScreenWidth = 1024;
    Load(Widget("TQorForm", "root", "W", {{"Width", "200"}, {"HAlign", "haCenter"}}));
    EXPECT_EQ(W("W").Left, 412);
    EXPECT_EQ(W("W").AbsLeft, 412);
}

TEST_F(QorWidget, AutoSizeFromThePicture)
{
    // The size must be known before the widget loads, as the automatic size is taken from it.
    Graphic.PictureSizes["Btn.png"] = {40, 20};
    LoadWindowWithWidget({{"AutoSize", "asPicture"}, {"Picture", "Btn.png"}, {"HAlign", "haJustify"},
                          {"Width", "300"}, {"Height", "1"}});
    TQorInterfaceObject& b = W("B");
    // Justification and size writes leave a widget sized by its picture alone.
    EXPECT_EQ(b.Width, 40);
    EXPECT_EQ(b.Height, 20);
    EXPECT_EQ(b.Left, 0);
    EXPECT_EQ(b.PictureWidth, 40);

    // A picture that is not loaded leaves size and offsets as they were.
    b.SetPictureHAlign(phaRight);
    // The missing picture reports 0 x 0. Had the right-aligned offset been worked out again with
    // that width, PictureLeft would be 40 - 0 = 40 instead of 0.
    b.SetPicture("Missing.png");
    EXPECT_EQ(b.Width, 40);
    EXPECT_EQ(b.Height, 20);
    EXPECT_EQ(b.PictureLeft, 0);
    EXPECT_EQ(b.PictureWidth, 0);

    // Switching to the picture's size records the area the widget covered
    // before, so that the part it leaves is redrawn.
    Engine.Clear();
    LoadWindowWithWidget({{"Picture", "Btn.png"}, {"Width", "100"}, {"Height", "50"}});
    TQorInterfaceObject& c = W("B");
    c.SetAutoSize(asPicture);
    // The corner stays and the picture's 40 x 20 is added: 10 + 40 = 50 and 20 + 20 = 40. OldRect
    // below still spans the former 100 x 50.
    EXPECT_EQ(c.BoundsRect(), Rect(10, 20, 50, 40));
    EXPECT_TRUE(c.Changed);
    EXPECT_EQ(c.OldRect, Rect(10, 20, 110, 70));
}

TEST_F(QorWidget, PictureAlignmentInsideTheWidget)
{
    // With a 10 x 6 picture in a 101 x 51 widget, centring gives (101 - 10) / 2 = 45 after
    // rounding down and the bottom gives 51 - 6 = 45. The second pair is 101 - 10 = 91 and (51 -
    // 6) / 2 = 22.
    Graphic.PictureSizes["Icon.png"] = {10, 6};
    LoadWindowWithWidget({{"Width", "101"}, {"Height", "51"}, {"Picture", "Icon.png"}, {"PictureHAlign", "phaCenter"},
                          {"PictureVAlign", "pvaBottom"}});
    TQorInterfaceObject& b = W("B");
    EXPECT_EQ(b.PictureLeft, 45);
    EXPECT_EQ(b.PictureTop, 45);
    b.SetPictureHAlign(phaRight);
    b.SetPictureVAlign(pvaCenter);
    EXPECT_EQ(b.PictureLeft, 91);
    EXPECT_EQ(b.PictureTop, 22);

    Engine.ShowModal("W");
    // Throws away what was recorded so far, so that only the widget's own drawing is compared.
    TakeCalls();
    b.SetVisible(true);
    b.Draw();
    // The picture's offset is added to the widget's screen position: 10 + 91 = 101 and 20 + 22 =
    // 42.
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"Draw(Icon.png,,bmNormal,101,42,255,whole)"}));
}

TEST_F(QorWidget, ChangeTrackingKeepsTheRectangleOfTheLastFrame)
{
    LoadWindowWithWidget({{"Width", "100"}, {"Height", "50"}});
    TQorInterfaceObject& b = W("B");
    EXPECT_FALSE(b.Changed); // loading clears it
    // Two changes in a row: OldRect must keep the area from before the first one, since that is
    // what the last frame showed, and not the state between the two.
    b.SetLeft(30);
    b.SetWidth(60);
    EXPECT_TRUE(b.Changed);
    EXPECT_EQ(b.OldRect, Rect(10, 20, 110, 70));
    EXPECT_EQ(b.BoundsRect(), Rect(40, 20, 100, 70));

    // Writes that are ignored record nothing.
    Engine.ClearChanges();
    b.SetHAlign(haCenter);
    // Drops the change that the centring itself recorded. The widget now stands at Left 100, so a
    // write of 0 that took effect would show up as a change.
    Engine.ClearChanges();
    b.SetLeft(0);
    EXPECT_FALSE(b.Changed);
}

// The widget covers x from 10 to 109 and y from 20 to 69 in screen coordinates, so neighbours that
// touch never both contain the same point.
TEST_F(QorWidget, PointInsideExcludesRightAndBottomEdges)
{
    LoadWindowWithWidget({{"Width", "100"}, {"Height", "50"}});
    const TQorInterfaceObject& b = W("B");
    EXPECT_TRUE(b.PointInside(10, 20));
    EXPECT_TRUE(b.PointInside(109, 69));
    EXPECT_FALSE(b.PointInside(110, 20));
    EXPECT_FALSE(b.PointInside(10, 70));
    EXPECT_FALSE(b.PointInside(9, 20));
}

// Style, bump map and blending mode stay at the target's defaults, while position, size, scripts,
// sounds, visibility and Tag come across. The target is not marked as changed either.
TEST_F(QorWidget, AssignCopiesTheSettingsButNotTheLook)
{
    TQorInterfaceObject src, dst;
    SetPropValue(src, "Left", "5");
    SetPropValue(src, "Width", "40");
    SetPropValue(src, "Style", "fancy");
    SetPropValue(src, "BumpMapPicture", "Bump.png");
    SetPropValue(src, "BlendingMode", "bmAddBlend");
    SetPropValue(src, "OnMouseUp", "HideModal;");
    SetPropValue(src, "SoundMouseWheel", "Tick.ogg");
    SetPropValue(src, "Visible", "true");
    src.Tag = 7;
    dst.Assign(src);
    EXPECT_EQ(dst.Left, 5);
    EXPECT_EQ(dst.Width, 40);
    EXPECT_EQ(dst.OnMouseUp, "HideModal;");
    EXPECT_EQ(dst.SoundMouseWheel, "Tick.ogg");
    EXPECT_TRUE(dst.Visible);
    EXPECT_EQ(dst.Tag, 7);
    EXPECT_EQ(dst.Style, "");
    EXPECT_EQ(dst.BumpMapPicture, "");
    EXPECT_EQ(dst.CurrentBumpMap, "");
    EXPECT_EQ(dst.BlendingMode, bmNormal);
    EXPECT_FALSE(dst.Changed);
}

TEST_F(QorWidget, ProgressBarDrawsItsSteps)
{
    Load(Widget("TQorForm", "root", "W", {{"Width", "800"}, {"Height", "600"}}) +
         Widget("TQorProgressBar", "W", "PB",
                {{"Left", "10"}, {"Top", "20"}, {"Width", "100"}, {"Picture", "Bar.png"}, {"BarPicture", "Step.png"},
                 {"StepWidth", "10"}, {"BarShiftTop", "3"}}));
    auto& pb = W<TQorProgressBar>("PB");
    EXPECT_EQ(pb.StepCount(), 0); // Max equals Min right after creation
    SetPropValue(pb, "Max", "100");
    struct {
        int32_t position, steps;
    } cases[] = {{50, 5}, {100, 10}, {0, 0}, {-20, -2}, {25, 2}, {35, 4}};
    for (auto c : cases) {
        pb.SetPosition(c.position);
        EXPECT_EQ(pb.StepCount(), c.steps) << c.position; // 2.5 and 3.5 round to even
    }
    // Two steps: the first lies at the bar's left edge, the next one StepWidth further on, and
    // both are moved down by BarShiftTop, 20 + 3 = 23.
    pb.SetPosition(20);
    TakeCalls();
    pb.Draw();
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"Draw(Bar.png,,bmNormal,10,20,255,whole)",
                                                     "Draw(Step.png,,bmNormal,10,23,255,whole)",
                                                     "Draw(Step.png,,bmNormal,20,23,255,whole)"}));
}

// Drawing has to end at the edge of the screen and not after StepCount rounds, which here would be
// more than two thousand million.
TEST_F(QorWidget, ProgressBarFarBeyondItsMaximumStopsAtTheScreenEdge)
{
    TQorProgressBar pb;
    pb.SetEngine(&Engine);
    pb.Width = 800;
    pb.StepWidth = 1;
    pb.Max = 1;
    pb.BarPicture = "Step.png";
    pb.Position = 2000000000;
    // The count would be 2000000000 x 800, far beyond 32 bits, and is held at the largest int32_t.
    EXPECT_EQ(pb.StepCount(), 2147483647);
    pb.Draw();
    // One step per pixel from x = 0 to 799. The check must stop the test on failure, because
    // back() needs a list that is not empty.
    ASSERT_EQ(Graphic.Calls.size(), 800u);
    EXPECT_EQ(Graphic.Calls.back(), "Draw(Step.png,,bmNormal,799,0,255,whole)");

    // Leftwards steps from the right end of the screen.
    Graphic.Calls.clear();
    Graphic.PictureSizes["Step.png"] = {4, 4};
    pb.StepWidth = -100;
    pb.AbsLeft = 750;
    pb.Position = -1; // with Min 0 and Max 1: 1000 steps leftwards
    pb.Width = 100000;
    pb.Draw();
    // The next step would start at x = -50 and, being 4 pixels wide, end left of the screen.
    ASSERT_EQ(Graphic.Calls.size(), 8u); // x = 750, 650, ..., 50
    EXPECT_EQ(Graphic.Calls.back(), "Draw(Step.png,,bmNormal,50,0,255,whole)");
}

// Three focusable widgets stand side by side with gaps of 10 pixels, so that a point belongs to
// one of them at most.
class QorFocusedObject : public TInterfaceFixture {
protected:
    void SetUp() override
    {
        Load(Widget("TQorForm", "root", "W", {{"Width", "800"}, {"Height", "600"}}) +
             Widget("TTestFocusable", "W", "A", {{"TabOrder", "0"}, {"Width", "10"}, {"Height", "10"}}) +
             Widget("TTestFocusable", "W", "B", {{"TabOrder", "1"}, {"Left", "20"}, {"Width", "10"}, {"Height", "10"}}) +
             Widget("TTestFocusable", "W", "C", {{"TabOrder", "2"}, {"Left", "40"}, {"Width", "10"}, {"Height", "10"}}));
    }
    // Gives the tab list in its own order together with each stored TabOrder, so a test notices
    // when position and number drift apart.
    std::vector<std::string> TabNames()
    {
        std::vector<std::string> names;
        for (auto* entry : W<TQorForm>("W").TabList)
            names.push_back(entry->GetName() + "=" + std::to_string(entry->TabOrder));
        return names;
    }
};

// Values outside the list are brought to its nearest end: 99 becomes 2 and -5 becomes 0. The other
// widgets close the gap and are renumbered from 0.
TEST_F(QorFocusedObject, TabOrderMovesTheWidgetInItsWindow)
{
    EXPECT_EQ(TabNames(), (std::vector<std::string>{"A=0", "B=1", "C=2"}));
    SetPropValue(W("A"), "TabOrder", "99");
    EXPECT_EQ(TabNames(), (std::vector<std::string>{"B=0", "C=1", "A=2"}));
    SetPropValue(W("A"), "TabOrder", "-5");
    EXPECT_EQ(TabNames(), (std::vector<std::string>{"A=0", "B=1", "C=2"}));
    SetPropValue(W("C"), "TabOrder", "1");
    EXPECT_EQ(TabNames(), (std::vector<std::string>{"A=0", "C=1", "B=2"}));

    // Outside a window, or in none of its tab lists, the value is kept.
    TTestFocusable loose;
    loose.SetEngine(&Engine);
    loose.SetTabOrder(4);
    EXPECT_EQ(loose.TabOrder, 4);
}

TEST_F(QorFocusedObject, APressInsideTakesTheFocus)
{
    W<TQorFocusedObject>("A").SetFocused(true);
    // Clears what focusing "A" recorded, so that Changed on "B" can come from the press alone.
    Engine.ClearChanges();
    auto& b = W<TQorFocusedObject>("B");
    // The right button takes the focus as well; x = 25 lies within the 20 to 29 that "B" covers.
    b.MouseDown(TMouseButton::mbRight, 0, 25, 5);
    EXPECT_TRUE(b.Focused);
    EXPECT_TRUE(b.Pressed);
    EXPECT_TRUE(b.Changed);
    EXPECT_FALSE(W<TQorFocusedObject>("A").Focused);

    b.MouseDown(TMouseButton::mbLeft, 0, 0, 0);
    EXPECT_FALSE(b.Pressed);
    EXPECT_TRUE(b.Focused); // a press outside leaves the focus where it is
}

TEST_F(QorFocusedObject, TheOnlyFocusableWidgetTakesTheFocusQuietly)
{
    // SetUp has already loaded three focusable widgets, and this test needs a window with just
    // one.
    Engine.Clear();
    Load(Widget("TQorForm", "root", "W", {{"Width", "800"}, {"Height", "600"}}) +
         Widget("TTestFocusable", "W", "A", {{"Width", "10"}, {"Height", "10"}}));
    auto& a = W<TQorFocusedObject>("A");
    a.MouseDown(TMouseButton::mbLeft, 0, 5, 5);
    EXPECT_TRUE(a.Focused);
    EXPECT_FALSE(a.Changed);
}

} // namespace
