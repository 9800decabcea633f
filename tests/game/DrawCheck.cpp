#include "DrawCheck.h"

#include "foundation/NumText.h"
#include "graphics/SurfEngine.h"
#include "interface/QorEdit.h"
#include "interface/QorFont.h"
#include "interface/QorForm.h"
#include "interface/QorInterfaceEngine.h"
#include "interface/QorLabel.h"
#include "rules/GameRules.h"
#include "shell/GameEngine.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <vector>

namespace {

// Colours may differ by this much per channel (rounding of the blends).
constexpr int Tolerance = 2;
// A text pixel differs from what lies under it by more than this: a person
// still reads the grey captions of disabled buttons (about 17 levels from
// their button), not text a few levels off its background.
constexpr int TextContrast = 12;
// The belt's pieces are cut at this column.
constexpr int32_t BeltLastColumn = 794;
// Tints: pieces off the main link go toward black, a hovered piece toward
// white; the level keeps that share / 256 of the picture's own colour.
constexpr uint8_t OffLinkLevel = 180;
constexpr uint8_t HoverLevel = 200;
// The drop section's right end: its piece is cut there and leaves past it.
constexpr int32_t DropEnd = 795;

bool Near(const uint8_t* a, const uint8_t* b, int tolerance)
{
    for (int k = 0; k < 3; ++k)
        if (std::abs(int(a[k]) - int(b[k])) > tolerance)
            return false;
    return true;
}

bool Opaque(const TSurface& s, int32_t px, int32_t py)
{
    const uint8_t* alpha = s.AlphaBits();
    return !alpha || alpha[static_cast<size_t>(py) * s.Width + px] == 255;
}

bool Touched(const TSurface& s, int32_t px, int32_t py)
{
    const uint8_t* alpha = s.AlphaBits();
    return !alpha || alpha[static_cast<size_t>(py) * s.Width + px] != 0;
}

const uint8_t* PixelOf(const TSurface& s, int32_t px, int32_t py)
{
    return s.Bits + static_cast<size_t>(py) * s.Pitch + static_cast<size_t>(px) * 4;
}

std::string RectText(const TRect& r)
{
    char text[64];
    std::snprintf(text, sizeof text, "(%d, %d, %d, %d)", r.Left, r.Top, r.Right, r.Bottom);
    return text;
}

bool Blank(std::u16string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char16_t c) { return c <= u' '; });
}

// Where a label draws a line of its text: beside the box of a check box or
// radio button, shifted while a label is pressed. False where the characters
// do not stand as the font lays them out in one row (a justified or slanted
// line): there only the whole line's ink is known roughly.
bool LineOrigin(const TQorLabel& label, size_t index, int32_t& x, int32_t& y)
{
    const TTextBlock& line = label.Lines[index];
    const bool box = dynamic_cast<const TQorCheckBox*>(&label) || dynamic_cast<const TQorRadioButton*>(&label);
    int32_t dx = 0, dy = 0;
    if (box) {
        const TBoxPlace place = dynamic_cast<const TQorCheckBox*>(&label)
                                    ? dynamic_cast<const TQorCheckBox&>(label).BoxPlace
                                    : dynamic_cast<const TQorRadioButton&>(label).BoxPlace;
        dx = place == bpLeft ? label.PictureWidth : 0;
    } else if (label.MouseIn && label.Pressed) {
        dx = label.TextDownShiftLeft;
        dy = label.TextDownShiftTop;
    }
    x = label.AbsLeft + line.X + dx;
    y = label.AbsTop + line.Y + dy;
    const bool justified = label.Alignment == taJustify && (box || index + 1 < label.Lines.size());
    return !justified && (box || label.CharShiftAngle == 0);
}

// Where a widget's text characters stand (they may reach out of its box);
// for an edit also where its caret stands after the text.
std::vector<TRect> TextAreas(const TSurfEngine& pictures, const TQorInterfaceObject& widget, TRect* caret)
{
    std::vector<TRect> areas;
    if (const auto* label = dynamic_cast<const TQorLabel*>(&widget)) {
        if (label->Font)
            for (size_t i = 0; i < label->Lines.size(); ++i) {
                const TTextBlock& line = label->Lines[i];
                int32_t x = 0, y = 0;
                if (Blank(line.Text))
                    continue;
                if (LineOrigin(*label, i, x, y))
                    areas.push_back({x, y, x + label->Font->TextWidth(line.Text), y + label->Font->Height});
                else // spread over the text area, or slanted
                    areas.push_back({x - 4, y - label->Font->Height, x + label->GetTextAreaWidth() + 4,
                                     y + 2 * label->Font->Height});
            }
    } else if (const auto* edit = dynamic_cast<const TQorEdit*>(&widget)) {
        if (edit->Font) {
            const int32_t x = edit->AbsLeft + edit->TextShiftLeft, y = edit->AbsTop + edit->TextShiftTop;
            const int32_t end = x + edit->Font->TextWidth(edit->Caption);
            if (!Blank(edit->Caption))
                areas.push_back({x, y, end, y + edit->Font->Height});
            // The caret, where it is shown now: over the text at the caret's
            // position.
            if (caret && edit->Focused && !edit->VisibleCursor.empty() && edit->PasswordChar.empty()) {
                const size_t before = static_cast<size_t>(
                    std::clamp<int32_t>(edit->CursorPos - 1, 0, static_cast<int32_t>(edit->Caption.size())));
                const TSurface* picture = pictures.Find(edit->CursorPicture);
                const int32_t w = picture ? picture->Width : 24, h = picture ? picture->Height : edit->Font->Height;
                const int32_t cx = x + edit->Font->TextWidth(std::u16string_view(edit->Caption).substr(0, before)) -
                                   w / 2 - 1;
                *caret = TRect{cx - 1, y - 1, cx + w + 1, y + h + 1};
            } else if (caret && edit->Focused && !edit->PasswordChar.empty()) {
                *caret = TRect{end - 12, y - 4, end + 12, y + edit->Font->Height + 4};
            }
        }
    }
    return areas;
}

