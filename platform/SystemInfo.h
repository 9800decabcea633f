#pragma once
// Facts about the machine for the start-up log and the choice of fast paths:
// the processor through CPUID, the memory, the operating system.
#include <cstdint>
#include <string>

// True when the processor has the CPUID instruction (x86 only).
bool HasCPUID();

struct TCPUIDRegs {
    uint32_t EAX = 0;
    uint32_t EBX = 0;
    uint32_t ECX = 0;
    uint32_t EDX = 0;
};
// CPUID of Leaf (sub-leaf 0); all zero without CPUID.
TCPUIDRegs CallCPUID(uint32_t leaf);

// Processors the system reports (at least 1).
uint32_t ProcessorCount();
// Physical memory in bytes (0 when unknown).
uint64_t TotalPhysicalMemory();

struct TOSVersion {
    std::string Name;      // the distribution's name ("Debian GNU/Linux 12 (bookworm)"), else SysName
    std::string SysName;   // kernel name ("Linux")
    std::string Release;   // kernel release ("6.1.0-18-amd64")
    std::string Version;   // kernel build text
    std::string Machine;   // "x86_64"
};
// The operating system's name and version; fields that cannot be learnt stay
// empty.
TOSVersion GetOSVersion();
// One line for the log: Name + " (" + SysName + " " + Release + " " +
// Machine + ")"; empty when nothing is known.
std::string OSVersionText();
