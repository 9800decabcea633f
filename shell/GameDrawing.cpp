// Drawing: the drawing interface the widgets and fonts use, a picture drawn
// cut to a rectangle, and particle effects drawn particle by particle by the
// output mode of each particle system.
#include "shell/GameEngine.h"

#include "foundation/NumText.h"
#include "interface/QorFont.h"

#include <algorithm>

namespace {

// Widgets, fonts and presented effects are composed on the first surface. The second holds one
// particle's light or the picture a filter reads, and its content is good for a single particle.
// The third is the bump layer.
const std::string ComposeSurface = "MemoryBufer";
const std::string ScratchSurface = "MemoryBuferAdd";
const std::string BumpLayer = "Bump";

// Whether tick a lies before tick b on the wrapping 32-bit clock.
bool TickBefore(uint32_t a, uint32_t b) { return static_cast<int32_t>(a - b) < 0; }

// Rounds first, then limits: 254.6 gives 255, 300 gives 255 and -3 gives 0.
uint8_t ToByte(double value) { return static_cast<uint8_t>(std::clamp(RoundToInt32(value), 0, 255)); }

// Red is in the lowest byte, so red 255, green 128, blue 0 is 0x0080FF, the reverse of the window
// icon's pixel order.
TColor Rgb(uint8_t r, uint8_t g, uint8_t b) { return TColor(r) | TColor(g) << 8 | TColor(b) << 16; }

// Where and how one member of the particle drawing draws an effect.
struct TParticleTarget {
    // Dest, Picture and Font are borrowed and must outlive the painting. Dest has to be set for
    // anything but text, which is drawn through the font.
    const std::string* Dest = nullptr;
    int32_t OriginX = 0;
    int32_t OriginY = 0;
    TRect Clip;                             // drawing limit, edges included
    TRect Bounds;                           // limits of the drawn box's edges
    const std::string* Picture = nullptr;   // replaces each system's own picture when not empty
    const TQorFont* Font = nullptr;         // a text effect: its font,
    bool IsText = false;
    std::u16string Text;                    // its text
    int32_t TextColor = -1;                 // and its colour (-1 the particles')
    int32_t AlphaScale = 255;               // the particles' alpha is scaled by this / 255
    bool SkipFailedParticles = false;       // a particle that fails is left out
};

// A box that grows from nothing.
constexpr TRect EmptyBox{1000, 1000, -1000, -1000};

// Widens the box by the part of a rectangle within the bounds. Starting from EmptyBox, the first
// rectangle 10, 20, 30, 40 replaces all four edges, as the start values lie beyond any screen
// place.
void GrowBox(TRect& box, const TRect& bounds, int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    box.Left = std::min(box.Left, std::max(left, bounds.Left));
    box.Top = std::min(box.Top, std::max(top, bounds.Top));
    box.Right = std::max(box.Right, std::min(right, bounds.Right));
    box.Bottom = std::max(box.Bottom, std::min(bottom, bounds.Bottom));
}

// Draws one effect for one target and widens the caller's box by what it draws. It keeps
// references to engine, target and box, so it is made for a single Paint call. The box is not
// reset, which lets several painters gather their areas in one.
class TParticlePainter {
public:
    TParticlePainter(TQorGameEngine& engine, const TParticleTarget& target, TRect& box)
        : E(engine), T(target), Box(box)
    {
    }

    // Draws every system of the effect; true when any particle was drawn.
    bool Paint(const TQorParticleEffect& effect)
    {
        bool drawn = false;
        // The result is gathered with |=, which does not stop at the first success, so later
        // systems are still painted.
        for (int32_t i = 0; i < effect.SystemCount(); ++i)
            if (const TQorParticleSystem* system = effect.GetSystem(i))
                drawn |= PaintSystem(*system);
        return drawn;
    }

private:
    TQorGameEngine& E;
    const TParticleTarget& T;
    TRect& Box;

