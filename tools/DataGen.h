#pragma once
// The sample-data builder's frame: every topic (board, fonts, pictures,
// sounds ...) is one generator unit of tools/ that writes its files through a
// TDataOutput and registers itself with
//
//     QOR_DATA_GENERATOR(Board, 10)
//     {
//         out.WriteText("FishCombinations.dat", text);
//     }
//
// Generators run in ascending order (then by name), so one that reads what
// another wrote gives itself a larger order number. Files are named as the
// game names them in its archive; a name may hold folders ("lng\en.li").
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

struct TPngImage;

class TDataOutput {
public:
    explicit TDataOutput(std::string folder);

    const std::string& Folder() const { return m_folder; }
    // Path of a file of the output folder (backslashes mapped, folders made).
    std::string PathOf(const std::string& name) const;

    // Every write refuses a name written before (ignoring case): throws
    // StandardException.
    void WriteBytes(const std::string& name, const std::vector<uint8_t>& bytes) const;
    // Text with every line ending turned into CR LF.
    void WriteText(const std::string& name, std::string_view text) const;
    // A picture encoded as PNG at the smallest size.
    void WritePicture(const std::string& name, const TPngImage& image) const;
    // Names written so far, in order.
    const std::vector<std::string>& Written() const { return m_written; }

private:
    void Claim(const std::string& name) const;

    std::string m_folder;
    mutable std::vector<std::string> m_written;
};

// The text with every LF, CR LF or lone CR turned into CR LF.
std::string WithCrLf(std::string_view text);

// The lines of a builder's list file (variants.txt): each line's words, with
// its line number from 1; "#" starts a comment, lines without words are left
// out.
struct TListLine {
    int Number = 0;
    std::vector<std::string> Words;
};
std::vector<TListLine> ListLines(const std::string& text);

struct TDataGenerator {
    std::string Name;
    int Order = 0;
    std::function<void(const TDataOutput&)> Generate;
};

// Every registered generator, sorted by order and name.
std::vector<TDataGenerator> DataGenerators();
// Runs every generator into folder; returns the number of files written.
size_t RunDataGenerators(const std::string& folder);

struct TDataGeneratorRegistration {
    TDataGeneratorRegistration(const char* name, int order, void (*generate)(const TDataOutput&));
};

#define QOR_DATA_GENERATOR(name, order)                                                          \
    static void QorGenerate##name(const TDataOutput& out);                                       \
    static const TDataGeneratorRegistration QorGeneratorRegistration##name(#name, order,         \
                                                                           &QorGenerate##name); \
    static void QorGenerate##name(const TDataOutput& out)
