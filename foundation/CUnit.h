#pragma once
// The data-file cipher, the plain-text test and the high-score line scrambler.
//
// Loaders read a file into memory, test it with IsPlainText and decipher it
// with CryptStream only when the test fails; writers of enciphered files always
// encipher. None of these operations fails on any input.
#include "foundation/MemoryStream.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

// Key of the game parameters and the saved games.
inline constexpr std::string_view DataFileKey = "mqzod41>";
// Key of enciphered level files and enciphered JPEG pictures of the archive.
inline constexpr std::string_view LevelKey = "Vk3#rW9q";
// Key text used in place of an empty key.
inline constexpr std::string_view BuiltInKey = "7";

using TCryptBlock = std::array<uint8_t, 8>;

// The transpose of the 8 x 8 bit matrix: output byte m, bit b := input byte b,
// bit m (bit 0 the least significant). Its own inverse.
TCryptBlock TransposeBits(const TCryptBlock& block);

// Dest := the cipher of the whole of Source under the key's first eight
// characters (repeated when shorter; an empty key means BuiltInKey). Each full
// 8-byte block B becomes TransposeBits(B xor K) xor K, a tail of 0..7 bytes
// becomes B xor K, so the same call deciphers. Dest is left at position 0 and
// Source is emptied. Source and Dest may be the same stream (it then holds the
// result).
void CryptStream(TMemoryStream& Source, TMemoryStream& Dest, std::string_view Key);
// The same transform in place on a byte range.
void CryptBytes(uint8_t* data, size_t size, std::string_view Key);

// True when every byte looks like text: no byte below 32 other than TAB, CR,
// or an LF right after a CR. Bytes 128..255 count as text; an empty stream is
// plain. The stream's position is neither used nor changed.
bool IsPlainText(const TMemoryStream& Stream);
bool IsPlainText(std::string_view bytes);

// Rotates every byte of 32..255 by 51 within those 224 values; bytes below 32
// stay. UnscrambleText is the inverse.
std::string ScrambleText(std::string_view S);
std::string UnscrambleText(std::string_view S);
