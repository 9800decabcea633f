/*
 * Checks pixel formats and memory surfaces by their visible results: packed colours, pitch, lock
 * counts and pixels read back after a fill or a copy. A new surface is zeroed, which lets the
 * tests tell written pixels from untouched ones. The copy tests draw a numbered source, call
 * BltFast on a target and compare single pixels. A copy is either done in full or refused, and a
 * lost surface takes part in none until it is restored.
 */
#include "platform/Surface.h"

#include "foundation/QorException.h"

#include <gtest/gtest.h>

TEST(PixelFormatTest, MasksShiftsAndBitCounts)
{
    // Index 0 is red, 1 is green and 2 is blue in both arrays.
    struct Case {
        TPixelFormat Format;
        uint32_t Shifts[3];
        uint32_t Bits[3];
        uint32_t Bpp;
    };
    const Case cases[] = {
        {PixelFormat565(), {11, 5, 0}, {5, 6, 5}, 2},
        {PixelFormat555(), {10, 5, 0}, {5, 5, 5}, 2},
        {PixelFormat32(), {16, 8, 0}, {8, 8, 8}, 4},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.Format.RedShift(), c.Shifts[0]);
        EXPECT_EQ(c.Format.GreenShift(), c.Shifts[1]);
        EXPECT_EQ(c.Format.BlueShift(), c.Shifts[2]);
        EXPECT_EQ(c.Format.RedBits(), c.Bits[0]);
        EXPECT_EQ(c.Format.GreenBits(), c.Bits[1]);
        EXPECT_EQ(c.Format.BlueBits(), c.Bits[2]);
        EXPECT_EQ(c.Format.BytesPerPixel(), c.Bpp);
        EXPECT_TRUE(IsDisplayFormat(c.Format));
    }
    EXPECT_FALSE(IsDisplayFormat({24, 0xFF0000, 0xFF00, 0xFF}));
}

TEST(PixelFormatTest, PacksColoursKeepingHighBits)
{
    EXPECT_EQ(PackColor(PixelFormat565(), 255, 255, 255), 0xFFFFu);
    // Each channel drops its low bits before it is shifted: 8 >> 3 = 1 lands on bit 11, 4 >> 2 = 1
    // on bit 5 and 8 >> 3 = 1 on bit 0, giving 0x0800 + 0x0020 + 0x0001.
    EXPECT_EQ(PackColor(PixelFormat565(), 8, 4, 8), 0x0821u);
    EXPECT_EQ(PackColor(PixelFormat555(), 255, 255, 255), 0x7FFFu);
    EXPECT_EQ(PackColor(PixelFormat555(), 255, 0, 0), 0x7C00u);
    EXPECT_EQ(PackColor(PixelFormat32(), 1, 2, 3), 0x010203u);
    // A format that is not a display format packs to 0 instead of failing.
    EXPECT_EQ(PackColor({24, 0xFF0000, 0xFF00, 0xFF}, 1, 2, 3), 0u);
}

TEST(SurfaceTest, MemoryIsZeroedPaddedAndNeverMoves)
{
    TPlatformSurface s(3, 2, PixelFormat565());
    EXPECT_EQ(s.Pitch(), 8); // 6 bytes padded to 8
    uint8_t* bits = nullptr;
    int32_t pitch = 0;
    ASSERT_TRUE(s.Lock(bits, pitch));
    EXPECT_EQ(bits, s.Bits());
    EXPECT_EQ(pitch, 8);
    EXPECT_EQ(s.LockCount(), 1);
    s.Unlock();
    EXPECT_EQ(s.LockCount(), 0);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(s.Pixel(x, y), 0u);
    // Filling between two locks shows that drawing leaves the pointer from the first lock valid.
    s.Fill(0x1234);
    uint8_t* again = nullptr;
    ASSERT_TRUE(s.Lock(again, pitch));
    s.Unlock();
    EXPECT_EQ(again, bits);
    EXPECT_EQ(s.Pixel(2, 1), 0x1234u);
    EXPECT_EQ(s.Pixel(3, 0), 0u); // outside
}

TEST(SurfaceTest, RefusesBadSizesAndFormats)
{
    // The constructor throws, so no half-made surface exists afterwards.
    EXPECT_THROW(TPlatformSurface(0, 5, PixelFormat32()), StandardException);
    EXPECT_THROW(TPlatformSurface(5, -1, PixelFormat32()), StandardException);
    EXPECT_THROW(TPlatformSurface(100000, 5, PixelFormat32()), StandardException);
    EXPECT_THROW(TPlatformSurface(5, 5, TPixelFormat{24, 0xFF0000, 0xFF00, 0xFF}), StandardException);
}

