#include "graphics/BlendKernels.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

    TRuleSetup(const TAlphaRule& rule, const TFields16* fields)
        : Copy(rule.Alpha == 255 && rule.Level == 0), Tint(rule.Level != 0 && rule.Level != 255), Level(rule.Level)
    {
        int32_t red = rule.Color & 0xFF, green = (rule.Color >> 8) & 0xFF, blue = (rule.Color >> 16) & 0xFF;
        int32_t c[3] = {blue, green, red};
        if (fields) {
            c[0] = red >> (8 - fields->Bits[0]);
            c[1] = green >> (8 - fields->Bits[1]);
            c[2] = blue >> (8 - fields->Bits[2]);
        }
        for (int k = 0; k < 3; ++k)
            Tinted[k] = c[k] * (256 - Level);
    }
    int32_t Target(int k, int32_t s) const { return Tint ? (s * Level + Tinted[k]) >> 8 : s; }
};

// ---- Plain forms

void BlendRow32Plain(uint8_t* dst, const uint8_t* src, const uint8_t* alpha, int32_t count, const TAlphaRule& rule)
{
    const TRuleSetup r(rule, nullptr);
    for (int32_t i = 0; i < count; ++i) {
        int32_t a = alpha[i];
        if (a == 0)
            continue;
        uint8_t* d = dst + i * 4;
        const uint8_t* s = src + i * 4;
        if (r.Copy && a == 255) {
            d[0] = s[0];
            d[1] = s[1];
            d[2] = s[2];
            continue;
        }
        int32_t e = (a * rule.Alpha) >> 8;
        for (int k = 0; k < 3; ++k)
            d[k] = static_cast<uint8_t>((e * r.Target(k, s[k]) + (255 - e) * d[k]) >> 8);
    }
}

void BlendRow16Plain(uint16_t* dst, const uint16_t* src, const uint8_t* alpha, int32_t count, const TAlphaRule& rule,
                     const TFields16& f)
{
    const TRuleSetup r(rule, &f);
    for (int32_t i = 0; i < count; ++i) {
        int32_t a = alpha[i];
        if (a == 0)
            continue;
        if (r.Copy && a == 255) {
            dst[i] = src[i];
            continue;
        }
        int32_t e = (a * rule.Alpha) >> 8;
        if (e == 0)
            continue;
        uint32_t out = 0;
        for (int k = 0; k < 3; ++k) {
            int32_t s = (src[i] >> f.Shift[k]) & f.Max[k];
            int32_t d = (dst[i] >> f.Shift[k]) & f.Max[k];
            out |= static_cast<uint32_t>((e * r.Target(k, s) + (255 - e) * d) >> 8) << f.Shift[k];
        }
        dst[i] = static_cast<uint16_t>(out);
    }
}

void ShadeRow32Plain(uint8_t* dst, int32_t count, uint32_t color, uint8_t alpha)
{
    const int32_t c[3] = {int32_t((color >> 16) & 0xFF), int32_t((color >> 8) & 0xFF), int32_t(color & 0xFF)};
    for (int32_t i = 0; i < count; ++i)
        for (int k = 0; k < 3; ++k) {
            uint8_t& d = dst[i * 4 + k];
            d = static_cast<uint8_t>((alpha * c[k] + (255 - alpha) * d) >> 8);
        }
}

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
            uint32_t sum = ((a[i] >> f.Shift[k]) & f.Max[k]) + ((b[i] >> f.Shift[k]) & f.Max[k]);
            out |= std::min<uint32_t>(sum, f.Max[k]) << f.Shift[k];
        }
        dst[i] = static_cast<uint16_t>(out);
    }
}

#if defined(__SSE2__)

// ---- Packed forms: 4 pixels per step in 32-bit mode, 8 in 16-bit mode.

inline __m128i Select(__m128i mask, __m128i whenSet, __m128i otherwise)
{
    return _mm_or_si128(_mm_and_si128(mask, whenSet), _mm_andnot_si128(mask, otherwise));
}

