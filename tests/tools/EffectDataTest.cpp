// Effect files expanded from one source of data/effects by its variants list.
#include "tools/DataGen.h"
#include "tools/EffectData.h"

#include "foundation/Files.h"
#include "foundation/QorException.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

namespace {

// Uses helper twice and level once, so an expansion that replaced just the first use of a name
// would show.
const std::string Source = "<?xml version=\"1.0\"?>\r\n<ParticleEffect Name=\"Hp_${helper}\">\r\n"
                           "<Resource>hp_${helper}_${level}.png</Resource>\r\n</ParticleEffect>\r\n";

// The file name is fixed because the refusal test looks for "efX.xml" in each message.
TEffectVariant Variant(std::vector<std::pair<std::string, std::string>> values)
{
    return {"efX.xml", "efSource.xml", std::move(values)};
}

std::string Text(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

} // namespace

TEST(EffectData, EveryNameOfTheSourceTakesItsValue)
{
    // Covers what the parser has to skip, a comment line, an empty line and a comment after the
    // values, around one variant: the file to make, its source, then name=value pairs kept in
    // their order.
    const std::vector<TEffectVariant> list =
        ParseEffectVariants("# comment\n\nefHp_2_attack3.xml efHp_attack.xml helper=2 level=3 # why\n");
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].File, "efHp_2_attack3.xml");
    EXPECT_EQ(list[0].Source, "efHp_attack.xml");
    EXPECT_EQ(list[0].Values, (std::vector<std::pair<std::string, std::string>>{{"helper", "2"}, {"level", "3"}}));
    EXPECT_EQ(ExpandEffectVariant(Source, list[0]),
              "<?xml version=\"1.0\"?>\r\n<ParticleEffect Name=\"Hp_2\">\r\n"
              "<Resource>hp_2_3.png</Resource>\r\n</ParticleEffect>\r\n");
}

TEST(EffectData, AFaultyVariantIsRefusedNamingItsFileOrLine)
{
    struct TCase {
        const char* fault;
        std::string source;
        TEffectVariant variant;
        const char* message;
    };
    // Names and values must match both ways: a name without a value is refused, and so is a value
    // without a name. The source with the open name has no ParticleEffect either, yet the message
    // has to tell of the missing brace.
    const TCase cases[] = {
        {"a name without value", Source, Variant({{"helper", "1"}}), "${level} is given no value"},
        {"a value the source does not use", Source, Variant({{"helper", "1"}, {"level", "2"}, {"pace", "3"}}),
         "has no ${pace}"},
        {"an open name", "<a>${helper</a>\r\n", Variant({{"helper", "1"}}), "without its \"}\""},
        {"LF line ends", "<ParticleEffect Name=\"${helper}\">\n</ParticleEffect>\n", Variant({{"helper", "1"}}),
         "CR LF"},
        {"not an effect", "<Effect Name=\"${helper}\"/>\r\n", Variant({{"helper", "1"}}), "no element ParticleEffect"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.fault);
        try {
            ExpandEffectVariant(c.source, c.variant);
            // Reached only when nothing was thrown. An exception of another type is not caught
            // here and fails the test as well.
            ADD_FAILURE() << "accepted";
        } catch (const StandardException& e) {
            const std::string what = e.what();
            EXPECT_NE(what.find("\"efX.xml\""), std::string::npos) << what;
            EXPECT_NE(what.find(c.message), std::string::npos) << what;
        }
    }
    for (const char* line : {"efX.xml\n", "efX.xml efSource.xml helper\n", "efX.xml efSource.xml =1\n"}) {
        SCOPED_TRACE(line);
        try {
            ParseEffectVariants(std::string("# first\n") + line);
            ADD_FAILURE() << "accepted";
        } catch (const StandardException& e) {
            EXPECT_NE(std::string(e.what()).find("variants.txt line 2"), std::string::npos) << e.what();
        }
    }
}

TEST(EffectData, TheHammerOfEachHelperAndLevelIsMadeFromOneSource)
{
    // There is no fixture here: the test names its own folder and removes it after the last read.
    const std::string folder =
        (std::filesystem::temp_directory_path() / ("qor_effects_" + std::to_string(getpid()))).string();
    TDataOutput out(folder);
    WriteEffectVariants(out);
    for (int helper = 1; helper <= 3; ++helper)
        for (int level = 1; level <= 4; ++level) {
            const std::string name = "efHp_" + std::to_string(helper) + "_attack" + std::to_string(level);
            SCOPED_TRACE(name);
            const std::string text = Text(ReadWholeFile(JoinPath(folder, name + ".xml")));
            // SampleEffectBytes must give the same text as the written file, so that tests using
            // it see what the game gets.
            EXPECT_EQ(text, Text(SampleEffectBytes(name + ".xml")));
            EXPECT_NE(text.find("<ParticleEffect Name=\"Hp_" + std::to_string(helper) + "_attack" +
                                std::to_string(level) + "\">"),
                      std::string::npos);
            EXPECT_NE(text.find("<Resource>hp_" + std::to_string(helper) + "_attack" + std::to_string(level) +
                                "_.png</Resource>"),
                      std::string::npos);
            // Level 1 must hold sin(3*t) and level 4 sin(6*t).
            EXPECT_NE(text.find("sin(" + std::to_string(level + 2) + "*t)"), std::string::npos)
                << "the glow breathes faster the stronger the hammer";
        }
    // 3 helpers * 4 levels = 12. The loop would not notice an extra file, so a variant added to
    // the list has to change this number.
    EXPECT_EQ(out.Written().size(), 12u);
    std::filesystem::remove_all(folder);
    // A file of data/ itself comes as it is.
    EXPECT_EQ(Text(SampleEffectBytes("efSparkle.xml")), Text(ReadWholeFile(JoinPath(SampleDataFolder(), "efSparkle.xml"))));
    // A name that is neither a variant nor a file of data/ must throw, not come back empty.
    EXPECT_THROW(SampleEffectBytes("efNone.xml"), StandardException);
}
