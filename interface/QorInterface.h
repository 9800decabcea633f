#pragma once
// The drawing and sound interface through which widgets and fonts show and
// voice everything, and the blending modes widgets name.
//
// The host (the main window) implements IQorGraphic and hands it to the
// interface engine and the font engine; the engines only refer to it.
#include "foundation/QorBaseClasses.h"
#include "foundation/SFunctions.h"

#include <cstdint>
#include <string>

// How a picture combines with the frame. Every mode is drawn as bmNormal; the
// others are kept so that interface files naming them load.
QOR_ENUM(TBlendingMode, bmNormal, bmAddBlend, bmMulBlend, bmAvrBlend, bmAddBump, bmMulBump, bmAvrBump)

// A colour $00BBGGRR.
using TColor = uint32_t;

// Coordinates are pixels of the 800 x 600 logical screen; an alpha of 255 is
// the picture as stored, 0 nothing. Unknown picture names draw nothing.
class IQorGraphic {
public:
    virtual ~IQorGraphic() = default;

    // The named picture through its own alpha, its opacity scaled by alpha,
    // its top-left corner at (x, y); sourceRect (right and bottom inclusive)
    // draws only that part, null the whole picture. bumpMap and mode are
    // passed along.
    virtual void Draw(const std::string& picture, const std::string& bumpMap, TBlendingMode mode, int32_t x,
                      int32_t y, uint8_t alpha, const TRect* sourceRect) = 0;
    // Puts the bump map into the bump layer at (x, y); with an empty bumpMap,
    // clears the layer under the picture's shape there.
    virtual void DrawBumpMap(const std::string& picture, const std::string& bumpMap, int32_t x, int32_t y) = 0;
    // Fills rect (right and bottom exclusive) with color at opacity alpha.
    virtual void DrawRect(const std::string& surface, const TRect& rect, TColor color, uint8_t alpha,
                          bool flag) = 0;
    // Draws the first count items of the font engine's glyph batch from the
    // named font picture, each glyph in its own colour through its alpha.
    virtual void ExtDraw(const std::string& picture, int32_t count) = 0;
    // The picture at (x, y) tinted wholly to color through its alpha, at
    // opacity alpha.
    virtual void DrawColoredAlpha(const std::string& picture, const std::string& bumpMap, int32_t x, int32_t y,
                                  TColor color, uint8_t alpha) = 0;
    // The picture's size; 0 and 0 when no picture has that name.
    virtual void GetPictureSize(int32_t& width, int32_t& height, const std::string& picture) = 0;
    // The logical screen size (800 and 600).
    virtual void GetScreenSize(int32_t& width, int32_t& height) = 0;
    // Plays the named sample or starts the named music module at once.
    virtual void PlaySound(const std::string& name) = 0;
    // Called right after a shown window and its children were drawn.
    virtual void PostFormDraw(const std::string& formName) = 0;
    // Tinted draw of a part of a picture; offered by the host, not called by
    // the toolkit.
    virtual void LowExtDraw(const std::string& picture, const TRect& sourceRect, const std::string& second, int32_t x,
                            int32_t y, TColor color, uint8_t alpha) = 0;
};