// Where a line of text puts ink: the drawn pixels of each glyph, as the font
// draws them from its picture (every pixel of a glyph when the picture has
// no alpha or is not loaded).
struct TGlyphInk {
    char16_t Char = 0;
    std::vector<TPoint> Ink;
};

void AddInk(const TSurfEngine& pictures, const TQorFont& font, int32_t x, int32_t y, std::u16string_view text,
            std::vector<TGlyphInk>& glyphs)
{
    const TSurface* picture = pictures.Find(font.Picture);
    if (picture && !picture->IsLive())
        picture = nullptr;
    int32_t pen = x;
    for (const char16_t c : text) {
        const TCharDesc* d = font.CharDesc(c);
        if (!d)
            return;
        pen += d->Before;
        if (c > u' ') {
            TGlyphInk glyph{c, {}};
            for (int32_t py = 0; py < font.Height; ++py)
                for (int32_t px = 0; px < d->Width; ++px) {
                    const int32_t gx = d->X + px, gy = d->Y + py;
                    if (picture && (gx < 0 || gy < 0 || gx >= picture->Width || gy >= picture->Height ||
                                    !Touched(*picture, gx, gy)))
                        continue;
                    glyph.Ink.push_back({pen + px, y + py});
                }
            glyphs.push_back(std::move(glyph));
        }
        pen += d->Width + d->After;
    }
}

// Whether an edit box's caret, as it is shown now, puts ink at the point
// (with a 1-pixel margin).
bool CaretInk(const TSurfEngine& pictures, const TQorInterfaceObject& widget, int32_t px, int32_t py)
{
    const auto* edit = dynamic_cast<const TQorEdit*>(&widget);
    if (!edit || !edit->Font || !edit->Focused || edit->VisibleCursor.empty() || !edit->PasswordChar.empty())
        return false;
    const TSurface* picture = pictures.Find(edit->CursorPicture);
    if (!picture || !picture->IsLive())
        return false;
    const size_t before = static_cast<size_t>(
        std::clamp<int32_t>(edit->CursorPos - 1, 0, static_cast<int32_t>(edit->Caption.size())));
    const int32_t x = edit->AbsLeft + edit->TextShiftLeft +
                      edit->Font->TextWidth(std::u16string_view(edit->Caption).substr(0, before)) -
                      picture->Width / 2 - 1;
    const int32_t y = edit->AbsTop + edit->TextShiftTop;
    for (int32_t dy = -1; dy <= 1; ++dy)
        for (int32_t dx = -1; dx <= 1; ++dx) {
            const int32_t cx = px + dx - x, cy = py + dy - y;
            if (cx >= 0 && cy >= 0 && cx < picture->Width && cy < picture->Height && Touched(*picture, cx, cy))
                return true;
        }
    return false;
}

// The ink of a widget's text, glyph by glyph; empty for a widget without text.
std::vector<TGlyphInk> TextInk(const TSurfEngine& pictures, const TQorInterfaceObject& widget)
{
    std::vector<TGlyphInk> ink;
    if (const auto* label = dynamic_cast<const TQorLabel*>(&widget)) {
        if (label->Font)
            for (size_t i = 0; i < label->Lines.size(); ++i) {
                const TTextBlock& line = label->Lines[i];
                int32_t x = 0, y = 0;
                if (Blank(line.Text))
                    continue;
                if (LineOrigin(*label, i, x, y)) {
                    AddInk(pictures, *label->Font, x, y, line.Text, ink);
                } else {
                    // The line's characters as one: some of its ink shows.
                    std::vector<TGlyphInk> glyphs;
                    AddInk(pictures, *label->Font, x, y, line.Text, glyphs);
                    TGlyphInk all{u'*', {}};
                    for (const TGlyphInk& g : glyphs)
                        all.Ink.insert(all.Ink.end(), g.Ink.begin(), g.Ink.end());
                    ink.push_back(std::move(all));
                }
            }
    } else if (const auto* edit = dynamic_cast<const TQorEdit*>(&widget)) {
        if (edit->Font && !Blank(edit->Caption))
            AddInk(pictures, *edit->Font, edit->AbsLeft + edit->TextShiftLeft, edit->AbsTop + edit->TextShiftTop,
                   edit->Caption, ink);
    }
    return ink;
}

// The check's pictures of the screen, kept from one check to the next: a
// check runs every few frames, and fresh screen-sized buffers each time cost
// more than the check (most of all under the address sanitizer).
struct TDrawBuffers {
    std::vector<uint8_t> Cover, State, Expect;
    std::vector<int16_t> Owner;
};

