#pragma once
// A growable block of bytes with a read/write position: what the data files,
// the archive entries and the pictures travel in.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class TMemoryStream {
public:
    TMemoryStream() = default;
    explicit TMemoryStream(std::vector<uint8_t> bytes) : m_data(std::move(bytes)) {}
    explicit TMemoryStream(std::string_view bytes) : m_data(bytes.begin(), bytes.end()) {}

    size_t Size() const { return m_data.size(); }
    size_t Position() const { return m_pos; }
    // Positions past the end are clamped to the end.
    void Seek(size_t pos) { m_pos = pos < m_data.size() ? pos : m_data.size(); }
    void SetSize(size_t size);
    void Clear();

    // Reads up to count bytes at the position; returns the number read.
    size_t Read(void* dst, size_t count);
    // Writes at the position, growing the stream as needed.
    void Write(const void* src, size_t count);
    void WriteText(std::string_view text) { Write(text.data(), text.size()); }

    uint8_t* Memory() { return m_data.data(); }
    const uint8_t* Memory() const { return m_data.data(); }
    const std::vector<uint8_t>& Bytes() const { return m_data; }
    std::vector<uint8_t>& Bytes() { return m_data; }
    std::string_view View() const { return {reinterpret_cast<const char*>(m_data.data()), m_data.size()}; }

    // Whole-file helpers; SaveToFile writes atomically (temporary name, then
    // rename). Both throw StandardException on failure.
    void LoadFromFile(const std::string& path, size_t maxSize = SIZE_MAX);
    void SaveToFile(const std::string& path) const;

private:
    std::vector<uint8_t> m_data;
    size_t m_pos = 0;
};
