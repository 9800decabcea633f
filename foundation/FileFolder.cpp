/*
 * Reads, checks, extends and writes the archive. Open fills the directory, and each entry has a
 * stream at the same index of a parallel array, filled from the file when first asked for.
 * EntryStream, LoadFile and LoadAll go through LoadChecked, which reads the bytes and compares
 * them with an expected digest where there is one. Save needs every stream in memory, since it
 * rebuilds sizes, offsets and the whole file image from them.
 */
#include "foundation/FileFolder.h"

#include "foundation/Digest.h"
#include "foundation/Files.h"
#include "foundation/QorException.h"

#include <cstdio>
#include <cstring>
#include <limits>
#include <sys/types.h>

namespace {

const char* const ErrHeaderSize = "Cannot open FileFolder (wrong file size)";
const char* const ErrLabel = "Cannot open FileFolder (broked label)";
const char* const ErrVersion = "Cannot open FileFolder (wrong version)";
const char* const ErrSizing = "Cannot open FileFolder (wrong sizing)";
const char* const ErrDirSize = "Cannot open Dir (wrong size)";
const char* const ErrLoadName = "Cannot load file (wrong file name)";
const char* const ErrLoadSize = "Cannot load file (wrong file size)";
const char* const ErrDuplicate = "Cannot add file (dublicate)";
const char* const ErrTooManyFiles = "Cannot add file (too many files)";
const char* const ErrFileTooLarge = "Cannot add file (too large)";
const char* const ErrFolderTooLarge = "Cannot save FileFolder (too large)";

// Offsets of the fields of a directory record.
constexpr size_t RecName = 1;
constexpr size_t RecOffset = 36;
constexpr size_t RecSize = 40;
constexpr size_t RecKind = 44;

// The file's fields are put together byte by byte, so they read the same on a machine of either
// byte order and need no alignment in the buffer.
uint16_t Get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

uint32_t Get32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

void Put16(uint8_t* p, uint16_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

void Put32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// Lets the file close on every way out, a throw included; unique_ptr does not call it for the null
// of a failed fopen.
struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// Opens the archive's file for reading; a file that cannot be opened is the
// caller's error.
FilePtr OpenForReading(const std::string& fileName)
{
    FilePtr f(std::fopen(fileName.c_str(), "rb"));
    if (!f)
        throw StandardException("Cannot open file " + fileName);
    return f;
}

} // namespace

TDamagedEntry::TDamagedEntry(const std::string& fileName, const std::string& entry)
    : StandardException("The file " + fileName + " is damaged: its part " + entry +
                        " does not hold what was written there."),
      FileName(fileName), Entry(entry)
{
}

TFileFolder::TFileFolder(std::string fileName) : m_fileName(std::move(fileName)) {}

TFileFolder::~TFileFolder() = default;

TFileFolder TFileFolder::CreateNew(const std::string& fileName)
{
    return TFileFolder(fileName);
}

TFileFolder TFileFolder::Create(const std::string& fileName)
{
    TFileFolder folder(fileName);
    folder.Open();
    return folder;
}

// Sets the state of an empty archive, whose count 0 and check 0xFFFF pass the test in Open. The
// file name, the error text, the damage handler and the retired streams are left alone.
void TFileFolder::Clear()
{
    m_label = FolderLabel;
    m_version = FolderVersion;
    m_count = 0;
    m_countCheck = 0xFFFF;
    m_dataStart = HeaderSize;
    m_dir.clear();
    m_files.clear();
    m_index.clear();
    m_checked.clear();
    m_digests.clear();
}

void TFileFolder::Reopen()
{
    // Moving the pointers leaves the entries where they are on the heap, so stream addresses given
    // out earlier stay good. Clear must come after this, and before Open, which appends to the
    // arrays.
    for (auto& file : m_files)
        m_retired.push_back(std::move(file));
    Clear();
    m_openError.clear();
    Open();
}

void TFileFolder::ExpectDigests(const std::unordered_map<std::string, uint64_t>& digests)
{
    // Earlier expectations are dropped as a whole. Names the archive lacks are skipped, and of two
    // entries with one name the first alone gets the digest.
    m_checked.assign(m_dir.size(), 0);
    m_digests.assign(m_dir.size(), 0);
    for (const auto& [name, digest] : digests) {
        const int index = IndexOf(name);
        if (index >= 0) {
            m_checked[static_cast<size_t>(index)] = 1;
            m_digests[static_cast<size_t>(index)] = digest;
        }
    }
}

bool TFileFolder::Matches(size_t index) const
{
    // An entry passes unchecked when it was added after ExpectDigests and so lies past the end of
    // m_checked, when no digest names it, or when its bytes did not come from the file.
    if (index >= m_checked.size() || !m_checked[index] || m_files[index]->State != ffLoaded)
        return true;
    const TMemoryStream& stream = m_files[index]->Stream;
    return DigestOf(stream.Memory(), stream.Size()) == m_digests[index];
}

// The handler may Reopen the archive with its entries in another order, so callers must go on with
// the returned index and not the one they passed.
size_t TFileFolder::LoadChecked(size_t index)
{
    LoadIndex(index);
    if (Matches(index))
        return index;
    // A copy, because a Reopen in the handler empties m_dir and a reference would dangle.
    const std::string entry = m_dir[index].Name;
    // The wrong bytes go before the handler runs, so whatever it does, a later request reads the
    // file again and does not find them marked as loaded.
    m_files[index]->Stream.Clear();
    m_files[index]->State = ffOnDisk;
    if (OnDamagedEntry && OnDamagedEntry(entry)) {
        const int again = IndexOf(entry);
        if (again >= 0) {
            LoadIndex(static_cast<size_t>(again));
            // Reopen drops the expected digests, so this compares something only when they were
            // set again after it.
            if (Matches(static_cast<size_t>(again)))
                return static_cast<size_t>(again);
            m_files[static_cast<size_t>(again)]->Stream.Clear();
            m_files[static_cast<size_t>(again)]->State = ffOnDisk;
        }
    }
    throw TDamagedEntry(m_fileName, entry);
}

void TFileFolder::Open()
{
    // Stands outside the try: a file that cannot be opened is thrown to the caller, while bad
    // contents end up in m_openError.
    FilePtr f = OpenForReading(m_fileName);
    try {
        uint8_t header[HeaderSize];
        if (std::fread(header, 1, HeaderSize, f.get()) != HeaderSize)
            throw StandardException(ErrHeaderSize);
        m_label = Get16(header);
        m_version = Get16(header + 2);
        m_count = Get16(header + 4);
        m_countCheck = Get16(header + 6);
        if (m_label != FolderLabel)
            throw StandardException(ErrLabel);
        if (m_version > FolderVersion)
            throw StandardException(ErrVersion);
        // The complement is computed as an int and must be cut back to 16 bits. For 3 entries the
        // check is 0xFFFC, whose complement is 0xFFFF0003 as an int and 3 after the cast.
        if (m_count != static_cast<uint16_t>(~m_countCheck))
            throw StandardException(ErrSizing);

        const size_t count = m_count;
        // The count has 16 bits, so a false one costs at most 65535 x 48 bytes, about 3 MB, before
        // the short read is noticed.
        std::vector<uint8_t> records(count * TDirEntry::RecordSize);
        if (std::fread(records.data(), 1, records.size(), f.get()) != records.size())
            throw StandardException(ErrDirSize);
        m_dir.reserve(count);
        m_files.reserve(count);
        for (size_t i = 0; i < count; ++i) {
            const uint8_t* rec = records.data() + i * TDirEntry::RecordSize;
            TDirEntry entry;
            // The name field holds 32 characters whatever the length byte says.
            size_t len = rec[0] < TDirEntry::MaxName ? rec[0] : TDirEntry::MaxName;
            entry.Name.assign(reinterpret_cast<const char*>(rec + RecName), len);
            entry.Offset = Get32(rec + RecOffset);
            entry.Size = Get32(rec + RecSize);
            entry.Kind = Get16(rec + RecKind);
            std::memcpy(entry.Record.data(), rec, TDirEntry::RecordSize);
            AddEntry(std::move(entry), ffOnDisk);
        }
        m_dataStart = static_cast<uint32_t>(HeaderSize + count * TDirEntry::RecordSize);
    } catch (const std::exception& e) {
        // A bad archive opens without entries, so every lookup finds nothing.
        Clear();
        m_openError = e.what();
    }
}


// Grows m_dir and m_files together to keep them parallel. emplace leaves an existing key alone, so
// a repeated name still leads to its first entry. m_count is the caller's business: Open has read
// it already, AddFile raises it itself.
void TFileFolder::AddEntry(TDirEntry entry, TFolderFileState state)
{
    int index = static_cast<int>(m_dir.size());
    m_index.emplace(AsciiLower(entry.Name), index);
    m_dir.push_back(std::move(entry));
    auto file = std::make_unique<TMemFile>();
    file->State = state;
    m_files.push_back(std::move(file));
}

int TFileFolder::IndexOf(const std::string& name) const
{
    auto it = m_index.find(AsciiLower(name));
    return it == m_index.end() ? -1 : it->second;
}

void TFileFolder::LoadFile(const std::string& name)
{
    int index = IndexOf(name);
    if (index < 0)
        throw StandardException(ErrLoadName);
    LoadChecked(static_cast<size_t>(index));
}

// Reads without the digest check, opening the file anew for each call. An entry already loaded is
// read again, which discards changes made to its stream in place.
void TFileFolder::LoadIndex(size_t index)
{
    const TDirEntry& entry = m_dir[index];
    TMemFile& file = *m_files[index];
    if (file.State == ffAdded) {
        // Its bytes exist only in memory: reading the file would lose them.
        file.Stream.Seek(0);
        return;
    }
    file.Stream.Clear();

    FilePtr f = OpenForReading(m_fileName);
    // Check the entry against the file's size before allocating anything.
    if (fseeko(f.get(), 0, SEEK_END) != 0)
        throw StandardException("Cannot read file " + m_fileName);
    off_t fileSize = ftello(f.get());
    if (fileSize < 0)
        throw StandardException("Cannot read file " + m_fileName);
    // Summed in 64 bits: in 32, an offset of 0xFFFFFFF0 and a size of 0x20 would wrap to 0x10 and
    // pass the test below.
    uint64_t start = static_cast<uint64_t>(m_dataStart) + entry.Offset;
    if (start + entry.Size > static_cast<uint64_t>(fileSize))
        throw StandardException(ErrLoadSize);
    if (fseeko(f.get(), static_cast<off_t>(start), SEEK_SET) != 0)
        throw StandardException("Cannot read file " + m_fileName);

    file.Stream.SetSize(entry.Size);
    if (std::fread(file.Stream.Memory(), 1, entry.Size, f.get()) != entry.Size) {
        file.Stream.Clear();
        throw StandardException(ErrLoadSize);
    }
    file.Stream.Seek(0);
    // Set last, so an entry read for the first time counts as loaded only when all its bytes have
    // arrived.
    file.State = ffLoaded;
}

TMemoryStream* TFileFolder::EntryStream(const std::string& name)
{
    int index = IndexOf(name);
    if (index < 0)
        return nullptr;
    // The reference below is taken after this, by the new index. A loaded or added entry is served
    // from memory, and all callers share its one stream and position.
    if (Files(index).State == ffOnDisk)
        index = static_cast<int>(LoadChecked(static_cast<size_t>(index)));
    TMemFile& file = Files(index);
    file.Stream.Seek(0);
    return &file.Stream;
}

void TFileFolder::LoadAll()
{
    // By index: a foreign archive may hold two entries of one name.
    for (size_t i = 0; i < m_dir.size(); ++i)
        if (m_files[i]->State == ffOnDisk)
            LoadChecked(i);
}

void TFileFolder::UpdateOffsets()
{
    m_dataStart = static_cast<uint32_t>(HeaderSize + m_dir.size() * TDirEntry::RecordSize);
    // Sizes 10, 20 and 5 give offsets 0, 10 and 30. The 32-bit sum relies on Save having checked
    // the total first.
    uint32_t offset = 0;
    for (TDirEntry& entry : m_dir) {
        entry.Offset = offset;
        offset += entry.Size;
    }
}

void TFileFolder::AddFile(const std::string& name, uint16_t kind, const TMemoryStream& stream)
{
    // Cut before the search, so two long names with the same first 32 characters count as
    // duplicates. All the checks come before the first change.
    std::string stored = name.substr(0, TDirEntry::MaxName);
    if (IndexOf(stored) >= 0)
        throw StandardException(ErrDuplicate);
    if (m_count == std::numeric_limits<uint16_t>::max())
        throw StandardException(ErrTooManyFiles);
    if (stream.Size() > std::numeric_limits<uint32_t>::max())
        throw StandardException(ErrFileTooLarge);

    TDirEntry entry;
    entry.Name = std::move(stored);
    entry.Kind = kind;
    entry.Size = static_cast<uint32_t>(stream.Size());
    AddEntry(std::move(entry), ffAdded);
    m_files.back()->Stream = TMemoryStream(stream.Bytes());
    ++m_count;
    // Must follow each change of the count, or Open would refuse the saved file.
    m_countCheck = static_cast<uint16_t>(~m_count);
}

void TFileFolder::Save()
{
    // An entry still on disk has an empty stream and would be written with size 0. A damaged entry
    // throws here, before anything is written.
    LoadAll();
    // The directory describes the bytes that are written, also of a stream a
    // caller changed in place.
    uint64_t dataSize = 0;
    for (const auto& file : m_files)
        dataSize += file->Stream.Size();
    if (dataSize > std::numeric_limits<uint32_t>::max())
        throw StandardException(ErrFolderTooLarge);
    // The sizes must be right before UpdateOffsets adds them up.
    for (size_t i = 0; i < m_dir.size(); ++i)
        m_dir[i].Size = static_cast<uint32_t>(m_files[i]->Stream.Size());
    UpdateOffsets();

    std::vector<uint8_t> out(m_dataStart + dataSize);
    uint8_t* p = out.data();
    Put16(p, m_label);
    Put16(p + 2, m_version);
    Put16(p + 4, m_count);
    Put16(p + 6, m_countCheck);
    p += HeaderSize;
    for (const TDirEntry& entry : m_dir) {
        // The old record goes down first and the fields over it; the other way round it would undo
        // them. An added entry starts from zeros.
        std::memcpy(p, entry.Record.data(), TDirEntry::RecordSize);
        size_t len = entry.Name.size() < TDirEntry::MaxName ? entry.Name.size() : TDirEntry::MaxName;
        p[0] = static_cast<uint8_t>(len);
        std::memcpy(p + RecName, entry.Name.data(), len);
        Put32(p + RecOffset, entry.Offset);
        Put32(p + RecSize, entry.Size);
        Put16(p + RecKind, entry.Kind);
        p += TDirEntry::RecordSize;
    }
    // Written in directory order without gaps, just as UpdateOffsets counted, so each entry lands
    // at its offset.
    for (const auto& file : m_files) {
        file->Stream.Seek(0);
        if (file->Stream.Size())
            std::memcpy(p, file->Stream.Memory(), file->Stream.Size());
        p += file->Stream.Size();
    }
    WriteFileAtomic(m_fileName, out.data(), out.size());
}
