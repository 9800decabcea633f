#pragma once
// Files and paths of the program folder.
//
// The game names its files with backslashes ("temp\game.zxc",
// "saves\QuickSave.sav"); MapPath is the one place that turns them into paths
// of this system. Files the game writes are written to a temporary name beside
// the target and renamed over it, so a failed write never leaves half a file.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// "temp\game.zxc" -> "temp/game.zxc".
std::string MapPath(const std::string& gamePath);

// folder + name with the name's backslashes mapped; folder may end in '/' or
// '\' or neither.
std::string JoinPath(const std::string& folder, const std::string& name);

// The existing entry of folder whose name equals name ignoring ASCII case (the
// exact name is preferred); nothing when there is none.
std::optional<std::string> FindFileIgnoringCase(const std::string& folder, const std::string& name);

bool FileExists(const std::string& path);

// Reads a whole file; throws StandardException when it cannot be read or is
// larger than maxSize bytes.
std::vector<uint8_t> ReadWholeFile(const std::string& path, size_t maxSize = SIZE_MAX);

// Writes the bytes to path + ".tmp", syncs it, renames it over path and syncs
// the folder, so that after a crash or a power loss the file holds either the
// old or the new content whole. Throws StandardException naming the file and
// the system's reason when a step fails (the old file then stays as it was and
// the temporary file is removed).
void WriteFileAtomic(const std::string& path, const void* data, size_t size);
void WriteFileAtomic(const std::string& path, const std::string& text);

// The steps of WriteFileAtomic in their order (Write once per chunk).
enum class TWriteStep { Create, Write, Sync, Close, Rename, SyncFolder };
// Called before every step of every WriteFileAtomic with the path the step
// works on; tests use it to stop the process at a chosen step. nullptr
// removes it.
using TWriteStepHook = void (*)(TWriteStep step, const std::string& path);
void SetWriteStepHook(TWriteStepHook hook);

// Removes the temporary file a write of path interrupted by a crash left.
void RemoveLeftoverTemporaryFile(const std::string& path);
// The same for every file of folder whose name ends in extension (".sav").
void RemoveLeftoverTemporaryFiles(const std::string& folder, const std::string& extension);

// ASCII-only case helpers used for names of entries and files.
std::string AsciiLower(std::string text);
std::string AsciiUpper(std::string text);
bool SameTextAscii(std::string_view a, std::string_view b);
