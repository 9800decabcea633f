#pragma once
// An interface engine with a font engine holding one small font, and the
// glyphs drawn with it read back from the recording graphic.
#include "InterfaceFixture.h"
#include "foundation/MemoryStream.h"
#include "interface/QorFontEngine.h"

#include <ostream>
#include <string>
#include <vector>

// The font "QorUnicode" (the labels' default font), 16 pixels high: every
// character 10 pixels wide, drawn as the glyph at x 0, except the blank (5
// pixels, glyph at x 10) and "W" (20 pixels, glyph at x 20). It describes
// every printable ASCII character and "ä"; any other character is drawn with
// the first glyph in its place.
class TTextFixture : public TInterfaceFixture {
protected:
    TQorFontEngine Fonts;

    TTextFixture()
    {
        Graphic.Batch = &Fonts.Batch;
        Graphic.PictureSizes["F.png"] = {400, 16};
        Fonts.Graphic = &Graphic;
        Engine.FontEngine = &Fonts;
        std::string metrics = "97:0:0:0:10:0,32:10:0:0:5:0,87:20:0:0:20:0";
        for (int code = 33; code <= 126; ++code)
            if (code != 'a' && code != 'W')
                metrics += "," + std::to_string(code) + ":0:0:0:10:0";
        metrics += ",228:0:0:0:10:0";
        TMemoryStream stream("<Font><Name>QorUnicode</Name><Height>16</Height><Picture>F.png</Picture><Metrics>" +
                             metrics + "</Metrics></Font>");
        Fonts.LoadFontFromStream(stream);
    }

    struct TGlyph {
        int32_t X, Y;
        uint32_t Color;
        int32_t Source; // the glyph's left edge in the font picture
        bool operator==(const TGlyph&) const = default;
        friend std::ostream& operator<<(std::ostream& out, const TGlyph& g)
        {
            return out << "(" << g.X << "," << g.Y << " colour " << g.Color << " glyph " << g.Source << ")";
        }
    };

    // Every glyph drawn since the last call, in drawing order.
    std::vector<TGlyph> TakeGlyphs()
    {
        std::vector<TGlyph> glyphs;
        for (const TCharsRects& batch : Graphic.Batches)
            for (const TCharRect& item : batch)
                glyphs.push_back({item.X, item.Y, item.Color, item.Rect.Left});
        Graphic.Batches.clear();
        return glyphs;
    }

    // The x of every glyph drawn since the last call.
    std::vector<int32_t> TakeGlyphXs()
    {
        std::vector<int32_t> xs;
        for (const TGlyph& g : TakeGlyphs())
            xs.push_back(g.X);
        return xs;
    }

    // The Draw calls among the calls recorded since the last TakeCalls.
    std::vector<std::string> TakeDraws()
    {
        std::vector<std::string> draws;
        for (std::string& call : TakeCalls())
            if (call.rfind("Draw(", 0) == 0)
                draws.push_back(std::move(call));
        return draws;
    }
};
