// The picture operations of the image-build scripts.
#include "graphics/PNGMorf.h"

#include "foundation/QorException.h"
#include "graphics/ColorHLS.h"
#include "graphics/JpegPNG.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// Widening y and Width before the multiplication keeps large pictures from overflowing 32 bits. No
// bounds are checked here. In a picture 10 wide, (3, 2) gives 23, so its colours sit in Rgb bytes
// 69 to 71.
size_t PixelIndex(const TPngImage& image, int32_t x, int32_t y)
{
    return static_cast<size_t>(y) * static_cast<size_t>(image.Width) + static_cast<size_t>(x);
}

// A black picture of the size, with a transparent alpha plane when asked.
TPngImage BlackPicture(int32_t width, int32_t height, bool alpha)
{
    TPngImage image;
    image.Width = width;
    image.Height = height;
    image.ColorType = alpha ? PngRgbAlpha : PngRgb;
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    image.Rgb.assign(count * 3, 0);
    // An empty Alpha plane means the picture is opaque; the operations below test for that before
    // they index it.
    if (alpha)
        image.Alpha.assign(count, 0);
    return image;
}

// Takes 64-bit sides so that a caller can pass a difference of two edges without it wrapping
// first. A side of 0 is refused as well as one above MaxPictureSide.
void CheckSize(const char* operation, int64_t width, int64_t height)
{
    if (width < 1 || height < 1 || width > MaxPictureSide || height > MaxPictureSide)
        throw StandardException(std::string("[TPNGMorf.") + operation + "] Wrong picture size " +
                                std::to_string(width) + " x " + std::to_string(height));
}

TPngImage ReadPicture(TMemoryStream& stream, const char* operation)
{
    TPngImage image;
    std::string error;
    // Decoding takes the whole memory of the stream; the position the caller left it at does not
    // matter.
    stream.Seek(0);
    if (DecodePng(stream.Memory(), stream.Size(), image, error) != TCodecResult::Ok)
        throw StandardException(std::string("[TPNGMorf.") + operation + "] " +
                                (error.empty() ? std::string("No picture") : error));
    return image;
}

void WritePicture(const TPngImage& image, TMemoryStream& stream, const char* operation)
{
    std::vector<uint8_t> bytes;
    std::string error;
    // The picture is encoded completely before the stream is cleared, so a failed encoding throws
    // with the old contents still in place.
    if (!EncodePng(image, bytes, error, InstallPngLevel))
        throw StandardException(std::string("[TPNGMorf.") + operation + "] " + error);
    stream.Clear();
    stream.Write(bytes.data(), bytes.size());
    stream.Seek(0);
}

// The source rectangle's pixels (edges inclusive) that land on the canvas
// when (SrcRect.Left, SrcRect.Top) goes to (left, top): the columns
// [X0, X1) and rows [Y0, Y1) of the source, each at its source position
// shifted by (DX, DY).
struct TPlacement {
    int64_t X0 = 0, X1 = 0, Y0 = 0, Y1 = 0, DX = 0, DY = 0;
};

// Cuts the rectangle against both pictures at once. With a source 10 wide, a canvas 8 wide, left 5
// and columns 0 to 9, DX is 5, X0 is 0 and X1 is min(10, 10, 3) = 3, so source columns 0 to 2 land
// on 5 to 7. When nothing overlaps, an end is not above its start and the callers' loops do not
// run.
TPlacement Place(const TPngImage& src, const TPngImage& dest, int32_t left, int32_t top, const TRect& srcRect)
{
    TPlacement p;
    p.DX = int64_t{left} - srcRect.Left;
    p.DY = int64_t{top} - srcRect.Top;
    // -DX is the source column that falls on canvas column 0. With left at -4 and a rectangle
    // starting at 0, the first four columns are skipped.
    p.X0 = std::max<int64_t>({srcRect.Left, 0, -p.DX});
    // Right is inclusive while X1 is exclusive, hence the + 1, done in 64 bits so that the largest
    // Right cannot overflow.
    p.X1 = std::min<int64_t>({int64_t{srcRect.Right} + 1, src.Width, dest.Width - p.DX});
    p.Y0 = std::max<int64_t>({srcRect.Top, 0, -p.DY});
    p.Y1 = std::min<int64_t>({int64_t{srcRect.Bottom} + 1, src.Height, dest.Height - p.DY});
    return p;
}

