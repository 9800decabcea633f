/*
 * Transforms byte buffers with a repeating key and shifts text characters by a fixed rotation,
 * both reversibly and without changing the size. CryptStream hands its buffer to CryptBytes, which
 * is its own inverse, so the same call with the same key restores the data. ScrambleText needs
 * UnscrambleText to undo it.
 */
#include "foundation/CUnit.h"

#include <utility>

// Bit m of byte b moves to bit b of byte m, so a second call restores the block.
TCryptBlock TransposeBits(const TCryptBlock& block)
{
    TCryptBlock out{};
    for (int m = 0; m < 8; ++m) {
        uint8_t v = 0;
        for (int b = 0; b < 8; ++b)
            v |= static_cast<uint8_t>(((block[b] >> m) & 1) << b);
        out[m] = v;
    }
    return out;
}

void CryptBytes(uint8_t* data, size_t size, std::string_view Key)
{
    // BuiltInKey must not be empty, because the key size is the divisor below. A short key
    // repeats: "abc" fills the block as abcabcab.
    if (Key.empty())
        Key = BuiltInKey;
    TCryptBlock k;
    for (size_t i = 0; i < k.size(); ++i)
        k[i] = static_cast<uint8_t>(Key[i % Key.size()]);

    size_t pos = 0;
    for (; pos + 8 <= size; pos += 8) {
        TCryptBlock b;
        // The same XOR before and after the transposition is what makes the whole step
        // self-inverse.
        for (size_t i = 0; i < 8; ++i)
            b[i] = data[pos + i] ^ k[i];
        b = TransposeBits(b);
        for (size_t i = 0; i < 8; ++i)
            data[pos + i] = b[i] ^ k[i];
    }
    // A tail under 8 bytes cannot be transposed and is only XORed: 20 bytes make two blocks and a
    // tail of 4.
    for (size_t i = 0; pos + i < size; ++i)
        data[pos + i] ^= k[i];
}

void CryptStream(TMemoryStream& Source, TMemoryStream& Dest, std::string_view Key)
{
    // With one stream as both arguments, the move and Clear would destroy the data.
    if (&Source != &Dest) {
        // The bytes move over and are transformed where they lie: no copy.
        Dest.Bytes() = std::move(Source.Bytes());
        Source.Clear();
    }
    CryptBytes(Dest.Memory(), Dest.Size(), Key);
    Dest.Seek(0);
}

bool IsPlainText(std::string_view bytes)
{
    unsigned char prev = 0;
    bool first = true;
    for (char ch : bytes) {
        unsigned char c = static_cast<unsigned char>(ch);
        // A line feed passes only directly after a carriage return: "a\r\nb" is plain, "a\nb" is
        // not. Bytes from 128 up pass, and so does empty input.
        if (c < 32 && c != 9 && c != 13 && !(c == 10 && !first && prev == 13))
            return false;
        prev = c;
        first = false;
    }
    return true;
}

bool IsPlainText(const TMemoryStream& Stream)
{
    return IsPlainText(Stream.View());
}

std::string ScrambleText(std::string_view S)
{
    std::string r(S);
    for (char& ch : r) {
        unsigned c = static_cast<unsigned char>(ch);
        // Rotates the 224 values 32 to 255 by 51: 'A' (65) becomes 't' (116), 204 becomes 255 and
        // 205 wraps to 32. Control characters stay.
        if (c >= 205)
            c -= 173;
        else if (c >= 32)
            c += 51;
        ch = static_cast<char>(c);
    }
    return r;
}

std::string UnscrambleText(std::string_view S)
{
    std::string r(S);
    for (char& ch : r) {
        unsigned c = static_cast<unsigned char>(ch);
        // Values from 83 up were shifted without wrapping; 32 to 82 had wrapped, so 32 returns to
        // 205.
        if (c >= 83)
            c -= 51;
        else if (c >= 32)
            c += 173;
        ch = static_cast<char>(c);
    }
    return r;
}
