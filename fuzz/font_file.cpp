// Font description files: reading, then measuring and drawing text with
// whatever fonts were read; every glyph handed to the host must lie in the
// font picture.
#include "foundation/MemoryStream.h"
#include "interface/QorFontEngine.h"

#include <cstdlib>
#include <stdexcept>

namespace {

// Stands in for the drawing side of a font engine and aborts when a batch of glyph rectangles
// breaks its bounds. The entry point gives the checker a pointer to the engine's own Batch, loads
// the input as font descriptions, then measures and draws one text with each font; the resulting
// ExtDraw calls read that shared batch. The other drawing calls do nothing.
class TCheckingGraphic : public IQorGraphic {
public:
    const TCharsRects* Batch = nullptr;
    void Draw(const std::string&, const std::string&, TBlendingMode, int32_t, int32_t, uint8_t, const TRect*) override {}
    void DrawBumpMap(const std::string&, const std::string&, int32_t, int32_t) override {}
    void DrawRect(const std::string&, const TRect&, TColor, uint8_t, bool) override {}
    void ExtDraw(const std::string&, int32_t count) override
    {
        // The count is tested before the loop because it limits the indexing; an empty or negative
        // batch also counts as a failure.
        if (count < 1 || size_t(count) > Batch->size())
            std::abort();
        for (int32_t i = 0; i < count; ++i) {
            const TRect& r = (*Batch)[size_t(i)].Rect;
            // Right and Bottom are inclusive: 63 and 47 are the last valid values, and Left equal
            // to Right is one pixel wide.
            if (r.Left < 0 || r.Top < 0 || r.Right >= 64 || r.Bottom >= 48 || r.Left > r.Right || r.Top > r.Bottom)
                std::abort();
        }
    }
    void DrawColoredAlpha(const std::string&, const std::string&, int32_t, int32_t, TColor, uint8_t) override {}
    void GetPictureSize(int32_t& width, int32_t& height, const std::string&) override
    {
        // These sizes are the limits ExtDraw tests against, so change both together.
        width = 64;
        height = 48;
    }
    void GetScreenSize(int32_t& width, int32_t& height) override
    {
        width = 800;
        height = 600;
    }
    void PlaySound(const std::string&) override {}
    void PostFormDraw(const std::string&) override {}
    void LowExtDraw(const std::string&, const TRect&, const std::string&, int32_t, int32_t, TColor, uint8_t) override {}
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TQorFontEngine engine;
    TCheckingGraphic graphic;
    graphic.Batch = &engine.Batch;
    engine.Graphic = &graphic;
    TMemoryStream stream(std::string_view(reinterpret_cast<const char*>(data), size));
    try {
        engine.LoadFontFromStream(stream);
    } catch (const std::runtime_error&) {
        // A bad file is an error; the font keeps what was set before it.
    }
    static const std::u16string text = u" Score: 120 \u00e9\uffff\u0000AB";
    for (const auto& obj : engine.Items()) {
        auto* font = static_cast<TQorFont*>(obj.get());
        font->TextWidth(text);
        // Starts left of the screen and ten pixels above its bottom edge.
        font->TextOut(-5, 590, 0x00FFFFFF, 255, text);
    }
    return 0;
}
