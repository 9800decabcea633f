#pragma once
// A 64-bit digest of bytes (the xxHash64 function): fast enough to check a
// whole game archive at every start, and any changed, added or missing byte
// gives another digest but for a chance of one in 2^64.
#include <cstddef>
#include <cstdint>
#include <string>

class TDigest {
public:
    explicit TDigest(uint64_t seed = 0);
    // Adds the bytes; digests of the same bytes fed in any pieces agree.
    void Add(const void* data, size_t size);
    // The digest of every byte added so far (more may be added after).
    uint64_t Value() const;

private:
    uint64_t FSeed;
    uint64_t FLanes[4];
    uint8_t FBuffer[32];
    size_t FBuffered = 0;
    uint64_t FTotal = 0;
};

// The digest of the bytes.
uint64_t DigestOf(const void* data, size_t size);
// The digest as 16 lower-case hexadecimal digits, and back; false for a text
// that is not one.
std::string DigestText(uint64_t digest);
bool DigestFromText(const std::string& text, uint64_t& digest);
// The digest of the whole file at path, read in pieces; false when it
// cannot be read.
bool FileDigest(const std::string& path, uint64_t& digest);
