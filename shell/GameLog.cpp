// The log: one time-stamped line per entry in a text file of the program
// folder. Every QorException arrives here through the log hook.
#include "shell/GameEngine.h"

#include "foundation/Files.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A log that has grown this large takes no further lines, so that a fault
// repeated without end cannot fill the disk.
constexpr size_t MaxLogFileSize = size_t(16) << 20;

} // namespace

std::string TQorGameEngine::LogTimeStamp() const
{
    const uint32_t elapsed = Platform.GetTickCount() - StartTick;
    return "{" + std::to_string(elapsed / 60000) + ":" + std::to_string(elapsed / 1000 % 60) + ":" +
           std::to_string(elapsed % 1000) + "} ";
}

void TQorGameEngine::WriteLog(const std::string& text, TLogSeverity severity, const std::string& fileName)
{
    if (LogObserver)
        LogObserver(severity, text, fileName);
    const std::string path = JoinPath(DataFolder, fileName.empty() ? ProjectName + ".log" : fileName);
    // One write appends the whole line, so a kill leaves every earlier line
    // and this one whole or absent; nothing before it is read or written
    // again. Faults are synced, so that the cause of a crash reaches the disk.
    const int fd = ::open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return; // nowhere to report it: the line is lost, the game goes on
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && static_cast<uint64_t>(info.st_size) < MaxLogFileSize) {
        std::string line = LogTimeStamp() + text + "\r\n";
        char last = '\n';
        if (info.st_size > 0 && ::pread(fd, &last, 1, info.st_size - 1) == 1 && last != '\n' && last != '\r')
            line.insert(0, "\r\n");
        size_t done = 0;
        while (done < line.size()) {
            const ssize_t n = ::write(fd, line.data() + done, line.size() - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            done += size_t(n);
        }
        if (severity == TLogSeverity::Fault)
            ::fdatasync(fd);
    }
    ::close(fd);
}
