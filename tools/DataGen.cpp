/*
 * Gathers generator functions in a process-wide list while static objects are being constructed,
 * then runs them in sorted order against one shared output object. That object resolves names to
 * paths, refuses a name used twice and remembers what it wrote. The registry has to be complete
 * before the run, which holds because registrations are static objects. The text helpers at the
 * end normalise line ends and split list files into words for the generators.
 */
#include "tools/DataGen.h"

#include "foundation/Files.h"
#include "foundation/QorException.h"
#include "graphics/Codecs.h"

#include <algorithm>
#include <filesystem>
#include <sstream>

namespace {

// The vector is a function-local static because registrations in other units run in an unspecified
// order; the first call constructs it, whichever unit comes first.
std::vector<TDataGenerator>& Registry()
{
    static std::vector<TDataGenerator> generators;
    return generators;
}

} // namespace

TDataGeneratorRegistration::TDataGeneratorRegistration(const char* name, int order,
                                                       void (*generate)(const TDataOutput&))
{
    Registry().push_back({name, order, generate});
}

std::vector<TDataGenerator> DataGenerators()
{
    std::vector<TDataGenerator> list = Registry();
    std::stable_sort(list.begin(), list.end(), [](const TDataGenerator& a, const TDataGenerator& b) {
        // The name breaks ties: Effects and Fonts both have order 20, so Effects runs first
        // wherever the linker placed them.
        return a.Order != b.Order ? a.Order < b.Order : a.Name < b.Name;
    });
    return list;
}

size_t RunDataGenerators(const std::string& folder)
{
    // One output serves the whole run, so Claim also catches a clash between two different
    // generators. An exception ends the run and leaves the files written so far.
    TDataOutput out(folder);
    for (const TDataGenerator& g : DataGenerators())
        g.Generate(out);
    return out.Written().size();
}

TDataOutput::TDataOutput(std::string folder) : m_folder(std::move(folder))
{
    std::filesystem::create_directories(m_folder);
}

std::string TDataOutput::PathOf(const std::string& name) const
{
    const std::string path = JoinPath(m_folder, name);
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    return path;
}

void TDataOutput::WritePicture(const std::string& name, const TPngImage& image) const
{
    std::vector<uint8_t> bytes;
    std::string error;
    if (!EncodePng(image, bytes, error, 9))
        throw StandardException("Cannot encode the picture \"" + name + "\": " + error);
    WriteBytes(name, bytes);
}

// Only checks the name; the callers record it after their write.
void TDataOutput::Claim(const std::string& name) const
{
    // Two generators (or a drawn SVG and a generator) writing one name would
    // silently lose the first file.
    for (const std::string& w : m_written)
        if (SameTextAscii(w, name))
            throw StandardException("The data file \"" + name + "\" is made twice (an SVG of data/art and a "
                                    "generator, or two generators)");
}

void TDataOutput::WriteBytes(const std::string& name, const std::vector<uint8_t>& bytes) const
{
    // The check comes before PathOf, so a refused name creates no folder and replaces no file. The
    // name is recorded last, so a write that throws does not appear in Written().
    Claim(name);
    WriteFileAtomic(PathOf(name), bytes.data(), bytes.size());
    m_written.push_back(name);
}

void TDataOutput::WriteText(const std::string& name, std::string_view text) const
{
    Claim(name);
    const std::string crlf = WithCrLf(text);
    WriteFileAtomic(PathOf(name), crlf.data(), crlf.size());
    m_written.push_back(name);
}

std::string WithCrLf(std::string_view text)
{
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // A CR takes a directly following LF with it, so "a\r\nb\rc" becomes "a\r\nb\r\nc" and
        // text already in CR LF form comes back unchanged. The bound check covers a CR as the last
        // character.
        if (c == '\r') {
            if (i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            out += "\r\n";
        } else if (c == '\n') {
            out += "\r\n";
        } else {
            out += c;
        }
    }
    return out;
}

std::vector<TListLine> ListLines(const std::string& text)
{
    std::vector<TListLine> lines;
    std::istringstream in(text);
    std::string line;
    // Blank and comment lines are counted too, so Number matches what an editor shows. The CR of a
    // CR LF file counts as whitespace and never reaches a word.
    for (int number = 1; std::getline(in, line); ++number) {
        if (const size_t hash = line.find('#'); hash != std::string::npos)
            line.resize(hash);
        std::istringstream words(line);
        TListLine l{number, {}};
        for (std::string word; words >> word;)
            l.Words.push_back(word);
        if (!l.Words.empty())
            lines.push_back(std::move(l));
    }
    return lines;
}