// Bilinear sample of src at (x, y); false when the place lies outside.
bool Sample(const TPngImage& src, long double x, long double y, uint8_t rgb[3], uint8_t& alpha)
{
    // Written as a negated test so that a NaN position also counts as outside. An empty picture
    // fails it for every position.
    if (!(x >= 0 && y >= 0 && x <= src.Width - 1 && y <= src.Height - 1))
        return false;
    // The position is not negative here, so the cast cuts down to the pixel at or before it.
    const int32_t ix = static_cast<int32_t>(x);
    const int32_t iy = static_cast<int32_t>(y);
    const long double fx = x - ix;
    const long double fy = y - iy;
    // On the last column or row the neighbour would lie outside the plane. Clamping is harmless
    // there, because the fraction is 0 and the neighbour has no weight.
    const int32_t ix1 = std::min(ix + 1, src.Width - 1);
    const int32_t iy1 = std::min(iy + 1, src.Height - 1);
    const size_t p00 = PixelIndex(src, ix, iy), p10 = PixelIndex(src, ix1, iy);
    const size_t p01 = PixelIndex(src, ix, iy1), p11 = PixelIndex(src, ix1, iy1);
    // Mixes down the two columns first, then across, and cuts the fraction off. With 10 and 20
    // above, 30 and 40 below, fy 0.5 and fx 0.25, the columns give 20 and 30 and the result is
    // 22.5, stored as 22.
    auto mix = [&](long double v00, long double v10, long double v01, long double v11) {
        const long double l = v00 + (v01 - v00) * fy;
        const long double r = v10 + (v11 - v10) * fy;
        const long double v = l + (r - l) * fx;
        return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : static_cast<int32_t>(v));
    };
    for (int c = 0; c < 3; ++c)
        rgb[c] = mix(src.Rgb[p00 * 3 + c], src.Rgb[p10 * 3 + c], src.Rgb[p01 * 3 + c], src.Rgb[p11 * 3 + c]);
    // Alpha is mixed apart from the colours, which are not weighted by it, so the colour of a
    // transparent neighbour still counts.
    alpha = src.Alpha.empty() ? 255 : mix(src.Alpha[p00], src.Alpha[p10], src.Alpha[p01], src.Alpha[p11]);
    return true;
}

// A picture of the size of src (or width x height) whose pixel (x, y) is the
// bilinear sample at place(x, y); black and transparent outside the source.
template <class TPlaceOf>
TPngImage Resample(const TPngImage& src, int32_t width, int32_t height, TPlaceOf placeOf)
{
    // The alpha plane follows the source: without one, places outside the source come out as plain
    // black with no transparency.
    TPngImage out = BlackPicture(width, height, !src.Alpha.empty());
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            long double sx = 0, sy = 0;
            // The mapping runs backwards, from a destination pixel to its place in the source, so
            // each destination pixel is visited once and a rotation or enlargement leaves no gaps
            // between pixels.
            placeOf(x, y, sx, sy);
            uint8_t rgb[3], alpha = 0;
            if (!Sample(src, sx, sy, rgb, alpha))
                continue;
            const size_t i = PixelIndex(out, x, y);
            std::copy(rgb, rgb + 3, out.Rgb.begin() + static_cast<ptrdiff_t>(i * 3));
            if (!out.Alpha.empty())
                out.Alpha[i] = alpha;
        }
    return out;
}

// Round(sum / weight), halves to even; both non-negative, weight above 0.
int64_t RoundedMean(int64_t sum, int64_t weight)
{
    const int64_t q = sum / weight;
    // Comparing the doubled remainder with the weight finds the half without fractions. 5 / 2 has
    // quotient 2 and an exact half, and stays at the even 2; 7 / 2 has quotient 3 and goes up to
    // 4.
    const int64_t r2 = (sum % weight) * 2;
    return r2 > weight || (r2 == weight && (q & 1)) ? q + 1 : q;
}

