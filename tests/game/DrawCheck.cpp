#include "DrawCheck.h"

#include "graphics/SurfEngine.h"
#include "interface/QorEdit.h"
#include "interface/QorFont.h"
#include "interface/QorForm.h"
#include "interface/QorInterfaceEngine.h"
#include "interface/QorLabel.h"
#include "rules/GameRules.h"
#include "shell/GameEngine.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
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

enum class TTint { None, OffLink, Hover, Wave };

// A picture placed on the screen, whose opaque pixels the screen must show.
struct TPlaced {
    std::string What;
    const TSurface* Picture = nullptr;
    int32_t X = 0;
    int32_t Y = 0;
    TTint Tint = TTint::None;
};

uint8_t Tinted(uint8_t s, uint8_t c, uint8_t level) { return static_cast<uint8_t>((s * level + c * (256 - level)) >> 8); }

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

// Where a widget's text characters stand (they may reach out of its box);
// for an edit also where its caret stands after the text.
std::vector<TRect> TextAreas(const TQorInterfaceObject& widget, TRect* caret)
{
    std::vector<TRect> areas;
    if (const auto* label = dynamic_cast<const TQorLabel*>(&widget)) {
        if (label->Font)
            for (const TTextBlock& line : label->Lines)
                if (!Blank(line.Text)) {
                    const int32_t x = widget.AbsLeft + line.X + (label->MouseIn && label->Pressed ? label->TextDownShiftLeft : 0);
                    const int32_t y = widget.AbsTop + line.Y + (label->MouseIn && label->Pressed ? label->TextDownShiftTop : 0);
                    areas.push_back({x, y, x + label->Font->TextWidth(line.Text), y + label->Font->Height});
                }
    } else if (const auto* edit = dynamic_cast<const TQorEdit*>(&widget)) {
        if (edit->Font) {
            const int32_t x = edit->AbsLeft + edit->TextShiftLeft, y = edit->AbsTop + edit->TextShiftTop;
            const int32_t end = x + edit->Font->TextWidth(edit->Caption);
            if (!Blank(edit->Caption))
                areas.push_back({x, y, end, y + edit->Font->Height});
            if (caret)
                *caret = TRect{end - 12, y - 4, end + 12, y + edit->Font->Height + 4};
        }
    }
    return areas;
}

// Where a line of text puts ink: the drawn pixels of its glyphs, as the font
// draws them from its picture (every pixel of a glyph when the picture has no
// alpha or is not loaded).
void AddInk(const TSurfEngine& pictures, const TQorFont& font, int32_t x, int32_t y, std::u16string_view text,
            std::vector<TPoint>& ink)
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
        if (c > u' ')
            for (int32_t py = 0; py < font.Height; ++py)
                for (int32_t px = 0; px < d->Width; ++px) {
                    const int32_t gx = d->X + px, gy = d->Y + py;
                    if (picture && (gx < 0 || gy < 0 || gx >= picture->Width || gy >= picture->Height ||
                                    !Touched(*picture, gx, gy)))
                        continue;
                    ink.push_back({pen + px, y + py});
                }
        pen += d->Width + d->After;
    }
}

// The ink of a widget's text; empty for a widget without text.
std::vector<TPoint> TextInk(const TSurfEngine& pictures, const TQorInterfaceObject& widget)
{
    std::vector<TPoint> ink;
    if (const auto* label = dynamic_cast<const TQorLabel*>(&widget)) {
        if (label->Font)
            for (const TTextBlock& line : label->Lines)
                if (!Blank(line.Text)) {
                    const bool down = label->MouseIn && label->Pressed;
                    AddInk(pictures, *label->Font, widget.AbsLeft + line.X + (down ? label->TextDownShiftLeft : 0),
                           widget.AbsTop + line.Y + (down ? label->TextDownShiftTop : 0), line.Text, ink);
                }
    } else if (const auto* edit = dynamic_cast<const TQorEdit*>(&widget)) {
        if (edit->Font && !Blank(edit->Caption))
            AddInk(pictures, *edit->Font, edit->AbsLeft + edit->TextShiftLeft, edit->AbsTop + edit->TextShiftTop,
                   edit->Caption, ink);
    }
    return ink;
}

class TDrawCheck {
public:
    TDrawCheck(TQorGameEngine& engine, const TScreenView& screen, const std::vector<std::string>& blankAllowed)
        : E(engine), R(*engine.Rules), S(screen), BlankAllowed(blankAllowed), W(std::min(screen.Width, 800)), H(std::min(screen.Height, 600)),
          Cover(static_cast<size_t>(W) * H, 0)
    {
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
        CoverFieldLayers(state == ssPlaying);
        return CheckPieces(state == ssPlaying);
    }

private:
    TQorGameEngine& E;
    TQorGameRules& R;
    const TScreenView& S;
    const std::vector<std::string>& BlankAllowed;
    int32_t W, H;
    std::vector<uint8_t> Cover; // 1 where something drawn later may lie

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
        for (const TRect& r : TextAreas(widget, &caret))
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