class TDrawCheck {
public:
    TDrawCheck(TQorGameEngine& engine, const TScreenView& screen, const std::vector<std::string>& blankAllowed,
               TDrawBuffers& buffers)
        : E(engine), R(*engine.Rules), S(screen), BlankAllowed(blankAllowed), W(std::min(screen.Width, 800)), H(std::min(screen.Height, 600)),
          Cover(buffers.Cover), State(buffers.State), Expect(buffers.Expect), Owner(buffers.Owner)
    {
        Cover.assign(static_cast<size_t>(W) * H, 0);
    }

    std::string Run()
    {
        const int32_t state = R.Game.ScreenState;
        const bool field = state == ssPlaying || state == ssFrozen;
        if (!field && state != ssTitle && state != ssBetweenLevels)
            return {};
        // What is drawn after the windows.
        CoverBox(E.PointerBox, 1);
        CoverBox(E.TitleAnimationBox, 0);
        CoverBox(E.GameCompleteAnimationBox, 0);
        if (state == ssPlaying)
            CoverHeldPiece();
        if (state == ssBetweenLevels)
            CoverWidget("WBetweenLevel_HSkill");
        // The windows, last shown first: each is checked against what lies
        // over it, then covers what lies under it.
        const auto& forms = E.InterfaceEngine->ShownForms;
        for (size_t i = forms.size(); i-- > 0;) {
            TQorForm& form = *forms[i];
            if (!form.Visible)
                continue;
            if (std::string fault = CheckForm(form, field); !fault.empty())
                return fault;
            CoverForm(form);
        }
        if (!field)
            return {};
        PaintField(state == ssPlaying);
        return CheckField();
    }

private:
    TQorGameEngine& E;
    TQorGameRules& R;
    const TScreenView& S;
    const std::vector<std::string>& BlankAllowed;
    int32_t W, H;
    std::vector<uint8_t>& Cover; // 1 where something drawn later may lie

    const uint8_t* Screen(int32_t x, int32_t y) const
    {
        return S.Bits + static_cast<size_t>(y) * S.Pitch + static_cast<size_t>(x) * 4;
    }
    bool Covered(int32_t x, int32_t y) const { return Cover[static_cast<size_t>(y) * W + x] != 0; }

    // Right and bottom outside.
    void CoverRect(int32_t left, int32_t top, int32_t right, int32_t bottom)
    {
        left = std::max(left, 0);
        top = std::max(top, 0);
        right = std::min(right, W);
        bottom = std::min(bottom, H);
        for (int32_t y = top; y < bottom; ++y)
            if (left < right)
                std::memset(&Cover[static_cast<size_t>(y) * W + left], 1, static_cast<size_t>(right - left));
    }
    // A drawn box with its edges inside, grown by margin.
    void CoverBox(const TRect& box, int32_t margin)
    {
        if (box.Left != NeverDrawnBox.Left)
            CoverRect(box.Left - margin, box.Top - margin, box.Right + 1 + margin, box.Bottom + 1 + margin);
    }
    void CoverPicture(const std::string& name, int32_t x, int32_t y)
    {
        if (const TSurface* s = E.SurfEngine.Find(name))
            CoverRect(x, y, x + s->Width, y + s->Height);
    }
    // The widget's box and its picture's place.
    void CoverWidget(const TQorInterfaceObject& widget)
    {
        const TRect box = widget.BoundsRect();
        CoverRect(box.Left, box.Top, box.Right, box.Bottom);
        CoverPicture(widget.Picture, widget.AbsLeft + widget.PictureLeft, widget.AbsTop + widget.PictureTop);
        if (const auto* label = dynamic_cast<const TQorLabel*>(&widget)) {
            CoverPicture(label->MouseOverPicture, widget.AbsLeft + widget.PictureLeft, widget.AbsTop + widget.PictureTop);
            CoverPicture(label->MouseDownPicture, widget.AbsLeft + widget.PictureLeft, widget.AbsTop + widget.PictureTop);
        }
        TRect caret{0, 0, 0, 0};
        for (const TRect& r : TextAreas(E.SurfEngine, widget, &caret))
            CoverRect(r.Left - 1, r.Top - 1, r.Right + 2, r.Bottom + 2);
        CoverRect(caret.Left, caret.Top, caret.Right, caret.Bottom);
        if (const auto* form = dynamic_cast<const TQorForm*>(&widget))
            for (const TQorInterfaceObject* child : form->Children)
                if (child->Visible)
                    CoverWidget(*child);
    }
    void CoverWidget(const std::string& name)
    {
        auto* widget = dynamic_cast<TQorInterfaceObject*>(E.InterfaceEngine->FindObject(name));
        if (widget && widget->Visible)
            CoverWidget(*widget);
    }
    // A window covers with its picture's drawn pixels and its widgets.
    void CoverForm(const TQorForm& form)
    {
        if (const TSurface* s = E.SurfEngine.Find(form.Picture)) {
            const int32_t x0 = form.AbsLeft + form.PictureLeft;
            const int32_t y0 = form.AbsTop + form.PictureTop;
            for (int32_t py = 0; py < s->Height; ++py)
                for (int32_t px = 0; px < s->Width; ++px)
                    if (x0 + px >= 0 && x0 + px < W && y0 + py >= 0 && y0 + py < H && Touched(*s, px, py))
                        Cover[static_cast<size_t>(y0 + py) * W + x0 + px] = 1;
        }
        for (const TQorInterfaceObject* child : form.Children)
            if (child->Visible)
                CoverWidget(*child);
    }

