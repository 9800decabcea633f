/*
 * Turns a text of glyph entries into a lookup table and uses it to measure and paint strings out
 * of one picture. SetMetrics fills Descs and then CharMap, through which CharDesc finds a
 * character's glyph. TextOut, TextWidth and InkSpan walk a string with the same pen steps, so a
 * change to the spacing in one has to be made in the others. Painting goes through the batch and
 * drawing interface of the owning TQorFontEngine.
 */
#include "interface/QorFont.h"

#include "foundation/NumText.h"
#include "interface/QorFontEngine.h"

#include <algorithm>
#include <limits>

QOR_PUBLISH(TQorFont)
{
    return {QOR_PROP(Height), QOR_PROP(Picture), QorWriteOnlyProp<Self>("Metrics", &Self::SetMetrics)};
}

// Fonts are created by class name from the moment the program starts.
static const bool fontRegistered = (QorClassReg().Add(TQorFont::StaticClass()), true);

TQorFont::TQorFont() : CharMap(65536, 0) {}

static int32_t MetricsField(std::string_view field)
{
    int64_t value = 0;
    // Read as 64 bits and checked against the 32-bit range first, since the cast below would
    // otherwise drop the high bits.
    if (!TryTextToIntStrict(field, value) || value < std::numeric_limits<int32_t>::min() ||
        value > std::numeric_limits<int32_t>::max())
        throw StandardException("'" + std::string(field) + "' is not a valid integer value");
    return static_cast<int32_t>(value);
}

void TQorFont::SetMetrics(const std::string& value)
{
    // The map is rebuilt from nothing, so that no code keeps an index of
    // glyphs that are gone; it stays all 0 when a field is bad.
    std::fill(CharMap.begin(), CharMap.end(), uint16_t(0));
    Descs.clear();
    std::string_view rest = value;
    for (;;) {
        size_t comma = rest.find(',');
        std::string_view entry = rest.substr(0, comma);
        TCharDesc desc;
        // Slot 0 is null because Code is 16 bits wide and is stored apart. In "65:10:0:1:7:2" the
        // code is 65, X 10, Y 0, Before 1, Width 7 and After 2. Fields left out stay 0; those past
        // the sixth must be integers but are dropped.
        int32_t* fields[] = {nullptr, &desc.X, &desc.Y, &desc.Before, &desc.Width, &desc.After};
        for (size_t k = 0;; ++k) {
            size_t colon = entry.find(':');
            int32_t v = MetricsField(entry.substr(0, colon));
            if (k == 0)
                desc.Code = static_cast<uint16_t>(v);
            else if (k < std::size(fields))
                *fields[k] = v;
            if (colon == std::string_view::npos)
                break;
            entry.remove_prefix(colon + 1);
        }
        Descs.push_back(desc);
        if (comma == std::string_view::npos)
            break;
        rest.remove_prefix(comma + 1);
    }
    // Filled only after the whole text was read, so a bad field leaves no half-built map. When a
    // code occurs twice, the later entry wins.
    for (size_t i = 0; i < Descs.size(); ++i)
        CharMap[Descs[i].Code] = static_cast<uint16_t>(i);
}

const TCharDesc* TQorFont::CharDesc(char16_t c) const
{
    size_t index = CharMap[c];
    return index < Descs.size() ? &Descs[index] : nullptr;
}

bool TQorFont::HasGlyph(char16_t c) const
{
    // Index 0 stands for the first entry and also for no entry, so the first entry's own code has
    // to tell them apart.
    return !Descs.empty() && (CharMap[c] != 0 || Descs[0].Code == c);
}

static int32_t ClampToInt32(int64_t v)
{
    return static_cast<int32_t>(
        std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

void TQorFont::TextOut(int32_t x, int32_t y, TColor color, uint8_t alpha, std::u16string_view text) const
{
    if (std::none_of(text.begin(), text.end(), [](char16_t c) { return c > 32; }))
        return;
    TQorFontEngine* engine = GetEngine();
    if (!engine || !engine->Graphic || Descs.empty())
        return;
    int32_t pictureWidth = 0, pictureHeight = 0;
    engine->Graphic->GetPictureSize(pictureWidth, pictureHeight, Picture);
    TCharsRects& batch = engine->Batch;
    int32_t count = 0;
    int64_t pen = x;
    for (char16_t c : text) {
        const TCharDesc& d = *CharDesc(c);
        pen += d.Before;
        // The glyph's rectangle (inclusive), cut to the picture; what is cut
        // off at the left or top moves the drawing place along with it.
        int64_t left = d.X, top = d.Y;
        // Inclusive: X 10 and Width 7 give columns 10 to 16, and Width 0 gives right < left, which
        // draws nothing. With X -3 and Width 8 the span -3 to 4 becomes 0 to 4, drawn 3 pixels
        // further right.
        int64_t right = int64_t(d.X) + d.Width - 1, bottom = int64_t(d.Y) + Height - 1;
        int64_t cutLeft = std::max<int64_t>(0, -left), cutTop = std::max<int64_t>(0, -top);
        left += cutLeft;
        top += cutTop;
        right = std::min<int64_t>(right, int64_t(pictureWidth) - 1);
        bottom = std::min<int64_t>(bottom, int64_t(pictureHeight) - 1);
        // The size test keeps an empty batch from being written to.
        if (left <= right && top <= bottom && static_cast<size_t>(count) < batch.size()) {
            TCharRect& item = batch[static_cast<size_t>(count++)];
            item.Rect = {ClampToInt32(left), ClampToInt32(top), ClampToInt32(right), ClampToInt32(bottom)};
            item.X = ClampToInt32(pen + cutLeft);
            item.Y = ClampToInt32(int64_t(y) + cutTop);
            item.Color = color;
            item.Alpha = alpha;
            if (static_cast<size_t>(count) == batch.size()) {
                engine->Graphic->ExtDraw(Picture, count);
                count = 0;
            }
        }
        // Advances even when the glyph was cut away, so the characters after it keep their places.
        pen += int64_t(d.Width) + d.After;
    }
    if (count > 0)
        engine->Graphic->ExtDraw(Picture, count);
}

int32_t TQorFont::TextWidth(std::u16string_view text) const
{
    if (Descs.empty())
        return 0;
    int64_t width = 0;
    for (char16_t c : text) {
        const TCharDesc& d = *CharDesc(c);
        width += int64_t(d.Before) + d.Width + d.After;
    }
    return ClampToInt32(width);
}

std::pair<int64_t, int64_t> TQorFont::InkSpan(std::u16string_view text) const
{
    if (Descs.empty() || std::none_of(text.begin(), text.end(), [](char16_t c) { return c > 32; }))
        return {0, 0};
    // Start values that a glyph with a width replaces; if there is none, left stays above right
    // and the result is (0, 0).
    int64_t left = std::numeric_limits<int64_t>::max(), right = std::numeric_limits<int64_t>::min();
    int64_t pen = 0;
    for (char16_t c : text) {
        const TCharDesc& d = *CharDesc(c);
        pen += d.Before;
        if (d.Width > 0) {
            left = std::min(left, pen);
            right = std::max(right, pen + d.Width);
        }
        pen += int64_t(d.Width) + d.After;
    }
    return left <= right ? std::pair{left, right} : std::pair<int64_t, int64_t>{0, 0};
}

int TQorFont::CountChar(std::string_view s, char c) { return static_cast<int>(std::count(s.begin(), s.end(), c)); }

TQorFontEngine* TQorFont::GetEngine() const { return dynamic_cast<TQorFontEngine*>(Engine); }
