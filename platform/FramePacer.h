#pragma once
// Keeps the pictures shown in step with the display: at most one per refresh
// interval. Times are nanoseconds of a steady clock; the pacer itself never
// sleeps, it says how long its owner must wait.
//
// Each picture takes the next slot of a fixed schedule (one interval after
// the slot before), so the rate holds even when a wait ends a little late. A
// picture later than its slot goes out at once; one late by more than a whole
// interval starts a new schedule instead of letting several pictures out at
// once to catch up.
//
// Where the driver waits for the display's refresh itself (vsync), the pacer
// checks that it really does: the first pictures go out without waiting, and
// when most of them came quicker than three quarters of an interval apart
// the driver's promise is not kept (as on a virtual X server) and the pacer
// waits instead.
#include <cstddef>
#include <cstdint>
#include <vector>

class TFramePacer {
public:
    // 0 or less: unknown, taken as 60 Hz.
    explicit TFramePacer(int refreshHz = 0) { SetRefreshRate(refreshHz); }
    void SetRefreshRate(int refreshHz);
    int64_t IntervalNs() const { return FInterval; }

    // Whether the presentation waits for the refresh itself (vsync). Starts
    // the check of that promise anew.
    void SetDriverWaits(bool waits);
    // True while the driver's own wait is trusted (promised, and not yet
    // found broken).
    bool DriverWaits() const { return FDriverWaits; }

    // How long to wait at Now before a picture goes out (0: at once). A
    // picture the driver shows (Shown) is paced by the driver when it waits
    // itself; an empty one (nothing changed, nothing shown) always by the
    // pacer.
    int64_t Delay(int64_t now, bool shown);
    // The time a picture the driver waited for went out (after its wait).
    void Presented(int64_t now);

    // Pictures timed before the driver's wait is judged.
    static constexpr size_t DriverChecks = 20;

private:
    int64_t TakeSlot(int64_t now);

    int64_t FInterval = 0;
    int64_t FNextSlot = 0;
    bool FScheduled = false;
    bool FDriverWaits = false;
    bool FChecking = false;
    int64_t FLastShown = 0;
    bool FHasLastShown = false;
    std::vector<int64_t> FGaps;
};
