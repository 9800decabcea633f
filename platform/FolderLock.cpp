#include "platform/FolderLock.h"

#include <cerrno>
#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

TFolderLock::~TFolderLock() { Release(); }

TFolderLock::TResult TFolderLock::Take(const std::string& folder, const std::string& fileName)
{
    Release();
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    const std::string path = (std::filesystem::path(folder) / fileName).string();
    const int handle = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (handle < 0)
        return TResult::Failed;
    // An open file description's lock: it goes with the last handle, at the
    // latest when the process ends.
    int result;
    do
        result = ::flock(handle, LOCK_EX | LOCK_NB);
    while (result != 0 && errno == EINTR);
    if (result != 0) {
        const bool busy = errno == EWOULDBLOCK;
        ::close(handle);
        return busy ? TResult::Busy : TResult::Failed;
    }
    FHandle = handle;
    return TResult::Taken;
}

void TFolderLock::Release()
{
    if (FHandle < 0)
        return;
    ::close(FHandle);
    FHandle = -1;
}