    // Finds the picture, its size and half-size once for the system, then paints its particles. A
    // missing font, filter or picture makes the system draw nothing and return false.
    bool PaintSystem(const TQorParticleSystem& system)
    {
        // A text effect passes over the replacement picture, because DrawQorScreenEffects keeps
        // the text itself in that field.
        const std::string& resource = T.Picture && !T.Picture->empty() && !T.IsText ? *T.Picture : system.Resource;
        const bool filter = system.OutputMode == 2;
        // A filter has no frames: a filter system always uses the whole filter.
        const bool animated = system.FrameCount > 1 && !filter && !T.IsText;
        int32_t width = 0;
        int32_t height = 0;
        int32_t hw = 0;
        int32_t hh = 0;
        if (T.IsText) {
            if (!T.Font)
                return false;
            hw = T.Font->TextWidth(T.Text);
            hh = T.Font->Height;
        } else {
            if (filter) {
                // Filters are kept apart from pictures, in the surface engine's list of shaders,
                // so they are looked up there.
                const int index = E.SurfEngine.ShaderIndexOf(resource);
                if (index < 0)
                    return false;
                width = E.SurfEngine.Shaders[static_cast<size_t>(index)].Width;
                height = E.SurfEngine.Shaders[static_cast<size_t>(index)].Height;
            } else {
                const TSurface* surface = E.SurfEngine.Find(resource);
                if (!surface)
                    return false;
                width = surface->Width;
                height = surface->Height;
            }
            hh = height / 2;
            // Frames stand side by side, so the half-width is that of one frame: 256 wide with 8
            // frames gives frames of 32 and hw 16.
            hw = animated ? (width / static_cast<int32_t>(system.FrameCount)) / 2 : width / 2;
        }

        bool drawn = false;
        for (int32_t p = 0; p < system.ParticleCount(); ++p) {
            const TQorParticle* particle = system.GetParticle(p);
            if (!particle)
                continue;
            // Without the flag an exception leaves the loop and ends the whole effect; with it
            // each particle is tried by itself.
            if (!T.SkipFailedParticles) {
                drawn |= PaintParticle(system, *particle, resource, width, height, hw, hh, animated);
                continue;
            }
            try {
                drawn |= PaintParticle(system, *particle, resource, width, height, hw, hh, animated);
            } catch (const std::exception&) {
                // One particle that cannot be drawn does not stop the others.
            }
        }
        return drawn;
    }

    // Places, colours and draws one particle by the system's output mode. It returns true even if
    // clipping leaves nothing visible, so the result means that a particle was handled.
    bool PaintParticle(const TQorParticleSystem& system, const TQorParticle& particle, const std::string& resource,
                       int32_t width, int32_t height, int32_t hw, int32_t hh, bool animated)
    {
        const TQorVector position = particle.GetPosition();
        // The particle's position is the centre of its picture: at 100 with hw 16 and no origin
        // offset, drawing starts at 84.
        const int32_t x = RoundToInt32(position.x) + T.OriginX - hw;
        const int32_t y = RoundToInt32(position.y) + T.OriginY - hh;
        GrowBox(Box, T.Bounds, x, y, x + 2 * hw + 1, y + 2 * hh + 1);

        uint8_t alpha = ToByte(particle.GetAlpha() * 255.0);
        // Scaling comes after the conversion to a byte: alpha 200 with a scale of 128 gives 100.
        if (T.AlphaScale != 255)
            alpha = ToByte(alpha * T.AlphaScale / 255.0);
        const TQorVector c = particle.GetColor();
        const TColor color = Rgb(ToByte(c.x), ToByte(c.y), ToByte(c.z));
        const float colorValue = particle.GetColorValue();
        // Level 0 means the picture's own colours, as Draw passes it, and 1 is the level the
        // coloured drawing methods pass. A colour value of 0.25 gives 191 and 1.0 gives 0, which
        // is raised to 1 so that it is not taken for uncoloured.
        const uint8_t level = colorValue == 0 ? 0 : std::max<uint8_t>(1, ToByte((1.0 - colorValue) * 255.0));

        if (T.IsText) {
            // The font gets neither Dest nor Clip, so text is not cut to the target's rectangle by
            // this class.
            T.Font->TextOut(x, y, T.TextColor != -1 ? static_cast<TColor>(T.TextColor) : color, alpha, T.Text);
            return true;
        }

        const std::string& dest = *T.Dest;
        // Source edges are included, hence the minus one.
        TRect source{0, 0, width - 1, height - 1};
        int32_t drawWidth = width;
        if (animated) {
            const int32_t fw = width / static_cast<int32_t>(system.FrameCount);
            const int32_t frame = particle.GetFrame();
            // Frames count from 0: with frames 32 wide, frame 3 covers columns 96 to 127.
            source = TRect{frame * fw, 0, (frame + 1) * fw - 1, height - 1};
            drawWidth = fw;
        }
        const TRect r{x, y, x + 2 * hw, y + 2 * hh};
        switch (system.OutputMode) {
        case 1: // additive light, prepared on the scratch surface
            // The scratch surface must be cleared first, or light left there by an earlier
            // particle would be added again.
            E.SurfEngine.ClearRect(ScratchSurface, 0, r);
            // DrawPictureClipped takes height before width and y before x.
            E.DrawPictureClipped(resource, ScratchSurface, &source, level, color, alpha, T.Clip, height, drawWidth, y,
                                 x);
            E.SurfEngine.AddSurfaces(dest, ScratchSurface, dest, &r, &r, &T.Clip);
            break;
        case 2: { // filter, reading an opaque copy of the place
            // The filter reads the copy while it writes to dest, so it does not read pixels it has
            // already changed.
            TRect copy = r;
            E.SurfEngine.DrawSurface(dest, ScratchSurface, r.Left, r.Top, &copy);
            // A filter is not cut at the right or bottom: one that reaches either edge of the clip
            // is left out.
            if (height + y < T.Clip.Bottom && width + x < T.Clip.Right)
                E.SurfEngine.DrawShader(dest, resource, ScratchSurface, x, y);
            break;
        }
        default:
            E.DrawPictureClipped(resource, dest, &source, level, color, alpha, T.Clip, height, drawWidth, y, x);
            break;
        }
        return true;
    }
};

// Limits a drawn box to the screen and queues it with the previous one.
void TakeNewBox(TRect newBox, TRect& box, TRects* redrawRects)
{
    // The box has its edges included, so the last column is 799 and the last row 599.
    newBox.Left = std::clamp(newBox.Left, 0, 799);
    newBox.Right = std::clamp(newBox.Right, 0, 799);
    newBox.Top = std::clamp(newBox.Top, 0, 599);
    newBox.Bottom = std::clamp(newBox.Bottom, 0, 599);
    if (redrawRects) {
        // One area covers the old and the new place, so the old picture is wiped as the effect
        // moves: from columns 10-50 to 30-70 the area is 10-70, queued as 10 to 71 because the
        // changed list takes right and bottom as outside.
        TRect area = newBox;
        if (box.Left != NeverDrawnBox.Left) {
            area.Left = std::min(area.Left, box.Left);
            area.Top = std::min(area.Top, box.Top);
            area.Right = std::max(area.Right, box.Right);
            area.Bottom = std::max(area.Bottom, box.Bottom);
        }
        redrawRects->push_back(TRect{area.Left, area.Top, area.Right + 1, area.Bottom + 1});
    }
    box = newBox;
}

// Nothing of the effect was drawn this time: the place it took last time is
// queued, so that the frame shows it without the effect, and the box is
// forgotten.
void DropOldBox(TRect& box, TRects& redrawRects)
{
    if (box.Left != NeverDrawnBox.Left)
        redrawRects.push_back(TRect{box.Left, box.Top, box.Right + 1, box.Bottom + 1});
    // Forgetting the box keeps the same place from being queued again in later frames.
    box = NeverDrawnBox;
}

} // namespace

