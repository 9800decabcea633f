/*
 * Checks how processor features, brand text and Windows version names are derived, using made-up
 * inputs so that the results don't depend on the machine. A table of CPUID answers stands in for
 * the processor and is passed to GetCPUInfo and GetCPUBrandString, while hand-filled version
 * records go to GetWindowsVersionName. Where the real machine and system are asked, the checks
 * hold only what is true on any supported one.
 */
#include "graphics/CPUInfo.h"
#include "graphics/WinVer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>

namespace {

// A processor answering CPUID from a table; unknown leaves give zeros.
TCPUIDSource FakeProcessor(std::map<uint32_t, TCPUIDRegs> leaves, uint32_t count = 4)
{
    // The first member says whether CPUID exists, the second answers a leaf and the third gives
    // the processor count. Both lambdas capture by value, so the source stays usable after this
    // function returns.
    return {true, [leaves](uint32_t leaf) {
                auto it = leaves.find(leaf);
                return it == leaves.end() ? TCPUIDRegs{} : it->second;
            },
            [count] { return count; }};
}

// Keeps the bytes in memory order, as CPUID packs its text. It reads exactly four bytes, so the
// text needs three letters at least; the closing zero then fills the fourth.
uint32_t Text4(const char* s)
{
    uint32_t v;
    std::memcpy(&v, s, 4);
    return v;
}

} // namespace

