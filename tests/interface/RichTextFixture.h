#pragma once
// An interface engine with a font engine holding two fonts whose glyphs can
// be read back from the recorded drawing: every printable ASCII character is
// 6 pixels wide and lies at x = code x 10 of its font picture; the blank is 4
// pixels wide. "QorUnicode" is 10 pixels high, "Big" 16.
#include "InterfaceFixture.h"
#include "foundation/MemoryStream.h"
#include "interface/QorFontEngine.h"
#include "interface/QorRichLabel.h"

#include <string>
#include <vector>

// A text as drawn: the characters of one TextOut, its pen start and colour.
struct TDrawnText {
    std::string Text;
    int32_t X = 0, Y = 0;
    uint32_t Color = 0;
    uint8_t Alpha = 0;
    bool operator==(const TDrawnText&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const TDrawnText& t)
{
    return os << "'" << t.Text << "' at " << t.X << "," << t.Y << " colour " << t.Color << " alpha " << int(t.Alpha);
}

class TRichTextFixture : public TInterfaceFixture {
protected:
    TQorFontEngine Fonts;

    TRichTextFixture()
    {
        Engine.FontEngine = &Fonts;
        Fonts.Graphic = &Graphic;
        Graphic.Batch = &Fonts.Batch;
        Graphic.PictureSizes["Font.png"] = {1300, 16};
        AddFont("QorUnicode", 10);
        AddFont("Big", 16);
    }

    void AddFont(const std::string& name, int height)
    {
        std::string metrics = "32:320:0:0:4:0";
        for (int c = 33; c < 127; ++c)
            metrics += "," + std::to_string(c) + ":" + std::to_string(c * 10) + ":0:0:6:0";
        TMemoryStream stream("<Font><Name>" + name + "</Name><Height>" + std::to_string(height) +
                             "</Height><Picture>Font.png</Picture><Metrics>" + metrics + "</Metrics></Font>");
        Fonts.LoadFontFromStream(stream);
    }

    // The texts drawn since the last TakeCalls, in order.
    std::vector<TDrawnText> Texts() const
    {
        std::vector<TDrawnText> texts;
        for (const TCharsRects& batch : Graphic.Batches) {
            if (batch.empty())
                continue;
            TDrawnText t;
            t.X = batch[0].X;
            t.Y = batch[0].Y;
            t.Color = batch[0].Color;
            t.Alpha = batch[0].Alpha;
            for (const TCharRect& glyph : batch)
                t.Text += char(glyph.Rect.Left / 10);
            texts.push_back(t);
        }
        return texts;
    }
    void ClearDrawing()
    {
        Graphic.Calls.clear();
        Graphic.Batches.clear();
    }
};