// ----- the drawing interface -------------------------------------------------

void TQorGameEngine::Draw(const std::string& picture, const std::string&, TBlendingMode, int32_t x, int32_t y,
                          uint8_t alpha, const TRect* sourceRect)
{
    // The bump map name and the blending mode are not used; the two zeros ask for the picture's
    // own colours.
    SurfEngine.DrawWithAlphaChannel(picture, ComposeSurface, x, y, alpha, sourceRect, 0, 0);
}

void TQorGameEngine::DrawBumpMap(const std::string& picture, const std::string& bumpMap, int32_t x, int32_t y)
{
    if (!bumpMap.empty()) {
        SurfEngine.DrawBump(bumpMap, BumpLayer, x, y);
        return;
    }
    // Without a bump map of its own, the picture flattens the bump layer where it lies, so that
    // relief drawn earlier does not show through: by its alpha if it has any, else over its whole
    // rectangle.
    const TSurface* surface = SurfEngine.Find(picture);
    if (!surface)
        return;
    if (surface->AlphaBits())
        SurfEngine.ClearBumpByAlpha(BumpLayer, picture, x, y, 10);
    else
        SurfEngine.FillBump(BumpLayer, TRect{x, y, x + surface->Width - 1, y + surface->Height - 1}, 0, 0);
}

void TQorGameEngine::DrawRect(const std::string&, const TRect& rect, TColor color, uint8_t alpha, bool)
{
    SurfEngine.DrawRect(ComposeSurface, rect, color, alpha);
}

void TQorGameEngine::ExtDraw(const std::string& picture, int32_t count)
{
    // The pieces come from the font engine's shared batch, which must hold at least count entries
    // before this call.
    SurfEngine.ExtDraw(picture, ComposeSurface, FontEngine->Batch, count);
}

