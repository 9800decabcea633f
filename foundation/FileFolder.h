#pragma once
// The resource archive ("file folder"): one file that holds every piece of game
// data as named entries.
//
// Layout (little-endian, unsigned):
//   0  Label 12345 (2 bytes)    2  Version 0 (2)
//   4  Count (2)                6  CountCheck = ~Count (2)
//   8  directory: Count records of 48 bytes
//      0 name length (0..32), 1 name (32 bytes), 33 padding (3),
//      36 Offset (4), 40 Size (4), 44 Kind (2), 46 padding (2)
//   8 + 48 x Count: data area; an entry's bytes start at data area + Offset.
//
// Opening reads only the header and the directory; an entry's bytes are read
// into its memory stream on demand (LoadFile). Names are compared ignoring the
// case of ASCII letters. The archive keeps no file open between calls.
#include "foundation/MemoryStream.h"
#include "foundation/QorException.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

enum TFolderFileState : uint8_t {
    ffLoaded = 0, // the entry's bytes were read from the file into its stream
    ffOnDisk = 1, // the entry is in the file and its stream is still empty
    ffAdded = 2,  // the entry was added from memory and exists only there
};

// One directory record.
struct TDirEntry {
    static constexpr size_t MaxName = 32;
    static constexpr size_t RecordSize = 48;

    std::string Name; // at most MaxName characters
    uint32_t Offset = 0; // from the start of the data area
    uint32_t Size = 0;
    uint16_t Kind = 0; // chosen by the writer, never interpreted here
    // The record as read from the file (bytes after the name and the padding
    // included); Save writes these bytes back with the fields above put in.
    std::array<uint8_t, RecordSize> Record{};
};
using TDir = std::vector<TDirEntry>;

// One entry's bytes. The stream is owned by the archive and keeps its address
// for the archive's lifetime; callers use it in place after Seek(0).
struct TMemFile {
    TMemoryStream Stream;
    TFolderFileState State = ffOnDisk;
};

// An entry whose bytes read from the archive's file are not those its maker
// wrote there. what() is "The file " + FileName + " is damaged: its part " +
// Entry + " does not hold what was written there.".
class TDamagedEntry : public StandardException {
public:
    TDamagedEntry(const std::string& fileName, const std::string& entry);
    std::string FileName;
    std::string Entry;
};

class TFileFolder {
public:
    static constexpr uint16_t FolderLabel = 12345;
    static constexpr uint16_t FolderVersion = 0;
    static constexpr size_t HeaderSize = 8;

    // Opens an existing archive: reads and checks its header and directory;
    // every entry starts in state ffOnDisk with an empty stream. A file that
    // fails the checks gives an archive without entries (still bound to
    // fileName). A file that cannot be opened at all throws StandardException.
    static TFileFolder Create(const std::string& fileName);
    // A new empty archive bound to fileName; nothing is written until Save.
    static TFileFolder CreateNew(const std::string& fileName);

    TFileFolder(TFileFolder&&) noexcept = default;
    TFileFolder& operator=(TFileFolder&&) noexcept = default;
    TFileFolder(const TFileFolder&) = delete;
    TFileFolder& operator=(const TFileFolder&) = delete;
    ~TFileFolder();

    // Index of the first entry whose name equals name ignoring ASCII case; -1
    // when there is none.
    int IndexOf(const std::string& name) const;

    // Reads the entry's bytes from the file into its stream (position 0
    // afterwards), whatever its state; an ffAdded entry keeps its bytes and is
    // only rewound. Throws StandardException "Cannot load file (wrong file
    // name)" for an unknown name and "Cannot load file (wrong file size)" when
    // the entry runs past the end of the file (its stream is then empty); file
    // errors pass as StandardException. The archive stays usable.
    void LoadFile(const std::string& name);
    // The entry's stream, read from the file first when it is still on disk,
    // at position 0; null when the archive has no entry of that name. Errors
    // of LoadFile pass.
    TMemoryStream* EntryStream(const std::string& name);
    // Loads every entry still in state ffOnDisk, in directory order (each by
    // its place, also where two entries of a foreign file share a name).
    void LoadAll();

