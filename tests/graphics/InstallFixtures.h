/*
 * Builds test pictures from per-pixel functions, encodes them as PNG or JPEG and decodes results
 * again, so that a test can compare pixels as well as bytes. The codec helpers return values,
 * which rules out ASSERT; they report a failure with EXPECT and hand back whatever the codec left,
 * so the test runs on. Archives are written from plain lists of entries, and a fixture gives file
 * tests a folder that lasts from SetUp to TearDown.
 */
#pragma once
// Pictures, streams and archives made in the tests of the graphics install.
#include "foundation/FileFolder.h"
#include "foundation/QorException.h"
#include "graphics/Codecs.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <functional>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

// A picture whose pixel (x, y) is rgb(x, y); with an alpha plane from alpha
// when it is given.
inline TPngImage MakePicture(int32_t w, int32_t h, const std::function<std::array<uint8_t, 3>(int, int)>& rgb,
                             const std::function<uint8_t(int, int)>& alpha = {})
{
    // Pixels are appended row by row from y = 0, so Rgb ends with w x h x 3 bytes. An empty alpha
    // function tests false, which leaves Alpha empty and the colour type without alpha.
    TPngImage p;
    p.Width = w;
    p.Height = h;
    p.ColorType = alpha ? PngRgbAlpha : PngRgb;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const auto c = rgb(x, y);
            p.Rgb.insert(p.Rgb.end(), c.begin(), c.end());
            if (alpha)
                p.Alpha.push_back(alpha(x, y));
        }
    return p;
}

// A negative alpha means no alpha plane at all, whereas 0 makes a plane that is wholly
// transparent.
inline TPngImage Solid(int32_t w, int32_t h, std::array<uint8_t, 3> c, int alpha = -1)
{
    if (alpha < 0)
        return MakePicture(w, h, [c](int, int) { return c; });
    return MakePicture(w, h, [c](int, int) { return c; }, [alpha](int, int) { return static_cast<uint8_t>(alpha); });
}

inline std::vector<uint8_t> PngBytes(const TPngImage& image)
{
    std::vector<uint8_t> out;
    std::string error;
    EXPECT_TRUE(EncodePng(image, out, error)) << error;
    return out;
}

inline TMemoryStream PngStream(const TPngImage& image) { return TMemoryStream(PngBytes(image)); }

inline TPngImage ReadPng(const TMemoryStream& stream)
{
    TPngImage image;
    std::string error;
    EXPECT_EQ(DecodePng(stream.Memory(), stream.Size(), image, error), TCodecResult::Ok) << error;
    return image;
}

inline TRgbImage ReadJpeg(const TMemoryStream& stream)
{
    TRgbImage image;
    std::string error;
    EXPECT_EQ(DecodeJpeg(stream.Memory(), stream.Size(), image, error), TCodecResult::Ok) << error;
    return image;
}

inline std::vector<uint8_t> JpegBytes(const TRgbImage& image, int quality = 90)
{
    std::vector<uint8_t> out;
    std::string error;
    EXPECT_TRUE(EncodeJpeg(image, quality, out, error)) << error;
    return out;
}

inline std::array<uint8_t, 3> RgbAt(const TRgbImage& p, int x, int y)
{
    // Widened before multiplying. In a picture 12 wide, pixel (2, 1) starts at (12 + 2) x 3 = 42.
    // The position is not checked, so the caller keeps it inside the picture.
    const size_t i = (static_cast<size_t>(y) * p.Width + x) * 3;
    return {p.Rgb[i], p.Rgb[i + 1], p.Rgb[i + 2]};
}

// The at() call throws for a picture without an alpha plane instead of reading past an empty
// vector.
inline uint8_t AlphaAt(const TPngImage& p, int x, int y) { return p.Alpha.at(static_cast<size_t>(y) * p.Width + x); }

// A temporary folder of its own for each test.
class TTempFolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The process id keeps test programs running side by side out of each other's folders.
        folder = (std::filesystem::temp_directory_path() /
                  ("qor_" + std::string(info->test_suite_name()) + "_" + info->name() + "_" + std::to_string(getpid())))
                     .string();
        // Leftovers of an earlier process with the same id would otherwise mix with this test's
        // files; a missing folder is no error here.
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    std::string Path(const std::string& name) const { return folder + "/" + name; }

    std::string folder;
};

// An archive file of the entries (name, kind, bytes), in this order.
struct TArchiveEntry {
    std::string Name;
    uint16_t Kind = 0;
    std::vector<uint8_t> Bytes;
};

inline void WriteArchive(const std::string& path, const std::vector<TArchiveEntry>& entries)
{
    TFileFolder f = TFileFolder::CreateNew(path);
    for (const TArchiveEntry& e : entries)
        f.AddFile(e.Name, e.Kind, TMemoryStream(e.Bytes));
    f.Save();
}

inline std::vector<uint8_t> Bytes(std::string_view text) { return {text.begin(), text.end()}; }

// The names of an archive's entries in directory order.
inline std::vector<std::string> Names(const TFileFolder& f)
{
    std::vector<std::string> names;
    for (int i = 0; i < f.Count(); ++i)
        names.push_back(f.Dir(i).Name);
    return names;
}

// An 8-bit grey PNG of the size filled with value.
inline std::vector<uint8_t> GreyPng(int32_t w, int32_t h, uint8_t value)
{
    // The raw encoder is used because the picture is to stay grey: one byte a pixel, w x h in all,
    // with no padding between rows.
    TPngRaw raw;
    raw.Width = w;
    raw.Height = h;
    raw.ColorType = PngGrey;
    raw.Data.assign(static_cast<size_t>(w) * h, value);
    std::vector<uint8_t> out;
    std::string error;
    EXPECT_TRUE(EncodePngRaw(raw, out, error)) << error;
    return out;
}

// The text of the exception f throws, or "(no error)".
template <class F>
std::string ErrorOf(F&& f)
{
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "(no error)";
}
