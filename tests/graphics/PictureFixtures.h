/*
 * Raw fills a PNG description from literal values without checking them, and Png encodes it,
 * reporting an encoder error as a test failure but still returning.
 */
#pragma once
// Small pictures made in the tests.
#include "graphics/Codecs.h"

#include <gtest/gtest.h>

inline TPngRaw Raw(int w, int h, uint8_t type, uint8_t depth, std::vector<uint8_t> data)
{
    TPngRaw raw;
    raw.Width = w;
    raw.Height = h;
    raw.ColorType = type;
    raw.BitDepth = depth;
    raw.Data = std::move(data);
    return raw;
}

inline std::vector<uint8_t> Png(const TPngRaw& raw)
{
    std::vector<uint8_t> out;
    std::string error;
    EXPECT_TRUE(EncodePngRaw(raw, out, error)) << error;
    return out;
}