    void CoverHeldPiece()
    {
        const int held = R.FishkaUnderCursor;
        if (held < 0 || held >= static_cast<int>(R.Fishkas.size()))
            return;
        const TFishka& piece = R.Fishkas[static_cast<size_t>(held)];
        CoverBox(piece.EffectBox, 0);
        if (const TComplexFishkaType* type = R.Board.FishkaType(piece.FishType))
            CoverPicture(type->Image, piece.x, piece.y);
        // The arrows and crosses by the frags under its cells.
        for (const int f : R.HeldFishkaFrags)
            if (R.Board.FragUsable(f)) {
                const TPoint a = R.Board.AnchorPoint(f);
                const int32_t sy = a.Y - R.Level.CurrentY + R.BoardTop + TQorGameRules::BoardViewTop;
                CoverRect(a.X - 20, sy - 20, a.X + 60, sy + 60);
            }
    }

    int32_t ViewY(int32_t boardY) const { return boardY - R.Level.CurrentY + R.BoardTop + TQorGameRules::BoardViewTop; }

    // ---- the field: what the frame composes over the kept background,
    // layer by layer in the frame's order, as the records and the pictures
    // say it must look.

    enum : uint8_t {
        Unasserted = 0, // the kept background, not judged where nothing is drawn over it
        Exact = 1,      // the colour in Expect, within the tolerance
        Unknown = 2,    // something not modelled lies here
        Brighter = 3,   // at least the colour in Expect (the completion wave's flash)
        Floor = 4       // every channel at least Expect's first (a wash over something unknown)
    };
    std::vector<uint8_t>& State;
    std::vector<uint8_t>& Expect;
    std::vector<int16_t>& Owner;
    std::vector<std::string> Layers;
    mutable std::vector<std::string> NotLoaded;
    const TSurface* Kept = nullptr;

    size_t At(int32_t x, int32_t y) const { return static_cast<size_t>(y) * W + x; }
    void MarkUnknown(int32_t left, int32_t top, int32_t right, int32_t bottom) // right and bottom outside
    {
        for (int32_t y = std::max(top, 0); y < std::min(bottom, H); ++y)
            for (int32_t x = std::max(left, 0); x < std::min(right, W); ++x)
                State[At(x, y)] = Unknown;
    }
    void MarkUnknown(const TRect& box) // edges inside
    {
        if (box.Left != NeverDrawnBox.Left)
            MarkUnknown(box.Left, box.Top, box.Right + 1, box.Bottom + 1);
    }

    // The source rows first..last (inclusive) and columns up to lastColumn
    // of the picture, drawn with its top-left corner at (x, y) with the blit's
    // alpha and tint rule: d := (e t + (255 - e) d) >> 8, e = (a x alpha) >> 8,
    // t the source tinted by level toward the colour; an opaque untinted
    // pixel at full alpha is copied. What lies under must be known, except
    // where the result hardly depends on it.
    struct TDraw {
        std::string What;
        const TSurface* Picture = nullptr;
        int32_t X = 0, Y = 0;
        int32_t SrcLeft = 0, SrcTop = 0, SrcRight = -1, SrcBottom = -1; // inclusive; -1 the picture's own
        uint8_t Alpha = 255;
        uint32_t Color = 0; // $00BBGGRR
        uint8_t Level = 0;
        bool Wave = false;
        int32_t FirstRow = 0, LastRow = 599, LastColumn = 799; // screen clip, inclusive
    };
    void Paint(const TDraw& d)
    {
        if (!d.Picture || !d.Picture->IsLive())
            return;
        const TSurface& s = *d.Picture;
        const int16_t index = static_cast<int16_t>(Layers.size());
        Layers.push_back(d.What + " at (" + std::to_string(d.X) + ", " + std::to_string(d.Y) + ")");
        const uint8_t* alphaPlane = s.AlphaBits();
        const bool tint = d.Level != 0 && d.Level != 255;
        const int32_t colour[3] = {int32_t((d.Color >> 16) & 0xFF), int32_t((d.Color >> 8) & 0xFF),
                                   int32_t(d.Color & 0xFF)};
        const int32_t bottom = d.SrcBottom < 0 ? s.Height - 1 : std::min(d.SrcBottom, s.Height - 1);
        const int32_t right = d.SrcRight < 0 ? s.Width - 1 : std::min(d.SrcRight, s.Width - 1);
        for (int32_t sy = std::max(d.SrcTop, 0); sy <= bottom; ++sy) {
            const int32_t y = d.Y + sy - d.SrcTop;
            if (y < std::max(d.FirstRow, 0) || y > std::min(d.LastRow, H - 1))
                continue;
            for (int32_t sx = std::max(d.SrcLeft, 0); sx <= right; ++sx) {
                const int32_t x = d.X + sx - d.SrcLeft;
                if (x < 0 || x > std::min(d.LastColumn, W - 1))
                    continue;
                const int32_t a = alphaPlane ? alphaPlane[static_cast<size_t>(sy) * s.Width + sx] : 255;
                if (a == 0)
                    continue;
                const size_t i = At(x, y);
                uint8_t* e = &Expect[i * 3];
                const uint8_t* src = PixelOf(s, sx, sy);
                if (d.Wave) {
                    State[i] = a == 255 && d.Alpha == 255 ? Brighter : Unknown;
                    std::memcpy(e, src, 3);
                    Owner[i] = index;
                    continue;
                }
                if (a == 255 && d.Alpha == 255 && !tint) {
                    std::memcpy(e, src, 3);
                    State[i] = Exact;
                    Owner[i] = index;
                    continue;
                }
                const int32_t strength = (a * d.Alpha) >> 8;
                uint8_t under[3];
                const uint8_t state = State[i];
                if (state == Unasserted && Kept && x < Kept->Width && y < Kept->Height)
                    std::memcpy(under, PixelOf(*Kept, x, y), 3);
                else if (state == Exact)
                    std::memcpy(under, e, 3);
                else if (strength < 253) {
                    // A wash over what is not known: at least its own share.
                    int32_t least = 255;
                    for (int k = 0; k < 3; ++k) {
                        const int32_t t = tint ? (src[k] * d.Level + colour[k] * (256 - d.Level)) >> 8 : src[k];
                        least = std::min(least, (strength * t) >> 8);
                    }
                    if (state != Floor || least > e[0])
                        e[0] = static_cast<uint8_t>(least);
                    State[i] = least > 8 ? Floor : Unknown;
                    Owner[i] = index;
                    continue;
                } else {
                    std::memcpy(under, src, 3); // hardly shows through
                }
                for (int k = 0; k < 3; ++k) {
                    const int32_t t = tint ? (src[k] * d.Level + colour[k] * (256 - d.Level)) >> 8 : src[k];
                    e[k] = static_cast<uint8_t>((strength * t + (255 - strength) * under[k]) >> 8);
                }
                State[i] = Exact;
                Owner[i] = index;
            }
        }
    }

