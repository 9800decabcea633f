#pragma once
// One running game per data folder: a lock on a file in the folder, held for
// as long as its owner lives. The system drops it when the process ends in
// any way, so a crash never leaves the folder locked. A process the game
// forks (the message box of the SDL display runs in one) never holds it: the
// lock goes when the game goes, whatever its children do.
#include <string>

class TFolderLock {
public:
    enum class TResult {
        Taken,  // this process holds the folder now
        Busy,   // another process holds it
        Failed, // no lock could be made: ErrorText says why
    };

    TFolderLock() = default;
    ~TFolderLock();
    TFolderLock(const TFolderLock&) = delete;
    TFolderLock& operator=(const TFolderLock&) = delete;

    // Takes the lock of Folder through its file FileName, made when missing
    // (and the folder with it); a file that exists is neither written nor
    // truncated. A lock file the user may only read (another user's, in a
    // folder shared with a group) and a folder in its place lock as well as
    // a file of the user's own. Never waits.
    TResult Take(const std::string& folder, const std::string& fileName);
    void Release();
    bool Held() const { return FHandle >= 0; }
    // Why the last Take failed: the lock file's path and the system's reason.
    const std::string& ErrorText() const { return FErrorText; }

private:
    int FHandle = -1;
    std::string FErrorText;
};
