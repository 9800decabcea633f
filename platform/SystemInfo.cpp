/*
 * Asks the processor, the C library and the os-release files for facts about the machine, and
 * turns failures into zeros, empty texts or a count of one instead of errors. CallCPUID goes
 * through HasCPUID first, and OSVersionText formats what GetOSVersion collects. Nothing is cached,
 * so each call asks the system again.
 */
#include "platform/SystemInfo.h"

#include "foundation/Files.h"

#include <sys/utsname.h>
#include <thread>
#include <unistd.h>

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#define QOR_HAS_X86 1
#else
#define QOR_HAS_X86 0
#endif

bool HasCPUID()
{
#if QOR_HAS_X86
    // Every x86-64 processor has CPUID; on 32-bit x86 the compiler's helper
    // tests the ID flag.
    unsigned a, b, c, d;
    return __get_cpuid(0, &a, &b, &c, &d) != 0;
#else
    return false;
#endif
}

TCPUIDRegs CallCPUID(uint32_t leaf)
{
    // The registers start as zero and stay so when the instruction is missing.
    TCPUIDRegs r;
#if QOR_HAS_X86
    if (HasCPUID())
        __cpuid_count(leaf, 0, r.EAX, r.EBX, r.ECX, r.EDX);
#else
    (void)leaf;
#endif
    return r;
}

uint32_t ProcessorCount()
{
    long n = sysconf(_SC_NPROCESSORS_ONLN);
    // sysconf gives -1 on failure and hardware_concurrency may give 0, hence the second test
    // below.
    if (n < 1)
        n = long(std::thread::hardware_concurrency());
    return n < 1 ? 1u : uint32_t(n);
}

uint64_t TotalPhysicalMemory()
{
    long pages = sysconf(_SC_PHYS_PAGES);
    long size = sysconf(_SC_PAGE_SIZE);
    if (pages <= 0 || size <= 0)
        return 0;
    // Widened before multiplying, since long may have 32 bits: 2,000,000 pages of 4096 bytes are
    // 8,192,000,000 bytes.
    return uint64_t(pages) * uint64_t(size);
}

namespace {

// PRETTY_NAME of an os-release file, without its quotes.
std::string OsReleaseName()
{
    // The second path is tried when the first file cannot be read, and also when it has no
    // PRETTY_NAME line.
    for (const char* path : {"/etc/os-release", "/usr/lib/os-release"}) {
        std::vector<uint8_t> bytes;
        try {
            bytes = ReadWholeFile(path, 64 * 1024);
        } catch (const std::exception&) {
            continue;
        }
        std::string text(bytes.begin(), bytes.end());
        size_t pos = 0;
        while (pos < text.size()) {
            size_t nl = text.find('\n', pos);
            std::string line = text.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
            pos = nl == std::string::npos ? text.size() : nl + 1;
            if (line.rfind("PRETTY_NAME=", 0) == 0) {
                std::string v = line.substr(12);
                // Strips one matching pair of quotes; the length test keeps a lone quote character
                // from counting as both ends.
                if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
                    v = v.substr(1, v.size() - 2);
                return v;
            }
        }
    }
    return {};
}

} // namespace

TOSVersion GetOSVersion()
{
    TOSVersion v;
    struct utsname u;
    if (uname(&u) == 0) {
        v.SysName = u.sysname;
        v.Release = u.release;
        v.Version = u.version;
        v.Machine = u.machine;
    }
    v.Name = OsReleaseName();
    if (v.Name.empty())
        v.Name = v.SysName;
    return v;
}

std::string OSVersionText()
{
    TOSVersion v = GetOSVersion();
    if (v.Name.empty() && v.SysName.empty())
        return {};
    std::string details = v.SysName;
    // The space goes in only when some text precedes the part, so missing fields leave no stray
    // blanks.
    for (const std::string* part : {&v.Release, &v.Machine}) {
        if (!part->empty())
            details += (details.empty() ? "" : " ") + *part;
    }
    return details.empty() ? v.Name : v.Name + " (" + details + ")";
}