// The source positions that round to each destination position on one axis:
// for destination d the source range [First[d], Last[d]] (empty when First >
// Last) and each source position's weight.
struct TShrinkAxis {
    std::vector<int32_t> First, Last;
    // Indexed by source position, unlike First and Last, which are indexed by destination
    // position.
    std::vector<int64_t> Weight;
};

// Needs srcSize above 0. For 5 positions shrunk to 2 the factor is 0.4 and the places are 0, 0.4,
// 0.8, 1.2 and 1.6. They round to 0, 0, 1, 1 and 2, so First is {0, 2}, Last is {1, 3} and the
// weights are zeroWeight, 40, 20, 20 and 40.
TShrinkAxis ShrinkAxis(int32_t srcSize, int32_t destSize, int64_t zeroWeight)
{
    const long double factor = static_cast<long double>(destSize) / srcSize;
    TShrinkAxis axis;
    axis.First.assign(static_cast<size_t>(destSize), 0);
    // First 0 with Last -1 marks a destination as empty until a source position reaches it.
    axis.Last.assign(static_cast<size_t>(destSize), -1);
    axis.Weight.resize(static_cast<size_t>(srcSize));
    for (int32_t s = 0; s < srcSize; ++s) {
        const long double place = s * factor;
        // In the default rounding mode halves go to the even neighbour: 0.5 becomes 0 and 1.5
        // becomes 2.
        const long double rounded = std::nearbyint(place);
        int64_t w = static_cast<int64_t>(std::nearbyint(std::fabs(place - rounded) * 100));
        // The weight is the distance from the rounded place in hundredths, 0 to 50. Replacing 0 by
        // the positive zeroWeight keeps the sums that RoundedMean divides by above 0.
        axis.Weight[static_cast<size_t>(s)] = w == 0 ? zeroWeight : w;
        const int64_t d = static_cast<int64_t>(rounded);
        // The last source positions can round up to destSize, like 1.6 in the example above; they
        // have a weight but belong to no destination.
        if (d < 0 || d >= destSize)
            continue;
        // Rounding a growing place never falls back, so every destination
        // position owns one run of source positions.
        if (axis.First[static_cast<size_t>(d)] > axis.Last[static_cast<size_t>(d)])
            axis.First[static_cast<size_t>(d)] = s;
        axis.Last[static_cast<size_t>(d)] = s;
    }
    return axis;
}

} // namespace

// Changes only the colours of Dest. Its alpha plane is the work of CopyAlpha, which takes the same
// placement, rectangle and First so that both touch the same pixels.
void TPNGMorf::AddImage(const TPngImage& Src, TPngImage& Dest, int32_t Left, int32_t Top, uint8_t Alpha,
                        const TRect& SrcRect, uint32_t Color, uint8_t ColorLevel, bool First)
{
    // The low byte of Color tints the first byte of each Rgb triple and the third byte tints the
    // last.
    const int32_t tint[3] = {static_cast<int32_t>(Color & 0xFF), static_cast<int32_t>((Color >> 8) & 0xFF),
                             static_cast<int32_t>((Color >> 16) & 0xFF)};
    const TPlacement p = Place(Src, Dest, Left, Top, SrcRect);
    for (int64_t sy = p.Y0; sy < p.Y1; ++sy)
        for (int64_t sx = p.X0; sx < p.X1; ++sx) {
            const size_t si = PixelIndex(Src, static_cast<int32_t>(sx), static_cast<int32_t>(sy));
            const size_t di = PixelIndex(Dest, static_cast<int32_t>(sx + p.DX), static_cast<int32_t>(sy + p.DY));
            const int32_t a = Src.Alpha.empty() ? 255 : Src.Alpha[si];
            const uint8_t* s = &Src.Rgb[si * 3];
            uint8_t* d = &Dest.Rgb[di * 3];
            if (a == 0)
                continue;
            // The exact copy is more than a shortcut. The general path would give e = (255 * 255)
            // >> 8 = 254, and white drawn over black would end as 253.
            if (a == 255 && Alpha == 255 && ColorLevel == 0) {
                std::copy(s, s + 3, d);
                continue;
            }
            // Picture alpha and overall Alpha combine into one strength: 128 with 128 gives 64.
            const int32_t e = (a * Alpha) >> 8;
            for (int c = 0; c < 3; ++c) {
                // ColorLevel 0 switches the tint off, while from 1 upwards a higher level keeps
                // more of the source. Source 200, tint 100 and level 128 give 100 + 50 = 150.
                const int32_t t = ColorLevel == 0 ? s[c] : tint[c] + (((s[c] - tint[c]) * ColorLevel) >> 8);
                // The first picture is stored unblended, because blending would mix the still
                // empty canvas into it. Its transparency reaches Dest through CopyAlpha instead.
                d[c] = static_cast<uint8_t>(First ? t : ((255 - e) * d[c] + e * t) >> 8);
            }
        }
}

