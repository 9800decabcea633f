#pragma once
// Holds a platform surface locked for one operation, and unlocks it on every
// way out, exceptions included.
#include "platform/Surface.h"

class TSurfaceLock {
public:
    explicit TSurfaceLock(TPlatformSurface& surface) : FSurface(surface) { FLocked = surface.Lock(FBits, FPitch); }
    ~TSurfaceLock()
    {
        if (FLocked)
            FSurface.Unlock();
    }
    TSurfaceLock(const TSurfaceLock&) = delete;
    TSurfaceLock& operator=(const TSurfaceLock&) = delete;

    bool Locked() const { return FLocked; }
    uint8_t* Bits() const { return FBits; }
    int32_t Pitch() const { return FPitch; }
    uint8_t* Row(int32_t y) const { return FBits + static_cast<size_t>(FPitch) * y; }

private:
    TPlatformSurface& FSurface;
    uint8_t* FBits = nullptr;
    int32_t FPitch = 0;
    bool FLocked = false;
};
