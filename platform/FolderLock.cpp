#include "platform/FolderLock.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <system_error>

#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

// The handles of the locks this process holds. A forked child shares their
// open file descriptions, and with them the lock, for as long as it lives: it
// closes its copies at once. (A program the child starts never gets them: they
// close on exec.)
constexpr int MaxHeld = 8;
std::atomic<int> HeldHandles[MaxHeld];

void CloseHeldInChild()
{
    for (std::atomic<int>& handle : HeldHandles) {
        const int h = handle.exchange(-1);
        if (h >= 0)
            ::close(h);
    }
}

void Remember(int handle)
{
    static std::once_flag registered;
    std::call_once(registered, [] {
        for (std::atomic<int>& held : HeldHandles)
            held = -1;
        pthread_atfork(nullptr, nullptr, CloseHeldInChild);
    });
    for (std::atomic<int>& held : HeldHandles) {
        int free = -1;
        if (held.compare_exchange_strong(free, handle))
            return;
    }
}

void Forget(int handle)
{
    for (std::atomic<int>& held : HeldHandles) {
        int expected = handle;
        if (held.compare_exchange_strong(expected, -1))
            return;
    }
}

} // namespace

TFolderLock::~TFolderLock() { Release(); }

TFolderLock::TResult TFolderLock::Take(const std::string& folder, const std::string& fileName)
{
    Release();
    FErrorText.clear();
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    const std::string path = (std::filesystem::path(folder) / fileName).string();
    int handle = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    // The lock needs no writing: a file the user may only read, or a folder,
    // is opened for reading and locked all the same, so that every game on
    // this folder locks the same thing.
    if (handle < 0 && (errno == EACCES || errno == EPERM || errno == EISDIR || errno == EROFS))
        handle = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (handle < 0) {
        FErrorText = path + ": " + std::strerror(errno);
        return TResult::Failed;
    }
    // An open file description's lock: it goes with the last handle, at the
    // latest when the process ends.
    int result;
    do
        result = ::flock(handle, LOCK_EX | LOCK_NB);
    while (result != 0 && errno == EINTR);
    if (result != 0) {
        const bool busy = errno == EWOULDBLOCK;
        FErrorText = path + ": " + std::strerror(errno);
        ::close(handle);
        return busy ? TResult::Busy : TResult::Failed;
    }
    FHandle = handle;
    Remember(FHandle);
    return TResult::Taken;
}

void TFolderLock::Release()
{
    if (FHandle < 0)
        return;
    Forget(FHandle);
    ::close(FHandle);
    FHandle = -1;
}
