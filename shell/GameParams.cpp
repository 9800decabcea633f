// The optional game-play parameter file "GameParams.xml".
#include "shell/GameEngine.h"

#include "foundation/CUnit.h"
#include "foundation/LineEnds.h"
#include "foundation/Files.h"
#include "foundation/MemoryStream.h"
#include "foundation/QorParser.h"

namespace {

// A missing attribute reads as 0, not as the parameter's earlier value.
int32_t IntAttribute(const TQorXMLTag& tag, const std::string& name)
{
    const TQorParserAttribute* a = tag.FindAttribute(name);
    return a ? TextToInt(a->Value) : 0;
}

double FloatAttribute(const TQorXMLTag& tag, const std::string& name)
{
    const TQorParserAttribute* a = tag.FindAttribute(name);
    return a ? TextToFloat(a->Value) : 0;
}

} // namespace

// Reads the file into a copy of the current parameters and swaps it in at the end. A missing file
// or a root tag of another name changes nothing and raises no error; an unreadable file or one
// without tags throws.
void TQorGameEngine::LoadGamePlayParams(const std::string& fileName)
{
    if (!FileExists(fileName))
        return;
    TQorParser document;
    try {
        TMemoryStream stream(ReadWholeFile(fileName, QorXMLMaxFileSize));
        // Text that is not plain is taken as encrypted and decrypted in place before parsing. The
        // note on line ends is only logged, and loading goes on.
        if (!IsPlainText(stream)) {
            if (const std::string note = BareLineFeedNote(stream.View(), fileName); !note.empty())
                WriteLog(note, TLogSeverity::Fault);
            CryptStream(stream, stream, DataFileKey);
        }
        document.LoadFromStream(stream);
    } catch (const std::exception& e) {
        throw QorException("Can not read " + fileName + ": " + e.what());
    }
    // This test must come before front(), which is undefined on an empty list.
    if (document.Tags.empty())
        throw QorException(fileName + "XML file does not has tags!");
    const TQorXMLTag& root = *document.Tags.front();
    if (root.Name != "GamePlayParams")
        return;

    // Starting from the current values lets a tag that is absent keep its setting.
    TGamePlayParams params = GamePlayParams;
    if (const TQorXMLTag* t = root.FindTag("BornPeriod"))
        params.BornPeriod = TextToInt(t->Value);
    if (const TQorXMLTag* t = root.FindTag("SuitProb"))
        params.SuitProb = TextToFloat(t->Value);
    // A tag that is present sets its whole group: with only Max="2" given, the step and both
    // sparkle values become 0.
    if (const TQorXMLTag* t = root.FindTag("Acceleration")) {
        params.AccelerationMax = FloatAttribute(*t, "Max");
        params.AccelerationStep = FloatAttribute(*t, "Step");
        params.AccelerationSparkleTime = IntAttribute(*t, "SparkleTime");
        params.AccelerationSparkleMax = IntAttribute(*t, "SparkleMax");
    }
    // Only the exact text "true" switches this on; "True" and "1" read as false.
    if (const TQorXMLTag* t = root.FindTag("StopLenta"))
        params.StopLenta = t->Value == "true";
    if (const TQorXMLTag* t = root.FindTag("ShadowShift")) {
        params.ShadowShiftX = IntAttribute(*t, "x");
        params.ShadowShiftY = IntAttribute(*t, "y");
        params.ShadowAlpha = IntAttribute(*t, "Alpha");
    }
    // The path is replaced as a whole, never extended, so an empty tag leaves no points. Each
    // child becomes one point, whatever its name.
    if (const TQorXMLTag* t = root.FindTag("MapPath")) {
        params.MapPath.clear();
        for (const auto& point : t->Tags)
            params.MapPath.push_back({FloatAttribute(*point, "a1"), FloatAttribute(*point, "a2"),
                                      FloatAttribute(*point, "a3"), IntAttribute(*point, "Color"),
                                      IntAttribute(*point, "Alpha")});
    }
    if (const TQorXMLTag* t = root.FindTag("ThiefShift")) {
        params.ThiefShiftX = IntAttribute(*t, "x");
        params.ThiefShiftY = IntAttribute(*t, "y");
    }
    if (const TQorXMLTag* t = root.FindTag("Sharper")) {
        params.SharperX = IntAttribute(*t, "x");
        params.SharperY = IntAttribute(*t, "y");
        params.SharperTime = IntAttribute(*t, "Time");
    }
    if (const TQorXMLTag* t = root.FindTag("TrumpCard")) {
        params.TrumpCardX = IntAttribute(*t, "x");
        params.TrumpCardY = IntAttribute(*t, "y");
    }
    // Reached only when every tag was read, so an exception on the way leaves the old parameters
    // intact.
    GamePlayParams = std::move(params);
}