    // A picture the frame draws; one the game has not loaded is a finding of
    // its own, as the game then draws nothing there and nothing is compared.
    const TSurface* Picture(const std::string& name) const
    {
        const TSurface* s = E.SurfEngine.Find(name);
        if (!s || !s->IsLive()) {
            NotLoaded.push_back(name);
            return nullptr;
        }
        return s;
    }

    // A picture drawn with its top at view y sy, cut to the board's rows 5 to
    // bottom; alpha -1 is full when whole, the board's fade when cut.
    void PaintOnBoard(TDraw d, int32_t sy, int32_t bottom, int32_t alpha)
    {
        if (!d.Picture)
            return;
        const int32_t h = d.Picture->Height;
        const int32_t top = sy + TQorGameRules::BoardViewTop;
        const int32_t from = std::max(0, TQorGameRules::BoardViewTop - top);
        const int32_t to = std::min(h - 1, bottom - top);
        if (from > to)
            return;
        const bool whole = from == 0 && to == h - 1;
        d.Alpha = static_cast<uint8_t>(alpha >= 0 ? std::min(alpha, 255) : whole ? 255 : R.Level.BoardAlpha);
        d.Y = top + from;
        d.SrcTop = from;
        d.SrcBottom = to;
        Paint(d);
    }

    void PaintField(bool playing)
    {
        State.assign(static_cast<size_t>(W) * H, Unasserted);
        Expect.assign(static_cast<size_t>(W) * H * 3, 0);
        Owner.assign(static_cast<size_t>(W) * H, -1);
        Kept = Picture("Background");
        const int32_t now = static_cast<int32_t>(E.FrameTime);
        const TLevel& level = R.Level;

        // The refused placement's highlight.
        if (playing && (R.HighlightPicture != -1 || R.BlockedFrag != -1) && now < R.HighlightEndTime)
            MarkUnknown(0, 0, 610, 495);

        // The board's pieces.
        if (level.BoardAlpha != 0)
            for (int i = 0; i < static_cast<int>(R.Fishkas.size()); ++i) {
                const TFishka& piece = R.Fishkas[static_cast<size_t>(i)];
                const TComplexFishkaType* type = R.Board.FishkaType(piece.FishType);
                if (piece.FishState != fsBoard || i == R.FishkaUnderCursor || !type)
                    continue;
                const TSurface* s = Picture(type->Image);
                if (!s || !(level.CurrentY - R.BoardTop - s->Height < piece.y &&
                            piece.y < level.CurrentY + R.BoardViewHeight))
                    continue;
                TDraw d{"board piece " + std::to_string(i) + " (" + type->Image + ")", s, piece.x};
                if (piece.FishLink != 1) {
                    d.Level = OffLinkLevel;
                } else if (piece.WaveVisited == 1) {
                    d.Wave = true;
                }
                if (i == R.HoverFishka) {
                    d.Color = 0xFFFFFF;
                    d.Level = HoverLevel;
                    d.Wave = false;
                }
                PaintOnBoard(d, piece.y - level.CurrentY + R.BoardTop, TQorGameRules::PieceViewBottom,
                             level.BoardAlpha);
            }
        if (level.ShowLinkNumbers)
            if (const TComplexFishkaType* blocked = R.Board.FishkaType(0))
                for (size_t k = 0; k < level.FragsBusy.size() && k < level.FishNum.size(); ++k)
                    if (level.FishNum[k] == 0 && R.Board.FragUsable(level.FragsBusy[k])) {
                        const TPoint a = R.Board.AnchorPoint(level.FragsBusy[k]);
                        if (const TSurface* s = Picture(blocked->Image))
                            MarkUnknown(a.X, ViewY(a.Y), a.X + s->Width, ViewY(a.Y) + s->Height);
                    }

        if (playing) {
            // The belt's pieces and its bands.
            for (const int32_t p : R.Steck) {
                if (p < 0 || p >= static_cast<int>(R.Fishkas.size()))
                    continue;
                const TFishka& piece = R.Fishkas[static_cast<size_t>(p)];
                const std::string picture = R.SteckPicture(p);
                const TSurface* s = Picture(picture);
                if (!s || now <= piece.AppearTime)
                    continue;
                if (piece.SmoulderEffect || (piece.BonusFishka && !piece.Hiden && piece.BonusEffect)) {
                    MarkUnknown(piece.EffectBox);
                    MarkUnknown(piece.x, piece.y, piece.x + s->Width, piece.y + s->Height);
                    continue;
                }
                if (piece.x >= BeltLastColumn)
                    continue;
                TDraw d{"belt piece " + std::to_string(p) + " (" + picture + ")", s, piece.x, piece.y};
                if (p == R.HoverFishka && !piece.Fired) {
                    d.Color = 0xFFFFFF;
                    d.Level = HoverLevel;
                }
                d.LastColumn = BeltLastColumn;
                Paint(d);
            }
            if (!level.LevComplete)
                if (const TSurface* band = Picture("lenta.png")) {
                    TDraw belt{"the belt's band", band, 5, 587};
                    belt.SrcLeft = level.SteckShift;
                    belt.SrcRight = level.SteckShift + 789;
                    belt.SrcBottom = 7;
                    Paint(belt);
                    TDraw drop{"the drop section's band", band, 610, 490};
                    drop.SrcLeft = 63 - level.SteckShift2;
                    drop.SrcRight = 247 - level.SteckShift2;
                    drop.SrcBottom = 7;
                    Paint(drop);
                }

            // The piece sliding through the drop section.
            const int p = level.FishkaInOtb;
            if (p >= 0 && p < static_cast<int>(R.Fishkas.size())) {
                const TFishka& piece = R.Fishkas[static_cast<size_t>(p)];
                const TComplexFishkaType* type = R.Board.FishkaType(piece.FishType);
                const TSurface* own = type ? Picture(type->Image) : nullptr;
                if (own && piece.x < DropEnd) {
                    if (piece.SmoulderEffect || (piece.BonusFishka && piece.BonusEffect)) {
                        MarkUnknown(piece.EffectBox);
                    } else {
                        const std::string picture = !piece.Fired ? type->Image
                                                    : type->Width == 2 && type->Height == 2 ? "ashes2.png"
                                                                                            : "ashes1.png";
                        TDraw d{"the drop section's piece " + std::to_string(p) + " (" + picture + ")",
                                Picture(picture), piece.x, piece.y};
                        if (p == R.HoverFishka) {
                            d.Color = 0xFFFFFF;
                            d.Level = HoverLevel;
                        }
                        d.LastColumn = DropEnd;
                        Paint(d);
                    }
                }
            }
        }

        // The ghosts (their alpha pulses).
        if (level.BoardAlpha != 0)
            for (const TFishka& piece : R.Fishkas)
                if (piece.FishState == fsGhost)
                    if (const TComplexFishkaType* type = R.Board.FishkaType(piece.FishType))
                        if (const TSurface* s = Picture(type->Image))
                            MarkUnknown(piece.x, std::max(ViewY(piece.y), 5), piece.x + s->Width,
                                        std::min(ViewY(piece.y) + s->Height, TQorGameRules::PieceViewBottom + 1));

        PaintOpenEnds(now);

        // The weapon icons.
        for (const int skill : {skAttack, skMagic}) {
            const TRect& r = R.SkillRects[static_cast<size_t>(skill)];
            MarkUnknown(r.Left, r.Top, r.Right + 1, r.Bottom + 1);
        }

        if (playing)
            PaintWandPreview();

        // The screen effects.
        for (const TFishka& piece : R.Fishkas)
            MarkUnknown(piece.EffectBox);
        MarkUnknown(E.ScreenEffectsBox);

        // The jam gauge: a pip for every eleventh of the grace time gone.
        const TGame& game = R.Game;
        if (playing && game.SteckJammed && !level.LevComplete && game.JamGrace > 0) {
            const int64_t elapsed = int64_t(now) - game.JamStart;
            const int64_t pips = std::llround(static_cast<double>(elapsed) * 11 / game.JamGrace);
            for (int64_t i = 0; i < pips; ++i)
                Paint(TDraw{"the jam gauge's pip " + std::to_string(i + 1) + " of " + std::to_string(pips),
                            Picture("ProgressOTT.png"), 784, static_cast<int32_t>(578 - 8 * i)});
        }
    }

