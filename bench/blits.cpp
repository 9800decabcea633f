// The frame's drawing jobs done by the surface engine, by pixman and by SDL2
// on the same pictures in the same run, with memcpy/memset as the ceiling:
// an 800 x 600 frame of half-transparent sprites, tinted glyphs, light and
// rectangle fills, in 32 and 16 bits (argument: bits per pixel).
//
// The jobs are the same in size and kind, not in rounding: pixman and SDL2
// blend premultiplied colours with their own arithmetic.
#include "bench/Comparison.h"
#include "graphics/CPUInfo.h"
#include "graphics/SurfEngine.h"
#include "platform/HeadlessPlatform.h"

#include <SDL.h>
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr int FrameW = 800, FrameH = 600;
constexpr int SpriteSide = 64, SpriteCount = 200;
constexpr int GlyphW = 8, GlyphH = 12, GlyphCount = 2000;
constexpr int LightSide = 48, LightCount = 100;
constexpr int RectCount = 50;

struct TPos {
    int X, Y;
};

// Pseudo-random top left corners that keep a w x h shape inside the frame. The same seed gives the
// same list, which is how the libraries get to draw at the same places.
std::vector<TPos> Positions(int count, int w, int h, uint32_t seed)
{
    std::vector<TPos> out;
    for (int i = 0; i < count; ++i) {
        seed = seed * 134775813u + 1;
        // The 32-bit seed wraps on overflow and is used as a fraction of 2^32, so the result runs
        // from 0 to FrameW - w - 1. For a 64 x 64 sprite and seed 1 the seed becomes 134775814, x
        // is 134775814 * 736 >> 32 = 23, and the next step gives y = 461.
        int x = int((uint64_t(seed) * uint32_t(FrameW - w)) >> 32);
        seed = seed * 134775813u + 1;
        int y = int((uint64_t(seed) * uint32_t(FrameH - h)) >> 32);
        out.push_back({x, y});
    }
    return out;
}

// The sprite's alpha: a disc with a soft edge; its colour a gradient.
uint8_t SpriteAlpha(int x, int y)
{
    // Squared distance from the centre (32, 32), which saves a square root; 1024 is the square of
    // the radius 32.
    int d2 = (x - 32) * (x - 32) + (y - 32) * (y - 32);
    // Opaque below 600, then falling linearly over the remaining 424: at d2 = 812 the alpha is 212
    // * 255 / 424 = 127. The corners, at 2048 for (0, 0), are clear.
    return uint8_t(d2 < 600 ? 255 : d2 < 1024 ? (1024 - d2) * 255 / 424 : 0);
}
// A made-up pattern with opaque, half and clear pixels close together, so the blenders meet all
// three cases: (1, 0) gives 255, (0, 5) gives 128 and (2, 0) gives 0.
uint8_t GlyphAlpha(int x, int y)
{
    return uint8_t(((x + y) % 3 == 0 || x == 1) ? 255 : (x * 37 + y * 11) % 5 == 0 ? 128 : 0);
}

// Our engine with its frame and pictures.
struct TOurs {
    // Declared before the engine, which is given a pointer to it, so it is destroyed after the
    // engine.
    THeadlessPlatform platform;
    TSurfEngine engine;
    // Built once in the constructor, so that preparing the list is not part of the timed drawing.
    std::vector<TCharRect> glyphs;

