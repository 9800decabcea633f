/*
 * Blends, shades and adds rows of pixels in 32-bit and 16-bit layouts, in plain C++, SSE2 and AVX2
 * forms of the same arithmetic. A blend kernel takes a rectangle and an alpha rule, precomputes
 * the rule once, then walks the rows, each surface by its own pitch. The wide loops take whole
 * groups of pixels and hand the rest of the row to a narrower form, down to the plain one, so the
 * forms must agree to the bit or the end of a row would show a seam. The functions at the end
 * return tables of these kernels, and the fastest table the processor can run is chosen once.
 */
#include "graphics/BlendKernels.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

// Index 0 is red, 1 green and 2 blue in the three arrays, and the 16-bit kernels rely on that
// order. Max is the mask of a field once shifted down: 5 bits give 31, 6 bits give 63.
TFields16::TFields16(const TPixelLayout& layout)
{
    const int32_t shifts[3] = {layout.RedShift, layout.GreenShift, layout.BlueShift};
    const int32_t bits[3] = {layout.RedBits, layout.GreenBits, layout.BlueBits};
    for (int k = 0; k < 3; ++k) {
        Shift[k] = shifts[k];
        Bits[k] = bits[k];
        Max[k] = static_cast<uint16_t>((1u << bits[k]) - 1);
    }
}

namespace {

// What every form of the alpha rule precomputes for one call. The tint
// c + floor((s - c) x L / 256) equals (s x L + c x (256 - L)) shr 8, which
// stays within 16 unsigned bits.
struct TRuleSetup {
    bool Copy;      // a = 255 copies the source pixel
    bool Tint;      // a level of 1 to 254 (0 and 255 keep the source colour)
    int32_t Level;
    int32_t Tinted[3]; // c x (256 - L) per channel: 32-bit blue, green, red; 16-bit red, green, blue

