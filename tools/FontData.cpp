/*
 * Renders each sample font with FreeType and writes it as a picture plus an XML description. For a
 * font, the glyphs are rendered one by one into their own coverage buffers, placed in rows of a
 * fixed-width picture, copied into one alpha plane and encoded with libpng. The description then
 * lists where each glyph lies and how far it moves the pen. Glyph order is settled at rendering
 * and kept through placement and metrics, so entry 0 stays first.
 */
#include "tools/FontData.h"

#include "tools/DataGen.h"

#include "foundation/Files.h"
#include "foundation/NumText.h"
#include "foundation/QorException.h"
#include "foundation/QorParser.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <png.h>

#include <algorithm>
#include <cstdint>

namespace {

struct TSampleFont {
    const char* Name;
    const char* Face;
    int PixelSize;
    bool MissingGlyphFirst; // the face's missing-glyph box as entry 0
    std::u16string Chars;   // in Metrics order, after the box
};

std::u16string Range(char16_t first, char16_t last)
{
    // The counter is wider than char16_t so that the loop also ends for a last of 0xFFFF, where a
    // 16-bit counter would wrap to 0. Both ends are included.
    std::u16string s;
    for (char32_t c = first; c <= last; ++c)
        s.push_back(static_cast<char16_t>(c));
    return s;
}

std::vector<TSampleFont> SampleFonts()
{
    // 95 printable ASCII characters and 96 of Latin-1, 191 in all; the control codes from 0x7F to
    // 0x9F between them are left out.
    std::u16string latin = Range(0x20, 0x7E) + Range(0xA0, 0xFF);
    return {
        {"QorUnicode", "DejaVuSans.ttf", 13, true, latin},
        {"Artistik", "DejaVuSerif-Bold.ttf", 20, true, latin},
        // The blank first: characters the digits font lacks stay invisible.
        {"ArtistikDigits", "DejaVuSerif-Bold.ttf", 26, false, u" 0123456789+-/"},
    };
}

// The code under which the missing-glyph box is described.
constexpr char16_t MissingGlyphCode = 0xFFFD;
// A glyph bitmap must not be wider than this, since wrapping can only move it to the start of a
// new row.
constexpr int32_t PictureWidth = 256;

// One rendered glyph. Before, Width and After add up to its advance in whole pixels; After is
// negative when the bitmap reaches past the advance.
struct TGlyph {
    char16_t Code = 0;
    int32_t Before = 0, Width = 0, After = 0;
    int32_t Rows = 0, Top = 0; // bitmap rows and their first row in the cell
    std::vector<uint8_t> Coverage; // Width x Rows
    int32_t X = 0, Y = 0;          // place in the picture
};

// Owns the library handle. If the constructor throws, the destructor does not run, so a handle
// that was never made is not released.
struct FreeTypeLibrary {
    FT_Library lib = nullptr;
    FreeTypeLibrary()
    {
        if (FT_Init_FreeType(&lib))
            throw StandardException("[WriteSampleFonts] FreeType cannot start");
    }
    ~FreeTypeLibrary() { FT_Done_FreeType(lib); }
};

// Owns one face and must be destroyed before its library, because FT_Done_FreeType also frees the
// faces still open. WriteFont keeps it local while the caller holds the library.
struct FreeTypeFace {
    FT_Face face = nullptr;
    FreeTypeFace(FT_Library lib, const std::string& path)
    {
        if (FT_New_Face(lib, path.c_str(), 0, &face))
            throw StandardException("[WriteSampleFonts] Cannot read the face " + path);
    }
    ~FreeTypeFace() { FT_Done_Face(face); }
};

// Renders glyph index glyphIndex for a cell whose baseline lies at row
// baseline.
TGlyph RenderGlyph(FT_Face face, FT_UInt glyphIndex, char16_t code, int32_t baseline)
{
    if (FT_Load_Glyph(face, glyphIndex, FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL))
        throw StandardException("[WriteSampleFonts] Cannot render glyph " + IntToText(code));
    // The slot belongs to the face and is overwritten by the next load, so the coverage is copied
    // out below.
    FT_GlyphSlot slot = face->glyph;
    const FT_Bitmap& bm = slot->bitmap;
    TGlyph g;
    g.Code = code;
    // Advances are in 1/64 pixel; adding 32 rounds to the nearest pixel: 531 becomes 563 >> 6 = 8.
    int32_t advance = static_cast<int32_t>((slot->advance.x + 32) >> 6);
    g.Width = static_cast<int32_t>(bm.width);
    // A blank has no bitmap, so its whole advance goes into After.
    g.Before = g.Width > 0 ? slot->bitmap_left : 0;
    g.After = advance - g.Before - g.Width;
    g.Rows = static_cast<int32_t>(bm.rows);
    // bitmap_top counts upwards from the baseline while rows count downwards: baseline 13 and
    // bitmap_top 10 put the first row at 3.
    g.Top = baseline - slot->bitmap_top;
    g.Coverage.assign(static_cast<size_t>(g.Width) * static_cast<size_t>(g.Rows), 0);
    // FreeType's rows are pitch bytes apart, which can exceed the width, so pixels are copied one
    // by one into a buffer without padding.
    for (int32_t r = 0; r < g.Rows; ++r)
        for (int32_t c = 0; c < g.Width; ++c)
            g.Coverage[static_cast<size_t>(r * g.Width + c)] = bm.buffer[r * bm.pitch + c];
    return g;
}

// White RGBA picture whose alpha is the coverage.
std::vector<uint8_t> EncodePng(const std::vector<uint8_t>& alpha, int32_t width, int32_t height)
{
    // Starting at 255 makes every pixel white, also where alpha is 0; only the fourth byte of each
    // pixel is then replaced.
    std::vector<uint8_t> rgba(alpha.size() * 4, 255);
    for (size_t i = 0; i < alpha.size(); ++i)
        rgba[i * 4 + 3] = alpha[i];
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    // With no buffer, libpng only reports the size needed; the second call encodes into a buffer
    // of that size.
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, rgba.data(), 0, nullptr))
        throw StandardException(std::string("[WriteSampleFonts] PNG: ") + image.message);
    std::vector<uint8_t> out(size);
    if (!png_image_write_to_memory(&image, out.data(), &size, 0, rgba.data(), 0, nullptr))
        throw StandardException(std::string("[WriteSampleFonts] PNG: ") + image.message);
    out.resize(size);
    return out;
}