void TPNGMorf::CopyAlpha(const TPngImage& Src, TPngImage& Dest, int32_t Left, int32_t Top, const TRect& SrcRect,
                         bool First, uint8_t Alpha)
{
    // Without a source plane there is nothing to copy, and Dest keeps its own plane and ColorType.
    if (Src.Alpha.empty())
        return;
    const size_t count = static_cast<size_t>(Dest.Width) * static_cast<size_t>(Dest.Height);
    // First throws away any earlier plane and starts fully transparent, so that only what this
    // picture covers becomes visible.
    if (First)
        Dest.Alpha.assign(count, 0);
    else if (Dest.Alpha.empty())
        Dest.Alpha.assign(count, 255); // its colours were drawn opaque
    Dest.ColorType = PngRgbAlpha;
    const TPlacement p = Place(Src, Dest, Left, Top, SrcRect);
    for (int64_t sy = p.Y0; sy < p.Y1; ++sy)
        for (int64_t sx = p.X0; sx < p.X1; ++sx) {
            int32_t a = Src.Alpha[PixelIndex(Src, static_cast<int32_t>(sx), static_cast<int32_t>(sy))];
            // 255 is left out because the shift would turn an opaque 255 into 254.
            if (Alpha < 255)
                a = (Alpha * a) >> 8;
            uint8_t& d = Dest.Alpha[PixelIndex(Dest, static_cast<int32_t>(sx + p.DX), static_cast<int32_t>(sy + p.DY))];
            // Multiplies the two transparencies: 128 over 128 leaves (127 * 127) >> 8 = 63 and
            // stores 192. When both are 0 the formula would give 255 - 254 = 1, so the test keeps
            // untouched pixels fully transparent.
            if (a != 0 || d != 0)
                d = static_cast<uint8_t>(255 - (((255 - a) * (255 - d)) >> 8));
        }
}

// Angle is in radians, and a positive one turns the picture counterclockwise on screen. With
// centre (5, 5) and a quarter turn, destination (7, 5) reads source (5, 7). The size stays the
// same, so corners turned past the edge are lost.
TPngImage TPNGMorf::RotateImage(const TPngImage& Src, int32_t CentreX, int32_t CentreY, long double Angle)
{
    const long double c = std::cos(Angle);
    const long double s = std::sin(Angle);
    return Resample(Src, Src.Width, Src.Height, [&](int32_t x, int32_t y, long double& sx, long double& sy) {
        const long double dx = x - CentreX;
        const long double dy = y - CentreY;
        sx = dx * c - dy * s + CentreX;
        sy = dx * s + dy * c + CentreY;
    });
}