    // The order matters: the display is set up before the engine takes its primary surface, and
    // the pictures come last because Picture() needs the engine's pixel layout.
    explicit TOurs(int depth)
    {
        std::string error;
        platform.ApplyWindowStyle(TWindowStyle{}, error);
        platform.SetDesktopDepth(depth);
        platform.InitDisplay({false, FrameW, FrameH, depth}, error);
        engine.Create(&platform, platform.Primary(), FrameW, FrameH);
        GetCPUInfo(CPUInfo()); // as the game does at the display start
        engine.CreateWorkSurfaces();
        engine.FillSurface("MemoryBufer", 0x40);
        Picture("sprite", SpriteSide, SpriteSide, SpriteAlpha);
        // A strip of 16 glyph cells side by side, 128 x 12 pixels; the glyph benchmarks pick cell
        // i % 16.
        Picture("font", GlyphW * 16, GlyphH, GlyphAlpha);
        engine.CreateEmptySurface("light", LightSide, LightSide);
        engine.FillSurface("light", 0x30);
        // Seed 7 is repeated in the pixman and SDL2 glyph benchmarks; change it in all three or
        // the glyphs land in different places.
        auto pos = Positions(GlyphCount, GlyphW, GlyphH, 7);
        // The right edge is given as the last column: i = 17 takes cell 1, from 8 to 15. The seven
        // tints are multiples of one colour, and the largest, 7 * 0x1F3FFF = 0xDABFF9, still fits
        // in 24 bits.
        for (int i = 0; i < GlyphCount; ++i)
            glyphs.push_back({{(i % 16) * GlyphW, 0, (i % 16) * GlyphW + GlyphW - 1, GlyphH - 1}, pos[i].X, pos[i].Y,
                              0x1F3FFFu * uint32_t(i % 7 + 1), 255});
    }
    // Makes a named surface and fills its colours and its separate alpha plane pixel by pixel.
    // This is slow, but it happens during setup, outside the timed loops.
    void Picture(const char* name, int w, int h, uint8_t (*alpha)(int, int))
    {
        engine.CreateEmptySurface(name, w, h);
        engine.CreateAlphaPlane(name, 0);
        TSurface& s = *engine.Find(name);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // The plane has w bytes per row without padding. The modulo changes nothing for
                // the 64-wide sprite; in the 128-wide font strip columns 64 to 127 repeat columns
                // 0 to 63.
                s.Alpha[size_t(y * w + x)] = alpha(x % SpriteSide, y);
                // Right and bottom are one past the pixel here, so the box covers exactly one
                // pixel.
                TRect px{x, y, x + 1, y + 1};
                // RgbToPixel packs the colour for the engine's layout, so the same loop serves 16
                // and 32 bits. The casts wrap: column 64 gives 256, which becomes 0, and the
                // gradient starts again.
                s.Surface->Fill(RgbToPixel(engine.Layout, uint8_t(x * 4), uint8_t(y * 4), 200), &px);
            }
    }
};

// The same pictures for pixman (premultiplied a8r8g8b8 sources, a8 glyph
// masks) and a frame in the display's format.
struct TPixman {
    // These vectors own the memory that the pixman images point into, since pixman does not copy
    // bits passed to it. They must not be resized once the images exist.
    std::vector<uint32_t> spritePixels, lightPixels;
    std::vector<uint8_t> glyphMask;
    std::vector<uint8_t> framePixels;
    pixman_image_t* frame = nullptr;
    pixman_image_t* sprite = nullptr;
    pixman_image_t* glyphs = nullptr;
    pixman_image_t* light = nullptr;
    // A solid colour used as a mask, which scales the sprite's own alpha by one half.
    pixman_image_t* half = nullptr;
    // The seven glyph tints, in the same order as i % 7 in TOurs.
    std::vector<pixman_image_t*> colours;

