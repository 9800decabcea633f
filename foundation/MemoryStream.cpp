/*
 * Moves bytes between memory, a growable buffer and files, with one position shared by reads and
 * writes.
 */
#include "foundation/MemoryStream.h"

#include "foundation/Files.h"

#include <cstring>

void TMemoryStream::SetSize(size_t size)
{
    m_data.resize(size);
    if (m_pos > size)
        m_pos = size;
}

void TMemoryStream::Clear()
{
    m_data.clear();
    m_pos = 0;
}

size_t TMemoryStream::Read(void* dst, size_t count)
{
    // Bytes() lets callers shrink the buffer behind the position, so a position past the end reads
    // nothing instead of wrapping the subtraction.
    size_t n = m_pos < m_data.size() ? m_data.size() - m_pos : 0;
    if (count < n)
        n = count;
    if (n)
        std::memcpy(dst, m_data.data() + m_pos, n);
    m_pos += n;
    return n;
}

void TMemoryStream::Write(const void* src, size_t count)
{
    if (!count)
        return;
    if (m_pos + count > m_data.size())
        m_data.resize(m_pos + count);
    std::memcpy(m_data.data() + m_pos, src, count);
    m_pos += count;
}

void TMemoryStream::LoadFromFile(const std::string& path, size_t maxSize)
{
    // If the read throws, the old bytes and position remain.
    m_data = ReadWholeFile(path, maxSize);
    m_pos = 0;
}

void TMemoryStream::SaveToFile(const std::string& path) const
{
    WriteFileAtomic(path, m_data.data(), m_data.size());
}
