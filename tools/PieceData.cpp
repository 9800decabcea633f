#include "tools/PieceData.h"

#include "tools/BoardData.h"
#include "tools/DataGen.h"
#include "tools/Paint.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double Inset = 3;      // gap between a body and its cell's free border
constexpr double KnobRadius = 7; // connector knob at a border's middle

bool Has(const std::string& borders, int border) { return borders.find(char('0' + border)) != std::string::npos; }

const TSamplePieceCell* CellAt(const TSamplePiecePicture& piece, int row, int col)
{
    for (const TSamplePieceCell& c : piece.Cells)
        if (c.Row == row && c.Col == col)
            return &c;
    return nullptr;
}

TShade PieceShade(const TSamplePiecePicture& piece, double x, double y)
{
    const double s = SampleCellSize;
    const int col = static_cast<int>(x / s);
    const int row = static_cast<int>(y / s);
    const TSamplePieceCell* cell = CellAt(piece, row, col);
    if (!cell)
        return {};
    const bool blocked = cell->Borders.empty();
    const double left = col * s, top = row * s, right = left + s, bottom = top + s;
    // The body: every cell's inset square, bridged across each border joined
    // to another cell of the piece (deep into both, so no rim shows there).
    double body = 1e9;
    for (const TSamplePieceCell& c : piece.Cells) {
        const double l = c.Col * s + Inset, t = c.Row * s + Inset, r = l + s - 2 * Inset, b = t + s - 2 * Inset;
        body = std::min(body, Box(x, y, l, t, r, b));
        if (Has(c.Connected, 2))
            body = std::min(body, Box(x, y, r - 4, t, r + 2 * Inset + 4, b));
        if (Has(c.Connected, 3))
            body = std::min(body, Box(x, y, l, b - 4, r, b + 2 * Inset + 4));
        if (Has(c.Connected, 2) && Has(c.Connected, 3)) // four cells round one corner
            body = std::min(body, Box(x, y, r - 4, b - 4, r + 2 * Inset + 4, b + 2 * Inset + 4));
    }
    const double midX = left + s / 2, midY = top + s / 2;
    const double knobX[5] = {0, midX, right, midX, left};
    const double knobY[5] = {0, top, midY, bottom, midY};
    double knob = 1e9;
    for (int b = 1; b <= 4; ++b)
        if (Has(cell->Borders, b) && !Has(cell->Connected, b))
            knob = std::min(knob, Circle(x, y, knobX[b], knobY[b], KnobRadius));

    // Lit from the top left.
    const double light = 1.15 - 0.3 * ((x - left) + (y - top)) / (2 * s);
    TShade shade;
    if (blocked)
        shade = Over(shade, 110 * light, 105 * light, 100 * light, Cover(body));
    else
        shade = Over(shade, 60 * light, 130 * light, 190 * light, Cover(body));
    // A darker rim round the body.
    shade = Over(shade, shade.R * 0.55, shade.G * 0.55, shade.B * 0.55, Cover(body) * Cover(-body - 2));
    if (blocked) {
        // A cross: nothing joins here.
        const double u = x - midX, v = y - midY;
        const double cross = std::max(std::min(std::abs(u - v), std::abs(u + v)) / std::sqrt(2.0) - 2.5,
                                      std::max(std::abs(u), std::abs(v)) - 11);
        shade = Over(shade, 60, 20, 20, Cover(cross));
    }
    // The knob: gold with a dark ring, on top of everything in its cell.
    shade = Over(shade, 120, 80, 10, Cover(knob));
    shade = Over(shade, 255, 210, 60, Cover(knob + 1.5));
    return shade;
}

} // namespace

TPngImage MakePiecePicture(const TSamplePiecePicture& piece)
{
    return Paint(piece.Width * SampleCellSize, piece.Height * SampleCellSize,
                 [&piece](double x, double y) { return PieceShade(piece, x, y); });
}

void WritePiecePictures(const TDataOutput& out)
{
    for (const TSamplePiecePicture& piece : SampleFishkaTypePictures()) {
        const TPngImage image = MakePiecePicture(piece);
        out.WritePicture(piece.Image, image);
        if (piece.Image == "13_fish.png")
            out.WritePicture("fishka_13.png", image);
    }
}

QOR_DATA_GENERATOR(Pieces, 20)
{
    WritePiecePictures(out);
}
