// The helper files of data/helpers: the builder packs them as they stand and
// refuses one the game would misread, naming the file and the fault.
#include "tools/BoardData.h"
#include "tools/DataGen.h"
#include "tools/HelperData.h"

#include "foundation/Files.h"
#include "foundation/QorException.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

namespace {

// Packs the sample helper files and checks the rules they must keep. One test generates the data
// into a temporary folder and compares each packed file with its source text. The other starts
// from one good text, spoils it in one way per case and expects CheckHelperFile to throw a
// StandardException that names both the file and the fault. The piece types that the Mind words
// are checked against come from a static list, built on the first call and shared by reference.
const std::vector<std::string>& PieceTypes()
{
    static const std::vector<std::string> types = SampleFishkaTypeNames();
    return types;
}

// The text with the first occurrence of from replaced by to.
std::string Replaced(std::string text, const std::string& from, const std::string& to)
{
    const size_t at = text.find(from);
    // A pattern that is gone from the sample text is reported here by name; otherwise the
    // unchanged text would merely show up later as "accepted". The check does not stop the
    // function, so the replacement below needs its own guard.
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

} // namespace

TEST(HelperFiles, TheFilesArePackedAsTheyStand)
{
    // The process id keeps test runs that go on at the same time out of each other's folders.
    const std::string folder =
        (std::filesystem::temp_directory_path() / ("qor_helpers_" + std::to_string(getpid()))).string();
    GenerateHelperData(TDataOutput(folder));
    for (int helper = 1; helper <= SampleHelperCount; ++helper) {
        const std::vector<uint8_t> written = ReadWholeFile(JoinPath(folder, HelperFileName(helper)));
        EXPECT_EQ(std::string(written.begin(), written.end()), SampleHelperText(helper)) << helper;
    }
    std::filesystem::remove_all(folder);
}

TEST(HelperFiles, AFileTheGameWouldMisreadIsRefusedWithItsFault)
{
    const std::string good = SampleHelperText(1);
    // The unspoilt text must pass first, or the refusals below would prove nothing about the
    // faults put in.
    ASSERT_NO_THROW(CheckHelperFile(good, "hp_1.xml", 1, PieceTypes(), {}));
    const std::string attack4 = "<Level Value=\"100\">";
    struct TCase {
        const char* fault;
        std::string text;
        int helper;
        const char* message; // a part of the error
    };
    // Replaced changes the first match alone, so one bare LF among CR LF lines is already enough
    // for a refusal. Renumbering skill 7 as 1 leaves the count of skills as it was, which is why
    // the missing skill is reported as Luck standing twice. The case for helper 2 passes the good
    // text unchanged.
    const TCase cases[] = {
        {"not XML", Replaced(good, "<!--", "<!- -"), 1, "not well-formed"},
        {"LF line ends", Replaced(good, "\r\n", "\n"), 1, "CR LF"},
        {"another helper's file", good, 2, "ID is not 2"},
        {"another root", Replaced(good, "<Helper ID", "<Hero ID"), 1, "root element"},
        {"portrait off screen", Replaced(good, "Left=\"702\"", "Left=\"900\""), 1, "Left 900 lies outside"},
        {"no wand counter", Replaced(good, "<MagicCountPosition", "<MagicCount"), 1, "no <MagicCountPosition>"},
        {"a skill missing", Replaced(good, "<Skill ID=\"7\">", "<Skill ID=\"1\">"), 1, "Luck stands twice"},
        {"a value above 100", Replaced(good, attack4, "<Level Value=\"150\">"), 1,
         "skill Attack level 4: <Level> Value 150 lies outside 0..100"},
        {"a value no number", Replaced(good, "<Level Value=\"10\">", "<Level Value=\"ten\">"), 1,
         "skill Luck level 2: <Level> Value \"ten\" is not a whole number"},
        {"three levels", Replaced(good, "<Level Value=\"0\">", "<Other Value=\"0\">"), 1,
         "skill Luck level 1: <Other> stands where a <Level> belongs"},
        {"a Mind type that is none", Replaced(good, "Domino1:5", "Domino9:5"), 1, "Domino9:5\" names no piece type"},
        {"a Mind word without weight", Replaced(good, "Domino1:5", "Domino1"), 1, "Mind word \"Domino1\""},
        {"no hot spot", Replaced(good, "<HotSpot ", "<Hot "), 1, "skill Attack level 1: <Level> has no <HotSpot>"},
        {"a click rectangle upside down", Replaced(good, "Bottom=\"190\"", "Bottom=\"100\""), 1,
         "<ClickRect> Bottom 100 lies outside 150..599"},
        {"a theme too few", Replaced(good, "<Theme H=\"40\" L=\"0\" S=\"0\" />", ""), 1, "not three"},
        {"a hue beyond the circle", Replaced(good, "H=\"170\"", "H=\"400\""), 1, "H 400 lies outside 0..359"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.fault);
        try {
            CheckHelperFile(c.text, "hp_1.xml", c.helper, PieceTypes(), {});
            ADD_FAILURE() << "accepted";
        } catch (const StandardException& e) {
            const std::string what = e.what();
            EXPECT_NE(what.find("\"hp_1.xml\""), std::string::npos) << what;
            EXPECT_NE(what.find(c.message), std::string::npos) << what;
        }
    }
    // A picture the art does not draw.
    try {
        // The same text passed above with an empty picture list, so an empty list means that
        // pictures are not checked. With one name in the list, the skill pictures missing from it
        // are refused.
        CheckHelperFile(good, "hp_1.xml", 1, PieceTypes(), {"hp_1.png"});
        ADD_FAILURE() << "a missing skill picture was accepted";
    } catch (const StandardException& e) {
        EXPECT_NE(std::string(e.what()).find("\"hp_1_luck1.png\" is none the art draws"), std::string::npos)
            << e.what();
    }
}