TPngImage TPNGMorf::ScaleImage(const TPngImage& Src, int32_t Width, int32_t Height)
{
    // ShrinkImage checks again, but checking here first lets the error name ScaleImage.
    CheckSize("ScaleImage", Width, Height);
    const long double factorX = static_cast<long double>(Width) / Src.Width;
    const long double factorY = static_cast<long double>(Height) / Src.Height;
    // One smaller side is enough: 100 x 100 to 200 x 50 has the factors 2 and 0.5 and goes to
    // ShrinkImage.
    if (factorX < 1 || factorY < 1)
        return ShrinkImage(Src, Width, Height);
    // Dividing by the factor leads back to the source: from 4 columns to 8, column 3 is sampled at
    // 1.5, halfway between two source columns.
    return Resample(Src, Width, Height, [&](int32_t x, int32_t y, long double& sx, long double& sy) {
        sx = x / factorX;
        sy = y / factorY;
    });
}

// Averages the source pixels that round to a destination pixel, in two stages: across the columns
// of each source row, then over the rows. ShrinkAxis supplies the runs and weights for both.
// Colours and alpha are averaged independently.
TPngImage TPNGMorf::ShrinkImage(const TPngImage& Src, int32_t Width, int32_t Height)
{
    CheckSize("ShrinkImage", Width, Height);
    const bool alpha = !Src.Alpha.empty();
    TPngImage out = BlackPicture(Width, Height, alpha);
    // ShrinkAxis divides by the source size, so an empty source has to leave before it is called.
    if (Src.Width < 1 || Src.Height < 1)
        return out;
    // A column that lands exactly on its destination weighs 100, a row 1.
    const TShrinkAxis cols = ShrinkAxis(Src.Width, Width, 100);
    const TShrinkAxis rows = ShrinkAxis(Src.Height, Height, 1);
    for (int32_t dy = 0; dy < Height; ++dy) {
        int32_t rowFirst = rows.First[static_cast<size_t>(dy)];
        int32_t rowLast = rows.Last[static_cast<size_t>(dy)];
        // Taking the minimum instead of assigning rowFirst keeps an empty run empty: First 0 and
        // Last -1 stay as they are.
        if (dy == Height - 1)
            rowLast = std::min(rowLast, rowFirst); // written right after its first row
        else if (rowLast >= Src.Height - 1)
            continue; // no later row closes the pixel: it stays black
        for (int32_t dx = 0; dx < Width; ++dx) {
            const int32_t colFirst = cols.First[static_cast<size_t>(dx)];
            const int32_t colLast = cols.Last[static_cast<size_t>(dx)];
            if (colFirst > colLast)
                continue; // no source column: nothing to average
            int64_t pixel[4] = {}, pixelWeight = 0;
            for (int32_t sy = rowFirst; sy <= rowLast; ++sy) {
                int64_t row[4] = {}, rowWeight = 0;
                for (int32_t sx = colFirst; sx <= colLast; ++sx) {
                    const int64_t w = cols.Weight[static_cast<size_t>(sx)];
                    const size_t i = PixelIndex(Src, sx, sy);
                    for (int c = 0; c < 3; ++c)
                        row[c] += w * Src.Rgb[i * 3 + c];
                    row[3] += w * (alpha ? Src.Alpha[i] : 0);
                    rowWeight += w;
                }
                const int64_t h = rows.Weight[static_cast<size_t>(sy)];
                // Each row is rounded before it enters the column of rows. Values 10 and 20 with
                // weights 100 and 40 give 1800 / 140, rounded to 13. With row weight 1, next to a
                // row of 30 with weight 40, that makes 1213 / 41, rounded to 30.
                for (int c = 0; c < 4; ++c)
                    pixel[c] += h * RoundedMean(row[c], rowWeight);
                pixelWeight += h;
            }
            // An empty run of rows leaves the weight at 0, which RoundedMean must not divide by;
            // the pixel keeps its starting black.
            if (pixelWeight == 0)
                continue;
            const size_t o = PixelIndex(out, dx, dy);
            for (int c = 0; c < 3; ++c)
                out.Rgb[o * 3 + c] = static_cast<uint8_t>(RoundedMean(pixel[c], pixelWeight));
            if (alpha)
                out.Alpha[o] = static_cast<uint8_t>(RoundedMean(pixel[3], pixelWeight));
        }
    }
    return out;
}

