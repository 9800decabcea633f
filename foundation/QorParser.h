#pragma once
// The XML reader and writer of every data file, and the element tree it reads
// into and writes from.
//
// The dialect is small: elements, double-quoted attributes, text content,
// comments and one head ("<?xml ...?>"). Text is 8-bit bytes; UTF-8 passes
// through unchanged. Closing names are not compared with opening names.
// Attribute values are kept exactly as written (no entity decoding); element
// text has its entities decoded on reading and encoded on writing.
//
// Reading:
//     TQorParser doc;
//     doc.LoadFromStream(stream);          // or LoadFromString(text), LoadFromFile(path)
//     if (TQorXMLTag* level = doc.FindTag("Level"))
//         if (TQorParserAttribute* a = level->FindAttribute("Width"))
//             width = TextToInt(a->Value);
//     for (auto& child : doc.Tags) ...      // top-level elements in document order
//
// Writing:
//     TQorParser doc;
//     doc.SetName("xml");                  // the document gets a head line
//     doc.AddAttribute("version", "1.0");
//     TQorXMLTag* save = doc.AddTag("Save");
//     save->AddAttribute("Score", "120");
//     doc.SaveToStream(stream);            // or SaveToString()
//
// Every error is a StandardException whose text begins with the routine in
// square brackets; a text that ends before its elements, a comment or the head
// close raises TQorXMLCutShort, so that a file cut short is told from one that
// is damaged otherwise. Elements handed out by lookups belong to their
// document and die with it (or with the clearing of an ancestor).
#include "foundation/QorException.h"

#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class TMemoryStream;

// ---------------------------------------------------------------------------
// String helpers (positions count from 1, 0 means "none").

// Position of the first SubStr in S that begins at or after Offset; 0 when
// either text is empty, when SubStr cannot fit between Offset and the end of
// S, when Offset is below 1, or when there is none. Case-sensitive.
int PosEx(const std::string& subStr, const std::string& s, int offset = 1);
// The text between the first Open at or after Offset and the first Close that
// begins after the start of that Open; empty when either is missing.
std::string ExtractBetween(const std::string& s, const std::string& open, const std::string& close, int offset = 1);
// Every CR LF pair, then every TAB, becomes one blank; a lone CR or LF stays.
std::string FlattenWhitespace(const std::string& s);
// "&lt;", "&gt;", "&apos;", "&quot;" and last "&amp;" decoded; nothing else.
std::string DecodeEntities(const std::string& s);
// "&" first, then "<", ">", "'" and the double quote encoded.
std::string EncodeEntities(const std::string& s);
// The trimmed text read as a decimal number with '.' in every locale; 0 when
// it is empty or not wholly a number.
double XMLStrToFloat(const std::string& s);
// The characters with codes 0 to 32 removed at both ends.
std::string TrimControls(const std::string& s);

// Elements nested deeper than this are refused by the reader, the writer and
// Assign (so that hostile input cannot exhaust the stack).
inline constexpr int QorXMLMaxDepth = 256;
// Larger files and streams are refused before they are read.
inline constexpr size_t QorXMLMaxFileSize = size_t(64) << 20;

// A text that ends inside an element (one that opened and never closed), a
// comment or the head: the document was cut short.
class TQorXMLCutShort : public StandardException {
public:
    using StandardException::StandardException;
};

// ---------------------------------------------------------------------------

class TQorParserAttribute {
public:
    TQorParserAttribute(std::string name, std::string value) : Name(std::move(name)), Value(std::move(value)) {}

    std::string Name;
    std::string Value;

    // ' name="value"' with the value as stored. A value that could not be read
    // back (one holding a double quote, ">" or a zero byte) raises.
    std::string GetText() const;
};

class TQorXMLTag {
public:
    // A free-standing element: it is not put into parent's list (AddTag does).
    explicit TQorXMLTag(std::string name = "", std::string value = "", TQorXMLTag* parent = nullptr);
    virtual ~TQorXMLTag();
    TQorXMLTag(const TQorXMLTag&) = delete;
    TQorXMLTag& operator=(const TQorXMLTag&) = delete;

    std::string Name;
    std::string Value;
    // Owned children and attributes in document order; read them directly.
    std::vector<std::unique_ptr<TQorXMLTag>> Tags;
    std::vector<std::unique_ptr<TQorParserAttribute>> Attributes;
    // Not owned; null for a document node and a free-standing element.
    TQorXMLTag* Parent = nullptr;

    void SetName(const std::string& name) { Name = name; }
    void SetValue(const std::string& value) { Value = value; }

    void ClearTags();
    void ClearAttributes();

    // Appends without any duplicate check; returns the new attribute.
    TQorParserAttribute* AddAttribute(const std::string& name, const std::string& value);
    // Appends a child whose parent is this element; returns it (= LastTag()).
    TQorXMLTag* AddTag(const std::string& name, const std::string& value = "");
    // Parses the inside of a tag ('name a="1" b="2"') into a new last child and
    // returns it. On an error the child stays in the list, as far as it was read.
    TQorXMLTag* AddTagByString(const std::string& text);

    // Deep copy of source's name, value, attributes and children; Parent is
    // kept. A null source does nothing.
    void Assign(const TQorXMLTag* source);

    // The XML text of this element and its subtree, indented by level TABs,
    // every line ending in CR LF.
    std::string MakeText(int level = 0) const;

    // Null when the index is out of range.
    TQorXMLTag* GetTag(int index) const;
    TQorParserAttribute* GetAttribute(int index) const;
    // The first child (attribute) with exactly this name; null when none.
    TQorXMLTag* FindTag(const std::string& name) const;
    TQorParserAttribute* FindAttribute(const std::string& name) const;
    // The last child; raises when there is none.
    TQorXMLTag* LastTag() const;

    // Attribute query: name, [index] and "value", each optional, e.g. c"TQorDefaults".
    TQorParserAttribute* QueryAttribute(const std::string& query) const;
    // Child query: name, (attribute query), [index] and "value", each optional,
    // e.g. o(c"TQorDefaults"). An empty query gives the first child.
    TQorXMLTag* QueryTag(const std::string& query) const;

private:
    void AssignLevel(const TQorXMLTag* source, int depth);
};

// The document. Its element part is the document node: named "root" until a
// head is read (then "xml" and the head's attributes); its Tags are the
// top-level elements.
class TQorParser : public TQorXMLTag {
public:
    TQorParser();

    // Before reading: the raw text, one entry per line; after reading: the
    // typified lines (kind character + content); after MakeLines: the output.
    std::vector<std::string> Lines;

    void LoadFromFile(const std::string& fileName);
    // Reads from the stream's position to its end.
    void LoadFromStream(TMemoryStream& stream);
    void LoadFromString(const std::string& text);

    void MakeTypifiedLines();
    // Builds the tree from the typified lines; may be called again. Lines
    // that end while an element is open raise TQorXMLCutShort (the tree is
    // built as far as the lines go).
    void Parse();

    void MakeLines();
    // MakeLines, then every line followed by CR LF at the stream's position.
    void SaveToStream(TMemoryStream& stream);
    // The text SaveToStream would write.
    std::string SaveToString();

private:
    void SetRawText(const char* data, size_t size);
};