    // Copy asks for level 0 exactly. Level 255 keeps the source colour too, but its pixels still
    // go through the mix. A null fields pointer selects the 32-bit channel order.
    TRuleSetup(const TAlphaRule& rule, const TFields16* fields)
        : Copy(rule.Alpha == 255 && rule.Level == 0), Tint(rule.Level != 0 && rule.Level != 255), Level(rule.Level)
    {
        // The rule's colour holds red in its lowest byte, while byte 0 of a 32-bit pixel is blue,
        // hence the reversed order in the next line.
        int32_t red = rule.Color & 0xFF, green = (rule.Color >> 8) & 0xFF, blue = (rule.Color >> 16) & 0xFF;
        int32_t c[3] = {blue, green, red};
        // In 16-bit mode the colour is cut to the width of each field, so that it mixes with
        // source values of the same range: a red of 200 in a 5-bit field becomes 200 shr 3 = 25.
        // This needs fields of at most 8 bits.
        if (fields) {
            c[0] = red >> (8 - fields->Bits[0]);
            c[1] = green >> (8 - fields->Bits[1]);
            c[2] = blue >> (8 - fields->Bits[2]);
        }
        for (int k = 0; k < 3; ++k)
            Tinted[k] = c[k] * (256 - Level);
    }
    // Gives the colour the pixel moves towards. With level 64, source 200 and tint 100, it is (200
    // x 64 + 100 x 192) shr 8 = 32000 shr 8 = 125. The result never exceeds the larger of the two
    // inputs, so a 16-bit field cannot overflow.
    int32_t Target(int k, int32_t s) const { return Tint ? (s * Level + Tinted[k]) >> 8 : s; }
};

// Forces inlining, so that the per-pixel helpers become part of each kernel's loop instead of a
// call per run or per pixel group.
#define QOR_INLINE inline __attribute__((always_inline))

// ---- Plain forms

QOR_INLINE void BlendPixels32Plain(uint8_t* dst, const uint8_t* src, const uint8_t* alpha, int32_t count,
                                   const TRuleSetup& r, int32_t globalAlpha)
{
    for (int32_t i = 0; i < count; ++i) {
        int32_t a = alpha[i];
        if (a == 0)
            continue;
        uint8_t* d = dst + i * 4;
        const uint8_t* s = src + i * 4;
        // Full alpha needs its own branch because the formula does not reach the source: 255 x 255
        // shr 8 gives e = 254, and a source of 200 over 100 would come out as (254 x 200 + 1 x
        // 100) shr 8 = 198.
        if (r.Copy && a == 255) {
            d[0] = s[0];
            d[1] = s[1];
            d[2] = s[2];
            continue;
        }
        // The weights e and 255 - e add up to 255 but the sum is divided by 256, so results round
        // down. Here only a = 0 skips the pixel: a small a whose e is 0 still runs the formula,
        // which turns 100 into 99. The packed 32-bit forms test a as well and must keep doing so.
        // Byte 3 of the destination is not written.
        int32_t e = (a * globalAlpha) >> 8;
        for (int k = 0; k < 3; ++k)
            d[k] = static_cast<uint8_t>((e * r.Target(k, s[k]) + (255 - e) * d[k]) >> 8);
    }
}

QOR_INLINE void BlendPixels16Plain(uint16_t* dst, const uint16_t* src, const uint8_t* alpha, int32_t count,
                                   const TRuleSetup& r, int32_t globalAlpha, const TFields16& f)
{
    for (int32_t i = 0; i < count; ++i) {
        int32_t a = alpha[i];
        if (a == 0)
            continue;
        if (r.Copy && a == 255) {
            dst[i] = src[i];
            continue;
        }
        int32_t e = (a * globalAlpha) >> 8;
        // Unlike the 32-bit rule, this one leaves the pixel alone as soon as e is 0, for instance
        // a = 1 under a global alpha of 128. The packed 16-bit forms therefore mask on e, not on
        // a.
        if (e == 0)
            continue;
        // The pixel is rebuilt from its three fields, so a bit that belongs to none of them, such
        // as the top bit of a 5-5-5 pixel, comes out as 0. The copy branch above keeps such bits
        // from the source.
        uint32_t out = 0;
        for (int k = 0; k < 3; ++k) {
            int32_t sv = (src[i] >> f.Shift[k]) & f.Max[k];
            int32_t dv = (dst[i] >> f.Shift[k]) & f.Max[k];
            out |= static_cast<uint32_t>((e * r.Target(k, sv) + (255 - e) * dv) >> 8) << f.Shift[k];
        }
        dst[i] = static_cast<uint16_t>(out);
    }
}

// Rows of a rectangle: each pointer moves by its own pitch (in bytes).
template <class TPixel>
QOR_INLINE TPixel* RowAt(TPixel* base, int32_t pitch, int32_t y)
{
    using TByte = std::conditional_t<std::is_const_v<TPixel>, const uint8_t, uint8_t>;
    // The step is taken on bytes because a pitch need not be a multiple of the pixel size.
    // Widening before the multiplication keeps pitch x y from overflowing 32 bits, and a negative
    // pitch walks upwards.
    return reinterpret_cast<TPixel*>(reinterpret_cast<TByte*>(base) + static_cast<ptrdiff_t>(pitch) * y);
}

// The kernels do no clipping: the rectangle must already lie inside the destination, the source
// and the alpha plane. A width or height of 0 draws nothing.
void BlendRect32Plain(const TBlendRect& b, const TAlphaRule& rule)
{
    const TRuleSetup r(rule, nullptr);
    for (int32_t y = 0; y < b.Height; ++y)
        BlendPixels32Plain(RowAt(b.Dest, b.DestPitch, y), RowAt(b.Src, b.SrcPitch, y),
                           RowAt(b.Alpha, b.AlphaPitch, y), b.Width, r, rule.Alpha);
}

void BlendRect16Plain(const TBlendRect& b, const TAlphaRule& rule, const TFields16& f)
{
    const TRuleSetup r(rule, &f);
    for (int32_t y = 0; y < b.Height; ++y)
        BlendPixels16Plain(reinterpret_cast<uint16_t*>(RowAt(b.Dest, b.DestPitch, y)),
                           reinterpret_cast<const uint16_t*>(RowAt(b.Src, b.SrcPitch, y)),
                           RowAt(b.Alpha, b.AlphaPitch, y), b.Width, r, rule.Alpha, f);
}

// Mixes one flat colour over the row at one alpha for all pixels. Alpha 128 with black turns 200
// into 127 x 200 shr 8 = 99. Alpha 0 is not neutral, since 255 x 200 shr 8 is 199. Byte 3 is left
// as it is.
void ShadeRow32Plain(uint8_t* dst, int32_t count, uint32_t color, uint8_t alpha)
{
    const int32_t c[3] = {int32_t((color >> 16) & 0xFF), int32_t((color >> 8) & 0xFF), int32_t(color & 0xFF)};
    for (int32_t i = 0; i < count; ++i)
        for (int k = 0; k < 3; ++k) {
            uint8_t& d = dst[i * 4 + k];
            d = static_cast<uint8_t>((alpha * c[k] + (255 - alpha) * d) >> 8);
        }
}

// Takes no colour: it only darkens towards black, so the colour term drops out. With alpha 128 a
// full 5-bit field goes from 31 to 31 x 127 shr 8 = 15.
void ShadeRow16Plain(uint16_t* dst, int32_t count, uint8_t alpha, const TFields16& f)
{
    for (int32_t i = 0; i < count; ++i) {
        uint32_t out = 0;
        for (int k = 0; k < 3; ++k) {
            uint32_t v = (dst[i] >> f.Shift[k]) & f.Max[k];
            out |= ((v * (255u - alpha)) >> 8) << f.Shift[k];
        }
        dst[i] = static_cast<uint16_t>(out);
    }
}

// The count is in bytes, not pixels, and byte 3 of a 32-bit pixel is added like the others. Sums
// stop at 255: 200 + 100 gives 255, not 44.
void AddBytesPlain(uint8_t* dst, const uint8_t* a, const uint8_t* b, int32_t count)
{
    for (int32_t i = 0; i < count; ++i)
        dst[i] = static_cast<uint8_t>(std::min(255, a[i] + b[i]));
}

void AddRow16Plain(uint16_t* dst, const uint16_t* a, const uint16_t* b, int32_t count, const TFields16& f)
{
    for (int32_t i = 0; i < count; ++i) {
        uint32_t out = 0;
        for (int k = 0; k < 3; ++k) {
            // Each field is clamped on its own before it is shifted back. Without that, 20 + 15 =
            // 35 in a 5-bit field would carry into its neighbour and change another colour.
            uint32_t sum = ((a[i] >> f.Shift[k]) & f.Max[k]) + ((b[i] >> f.Shift[k]) & f.Max[k]);
            out |= std::min<uint32_t>(sum, f.Max[k]) << f.Shift[k];
        }
        dst[i] = static_cast<uint16_t>(out);
    }
}

#if defined(__SSE2__)

// ---- Packed forms: 4 pixels per step in 32-bit mode, 8 in 16-bit mode.

QOR_INLINE __m128i Select(__m128i mask, __m128i whenSet, __m128i otherwise)
{
    // Works bit by bit, so a mask must be all ones or all zeros over whatever is to be picked as a
    // unit: a lane from a comparison, or a single byte as in Byte3.
    return _mm_or_si128(_mm_and_si128(mask, whenSet), _mm_andnot_si128(mask, otherwise));
}

// (e x t + (255 - e) x d) shr 8 on 16-bit lanes, computed as
// (255 x d + e x (t - d)) shr 8: the true value lies in 0..65025, so the
// wrapping 16-bit arithmetic gives it exactly.
QOR_INLINE __m128i Mix16(__m128i e, __m128i t, __m128i d)
{
    // An example with a negative difference: e = 128, t = 10, d = 20 gives 5100 - 1280 = 3820, shr
    // 8 = 14, the same as 128 x 10 + 127 x 20. The final shift must be the logical one, because
    // sums above 32767 have the sign bit set.
    __m128i d255 = _mm_sub_epi16(_mm_slli_epi16(d, 8), d);
    return _mm_srli_epi16(_mm_add_epi16(d255, _mm_mullo_epi16(e, _mm_sub_epi16(t, d))), 8);
}

// The alpha rule on 4 pixels of 32 bits.
struct TBlend32 {
    TRuleSetup R;
    int32_t Alpha;
    __m128i Zero, GlobalAlpha, Level, Tinted, Byte3, V255;

