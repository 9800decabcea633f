// The log: one time-stamped line per entry in a text file of the program
// folder. Every QorException arrives here through the log hook.
#include "shell/GameEngine.h"

#include "foundation/Files.h"

namespace {

// A log larger than this is no longer read back; its further lines are lost.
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
    try {
        std::string content;
        if (FileExists(path)) {
            const std::vector<uint8_t> bytes = ReadWholeFile(path, MaxLogFileSize);
            content.assign(bytes.begin(), bytes.end());
            if (!content.empty() && content.back() != '\n' && content.back() != '\r')
                content += "\r\n";
        }
        content += LogTimeStamp() + text + "\r\n";
        WriteFileAtomic(path, content);
    } catch (const std::exception&) {
        // Nowhere to report it: the line is lost, the game goes on.
    }
}
