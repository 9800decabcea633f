#pragma once
// A file the game refuses to take (a saved game, a demo, a level, a language
// file), with why in the words the player is told.
//
//     throw QorFileRefused(UnknownLevelWords(999), "The saved game x.sav names level 999 ...");
//     ...
//     catch (const std::exception& e) {
//         ShowBox(RefusalText("The saved game \"x\" cannot be loaded", e, "", "You can delete it."));
//     }
//
// The exception's text is the log's line, as every QorException's; Words is
// the clause a box puts after "... cannot be loaded:" ("the file is damaged").
#include "foundation/QorException.h"

#include <exception>
#include <string>
#include <utility>

class QorFileRefused : public QorException {
public:
    QorFileRefused(std::string words, const std::string& text, std::string advice = {})
        : QorException(text), Words(std::move(words)), Advice(std::move(advice))
    {
    }
    std::string Words;
    // What the player can do, where it is not what the box would advise for
    // a file of its kind: a sentence, or empty.
    std::string Advice;
};

// The advice for a file of the game's own data.
inline constexpr const char* ReinstallAdvice = "Reinstalling the game mends it.";

// The player's words for a failure met while reading a file (named file when
// it is not empty): a file cut short (a text that ends inside an element) is
// told from one damaged otherwise; a refusal keeps its own words.
std::string DamageWords(const std::exception& e, const std::string& file = {});
// A file the system would not read: the system's reason (from the text of the
// file layer's error: "Cannot read file x: Permission denied").
std::string UnreadableWords(const std::exception& e);
// A file that names a level the game does not have.
std::string UnknownLevelWords(int level);
// The text of the box that tells the player: what cannot be done ("The saved
// game "x" cannot be loaded"), why (DamageWords of e and file), and what to do
// (the refusal's own advice, else advice).
std::string RefusalText(const std::string& what, const std::exception& e, const std::string& file,
                        const std::string& advice);