    // The casts to 16 bits may turn a tint term above 32767 negative, but the bits stay the same
    // and the later additions and logical shifts treat them as unsigned. The fourth lane belongs
    // to byte 3, whose result is discarded.
    QOR_INLINE explicit TBlend32(const TAlphaRule& rule)
        : R(rule, nullptr), Alpha(rule.Alpha), Zero(_mm_setzero_si128()), GlobalAlpha(_mm_set1_epi16(rule.Alpha)),
          Level(_mm_set1_epi16(int16_t(R.Level))),
          Tinted(_mm_setr_epi16(int16_t(R.Tinted[0]), int16_t(R.Tinted[1]), int16_t(R.Tinted[2]), 0,
                                int16_t(R.Tinted[0]), int16_t(R.Tinted[1]), int16_t(R.Tinted[2]), 0)),
          Byte3(_mm_set1_epi32(int32_t(0xFF000000u))), V255(_mm_set1_epi32(255))
    {
    }

    // a4: the four alpha bytes in the low 32 bits.
    QOR_INLINE __m128i Four(__m128i s, __m128i d, __m128i a4) const
    {
        // The alphas are widened twice for two uses: 16-bit lanes to multiply by the global alpha,
        // and 32-bit lanes to compare, so that each comparison yields a mask covering a whole
        // pixel.
        __m128i a16 = _mm_unpacklo_epi8(a4, Zero);
        __m128i a32 = _mm_unpacklo_epi16(a16, Zero);
        __m128i e = _mm_srli_epi16(_mm_mullo_epi16(a16, GlobalAlpha), 8);
        // Two unpacking steps repeat each e over the four channels of its pixel: e0 e1 e2 e3
        // becomes e0 e0 e1 e1 and so on, then four times e0 and four times e1 in eLo. That matches
        // sLo and dLo, which hold pixels 0 and 1.
        e = _mm_unpacklo_epi16(e, e);
        __m128i eLo = _mm_unpacklo_epi32(e, e), eHi = _mm_unpackhi_epi32(e, e);
        __m128i sLo = _mm_unpacklo_epi8(s, Zero), sHi = _mm_unpackhi_epi8(s, Zero);
        __m128i dLo = _mm_unpacklo_epi8(d, Zero), dHi = _mm_unpackhi_epi8(d, Zero);
        if (R.Tint) {
            sLo = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(sLo, Level), Tinted), 8);
            sHi = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(sHi, Level), Tinted), 8);
        }
        // Every lane is at most 255 after the shift by 8, so the saturation of the pack changes
        // nothing.
        __m128i out = _mm_packus_epi16(Mix16(eLo, sLo, dLo), Mix16(eHi, sHi, dHi));
        if (R.Copy)
            out = Select(_mm_cmpeq_epi32(a32, V255), s, out);
        // Pixels of alpha 0 keep their colour, every pixel its byte 3.
        return Select(_mm_or_si128(_mm_cmpeq_epi32(a32, Zero), Byte3), d, out);
    }

    // A run of pixels: four at a time, then one by one.
    QOR_INLINE void Run(uint8_t* dst, const uint8_t* src, const uint8_t* alpha, int32_t count) const
    {
        int32_t i = 0;
        for (; i + 4 <= count; i += 4) {
            uint32_t a4;
            std::memcpy(&a4, alpha + i, 4);
            // Groups that are fully transparent are skipped without touching the pixels, and fully
            // opaque ones under Copy avoid the arithmetic. Both shortcuts give what Four would
            // give. The alphas are read with memcpy because the address need not be aligned.
            if (a4 == 0)
                continue;
            __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i * 4));
            __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i * 4));
            __m128i out = R.Copy && a4 == 0xFFFFFFFFu ? Select(Byte3, d, s) : Four(s, d, _mm_cvtsi32_si128(int32_t(a4)));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i * 4), out);
        }
        // Finishes the 0 to 3 pixels left: a run of 10 takes two packed steps and 2 plain pixels.
        // Loading a full group here would read and write past the end of the row.
        BlendPixels32Plain(dst + i * 4, src + i * 4, alpha + i, count - i, R, Alpha);
    }
};