void TQorGameEngine::DrawColoredAlpha(const std::string& picture, const std::string&, int32_t x, int32_t y,
                                      TColor color, uint8_t alpha)
{
    // Level 1 applies the given colour, unlike the 0 that Draw passes.
    SurfEngine.DrawWithAlphaChannel(picture, ComposeSurface, x, y, alpha, nullptr, color, 1);
}

void TQorGameEngine::DrawColored(const std::string& picture, const std::string& bumpMap, int32_t x, int32_t y,
                                 TColor color)
{
    DrawColoredAlpha(picture, bumpMap, x, y, color, 255);
}

void TQorGameEngine::GetPictureSize(int32_t& width, int32_t& height, const std::string& picture)
{
    TPoint size;
    SurfEngine.GetSurfaceSize(picture, size);
    width = size.X;
    height = size.Y;
}

void TQorGameEngine::GetScreenSize(int32_t& width, int32_t& height)
{
    // Before the display is bound (the interface file loads then) the
    // configured screen size stands in for the surface engine's.
    const bool bound = SurfEngine.Width > 0 && SurfEngine.Height > 0;
    width = bound ? SurfEngine.Width : ScreenWidth;
    height = bound ? SurfEngine.Height : ScreenHeight;
}

void TQorGameEngine::LowExtDraw(const std::string& picture, const TRect& sourceRect, const std::string&, int32_t x,
                                int32_t y, TColor color, uint8_t alpha)
{
    SurfEngine.DrawWithAlphaChannel(picture, ComposeSurface, x, y, alpha, &sourceRect, color, 1);
}

// Adds what belongs on top of certain windows, chosen by window name; other windows get nothing.
// Each animation has its own box, so that one does not wipe the place of the other.
void TQorGameEngine::PostFormDraw(const std::string& formName)
{
    const auto drawAnimation = [this](const char* prototype, TRect& box) {
        TQorParticleEffect* effect = FindEffectPrototype(prototype);
        if (!effect)
            return;
        DrawPresentedEffect(*effect, 0, 0, box);
    };
    if (formName == "WTitle") {
        drawAnimation("efTitle", TitleAnimationBox);
    } else if (formName == "WBetweenLevel") {
        Rules->DrawHelper(Game().Helper, ComposeSurface, Rules->BetweenLevelDrawPoint.X,
                          Rules->BetweenLevelDrawPoint.Y, true);
    } else if (formName == "WGameComplete") {
        if (TQorParticleEffect* effect = FindEffectPrototype("efGameComplete"))
            effect->Update(FrameTime);
        drawAnimation("efGameComplete", GameCompleteAnimationBox);
    }
}

// ----- the game's drawing services ------------------------------------------

void TQorGameEngine::DrawPictureClipped(const std::string& name, const std::string& dest, const TRect* sourceRect,
                                        uint8_t level, TColor color, uint8_t alpha, const TRect& clip,
                                        int32_t height, int32_t width, int32_t y, int32_t x)
{
    // Without a source rectangle the whole picture is used. Edges are included, so sw and sh are
    // one less than the size and y + sh is the last row.
    TRect s = sourceRect ? *sourceRect : TRect{0, 0, width - 1, height - 1};
    const int32_t sw = s.Right - s.Left;
    const int32_t sh = s.Bottom - s.Top;

    if (y < clip.Top) {
        if (y + sh <= clip.Top)
            return;
        // A picture taller than the clip is cut at both ends. The bottom cut is worked out before
        // y moves, since it needs the original position.
        if (y + sh - clip.Bottom > 0)
            s.Bottom -= y + sh - clip.Bottom;
        // Source and target move by the same amount, so the visible part stays in place: at y -10
        // with the clip's top at 5, the first 15 rows are skipped and drawing starts at 5.
        s.Top += clip.Top - y;
        y = clip.Top;
    } else if (y >= clip.Bottom) {
        return;
    } else if (y + sh - clip.Bottom >= 0) {
        // With y 480, source rows 0 to 29 and the clip's bottom at 490, the cut is 19 and row 10
        // becomes the last, drawn on 490.
        s.Bottom -= y + sh - clip.Bottom;
    }

    // The columns follow the same steps as the rows.
    if (x < clip.Left) {
        if (x + sw <= clip.Left)
            return;
        if (x + sw - clip.Right > 0)
            s.Right -= x + sw - clip.Right;
        s.Left += clip.Left - x;
        x = clip.Left;
    } else if (x >= clip.Right) {
        return;
    } else if (x + sw - clip.Right > 0) {
        s.Right -= x + sw - clip.Right;
    }

    SurfEngine.DrawWithAlphaChannel(name, dest, x, y, alpha, &s, color, level);
}