void WriteFont(FT_Library lib, const TSampleFont& sample, const TDataOutput& out)
{
    FreeTypeFace face(lib, JoinPath(SampleFontFaceFolder, sample.Face));
    if (FT_Set_Pixel_Sizes(face.face, 0, static_cast<FT_UInt>(sample.PixelSize)))
        throw StandardException(std::string("[WriteSampleFonts] Cannot size the face ") + sample.Face);
    const FT_Size_Metrics& m = face.face->size->metrics;
    // Both metrics are in 1/64 pixel and round up so that no partial row is lost: 800 gives 13.
    // The descender is negative below the baseline, so it is negated first: -200 gives 4. The
    // height is then 13 + 4 + 1 = 18.
    int32_t ascender = static_cast<int32_t>((m.ascender + 63) >> 6);
    int32_t descender = static_cast<int32_t>((-m.descender + 63) >> 6);
    // The glyph blit never draws a glyph's bottom row: one more, left blank.
    int32_t height = ascender + descender + 1;

    std::vector<TGlyph> glyphs;
    if (sample.MissingGlyphFirst)
        glyphs.push_back(RenderGlyph(face.face, 0, MissingGlyphCode, ascender));
    for (char16_t c : sample.Chars) {
        // Index 0 means that the face lacks the character. Fonts with the box entry skip it; a
        // font without one still gets an entry, drawn with the face's missing glyph.
        FT_UInt index = FT_Get_Char_Index(face.face, c);
        if (index == 0 && sample.MissingGlyphFirst)
            continue; // drawn as entry 0 anyway
        glyphs.push_back(RenderGlyph(face.face, index, c, ascender));
    }

    // Rows of cells, one pixel apart, the height of the font each.
    int32_t x = 0, y = 0;
    for (TGlyph& g : glyphs) {
        // A glyph may end exactly at the edge: at x 250 a width of 6 stays, a width of 7 starts a
        // new row.
        if (x + g.Width > PictureWidth) {
            x = 0;
            y += height;
        }
        g.X = x;
        g.Y = y;
        // Blanks take no room, not even the gap, so the next glyph may share their position.
        x += g.Width + (g.Width > 0 ? 1 : 0);
    }
    int32_t pictureHeight = y + height;
    std::vector<uint8_t> alpha(static_cast<size_t>(PictureWidth) * static_cast<size_t>(pictureHeight), 0);
    for (const TGlyph& g : glyphs)
        for (int32_t r = 0; r < g.Rows; ++r) {
            int32_t row = g.Top + r;
            // For a height of 18, rows 0 to 16 are copied and row 17 stays blank. Without this
            // test a tall glyph would spill into the cells above or below, or outside the buffer.
            if (row < 0 || row > height - 2)
                continue; // outside the cell, or its blank bottom row
            for (int32_t c = 0; c < g.Width; ++c)
                alpha[static_cast<size_t>(g.Y + row) * PictureWidth + static_cast<size_t>(g.X + c)] =
                    g.Coverage[static_cast<size_t>(r * g.Width + c)];
        }

    std::string metrics;
    for (const TGlyph& g : glyphs) {
        if (!metrics.empty())
            metrics += ',';
        // Each entry reads code:X:Y:Before:Width:After, for example "65:20:18:1:7:0". Y is the top
        // of the cell, not of the bitmap, because the blank rows above the glyph are part of the
        // picture.
        metrics += IntToText(g.Code) + ':' + IntToText(g.X) + ':' + IntToText(g.Y) + ':' + IntToText(g.Before) +
                   ':' + IntToText(g.Width) + ':' + IntToText(g.After);
    }

    std::string picture = std::string(sample.Name) + ".png";
    std::vector<uint8_t> png = EncodePng(alpha, PictureWidth, pictureHeight);
    out.WriteBytes(picture, png);

    TQorParser doc;
    doc.SetName("xml");
    doc.AddAttribute("version", "1.0");
    TQorXMLTag* font = doc.AddTag("QorFont");
    font->AddTag("Name", sample.Name);
    font->AddTag("Height", IntToText(height));
    font->AddTag("Picture", picture);
    font->AddTag("Metrics", metrics);
    out.WriteText(std::string(sample.Name) + ".xml", doc.SaveToString());
}

} // namespace

// These names repeat the ones WriteFont builds, so the two must change together.
std::vector<std::string> SampleFontFiles()
{
    std::vector<std::string> files;
    for (const TSampleFont& f : SampleFonts()) {
        files.push_back(std::string(f.Name) + ".xml");
        files.push_back(std::string(f.Name) + ".png");
    }
    return files;
}

void WriteSampleFonts(const TDataOutput& out)
{
    FreeTypeLibrary lib;
    for (const TSampleFont& sample : SampleFonts())
        WriteFont(lib.lib, sample, out);
}

// The temporary output creates the folder and lives until the call returns; its list of written
// names is dropped.
void WriteSampleFonts(const std::string& outFolder) { WriteSampleFonts(TDataOutput(outFolder)); }

QOR_DATA_GENERATOR(Fonts, 20)
{
    WriteSampleFonts(out);
}
