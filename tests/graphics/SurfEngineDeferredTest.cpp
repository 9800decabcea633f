// The deferred composition of a frame: every kind of drawing into the frame
// and its scratch, kept and then done only within the changed areas, leaves
// there exactly the pixels that drawing it at once over the whole kept
// background leaves, and nothing elsewhere.
#include "graphics/SurfEngine.h"

#include "foundation/QorException.h"
#include "platform/HeadlessPlatform.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace {

class SurfEngineDeferredTest : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override
    {
        oldHook = SetQorLogHook([](const std::string&) {});
        std::string error;
        ASSERT_TRUE(platform.ApplyWindowStyle(TWindowStyle{}, error)) << error;
        platform.SetDesktopDepth(GetParam());
        ASSERT_TRUE(platform.InitDisplay({false, 800, 600, GetParam()}, error)) << error;
        engine.Create(&platform, platform.Primary(), 800, 600);
        engine.Surfaces.clear();
        ASSERT_TRUE(engine.CreateWorkSurfaces());
        // A background and pictures of changing colours, so that a pixel
        // drawn from the wrong place shows.
        Paint("Background", [](int x, int y) { return uint32_t(x * 7 + y * 13); });
        MakePicture("Sprite", 90, 70, true, [](int x, int y) { return uint32_t(0x3050F0 + x * 3 + y * 5); });
        MakePicture("Opaque", 120, 40, false, [](int x, int y) { return uint32_t(0xC08000 + x + y * 256); });
        MakePicture("Light", 60, 60, true, [](int x, int y) { return uint32_t(0x101010 * ((x + y) % 9)); });
        MakePicture("Font", 64, 16, true, [](int x, int) { return uint32_t(0xFFFFFF - x); });
        TRgbImage filter;
        filter.Width = 30;
        filter.Height = 30;
        // Each pixel drawn from a neighbour up and left, or down and right.
        for (int i = 0; i < 30 * 30; ++i)
            filter.Rgb.insert(filter.Rgb.end(), {uint8_t(i % 3 ? 0 : 255), uint8_t(i % 3 ? 0 : 255), 255});
        engine.AddShader("Filter.png", filter);
    }
    void TearDown() override { SetQorLogHook(oldHook); }

    template <class F>
    void Paint(const std::string& name, F pixel)
    {
        TSurface& s = *engine.Find(name);
        for (int y = 0; y < s.Height; ++y)
            for (int x = 0; x < s.Width; ++x)
                Set(s, x, y, pixel(x, y));
    }
    template <class F>
    void MakePicture(const std::string& name, int w, int h, bool alpha, F pixel)
    {
        ASSERT_TRUE(engine.CreateEmptySurface(name, w, h));
        Paint(name, pixel);
        if (alpha) {
            engine.CreateAlphaPlane(name, 0);
            TSurface& s = *engine.Find(name);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    s.Alpha[size_t(y * w + x)] = uint8_t((x * 11 + y * 17) % 256);
        }
    }
    static void Set(TSurface& s, int x, int y, uint32_t word)
    {
        uint8_t* p = s.Bits + y * s.Pitch + x * int(s.Surface->GetPixelFormat().BytesPerPixel());
        if (s.Surface->GetPixelFormat().BitsPerPixel == 32) {
            std::memcpy(p, &word, 4);
        } else {
            const uint16_t w16 = uint16_t(word);
            std::memcpy(p, &w16, 2);
        }
    }
    // The record of that name, found also while the engine seals it.
    const TSurface& Record(const std::string& name)
    {
        for (const TSurface& s : engine.Surfaces)
            if (s.Name == name)
                return s;
        throw std::runtime_error("no surface " + name);
    }
    std::vector<uint8_t> Pixels(const std::string& name)
    {
        const TSurface& s = Record(name);
        return {s.Bits, s.Bits + size_t(s.Pitch) * size_t(s.Height)};
    }
    uint32_t At(const std::vector<uint8_t>& bits, int x, int y)
    {
        const TSurface& s = Record("MemoryBufer");
        const int bytes = int(s.Surface->GetPixelFormat().BytesPerPixel());
        uint32_t word = 0;
        std::memcpy(&word, bits.data() + y * s.Pitch + x * bytes, size_t(bytes));
        return word;
    }

    // One frame as the game draws it: pictures, tints, cut-outs, a shade,
    // opaque copies, glyphs, an additive light through the scratch and a
    // filter reading the frame through the scratch, reaching past the
    // frame's edges too.
    void DrawFrame(const std::string& frame, bool fillBlack)
    {
        const std::string scratch = "MemoryBuferAdd";
        if (fillBlack)
            engine.FillSurface(frame, 0);
        engine.DrawWithAlphaChannel("Sprite", frame, 100, 100, 255);
        engine.DrawWithAlphaChannel("Sprite", frame, 150, 120, 140, nullptr, 0x00FFFF, 1);
        const TRect cut{10, 5, 60, 50};
        engine.DrawWithAlphaChannel("Sprite", frame, -20, 560, 200, &cut, 0xFF0000, 90);
        engine.DrawWithAlphaChannel("Opaque", frame, 300, 90, 255);
        TRect copy{5, 5, 100, 35};
        engine.DrawSurface("Opaque", frame, 760, 300, &copy);
        engine.DrawSurface("Opaque", frame, 720, 580); // does not fit: nothing
        engine.DrawRect(frame, TRect{120, 80, 400, 200}, 0x204080, 120);
        engine.ClearRect(frame, 0x55, TRect{500, 500, 560, 530});
        const TCharsRects glyphs = {{{0, 0, 7, 15}, 200, 150, 0x0000FF, 255},
                                    {{8, 0, 15, 15}, 208, 150, 0x00FF00, 180},
                                    {{16, 0, 23, 15}, 795, 590, 0xFF0000, 255}};
        engine.ExtDraw("Font", frame, glyphs, 3);
        // An additive light particle.
        const TRect light{180, 130, 239, 189};
        engine.ClearRect(scratch, 0, TRect{180, 130, 240, 190});
        engine.DrawWithAlphaChannel("Light", scratch, 180, 130, 230);
        engine.AddSurfaces(frame, scratch, frame, &light, &light, nullptr);
        // A filter particle.
        TRect under{250, 140, 281, 171};
        engine.DrawSurface(frame, scratch, 250, 140, &under);
        engine.DrawShader(frame, "Filter.png", scratch, 250, 140);
        // Pictures made for this frame alone and gone before it is shown,
        // the second under the first one's name.
        MakePicture("Once", 40, 40, true, [](int x, int y) { return uint32_t(0x00FF00 + x * y); });
        engine.DrawWithAlphaChannel("Once", frame, 400, 300, 255);
        engine.DeleteSurface("Once");
        MakePicture("Once", 30, 20, false, [](int x, int y) { return uint32_t(0xF00000 + x + y * 8); });
        engine.DrawWithAlphaChannel("Once", frame, 410, 290, 255);
        engine.DeleteSurface("Once");
    }

    THeadlessPlatform platform;
    TSurfEngine engine;
    QorLogHook oldHook;
};