    // The lights at the open ends, the arrow beside the farthest row and the
    // arrow to open ends above the view.
    void PaintOpenEnds(int32_t now)
    {
        const TLevel& level = R.Level;
        const TSurface* first = Picture("light1.png");
        if (!first)
            return;
        bool above = false, farthest = false;
        int32_t farthestY = 0;
        for (const TOpenEnd& end : level.OpenEnds) {
            if (!R.Board.FragUsable(end.Frag))
                continue;
            const TPoint a = R.Board.AnchorPoint(end.Frag);
            const int32_t sy = a.Y - level.CurrentY + R.BoardTop;
            above = above || sy < 0;
            uint8_t pulse = 0;
            if (end.OnFarthestRow) {
                farthest = true;
                farthestY = sy;
                if (R.GhostIndex(end.Frag) < 0)
                    pulse = level.LightPulse;
            }
            const std::string name = "light" + std::to_string(end.Border) + ".png";
            TDraw d{"the light of the open end at frag " + std::to_string(end.Frag) + " border " +
                        std::to_string(end.Border),
                    Picture(name), a.X};
            d.Color = 0x008000;
            d.Level = pulse;
            // Cut by the first light's size.
            if (d.Picture && d.Picture->Height != first->Height)
                continue;
            PaintOnBoard(d, sy, TQorGameRules::MarkViewBottom, level.BoardAlpha);
        }
        if (level.LevComplete)
            return;
        if (farthest) {
            const int32_t x = static_cast<int32_t>(Round(std::sin(now / 150.0) * 3 + 570));
            PaintOnBoard(TDraw{"the arrow beside the farthest row", Picture("LeftArrow.png"), x}, farthestY + 10,
                         TQorGameRules::MarkViewBottom, -1);
        }
        if (above) {
            const int64_t glow = Round(std::sin(static_cast<double>(E.FrameTime) / 100) * 20 + 235);
            TDraw d{"the arrow to open ends above the view", Picture("UpArrow.png"), 570, 5};
            d.Alpha = level.BoardAlpha;
            d.Color = 0xFFFFFF;
            d.Level = static_cast<uint8_t>(std::clamp<int64_t>(glow, 0, 255));
            Paint(d);
        }
    }