TEST(CPUInfoTest, StandardAndExtendedFeatures)
{
    // The vendor text is spread over EBX, EDX and ECX in that order, which is why the middle part,
    // ineI, stands last here.
    const TCPUIDRegs leaf0{1, Text4("Genu"), Text4("ntel"), Text4("ineI")};
    // In 0x0F27 bits 8 to 11 give family 15 and bits 4 to 7 model 2. The bits set in EDX are, from
    // the lowest, CX8, CMOV, MMX, SSE and SSE2.
    const TCPUIDRegs leaf1{0x0000'0F27, 0, 0, (1u << 8) | (1u << 15) | (1u << 23) | (1u << 25) | (1u << 26)};

    // MMX without the extended leaves: the standard bits only.
    TCPUInfo info;
    GetCPUInfo(info, FakeProcessor({{0, leaf0}, {1, leaf1}}, 260));
    EXPECT_EQ(info.Vendor, "GenuineIntel");
    EXPECT_EQ(info.Features, cfCX8 | cfCMOV | cfMMX | cfSSE | cfSSE2);
    EXPECT_EQ(info.Family, 0xF);
    EXPECT_EQ(info.Model, 2);
    EXPECT_EQ(info.ProcessorCount, 4); // low 8 bits of 260
    EXPECT_EQ(GetCPUBrandString(FakeProcessor({{0, leaf0}, {1, leaf1}})), "");

    // The extended leaf adds the AMD bits; features are only ever added.
    TCPUInfo amd;
    // This processor reports no SSE, so the flag in the result can only be the one set beforehand.
    amd.Features = cfSSE;
    GetCPUInfo(amd, FakeProcessor({{0, leaf0},
                                   {1, TCPUIDRegs{0x0000'0630, 0, 0, 1u << 23}},
                                   {0x80000000u, TCPUIDRegs{0x80000001u, 0, 0, 0}},
                                   {0x80000001u, TCPUIDRegs{0, 0, 0, (1u << 22) | (1u << 30) | (1u << 31)}}}));
    EXPECT_EQ(amd.Features, cfSSE | cfMMX | cfMMXExt | cf3DNow | cf3DNowExt);
    EXPECT_EQ(amd.Family, 6);
    EXPECT_EQ(amd.Model, 3);

    // Highest leaf 0: nothing but the vendor and the count.
    TCPUInfo old;
    GetCPUInfo(old, FakeProcessor({{0, TCPUIDRegs{0, Text4("Cyri"), Text4("nste"), Text4("xIn")}}}, 1));
    EXPECT_EQ(old.Features, 0);
    EXPECT_EQ(old.ProcessorCount, 1);
    // Without CPUID: zeros except the count.
    TCPUInfo none;
    // The leaf function is null, so it must not be called once the first member is false.
    GetCPUInfo(none, {false, nullptr, [] { return 2u; }});
    EXPECT_EQ(none.Vendor, "");
    EXPECT_EQ(none.ProcessorCount, 2);
}

TEST(CPUInfoTest, BrandTextKeepsItsBlanks)
{
    // The text takes 25 of 48 bytes: all of the first leaf, nine bytes of the second and none of
    // the third. The zeros behind it end the string.
    const char brand[49] = "    Test(R) CPU @ 1.00GHz";
    std::map<uint32_t, TCPUIDRegs> leaves{{0x80000000u, TCPUIDRegs{0x80000004u, 0, 0, 0}}};
    for (uint32_t i = 0; i < 3; ++i) {
        TCPUIDRegs r;
        std::memcpy(&r.EAX, brand + i * 16, 4);
        std::memcpy(&r.EBX, brand + i * 16 + 4, 4);
        std::memcpy(&r.ECX, brand + i * 16 + 8, 4);
        std::memcpy(&r.EDX, brand + i * 16 + 12, 4);
        leaves[0x80000002u + i] = r;
    }
    EXPECT_EQ(GetCPUBrandString(FakeProcessor(leaves)), "    Test(R) CPU @ 1.00GHz");
    // This machine: whatever it says, without a crash.
    TCPUInfo here;
    GetCPUInfo(here);
    EXPECT_GE(here.ProcessorCount, 1);
    (void)GetCPUBrandString();
}

TEST(CPUInfoTest, WindowsVersionNames)
{
    // Size tells which record was filled: by default the extended one, in one case the basic one
    // without product and suite, and 0 for none, which gives an empty name.
    auto v = [](uint32_t platform, uint32_t major, uint32_t minor, uint32_t build, std::string sp, uint8_t product = 1,
                uint16_t suite = 0, uint32_t size = OSVersionInfoExSize) {
        TOSVersionInfoEx info;
        info.Size = size;
        info.PlatformId = platform;
        info.MajorVersion = major;
        info.MinorVersion = minor;
        info.BuildNumber = build;
        info.CSDVersion = std::move(sp);
        info.ProductType = product;
        info.SuiteMask = suite;
        return info;
    };
    struct Case {
        TOSVersionInfoEx info;
        // Set, it turns Service Pack 6 of NT 4.0 into 6a; that case also shows that the text is
        // matched without regard to upper and lower case.
        bool hotfix;
        std::string name;
    };
    // An empty service pack still leaves its blank, hence two before the build. Product 3 is a
    // server. Suite 0x0082 contains 0x0002 too, and the Datacenter name wins over the Advanced or
    // Enterprise one. Of build 0x10001DB1 only the low 16 bits count: 0x1DB1 is 7601.
    const Case cases[] = {
        {v(2, 5, 1, 2600, "Service Pack 2"), false, "Microsoft Windows XP Professional Service Pack 2 (Build 2600)"},
        {v(2, 5, 1, 2600, "", 1, 0x0200), false, "Microsoft Windows XP Home Edition  (Build 2600)"},
        {v(2, 5, 0, 2195, ""), false, "Microsoft Windows 2000 Professional  (Build 2195)"},
        {v(1, 4, 10, 2222, " A "), false, "Microsoft Windows 98 SE"},
        {v(1, 4, 0, 950, " C"), false, "Microsoft Windows 95 OSR2"},
        {v(1, 4, 90, 3000, ""), false, "Microsoft Windows Millennium Edition"},
        {v(1, 4, 20, 1, ""), false, ""},
        {v(0, 3, 1, 1, ""), false, "Microsoft Win32s"},
        {v(2, 5, 2, 3790, "", 3, 0x0400), false, "Microsoft Windows Server 2003 Web Edition  (Build 3790)"},
        {v(2, 5, 2, 3790, "Service Pack 1", 3, 0x0082), false,
         "Microsoft Windows Server 2003 Datacenter Edition Service Pack 1 (Build 3790)"},
        {v(2, 5, 0, 2195, "", 3, 0x0002), false, "Microsoft Windows 2000 Advanced Server  (Build 2195)"},
        {v(2, 4, 0, 1381, "service pack 6", 1), true, "Microsoft Windows NT Workstation 4.0 Service Pack 6a (Build 1381)"},
        {v(2, 4, 0, 1381, "Service Pack 6", 3, 0x0002), false,
         "Microsoft Windows NT Server 4.0, Enterprise Edition Service Pack 6 (Build 1381)"},
        // Only the basic record: no edition.
        {v(2, 6, 1, 0x10001DB1, "", 1, 0, OSVersionInfoSize), false, "Microsoft Windows NT  (Build 7601)"},
        {v(2, 5, 1, 2600, "", 1, 0, 0), false, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetWindowsVersionName(c.info, c.hotfix), c.name);
    // This platform has no Windows version record; the name is its own.
    TOSVersionInfoEx here;
    EXPECT_FALSE(GetOSVersionInfo(here));
    EXPECT_EQ(here.Size, 0u);
    EXPECT_EQ(GetWindowsVersionName(), OSVersionText());
}
