/*
 * Hands out slots on a grid of refresh intervals, which the driver's own wait replaces for shown
 * pictures until measured gaps disprove it. Delay comes before a picture, Presented after it; both
 * move the same next slot.
 */
#include "platform/FramePacer.h"

#include <algorithm>

void TFramePacer::SetRefreshRate(int refreshHz)
{
    if (refreshHz <= 0)
        refreshHz = 60;
    FInterval = 1000000000LL / refreshHz;
    FScheduled = false;
}

void TFramePacer::SetDriverWaits(bool waits)
{
    FDriverWaits = waits;
    FChecking = waits;
    FHasLastShown = false;
    FGaps.clear();
}

int64_t TFramePacer::TakeSlot(int64_t now)
{
    // At 60 Hz, 10 ms late goes out now and keeps the grid; 20 ms late starts a new one.
    if (!FScheduled || now - FNextSlot > FInterval) {
        FScheduled = true;
        FNextSlot = now + FInterval;
        return 0;
    }
    const int64_t wait = std::max<int64_t>(FNextSlot - now, 0);
    FNextSlot += FInterval;
    return wait;
}

int64_t TFramePacer::Delay(int64_t now, bool shown)
{
    if (shown && FDriverWaits)
        return 0;
    FHasLastShown = false; // a wait of ours between two pictures says nothing of the driver's
    return TakeSlot(now);
}

void TFramePacer::Presented(int64_t now)
{
    // The driver's wait decides the schedule from here on.
    FScheduled = true;
    FNextSlot = now + FInterval;
    if (!FChecking)
        return;
    if (FHasLastShown)
        FGaps.push_back(now - FLastShown);
    FLastShown = now;
    FHasLastShown = true;
    if (FGaps.size() < DriverChecks)
        return;
    std::nth_element(FGaps.begin(), FGaps.begin() + FGaps.size() / 2, FGaps.end());
    // The median outvotes a few odd gaps; at 60 Hz it must reach about 12.5 ms.
    FDriverWaits = FGaps[FGaps.size() / 2] >= FInterval * 3 / 4;
    FChecking = false;
    FGaps.clear();
}
