#pragma once
// Effect files made from one source: data/effects holds sources and the list
// "variants.txt", one line per effect file:
//
//     efHp_1_attack2.xml efHp_attack.xml helper=1 who=Knight level=2 pace=4
//
// The builder writes each listed file as its source with every "${name}"
// replaced by the line's value, and checks that the result is well-formed
// XML with CR LF line ends. The hammer in the hand of each helper at each
// attack level is made so. Effect files of data/ itself are packed as they are.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class TDataOutput;

struct TEffectVariant {
    std::string File;   // the effect file the game loads
    std::string Source; // relative to the effect source folder
    std::vector<std::pair<std::string, std::string>> Values;
};

// The lines of a variants list. Throws StandardException naming the line for
// a line without a source or a word that is not name=value.
std::vector<TEffectVariant> ParseEffectVariants(const std::string& text);
// The source with every ${name} replaced. Throws StandardException naming the
// variant's file for a ${name} the variant does not give, a value the source
// does not use, or a result that is not well-formed XML with CR LF line ends.
std::string ExpandEffectVariant(const std::string& source, const TEffectVariant& variant);

// The folder of the effect sources (data/effects) and of the packed effect
// files (data).
std::string SampleEffectSourceFolder();
std::string SampleDataFolder();
// The variants of data/effects/variants.txt (empty when there is no list).
std::vector<TEffectVariant> SampleEffectVariants();
// The bytes the archive holds for an effect file of the sample data: a file
// of data/ as it is, or a variant expanded. Throws StandardException when
// neither has it.
std::vector<uint8_t> SampleEffectBytes(const std::string& file);

// Writes every variant.
void WriteEffectVariants(const TDataOutput& out);
