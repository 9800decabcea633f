/*
 * Breaks message text into short lines and works out the size of the box that holds them.
 * WrapMessageText splits at line breaks and hands each paragraph to WrapParagraph, which fills
 * lines word by word; LayoutMessageBox then measures the result. Widths are counted in UTF-8
 * characters, while cuts are made at byte offsets.
 */
#include "platform/MessageBoxLayout.h"

#include <algorithm>

namespace {

// Characters of UTF-8 text: bytes that do not continue a sequence.
size_t Chars(const std::string& text)
{
    return size_t(std::count_if(text.begin(), text.end(), [](char c) { return (uint8_t(c) & 0xC0) != 0x80; }));
}

// The byte offset after the first n characters of text.
size_t ByteOffset(const std::string& text, size_t n)
{
    // Stops on the lead byte of the next character, so a cut here never splits a sequence; text
    // with n characters or fewer gives its full size.
    size_t i = 0;
    for (size_t seen = 0; i < text.size(); ++i) {
        if ((uint8_t(text[i]) & 0xC0) != 0x80) {
            if (seen == n)
                break;
            ++seen;
        }
    }
    return i;
}

void WrapParagraph(const std::string& text, size_t columns, std::vector<std::string>& lines)
{
    std::string line;
    bool first = true;
    size_t start = 0;
    while (start <= text.size()) {
        const size_t blank = text.find(' ', start);
        std::string word = text.substr(start, blank == std::string::npos ? std::string::npos : blank - start);
        // One past the size ends the loop. A start equal to the size still yields an empty word,
        // which keeps a trailing blank and gives an empty paragraph its one empty line.
        start = blank == std::string::npos ? text.size() + 1 : blank + 1;
        if (!first && Chars(line) + 1 + Chars(word) <= columns) {
            line += ' ' + word;
            continue;
        }
        if (!first)
            lines.push_back(line);
        first = false;
        // A word longer than a line: pieces ending after a '/' where one fits.
        while (Chars(word) > columns) {
            const size_t limit = ByteOffset(word, columns);
            const size_t slash = word.rfind('/', limit - 1);
            // A slash at index 0 is no use as a break, as it would leave a line with only "/".
            // With 8 columns "/usr/share/doc" becomes "/usr/", "share/" and "doc".
            const size_t cut = slash != std::string::npos && slash > 0 ? slash + 1 : limit;
            lines.push_back(word.substr(0, cut));
            word.erase(0, cut);
        }
        line = word;
    }
    lines.push_back(line);
}

} // namespace

std::vector<std::string> WrapMessageText(const std::string& text, size_t columns)
{
    // Each cut of a long word must take at least one character, or the loop in WrapParagraph would
    // not end.
    columns = std::max<size_t>(columns, 1);
    std::vector<std::string> lines;
    size_t start = 0;
    while (true) {
        const size_t end = text.find('\n', start);
        std::string paragraph = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        // Drops the CR of a CRLF pair so that it is not counted or shown.
        if (!paragraph.empty() && paragraph.back() == '\r')
            paragraph.pop_back();
        WrapParagraph(paragraph, columns, lines);
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return lines;
}

std::string JoinMessageLines(const std::vector<std::string>& lines)
{
    std::string text;
    for (size_t i = 0; i < lines.size(); ++i)
        text += (i ? "\n" : "") + lines[i];
    return text;
}

TMessageBoxLayout LayoutMessageBox(const std::string& text)
{
    TMessageBoxLayout layout;
    layout.Lines = WrapMessageText(text);
    size_t widest = 0;
    for (const std::string& line : layout.Lines)
        widest = std::max(widest, Chars(line));
    // A full line of 56 characters gives 56 * 12 + 2 * 20 = 712; two lines give a height of 2 * 16
    // + 2 * 20 + 50 = 122.
    layout.Width = int32_t(widest) * MessageBoxCharWidth + 2 * MessageBoxMargin;
    layout.Height = int32_t(layout.Lines.size()) * MessageBoxLineHeight + 2 * MessageBoxMargin + MessageBoxButtonsHeight;
    return layout;
}
