#pragma once
// The processor: vendor, family, model, count and feature flags for the
// start-up log, and the MMX flag that picks the packed 16-bit light routine.
#include "platform/SystemInfo.h"

#include <cstdint>
#include <functional>
#include <string>

// Bits of TCPUInfo::Features.
enum : uint8_t {
    cfCX8 = 1 << 0,       // CMPXCHG8B
    cfCMOV = 1 << 1,      // conditional moves
    cfMMX = 1 << 2,
    cfMMXExt = 1 << 3,    // AMD MMX extensions
    cfSSE = 1 << 4,
    cfSSE2 = 1 << 5,
    cf3DNow = 1 << 6,
    cf3DNowExt = 1 << 7,
};

struct TCPUInfo {
    std::string Vendor; // up to 12 characters, as CPUID leaf 0 gives them
    uint8_t Features = 0;
    uint8_t ProcessorCount = 0;
    uint8_t Family = 0; // leaf 1 EAX bits 8-11
    uint8_t Model = 0;  // leaf 1 EAX bits 4-7
};

// The one record of the program, zero until GetCPUInfo fills it at the
// display start; the surface engine reads its MMX flag.
TCPUInfo& CPUInfo();

// Where the CPUID answers come from: the processor itself, or a table in tests.
struct TCPUIDSource {
    bool HasCPUID = false;
    std::function<TCPUIDRegs(uint32_t leaf)> Call;
    std::function<uint32_t()> ProcessorCount;

    static TCPUIDSource Processor();
};

// CPUID leaf 0: the vendor text (EBX, EDX, ECX) into Info.Vendor; returns the
// highest standard leaf (0 without CPUID).
uint32_t GetCPUVendor(TCPUInfo& Info, const TCPUIDSource& Source = TCPUIDSource::Processor());
// Adds the vendor, family, model and features the processor reports, and sets
// the processor count. Features are only ever added.
void GetCPUInfo(TCPUInfo& Info, const TCPUIDSource& Source = TCPUIDSource::Processor());
// The brand text of the extended leaves 0x80000002..4, up to its first zero
// byte and with its blanks as they are; empty without those leaves.
std::string GetCPUBrandString(const TCPUIDSource& Source = TCPUIDSource::Processor());
