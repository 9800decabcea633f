/*
 * Turns XML text into a tree of TQorXMLTag elements and writes such a tree back as text. Loading
 * runs in a fixed order: CutLines splits the raw bytes into Lines, MakeTypifiedLines replaces
 * Lines with one item for each piece of markup or text, and Parse builds the tree from those
 * items. The parser is itself the document node, so top-level elements become its children. Saving
 * goes the other way: MakeLines refills Lines from the tree, and the save methods join them. Lines
 * is shared by both directions, so a load or a save overwrites what the previous one left there.
 */
#include "foundation/QorParser.h"

#include "foundation/Files.h"
#include "foundation/MemoryStream.h"
#include "foundation/NumText.h"
#include "foundation/QorException.h"

#include <filesystem>
#include <system_error>

// ---------------------------------------------------------------------------
// String helpers

int PosEx(const std::string& subStr, const std::string& s, int offset)
{
    // Positions here count from 1 and 0 means not found, so an offset below 1 or an empty string
    // on either side counts as no match.
    if (subStr.empty() || s.empty() || offset < 1)
        return 0;
    size_t start = static_cast<size_t>(offset) - 1;
    if (start + subStr.size() > s.size())
        return 0;
    size_t found = s.find(subStr, start);
    return found == std::string::npos ? 0 : static_cast<int>(found + 1);
}

// Works on the 1-based positions of PosEx. For "a[12]" with "[" and "]", p is 2, q is 5 and start
// is 3, so substr(2, 2) yields "12". A missing delimiter and an empty content both give the empty
// string, and callers cannot tell them apart.
std::string ExtractBetween(const std::string& s, const std::string& open, const std::string& close, int offset)
{
    int p = PosEx(open, s, offset);
    if (p == 0)
        return {};
    int q = PosEx(close, s, p + 1);
    if (q == 0)
        return {};
    int start = p + static_cast<int>(open.size());
    if (q <= start)
        return {};
    return s.substr(static_cast<size_t>(start - 1), static_cast<size_t>(q - start));
}

// Makes one pass from left to right and does not search the inserted text again. The text in from
// must not be empty, as pos would then never move forward.
static std::string ReplaceAll(const std::string& s, const std::string& from, const std::string& to)
{
    size_t found = s.find(from);
    if (found == std::string::npos)
        return s;
    std::string out;
    out.reserve(s.size());
    size_t pos = 0;
    while (found != std::string::npos) {
        out.append(s, pos, found - pos);
        out += to;
        pos = found + from.size();
        found = s.find(from, pos);
    }
    out.append(s, pos, std::string::npos);
    return out;
}

// Only the CR LF pair and the TAB are replaced. MakeTypifiedLines joins its lines with CR LF, so a
// tag spread over several lines arrives here with pairs and comes out as one line.
std::string FlattenWhitespace(const std::string& s)
{
    std::string out = ReplaceAll(s, "\r\n", " ");
    for (char& c : out)
        if (c == '\t')
            c = ' ';
    return out;
}

std::string DecodeEntities(const std::string& s)
{
    if (s.find('&') == std::string::npos)
        return s;
    std::string out = ReplaceAll(s, "&lt;", "<");
    out = ReplaceAll(out, "&gt;", ">");
    out = ReplaceAll(out, "&apos;", "'");
    out = ReplaceAll(out, "&quot;", "\"");
    // The ampersand is decoded last: "&amp;lt;" must become the text "&lt;". Decoded first, it
    // would turn into "&lt;" too early and end up as "<".
    return ReplaceAll(out, "&amp;", "&");
}