    explicit TPixman(int depth)
    {
        int bytes = depth / 8;
        framePixels.assign(size_t(FrameW) * FrameH * bytes, 0x40);
        // The last argument is the row length in bytes: 3200 at 32 bits, 1600 at 16.
        frame = pixman_image_create_bits(depth == 32 ? PIXMAN_x8r8g8b8 : PIXMAN_r5g6b5, FrameW, FrameH,
                                         reinterpret_cast<uint32_t*>(framePixels.data()), FrameW * bytes);
        spritePixels.resize(SpriteSide * SpriteSide);
        for (int y = 0; y < SpriteSide; ++y)
            for (int x = 0; x < SpriteSide; ++x) {
                uint32_t a = SpriteAlpha(x, y);
                // The OVER operator expects colours already multiplied by alpha: with a = 127 the
                // blue 200 is stored as 200 * 127 / 255 = 99. Plain colours would come out too
                // bright at the soft edge.
                uint32_t r = (x * 4 * a) / 255, g = (y * 4 * a) / 255, b = (200 * a) / 255;
                spritePixels[size_t(y * SpriteSide + x)] = a << 24 | r << 16 | g << 8 | b;
            }
        sprite = pixman_image_create_bits(PIXMAN_a8r8g8b8, SpriteSide, SpriteSide, spritePixels.data(),
                                          SpriteSide * 4);
        // Pixman wants rows in whole 32-bit words, so the width is rounded up to a multiple of 4;
        // 128 stays 128, while 130 would become 132.
        const int stride = (GlyphW * 16 + 3) & ~3;
        glyphMask.resize(size_t(stride) * GlyphH);
        for (int y = 0; y < GlyphH; ++y)
            for (int x = 0; x < GlyphW * 16; ++x)
                glyphMask[size_t(y * stride + x)] = GlyphAlpha(x % SpriteSide, y);
        glyphs = pixman_image_create_bits(PIXMAN_a8, GlyphW * 16, GlyphH,
                                          reinterpret_cast<uint32_t*>(glyphMask.data()), stride);
        lightPixels.assign(LightSide * LightSide, 0xFF303030u);
        light = pixman_image_create_bits(PIXMAN_x8r8g8b8, LightSide, LightSide, lightPixels.data(), LightSide * 4);
        // Channels have 16 bits, in the order red, green, blue, alpha. An 8-bit value is widened
        // by 257, so 128 becomes 0x8080.
        pixman_color_t c{0, 0, 0, 0x8080};
        half = pixman_image_create_solid_fill(&c);
        for (int i = 0; i < 7; ++i) {
            // The low byte is red, as in the SDL2 glyph benchmark: 0x1F3FFF gives red 0xFF, green
            // 0x3F and blue 0x1F. The tint is opaque, so the glyph mask alone decides the
            // coverage.
            uint32_t v = 0x1F3FFFu * uint32_t(i + 1);
            pixman_color_t col{uint16_t((v & 0xFF) * 257), uint16_t(((v >> 8) & 0xFF) * 257),
                               uint16_t(((v >> 16) & 0xFF) * 257), 0xFFFF};
            colours.push_back(pixman_image_create_solid_fill(&col));
        }
    }
    // The images are released here, before the pixel vectors, which go after this body has run.
    ~TPixman()
    {
        for (pixman_image_t* i : colours)
            pixman_image_unref(i);
        for (pixman_image_t* i : {frame, sprite, glyphs, light, half})
            pixman_image_unref(i);
    }
};

// SDL2 software surfaces of the same pictures.
struct TSdl {
    SDL_Surface* frame = nullptr;
    SDL_Surface* sprite = nullptr;
    SDL_Surface* glyphs = nullptr;
    SDL_Surface* light = nullptr;
    // Draws into frame, and is used for the translucent rectangles.
    SDL_Renderer* renderer = nullptr;

    explicit TSdl(int depth)
    {
        frame = SDL_CreateRGBSurfaceWithFormat(0, FrameW, FrameH, depth,
                                               depth == 32 ? SDL_PIXELFORMAT_XRGB8888 : SDL_PIXELFORMAT_RGB565);
        // MapRGB converts the grey to the frame's own format, so the same call works for RGB565.
        SDL_FillRect(frame, nullptr, SDL_MapRGB(frame->format, 0x40, 0x40, 0x40));
        sprite = Picture(SpriteSide, SpriteSide, SpriteAlpha);
        // Multiplies the alpha of each pixel by 128 / 255 when blitting, the counterpart of
        // pixman's half mask.
        SDL_SetSurfaceAlphaMod(sprite, 128);
        glyphs = Picture(GlyphW * 16, GlyphH, GlyphAlpha);
        light = SDL_CreateRGBSurfaceWithFormat(0, LightSide, LightSide, 32, SDL_PIXELFORMAT_XRGB8888);
        SDL_FillRect(light, nullptr, SDL_MapRGB(light->format, 0x30, 0x30, 0x30));
        SDL_SetSurfaceBlendMode(light, SDL_BLENDMODE_ADD);
        renderer = SDL_CreateSoftwareRenderer(frame);
        // A renderer's draw colour does not blend by default; without this the rectangles would
        // simply overwrite the frame.
        SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
    }
    // Builds an ARGB picture with plain colours, not premultiplied as in TPixman, because SDL's
    // blend mode multiplies by the alpha itself.
    static SDL_Surface* Picture(int w, int h, uint8_t (*alpha)(int, int))
    {
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                static_cast<uint32_t*>(s->pixels)[y * (s->pitch / 4) + x] =
                    uint32_t(alpha(x % SpriteSide, y)) << 24 | uint32_t(x * 4 & 0xFF) << 16 | uint32_t(y * 4) << 8 | 200;
        SDL_SetSurfaceBlendMode(s, SDL_BLENDMODE_BLEND);
        return s;
    }
    // The renderer draws into frame, so it goes before the surface is freed.
    ~TSdl()
    {
        SDL_DestroyRenderer(renderer);
        for (SDL_Surface* s : {frame, sprite, glyphs, light})
            SDL_FreeSurface(s);
    }
};