void BlendRect32Packed(const TBlendRect& b, const TAlphaRule& rule)
{
    const TBlend32 blend(rule);
    for (int32_t y = 0; y < b.Height; ++y)
        blend.Run(RowAt(b.Dest, b.DestPitch, y), RowAt(b.Src, b.SrcPitch, y), RowAt(b.Alpha, b.AlphaPitch, y),
                  b.Width);
}

// The field layout in the form SSE2 wants: shift counts known only at run time have to sit in the
// low part of a register, and the masks are repeated over all eight lanes.
struct TPackedFields {
    __m128i Shift[3];
    __m128i Max[3];

    QOR_INLINE explicit TPackedFields(const TFields16& f)
    {
        for (int k = 0; k < 3; ++k) {
            Shift[k] = _mm_cvtsi32_si128(f.Shift[k]);
            Max[k] = _mm_set1_epi16(static_cast<int16_t>(f.Max[k]));
        }
    }
    QOR_INLINE __m128i Field(__m128i pixels, int k) const { return _mm_and_si128(_mm_srl_epi16(pixels, Shift[k]), Max[k]); }
    // Expects values that already fit their fields, as nothing is masked here; a larger one would
    // spill into the next field.
    QOR_INLINE __m128i Combine(const __m128i v[3]) const
    {
        return _mm_or_si128(_mm_or_si128(_mm_sll_epi16(v[0], Shift[0]), _mm_sll_epi16(v[1], Shift[1])),
                            _mm_sll_epi16(v[2], Shift[2]));
    }
};

