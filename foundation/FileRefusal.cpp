/*
 * Turns exceptions met while reading files into wording for the player. RefusalText joins what
 * failed, the cause from DamageWords and the advice into the text of a box.
 */
#include "foundation/FileRefusal.h"

#include "foundation/QorParser.h"

std::string DamageWords(const std::exception& e, const std::string& file)
{
    if (const auto* refused = dynamic_cast<const QorFileRefused*>(&e))
        return refused->Words;
    const std::string subject = file.empty() ? "the file" : "the file " + file;
    if (dynamic_cast<const TQorXMLCutShort*>(&e))
        return subject + " is cut short: its end is missing";
    return subject + " is damaged";
}

std::string UnreadableWords(const std::exception& e)
{
    // The file layer's texts end in the system's reason after the path.
    const std::string text = e.what();
    if (text.starts_with("File is too large"))
        return "the file is too large";
    // Searching from the end copes with a path that holds the separator itself: "a: b: Permission
    // denied" gives "Permission denied". A text without one is used whole.
    const size_t colon = text.rfind(": ");
    return "the file cannot be read (" + (colon == std::string::npos ? text : text.substr(colon + 2)) + ")";
}

std::string UnknownLevelWords(int level)
{
    return "it names level " + std::to_string(level) + ", which this game does not have";
}

std::string RefusalText(const std::string& what, const std::exception& e, const std::string& file,
                        const std::string& advice)
{
    const auto* refused = dynamic_cast<const QorFileRefused*>(&e);
    // Both choices are existing const strings, so the reference binds to one of them without a
    // copy.
    const std::string& todo = refused && !refused->Advice.empty() ? refused->Advice : advice;
    return what + ": " + DamageWords(e, file) + "." + (todo.empty() ? "" : " " + todo);
}
