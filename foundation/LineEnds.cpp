/*
 * Detects text whose lines end in LF without CR and words the explanation, running the cheap byte
 * scans first and the XML parse last.
 */
#include "foundation/LineEnds.h"

#include "foundation/QorParser.h"

#include <exception>

bool HasBareLineFeed(std::string_view bytes)
{
    for (size_t i = 0; i < bytes.size(); ++i)
        if (bytes[i] == '\n' && (i == 0 || bytes[i - 1] != '\r'))
            return true;
    return false;
}

std::string BareLineFeedText(const std::string& fileName)
{
    return "The file \"" + fileName + "\" ends its lines with LF alone; a plain file must end them with CR LF";
}

std::string BareLineFeedNote(std::string_view bytes, const std::string& fileName)
{
    if (!HasBareLineFeed(bytes))
        return {};
    // Text but for its line ends: no other control byte.
    for (const char ch : bytes) {
        // Without the unsigned cast, UTF-8 bytes from 128 up could be negative and count as
        // control bytes.
        const unsigned char c = static_cast<unsigned char>(ch);
        if (c < 32 && c != '\t' && c != '\r' && c != '\n')
            return {};
    }
    try {
        TQorParser document;
        document.LoadFromString(std::string(bytes));
        if (document.Tags.empty())
            return {};
    } catch (const std::exception&) {
        // A parse error means that the bytes are not such a document, so no note is given.
        return {};
    }
    return BareLineFeedText(fileName);
}