// The alpha rule on 8 pixels of 16 bits.
struct TBlend16 {
    TRuleSetup R;
    int32_t Alpha;
    // Held by reference for the plain tail, so the layout passed in must outlive this object. The
    // kernels build it on the stack from their own parameter.
    const TFields16& F;
    TPackedFields PF;
    __m128i Zero, GlobalAlpha, Level, V255, Tinted[3];

    QOR_INLINE TBlend16(const TAlphaRule& rule, const TFields16& f)
        : R(rule, &f), Alpha(rule.Alpha), F(f), PF(f), Zero(_mm_setzero_si128()),
          GlobalAlpha(_mm_set1_epi16(rule.Alpha)), Level(_mm_set1_epi16(int16_t(R.Level))), V255(_mm_set1_epi16(255))
    {
        for (int k = 0; k < 3; ++k)
            Tinted[k] = _mm_set1_epi16(static_cast<int16_t>(R.Tinted[k]));
    }

    QOR_INLINE __m128i Eight(__m128i s, __m128i d, __m128i a8) const
    {
        // One pixel is one 16-bit lane here, so the alphas need a single widening and e serves all
        // three fields without being repeated.
        __m128i a16 = _mm_unpacklo_epi8(a8, Zero);
        __m128i e = _mm_srli_epi16(_mm_mullo_epi16(a16, GlobalAlpha), 8);
        __m128i mixed[3];
        for (int k = 0; k < 3; ++k) {
            __m128i t = PF.Field(s, k);
            if (R.Tint)
                t = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(t, Level), Tinted[k]), 8);
            mixed[k] = Mix16(e, t, PF.Field(d, k));
        }
        // The order of the two selections follows the plain rule: e = 0 keeps the whole
        // destination pixel, including bits outside the fields, and a = 255 under Copy takes the
        // whole source pixel.
        __m128i out = Select(_mm_cmpeq_epi16(e, Zero), d, PF.Combine(mixed));
        if (R.Copy)
            out = Select(_mm_cmpeq_epi16(a16, V255), s, out);
        return out;
    }

    QOR_INLINE void Run(uint16_t* dst, const uint16_t* src, const uint8_t* alpha, int32_t count) const
    {
        int32_t i = 0;
        for (; i + 8 <= count; i += 8) {
            uint64_t a8;
            std::memcpy(&a8, alpha + i, 8);
            if (a8 == 0)
                continue;
            __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
            // A fully opaque group is stored as it was loaded, since a 16-bit pixel has no
            // separate byte to preserve and the destination need not be read.
            __m128i out = s;
            if (!(R.Copy && a8 == ~uint64_t(0)))
                out = Eight(s, _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i)),
                            _mm_loadl_epi64(reinterpret_cast<const __m128i*>(alpha + i)));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), out);
        }
        BlendPixels16Plain(dst + i, src + i, alpha + i, count - i, R, Alpha, F);
    }
};

void BlendRect16Packed(const TBlendRect& b, const TAlphaRule& rule, const TFields16& f)
{
    const TBlend16 blend(rule, f);
    for (int32_t y = 0; y < b.Height; ++y)
        blend.Run(reinterpret_cast<uint16_t*>(RowAt(b.Dest, b.DestPitch, y)),
                  reinterpret_cast<const uint16_t*>(RowAt(b.Src, b.SrcPitch, y)), RowAt(b.Alpha, b.AlphaPitch, y),
                  b.Width);
}

void ShadeRow32Packed(uint8_t* dst, int32_t count, uint32_t color, uint8_t alpha)
{
    const __m128i zero = _mm_setzero_si128();
    // The products reach 255 x 255 = 65025, which fits 16 bits only as an unsigned value; the cast
    // keeps the bits. Adding the kept part cannot wrap, because the two weights sum to 255.
    const int16_t ac[3] = {int16_t(alpha * ((color >> 16) & 0xFF)), int16_t(alpha * ((color >> 8) & 0xFF)),
                           int16_t(alpha * (color & 0xFF))};
    const __m128i shade = _mm_setr_epi16(ac[0], ac[1], ac[2], 0, ac[0], ac[1], ac[2], 0);
    // Byte 3 is multiplied by 256 and shifted back: it stays as it is.
    const int16_t k = static_cast<int16_t>(255 - alpha);
    const __m128i keep = _mm_setr_epi16(k, k, k, 256, k, k, k, 256);
    int32_t i = 0;
    for (; i + 4 <= count; i += 4) {
        __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i * 4));
        __m128i lo = _mm_srli_epi16(_mm_add_epi16(shade, _mm_mullo_epi16(_mm_unpacklo_epi8(d, zero), keep)), 8);
        __m128i hi = _mm_srli_epi16(_mm_add_epi16(shade, _mm_mullo_epi16(_mm_unpackhi_epi8(d, zero), keep)), 8);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i * 4), _mm_packus_epi16(lo, hi));
    }
    ShadeRow32Plain(dst + i * 4, count - i, color, alpha);
}