    // The layers drawn over the board pieces and the belt before the windows.
    void CoverFieldLayers(bool playing)
    {
        for (const TFishka& piece : R.Fishkas)
            CoverBox(piece.EffectBox, 0);
        CoverBox(E.ScreenEffectsBox, 0);
        const int drop = R.Level.FishkaInOtb;
        if (playing && drop >= 0 && drop < static_cast<int>(R.Fishkas.size()))
            if (const TComplexFishkaType* type = R.Board.FishkaType(R.Fishkas[static_cast<size_t>(drop)].FishType))
                if (const TSurface* s = E.SurfEngine.Find(type->Image)) {
                    const TFishka& piece = R.Fishkas[static_cast<size_t>(drop)];
                    CoverRect(piece.x - 4, piece.y, piece.x + s->Width, piece.y + s->Height);
                }
        for (const TFishka& piece : R.Fishkas)
            if (piece.FishState == fsGhost)
                if (const TComplexFishkaType* type = R.Board.FishkaType(piece.FishType))
                    CoverPicture(type->Image, piece.x, ViewY(piece.y));
        const TSurface* light = E.SurfEngine.Find("light1.png");
        const TSurface* arrow = E.SurfEngine.Find("LeftArrow.png");
        for (const TOpenEnd& end : R.Level.OpenEnds) {
            if (!R.Board.FragUsable(end.Frag))
                continue;
            const TPoint a = R.Board.AnchorPoint(end.Frag);
            if (light)
                CoverRect(a.X, ViewY(a.Y), a.X + light->Width, ViewY(a.Y) + light->Height);
            if (end.OnFarthestRow && arrow)
                CoverRect(565, ViewY(a.Y) + 10, 576 + arrow->Width, ViewY(a.Y) + 10 + arrow->Height);
        }
        CoverPicture("UpArrow.png", 570, 5);
        if (R.Level.ShowLinkNumbers)
            if (const TComplexFishkaType* blocked = R.Board.FishkaType(0))
                for (size_t k = 0; k < R.Level.FragsBusy.size() && k < R.Level.FishNum.size(); ++k)
                    if (R.Level.FishNum[k] == 0 && R.Board.FragUsable(R.Level.FragsBusy[k])) {
                        const TPoint a = R.Board.AnchorPoint(R.Level.FragsBusy[k]);
                        CoverPicture(blocked->Image, a.X, ViewY(a.Y));
                    }
        for (const int skill : {skAttack, skMagic}) {
            const TRect& r = R.SkillRects[static_cast<size_t>(skill)];
            CoverRect(r.Left, r.Top, r.Right + 1, r.Bottom + 1);
        }
        if (R.Game.MagicPromptType != -1 && R.Game.MagicPromptFrag != -1)
            if (const TComplexFishkaType* type = R.Board.FishkaType(R.Game.MagicPromptType))
                if (const TSurface* s = E.SurfEngine.Find(type->Image)) {
                    const TPoint v = R.Board.FirstVertex(R.Game.MagicPromptFrag);
                    CoverRect(v.X, 0, v.X + s->Width, H);
                }
        // The jam gauge and the moving belt bands.
        CoverRect(784, 500, 796, 596);
        CoverRect(5, 587, 795, 595);
        CoverRect(610, 490, 795, 498);
    }

    // ---- the pieces