// Built at the first call and then shared by the sprite benchmarks. The light and rectangle lists
// below work the same way with their own seeds.
const std::vector<TPos>& SpritePositions()
{
    static const auto p = Positions(SpriteCount, SpriteSide, SpriteSide, 1);
    return p;
}
const std::vector<TPos>& LightPositions()
{
    static const auto p = Positions(LightCount, LightSide, LightSide, 3);
    return p;
}
const std::vector<TPos>& RectPositions()
{
    // 200 x 100 is the size of the filled rectangles, so x stays below 600 and y below 500.
    static const auto p = Positions(RectCount, 200, 100, 5);
    return p;
}

// ---- Sprites: SpriteCount soft discs at half opacity.

void BM_Sprites_Ours(benchmark::State& state)
{
    // The setup stands outside the timed loop. The frame is not cleared between iterations, so
    // later passes draw over the earlier ones.
    TOurs ours(int(state.range(0)));
    for (auto _ : state)
        for (const TPos& p : SpritePositions())
            ours.engine.DrawWithAlphaChannel("sprite", "MemoryBufer", p.X, p.Y, 128);
    // Items are pixels here: 200 * 64 * 64 = 819200 per iteration.
    state.SetItemsProcessed(state.iterations() * SpriteCount * SpriteSide * SpriteSide);
}

void BM_Sprites_Pixman(benchmark::State& state)
{
    TPixman px(int(state.range(0)));
    for (auto _ : state)
        for (const TPos& p : SpritePositions())
            pixman_image_composite32(PIXMAN_OP_OVER, px.sprite, px.half, px.frame, 0, 0, 0, 0, p.X, p.Y, SpriteSide,
                                     SpriteSide);
    state.SetItemsProcessed(state.iterations() * SpriteCount * SpriteSide * SpriteSide);
}

void BM_Sprites_SDL2(benchmark::State& state)
{
    TSdl sdl(int(state.range(0)));
    for (auto _ : state)
        for (const TPos& p : SpritePositions()) {
            // Made anew for each blit, because SDL_BlitSurface writes the clipped rectangle back
            // into it.
            SDL_Rect dst{p.X, p.Y, SpriteSide, SpriteSide};
            SDL_BlitSurface(sdl.sprite, nullptr, sdl.frame, &dst);
        }
    state.SetItemsProcessed(state.iterations() * SpriteCount * SpriteSide * SpriteSide);
}

// A plain copy of the same pixels, row by row, with no blending and no reading of the frame.
void BM_Sprites_Memcpy(benchmark::State& state)
{
    const int bytes = int(state.range(0)) / 8;
    std::vector<uint8_t> frame(size_t(FrameW) * FrameH * bytes), sprite(size_t(SpriteSide) * SpriteSide * bytes, 1);
    for (auto _ : state) {
        // The offset is counted in pixels and then scaled to bytes: position (23, 461) at 32 bits
        // starts at (461 * 800 + 23) * 4 = 1475292.
        for (const TPos& p : SpritePositions())
            for (int y = 0; y < SpriteSide; ++y)
                std::memcpy(frame.data() + (size_t(p.Y + y) * FrameW + p.X) * bytes,
                            sprite.data() + size_t(y) * SpriteSide * bytes, size_t(SpriteSide) * bytes);
        // Nothing else reads the frame, so without this the compiler could drop the copies.
        benchmark::DoNotOptimize(frame.data());
    }
    state.SetItemsProcessed(state.iterations() * SpriteCount * SpriteSide * SpriteSide);
}

// ---- Glyphs: GlyphCount tinted 8 x 12 glyphs through their alpha.

void BM_Glyphs_Ours(benchmark::State& state)
{
    TOurs ours(int(state.range(0)));
    for (auto _ : state)
        ours.engine.ExtDraw("font", "MemoryBufer", ours.glyphs, GlyphCount);
    // Items are glyphs here, not pixels as for the sprites.
    state.SetItemsProcessed(state.iterations() * GlyphCount);
}

