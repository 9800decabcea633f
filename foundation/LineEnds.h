#pragma once
// Line ends of the text files the loaders test with IsPlainText: a file
// saved with LF alone (as most editors on Linux save it) fails the test and
// is taken for an enciphered file; these name the real cause.
#include <string>
#include <string_view>

// True when an LF without a CR before it ends a line.
bool HasBareLineFeed(std::string_view bytes);
// The words for a file refused as plain text because its lines end with LF
// alone rather than CR LF.
std::string BareLineFeedText(const std::string& fileName);
// For a loader about to decipher bytes that failed IsPlainText: those words
// when the bytes as they stand are text (no control byte but TAB, CR and LF)
// that parses as an XML document and has a bare LF in it, so
// the log can tell the real cause; empty otherwise. Never throws.
std::string BareLineFeedNote(std::string_view bytes, const std::string& fileName);
