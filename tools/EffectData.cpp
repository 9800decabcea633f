/*
 * Turns a list of variants into effect files by filling the placeholders of shared source texts.
 * Each list line becomes a record of file, source and values; the source is read from the effects
 * folder, expanded and checked before its bytes are used. The same expansion serves the generator,
 * which writes every variant, and the lookup of a single effect's bytes, so both give identical
 * content. Problems are reported as exceptions naming the list line or the effect.
 */
#include "tools/EffectData.h"

#include "tools/DataGen.h"

#include "foundation/Files.h"
#include "foundation/QorException.h"
#include "foundation/QorParser.h"

#include <algorithm>

#ifndef QOR_DATA_FOLDER
// Without a definition from the build, the folder is relative to the current working directory.
#define QOR_DATA_FOLDER "data"
#endif

std::vector<TEffectVariant> ParseEffectVariants(const std::string& text)
{
    std::vector<TEffectVariant> variants;
    for (const TListLine& line : ListLines(text)) {
        // This always throws, so the code after each call can rely on the condition it checked.
        const auto bad = [&](const std::string& why) {
            throw StandardException("effects/variants.txt line " + std::to_string(line.Number) + ": " + why);
        };
        TEffectVariant v;
        // Words[0] exists because ListLines drops lines without words.
        v.File = line.Words[0];
        if (line.Words.size() < 2)
            bad("\"" + v.File + "\" needs a source");
        v.Source = line.Words[1];
        for (size_t i = 2; i < line.Words.size(); ++i) {
            const std::string& word = line.Words[i];
            const size_t eq = word.find('=');
            // Only the first "=" splits: "a=b=c" gives the name "a" and the value "b=c". "who=" is
            // accepted with an empty value, while "=x" is refused for lack of a name.
            if (eq == 0 || eq == std::string::npos)
                bad("\"" + word + "\" is not name=value");
            v.Values.emplace_back(word.substr(0, eq), word.substr(eq + 1));
        }
        variants.push_back(v);
    }
    return variants;
}

std::string ExpandEffectVariant(const std::string& source, const TEffectVariant& variant)
{
    const auto bad = [&](const std::string& why) {
        throw StandardException("The effect \"" + variant.File + "\" (from \"" + variant.Source + "\"): " + why);
    };
    // Tracks use by position, not by name. The search below finds the first match only, so a name
    // given twice leaves its second entry unmarked and the variant is refused.
    std::vector<bool> used(variant.Values.size(), false);
    std::string out;
    for (size_t at = 0; at < source.size();) {
        const size_t open = source.find("${", at);
        if (open == std::string::npos) {
            out.append(source, at, std::string::npos);
            break;
        }
        out.append(source, at, open - at);
        const size_t close = source.find('}', open);
        if (close == std::string::npos)
            bad("a \"${\" without its \"}\"");
        // For "x${a}y", open is 1 and close is 4, so the name is the one character at 3 and
        // scanning resumes at 5.
        const std::string name = source.substr(open + 2, close - open - 2);
        const auto it = std::find_if(variant.Values.begin(), variant.Values.end(),
                                     [&](const auto& value) { return value.first == name; });
        if (it == variant.Values.end())
            bad("the source's ${" + name + "} is given no value");
        used[size_t(it - variant.Values.begin())] = true;
        // The value goes straight to the output and is not scanned again, so a "${" inside a value
        // stays as literal text.
        out += it->second;
        at = close + 1;
    }
    for (size_t i = 0; i < used.size(); ++i)
        if (!used[i])
            bad("the source has no ${" + variant.Values[i].first + "}");
    // WithCrLf leaves correct text alone, so a difference means a lone CR or LF, whether it came
    // from the source or a value.
    if (WithCrLf(out) != out)
        bad("its lines do not end with CR LF");
    // The parser serves only as a check; the expanded text itself is returned, keeping the
    // source's layout.
    TQorParser doc;
    try {
        doc.LoadFromString(out);
    } catch (const std::exception& e) {
        bad(std::string("not well-formed XML: ") + e.what());
    }
    if (!doc.FindTag("ParticleEffect"))
        bad("no element ParticleEffect");
    return out;
}

std::string SampleDataFolder() { return QOR_DATA_FOLDER; }

std::string SampleEffectSourceFolder() { return JoinPath(SampleDataFolder(), "effects"); }

namespace {

std::string ReadText(const std::string& path)
{
    const std::vector<uint8_t> bytes = ReadWholeFile(path);
    return std::string(bytes.begin(), bytes.end());
}

std::string ExpandSample(const TEffectVariant& v)
{
    const std::string path = JoinPath(SampleEffectSourceFolder(), v.Source);
    if (!FileExists(path))
        throw StandardException("effects/variants.txt: \"" + v.File + "\" names the missing source \"" + v.Source +
                                "\"");
    return ExpandEffectVariant(ReadText(path), v);
}

} // namespace

std::vector<TEffectVariant> SampleEffectVariants()
{
    const std::string list = JoinPath(SampleEffectSourceFolder(), "variants.txt");
    return FileExists(list) ? ParseEffectVariants(ReadText(list)) : std::vector<TEffectVariant>();
}

std::vector<uint8_t> SampleEffectBytes(const std::string& file)
{
    // The variants are searched first, so a listed name wins over a file of the same name in the
    // data folder. The comparison is case-sensitive, and the list is read again on each call.
    for (const TEffectVariant& v : SampleEffectVariants())
        if (v.File == file) {
            const std::string text = ExpandSample(v);
            return std::vector<uint8_t>(text.begin(), text.end());
        }
    const std::string path = JoinPath(SampleDataFolder(), file);
    if (!FileExists(path))
        throw StandardException("The sample data has no effect \"" + file + "\"");
    return ReadWholeFile(path);
}

void WriteEffectVariants(const TDataOutput& out)
{
    for (const TEffectVariant& v : SampleEffectVariants()) {
        const std::string text = ExpandSample(v);
        // Written as bytes because the expansion has already ensured CR LF, so the file equals
        // what SampleEffectBytes returns.
        out.WriteBytes(v.File, std::vector<uint8_t>(text.begin(), text.end()));
    }
}

QOR_DATA_GENERATOR(Effects, 20)
{
    WriteEffectVariants(out);
}
