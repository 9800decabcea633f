/*
 * Checks that blending modes can be set and read by name through a published property, and that
 * the recording graphic logs drawing and sound calls as text, in call order.
 */
#include "interface/QorInterface.h"

#include "RecordingGraphic.h"

#include <gtest/gtest.h>

namespace {

class TBlendedThing : public TQorObject {
    QOR_OBJECT(TBlendedThing, TQorObject)
public:
    TBlendingMode BlendingMode = bmNormal;
};

QOR_PUBLISH(TBlendedThing) { return {QOR_PROP(BlendingMode)}; }

} // namespace

TEST(QorInterface, BlendingModesByNameInOrder)
{
    const TQorEnumType& type = QorEnumTypeOf(static_cast<TBlendingMode*>(nullptr));
    const char* names[] = {"bmNormal", "bmAddBlend", "bmMulBlend", "bmAvrBlend", "bmAddBump", "bmMulBump", "bmAvrBump"};
    ASSERT_EQ(type.Count(), 7);
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(type.ValueName(i), names[i]);
    EXPECT_EQ(sizeof(TBlendingMode), 1u);
    EXPECT_EQ(bmAvrBump, 6);

    TBlendedThing thing;
    SetPropValue(thing, "BlendingMode", "bmMulBump");
    EXPECT_EQ(thing.BlendingMode, bmMulBump);
    // The lookup ignores the case of the property name, and the enum value comes back as its name,
    // not its number.
    EXPECT_EQ(GetPropValue(thing, "blendingmode"), TQorVariant("bmMulBump"));
    EXPECT_THROW(SetPropValue(thing, "BlendingMode", "bmScreen"), EPropertyError);
}

TEST(QorInterface, RecordingGraphicWritesCallsDown)
{
    TRecordingGraphic g;
    g.PictureSizes["Btn.png"] = {40, 20};
    // Starting from -1 shows that the zeros for an unknown picture are written by the call itself.
    int32_t w = -1, h = -1;
    g.GetPictureSize(w, h, "Missing.png");
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
    g.GetPictureSize(w, h, "Btn.png");
    EXPECT_EQ(w, 40);
    g.GetScreenSize(w, h);
    EXPECT_EQ(h, 600);
    TRect part{1, 2, 3, 4};
    g.Draw("Btn.png", "", bmAddBlend, 10, 20, 255, nullptr);
    g.Draw("Btn.png", "Bump", bmNormal, -1, 0, 7, &part);
    g.DrawRect("", {0, 0, 5, 5}, 0x00102030, 128, true);
    g.PlaySound("Click");
    g.PostFormDraw("WTitle");
    // The size queries leave no entry. A null part is written as "whole", and the colour in
    // decimal: 0x00102030 is 1048576 + 8192 + 48 = 1056816.
    EXPECT_EQ(g.Calls, (std::vector<std::string>{"Draw(Btn.png,,bmAddBlend,10,20,255,whole)",
                                                 "Draw(Btn.png,Bump,bmNormal,-1,0,7,1:2:3:4)",
                                                 "DrawRect(,0:0:5:5,1056816,128,true)", "PlaySound(Click)",
                                                 "PostFormDraw(WTitle)"}));
}