void BM_Glyphs_Pixman(benchmark::State& state)
{
    TPixman px(int(state.range(0)));
    auto pos = Positions(GlyphCount, GlyphW, GlyphH, 7);
    // The tint is the source and the glyph strip the mask, so the cell is chosen by the mask's x:
    // i = 17 reads from column 8.
    for (auto _ : state)
        for (int i = 0; i < GlyphCount; ++i)
            pixman_image_composite32(PIXMAN_OP_OVER, px.colours[size_t(i % 7)], px.glyphs, px.frame, 0, 0,
                                     (i % 16) * GlyphW, 0, pos[size_t(i)].X, pos[size_t(i)].Y, GlyphW, GlyphH - 1);
    state.SetItemsProcessed(state.iterations() * GlyphCount);
}

void BM_Glyphs_SDL2(benchmark::State& state)
{
    TSdl sdl(int(state.range(0)));
    auto pos = Positions(GlyphCount, GlyphW, GlyphH, 7);
    for (auto _ : state)
        for (int i = 0; i < GlyphCount; ++i) {
            uint32_t v = 0x1F3FFFu * uint32_t(i % 7 + 1);
            // Sets the tint on the shared strip just before its blit, lowest byte as red; it stays
            // in force until the next glyph changes it.
            SDL_SetSurfaceColorMod(sdl.glyphs, uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16));
            SDL_Rect src{(i % 16) * GlyphW, 0, GlyphW, GlyphH - 1};
            SDL_Rect dst{pos[size_t(i)].X, pos[size_t(i)].Y, GlyphW, GlyphH - 1};
            SDL_BlitSurface(sdl.glyphs, &src, sdl.frame, &dst);
        }
    state.SetItemsProcessed(state.iterations() * GlyphCount);
}

// ---- Light: LightCount boxes added with saturation.

void BM_Light_Ours(benchmark::State& state)
{
    TOurs ours(int(state.range(0)));
    TRect lightBox{0, 0, LightSide - 1, LightSide - 1};
    for (auto _ : state)
        for (const TPos& p : LightPositions()) {
            TRect box{p.X, p.Y, p.X + LightSide, p.Y + LightSide};
            // The frame is named twice, so the light is added to what the frame already holds.
            ours.engine.AddSurfaces("MemoryBufer", "light", "MemoryBufer", &lightBox, &box);
        }
    state.SetItemsProcessed(state.iterations() * LightCount * LightSide * LightSide);
}

void BM_Light_Pixman(benchmark::State& state)
{
    TPixman px(int(state.range(0)));
    // No mask: the light is added as it is and each channel stops at its maximum. At 32 bits a
    // channel of 0x40 reaches 255 after four boxes of 0x30, as 64 + 4 * 48 = 256.
    for (auto _ : state)
        for (const TPos& p : LightPositions())
            pixman_image_composite32(PIXMAN_OP_ADD, px.light, nullptr, px.frame, 0, 0, 0, 0, p.X, p.Y, LightSide,
                                     LightSide);
    state.SetItemsProcessed(state.iterations() * LightCount * LightSide * LightSide);
}

void BM_Light_SDL2(benchmark::State& state)
{
    TSdl sdl(int(state.range(0)));
    for (auto _ : state)
        for (const TPos& p : LightPositions()) {
            SDL_Rect dst{p.X, p.Y, LightSide, LightSide};
            SDL_BlitSurface(sdl.light, nullptr, sdl.frame, &dst);
        }
    state.SetItemsProcessed(state.iterations() * LightCount * LightSide * LightSide);
}

// ---- Fills: RectCount translucent 200 x 100 rectangles, and one clear of
// the frame.

void BM_Rects_Ours(benchmark::State& state)
{
    TOurs ours(int(state.range(0)));
    for (auto _ : state)
        for (const TPos& p : RectPositions())
            ours.engine.DrawRect("MemoryBufer", {p.X, p.Y, p.X + 200, p.Y + 100}, 0x204060, 128);
    state.SetItemsProcessed(state.iterations() * RectCount * 200 * 100);
}