void TQorGameEngine::DrawParticleEffect(TQorParticleEffect& effect, const std::string& dest, int32_t x, int32_t y,
                                        TRect& box, const TRect* clip)
{
    // An effect whose start time equals the frame time is not drawn yet, and its box is left
    // alone.
    if (!TickBefore(effect.StartTime, FrameTime))
        return;
    TParticleTarget target;
    target.Dest = &dest;
    target.OriginX = x;
    target.OriginY = y;
    target.Clip = clip ? *clip : WholeScreenClip;
    // The box is limited to the screen, not to the clip, so the queued area may be larger than
    // what was visibly drawn.
    target.Bounds = TRect{0, 0, 800, 600};
    TRect newBox = EmptyBox;
    if (TParticlePainter(*this, target, newBox).Paint(effect))
        TakeNewBox(newBox, box, &RedrawRects);
    else
        DropOldBox(box, RedrawRects);
}

void TQorGameEngine::DrawPresentedEffect(TQorParticleEffect& effect, int32_t x, int32_t y, TRect& box)
{
    // DrawParticleEffect overwrites the box, so the old place is saved first. Both places then go
    // to UpdateRects, the old one to show the effect gone from there; an unchanged box is added
    // once.
    const TRect before = box;
    DrawParticleEffect(effect, ComposeSurface, x, y, box, nullptr);
    const auto present = [this](const TRect& place) {
        if (place.Left != NeverDrawnBox.Left)
            UpdateRects.push_back(TRect{place.Left, place.Top, place.Right + 1, place.Bottom + 1});
    };
    present(before);
    if (!(box == before))
        present(box);
}

void TQorGameEngine::DrawCursorEffect(const std::string& dest)
{
    if (!CursorEffect || !TickBefore(CursorEffect->StartTime, FrameTime))
        return;
    TParticleTarget target;
    target.Dest = &dest;
    // The effect follows the mouse, so its place is worked out anew at every call.
    target.OriginX = Rules->MouseX + CursorOffset.X;
    target.OriginY = Rules->MouseY + CursorOffset.Y;
    target.Clip = WholeScreenClip;
    target.Bounds = WholeScreenClip;
    TRect newBox = EmptyBox;
    // The next frame queues the old and the new box of the pointer.
    if (TParticlePainter(*this, target, newBox).Paint(*CursorEffect))
        TakeNewBox(newBox, PointerBox, nullptr);
}

// Paints the running effects into one shared box, so the queued area encloses them all: two small
// effects in opposite corners queue nearly the whole screen.
void TQorGameEngine::DrawQorScreenEffects(const std::string& dest)
{
    try {
        TRect newBox = EmptyBox;
        bool drawn = false;
        for (const TPartEffect& entry : PartEffects) {
            if (!entry.Effect || !entry.Started || TickBefore(FrameTime, entry.Effect->StartTime))
                continue;
            TParticleTarget target;
            target.Dest = &dest;
            target.OriginX = entry.X;
            // A scrollable effect has its Y on the board, not on the screen: Y 9400 with CurrentY
            // 9300 lands 100 below BoardTop.
            target.OriginY = entry.Scrollable ? entry.Y - Rules->Level.CurrentY + Rules->BoardTop : entry.Y;
            target.Clip = entry.Clip;
            target.Bounds = entry.Clip;
            target.Picture = &entry.Picture;
            target.SkipFailedParticles = true;
            if (entry.Scrollable)
                target.AlphaScale = Rules->Level.BoardAlpha;
            if (entry.IsText) {
                target.IsText = true;
                // An index out of range, or an entry that is not a TQorFont, leaves the font null,
                // and PaintSystem then draws nothing for the text.
                if (entry.FontIndex >= 0 && entry.FontIndex < FontEngine->Count())
                    target.Font = dynamic_cast<const TQorFont*>(
                        FontEngine->Items()[static_cast<size_t>(entry.FontIndex)].get());
                target.Text = Utf8ToWide(entry.Picture);
                target.TextColor = entry.Color;
            }
            drawn |= TParticlePainter(*this, target, newBox).Paint(*entry.Effect);
        }
        if (drawn)
            TakeNewBox(newBox, ScreenEffectsBox, &RedrawRects);
        else
            DropOldBox(ScreenEffectsBox, RedrawRects);
    } catch (const std::exception&) {
        // Standard exceptions from single particles are already caught in PaintSystem; what
        // arrives here came from preparing an effect or queuing its area.
        throw QorException("Exception error it TQorGameEngine.DrawQorScreenEffects!");
    }
}
