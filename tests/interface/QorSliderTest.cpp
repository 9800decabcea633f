/*
 * Loads a window with one slider from widget text, drives it through property assignments and
 * mouse events, and compares its position, the recorded picture drawings and the scripts it
 * queues. The load helpers place the slider at fixed coordinates, so expected pixels can be worked
 * out by hand from picture sizes and margins. Most tests call the slider's mouse methods directly,
 * which leaves its scripts in the queue to be counted; one goes through the engine, where the
 * script has run by the time the call returns. Recorded calls pile up until they are taken, so the
 * helpers empty the record before anything is measured.
 */
#include "interface/QorSlider.h"

#include "InterfaceFixture.h"
#include "QueuedScripts.h"
#include "interface/QorForm.h"

#include <gtest/gtest.h>

namespace {

using TStrings = std::vector<std::string>;

// A 400 x 300 window at (10, 20) holding slider "S" at (50, 30), so the
// slider's screen position is (60, 50). Track 200 x 20, bar 20 x 10, end
// buttons 16 x 16.
class QorSlider : public TInterfaceFixture {
protected:
    // The sizes have to be known before a slider is loaded: the end buttons get their width and
    // height from their pictures, and the bar's travel depends on the length of its picture.
    QorSlider()
    {
        Graphic.PictureSizes["track.png"] = {200, 20};
        Graphic.PictureSizes["vtrack.png"] = {20, 200};
        Graphic.PictureSizes["bar.png"] = {20, 10};
        Graphic.PictureSizes["barover.png"] = {20, 10};
        Graphic.PictureSizes["up.png"] = {16, 16};
        Graphic.PictureSizes["down.png"] = {16, 16};
    }

    // Taking the calls at the end throws away whatever loading recorded, so a test sees only what
    // it causes itself.
    void LoadSlider(TProps props)
    {
        Load(Widget("TQorForm", "root", "W", {{"Left", "10"}, {"Top", "20"}, {"Width", "400"}, {"Height", "300"}}) +
             Widget("TQorSlider", "W", "S", std::move(props)));
        TakeCalls();
    }

    // Horizontal: track 200 x 20, travel from margin 10, Min 0, Max 10,
    // Position 5, Step 1, BigStep 3: the bar's offset is
    // Round(5 / 10 x (200 - 20 - 20)) + 10 = 90, so it spans x 150..170.
    void LoadHorizontal(TProps extra = {})
    {
        // Max stands before Position on purpose. Position is clamped when it is assigned and Max
        // starts at 0, so in the opposite order the 5 would be cut to 0.
        TProps props = {{"Left", "50"},         {"Top", "30"},           {"Width", "200"},
                        {"Height", "20"},       {"Picture", "track.png"}, {"BarPicture", "bar.png"},
                        {"MouseOverBarPicture", "barover.png"},
                        {"BarShiftLeft", "10"}, {"Max", "10"},           {"Position", "5"},
                        {"Step", "1"},          {"BigStep", "3"},        {"UpPicture", "up.png"},
                        {"DownPicture", "down.png"}};
        // Extras go to the end, so a property named twice ends up with the extra's value. It is
        // applied after the defaults: an extra Max of 0 arrives when Position is already 5 and
        // leaves it there.
        props.insert(props.end(), extra.begin(), extra.end());
        LoadSlider(props);
    }

    // The two margins swap roles here: BarShiftTop 10 is the margin along the travel, while
    // BarShiftLeft 1 only moves the bar sideways across the track.
    void LoadVertical()
    {
        LoadSlider({{"Left", "50"},           {"Top", "30"},          {"Width", "20"},          {"Height", "200"},
                    {"Orientation", "trVertical"}, {"Picture", "vtrack.png"}, {"BarPicture", "bar.png"},
                    {"BarShiftTop", "10"},     {"BarShiftLeft", "1"},  {"Max", "10"},           {"Position", "5"},
                    {"UpPicture", "up.png"},   {"DownPicture", "down.png"}});
    }

    // Looks the slider up by name on each call, so it also finds the new one after Engine.Clear
    // and a second load.
    TQorSlider& S() { return W<TQorSlider>("S"); }

    // The release passes 0 as shift state because no button is held any more. It also ends a drag
    // the press may have started, so that the next click begins afresh.
    void Click(int32_t x, int32_t y, TShiftState shift = ssLeft)
    {
        S().MouseDown(TMouseButton::mbLeft, shift, x, y);
        S().MouseUp(TMouseButton::mbLeft, 0, x, y);
    }