    // The digests (DigestOf, foundation/Digest.h) that the entries' bytes must
    // have, by entry name: from now on every entry read from the file is
    // checked against its own (an entry the map does not name is not). An
    // entry that does not match is handed by name to OnDamagedEntry, which
    // may make the archive's file again, Reopen it and return true: the
    // entry is then read once more. Without a handler, when it returns false,
    // or when the entry read again does not match either, the read throws
    // TDamagedEntry and the entry stays unread.
    void ExpectDigests(const std::unordered_map<std::string, uint64_t>& digests);
    std::function<bool(const std::string& entry)> OnDamagedEntry;
    // Reads the header and directory again from the file, after it was made
    // anew; every entry is then on disk, and no digest is expected. Streams
    // handed out before keep their bytes and addresses.
    void Reopen();
    // DataStart := 8 + 48 x Count; each Offset := the sum of the Sizes before it.
    void UpdateOffsets();

    // Appends an entry named by the first 32 characters of name holding a copy
    // of the whole of stream (whatever its position, which is left as it was),
    // in state ffAdded; offsets are set by Save. Throws StandardException
    // "Cannot add file (dublicate)" when an entry of that stored name exists
    // (ignoring ASCII case), "Cannot add file (too many files)" at 65535
    // entries and "Cannot add file (too large)" for 4 GiB or more; nothing
    // changes then.
    void AddFile(const std::string& name, uint16_t kind, const TMemoryStream& stream);

    // Writes the whole archive to FileName: every entry is loaded first (the
    // archive may be written over its own file), offsets are rebuilt, and the
    // file is written to a temporary name beside it and renamed over it, so a
    // failed save leaves the old file as it was. Each Size becomes the size of
    // the entry's stream as written. Entry states do not change. Throws
    // StandardException on a file error, or "Cannot save FileFolder (too
    // large)" when the data would pass 4 GiB.
    void Save();

    const std::string& FileName() const { return m_fileName; }
    uint32_t DataStart() const { return m_dataStart; }
    uint16_t Label() const { return m_label; }
    uint16_t Version() const { return m_version; }
    uint16_t Count() const { return m_count; }
    uint16_t CountCheck() const { return m_countCheck; }
    // The fixed text of the check that failed when the archive was opened
    // ("Cannot open FileFolder (broked label)", ...); empty when its header
    // and directory were read whole.
    const std::string& OpenError() const { return m_openError; }

    // Directory record and entry of index 0 .. Count - 1 (std::out_of_range
    // otherwise); both arrays are parallel.
    const TDirEntry& Dir(int index) const { return m_dir.at(static_cast<size_t>(index)); }
    const TDir& Dir() const { return m_dir; }
    TMemFile& Files(int index) { return *m_files.at(static_cast<size_t>(index)); }
    const TMemFile& Files(int index) const { return *m_files.at(static_cast<size_t>(index)); }

private:
    explicit TFileFolder(std::string fileName);
    void Open();
    void LoadIndex(size_t index);
    // LoadIndex, then the digest check; the index of the entry afterwards
    // (the file may have been made again).
    size_t LoadChecked(size_t index);
    bool Matches(size_t index) const;
    void Clear();
    void AddEntry(TDirEntry entry, TFolderFileState state);

    std::string m_fileName;
    std::string m_openError;
    uint32_t m_dataStart = HeaderSize;
    uint16_t m_label = FolderLabel;
    uint16_t m_version = FolderVersion;
    uint16_t m_count = 0;
    uint16_t m_countCheck = 0xFFFF;
    TDir m_dir;
    std::vector<std::unique_ptr<TMemFile>> m_files;
    // Lower-cased name -> index of the first entry of that name.
    std::unordered_map<std::string, int> m_index;
    // Parallel to m_dir: whether each entry has a digest to match, and which.
    std::vector<uint8_t> m_checked;
    std::vector<uint64_t> m_digests;
    // The entries of the file as it was before a Reopen, whose streams may
    // still be in use.
    std::vector<std::unique_ptr<TMemFile>> m_retired;
};