void BM_Rects_Pixman(benchmark::State& state)
{
    TPixman px(int(state.range(0)));
    // Converted before the timing starts. The 16-bit coordinates suffice, as the frame is 800 x
    // 600.
    std::vector<pixman_rectangle16_t> rects;
    for (const TPos& p : RectPositions())
        rects.push_back({int16_t(p.X), int16_t(p.Y), 200, 100});
    // The colour of the other two versions, premultiplied by one half: red 0x60 becomes 0x30,
    // widened to 0x3030.
    pixman_color_t colour{0x3030, 0x2020, 0x1010, 0x8080};
    for (auto _ : state)
        pixman_image_fill_rectangles(PIXMAN_OP_OVER, px.frame, &colour, int(rects.size()), rects.data());
    state.SetItemsProcessed(state.iterations() * RectCount * 200 * 100);
}

void BM_Rects_SDL2(benchmark::State& state)
{
    TSdl sdl(int(state.range(0)));
    std::vector<SDL_Rect> rects;
    for (const TPos& p : RectPositions())
        rects.push_back({p.X, p.Y, 200, 100});
    // Red, green, blue, alpha: the bytes of 0x204060 from the lowest up, at the same opacity of
    // 128.
    SDL_SetRenderDrawColor(sdl.renderer, 0x60, 0x40, 0x20, 128);
    for (auto _ : state)
        SDL_RenderFillRects(sdl.renderer, rects.data(), int(rects.size()));
    state.SetItemsProcessed(state.iterations() * RectCount * 200 * 100);
}

void BM_Clear_Ours(benchmark::State& state)
{
    TOurs ours(int(state.range(0)));
    for (auto _ : state)
        ours.engine.ClearRect("MemoryBufer", 0, {0, 0, FrameW, FrameH});
    // Bits become bytes by the division: 1920000 per iteration at 32 bits, 960000 at 16.
    state.SetBytesProcessed(state.iterations() * FrameW * FrameH * state.range(0) / 8);
}

void BM_Clear_Pixman(benchmark::State& state)
{
    TPixman px(int(state.range(0)));
    pixman_rectangle16_t all{0, 0, FrameW, FrameH};
    pixman_color_t black{0, 0, 0, 0xFFFF};
    // SRC replaces the pixels without blending, so this is a plain fill.
    for (auto _ : state)
        pixman_image_fill_rectangles(PIXMAN_OP_SRC, px.frame, &black, 1, &all);
    state.SetBytesProcessed(state.iterations() * FrameW * FrameH * state.range(0) / 8);
}

void BM_Clear_SDL2(benchmark::State& state)
{
    TSdl sdl(int(state.range(0)));
    // Pixel value 0 is black in both frame formats, so no MapRGB is needed.
    for (auto _ : state)
        SDL_FillRect(sdl.frame, nullptr, 0);
    state.SetBytesProcessed(state.iterations() * FrameW * FrameH * state.range(0) / 8);
}

// The bare cost of writing a frame's worth of zeros, for comparison with the three clears.
void BM_Clear_Memset(benchmark::State& state)
{
    std::vector<uint8_t> frame(size_t(FrameW) * FrameH * size_t(state.range(0)) / 8);
    for (auto _ : state) {
        std::memset(frame.data(), 0, frame.size());
        benchmark::DoNotOptimize(frame.data());
    }
    state.SetBytesProcessed(state.iterations() * int64_t(frame.size()));
}

} // namespace

// The argument becomes part of the name, as in "BM_Clear_Ours/16", so the reporter compares the
// two depths as separate jobs.
#define QOR_BENCH(fn) BENCHMARK(fn)->Arg(32)->Arg(16)
// The part before the last underscore must be spelled the same for versions of one job, or they
// won't share a line in the comparison.
QOR_BENCH(BM_Sprites_Ours);
QOR_BENCH(BM_Sprites_Pixman);
QOR_BENCH(BM_Sprites_SDL2);
QOR_BENCH(BM_Sprites_Memcpy);
QOR_BENCH(BM_Glyphs_Ours);
QOR_BENCH(BM_Glyphs_Pixman);
QOR_BENCH(BM_Glyphs_SDL2);
QOR_BENCH(BM_Light_Ours);
QOR_BENCH(BM_Light_Pixman);
QOR_BENCH(BM_Light_SDL2);
QOR_BENCH(BM_Rects_Ours);
QOR_BENCH(BM_Rects_Pixman);
QOR_BENCH(BM_Rects_SDL2);
QOR_BENCH(BM_Clear_Ours);
QOR_BENCH(BM_Clear_Pixman);
QOR_BENCH(BM_Clear_SDL2);
QOR_BENCH(BM_Clear_Memset);
QOR_BENCHMARK_MAIN()
