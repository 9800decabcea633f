/*
 * Asks the processor through CPUID for its vendor, family, model and feature flags, and gathers
 * them in a record the caller passes. The queries go through a TCPUIDSource, so the reading code
 * never touches the hardware itself. GetCPUInfo calls GetCPUVendor first because the highest leaf
 * it returns decides whether leaf 1 may be asked.
 */
#include "graphics/CPUInfo.h"

#include <cstring>

TCPUInfo& CPUInfo()
{
    static TCPUInfo info;
    return info;
}

TCPUIDSource TCPUIDSource::Processor()
{
    return {::HasCPUID(), ::CallCPUID, ::ProcessorCount};
}

uint32_t GetCPUVendor(TCPUInfo& info, const TCPUIDSource& source)
{
    if (!source.HasCPUID)
        return 0;
    TCPUIDRegs r = source.Call(0);
    char text[12];
    std::memcpy(text, &r.EBX, 4);
    std::memcpy(text + 4, &r.EDX, 4);
    std::memcpy(text + 8, &r.ECX, 4);
    // The twelve bytes carry no terminator, so strnlen bounds the text.
    info.Vendor.assign(text, strnlen(text, sizeof text));
    return r.EAX;
}

void GetCPUInfo(TCPUInfo& info, const TCPUIDSource& source)
{
    if (source.HasCPUID && GetCPUVendor(info, source) > 0) {
        TCPUIDRegs r = source.Call(1);
        info.Family = static_cast<uint8_t>((r.EAX >> 8) & 0xF);
        info.Model = static_cast<uint8_t>((r.EAX >> 4) & 0xF);
        const struct {
            uint32_t bit;
            uint8_t feature;
        } standard[] = {{8, cfCX8}, {15, cfCMOV}, {23, cfMMX}, {25, cfSSE}, {26, cfSSE2}};
        for (const auto& f : standard)
            if (r.EDX & (1u << f.bit))
                info.Features |= f.feature;
        // Leaf 0x80000000 answers with the highest extended leaf, so 0x80000001 is asked only when
        // it exists.
        if (source.Call(0x80000000u).EAX > 0x80000000u) {
            uint32_t edx = source.Call(0x80000001u).EDX;
            if (edx & (1u << 22))
                info.Features |= cfMMXExt;
            if (edx & (1u << 31))
                info.Features |= cf3DNow;
            if (edx & (1u << 30))
                info.Features |= cf3DNowExt;
        }
    }
    info.ProcessorCount = static_cast<uint8_t>(source.ProcessorCount ? source.ProcessorCount() : 0);
}

std::string GetCPUBrandString(const TCPUIDSource& source)
{
    // Three leaves of 16 bytes fill 48 characters; the 49th stays zero and ends the string.
    char text[49] = {};
    if (source.HasCPUID && source.Call(0x80000000u).EAX >= 0x80000004u) {
        for (uint32_t i = 0; i < 3; ++i) {
            TCPUIDRegs r = source.Call(0x80000002u + i);
            const uint32_t regs[4] = {r.EAX, r.EBX, r.ECX, r.EDX};
            std::memcpy(text + i * 16, regs, 16);
        }
    }
    return text;
}
