/*
 * Builds a readable system name from a version record: the platform and version numbers pick the
 * product, then the edition, service pack and build number are appended in that order. The
 * overload without arguments asks GetOSVersionInfo for a record first and uses the platform's own
 * text when that returns false, as it does here.
 */
#include "graphics/WinVer.h"

#include "foundation/Files.h"
#include "platform/SystemInfo.h"

bool GetOSVersionInfo(TOSVersionInfoEx& info)
{
    // Resetting the whole record leaves Size at 0, so a record reused by the caller yields an
    // empty name rather than stale data.
    info = TOSVersionInfoEx{};
    return false;
}

std::string GetWindowsVersionName(const TOSVersionInfoEx& v, bool hasHotfixQ246009)
{
    if (v.Size == 0)
        return {};
    const uint32_t major = v.MajorVersion, minor = v.MinorVersion;
    // The letter sits after a leading character, so " B" gives 'B'; shorter texts give 0 and match
    // no release.
    const char sp1 = v.CSDVersion.size() > 1 ? v.CSDVersion[1] : 0;
    std::string text;
    switch (v.PlatformId) {
    case 0: return "Microsoft Win32s";
    case 1:
        if (major == 4 && minor == 0)
            return std::string("Microsoft Windows 95") + (sp1 == 'B' || sp1 == 'C' ? " OSR2" : "");
        if (major == 4 && minor == 10)
            return std::string("Microsoft Windows 98") + (sp1 == 'A' ? " SE" : "");
        if (major == 4 && minor == 90)
            return "Microsoft Windows Millennium Edition";
        return {};
    case 2: break;
    default: return {};
    }
    if (major == 5 && minor == 2)
        text = "Microsoft Windows Server 2003";
    else if (major == 5 && minor == 1)
        text = "Microsoft Windows XP";
    else if (major == 5 && minor == 0)
        text = "Microsoft Windows 2000";
    else
        text = "Microsoft Windows NT";

    // SuiteMask and ProductType are valid only in the extended record; a basic one gets no edition
    // text.
    if (v.Size == OSVersionInfoExSize) {
        const uint16_t suite = v.SuiteMask;
        if (v.ProductType == 1) {
            text += major == 4 ? " Workstation 4.0" : (suite & 0x0200) ? " Home Edition" : " Professional";
        } else if (v.ProductType == 3) {
            if (major == 5 && minor == 2) {
                // Order matters: a mask with both 0x0080 and 0x0002 is Datacenter. The Web test
                // compares the whole mask, so 0x0402 is already Enterprise.
                text += (suite & 0x0080)   ? " Datacenter Edition"
                        : (suite & 0x0002) ? " Enterprise Edition"
                        : suite == 0x0400  ? " Web Edition"
                                           : " Standard Edition";
            } else if (major == 5 && minor == 0) {
                text += (suite & 0x0080) ? " Datacenter Server" : (suite & 0x0002) ? " Advanced Server" : " Server";
            } else {
                text += " Server " + std::to_string(major) + "." + std::to_string(minor);
                if (suite & 0x0002)
                    text += ", Enterprise Edition";
            }
        }
    }
    if (major == 4 && SameTextAscii(v.CSDVersion, "Service Pack 6") && hasHotfixQ246009)
        text += " Service Pack 6a";
    else
        text += " " + v.CSDVersion;
    // Only the low 16 bits count as the build: 0x0A280A28 prints 2600.
    text += " (Build " + std::to_string(v.BuildNumber & 0xFFFF) + ")";
    return text;
}

std::string GetWindowsVersionName()
{
    TOSVersionInfoEx info;
    if (GetOSVersionInfo(info))
        return GetWindowsVersionName(info);
    return OSVersionText();
}