    // Returns the calls of one Draw alone. With all pictures set the order is track, bar, up
    // button, down button, and tests rely on these indexes 0 to 3; a button without a picture
    // drops out and moves the later ones forward.
    TStrings Drawn()
    {
        TakeCalls();
        S().Draw();
        return TakeCalls();
    }
};

TEST_F(QorSlider, PublishesItsPropertiesAfterTheWidgetBase)
{
    const auto& all = TQorSlider::StaticClass().Properties();
    // Inherited properties come first in the list, so their number is the index of the slider's
    // first own property.
    const size_t base = TQorInterfaceObject::StaticClass().Properties().size();
    TStrings added;
    for (size_t i = base; i < all.size(); ++i)
        added.push_back(all[i].Name);
    EXPECT_EQ(added, (TStrings{"LinkedObjectName", "Orientation", "Position", "Max", "Min", "MouseOverBarPicture",
                               "BarPicture", "BarShiftLeft", "BarShiftTop", "Step", "BigStep", "ButtonsSound",
                               "OnChange", "UpPicture", "UpMouseOverPicture", "UpMouseDownPicture", "DownPicture",
                               "DownMouseOverPicture", "DownMouseDownPicture"}));

    LoadSlider({{"UpMouseOverPicture", "a.png"}, {"DownMouseDownPicture", "b.png"}, {"ButtonsSound", "click"}});
    EXPECT_EQ(Prop("S", "Orientation"), "trHorizontal");
    EXPECT_EQ(Prop("S", "UpMouseOverPicture"), "a.png");
    EXPECT_EQ(S().DownButton->MouseDownPicture, "b.png");
    EXPECT_EQ(S().Max, 0);
    EXPECT_EQ(S().Min, 0);
    EXPECT_EQ(S().PictureAlpha, 255);
    // The buttons are the slider's own: the engine does not know them.
    EXPECT_EQ(Engine.Count(), 2);
}

TEST_F(QorSlider, PositionIsClampedAndRunsOnChangeOnlyWhenItChanges)
{
    LoadSlider({{"Max", "10"}, {"OnChange", "SetProp Object=\"W\" Prop=\"Tag\" Value=\"1\";"}});
    Engine.SetProperty("S", "Position", "12");
    EXPECT_EQ(S().Position, 10);
    EXPECT_EQ(QueuedScripts(Engine), (TStrings{"S:SetProp"}));
    Engine.SetProperty("S", "Position", "10");
    EXPECT_EQ(QueuedScripts(Engine).size(), 1u);
    Engine.SetProperty("S", "Position", "-4");
    EXPECT_EQ(S().Position, 0);
    EXPECT_EQ(QueuedScripts(Engine).size(), 2u);

    // Max below Min: Max wins.
    Engine.SetProperty("S", "Min", "5");
    Engine.SetProperty("S", "Max", "3");
    Engine.SetProperty("S", "Position", "0");
    // No value can satisfy Min 5 and Max 3 together. The result fits raising 0 to 5 first and then
    // cutting it to 3.
    EXPECT_EQ(S().Position, 3);

    // The slider learns of a change made while it is drawn unchanged.
    Engine.ClearChanges();
    // Position is already 3, so even an assignment that alters nothing must mark the slider as
    // changed. Without ClearChanges before it, a mark left by the earlier assignments would
    // satisfy the check.
    Engine.SetProperty("S", "Position", "3");
    EXPECT_TRUE(S().Changed);
}

TEST_F(QorSlider, ButtonsSitAtTheEndsOfTheSlider)
{
    LoadHorizontal();
    const TQorLabel& up = *S().UpButton;
    const TQorLabel& down = *S().DownButton;
    EXPECT_EQ(up.Width, 16);
    EXPECT_EQ(up.Height, 16);
    EXPECT_EQ(up.GetEngine(), &Engine);
    EXPECT_EQ(up.GetParent(), nullptr);
    // Buttons are centred across the track: 50 + (20 - 16) / 2 = 52. The down button ends where
    // the slider ends: 60 + 200 - 16 = 244.
    EXPECT_EQ((TPoint{up.AbsLeft, up.AbsTop}), (TPoint{60, 52}));
    EXPECT_EQ((TPoint{down.AbsLeft, down.AbsTop}), (TPoint{244, 52}));

    // A new width moves the down button; so does moving the window, which
    // lays its children out again.
    Engine.SetProperty("S", "Width", "100");
    EXPECT_EQ(down.AbsLeft, 144);
    Engine.SetProperty("W", "Left", "20");
    EXPECT_EQ(up.AbsLeft, 70);
    EXPECT_EQ(down.AbsLeft, 154);
    Engine.SetProperty("S", "PictureAlpha", "90");
    // This repeats the orientation already in force. The alpha is checked only after it, so the
    // test does not promise that PictureAlpha alone reaches the buttons.
    Engine.SetProperty("S", "Orientation", "trHorizontal");
    EXPECT_EQ(up.PictureAlpha, 90);

    // The references up and down belong to the slider removed here, so the checks below fetch the
    // buttons through S() again.
    Engine.Clear();
    LoadVertical();
    EXPECT_EQ((TPoint{S().UpButton->AbsLeft, S().UpButton->AbsTop}), (TPoint{62, 50}));
    EXPECT_EQ((TPoint{S().DownButton->AbsLeft, S().DownButton->AbsTop}), (TPoint{62, 234}));
}

TEST_F(QorSlider, DrawsTrackBarAndButtons)
{
    LoadHorizontal();
    EXPECT_EQ(Drawn(), (TStrings{"Draw(track.png,,bmNormal,60,50,255,whole)", "Draw(bar.png,,bmNormal,150,55,255,whole)",
                                 "Draw(up.png,,bmNormal,60,52,255,whole)", "Draw(down.png,,bmNormal,244,52,255,whole)"}));

    // Max = Min: the bar stays at the very start of the track, not at the margin.
    Engine.SetProperty("S", "Max", "0");
    EXPECT_EQ(S().BarOffset(), 0);
    EXPECT_EQ(Drawn()[1], "Draw(bar.png,,bmNormal,60,55,255,whole)");

    // A button without a picture is not drawn.
    Engine.SetProperty("S", "UpPicture", "");
    EXPECT_EQ(Drawn(), (TStrings{"Draw(track.png,,bmNormal,60,50,255,whole)", "Draw(bar.png,,bmNormal,60,55,255,whole)",
                                 "Draw(down.png,,bmNormal,244,52,255,whole)"}));

    Engine.Clear();
    LoadVertical();
    // Vertical: offset Round(0.5 x (200 - 20 - 10)) + 10 = 95 down the track,
    // centred across it and moved by BarShiftLeft.
    EXPECT_EQ(Drawn(), (TStrings{"Draw(vtrack.png,,bmNormal,60,50,255,whole)", "Draw(bar.png,,bmNormal,61,145,255,whole)",
                                 "Draw(up.png,,bmNormal,62,50,255,whole)", "Draw(down.png,,bmNormal,62,234,255,whole)"}));
}

// The expected values fit a track zone of x 70 to 250, the slider less its margins, overlapped by
// the up button from 60 and the down button from 244. At 72 both the track and the up button
// react: 5 - 3 - 1 = 1. At 60 only the button does: 5 - 1 = 4.
TEST_F(QorSlider, ClicksStepByZone)
{
    struct Case {
        int32_t x;
        int32_t position; // the start position
        int32_t want;
        const char* zone;
    } cases[] = {
        {100, 5, 2, "track before the bar: - BigStep"},
        {200, 5, 8, "track after the bar: + BigStep"},
        {60, 5, 4, "up button: - Step"},
        {255, 5, 6, "down button: + Step"},
        {72, 5, 1, "track and up button: both"},
        {248, 5, 9, "track and down button: both"},
        {150, 5, 5, "the bar's first column starts a drag"},
        {170, 5, 5, "the bar's last column starts a drag"},
        {100, 3, 0, "BigStep 3 from 3, then no further than Min"},
        {259, 10, 10, "no further than Max"},
        {260, 5, 5, "right of the slider"},
    };
    LoadHorizontal();
    for (const Case& c : cases) {
        // Assigned directly, so each case starts from its own position whatever the previous click
        // left behind.
        S().Position = c.position;
        Click(c.x, 60);
        EXPECT_EQ(S().Position, c.want) << c.zone;
    }
    // Without the left button held nothing happens.
    S().Position = 5;
    // Click still names the left button here; the shift state is what decides whether the press
    // counts.
    Click(100, 60, ssRight);
    EXPECT_EQ(S().Position, 5);
    S().MouseDown(TMouseButton::mbLeft, ssLeft, 150, 60);
    EXPECT_TRUE(S().Dragging);
}

TEST_F(QorSlider, AClickLeftOfTheBarWithBigStepFiveFromThreeGivesMin)
{
    LoadHorizontal({{"BigStep", "5"}, {"Position", "3"}});
    // The bar sits at Round(0.3 x 160) + 10 = 58: x 118..138.
    Click(100, 55);
    // 3 - 5 = -2 is clamped to Min.
    EXPECT_EQ(S().Position, 0);
}

TEST_F(QorSlider, AnEmptyUpButtonStillTakesClicksAtTheSlidersEdge)
{
    LoadHorizontal({{"UpPicture", ""}});
    // With width 0 the button still owns column 60, so its hit test counts the right end as
    // inside. Column 61 belongs neither to the button nor to the track zone, and the second click
    // changes nothing.
    EXPECT_EQ(S().UpButton->Width, 0);
    Click(60, 55);
    EXPECT_EQ(S().Position, 4);
    Click(61, 55);
    EXPECT_EQ(S().Position, 4);
}

TEST_F(QorSlider, DraggingCentresTheBarOnThePointerAndSnapsToStep)
{
    LoadHorizontal({{"Step", "2"}});
    S().MouseDown(TMouseButton::mbLeft, ssLeft, 155, 55);
    ASSERT_TRUE(S().Dragging);
    // The bar's centre over the middle of its travel (x 60 + 10 + 10 + 80):
    // value 5, snapped to Round(5 / 2) x 2 = 4.
    S().MouseMove(ssLeft, 160, 55);
    // Round takes 2.5 to its even neighbour 2. Rounding halves up would give 6.
    EXPECT_EQ(S().Position, 4);
    EXPECT_TRUE(S().BarMouseOver);
    // Outside the slider the drag goes on: d = 170 gives Round(10.625) = 11,
    // snapped to 12 and clamped to Max.
    S().MouseMove(ssLeft, 250, 290);
    EXPECT_EQ(S().Position, 10);
    S().MouseMove(ssLeft, 0, 290);
    EXPECT_EQ(S().Position, 0);
    // Without the left button held the move does not drag.
    S().MouseMove(0, 160, 55);
    EXPECT_EQ(S().Position, 0);
    // A release outside the slider ends the drag.
    S().MouseUp(TMouseButton::mbLeft, 0, 300, 290);
    EXPECT_FALSE(S().Dragging);
    S().MouseMove(ssLeft, 160, 55);
    EXPECT_EQ(S().Position, 0);
    // At Position 0 the bar spans x 70 to 90 and the pointer is at 160, so the mouse-over picture
    // does not require the pointer to be on the bar itself. The next move, to y 200 below the
    // slider, brings the normal picture back.
    EXPECT_EQ(Drawn()[1], "Draw(barover.png,,bmNormal,70,55,255,whole)");
    S().MouseMove(0, 160, 200);
    EXPECT_FALSE(S().BarMouseOver);
    EXPECT_EQ(Drawn()[1], "Draw(bar.png,,bmNormal,70,55,255,whole)");
}

TEST_F(QorSlider, ADragDoesNothingWithoutARange)
{
    LoadHorizontal({{"Max", "0"}}); // Position stays 5: Max is not applied to it
    // Without a range the bar sits at offset 0 and spans x 60 to 80, so 65 lies on both the bar
    // and the up button. The bar wins: a drag starts and no step is taken.
    S().MouseDown(TMouseButton::mbLeft, ssLeft, 65, 55);
    ASSERT_TRUE(S().Dragging);
    S().MouseMove(ssLeft, 200, 55);
    EXPECT_EQ(S().Position, 5);
    EXPECT_TRUE(QueuedScripts(Engine).empty());
}

TEST_F(QorSlider, ADragWithoutStepOrTravelNeitherSnapsNorDividesByZero)
{
    // Step 0: the value is taken as it is.
    LoadHorizontal({{"Step", "0"}, {"OnChange", "PlaySound Sound=\"a\";"}});
    S().MouseDown(TMouseButton::mbLeft, ssLeft, 155, 55);
    S().MouseMove(ssLeft, 176, 55); // d = 96: Round(96 / 16) = 6
    EXPECT_EQ(S().Position, 6);

    // A bar as long as its travel: the drag cannot move it.
    Graphic.PictureSizes["bar.png"] = {180, 10};
    // The travel is now 200 - 20 - 180 = 0, which leaves no pixels to convert into a value. The
    // bar spans x 70 to 250, so the press at 200 lands on it.
    S().MouseDown(TMouseButton::mbLeft, ssLeft, 200, 55);
    ASSERT_TRUE(S().Dragging);
    S().MouseMove(ssLeft, 90, 55);
    EXPECT_EQ(S().Position, 6);
}

TEST_F(QorSlider, ButtonsShowTheirMouseOverAndPressedPictures)
{
    LoadHorizontal({{"UpMouseOverPicture", "upover.png"},
                    {"UpMouseDownPicture", "updown.png"},
                    {"DownMouseOverPicture", "downover.png"}});
    S().MouseMove(0, 65, 55);
    EXPECT_EQ(Drawn()[2], "Draw(upover.png,,bmNormal,60,52,255,whole)");
    S().MouseDown(TMouseButton::mbLeft, ssLeft, 65, 55);
    // The press also steps Position and so moves the bar, which is why only the button entries are
    // compared.
    TStrings drawn = Drawn();
    EXPECT_EQ(drawn[2], "Draw(updown.png,,bmNormal,60,52,255,whole)");
    EXPECT_EQ(drawn[3], "Draw(down.png,,bmNormal,244,52,255,whole)");
    S().MouseUp(TMouseButton::mbLeft, 0, 65, 55);
    EXPECT_FALSE(S().UpButton->Pressed);
    EXPECT_EQ(Drawn()[2], "Draw(upover.png,,bmNormal,60,52,255,whole)");
    S().MouseMove(0, 250, 55);
    drawn = Drawn();
    EXPECT_EQ(drawn[2], "Draw(up.png,,bmNormal,60,52,255,whole)");
    EXPECT_EQ(drawn[3], "Draw(downover.png,,bmNormal,244,52,255,whole)");
    // Pressed but moved off: the button shows its normal picture.
    S().MouseDown(TMouseButton::mbLeft, ssLeft, 250, 55);
    S().MouseMove(ssLeft, 65, 55);
    EXPECT_EQ(Drawn()[3], "Draw(down.png,,bmNormal,244,52,255,whole)");
}

TEST_F(QorSlider, ClicksReachTheSliderThroughTheEngine)
{
    LoadHorizontal({{"OnChange", "PlaySound Sound=\"tick\";"}, {"Visible", "true"}});
    Engine.ShowModal("W");
    Engine.MouseDown(TMouseButton::mbLeft, ssLeft, 200, 55);
    EXPECT_EQ(S().Position, 8);
    EXPECT_EQ(TakeCalls(), (TStrings{"PlaySound(tick)"}));
    Engine.MouseUp(TMouseButton::mbLeft, 0, 200, 55);
    EXPECT_TRUE(Engine.Scripts.Tags.empty());
}

TEST_F(QorSlider, PictureNamesListTrackBarAndButtons)
{
    LoadHorizontal({{"UpMouseDownPicture", "updown.png"}});
    // Names are joined by line breaks with none at the end, the bar's mouse-over picture comes
    // before its normal one, and pictures that are not set leave no blank line.
    EXPECT_EQ(S().GetPictureNames(), "track.png\r\nbarover.png\r\nbar.png\r\nup.png\r\nupdown.png\r\ndown.png");
    EXPECT_EQ(Engine.GetPictureNames(), "track.png\r\nbarover.png\r\nbar.png\r\nup.png\r\nupdown.png\r\ndown.png");
}

TEST_F(QorSlider, ACloneCopiesTheValuesButNotTheMarginsScriptOrButtons)
{
    LoadHorizontal({{"OnChange", "PlaySound Sound=\"a\";"}, {"Orientation", "trVertical"}, {"Min", "2"}});
    // This slider is built without an engine or a window, so Assign has to work on one that was
    // never loaded. Its margin and script keep their defaults, 0 and empty.
    TQorSlider copy;
    copy.Assign(S());
    EXPECT_EQ(copy.Orientation, trVertical);
    EXPECT_EQ(copy.Position, 5);
    EXPECT_EQ(copy.Max, 10);
    EXPECT_EQ(copy.Min, 2);
    EXPECT_EQ(copy.Step, 1);
    EXPECT_EQ(copy.BigStep, 3);
    EXPECT_EQ(copy.BarPicture, "bar.png");
    EXPECT_EQ(copy.MouseOverBarPicture, "barover.png");
    EXPECT_EQ(copy.Picture, "track.png");
    EXPECT_EQ(copy.BarShiftLeft, 0);
    EXPECT_EQ(copy.OnChange, "");
    EXPECT_EQ(copy.UpButton->Picture, "");
    EXPECT_TRUE(QueuedScripts(Engine).empty());
}

} // namespace