// (e x t + (255 - e) x d) shr 8 on 16-bit lanes; every sum fits 16 bits.
inline __m128i Mix16(__m128i e, __m128i t, __m128i d)
{
    const __m128i v255 = _mm_set1_epi16(255);
    return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(e, t), _mm_mullo_epi16(_mm_sub_epi16(v255, e), d)), 8);
}

void BlendRow32Packed(uint8_t* dst, const uint8_t* src, const uint8_t* alpha, int32_t count, const TAlphaRule& rule)
{
    const TRuleSetup r(rule, nullptr);
    const __m128i zero = _mm_setzero_si128();
    const __m128i globalAlpha = _mm_set1_epi16(rule.Alpha);
    const __m128i level = _mm_set1_epi16(static_cast<int16_t>(r.Level));
    const __m128i tinted = _mm_setr_epi16(int16_t(r.Tinted[0]), int16_t(r.Tinted[1]), int16_t(r.Tinted[2]), 0,
                                          int16_t(r.Tinted[0]), int16_t(r.Tinted[1]), int16_t(r.Tinted[2]), 0);
    const __m128i byte3 = _mm_set1_epi32(int32_t(0xFF000000u));
    const __m128i v255 = _mm_set1_epi32(255);
    int32_t i = 0;
    for (; i + 4 <= count; i += 4) {
        uint32_t a4;
        std::memcpy(&a4, alpha + i, 4);
        if (a4 == 0)
            continue;
        __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i * 4));
        __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i * 4));
        if (r.Copy && a4 == 0xFFFFFFFFu) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i * 4), Select(byte3, d, s));
            continue;
        }
        __m128i a16 = _mm_unpacklo_epi8(_mm_cvtsi32_si128(int32_t(a4)), zero);
        __m128i a32 = _mm_unpacklo_epi16(a16, zero);
        __m128i e = _mm_srli_epi16(_mm_mullo_epi16(a16, globalAlpha), 8);
        e = _mm_unpacklo_epi16(e, e);
        __m128i eLo = _mm_unpacklo_epi32(e, e), eHi = _mm_unpackhi_epi32(e, e);
        __m128i sLo = _mm_unpacklo_epi8(s, zero), sHi = _mm_unpackhi_epi8(s, zero);
        __m128i dLo = _mm_unpacklo_epi8(d, zero), dHi = _mm_unpackhi_epi8(d, zero);
        if (r.Tint) {
            sLo = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(sLo, level), tinted), 8);
            sHi = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(sHi, level), tinted), 8);
        }
        __m128i out = _mm_packus_epi16(Mix16(eLo, sLo, dLo), Mix16(eHi, sHi, dHi));
        if (r.Copy)
            out = Select(_mm_cmpeq_epi32(a32, v255), s, out);
        out = Select(_mm_or_si128(_mm_cmpeq_epi32(a32, zero), byte3), d, out);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i * 4), out);
    }
    BlendRow32Plain(dst + i * 4, src + i * 4, alpha + i, count - i, rule);
}

struct TPackedFields {
    __m128i Shift[3];
    __m128i Max[3];

    explicit TPackedFields(const TFields16& f)
    {
        for (int k = 0; k < 3; ++k) {
            Shift[k] = _mm_cvtsi32_si128(f.Shift[k]);
            Max[k] = _mm_set1_epi16(static_cast<int16_t>(f.Max[k]));
        }
    }
    __m128i Field(__m128i pixels, int k) const { return _mm_and_si128(_mm_srl_epi16(pixels, Shift[k]), Max[k]); }
    __m128i Combine(const __m128i v[3]) const
    {
        return _mm_or_si128(_mm_or_si128(_mm_sll_epi16(v[0], Shift[0]), _mm_sll_epi16(v[1], Shift[1])),
                            _mm_sll_epi16(v[2], Shift[2]));
    }
};

