/*
 * Methods that draw or play sound turn their arguments into text and pass them to Record, which
 * appends one line to Calls; the two size queries only answer and leave no line. ExtDraw also adds
 * an entry to Batches, so the two lists match as long as they are cleared together. Both grow
 * until a test empties them. Batch is a borrowed pointer, so its owner must live for as long as
 * text is drawn.
 */
#pragma once
// An IQorGraphic for tests: writes every call down as one line of text, keeps
// a copy of each glyph batch drawn, and answers picture sizes from a table.
#include "foundation/CharsRects.h"
#include "interface/QorInterface.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

class TRecordingGraphic : public IQorGraphic {
public:
    // One line per call, e.g. "Draw(Btn.png,,bmNormal,10,20,255,whole)".
    std::vector<std::string> Calls;
    // Each ExtDraw's first count items, copied from Batch.
    std::vector<TCharsRects> Batches;
    // The batch ExtDraw reads (the font engine's).
    const TCharsRects* Batch = nullptr;
    // Sizes GetPictureSize answers; other names are 0 x 0.
    std::map<std::string, std::pair<int32_t, int32_t>> PictureSizes;
    // A test that needs another screen size writes these before the code under test asks for it.
    int32_t ScreenWidth = 800;
    int32_t ScreenHeight = 600;

    // The edges are joined by colons because commas already separate the arguments of a call.
    static std::string RectText(const TRect& r)
    {
        return std::to_string(r.Left) + ":" + std::to_string(r.Top) + ":" + std::to_string(r.Right) + ":" +
               std::to_string(r.Bottom);
    }

    void Draw(const std::string& picture, const std::string& bumpMap, TBlendingMode mode, int32_t x, int32_t y,
              uint8_t alpha, const TRect* sourceRect) override
    {
        // A null source rectangle is written as "whole".
        Record("Draw", {picture, bumpMap, BlendName(mode), N(x), N(y), N(alpha),
                        sourceRect ? RectText(*sourceRect) : "whole"});
    }
    void DrawBumpMap(const std::string& picture, const std::string& bumpMap, int32_t x, int32_t y) override
    {
        Record("DrawBumpMap", {picture, bumpMap, N(x), N(y)});
    }
    void DrawRect(const std::string& surface, const TRect& rect, TColor color, uint8_t alpha, bool flag) override
    {
        Record("DrawRect", {surface, RectText(rect), N(color), N(alpha), flag ? "true" : "false"});
    }
    // Copies the glyphs at the time of the call, because the batch belongs to the font engine and
    // may hold other text later.
    void ExtDraw(const std::string& picture, int32_t count) override
    {
        Record("ExtDraw", {picture, N(count)});
        TCharsRects items;
        if (Batch)
            items.assign(Batch->begin(), Batch->begin() + std::min<size_t>(size_t(std::max(count, 0)), Batch->size()));
        // Added even when there is no batch, so that entry and ExtDraw line keep the same
        // position.
        Batches.push_back(std::move(items));
    }
    void DrawColoredAlpha(const std::string& picture, const std::string& bumpMap, int32_t x, int32_t y, TColor color,
                          uint8_t alpha) override
    {
        Record("DrawColoredAlpha", {picture, bumpMap, N(x), N(y), N(color), N(alpha)});
    }
    void GetPictureSize(int32_t& width, int32_t& height, const std::string& picture) override
    {
        // Uses find, since the index operator would add an entry for every unknown name.
        auto it = PictureSizes.find(picture);
        width = it == PictureSizes.end() ? 0 : it->second.first;
        height = it == PictureSizes.end() ? 0 : it->second.second;
    }
    void GetScreenSize(int32_t& width, int32_t& height) override
    {
        width = ScreenWidth;
        height = ScreenHeight;
    }
    void PlaySound(const std::string& name) override { Record("PlaySound", {name}); }
    void PostFormDraw(const std::string& formName) override { Record("PostFormDraw", {formName}); }
    void LowExtDraw(const std::string& picture, const TRect& sourceRect, const std::string& second, int32_t x,
                    int32_t y, TColor color, uint8_t alpha) override
    {
        Record("LowExtDraw", {picture, RectText(sourceRect), second, N(x), N(y), N(color), N(alpha)});
    }

private:
    // A uint8_t is promoted to int here, so an alpha of 65 is written as "65" and not as the
    // letter "A".
    template <class T> static std::string N(T v) { return std::to_string(v); }
    static std::string BlendName(TBlendingMode mode)
    {
        // The null pointer only carries the enum's type to pick the right overload.
        const TQorEnumType& type = QorEnumTypeOf(static_cast<TBlendingMode*>(nullptr));
        return mode < type.Count() ? type.ValueName(mode) : std::to_string(int(mode));
    }
    void Record(const char* op, std::initializer_list<std::string> args)
    {
        std::string line = std::string(op) + "(";
        bool first = true;
        for (const std::string& a : args) {
            // An empty argument still keeps its place between two commas, as the missing bump map
            // does in "Draw(Btn.png,,bmNormal".
            line += (first ? "" : ",") + a;
            first = false;
        }
        Calls.push_back(line + ")");
    }
};