// Right and Bottom are exclusive here, whereas AddImage and CopyAlpha include them: 0 to 10 is 10
// columns here and 11 there. The result has an alpha plane even when Src has none.
TPngImage TPNGMorf::CropImage(const TPngImage& Src, const TRect& Rect)
{
    CheckSize("CropImage", int64_t{Rect.Right} - Rect.Left, int64_t{Rect.Bottom} - Rect.Top);
    TPngImage out = BlackPicture(Rect.Right - Rect.Left, Rect.Bottom - Rect.Top, true);
    // Starting opaque serves a source without alpha, and makes the parts of Rect that lie outside
    // Src opaque black.
    std::fill(out.Alpha.begin(), out.Alpha.end(), 255);
    // Only the overlap is copied, still at its offset in Rect: with Left at -3, source column 0
    // lands in column 3.
    const int32_t x0 = std::max(Rect.Left, 0), x1 = std::min(Rect.Right, Src.Width);
    const int32_t y0 = std::max(Rect.Top, 0), y1 = std::min(Rect.Bottom, Src.Height);
    for (int32_t y = y0; y < y1; ++y)
        for (int32_t x = x0; x < x1; ++x) {
            const size_t s = PixelIndex(Src, x, y);
            const size_t d = PixelIndex(out, x - Rect.Left, y - Rect.Top);
            std::copy_n(Src.Rgb.begin() + static_cast<ptrdiff_t>(s * 3), 3,
                        out.Rgb.begin() + static_cast<ptrdiff_t>(d * 3));
            if (!Src.Alpha.empty())
                out.Alpha[d] = Src.Alpha[s];
        }
    return out;
}

// Reverses the order of the rows, so top and bottom change places. Reading from Src and writing to
// the copy means that no row is overwritten before it is used.
TPngImage TPNGMorf::FlipHorizontal(const TPngImage& Src)
{
    TPngImage out = Src;
    const size_t rowBytes = static_cast<size_t>(Src.Width) * 3;
    for (int32_t y = 0; y < Src.Height; ++y) {
        const int32_t from = Src.Height - 1 - y;
        std::copy_n(Src.Rgb.begin() + static_cast<ptrdiff_t>(from * rowBytes), rowBytes,
                    out.Rgb.begin() + static_cast<ptrdiff_t>(y * rowBytes));
        if (!Src.Alpha.empty())
            std::copy_n(Src.Alpha.begin() + static_cast<ptrdiff_t>(PixelIndex(Src, 0, from)), Src.Width,
                        out.Alpha.begin() + static_cast<ptrdiff_t>(PixelIndex(Src, 0, y)));
    }
    return out;
}

// Reverses each row, so left and right change places. It goes pixel by pixel because the three
// colour bytes must keep their order: in a row of 5, column 0 takes column 4 and column 2 stays.
TPngImage TPNGMorf::FlipVertical(const TPngImage& Src)
{
    TPngImage out = Src;
    for (int32_t y = 0; y < Src.Height; ++y)
        for (int32_t x = 0; x < Src.Width; ++x) {
            const size_t s = PixelIndex(Src, Src.Width - 1 - x, y);
            const size_t d = PixelIndex(Src, x, y);
            std::copy_n(Src.Rgb.begin() + static_cast<ptrdiff_t>(s * 3), 3,
                        out.Rgb.begin() + static_cast<ptrdiff_t>(d * 3));
            if (!Src.Alpha.empty())
                out.Alpha[d] = Src.Alpha[s];
        }
    return out;
}

TPngImage TPNGMorf::ImageHueChange(const TPngImage& Src, int32_t Hue, int32_t Lightness, int32_t Saturation)
{
    TPngImage out = Src;
    // Adding 2 to i, rather than subtracting it from the unsigned size, keeps the loop from
    // running on an empty picture.
    for (size_t i = 0; i + 2 < out.Rgb.size(); i += 3)
        // Blue goes in as red and red as blue.
        HueChangeColor(out.Rgb[i + 2], out.Rgb[i + 1], out.Rgb[i], Hue, Lightness, Saturation);
    return out;
}

