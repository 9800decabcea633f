#pragma once
// The error box's text laid out to fit inside the game's 800 x 600 window.
//
// The system's message box sizes itself to its longest line and centres on
// the window; a long path in one line made it wider than the window, its text
// starting off-screen. The text is therefore broken into lines of at most
// MessageBoxColumns characters before it is shown: at blanks, a word longer
// than a line after its last '/' that fits, else after MessageBoxColumns
// characters. The box's size follows from the widest character of its font.
#include <cstdint>
#include <string>
#include <vector>

// Longest line of an error box, in characters (UTF-8 sequences count once).
constexpr size_t MessageBoxColumns = 56;
// The box's font: the widest character's advance and the line height, and
// the box's margins around the text and the space its button row takes.
constexpr int32_t MessageBoxCharWidth = 12;
constexpr int32_t MessageBoxLineHeight = 16;
constexpr int32_t MessageBoxMargin = 20;
constexpr int32_t MessageBoxButtonsHeight = 50;

struct TMessageBoxLayout {
    std::vector<std::string> Lines;
    int32_t Width = 0;  // the box's size, at most that of the text when every
    int32_t Height = 0; // character is the widest one
};

// Text broken into lines of at most columns characters, as described above;
// line breaks of the text are kept.
std::vector<std::string> WrapMessageText(const std::string& text, size_t columns = MessageBoxColumns);
// The lines joined with '\n'.
std::string JoinMessageLines(const std::vector<std::string>& lines);
TMessageBoxLayout LayoutMessageBox(const std::string& text);