void BlendRow16Packed(uint16_t* dst, const uint16_t* src, const uint8_t* alpha, int32_t count, const TAlphaRule& rule,
                      const TFields16& f)
{
    const TRuleSetup r(rule, &f);
    const TPackedFields pf(f);
    const __m128i zero = _mm_setzero_si128();
    const __m128i globalAlpha = _mm_set1_epi16(rule.Alpha);
    const __m128i level = _mm_set1_epi16(static_cast<int16_t>(r.Level));
    const __m128i v255 = _mm_set1_epi16(255);
    __m128i tinted[3];
    for (int k = 0; k < 3; ++k)
        tinted[k] = _mm_set1_epi16(static_cast<int16_t>(r.Tinted[k]));
    int32_t i = 0;
    for (; i + 8 <= count; i += 8) {
        uint64_t a8;
        std::memcpy(&a8, alpha + i, 8);
        if (a8 == 0)
            continue;
        __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        if (r.Copy && a8 == ~uint64_t(0)) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), s);
            continue;
        }
        __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
        __m128i a16 = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(alpha + i)), zero);
        __m128i e = _mm_srli_epi16(_mm_mullo_epi16(a16, globalAlpha), 8);
        __m128i mixed[3];
        for (int k = 0; k < 3; ++k) {
            __m128i t = pf.Field(s, k);
            if (r.Tint)
                t = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(t, level), tinted[k]), 8);
            mixed[k] = Mix16(e, t, pf.Field(d, k));
        }
        __m128i out = Select(_mm_cmpeq_epi16(e, zero), d, pf.Combine(mixed));
        if (r.Copy)
            out = Select(_mm_cmpeq_epi16(a16, v255), s, out);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), out);
    }
    BlendRow16Plain(dst + i, src + i, alpha + i, count - i, rule, f);
}

void ShadeRow32Packed(uint8_t* dst, int32_t count, uint32_t color, uint8_t alpha)
{
    const __m128i zero = _mm_setzero_si128();
    const int16_t ac[3] = {int16_t(alpha * ((color >> 16) & 0xFF)), int16_t(alpha * ((color >> 8) & 0xFF)),
                           int16_t(alpha * (color & 0xFF))};
    const __m128i shade = _mm_setr_epi16(ac[0], ac[1], ac[2], 0, ac[0], ac[1], ac[2], 0);
    const __m128i keep = _mm_set1_epi16(static_cast<int16_t>(255 - alpha));
    const __m128i byte3 = _mm_set1_epi32(int32_t(0xFF000000u));
    int32_t i = 0;
    for (; i + 4 <= count; i += 4) {
        __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i * 4));
        __m128i lo = _mm_srli_epi16(_mm_add_epi16(shade, _mm_mullo_epi16(_mm_unpacklo_epi8(d, zero), keep)), 8);
        __m128i hi = _mm_srli_epi16(_mm_add_epi16(shade, _mm_mullo_epi16(_mm_unpackhi_epi8(d, zero), keep)), 8);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i * 4), Select(byte3, d, _mm_packus_epi16(lo, hi)));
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
        for (int k = 0; k < 3; ++k)
            v[k] = _mm_min_epi16(_mm_add_epi16(pf.Field(va, k), pf.Field(vb, k)), pf.Max[k]);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), pf.Combine(v));
    }
    AddRow16Plain(dst + i, a + i, b + i, count - i, f);
}

#endif

} // namespace

const TBlendKernels& ScalarKernels()
{
    static const TBlendKernels kernels{BlendRow32Plain, BlendRow16Plain, ShadeRow32Plain,
                                       ShadeRow16Plain, AddBytesPlain,   AddRow16Plain};
    return kernels;
}

const TBlendKernels& FastKernels()
{
#if defined(__SSE2__)
    static const TBlendKernels kernels{BlendRow32Packed, BlendRow16Packed, ShadeRow32Packed,
                                       ShadeRow16Packed, AddBytesPacked,   AddRow16Packed};
    return kernels;
#else
    return ScalarKernels();
#endif
}
