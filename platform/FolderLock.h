#pragma once
// One running game per data folder: a lock on a file in the folder, held for
// as long as its owner lives. The system drops it when the process ends in
// any way, so a crash never leaves the folder locked.
#include <string>

class TFolderLock {
public:
    enum class TResult {
        Taken,  // this process holds the folder now
        Busy,   // another process holds it
        Failed, // no lock could be made (a folder the user cannot write)
    };

    TFolderLock() = default;
    ~TFolderLock();
    TFolderLock(const TFolderLock&) = delete;
    TFolderLock& operator=(const TFolderLock&) = delete;

    // Takes the lock of Folder through its file FileName, made when missing
    // (and the folder with it); a file that exists is neither written nor
    // truncated. Never waits.
    TResult Take(const std::string& folder, const std::string& fileName);
    void Release();
    bool Held() const { return FHandle >= 0; }

private:
    int FHandle = -1;
};