void TPNGMorf::GetPixel(const TPngImage& Image, int32_t X, int32_t Y, uint8_t& B0, uint8_t& B1, uint8_t& B2)
{
    // A position outside the picture returns these zeros, which a caller cannot tell from a black
    // pixel.
    B0 = B1 = B2 = 0;
    if (X < 0 || Y < 0 || X >= Image.Width || Y >= Image.Height)
        return;
    const size_t i = PixelIndex(Image, X, Y) * 3;
    B0 = Image.Rgb[i + 2];
    B1 = Image.Rgb[i + 1];
    B2 = Image.Rgb[i];
}

// ---- Stream forms

void TPNGMorf::AddImage(TMemoryStream& Src, TMemoryStream& Dest, int32_t Left, int32_t Top, uint8_t Alpha,
                        const TRect& SrcRect, uint32_t Color, uint8_t ColorLevel, bool First)
{
    // Dest is both input and output here and in CopyAlpha. Both streams are decoded before Dest is
    // rewritten, so an unreadable picture throws with its contents unchanged.
    const TPngImage src = ReadPicture(Src, "AddImage");
    TPngImage dest = ReadPicture(Dest, "AddImage");
    AddImage(src, dest, Left, Top, Alpha, SrcRect, Color, ColorLevel, First);
    WritePicture(dest, Dest, "AddImage");
}

void TPNGMorf::CopyAlpha(TMemoryStream& Src, TMemoryStream& Dest, int32_t Left, int32_t Top, const TRect& SrcRect,
                         bool First, uint8_t Alpha)
{
    const TPngImage src = ReadPicture(Src, "CopyAlpha");
    TPngImage dest = ReadPicture(Dest, "CopyAlpha");
    CopyAlpha(src, dest, Left, Top, SrcRect, First, Alpha);
    WritePicture(dest, Dest, "CopyAlpha");
}

void TPNGMorf::RotateImage(TMemoryStream& Src, TMemoryStream& Dest, int32_t CentreX, int32_t CentreY,
                           long double Angle)
{
    // Dest is only written here, its old picture is not read. The result is complete before
    // WritePicture clears the stream, so Src and Dest may be the same one; the forms below work
    // alike.
    WritePicture(RotateImage(ReadPicture(Src, "RotateImage"), CentreX, CentreY, Angle), Dest, "RotateImage");
}

void TPNGMorf::ScaleImage(TMemoryStream& Src, TMemoryStream& Dest, int32_t Width, int32_t Height)
{
    WritePicture(ScaleImage(ReadPicture(Src, "ScaleImage"), Width, Height), Dest, "ScaleImage");
}

void TPNGMorf::ShrinkImage(TMemoryStream& Src, TMemoryStream& Dest, int32_t Width, int32_t Height)
{
    WritePicture(ShrinkImage(ReadPicture(Src, "ShrinkImage"), Width, Height), Dest, "ShrinkImage");
}

void TPNGMorf::CropImage(TMemoryStream& Src, TMemoryStream& Dest, const TRect& Rect)
{
    // Rect has exclusive right and bottom edges, as in the picture form, and a bad size throws
    // before Dest is rewritten.
    WritePicture(CropImage(ReadPicture(Src, "CropImage"), Rect), Dest, "CropImage");
}

void TPNGMorf::FlipHorizontal(TMemoryStream& Src, TMemoryStream& Dest)
{
    WritePicture(FlipHorizontal(ReadPicture(Src, "FlipHorizontal")), Dest, "FlipHorizontal");
}

void TPNGMorf::FlipVertical(TMemoryStream& Src, TMemoryStream& Dest)
{
    WritePicture(FlipVertical(ReadPicture(Src, "FlipVertical")), Dest, "FlipVertical");
}

void TPNGMorf::ImageHueChange(TMemoryStream& Src, TMemoryStream& Dest, int32_t Hue, int32_t Lightness,
                              int32_t Saturation)
{
    WritePicture(ImageHueChange(ReadPicture(Src, "ImageHueChange"), Hue, Lightness, Saturation), Dest,
                 "ImageHueChange");
}