    // The one-cell piece the wand would make, washed white over the cell
    // under the wand's point.
    void PaintWandPreview()
    {
        const TGame& game = R.Game;
        if (game.MagicPromptType == -1 || game.MagicPromptFrag == -1)
            return;
        const TComplexFishkaType* type = R.Board.FishkaType(game.MagicPromptType);
        const TSurface* s = type ? Picture(type->Image) : nullptr;
        if (!s)
            return;
        const TPoint v = R.Board.FirstVertex(game.MagicPromptFrag);
        int32_t y = v.Y - R.Level.CurrentY + R.BoardTop;
        TDraw d{"the wand's preview (" + type->Image + ") at frag " + std::to_string(game.MagicPromptFrag), s, v.X};
        if (y < 0) {
            d.SrcTop = -y;
            y = 0;
        }
        if (s->Height + y - 1 > 485)
            y = 486 - s->Height;
        d.Y = y + 5;
        d.Alpha = 100;
        d.Color = 0xFFFFFF;
        d.Level = 1;
        Paint(d);
    }

    std::string CheckField()
    {
        if (!NotLoaded.empty())
            return "the picture " + NotLoaded.front() + " that the frame draws is not loaded";
        std::vector<int64_t> wrong(Layers.size(), 0);
        std::vector<TRect> where(Layers.size(), TRect{W, H, -1, -1});
        for (int32_t y = 0; y < H; ++y)
            for (int32_t x = 0; x < W; ++x) {
                const size_t i = At(x, y);
                const uint8_t state = State[i];
                if (state == Unasserted || state == Unknown || Owner[i] < 0 || Covered(x, y))
                    continue;
                const uint8_t* shown = Screen(x, y);
                const uint8_t* e = &Expect[i * 3];
                bool right = true;
                if (state == Exact)
                    right = Near(shown, e, Tolerance);
                else if (state == Brighter)
                    for (int k = 0; k < 3; ++k)
                        right = right && int(shown[k]) >= int(e[k]) - Tolerance;
                else if (state == Floor)
                    for (int k = 0; k < 3; ++k)
                        right = right && int(shown[k]) >= int(e[0]) - Tolerance;
                if (right)
                    continue;
                const size_t o = static_cast<size_t>(Owner[i]);
                if (wrong[o]++ == 0)
                    where[o] = TRect{x, y, x, y};
                TRect& r = where[o];
                r = {std::min(r.Left, x), std::min(r.Top, y), std::max(r.Right, x), std::max(r.Bottom, y)};
            }
        for (size_t i = 0; i < Layers.size(); ++i)
            if (wrong[i] > 0)
                return Layers[i] + " is not shown: " + std::to_string(wrong[i]) + " of its pixels differ within " +
                       RectText(where[i]);
        return {};
    }

    // ---- the windows and their widgets

    std::string CheckForm(const TQorForm& form, bool field)
    {
        // What lies over the window's picture: its own widgets, then
        // whatever covers the window.
        std::vector<uint8_t> saved = Cover;
        for (const TQorInterfaceObject* child : form.Children)
            if (child->Visible)
                CoverWidget(*child);
        std::string fault = CheckFormPicture(form);
        Cover.swap(saved);
        if (!fault.empty())
            return fault;
        return CheckCaptions(form, field);
    }

    std::string CheckFormPicture(const TQorForm& form)
    {
        const TSurface* s = E.SurfEngine.Find(form.Picture);
        // The pictures drawn after the window between levels (the helper)
        // have no record of their place.
        if (!s || !s->IsLive() || form.PictureAlpha != 255 || form.GetName() == "WBetweenLevel")
            return {};
        const int32_t x0 = form.AbsLeft + form.PictureLeft;
        const int32_t y0 = form.AbsTop + form.PictureTop;
        int64_t wrong = 0, checked = 0;
        TRect r{W, H, -1, -1};
        for (int32_t py = 0; py < s->Height; ++py) {
            const int32_t y = y0 + py;
            if (y < 0 || y >= H)
                continue;
            for (int32_t px = 0; px < s->Width; ++px) {
                const int32_t x = x0 + px;
                if (x < 0 || x >= W || Covered(x, y) || !Opaque(*s, px, py))
                    continue;
                ++checked;
                if (Near(Screen(x, y), PixelOf(*s, px, py), Tolerance))
                    continue;
                ++wrong;
                r = {std::min(r.Left, x), std::min(r.Top, y), std::max(r.Right, x), std::max(r.Bottom, y)};
            }
        }
        if (wrong == 0)
            return {};
        return "window " + form.GetName() + " does not show its picture " + form.Picture + ": " +
               std::to_string(wrong) + " of " + std::to_string(checked) + " pixels differ within " + RectText(r);
    }