TEST_P(SurfEngineDeferredTest, TheAreasHoldWhatTheWholeFrameHoldsThereAndNothingElseChanges)
{
    for (const bool titleScreen : {false, true}) {
        SCOPED_TRACE(titleScreen ? "drawn on black" : "drawn over the background");
        const std::string under = titleScreen ? "" : "Background";
        // The whole frame, drawn at once.
        if (!titleScreen)
            engine.DrawSurface("Background", "MemoryBufer", 0, 0);
        DrawFrame("MemoryBufer", titleScreen);
        const std::vector<uint8_t> whole = Pixels("MemoryBufer");

        // The same frame kept, then composed in overlapping areas that cut
        // through every drawing, reach past the screen and leave most of it.
        Paint("MemoryBufer", [](int, int) { return 0x123456u; });
        const std::vector<uint8_t> before = Pixels("MemoryBufer");
        const TRects areas = {{110, 110, 170, 160}, {140, 95, 330, 125},  {190, 140, 260, 180},
                              {255, 150, 300, 160}, {0, 570, 30, 600},    {770, 290, 820, 330},
                              {205, 148, 212, 170}, {790, 585, 800, 600}, {380, 280, 430, 330},
                              {505, 505, 515, 515}};
        engine.BeginDeferred("MemoryBufer", "MemoryBuferAdd");
        DrawFrame("MemoryBufer", titleScreen);
        EXPECT_EQ(Pixels("MemoryBufer"), before) << "drawn before the composition";
        engine.ComposeDeferred(areas, under);
        const std::vector<uint8_t> composed = Pixels("MemoryBufer");
        int64_t wrongInside = 0, changedOutside = 0;
        for (int y = 0; y < 600; ++y)
            for (int x = 0; x < 800; ++x) {
                const bool inside = std::any_of(areas.begin(), areas.end(), [&](const TRect& r) {
                    return r.Left <= x && x < r.Right && r.Top <= y && y < r.Bottom;
                });
                if (inside)
                    wrongInside += At(composed, x, y) != At(whole, x, y);
                else
                    changedOutside += At(composed, x, y) != At(before, x, y);
            }
        EXPECT_EQ(wrongInside, 0);
        EXPECT_EQ(changedOutside, 0);

        // Done again over the whole surface it is the whole frame.
        engine.ComposeDeferredWhole();
        EXPECT_TRUE(Pixels("MemoryBufer") == whole);
    }
}

