#pragma once
// A recording host whose pictures are surfaces of a real surface engine: the
// rules' drawing calls land in its surfaces as the program draws them.
#include "FakeGameHost.h"

#include "graphics/Codecs.h"
#include "graphics/PixelFormat.h"
#include "graphics/SurfEngine.h"
#include "platform/HeadlessPlatform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

// The rules' pictures drawn for real, into the surfaces of a surface engine.
class TSurfaceGameHost : public TFakeGameHost {
public:
    explicit TSurfaceGameHost(TSurfEngine& engine) : Engine(engine) {}

    bool GetPictureSize(const std::string& name, int32_t& width, int32_t& height) override
    {
        const TSurface* s = Engine.Find(name);
        width = s ? s->Width : 0;
        height = s ? s->Height : 0;
        return s != nullptr;
    }
    void DrawPicture(const std::string& surface, const std::string& picture, int32_t x, int32_t y,
                     int32_t tintColor, uint8_t tintLevel) override
    {
        Engine.DrawWithAlphaChannel(picture, surface, x, y, 255, nullptr, static_cast<uint32_t>(tintColor), tintLevel);
    }
    void DrawPictureRect(const std::string& surface, const std::string& picture, int32_t x, int32_t y,
                         const TRect& source, int32_t tintColor, uint8_t tintLevel) override
    {
        Engine.DrawWithAlphaChannel(picture, surface, x, y, 255, &source, static_cast<uint32_t>(tintColor),
                                    tintLevel);
    }

    void DrawPictureAlpha(const std::string& surface, const std::string& picture, int32_t x, int32_t y, uint8_t alpha,
                          const std::optional<TRect>& source, int32_t tintColor, uint8_t tintLevel) override
    {
        Engine.DrawWithAlphaChannel(picture, surface, x, y, alpha, source ? &*source : nullptr,
                                    static_cast<uint32_t>(tintColor), tintLevel);
    }
    // The part of the picture inside clip (edges included).
    void DrawPictureClipped(const std::string& surface, const std::string& picture, int32_t x, int32_t y,
                            uint8_t alpha, const TRect& clip) override
    {
        int32_t w = 0, h = 0;
        if (!GetPictureSize(picture, w, h))
            return;
        const int32_t left = std::max(x, clip.Left), top = std::max(y, clip.Top);
        const int32_t right = std::min(x + w - 1, clip.Right), bottom = std::min(y + h - 1, clip.Bottom);
        if (left > right || top > bottom)
            return;
        const TRect source{left - x, top - y, right - x, bottom - y};
        Engine.DrawWithAlphaChannel(picture, surface, left, top, alpha, &source, 0, 0);
    }

    TSurfEngine& Engine;
};

// Adds a picture to the engine as the archive would: with its own alpha
// plane, or one of 255.
inline void AddPicture(TSurfEngine& engine, const std::string& name, const TPngImage& image)
{
    ASSERT_TRUE(engine.CreateEmptySurface(name, image.Width, image.Height));
    engine.CreateAlphaPlane(name, 255);
    TSurface& s = *engine.Find(name);
    for (int32_t y = 0; y < image.Height; ++y)
        for (int32_t x = 0; x < image.Width; ++x) {
            const uint8_t* c = image.Row(y) + x * 3;
            TRect px{x, y, x + 1, y + 1};
            s.Surface->Fill(RgbToPixel(engine.Layout, c[0], c[1], c[2]), &px);
            if (!image.Alpha.empty())
                s.Alpha[size_t(y) * image.Width + x] = image.Alpha[size_t(y) * image.Width + x];
        }
}

// A piece picture: a rounded tile of one colour, shaded toward its bottom.
inline TPngImage Tile(int32_t w, int32_t h, uint8_t r, uint8_t g, uint8_t b)
{
    TPngImage image;
    image.Width = w;
    image.Height = h;
    image.ColorType = PngRgbAlpha;
    image.Rgb.resize(size_t(w) * h * 3);
    image.Alpha.resize(size_t(w) * h);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            uint8_t* c = image.Row(y) + x * 3;
            const int shade = 255 - y * 96 / h;
            c[0] = uint8_t(r * shade / 255);
            c[1] = uint8_t(g * shade / 255);
            c[2] = uint8_t(b * shade / 255);
            const int dx = std::min(x, w - 1 - x), dy = std::min(y, h - 1 - y);
            const bool corner = dx < 4 && dy < 4 && (4 - dx) * (4 - dx) + (4 - dy) * (4 - dy) > 16;
            image.Alpha[size_t(y) * w + x] = corner ? 0 : dx == 0 || dy == 0 ? 128 : 255;
        }
    return image;
}

// A headless 32-bit display of 800 x 600 with its surface engine and a
// "MemoryBufer" filled with 0x30, for golden pictures.
struct TGoldenScreen {
    THeadlessPlatform Platform;
    TSurfEngine Engine;

    void Open()
    {
        std::string error;
        ASSERT_TRUE(Platform.ApplyWindowStyle(TWindowStyle{}, error));
        Platform.SetDesktopDepth(32);
        ASSERT_TRUE(Platform.InitDisplay({false, 800, 600, 32}, error)) << error;
        Engine.Create(&Platform, Platform.Primary(), 800, 600);
        ASSERT_TRUE(Engine.CreateEmptySurface("MemoryBufer", 800, 600));
        Engine.FillSurface("MemoryBufer", 0x30);
    }
};