void ShadeRow16Packed(uint16_t* dst, int32_t count, uint8_t alpha, const TFields16& f)
{
    const TPackedFields pf(f);
    const __m128i keep = _mm_set1_epi16(static_cast<int16_t>(255 - alpha));
    int32_t i = 0;
    for (; i + 8 <= count; i += 8) {
        __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
        __m128i v[3];
        for (int k = 0; k < 3; ++k)
            v[k] = _mm_srli_epi16(_mm_mullo_epi16(pf.Field(d, k), keep), 8);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), pf.Combine(v));
    }
    ShadeRow16Plain(dst + i, count - i, alpha, f);
}

void AddBytesPacked(uint8_t* dst, const uint8_t* a, const uint8_t* b, int32_t count)
{
    int32_t i = 0;
    // Both inputs are loaded before the store, so dst may be the very same row as a or b. A row
    // that overlaps by a few bytes would read values already summed.
    for (; i + 16 <= count; i += 16) {
        __m128i va = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
        __m128i vb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_adds_epu8(va, vb));
    }
    AddBytesPlain(dst + i, a + i, b + i, count - i);
}

void AddRow16Packed(uint16_t* dst, const uint16_t* a, const uint16_t* b, int32_t count, const TFields16& f)
{
    const TPackedFields pf(f);
    int32_t i = 0;
    for (; i + 8 <= count; i += 8) {
        __m128i va = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
        __m128i vb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
        __m128i v[3];
        // SSE2 offers only the signed 16-bit minimum. It serves here because two fields of at most
        // 8 bits sum to at most 510, far below the sign bit.
        for (int k = 0; k < 3; ++k)
            v[k] = _mm_min_epi16(_mm_add_epi16(pf.Field(va, k), pf.Field(vb, k)), pf.Max[k]);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), pf.Combine(v));
    }
    AddRow16Plain(dst + i, a + i, b + i, count - i, f);
}

#endif

#if defined(__x86_64__) || defined(__i386__)
// Tells Avx2Kernels that the forms below were built. The target attribute lets the compiler use
// AVX2 in those functions alone, so the rest of the program still runs on processors without it.
#define QOR_HAS_AVX2_KERNELS 1

// ---- AVX2 forms: 8 pixels per step in 32-bit mode, 16 in 16-bit mode,
// chosen at run time where the processor has AVX2.

#define QOR_AVX2 __attribute__((target("avx2")))

QOR_AVX2 QOR_INLINE __m256i Select256(__m256i mask, __m256i whenSet, __m256i otherwise)
{
    return _mm256_or_si256(_mm256_and_si256(mask, whenSet), _mm256_andnot_si256(mask, otherwise));
}

QOR_AVX2 QOR_INLINE __m256i Mix256(__m256i e, __m256i t, __m256i d)
{
    __m256i d255 = _mm256_sub_epi16(_mm256_slli_epi16(d, 8), d);
    return _mm256_srli_epi16(_mm256_add_epi16(d255, _mm256_mullo_epi16(e, _mm256_sub_epi16(t, d))), 8);
}