TEST_P(SurfEngineDeferredTest, OtherSurfacesAreDrawnAtOnceAndACancelledFrameDrawsNothing)
{
    const std::vector<uint8_t> before = Pixels("MemoryBufer");
    engine.BeginDeferred("MemoryBufer", "MemoryBuferAdd");
    engine.DrawWithAlphaChannel("Sprite", "Background", 0, 0, 255);
    EXPECT_NE(Pixels("Background"), std::vector<uint8_t>(Pixels("Background").size(), 0));
    engine.FillSurface("Background", 0);
    EXPECT_EQ(Pixels("Background"), std::vector<uint8_t>(Pixels("Background").size(), 0));
    engine.FillSurface("MemoryBufer", 0x77);
    engine.CancelDeferred();
    EXPECT_FALSE(engine.Deferring());
    engine.ComposeDeferredWhole();
    EXPECT_EQ(Pixels("MemoryBufer"), before);
    engine.FillSurface("MemoryBufer", 0x77);
    EXPECT_EQ(Pixels("MemoryBufer"), std::vector<uint8_t>(before.size(), 0x77));
}

// While a frame is kept its two surfaces cannot be found at all, so a
// drawing call can reach them only through the kept commands: one that
// looked them up itself would draw nothing, never at the wrong time or
// outside the areas. Each call keeps one command.
TEST_P(SurfEngineDeferredTest, TheFramesSurfacesAreSealedWhileItIsKept)
{
    const std::vector<uint8_t> background = Pixels("Background");
    engine.BeginDeferred("MemoryBufer", "MemoryBuferAdd");
    for (const char* name : {"MemoryBufer", "MemoryBuferAdd"}) {
        EXPECT_EQ(engine.IndexOf(name), -1) << name;
        EXPECT_EQ(engine.Find(name), nullptr) << name;
        TPoint size{1, 1};
        engine.GetSurfaceSize(name, size);
        EXPECT_EQ(size, (TPoint{0, 0})) << name;
        // Read from elsewhere before it is composed: nothing.
        engine.DrawSurface(name, "Background", 0, 0);
        engine.DrawWithAlphaChannel(name, "Background", 0, 0, 255);
    }
    EXPECT_EQ(Pixels("Background"), background);
    EXPECT_TRUE(engine.KeptCommands().empty());
    DrawFrame("MemoryBufer", true);
    // One command a call into the frame or its scratch (DrawFrame makes 17).
    EXPECT_EQ(engine.KeptCommands().size(), 17u);
    engine.ComposeDeferred({{0, 0, 800, 600}}, "");
    EXPECT_NE(engine.Find("MemoryBufer"), nullptr);
    EXPECT_NE(engine.Find("MemoryBuferAdd"), nullptr);
}

// A picture deleted while kept commands read it leaves the engine's list at
// once (no record under another name) and is owned by those commands until
// the next frame begins.
TEST_P(SurfEngineDeferredTest, ADeletedPictureIsOwnedByTheCommandsThatReadItUntilTheNextFrame)
{
    const size_t records = engine.Surfaces.size();
    engine.BeginDeferred("MemoryBufer", "MemoryBuferAdd");
    MakePicture("Gone", 8, 8, true, [](int, int) { return 0x0000FFu; });
    engine.Find("Gone")->Alpha.assign(64, 255);
    engine.DrawWithAlphaChannel("Gone", "MemoryBufer", 10, 10, 255);
    engine.DrawWithAlphaChannel("Gone", "MemoryBufer", 30, 10, 255);
    engine.DeleteSurface("Gone");
    EXPECT_EQ(engine.Surfaces.size(), records);
    EXPECT_EQ(engine.IndexOf("Gone"), -1);
    ASSERT_EQ(engine.KeptCommands().size(), 2u);
    const auto& first = std::get<SurfCommand::TAlphaBlit>(engine.KeptCommands()[0]).Source.Held;
    const auto& second = std::get<SurfCommand::TAlphaBlit>(engine.KeptCommands()[1]).Source.Held;
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second) << "one picture, held once";
    const std::weak_ptr<const TSurface> held = first;
    engine.ComposeDeferred({{0, 0, 800, 600}}, "");
    const TSurface& frame = *engine.Find("MemoryBufer");
    const int bytes = int(frame.Surface->GetPixelFormat().BytesPerPixel());
    for (const int x : {10, 30})
        EXPECT_EQ(frame.Bits[10 * frame.Pitch + x * bytes], 0xFF) << x;
    EXPECT_FALSE(held.expired()) << "the last frame's commands are done again by ComposeDeferredWhole";
    engine.BeginDeferred("MemoryBufer", "MemoryBuferAdd");
    EXPECT_TRUE(held.expired());
    engine.CancelDeferred();
}

INSTANTIATE_TEST_SUITE_P(Depths, SurfEngineDeferredTest, ::testing::Values(32, 16),
                         [](const auto& info) { return "Bits" + std::to_string(info.param); });

} // namespace