// Goes character by character, so the "&" of an entity it has just written is not encoded a second
// time. DecodeEntities reverses the result exactly.
std::string EncodeEntities(const std::string& s)
{
    std::string out;
    out.reserve(s.size());
    for (char c : s) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '\'': out += "&apos;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

// The blank (32) counts as a control too. Without the cast, bytes from 128 up would be negative
// where char is signed, and the parts of UTF-8 characters would be trimmed away.
static bool IsControl(char c) { return static_cast<unsigned char>(c) <= 32; }

std::string TrimControls(const std::string& s)
{
    size_t b = 0, e = s.size();
    while (b < e && IsControl(s[b]))
        ++b;
    while (e > b && IsControl(s[e - 1]))
        --e;
    return s.substr(b, e - b);
}

// Text that is no number reads as 0, so a caller cannot tell it from a real zero.
double XMLStrToFloat(const std::string& s)
{
    std::string t = TrimControls(s);
    // One sign at most: "+-5" is not a number.
    if (t.size() >= 2 && (t[0] == '+' || t[0] == '-') && (t[1] == '+' || t[1] == '-'))
        return 0;
    double v = 0;
    return TryTextToFloatStrict(t, v) ? v : 0;
}

static std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

static std::string DepthError(const char* routine)
{
    return std::string("[") + routine + "] Elements nested deeper than " + std::to_string(QorXMLMaxDepth) + " levels!";
}

// ---------------------------------------------------------------------------
// TQorParserAttribute

std::string TQorParserAttribute::GetText() const
{
    // The reader ends a value at the next double quote and a tag at the first
    // ">", and a zero byte ends the text: such a value cannot be read back.
    if (Value.find_first_of(std::string("\">\0", 3)) != std::string::npos)
        throw StandardException("[TQorParserAttribute.GetText] Attribute value cannot hold \", > or a zero byte! "
                                "Attribute name: " + Quoted(Name) + ".");
    // The reader takes the name up to the first "=", trimmed, with line ends
    // and TABs turned into blanks.
    if (Name.find_first_of(std::string("=>\t\r\n\0", 6)) != std::string::npos ||
        (!Name.empty() && (IsControl(Name.front()) || IsControl(Name.back()))))
        throw StandardException("[TQorParserAttribute.GetText] Attribute name cannot be written! Attribute name: " +
                                Quoted(Name) + ".");
    // The value goes out as it stands, without entities, because AddTagByString stores attribute
    // values undecoded. Encoding it here would change it on the next load.
    return " " + Name + "=\"" + Value + "\"";
}

// ---------------------------------------------------------------------------
// TQorXMLTag

TQorXMLTag::TQorXMLTag(std::string name, std::string value, TQorXMLTag* parent)
    : Name(std::move(name)), Value(std::move(value)), Parent(parent)
{
}

TQorXMLTag::~TQorXMLTag() { ClearTags(); }

void TQorXMLTag::ClearTags()
{
    // Children are taken apart one by one rather than recursively, so that a
    // deep tree cannot exhaust the stack.
    std::vector<std::unique_ptr<TQorXMLTag>> pending = std::move(Tags);
    Tags.clear();
    while (!pending.empty()) {
        // The element leaves the list before its children are added to it, and it is freed at the
        // end of this round with no children left, so its own destructor has nothing to descend
        // into.
        std::unique_ptr<TQorXMLTag> tag = std::move(pending.back());
        pending.pop_back();
        for (auto& child : tag->Tags)
            pending.push_back(std::move(child));
        // The moved-out slots still hold null pointers. The destructor of tag runs ClearTags again
        // and would dereference them if they stayed in the list.
        tag->Tags.clear();
    }
}

void TQorXMLTag::ClearAttributes() { Attributes.clear(); }

// The element owns the attribute. The returned pointer survives later additions, since the list
// holds pointers to separate objects, but not ClearAttributes. Names are not checked for
// duplicates; FindAttribute returns the first.
TQorParserAttribute* TQorXMLTag::AddAttribute(const std::string& name, const std::string& value)
{
    Attributes.push_back(std::make_unique<TQorParserAttribute>(name, value));
    return Attributes.back().get();
}

// The new child is owned by this element and points back to it through Parent, so this element
// must stay at its address while it has children.
TQorXMLTag* TQorXMLTag::AddTag(const std::string& name, const std::string& value)
{
    Tags.push_back(std::make_unique<TQorXMLTag>(name, value, this));
    return Tags.back().get();
}

// Reads a tag text such as a x="1" y="2". The first blank at 1 ends the name; then eq is 3 and the
// quotes are at 4 and 6, giving x = 1, and p moves to 7 for the next attribute. The child is
// appended before the text is read, so after an exception it remains in Tags with what was read so
// far.
TQorXMLTag* TQorXMLTag::AddTagByString(const std::string& text)
{
    TQorXMLTag* child = AddTag("", "");
    // Looking for a blank alone is enough for text from MakeTypifiedLines, where FlattenWhitespace
    // has already turned TABs and line ends into blanks.
    size_t blank = text.find(' ');
    if (blank == std::string::npos) {
        child->Name = text;
        return child;
    }
    child->Name = text.substr(0, blank);
    size_t p = blank;
    for (;;) {
        size_t eq = text.find('=', p);
        if (eq == std::string::npos)
            throw StandardException("[TQorXMLTag.AddTagByString] Expected Attribute name but found nothing! Tag name: " +
                                    Quoted(child->Name) + ".");
        std::string attrName = TrimControls(text.substr(p, eq - p));
        size_t q1 = text.find('"', eq);
        if (q1 == std::string::npos)
            throw StandardException("[TQorXMLTag.AddTagByString] Expected open \" in Attribute value but found nothing! "
                                    "Tag name: " + Quoted(child->Name) + ", Attribute name: " + Quoted(attrName) + ".");
        size_t q2 = text.find('"', q1 + 1);
        if (q2 == std::string::npos)
            throw StandardException("[TQorXMLTag.AddTagByString] Expected closed \" in Attribute value but found nothing! "
                                    "Tag name: " + Quoted(child->Name) + ", Attribute name: " + Quoted(attrName) + ".");
        child->AddAttribute(attrName, text.substr(q1 + 1, q2 - q1 - 1));
        p = q2 + 1;
        // Anything after the last closing quote is taken as the start of another attribute, so
        // even a single trailing blank leads to the missing name error. MakeTypifiedLines trims
        // element texts for this reason among others.
        if (p >= text.size())
            break;
    }
    return child;
}

// Appends to the attributes and children already present, so the target must be empty, as the
// fresh copy in Assign and each newly added child are. The source counts as level 0, which lets a
// document node be copied together with QorXMLMaxDepth levels of elements below it.
void TQorXMLTag::AssignLevel(const TQorXMLTag* source, int depth)
{
    if (depth > QorXMLMaxDepth)
        throw StandardException(DepthError("TQorXMLTag.Assign"));
    Name = source->Name;
    Value = source->Value;
    for (const auto& attr : source->Attributes)
        AddAttribute(attr->Name, attr->Value);
    for (const auto& child : source->Tags)
        AddTag("", "")->AssignLevel(child.get(), depth + 1);
}

void TQorXMLTag::Assign(const TQorXMLTag* source)
{
    // A null source leaves the element unchanged. Parent is not copied in any case: the element
    // keeps its place in its own tree.
    if (!source)
        return;
    // The copy is made aside first: the source may be this element or one of
    // its descendants, which clearing would free, and a failed copy leaves
    // this element as it was.
    TQorXMLTag copy;
    copy.AssignLevel(source, 0);
    ClearAttributes();
    ClearTags();
    Name = std::move(copy.Name);
    Value = std::move(copy.Value);
    Attributes = std::move(copy.Attributes);
    Tags = std::move(copy.Tags);
    // The direct children still point to copy, which is destroyed on return. Deeper elements keep
    // their parents, because those were moved by pointer and stay at their addresses.
    for (auto& child : Tags)
        child->Parent = this;
}

// The reader takes an element name up to the first blank of a trimmed tag
// text whose line ends and TABs became blanks; "/", "?" or "!" in front, or
// "/" at the end, would change the kind of the tag.
static bool WritableTagName(const std::string& name)
{
    if (name.empty() || IsControl(name.front()) || IsControl(name.back()))
        return false;
    if (name.front() == '/' || name.front() == '?' || name.front() == '!' || name.back() == '/')
        return false;
    return name.find_first_of(std::string(" >\t\r\n\0", 6)) == std::string::npos;
}

static void AppendTagText(const TQorXMLTag& tag, int level, std::string& out)
{
    // The first level written is 0, so QorXMLMaxDepth levels fit, the same number that Parse
    // accepts below the document node. The check also bounds the recursion.
    if (level >= QorXMLMaxDepth)
        throw StandardException(DepthError("TQorXMLTag.MakeText"));
    if (!WritableTagName(tag.Name))
        throw StandardException("[TQorXMLTag.MakeText] Tag name cannot be written! Tag name: " + Quoted(tag.Name) + ".");
    if (tag.Value.find('\0') != std::string::npos)
        throw StandardException("[TQorXMLTag.MakeText] Tag value cannot hold a zero byte! Tag name: " +
                                Quoted(tag.Name) + ".");
    std::string indent(static_cast<size_t>(level > 0 ? level : 0), '\t');
    // A value of 1 to 79 bytes stays on the line of its tag: at level 1, "hi" in element a gives a
    // TAB and <a>hi</a>. A longer value gets an indented line of its own, and so does the closing
    // tag. Both forms read back alike, because AddTextLine trims the text.
    bool shortValue = !tag.Value.empty() && tag.Value.size() < 80;
    const char* openEnd = shortValue ? "" : "\r\n";
    // The conditional yields a temporary string, and binding it to the reference keeps it alive
    // until the function ends.
    const std::string& closeIndent = shortValue ? std::string() : indent;

    out += indent;
    out += '<';
    out += tag.Name;
    for (const auto& attr : tag.Attributes)
        out += attr->GetText();
    if (tag.Tags.empty() && tag.Value.empty()) {
        out += " />\r\n";
        return;
    }
    out += '>';
    out += openEnd;
    if (!tag.Value.empty()) {
        out += closeIndent;
        out += EncodeEntities(tag.Value);
        out += openEnd;
    }
    for (const auto& child : tag.Tags)
        AppendTagText(*child, level + 1, out);
    out += closeIndent;
    out += "</";
    out += tag.Name;
    out += ">\r\n";
}

std::string TQorXMLTag::MakeText(int level) const
{
    std::string out;
    AppendTagText(*this, level, out);
    return out;
}

TQorXMLTag* TQorXMLTag::GetTag(int index) const
{
    // The sign is tested before the cast, as a negative index would otherwise become a huge
    // unsigned one.
    if (index < 0 || static_cast<size_t>(index) >= Tags.size())
        return nullptr;
    return Tags[static_cast<size_t>(index)].get();
}

TQorParserAttribute* TQorXMLTag::GetAttribute(int index) const
{
    if (index < 0 || static_cast<size_t>(index) >= Attributes.size())
        return nullptr;
    return Attributes[static_cast<size_t>(index)].get();
}

// Looks at direct children only, compares names with case and returns the first match.
TQorXMLTag* TQorXMLTag::FindTag(const std::string& name) const
{
    for (const auto& tag : Tags)
        if (tag->Name == name)
            return tag.get();
    return nullptr;
}

TQorParserAttribute* TQorXMLTag::FindAttribute(const std::string& name) const
{
    for (const auto& attr : Attributes)
        if (attr->Name == name)
            return attr.get();
    return nullptr;
}

TQorXMLTag* TQorXMLTag::LastTag() const
{
    // Unlike GetTag, an empty list is an error here, so the result is never null.
    if (Tags.empty())
        throw StandardException("[TQorXMLTag.LastTag] List index out of bounds (-1)");
    return Tags.back().get();
}

namespace {

// The name, [index] and "value" parts of a query; the index part selects one
// item when it is a valid index of a list of count items.
struct QueryParts {
    std::string Name;
    std::string Value;
    // With Start 0 and Single false the whole list is searched.
    size_t Start = 0;
    bool Single = false;
};

void RemoveFirst(std::string& s, const std::string& part)
{
    size_t found = s.find(part);
    if (found != std::string::npos)
        s.erase(found, part.size());
}

// For item[2]"abc" and a list of 5, Value is abc, Start is 2, Single is true and Name is left as
// item. With a list of 2 the index is out of range: it is still removed from the name, but the
// whole list is searched. Empty quotes or brackets look like absent ones to ExtractBetween and
// therefore stay in the name.
QueryParts SplitQuery(const std::string& query, size_t count)
{
    QueryParts parts;
    parts.Value = ExtractBetween(query, "\"", "\"", 1);
    std::string index = ExtractBetween(query, "[", "]", 1);
    parts.Name = query;
    if (!parts.Value.empty())
        RemoveFirst(parts.Name, Quoted(parts.Value));
    if (!index.empty()) {
        RemoveFirst(parts.Name, "[" + index + "]");
        int64_t i = 0;
        if (TryTextToIntStrict(index, i) && i >= 0 && static_cast<uint64_t>(i) < count) {
            parts.Start = static_cast<size_t>(i);
            parts.Single = true;
        }
    }
    return parts;
}

} // namespace

// An empty part of the query matches anything. The index counts all attributes, not just those
// with the wanted name, and the attribute it selects must still match the name and the value.
TQorParserAttribute* TQorXMLTag::QueryAttribute(const std::string& query) const
{
    if (Attributes.empty())
        return nullptr;
    QueryParts q = SplitQuery(query, Attributes.size());
    size_t end = q.Single ? q.Start + 1 : Attributes.size();
    for (size_t i = q.Start; i < end; ++i) {
        const TQorParserAttribute& attr = *Attributes[i];
        if ((q.Name.empty() || attr.Name == q.Name) && (q.Value.empty() || attr.Value == q.Value))
            return Attributes[i].get();
    }
    return nullptr;
}

TQorXMLTag* TQorXMLTag::QueryTag(const std::string& query) const
{
    if (Tags.empty())
        return nullptr;
    // The part in parentheses is cut out first, since its quotes and brackets belong to the
    // attribute query and SplitQuery would take them for the element's own. In item(id"7") the
    // rest is item, and a child matches when QueryAttribute finds an attribute id with the value
    // 7.
    std::string attrQuery = ExtractBetween(query, "(", ")", 1);
    std::string rest = query;
    if (!attrQuery.empty())
        RemoveFirst(rest, "(" + attrQuery + ")");
    QueryParts q = SplitQuery(rest, Tags.size());
    size_t end = q.Single ? q.Start + 1 : Tags.size();
    for (size_t i = q.Start; i < end; ++i) {
        const TQorXMLTag& tag = *Tags[i];
        if ((q.Name.empty() || tag.Name == q.Name) && (q.Value.empty() || tag.Value == q.Value) &&
            (attrQuery.empty() || tag.QueryAttribute(attrQuery)))
            return Tags[i].get();
    }
    return nullptr;
}

// ---------------------------------------------------------------------------
// TQorParser

TQorParser::TQorParser() : TQorXMLTag("root", "", nullptr) {}

// Lines are cut at CR, LF or CR LF; a zero byte ends the text.
static std::vector<std::string> CutLines(const char* data, size_t size)
{
    std::vector<std::string> lines;
    size_t start = 0, i = 0;
    for (; i < size; ++i) {
        char c = data[i];
        if (c == '\0')
            break;
        if (c == '\r' || c == '\n') {
            lines.emplace_back(data + start, i - start);
            // Skips the LF of a pair, which would otherwise count as a second, empty line.
            if (c == '\r' && i + 1 < size && data[i + 1] == '\n')
                ++i;
            start = i + 1;
        }
    }
    // Keeps a last line that has no line end. Text that does end with one gets no extra empty
    // line.
    if (i > start)
        lines.emplace_back(data + start, i - start);
    return lines;
}

void TQorParser::SetRawText(const char* data, size_t size) { Lines = CutLines(data, size); }

void TQorParser::LoadFromFile(const std::string& fileName)
{
    std::error_code ec;
    auto size = std::filesystem::file_size(fileName, ec);
    // Refuses an oversized file before reading it. When the size cannot be determined, the
    // decision is left to ReadWholeFile, which gets the same limit.
    if (!ec && size > QorXMLMaxFileSize)
        throw StandardException("[TQorParser.LoadFromFile] File is larger than " +
                                std::to_string(QorXMLMaxFileSize >> 20) + " MiB! File name: " + Quoted(fileName) + ".");
    std::vector<uint8_t> bytes = ReadWholeFile(fileName, QorXMLMaxFileSize);
    SetRawText(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    // The order matters: Parse understands only the items made here. An exception from this step
    // leaves the old tree in place, while one from Parse leaves the new tree partly built.
    MakeTypifiedLines();
    Parse();
}

void TQorParser::LoadFromStream(TMemoryStream& stream)
{
    // Loading starts at the current position, not at the beginning of the stream, and takes
    // everything up to its end.
    size_t pos = stream.Position();
    size_t size = stream.Size() - pos;
    if (size > QorXMLMaxFileSize)
        throw StandardException("[TQorParser.LoadFromStream] Stream is larger than " +
                                std::to_string(QorXMLMaxFileSize >> 20) + " MiB!");
    SetRawText(reinterpret_cast<const char*>(stream.Memory()) + pos, size);
    // The stream is moved to its end before parsing, so it counts as read even when the text turns
    // out to be malformed.
    stream.Seek(stream.Size());
    MakeTypifiedLines();
    Parse();
}

void TQorParser::LoadFromString(const std::string& text)
{
    if (text.size() > QorXMLMaxFileSize)
        throw StandardException("[TQorParser.LoadFromString] Text is larger than " +
                                std::to_string(QorXMLMaxFileSize >> 20) + " MiB!");
    SetRawText(text.data(), text.size());
    MakeTypifiedLines();
    Parse();
}

static void AddTextLine(std::vector<std::string>& out, const std::string& piece)
{
    // Blank stretches between tags yield no item. This matters because Parse lets each text item
    // replace the value of the open element.
    std::string text = TrimControls(piece);
    if (!text.empty())
        out.push_back("0" + DecodeEntities(FlattenWhitespace(text)));
}

// The first character of each item tells Parse its kind: 0 text, 1 closing tag, 2 element without
// content, 3 opening tag, 4 head. The text <a x="1">hi</a> becomes 3a x="1", 0hi and 1a.
void TQorParser::MakeTypifiedLines()
{
    std::string s;
    // The lines are joined again so that tags, comments and text may run across line ends, and
    // every line end takes the one form FlattenWhitespace replaces.
    for (const std::string& line : Lines) {
        s += line;
        s += "\r\n";
    }
    std::vector<std::string> out;
    const size_t len = s.size();
    // Once a "<" has no ">" after it, no later one has: remember that, so a
    // text full of "<" is read in one pass.
    size_t noCloseFrom = std::string::npos;
    size_t p = 0;
    while (p < len) {
        size_t l = s.find('<', p);
        if (l == std::string::npos) {
            AddTextLine(out, s.substr(p));
            break;
        }
        AddTextLine(out, s.substr(p, l - p));
        // Comments and heads are recognised before ordinary tags because they may contain a ">"
        // that does not end them. The search starts after the opening mark, so its own dashes
        // cannot serve as the end.
        if (s.compare(l, 4, "<!--") == 0) {
            size_t r = s.find("-->", l + 4);
            if (r == std::string::npos)
                throw TQorXMLCutShort("[TQorXMLTag.MakeTypifiedLines] Comments started, but never ended!");
            p = r + 3;
        } else if (s.compare(l, 2, "<?") == 0) {
            size_t r = s.find("?>", l + 2);
            if (r == std::string::npos)
                throw TQorXMLCutShort("[TQorXMLTag.MakeTypifiedLines] XML Head started, but never ended!");
            out.push_back("4" + FlattenWhitespace(s.substr(l + 2, r - l - 2)));
            p = r + 2;
        } else {
            size_t r = l >= noCloseFrom ? std::string::npos : s.find('>', l);
            if (r == std::string::npos) {
                // A "<" without ">" is dropped; what follows is read as text.
                noCloseFrom = l;
                p = l + 1;
                continue;
            }
            std::string body = s.substr(l + 1, r - l - 1);
            p = r + 1;
            if (!body.empty() && body.front() == '/') {
                out.push_back("1" + FlattenWhitespace(body.substr(1)));
            } else {
                bool empty = !body.empty() && body.back() == '/';
                // The slash goes before the trimming, so that "b /" leaves "b" without a trailing
                // blank.
                if (empty)
                    body.pop_back();
                body = TrimControls(body);
                // A tag without a name ("<>", "< />") is ignored.
                if (!body.empty())
                    out.push_back((empty ? "2" : "3") + FlattenWhitespace(body));
            }
        }
    }
    // Lines is replaced only once the whole text has been read; until then it holds the raw lines.
    Lines = std::move(out);
}

void TQorParser::Parse()
{
    ClearTags();
    ClearAttributes();
    // The innermost open element, or the document node when none is open; depth is the number of
    // open elements.
    TQorXMLTag* current = this;
    int depth = 0;
    for (const std::string& line : Lines) {
        // An empty line has no kind character, and substr(1) would throw on it.
        if (line.empty())
            continue;
        std::string content = line.substr(1);
        switch (line[0]) {
        case '3':
        case '2':
            // Applies to elements without content too: they do not raise depth, but they would sit
            // one level below the deepest open element.
            if (depth >= QorXMLMaxDepth)
                throw StandardException(DepthError("TQorParser.Parse"));
            if (line[0] == '3') {
                current = current->AddTagByString(content);
                ++depth;
            } else {
                current->AddTagByString(content);
            }
            break;
        case '1':
            // One closing tag too many leaves the document node current.
            if (current != this && current->Parent) {
                // A closing item goes up one level whatever name it carries; its content is not
                // used.
                current = current->Parent;
                --depth;
            }
            break;
        case '0':
            // Later text replaces earlier text: <a>x<b/>y</a> leaves a with the value y. Text
            // outside all elements goes to the document node.
            current->Value = std::move(content);
            break;
        case '4': {
            // The head renames the document node and gives it the head's
            // attributes; every element read before it is dropped.
            TQorXMLTag scratch;
            TQorXMLTag* head = scratch.AddTagByString(content);
            Assign(head);
            // Assign has just freed the elements current may have pointed to, so both current and
            // depth must start again from the document node.
            current = this;
            depth = 0;
            break;
        }
        default:
            break;
        }
    }
    // A document whose elements do not all close is a file cut short, not a
    // smaller document: the outermost element still open names it.
    if (current != this) {
        // Climbs from the innermost open element to the child of the document node, which is the
        // one named in the message.
        const TQorXMLTag* open = current;
        while (open->Parent && open->Parent != this)
            open = open->Parent;
        throw TQorXMLCutShort("[TQorParser.Parse] The text ends before the element " + Quoted(open->Name) +
                              " closes: the document is cut short!");
    }
}

void TQorParser::MakeLines()
{
    std::string text;
    // Parse gives the document node this name when it reads an <?xml ...?> head. Under another
    // name, such as the initial root, no head is written. The node gets no tag of its own; its
    // children start at level 0.
    if (Name == "xml") {
        text = "<?xml";
        for (const auto& attr : Attributes)
            text += attr->GetText();
        text += "?>\r\n";
    }
    for (const auto& tag : Tags)
        AppendTagText(*tag, 0, text);
    // Written values may contain line ends, so the finished text is cut again to keep one line in
    // each entry.
    Lines = CutLines(text.data(), text.size());
}

void TQorParser::SaveToStream(TMemoryStream& stream)
{
    // The whole text is made before the first write, so a name or value that cannot be written
    // raises its exception while the stream is still untouched.
    MakeLines();
    for (const std::string& line : Lines) {
        stream.WriteText(line);
        stream.WriteText("\r\n");
    }
}

std::string TQorParser::SaveToString()
{
    // Rebuilds Lines from the tree each time, so changes made since loading are included.
    MakeLines();
    std::string text;
    for (const std::string& line : Lines) {
        text += line;
        text += "\r\n";
    }
    return text;
}
