/*
 * Checks that WrapMessageText breaks a text into lines of a given width and that LayoutMessageBox
 * keeps a long message within 800 x 600.
 */
#include "platform/MessageBoxLayout.h"

#include <gtest/gtest.h>

namespace {

using TLines = std::vector<std::string>;

TEST(MessageBoxLayout, BreaksAtBlanksAfterSlashesAndKeepsLineBreaks)
{
    struct Case {
        std::string Text;
        size_t Columns;
        TLines Lines;
    };
    // Blanks at a break are dropped: with 9 columns "one two" takes 7 and adding "three" would
    // need 13, so a new line starts.
    const std::vector<Case> cases = {
        {"short", 10, {"short"}},
        {"", 10, {""}},
        {"one two three four", 9, {"one two", "three", "four"}},
        {"first\nsecond line", 20, {"first", "second line"}},
        {"crlf\r\nend", 20, {"crlf", "end"}},
        // A path longer than a line breaks after its last slash that fits.
        {"file /home/player/games/saves/x.sav: gone", 12, {"file", "/home/", "player/", "games/saves/", "x.sav: gone"}},
        // No slash: cut after the columns.
        {"abcdefghijkl", 5, {"abcde", "fghij", "kl"}},
        // A character of several bytes counts once.
        {"\xC3\xA4\xC3\xA4\xC3\xA4 \xC3\xA4\xC3\xA4", 6, {"\xC3\xA4\xC3\xA4\xC3\xA4 \xC3\xA4\xC3\xA4"}},
        {"\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4", 3, {"\xC3\xA4\xC3\xA4\xC3\xA4", "\xC3\xA4"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WrapMessageText(c.Text, c.Columns), c.Lines) << c.Text;
}

TEST(MessageBoxLayout, ALongMessageFitsTheWindow)
{
    // The 200 letters contain neither blank nor slash, so the text can only fit if this stretch is
    // cut by columns.
    const std::string text = "The options could not be saved. Cannot write the file /home/" + std::string(200, 'p') +
                             "/.local/share/Vellomir2/options.cfg: No space left on device";
    const TMessageBoxLayout box = LayoutMessageBox(text);
    EXPECT_LE(box.Width, 800);
    EXPECT_LE(box.Height, 600);
    EXPECT_GE(box.Lines.size(), 5u);
    // size counts bytes, which equals columns only because this text is plain ASCII.
    for (const std::string& line : box.Lines)
        EXPECT_LE(line.size(), MessageBoxColumns) << line;
}

} // namespace