QOR_AVX2 void BlendRect32Avx2(const TBlendRect& b, const TAlphaRule& rule)
{
    const TBlend32 blend(rule); // for the last pixels of each row
    const TRuleSetup& r = blend.R;
    const __m256i zero = _mm256_setzero_si256();
    const __m256i globalAlpha = _mm256_set1_epi32(rule.Alpha);
    const __m256i level = _mm256_set1_epi16(static_cast<int16_t>(r.Level));
    // Three 16-bit tint terms are packed into one 64-bit pattern per pixel, blue lowest. The
    // unsigned casts keep a term from spreading into the ones above it.
    const __m256i tinted = _mm256_set1_epi64x(int64_t(uint16_t(r.Tinted[0])) | int64_t(uint16_t(r.Tinted[1])) << 16 |
                                              int64_t(uint16_t(r.Tinted[2])) << 32);
    const __m256i byte3 = _mm256_set1_epi32(int32_t(0xFF000000u));
    const __m256i v255 = _mm256_set1_epi32(255);
    for (int32_t y = 0; y < b.Height; ++y) {
        uint8_t* dst = RowAt(b.Dest, b.DestPitch, y);
        const uint8_t* src = RowAt(b.Src, b.SrcPitch, y);
        const uint8_t* alpha = RowAt(b.Alpha, b.AlphaPitch, y);
        int32_t i = 0;
        for (; i + 8 <= b.Width; i += 8) {
            uint64_t a8;
            std::memcpy(&a8, alpha + i, 8);
            if (a8 == 0)
                continue;
            __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i * 4));
            __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dst + i * 4));
            if (r.Copy && a8 == ~uint64_t(0)) {
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i * 4), Select256(byte3, d, s));
                continue;
            }
            // Pixel i's alpha in 32-bit lane i, its e in both 16-bit halves.
            __m256i a32 = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(alpha + i)));
            // The upper half of each 32-bit lane is 0 in both factors, so the 16-bit
            // multiplication leaves the whole product, at most 65025, in the lower half, and the
            // shift yields e.
            __m256i e = _mm256_srli_epi32(_mm256_mullo_epi16(a32, globalAlpha), 8);
            e = _mm256_or_si256(e, _mm256_slli_epi32(e, 16));
            // AVX2 unpacks inside each 128-bit half, so the low parts hold pixels 0, 1, 4 and 5
            // and the high parts 2, 3, 6 and 7. The pack below also works per half and restores
            // the order, so no permutation is needed.
            __m256i eLo = _mm256_unpacklo_epi32(e, e), eHi = _mm256_unpackhi_epi32(e, e);
            __m256i sLo = _mm256_unpacklo_epi8(s, zero), sHi = _mm256_unpackhi_epi8(s, zero);
            __m256i dLo = _mm256_unpacklo_epi8(d, zero), dHi = _mm256_unpackhi_epi8(d, zero);
            if (r.Tint) {
                sLo = _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(sLo, level), tinted), 8);
                sHi = _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(sHi, level), tinted), 8);
            }
            __m256i out = _mm256_packus_epi16(Mix256(eLo, sLo, dLo), Mix256(eHi, sHi, dHi));
            if (r.Copy)
                out = Select256(_mm256_cmpeq_epi32(a32, v255), s, out);
            out = Select256(_mm256_or_si256(_mm256_cmpeq_epi32(a32, zero), byte3), d, out);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i * 4), out);
        }
        // Up to 7 pixels remain; the SSE2 run takes four of them at once if it can and the plain
        // loop the rest.
        blend.Run(dst + i * 4, src + i * 4, alpha + i, b.Width - i);
    }
    _mm256_zeroupper();
}

QOR_AVX2 void BlendRect16Avx2(const TBlendRect& b, const TAlphaRule& rule, const TFields16& f)
{
    const TBlend16 blend(rule, f); // for the last pixels of each row
    const TRuleSetup& r = blend.R;
    const __m256i zero = _mm256_setzero_si256();
    const __m256i globalAlpha = _mm256_set1_epi16(rule.Alpha);
    const __m256i level = _mm256_set1_epi16(static_cast<int16_t>(r.Level));
    const __m256i v255 = _mm256_set1_epi16(255);
    __m128i shift[3];
    __m256i max[3], tinted[3];
    for (int k = 0; k < 3; ++k) {
        shift[k] = _mm_cvtsi32_si128(f.Shift[k]);
        max[k] = _mm256_set1_epi16(static_cast<int16_t>(f.Max[k]));
        tinted[k] = _mm256_set1_epi16(static_cast<int16_t>(r.Tinted[k]));
    }
    for (int32_t y = 0; y < b.Height; ++y) {
        uint16_t* dst = reinterpret_cast<uint16_t*>(RowAt(b.Dest, b.DestPitch, y));
        const uint16_t* src = reinterpret_cast<const uint16_t*>(RowAt(b.Src, b.SrcPitch, y));
        const uint8_t* alpha = RowAt(b.Alpha, b.AlphaPitch, y);
        int32_t i = 0;
        for (; i + 16 <= b.Width; i += 16) {
            uint64_t a[2];
            std::memcpy(a, alpha + i, 16);
            // Sixteen alphas are tested as two words: the OR is 0 only if all are 0, and the AND
            // is all ones only if all are 255.
            if ((a[0] | a[1]) == 0)
                continue;
            __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i));
            if (r.Copy && (a[0] & a[1]) == ~uint64_t(0)) {
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), s);
                continue;
            }
            __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dst + i));
            __m256i a16 = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(alpha + i)));
            __m256i e = _mm256_srli_epi16(_mm256_mullo_epi16(a16, globalAlpha), 8);
            __m256i out = zero;
            for (int k = 0; k < 3; ++k) {
                __m256i t = _mm256_and_si256(_mm256_srl_epi16(s, shift[k]), max[k]);
                if (r.Tint)
                    t = _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(t, level), tinted[k]), 8);
                __m256i dk = _mm256_and_si256(_mm256_srl_epi16(d, shift[k]), max[k]);
                out = _mm256_or_si256(out, _mm256_sll_epi16(Mix256(e, t, dk), shift[k]));
            }
            out = Select256(_mm256_cmpeq_epi16(e, zero), d, out);
            if (r.Copy)
                out = Select256(_mm256_cmpeq_epi16(a16, v255), s, out);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), out);
        }
        blend.Run(dst + i, src + i, alpha + i, b.Width - i);
    }
    _mm256_zeroupper();
}

