// The pictures of the sample levels as the board shows them: a thing that
// stands on the board (a rock, a gate, a bonus point, a boss, a torch, a
// lantern, a cloud) shows whole, none of it cut off at the board's edges, and
// the scenery laid across the board reaches both of them.
#include "tools/ArtData.h"
#include "tools/LevelData.h"

#include "foundation/QorParser.h"
#include "graphics/Codecs.h"
#include "rules/ScreenAreas.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace {

// A level picture at board x is drawn at screen x + 5, cut to the board's
// view, whose columns BoardRect.Left to BoardRect.Right show.
constexpr int32_t PictureScreenShift = 5;
constexpr int32_t BoardWidth = BoardRect.Right - BoardRect.Left;

// The first and last columns of the picture that are not fully transparent;
// {0, -1} for a picture with none.
struct TInk {
    int32_t Width = 0;
    int32_t First = 0, Last = -1;
};

TInk InkOf(const std::string& picture)
{
    const TPngImage image = RenderArtPicture(SampleArtFolder(), picture);
    TInk ink{int32_t(image.Width), int32_t(image.Width), -1};
    // A picture kept without transparency (a JPEG) is ink all over.
    if (image.Alpha.empty())
        return {int32_t(image.Width), 0, int32_t(image.Width) - 1};
    for (int32_t y = 0; y < int32_t(image.Height); ++y)
        for (int32_t x = 0; x < ink.Width; ++x)
            if (image.Alpha[size_t(y) * image.Width + size_t(x)] != 0) {
                ink.First = std::min(ink.First, x);
                ink.Last = std::max(ink.Last, x);
            }
    return ink;
}

} // namespace

// A picture as wide as the board (the sky, the hills) is scenery laid across
// the whole board: it meets both edges, with no strip of what lies behind it
// beside it. Every narrower picture is a thing standing on the board, and
// each of its frames must show whole.
TEST(LevelPictures, ThingsOnTheBoardStayInsideItsEdgesAndSceneryMeetsThem)
{
    std::map<std::string, TInk> inks;
    int checked = 0;
    for (int level = 0; level < SampleLevelCount; ++level) {
        SCOPED_TRACE(SampleLevelFileName(level));
        TQorParser doc;
        doc.LoadFromString(SampleLevelText(level));
        const TQorXMLTag* root = doc.FindTag("VellomirII_Level");
        ASSERT_NE(root, nullptr);
        const TQorXMLTag* pictures = root->FindTag("Pictures");
        if (!pictures)
            continue;
        for (const auto& picture : pictures->Tags) {
            if (picture->Name != "Picture")
                continue;
            const TQorParserAttribute* x = picture->FindAttribute("x");
            ASSERT_NE(x, nullptr);
            const int32_t left = std::stoi(x->Value) + PictureScreenShift;
            for (const auto& image : picture->Tags) {
                const TQorParserAttribute* name = image->FindAttribute("Name");
                if (image->Name != "Image" || !name)
                    continue;
                auto found = inks.find(name->Value);
                if (found == inks.end())
                    found = inks.emplace(name->Value, InkOf(name->Value)).first;
                const TInk& ink = found->second;
                if (ink.Last < 0)
                    continue;
                ++checked;
                const std::string what = picture->FindAttribute("Name")->Value + " (" + name->Value + ")";
                if (ink.Width >= BoardWidth) {
                    EXPECT_LE(left + ink.First, BoardRect.Left) << what << " leaves a strip at the board's left edge";
                    EXPECT_GE(left + ink.Last, BoardRect.Right - 1) << what
                                                                    << " leaves a strip at the board's right edge";
                    continue;
                }
                EXPECT_GE(left + ink.First, BoardRect.Left) << what << " is cut off at the board's left edge";
                EXPECT_LE(left + ink.Last, BoardRect.Right) << what << " is cut off at the board's right edge by "
                                                            << left + ink.Last - BoardRect.Right << " px";
            }
        }
    }
    EXPECT_GT(checked, 100) << "the levels' pictures were not read";
}