    // A picture placed on the screen, or none.
    struct TLayer {
        const TSurface* Picture = nullptr;
        int32_t X = 0;
        int32_t Y = 0;
        bool Opaque = false; // drawn without fading
    };
    TLayer LayerOf(const TQorInterfaceObject& owner, const std::string& picture) const
    {
        const TSurface* s = E.SurfEngine.Find(picture);
        if (!s || !s->IsLive())
            return {};
        return {s, owner.AbsLeft + owner.PictureLeft, owner.AbsTop + owner.PictureTop, owner.PictureAlpha == 255};
    }

    // The picture a widget's text is drawn over at a screen point: the
    // widget's own picture, else its window's, else the field or black;
    // nullptr where that is not known (a translucent pixel).
    const uint8_t* Under(const TLayer (&layers)[2], const TSurface* field, int32_t x, int32_t y) const
    {
        static const uint8_t black[4] = {0, 0, 0, 0};
        for (const TLayer& layer : layers) {
            if (!layer.Picture)
                continue;
            const TSurface& s = *layer.Picture;
            const int32_t px = x - layer.X;
            const int32_t py = y - layer.Y;
            if (px < 0 || py < 0 || px >= s.Width || py >= s.Height || !Touched(s, px, py))
                continue;
            return Opaque(s, px, py) && layer.Opaque ? PixelOf(s, px, py) : nullptr;
        }
        if (!field)
            return black;
        return x < field->Width && y < field->Height ? PixelOf(*field, x, y) : nullptr;
    }

    std::string CheckCaptions(const TQorForm& form, bool field)
    {
        for (const TQorInterfaceObject* child : form.Children) {
            if (!child->Visible)
                continue;
            const std::u16string* caption = nullptr;
            const std::string* picture = &child->Picture;
            // Where the text's characters stand.
            TRect caret{0, 0, 0, 0};
            const std::vector<TRect> areas = TextAreas(E.SurfEngine, *child, &caret);
            if (const auto* label = dynamic_cast<const TQorLabel*>(child)) {
                caption = &label->Caption;
                if (label->MouseIn)
                    picture = label->Pressed ? &label->MouseDownPicture : &label->MouseOverPicture;
            } else if (const auto* edit = dynamic_cast<const TQorEdit*>(child)) {
                caption = &edit->Caption;
            } else if (const auto* inner = dynamic_cast<const TQorForm*>(child)) {
                if (std::string fault = CheckCaptions(*inner, field); !fault.empty())
                    return fault;
                continue;
            }
            if (!caption || Blank(*caption) || areas.empty() ||
                std::find(BlankAllowed.begin(), BlankAllowed.end(), child->GetName()) != BlankAllowed.end())
                continue;
            const TLayer layers[2] = {LayerOf(*child, *picture), LayerOf(form, form.Picture)};
            const TSurface* background = field ? E.SurfEngine.Find("Background") : nullptr;
            if (field && (!background || !background->IsLive()))
                continue;
            // Only where the glyphs put ink: a small glyph ("_") fills
            // little of its box, and the box's other pixels say nothing.
            // Every character is judged on its own: its ink must differ from
            // what lies under it somewhere, unless most of it is under
            // something drawn later.
            // A pixel two glyphs ink (a glyph reaching into its neighbour's
            // box) tells of neither.
            const std::vector<TGlyphInk> glyphs = TextInk(E.SurfEngine, *child);
            std::map<int64_t, int> inked;
            for (const TGlyphInk& glyph : glyphs)
                for (const TPoint& p : glyph.Ink)
                    ++inked[int64_t(p.Y) * W + p.X];
            for (const TGlyphInk& glyph : glyphs) {
                int64_t all = 0, known = 0, text = 0;
                for (const TPoint& p : glyph.Ink) {
                    const int32_t x = p.X, y = p.Y;
                    if (x < 0 || y < 0 || x >= W || y >= H || inked[int64_t(y) * W + x] > 1 ||
                        CaretInk(E.SurfEngine, *child, x, y))
                        continue;
                    ++all;
                    if (Covered(x, y))
                        continue;
                    const uint8_t* under = Under(layers, background, x, y);
                    if (!under)
                        continue;
                    ++known;
                    if (!Near(Screen(x, y), under, TextContrast))
                        ++text;
                }
                if (known * 2 >= all && known > 0 && text == 0) {
                    const std::u16string one(1, glyph.Char);
                    return "widget " + child->GetName() + " with the caption \"" + WideToUtf8(*caption) +
                           "\" does not show its character '" + WideToUtf8(one) + "' within " +
                           RectText(areas.front());
                }
            }
        }
        return {};
    }
};

} // namespace

std::string CheckDrawing(TQorGameEngine& engine, const TScreenView& screen,
                         const std::vector<std::string>& blankAllowed)
{
    if (!engine.Rules || !engine.InterfaceEngine || !screen.Bits)
        return {};
    static thread_local TDrawBuffers buffers;
    return TDrawCheck(engine, screen, blankAllowed, buffers).Run();
}
