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

// As ExpectGolden, with the checksum kept in path + ".fnv" (eight hex digits),
// so that new sample art needs only QOR_UPDATE_GOLDEN=1 and a look.
inline void ExpectGoldenFile(const TPngImage& frame, const std::string& path)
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
    ExpectGolden(frame, path, checksum);
}