    std::string CheckPieces(bool playing)
    {
        std::vector<TPlaced> placed;
        std::vector<int16_t> owner(static_cast<size_t>(W) * H, -1);
        const auto place = [&](TPlaced item, int32_t firstRow, int32_t lastRow, int32_t lastColumn) {
            const TSurface& s = *item.Picture;
            const int16_t index = static_cast<int16_t>(placed.size());
            bool any = false;
            for (int32_t py = 0; py < s.Height; ++py) {
                const int32_t y = item.Y + py;
                if (y < std::max(firstRow, 0) || y > std::min(lastRow, H - 1))
                    continue;
                for (int32_t px = 0; px < s.Width; ++px) {
                    const int32_t x = item.X + px;
                    if (x < 0 || x > std::min(lastColumn, W - 1) || !Opaque(s, px, py))
                        continue;
                    owner[static_cast<size_t>(y) * W + x] = index;
                    any = true;
                }
            }
            if (any)
                placed.push_back(std::move(item));
        };
        if (R.Level.BoardAlpha == 255)
            for (int i = 0; i < static_cast<int>(R.Fishkas.size()); ++i) {
                const TFishka& piece = R.Fishkas[static_cast<size_t>(i)];
                const TComplexFishkaType* type = R.Board.FishkaType(piece.FishType);
                if (piece.FishState != fsBoard || i == R.FishkaUnderCursor || !type)
                    continue;
                const TSurface* s = E.SurfEngine.Find(type->Image);
                if (!s || !s->IsLive())
                    continue;
                TTint tint = piece.FishLink != 1 ? TTint::OffLink : piece.WaveVisited == 1 ? TTint::Wave : TTint::None;
                if (i == R.HoverFishka)
                    tint = TTint::Hover;
                place(TPlaced{"board piece " + std::to_string(i) + " (" + type->Image + ")", s, piece.x,
                              ViewY(piece.y), tint},
                      TQorGameRules::BoardViewTop, TQorGameRules::PieceViewBottom, W - 1);
            }
        if (playing)
            for (const int32_t p : R.Steck) {
                if (p < 0 || p >= static_cast<int>(R.Fishkas.size()))
                    continue;
                const TFishka& piece = R.Fishkas[static_cast<size_t>(p)];
                const std::string picture = R.SteckPicture(p);
                const TSurface* s = E.SurfEngine.Find(picture);
                if (!s || !s->IsLive() || static_cast<int32_t>(E.FrameTime) <= piece.AppearTime ||
                    piece.SmoulderEffect || (piece.BonusFishka && !piece.Hiden && piece.BonusEffect))
                    continue;
                place(TPlaced{"belt piece " + std::to_string(p) + " (" + picture + ")", s, piece.x, piece.y,
                              p == R.HoverFishka && !piece.Fired ? TTint::Hover : TTint::None},
                      0, H - 1, BeltLastColumn);
            }
        std::vector<int64_t> wrong(placed.size(), 0);
        std::vector<TRect> where(placed.size(), TRect{W, H, -1, -1});
        for (int32_t y = 0; y < H; ++y)
            for (int32_t x = 0; x < W; ++x) {
                const int16_t i = owner[static_cast<size_t>(y) * W + x];
                if (i < 0 || Covered(x, y))
                    continue;
                const TPlaced& item = placed[static_cast<size_t>(i)];
                if (Matches(item, Screen(x, y), PixelOf(*item.Picture, x - item.X, y - item.Y)))
                    continue;
                if (wrong[static_cast<size_t>(i)]++ == 0)
                    where[static_cast<size_t>(i)] = TRect{x, y, x, y};
                TRect& r = where[static_cast<size_t>(i)];
                r = {std::min(r.Left, x), std::min(r.Top, y), std::max(r.Right, x), std::max(r.Bottom, y)};
            }
        for (size_t i = 0; i < placed.size(); ++i)
            if (wrong[i] > 0)
                return placed[i].What + " at (" + std::to_string(placed[i].X) + ", " + std::to_string(placed[i].Y) +
                       ") is not shown: " + std::to_string(wrong[i]) + " of its pixels differ within " +
                       RectText(where[i]);
        return {};
    }

    static bool Matches(const TPlaced& item, const uint8_t* shown, const uint8_t* picture)
    {
        switch (item.Tint) {
        case TTint::None:
            return Near(shown, picture, Tolerance);
        case TTint::OffLink:
        case TTint::Hover: {
            const uint8_t c = item.Tint == TTint::OffLink ? 0 : 255;
            const uint8_t level = item.Tint == TTint::OffLink ? OffLinkLevel : HoverLevel;
            const uint8_t want[3] = {Tinted(picture[0], c, level), Tinted(picture[1], c, level),
                                     Tinted(picture[2], c, level)};
            return Near(shown, want, Tolerance);
        }
        case TTint::Wave:
            // The completion wave's flash: toward white by a level that
            // changes with time.
            for (int k = 0; k < 3; ++k)
                if (int(shown[k]) < int(picture[k]) - Tolerance)
                    return false;
            return true;
        }
        return false;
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
            const std::vector<TRect> areas = TextAreas(*child, &caret);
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
            int64_t all = 0, known = 0, text = 0;
            for (const TPoint& p : TextInk(E.SurfEngine, *child)) {
                const int32_t x = p.X, y = p.Y;
                if (x < 0 || y < 0 || x >= W || y >= H ||
                    (x >= caret.Left && x < caret.Right && y >= caret.Top && y < caret.Bottom))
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
            // Text mostly under something drawn later is not judged.
            if (known * 2 >= all && known > 0 && text == 0)
                return "widget " + child->GetName() + " with the caption \"" + WideToUtf8(*caption) +
                       "\" shows no text within " + RectText(areas.front());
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
    return TDrawCheck(engine, screen, blankAllowed).Run();
}