namespace {

// A 32-bit surface whose pixel (x, y) holds y * 1000 + x + 1.
std::unique_ptr<TPlatformSurface> Numbered(int w, int h)
{
    auto s = std::make_unique<TPlatformSurface>(w, h, PixelFormat32());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Right and bottom are exclusive, so this covers exactly one pixel.
            TRect r{x, y, x + 1, y + 1};
            // The + 1 keeps pixel (0, 0) apart from zeroed memory. Up to a width of 1000 each
            // pixel has its own number; (2, 1) holds 1003.
            s->Fill(uint32_t(y * 1000 + x + 1), &r);
        }
    return s;
}

} // namespace

TEST(SurfaceTest, OpaqueCopyIsRefusedWholeWhenItDoesNotFit)
{
    auto src = Numbered(10, 8);
    TPlatformSurface other16(10, 8, PixelFormat565());
    struct Case {
        const char* What;
        int32_t X, Y;
        bool HasRect;
        TRect Rect;
    };
    // The source is 10 x 8 and the target 20 x 16. Nothing is clipped: at x = 15 the copy would
    // end at 25, so not even the five columns that fit are drawn.
    const Case refused[] = {
        {"target beyond the right edge", 15, 0, false, {}},
        {"target beyond the bottom edge", 0, 15, false, {}},
        {"negative target x", -1, 0, false, {}},
        {"negative target y", 0, -1, false, {}},
        {"source rectangle left of the source", 0, 0, true, {-1, 0, 5, 5}},
        {"source rectangle beyond the source", 0, 0, true, {0, 0, 11, 5}},
        {"source rectangle below the source", 0, 0, true, {0, 4, 5, 9}},
        {"empty source rectangle", 0, 0, true, {3, 3, 3, 6}},
        {"inverted source rectangle", 0, 0, true, {5, 5, 2, 6}},
        {"rectangle fits the source but not the target", 12, 10, true, {0, 0, 10, 8}},
    };
    for (const Case& c : refused) {
        // A fresh target for each row means that a non-zero pixel can only come from this refused
        // copy.
        TPlatformSurface dst(20, 16, PixelFormat32());
        EXPECT_FALSE(dst.BltFast(c.X, c.Y, *src, c.HasRect ? &c.Rect : nullptr)) << c.What;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 20; ++x)
                ASSERT_EQ(dst.Pixel(x, y), 0u) << c.What;
    }
    TPlatformSurface dst(20, 16, PixelFormat32());
    EXPECT_FALSE(dst.BltFast(0, 0, other16)) << "formats differ";

    // Exactly at the edges is allowed.
    TRect part{2, 1, 6, 4};
    // The part is 4 x 3, so it ends at 16 + 4 = 20 and 13 + 3 = 16, exactly the target's size.
    ASSERT_TRUE(dst.BltFast(16, 13, *src, &part));
    EXPECT_EQ(dst.Pixel(16, 13), src->Pixel(2, 1));
    EXPECT_EQ(dst.Pixel(19, 15), src->Pixel(5, 3));
    EXPECT_EQ(dst.Pixel(15, 13), 0u);
    ASSERT_TRUE(dst.BltFast(10, 8, *src));
    EXPECT_EQ(dst.Pixel(19, 15), src->Pixel(9, 7));
}

TEST(SurfaceTest, CopyWithinOneSurfaceHandlesOverlap)
{
    // Rows 2 to 5 move to rows 0 to 3 or 4 to 7, so two rows are both source and target. One fixed
    // copying order would overwrite unread rows in one of the two directions, hence both signs and
    // an untouched reference surface.
    for (int dy : {-2, 2}) {
        auto s = Numbered(6, 8);
        auto ref = Numbered(6, 8);
        TRect r{0, 2, 4, 6};
        ASSERT_TRUE(s->BltFast(1, 2 + dy, *s, &r));
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                EXPECT_EQ(s->Pixel(1 + x, 2 + dy + y), ref->Pixel(x, 2 + y)) << dy;
    }
}

TEST(SurfaceTest, LostSurfaceRefusesLocksAndCopiesUntilRestored)
{
    auto a = Numbered(4, 4);
    TPlatformSurface b(4, 4, PixelFormat32());
    b.SetLost(true);
    uint8_t* bits = nullptr;
    int32_t pitch = 0;
    EXPECT_FALSE(b.Lock(bits, pitch));
    // A refused lock must not be counted, since the caller will not call Unlock for it.
    EXPECT_EQ(b.LockCount(), 0);
    EXPECT_FALSE(b.BltFast(0, 0, *a));
    // Being lost blocks a surface as the source as well as the target.
    EXPECT_FALSE(a->BltFast(0, 0, b));
    EXPECT_TRUE(b.Restore());
    EXPECT_TRUE(b.BltFast(0, 0, *a));
    EXPECT_EQ(b.Pixel(3, 3), a->Pixel(3, 3));
}
