// A private X server (Xvfb) for tests of the real window, and screenshots of
// its root window taken from outside the program with xwd.
#pragma once

#include "foundation/Files.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace xvfb {

// A private X server for the life of the object.
class TXvfb {
public:
    TXvfb(int width, int height)
    {
        int fds[2];
        if (pipe(fds) != 0)
            return;
        std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
        FPid = fork();
        if (FPid == 0) {
            close(fds[0]);
            std::string fd = std::to_string(fds[1]);
            int devnull = open("/dev/null", O_WRONLY);
            if (devnull >= 0) {
                dup2(devnull, 1);
                dup2(devnull, 2);
            }
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
                   "-noreset", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        if (FPid < 0) {
            close(fds[0]);
            return;
        }
        // Xvfb writes its display number once it accepts connections.
        std::string number;
        pollfd p{fds[0], POLLIN, 0};
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline && poll(&p, 1, 100) >= 0) {
            if (!(p.revents & (POLLIN | POLLHUP)))
                continue;
            char c;
            if (read(fds[0], &c, 1) != 1 || c == '\n')
                break;
            number.push_back(c);
        }
        close(fds[0]);
        if (!number.empty())
            FDisplay = ":" + number;
    }
    ~TXvfb()
    {
        if (FPid > 0) {
            kill(FPid, SIGTERM);
            waitpid(FPid, nullptr, 0);
        }
    }
    const std::string& Display() const { return FDisplay; }

private:
    pid_t FPid = -1;
    std::string FDisplay;
};

// The root window as 0xRRGGBB words, read from an xwd dump.
struct TShot {
    int Width = 0;
    int Height = 0;
    std::vector<uint32_t> Pixels;
    uint32_t At(int x, int y) const { return Pixels[size_t(y) * Width + x]; }
};

inline bool TakeScreenshot(const std::string& display, TShot& shot)
{
    std::string file = (std::filesystem::temp_directory_path() / ("qor_xwd_" + std::to_string(getpid()))).string();
    std::string cmd = "xwd -root -silent -display " + display + " -out " + file + " 2>/dev/null";
    // A window that goes away while the screen is read fails the read
    // (BadDrawable); the next read sees the screen without it.
    int rc = -1;
    for (int attempt = 0; attempt < 3 && rc != 0; ++attempt)
        rc = std::system(cmd.c_str());
    if (rc != 0) {
        ADD_FAILURE() << cmd << " gave " << rc;
        return false;
    }
    std::vector<uint8_t> d = ReadWholeFile(file);
    std::filesystem::remove(file);
    auto be32 = [&](size_t field) {
        size_t o = field * 4;
        return uint32_t(d[o]) << 24 | uint32_t(d[o + 1]) << 16 | uint32_t(d[o + 2]) << 8 | d[o + 3];
    };
    if (d.size() < 100)
        return false;
    uint32_t headerSize = be32(0), byteOrder = be32(7), bpp = be32(11), bytesPerLine = be32(12);
    uint32_t redMask = be32(14), greenMask = be32(15), blueMask = be32(16), ncolors = be32(19);
    shot.Width = int(be32(4));
    shot.Height = int(be32(5));
    size_t offset = size_t(headerSize) + size_t(ncolors) * 12;
    // Pixels of 3 or 4 bytes, rows of bytesPerLine.
    size_t step = bpp / 8;
    if ((bpp != 24 && bpp != 32) || size_t(bytesPerLine) < step * size_t(shot.Width) || redMask != 0xFF0000 || greenMask != 0xFF00 || blueMask != 0xFF ||
        offset + size_t(bytesPerLine) * shot.Height > d.size()) {
        ADD_FAILURE() << "unexpected xwd dump: " << bpp << " bits, masks " << redMask << " " << greenMask << " "
                      << blueMask << ", " << d.size() << " bytes";
        return false;
    }
    shot.Pixels.resize(size_t(shot.Width) * shot.Height);
    for (int y = 0; y < shot.Height; ++y)
        for (int x = 0; x < shot.Width; ++x) {
            const uint8_t* p = d.data() + offset + size_t(y) * bytesPerLine + size_t(x) * step;
            uint32_t v = byteOrder == 0 ? uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16
                                        : uint32_t(p[step - 1]) | uint32_t(p[step - 2]) << 8 | uint32_t(p[step - 3]) << 16;
            shot.Pixels[size_t(y) * shot.Width + x] = v;
        }
    return true;
}

} // namespace xvfb
