#pragma once
// Golden pictures: a surface's pixels as 8-bit RGB, compared with a PNG kept
// beside the tests together with a checksum of its colours (in the test, or
// for pictures that follow the sample art, in a ".fnv" file beside the PNG).
// Setting QOR_UPDATE_GOLDEN=1 writes the pictures and ".fnv" files afresh
// instead (look at them before committing).
#include "graphics/Codecs.h"
#include "graphics/SurfEngine.h"

#include "foundation/Files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

// FNV-1a of the bytes.
inline uint32_t GoldenChecksum(const std::vector<uint8_t>& bytes)
{
    uint32_t h = 2166136261u;
    for (uint8_t b : bytes)
        h = (h ^ b) * 16777619u;
    return h;
}

// The rectangle (right and bottom exclusive; null: the whole surface) as
// 8-bit RGB, each field widened by repeating its high bits.
inline TPngImage CaptureSurface(const TSurface& s, const TRect* area = nullptr)
{
    const TRect r = area ? *area : TRect{0, 0, s.Width, s.Height};
    const TPixelFormat& f = s.Surface->GetPixelFormat();
    TPngImage image;
    image.Width = r.Right - r.Left;
    image.Height = r.Bottom - r.Top;
    auto widen = [](uint32_t pixel, uint32_t mask) {
        uint32_t bits = TPixelFormat::MaskBits(mask);
        uint32_t v = (pixel & mask) >> TPixelFormat::MaskShift(mask);
        return uint8_t(bits >= 8 ? v : (v << (8 - bits)) | (v >> (2 * bits - 8)));
    };
    for (int y = r.Top; y < r.Bottom; ++y)
        for (int x = r.Left; x < r.Right; ++x) {
            uint32_t p = s.Surface->Pixel(x, y);
            image.Rgb.insert(image.Rgb.end(), {widen(p, f.RedMask), widen(p, f.GreenMask), widen(p, f.BlueMask)});
        }
    return image;
}

// Compares the frame with the golden picture at path and its checksum, or
// writes it there when QOR_UPDATE_GOLDEN is set.
inline void ExpectGolden(const TPngImage& frame, const std::string& path, uint32_t checksum)
{
    std::string error;
    if (std::getenv("QOR_UPDATE_GOLDEN") != nullptr) {
        std::vector<uint8_t> png;
        ASSERT_TRUE(EncodePng(frame, png, error, 9)) << error;
        WriteFileAtomic(path, png.data(), png.size());
        std::printf("%s: checksum 0x%08X\n", path.c_str(), GoldenChecksum(frame.Rgb));
        return;
    }
    std::vector<uint8_t> bytes = ReadWholeFile(path);
    TPngImage golden;
    ASSERT_EQ(DecodePng(bytes.data(), bytes.size(), golden, error), TCodecResult::Ok) << error;
    ASSERT_EQ(golden.Width, frame.Width);
    ASSERT_EQ(golden.Height, frame.Height);
    EXPECT_EQ(GoldenChecksum(golden.Rgb), checksum) << "the golden picture itself changed";
    EXPECT_TRUE(golden.Rgb == frame.Rgb) << "the frame differs from " << path;
}

// How far a frame may stray from its golden picture when the picture follows
// the sample art, which another release of the SVG renderer anti-aliases a
// few levels differently on edge pixels: at most MaxShare of the pixels may
// differ at all, and none by more than MaxChannelDelta in any channel. A
// missing piece, text or panel changes many pixels by far more.
struct TGoldenTolerance {
    int MaxChannelDelta = 12;
    double MaxShare = 0.01;
};

// What a comparison found: pixels that differ at all, those beyond the
// channel tolerance, and the first of those.
struct TGoldenDifference {
    size_t Differing = 0;
    size_t BeyondTolerance = 0;
    int FirstX = -1, FirstY = -1;
    size_t Pixels = 0;

    bool Within(const TGoldenTolerance& t) const
    {
        return BeyondTolerance == 0 && double(Differing) <= t.MaxShare * double(Pixels);
    }
};

inline TGoldenDifference CompareGolden(const TPngImage& golden, const TPngImage& frame, const TGoldenTolerance& t)
{
    TGoldenDifference d;
    d.Pixels = size_t(frame.Width) * size_t(frame.Height);
    if (golden.Width != frame.Width || golden.Height != frame.Height || golden.Rgb.size() != frame.Rgb.size()) {
        d.Differing = d.BeyondTolerance = d.Pixels;
        return d;
    }
    for (size_t i = 0; i < d.Pixels; ++i) {
        int worst = 0;
        for (size_t c = 0; c < 3; ++c)
            worst = std::max(worst, std::abs(int(golden.Rgb[i * 3 + c]) - int(frame.Rgb[i * 3 + c])));
        if (worst == 0)
            continue;
        ++d.Differing;
        if (worst > t.MaxChannelDelta && d.BeyondTolerance++ == 0) {
            d.FirstX = int(i % size_t(frame.Width));
            d.FirstY = int(i / size_t(frame.Width));
        }
    }
    return d;
}

inline TPngImage ReadGolden(const std::string& path)
{
    TPngImage golden;
    std::string error;
    std::vector<uint8_t> bytes = ReadWholeFile(path);
    EXPECT_EQ(DecodePng(bytes.data(), bytes.size(), golden, error), TCodecResult::Ok) << path << ": " << error;
    return golden;
}

// As ExpectGolden, with the checksum kept in path + ".fnv" (eight hex digits),
// so that new sample art needs only QOR_UPDATE_GOLDEN=1 and a look.
// With a tolerance, the frame is compared within it (see TGoldenTolerance);
// the checksum still guards the golden picture itself.
inline void ExpectGoldenFile(const TPngImage& frame, const std::string& path,
                             const TGoldenTolerance* tolerance = nullptr)
{
    char text[16];
    if (std::getenv("QOR_UPDATE_GOLDEN") != nullptr) {
        std::snprintf(text, sizeof text, "%08X\n", GoldenChecksum(frame.Rgb));
        WriteFileAtomic(path + ".fnv", text, 9);
        ExpectGolden(frame, path, 0);
        return;
    }
    ASSERT_TRUE(FileExists(path + ".fnv")) << path << ".fnv is missing: run with QOR_UPDATE_GOLDEN=1";
    const std::vector<uint8_t> stored = ReadWholeFile(path + ".fnv");
    ASSERT_GE(stored.size(), 8u) << path << ".fnv holds no checksum";
    const uint32_t checksum = static_cast<uint32_t>(std::stoul(std::string(stored.begin(), stored.begin() + 8), nullptr, 16));
    if (tolerance == nullptr) {
        ExpectGolden(frame, path, checksum);
        return;
    }
    const TPngImage golden = ReadGolden(path);
    EXPECT_EQ(GoldenChecksum(golden.Rgb), checksum) << "the golden picture itself changed";
    const TGoldenDifference d = CompareGolden(golden, frame, *tolerance);
    EXPECT_TRUE(d.Within(*tolerance))
        << "the frame differs from " << path << ": " << d.Differing << " of " << d.Pixels << " pixels differ, "
        << d.BeyondTolerance << " by more than " << tolerance->MaxChannelDelta << " levels (first at " << d.FirstX
        << ", " << d.FirstY << ")";
}
