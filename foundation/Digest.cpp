/*
 * Computes a 64-bit xxHash64 digest of bytes that arrive in pieces, and converts digests to and
 * from text. Add mixes whole 32-byte blocks into four lanes and keeps the rest in a buffer. Value
 * folds the lanes, the total length and the buffered tail into one number without changing the
 * object, so adding can go on afterwards.
 */
#include "foundation/Digest.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr uint64_t P1 = 0x9E3779B185EBCA87ull;
constexpr uint64_t P2 = 0xC2B2AE3D27D4EB4Full;
constexpr uint64_t P3 = 0x165667B19E3779F9ull;
constexpr uint64_t P4 = 0x85EBCA77C2B2AE63ull;
constexpr uint64_t P5 = 0x27D4EB2F165667C5ull;

// r must lie in 1..63, since a shift by 64 is undefined; the callers here pass 1 to 31.
uint64_t Rotl(uint64_t v, int r) { return (v << r) | (v >> (64 - r)); }

// Puts the bytes together by hand, p[0] lowest, so digests agree on machines of either byte order
// and p needs no alignment.
uint64_t Read64(const uint8_t* p)
{
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}

uint32_t Read32(const uint8_t* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

uint64_t Round(uint64_t acc, uint64_t input)
{
    // Unsigned overflow wraps modulo 2^64 here and is part of the function.
    acc += input * P2;
    acc = Rotl(acc, 31);
    return acc * P1;
}

uint64_t Merge(uint64_t acc, uint64_t lane)
{
    acc ^= Round(0, lane);
    return acc * P1 + P4;
}

} // namespace

TDigest::TDigest(uint64_t seed) : FSeed(seed), FLanes{seed + P1 + P2, seed + P2, seed, seed - P1} {}

void TDigest::Add(const void* data, size_t size)
{
    const uint8_t* p = static_cast<const uint8_t*>(data);
    FTotal += size;
    // With 20 bytes buffered, 11 more just wait, while 12 more fill the block and are mixed in at
    // once, so FBuffered stays within 0..31.
    if (FBuffered + size < 32) {
        // An empty piece may come with a null pointer, which memcpy must not get even for zero
        // bytes.
        if (size)
            std::memcpy(FBuffer + FBuffered, p, size);
        FBuffered += size;
        return;
    }
    if (FBuffered) {
        const size_t take = 32 - FBuffered;
        std::memcpy(FBuffer + FBuffered, p, take);
        for (int i = 0; i < 4; ++i)
            FLanes[i] = Round(FLanes[i], Read64(FBuffer + 8 * i));
        p += take;
        size -= take;
        FBuffered = 0;
    }
    for (; size >= 32; p += 32, size -= 32)
        for (int i = 0; i < 4; ++i)
            FLanes[i] = Round(FLanes[i], Read64(p + 8 * i));
    std::memcpy(FBuffer, p, size);
    FBuffered = size;
}

uint64_t TDigest::Value() const
{
    uint64_t h;
    // Below 32 bytes in total the lanes have taken in no data, so the seed stands in for them.
    if (FTotal >= 32) {
        h = Rotl(FLanes[0], 1) + Rotl(FLanes[1], 7) + Rotl(FLanes[2], 12) + Rotl(FLanes[3], 18);
        for (uint64_t lane : FLanes)
            h = Merge(h, lane);
    } else {
        h = FSeed + P5;
    }
    h += FTotal;
    const uint8_t* p = FBuffer;
    size_t left = FBuffered;
    for (; left >= 8; p += 8, left -= 8)
        h = Rotl(h ^ Round(0, Read64(p)), 27) * P1 + P4;
    // At most 7 bytes are left here. A tail of 15 goes in as one group of 8, one of 4 and three
    // single bytes.
    if (left >= 4) {
        h = Rotl(h ^ (uint64_t(Read32(p)) * P1), 23) * P2 + P3;
        p += 4;
        left -= 4;
    }
    for (; left > 0; ++p, --left)
        h = Rotl(h ^ (*p * P5), 11) * P1;
    h ^= h >> 33;
    h *= P2;
    h ^= h >> 29;
    h *= P3;
    h ^= h >> 32;
    return h;
}

uint64_t DigestOf(const void* data, size_t size)
{
    TDigest digest;
    digest.Add(data, size);
    return digest.Value();
}

std::string DigestText(uint64_t digest)
{
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(digest));
    return text;
}

bool DigestFromText(const std::string& text, uint64_t& digest)
{
    // Sixteen digits of 4 bits fill the 64 exactly, so the shift below loses nothing. The caller's
    // digest is set only after the whole text has passed.
    if (text.size() != 16)
        return false;
    uint64_t v = 0;
    for (char c : text) {
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else
            return false;
        v = (v << 4) | uint64_t(d);
    }
    digest = v;
    return true;
}

bool FileDigest(const std::string& path, uint64_t& digest)
{
    struct Closer {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    std::unique_ptr<std::FILE, Closer> f(std::fopen(path.c_str(), "rb"));
    if (!f)
        return false;
    TDigest d;
    std::vector<uint8_t> piece(1 << 20);
    size_t n;
    while ((n = std::fread(piece.data(), 1, piece.size(), f.get())) > 0)
        d.Add(piece.data(), n);
    // fread returns 0 both at the end of the file and on an error; without this test a partly read
    // file would give a digest.
    if (std::ferror(f.get()))
        return false;
    digest = d.Value();
    return true;
}
