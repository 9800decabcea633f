#pragma once
// The operating system's name for the start-up log.
//
// The game names Windows versions from a version record; on this platform
// there is no such record, and the log shows the platform's own system name.
#include <cstdint>
#include <string>

// The extended version record of Windows: Size tells which fields are valid
// (156 all, 148 the basic ones, 0 none).
struct TOSVersionInfoEx {
    uint32_t Size = 0;
    uint32_t MajorVersion = 0;
    uint32_t MinorVersion = 0;
    uint32_t BuildNumber = 0;
    uint32_t PlatformId = 0;
    std::string CSDVersion; // the service-pack text
    uint16_t ServicePackMajor = 0;
    uint16_t ServicePackMinor = 0;
    uint16_t SuiteMask = 0;
    uint8_t ProductType = 0;
};

inline constexpr uint32_t OSVersionInfoExSize = 156;
inline constexpr uint32_t OSVersionInfoSize = 148;

// Fills Info with the running Windows version; false, with Size 0, where
// there is none (as on this platform).
bool GetOSVersionInfo(TOSVersionInfoEx& Info);

// The name of a Windows version ("Microsoft Windows XP Professional Service
// Pack 2 (Build 2600)"); empty when Info.Size is 0. HasHotfixQ246009 tells
// whether the NT 4 hotfix that makes Service Pack 6 into 6a is installed.
std::string GetWindowsVersionName(const TOSVersionInfoEx& Info, bool HasHotfixQ246009 = false);
// The running system's name: the Windows name where there is a version record,
// else the platform's operating system text.
std::string GetWindowsVersionName();