QOR_AVX2 void ShadeRow32Avx2(uint8_t* dst, int32_t count, uint32_t color, uint8_t alpha)
{
    const __m256i zero = _mm256_setzero_si256();
    // Each product is at most 65025 and so stays inside its own 16 bits of the pattern; the top 16
    // bits stay 0 so that nothing is added to byte 3.
    const int64_t ac = int64_t(alpha * ((color >> 16) & 0xFF)) | int64_t(alpha * ((color >> 8) & 0xFF)) << 16 |
                       int64_t(alpha * (color & 0xFF)) << 32;
    const __m256i shade = _mm256_set1_epi64x(ac);
    // Byte 3 is multiplied by 256 and shifted back: it stays as it is.
    const __m256i keep = _mm256_set1_epi64x(int64_t(255 - alpha) * 0x0000000100010001LL | int64_t(256) << 48);
    int32_t i = 0;
    for (; i + 8 <= count; i += 8) {
        __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dst + i * 4));
        __m256i lo = _mm256_srli_epi16(_mm256_add_epi16(shade, _mm256_mullo_epi16(_mm256_unpacklo_epi8(d, zero), keep)), 8);
        __m256i hi = _mm256_srli_epi16(_mm256_add_epi16(shade, _mm256_mullo_epi16(_mm256_unpackhi_epi8(d, zero), keep)), 8);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i * 4), _mm256_packus_epi16(lo, hi));
    }
    _mm256_zeroupper(); // the SSE2 code of the tail must not pay for dirty upper halves
    ShadeRow32Packed(dst + i * 4, count - i, color, alpha);
}

#endif

} // namespace

// The tables are filled by position, so the order of the functions must match the fields of
// TBlendKernels. They are static, and the returned reference stays valid for the callers.
const TBlendKernels& ScalarKernels()
{
    static const TBlendKernels kernels{BlendRect32Plain, BlendRect16Plain, ShadeRow32Plain,
                                       ShadeRow16Plain, AddBytesPlain,   AddRow16Plain};
    return kernels;
}

const TBlendKernels& PackedKernels()
{
#if defined(__SSE2__)
    static const TBlendKernels kernels{BlendRect32Packed, BlendRect16Packed, ShadeRow32Packed,
                                       ShadeRow16Packed, AddBytesPacked,   AddRow16Packed};
    return kernels;
#else
    return ScalarKernels();
#endif
}

// Returns null where the processor or the build has no AVX2, so a caller must test the result. The
// table borrows the SSE2 kernels for 16-bit shading and for both additions, which have no AVX2
// form here.
const TBlendKernels* Avx2Kernels()
{
#if defined(QOR_HAS_AVX2_KERNELS)
    static const TBlendKernels kernels{BlendRect32Avx2,   BlendRect16Avx2, ShadeRow32Avx2,
                                       ShadeRow16Packed, AddBytesPacked, AddRow16Packed};
    static const bool supported = [] {
        // Fills in the processor data that the next call reads, in case this runs before the
        // start-up code has done so.
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return supported ? &kernels : nullptr;
#else
    return nullptr;
#endif
}

const TBlendKernels& FastKernels()
{
    // The choice is made on the first call and kept, so later calls cost no processor check.
    static const TBlendKernels& chosen = Avx2Kernels() ? *Avx2Kernels() : PackedKernels();
    return chosen;
}
