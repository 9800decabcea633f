/*
 * Tests an XML reader and writer built around a tree of tags. Reading has two stages: the text is
 * cut into Lines, each marked with its kind, and Parse then builds the tree from them; saving
 * fills Lines with the written text instead. Most tests load a text and compare a compact dump of
 * the tree, or the exact error message. Others build trees in code and check the written layout,
 * what the writer refuses, and that saved trees read back unchanged. The last group covers
 * misplaced heads and closing tags, the depth and size limits, and telling a truncated text from a
 * damaged one.
 */
#include "foundation/QorParser.h"

#include "foundation/MemoryStream.h"
#include "foundation/QorException.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// A compact picture of a tree: name, ' attr="value"'..., ":'value'" when there
// is a value, and the children in braces.
std::string Dump(const TQorXMLTag& tag)
{
    std::string s = tag.Name;
    for (const auto& a : tag.Attributes)
        s += " " + a->Name + "=\"" + a->Value + "\"";
    if (!tag.Value.empty())
        s += ":'" + tag.Value + "'";
    if (!tag.Tags.empty()) {
        s += "{";
        // Recurses once per level, so it is meant for shallow trees; the very deep ones below are
        // not dumped.
        for (size_t i = 0; i < tag.Tags.size(); ++i)
            s += (i ? "," : "") + Dump(*tag.Tags[i]);
        s += "}";
    }
    return s;
}

// Checks that each child points back at the tag that really holds it. A stale pointer left by a
// copy or a replaced node would not show in a dump.
void ExpectParentsLinked(const TQorXMLTag& tag)
{
    for (const auto& child : tag.Tags) {
        EXPECT_EQ(child->Parent, &tag);
        ExpectParentsLinked(*child);
    }
}

// Returns the message of a StandardException, or an empty string when nothing was thrown, so ""
// stands for success in the comparisons below. Exceptions of other types pass through and fail the
// test.
std::string ErrorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const StandardException& e) {
        return e.what();
    }
    return "";
}

// Opens elements without closing them: Nested(2) is "<a><a>". Used alone, it is therefore a text
// that ends too early.
std::string Nested(int depth)
{
    std::string s;
    for (int i = 0; i < depth; ++i)
        s += "<a>";
    return s;
}

// The closing tags of Nested(depth).
std::string Closed(int depth)
{
    std::string s;
    for (int i = 0; i < depth; ++i)
        s += "</a>";
    return s;
}

// The element named is the outermost one still open, not the innermost: "<a><b><c/>" is reported
// for "a".
std::string CutShort(const std::string& element)
{
    return "[TQorParser.Parse] The text ends before the element \"" + element + "\" closes: the document is cut short!";
}

} // namespace

TEST(QorParserHelpers, PositionsAndExtraction)
{
    // Positions count from 1, the search includes the start position, and 0 means not found. In
    // "abcb" the "b" stands at 2 and 4, so starting at 3 gives 4.
    EXPECT_EQ(PosEx("b", "abcb", 3), 4);
    EXPECT_EQ(PosEx("b", "abcb", 1), 2);
    EXPECT_EQ(PosEx("cb", "abcb", 3), 3);
    EXPECT_EQ(PosEx("cb", "abcb", 4), 0); // cannot fit
    EXPECT_EQ(PosEx("", "abc", 1), 0);
    EXPECT_EQ(PosEx("a", "", 1), 0);
    EXPECT_EQ(PosEx("a", "abc", 0), 0);
    EXPECT_EQ(PosEx("B", "abcb", 1), 0); // case-sensitive

    EXPECT_EQ(ExtractBetween("x[12]y", "[", "]", 1), "12");
    EXPECT_EQ(ExtractBetween("c\"TQorDefaults\"", "\"", "\"", 1), "TQorDefaults");
    // Position 4 is the first "]", so the search passes the pair around "1" and finds "2".
    EXPECT_EQ(ExtractBetween("a[1]b[2]", "[", "]", 4), "2");
    // The closing mark counts only after the opening one; if either is missing in that order, the
    // result is empty.
    EXPECT_EQ(ExtractBetween("a]b[c", "[", "]", 1), "");
    EXPECT_EQ(ExtractBetween("a[b", "[", "]", 1), "");
    EXPECT_EQ(ExtractBetween("[[x", "[[", "[", 1), ""); // close inside open

    // A CR LF pair becomes one space and so does a tab, while a lone CR or LF is kept.
    EXPECT_EQ(FlattenWhitespace("a\r\nb\tc\rd\ne"), "a b c\rd\ne");
    // Decoding makes a single pass, so "&amp;lt;" ends as "&lt;" and not as "<". Numeric and
    // unknown entities stay as they are.
    EXPECT_EQ(DecodeEntities("&lt;&gt;&apos;&quot;&amp;&amp;lt;&#65;&nbsp;"), "<>'\"&&lt;&#65;&nbsp;");
    // Each "&" is encoded, even one that already begins an entity. Decoding once therefore gives
    // back the original text.
    EXPECT_EQ(EncodeEntities("a<b>&'\"&lt;"), "a&lt;b&gt;&amp;&apos;&quot;&amp;lt;");
    // The explicit length is needed because the text starts with a zero byte, where a plain
    // literal would end. Only the ends are trimmed; the space between x and y stays.
    EXPECT_EQ(TrimControls(std::string("\0 \t x y\x01\r\n", 10)), "x y");
}

TEST(QorParserHelpers, XMLStrToFloat)
{
    // Text that is not a number gives 0, so a caller cannot tell it from a real zero. The comma is
    // not taken as a decimal separator.
    const std::pair<const char*, double> cases[] = {
        {" 2.5 ", 2.5}, {"2,5", 0}, {"-1e3", -1000}, {"+.5", 0.5}, {"\t7\r\n", 7}, {"", 0},
        {"1.5x", 0},    {"inf", 0}, {"nan", 0},      {"+-5", 0},   {"--5", 0},     {"0x10", 0},
    };
    for (auto [text, value] : cases)
        EXPECT_EQ(XMLStrToFloat(text), value) << text;
}

struct ReadCase {
    const char* kind;
    std::string text;
    std::string tree;  // Dump of the document, when the text reads
    std::string error; // the error text otherwise
};

TEST(QorParserRead, TableOfDocuments)
{
    const std::string expectedName = "[TQorXMLTag.AddTagByString] Expected Attribute name but found nothing! Tag name: ";
    // Several rules run through these cases. An element keeps only its last run of text, so
    // "x<b/>y" leaves "y". Text is trimmed at the ends, while each line break or tab inside
    // becomes a space, so a CR LF and a tab leave two. A zero byte ends the text, which hides the
    // "<b/>" after it. A closing tag closes the current element whatever its name, and a head
    // replaces the document node along with everything read before it.
    const ReadCase cases[] = {
        // text
        {"text", "<a>x<!-- c -->y</a>", "root{a:'y'}", ""},
        {"text", "<a>  one\r\n\ttwo  </a>", "root{a:'one  two'}", ""},
        {"text", "<a>one\rtwo\nthree</a>", "root{a:'one two three'}", ""},
        {"text", "<a>&amp;quot;</a>", "root{a:'&quot;'}", ""},
        {"text", "<a>&lt;b&gt; &apos;&quot; &unknown; &#65;</a>", "root{a:'<b> '\" &unknown; &#65;'}", ""},
        {"text", "<a>x<b/>y</a>", "root{a:'y'{b}}", ""},
        {"text", "lead<a/>tail", "root:'tail'{a}", ""},
        {"text", "  \r\n\t  ", "root", ""},
        {"text", "", "root", ""},
        {"text", std::string("<a>x</a>\0<b/>", 13), "root{a:'x'}", ""},
        {"text", "\xEF\xBB\xBF<a>\xC3\xA9</a>", "root:'\xEF\xBB\xBF'{a:'\xC3\xA9'}", ""},
        // attributes
        {"attributes", "<a x = \"1\" y=\"2\"/>", "root{a x=\"1\" y=\"2\"}", ""},
        {"attributes", "<a v=\"&lt;\" w=\"\"/>", "root{a v=\"&lt;\" w=\"\"}", ""},
        {"attributes", "<a x=\"1\" x=\"2\"></a>", "root{a x=\"1\" x=\"2\"}", ""},
        {"attributes", "<a x=junk\"1\"/>", "root{a x=\"1\"}", ""},
        {"attributes", "<a\r\n\tx=\"1\"\tb=\"2 3\"\r\n></a>", "root{a x=\"1\" b=\"2 3\"}", ""},
        {"attributes", "<a x='1'>", "", "[TQorXMLTag.AddTagByString] Expected open \" in Attribute value but found "
                                        "nothing! Tag name: \"a\", Attribute name: \"x\"."},
        {"attributes", "<a x=\"1>", "", "[TQorXMLTag.AddTagByString] Expected closed \" in Attribute value but found "
                                        "nothing! Tag name: \"a\", Attribute name: \"x\"."},
        {"attributes", "<a x>", "", expectedName + "\"a\"."},
        {"attributes", "<a x=\"1\" y>", "", expectedName + "\"a\"."},
        {"attributes", "<a x=\"1\"z>", "", expectedName + "\"a\"."},
        // head
        {"head", "<?xml version=\"1.0\"?><a/>", "xml version=\"1.0\"{a}", ""},
        {"head", "<?xml?>", "xml", ""},
        {"head", "<a/>text<?xml v=\"1\"?><b/>", "xml v=\"1\"{b}", ""},
        {"head", "\xEF\xBB\xBF<?xml version=\"1.0\"?><a/>", "xml version=\"1.0\"{a}", ""},
        {"head", "<?xml version=\"1.0\" ?>", "", expectedName + "\"xml\"."},
        {"head", "<?xml ", "", "[TQorXMLTag.MakeTypifiedLines] XML Head started, but never ended!"},
        // comments
        {"comments", "<!-- <a> -->", "root", ""},
        {"comments", "<a><!-- <b/> --></a>", "root{a}", ""},
        {"comments", "<!-->--><a/>", "root{a}", ""},
        {"comments", "<a/><!-- x", "", "[TQorXMLTag.MakeTypifiedLines] Comments started, but never ended!"},
        {"comments", "<!--->", "", "[TQorXMLTag.MakeTypifiedLines] Comments started, but never ended!"},
        // malformed input read on
        {"malformed", "<a><b></c></a>", "root{a{b}}", ""},
        {"malformed", "<a>", "", CutShort("a")},
        {"malformed", "<a>b</a>c<d", "root:'d'{a:'b'}", ""},
        {"malformed", "x<<<y", "root:'y'", ""},
        {"malformed", "<a/><b/>", "root{a,b}", ""},
        {"malformed", "<a><></a>< /><b/>", "root{a,b}", ""},
        {"malformed", "<!DOCTYPE><a/>", "", CutShort("!DOCTYPE")},
        // a text that ends while an element is open was cut short
        {"cut short", "<a><b>x</b>", "", CutShort("a")},
        {"cut short", "<a><b><c/>", "", CutShort("a")},
        {"cut short", "<a/><b x=\"1\"><c>", "", CutShort("b")},
        {"cut short", "<a><b></a>", "", CutShort("a")},
        {"cut short", "<a><b x=\"1\"/><c y=", "", CutShort("a")},
        {"cut short", "<?xml v=\"1\"?><a>", "", CutShort("a")},
        {"cut short", "<a></a>\r\n", "root{a}", ""},
        {"malformed", "<!DOCTYPE x>", "", expectedName + "\"!DOCTYPE\"."},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + ": " + c.text);
        // A fresh document for each case keeps a tree left by an earlier one from hiding a failed
        // read.
        TQorParser doc;
        std::string error = ErrorOf([&] { doc.LoadFromString(c.text); });
        EXPECT_EQ(error, c.error);
        if (c.error.empty()) {
            EXPECT_EQ(Dump(doc), c.tree);
            ExpectParentsLinked(doc);
        }
    }
}

TEST(QorParserRead, ErrorsLeaveTheDocumentAsTheySay)
{
    TQorParser doc;
    doc.LoadFromString("<a><b/></a>");
    // A failure while cutting the text keeps the tree and the raw lines.
    EXPECT_NE(ErrorOf([&] { doc.LoadFromString("<c/>\n<!-- open"); }), "");
    // The unclosed comment is noticed before Parse runs, so the old tree is untouched. Lines
    // already holds the new text, split at the line break but not yet marked with kinds.
    EXPECT_EQ(Dump(doc), "root{a{b}}");
    EXPECT_EQ(doc.Lines, (std::vector<std::string>{"<c/>", "<!-- open"}));
    // A failure while building keeps what was built, the failing child too.
    EXPECT_NE(ErrorOf([&] { doc.LoadFromString("<a><b/><c x='1'/><d/></a>"); }), "");
    // The element c joined the tree before its attributes were read, so it remains without x.
    // Reading stopped there and d was never reached.
    EXPECT_EQ(Dump(doc), "root{a{b,c}}");
}

TEST(QorParserRead, TypifiedLinesAndParsingAgain)
{
    TQorParser doc;
    doc.LoadFromString("<?xml v=\"1\"?><a  k=\"v\" >t &amp; u</a >\r\n<b\t/>\r\n</ z >");
    // The first character gives the kind: 0 text, 1 closing tag, 2 self-closing element, 3 opening
    // tag, 4 head. Entities in text are already decoded at this stage, and blank text between
    // elements leaves no line.
    EXPECT_EQ(doc.Lines, (std::vector<std::string>{"4xml v=\"1\"", "3a  k=\"v\"", "0t & u", "1a ", "2b", "1 z "}));
    // Lines can be filled by hand before Parse; an unknown kind and an empty line are skipped.
    doc.Lines = {"3a", "0x", "1a", "2b", "9ignored", ""};
    doc.Parse();
    EXPECT_EQ(Dump(doc), "xml{a:'x',b}"); // the head's name stays
    // Each Parse first drops the children and attributes, so repeating it does not double the
    // tree, and the v read from the earlier head is gone.
    doc.Parse();
    EXPECT_EQ(Dump(doc), "xml{a:'x',b}"); // the head's name stays
}

TEST(QorParserRead, StreamsAndFiles)
{
    TMemoryStream stream(std::string_view("junk<a>1</a>"));
    // Reading starts at the stream's position, so "junk" is skipped, and it leaves the position at
    // the end.
    stream.Seek(4);
    TQorParser doc;
    doc.LoadFromStream(stream);
    EXPECT_EQ(Dump(doc), "root{a:'1'}");
    EXPECT_EQ(stream.Position(), stream.Size());

    // The process id keeps test runs going on at the same time from using the same file.
    fs::path path = fs::temp_directory_path() / ("qor_parser_" + std::to_string(::getpid()) + ".xml");
    TMemoryStream file(std::string_view("<?xml version=\"1.0\"?>\r\n<Level n=\"2\"/>\r\n"));
    file.SaveToFile(path.string());
    TQorParser fromFile;
    fromFile.LoadFromFile(path.string());
    EXPECT_EQ(Dump(fromFile), "xml version=\"1.0\"{Level n=\"2\"}");
    fs::remove(path);
    // A missing file raises an error instead of leaving an empty document.
    EXPECT_THROW(fromFile.LoadFromFile(path.string()), StandardException);
}

TEST(QorParserTree, LookupsAndQueries)
{
    TQorParser doc;
    doc.LoadFromString("<r><o c=\"A\" n=\"1\">x</o><o c=\"TQorDefaults\">y</o><Level/><p a=\"1\" b=\"2\"/></r>");
    TQorXMLTag* r = doc.FindTag("r");
    // Stops the test here, because the lines below dereference r.
    ASSERT_TRUE(r);
    EXPECT_EQ(r->FindTag("level"), nullptr);
    EXPECT_EQ(r->FindTag("Level"), r->GetTag(2));
    EXPECT_EQ(r->GetTag(-1), nullptr);
    EXPECT_EQ(r->GetTag(4), nullptr);
    EXPECT_EQ(r->LastTag()->Name, "p");
    EXPECT_EQ(r->GetTag(0)->FindAttribute("n")->Value, "1");
    EXPECT_EQ(r->GetTag(0)->FindAttribute("N"), nullptr);
    EXPECT_EQ(r->GetTag(3)->GetAttribute(1)->Name, "b");
    EXPECT_EQ(r->GetTag(3)->GetAttribute(2), nullptr);
    // Unlike GetTag, which returns null for an index out of range, LastTag raises when there are
    // no children.
    EXPECT_EQ(ErrorOf([&] { r->GetTag(2)->LastTag(); }), "[TQorXMLTag.LastTag] List index out of bounds (-1)");

    // A query may combine a name, an attribute in parentheses, a value in quotes and a position in
    // brackets; what is left out matches anything. The position counts all children, so "o[2]"
    // fails because child 2 is Level. A position out of range is ignored, so "o[9]" gives the
    // first o. The expected -1 works as "no match" because GetTag(-1) is null.
    const std::pair<const char*, int> tagQueries[] = {
        {"o(c\"TQorDefaults\")", 1}, {"o", 0},         {"", 0},      {"o\"y\"", 1}, {"[1]", 1},
        {"o[2]", -1},                {"o[9]", 0},      {"(n)", 0},   {"(b\"2\")", 3}, {"Level[2]", 2},
        {"o(c\"B\")", -1},           {"\"x\"[0]", 0},  {"x", -1},    {"[ 1 ]", 1}, {"[-1]", 0},
    };
    for (auto [query, index] : tagQueries)
        EXPECT_EQ(r->QueryTag(query), r->GetTag(index)) << query;
    EXPECT_EQ(doc.FindTag("r")->GetTag(2)->QueryTag(""), nullptr);

    TQorXMLTag* p = r->GetTag(3);
    // Attributes follow the same pattern: "[5]" is out of range and falls back to the first, while
    // "[0]b" fails because attribute 0 is a.
    const std::pair<const char*, int> attrQueries[] = {
        {"[5]", 0}, {"[1]", 1}, {"b", 1}, {"\"2\"", 1}, {"a\"2\"", -1}, {"[0]b", -1}, {"", 0}, {"c", -1},
    };
    for (auto [query, index] : attrQueries)
        EXPECT_EQ(p->QueryAttribute(query), p->GetAttribute(index)) << query;
    EXPECT_EQ(r->GetTag(2)->QueryAttribute(""), nullptr);
}

TEST(QorParserTree, BuildingAndCopying)
{
    TQorXMLTag owner("owner");
    // Passing a parent only sets the pointer; the tag is not added to the parent's Tags.
    TQorXMLTag loose("loose", "v", &owner);
    EXPECT_EQ(loose.Parent, &owner);
    EXPECT_TRUE(owner.Tags.empty());

    TQorXMLTag src("s", "text");
    src.AddAttribute("k", "1");
    TQorXMLTag* child = src.AddTag("c", "cv");
    EXPECT_EQ(src.LastTag(), child);
    // Takes the inside of a tag as one string and splits it into a name and attributes, as the
    // reader does.
    child->AddTagByString("g x=\"1\" y=\"\"");
    EXPECT_EQ(Dump(src), "s k=\"1\":'text'{c:'cv'{g x=\"1\" y=\"\"}}");

    TQorXMLTag dst("d", "old", &owner);
    dst.AddTag("gone");
    dst.Assign(&src);
    EXPECT_EQ(Dump(dst), Dump(src));
    // Assign replaces name, value, attributes and children, but dst stays under its own parent.
    EXPECT_EQ(dst.Parent, &owner);
    // The children are copies, so freeing or changing one tree does not affect the other.
    EXPECT_NE(dst.Tags[0].get(), src.Tags[0].get());
    ExpectParentsLinked(dst);
    // Assigning null changes nothing.
    dst.Assign(nullptr);
    EXPECT_EQ(Dump(dst), Dump(src));
    // From its own child and from itself.
    dst.Assign(dst.Tags[0].get());
    EXPECT_EQ(Dump(dst), "c:'cv'{g x=\"1\" y=\"\"}");
    ExpectParentsLinked(dst);
    dst.Assign(&dst);
    EXPECT_EQ(Dump(dst), "c:'cv'{g x=\"1\" y=\"\"}");

    // Clearing removes only attributes and children; name and value stay.
    dst.ClearAttributes();
    dst.ClearTags();
    EXPECT_EQ(Dump(dst), "c:'cv'");
}

TEST(QorParserWrite, LayoutOfTheText)
{
    TQorParser doc;
    doc.SetName("xml");
    doc.AddAttribute("version", "1.0");
    TQorXMLTag* save = doc.AddTag("Save");
    save->AddAttribute("Name", "a<b&c'");
    save->AddTag("Empty")->AddAttribute("x", "1");
    save->AddTag("Short", "1 < 2 & \"q\"");
    save->AddTag("Long", std::string(80, 'L'));
    TQorXMLTag* mixed = save->AddTag("Mixed", "m");
    mixed->AddTag("Inner");
    doc.AddTag("Second");
    // Element text is encoded, but attribute values are written as they are, so "a<b&c'" appears
    // unchanged. A tag without value or children closes itself. A value of 80 characters gets a
    // line of its own. In Mixed the value and the first child share a line, and the closing tag is
    // not indented.
    const std::string expected = "<?xml version=\"1.0\"?>\r\n"
                                 "<Save Name=\"a<b&c'\">\r\n"
                                 "\t<Empty x=\"1\" />\r\n"
                                 "\t<Short>1 &lt; 2 &amp; &quot;q&quot;</Short>\r\n"
                                 "\t<Long>\r\n"
                                 "\t" + std::string(80, 'L') + "\r\n"
                                 "\t</Long>\r\n"
                                 "\t<Mixed>m\t\t<Inner />\r\n"
                                 "</Mixed>\r\n"
                                 "</Save>\r\n"
                                 "<Second />\r\n";
    EXPECT_EQ(doc.SaveToString(), expected);
    // Saving leaves the written text in Lines, one entry for each line above.
    EXPECT_EQ(doc.Lines.size(), 11u);
    EXPECT_EQ(doc.Lines[0], "<?xml version=\"1.0\"?>");

    // SaveToStream writes at the stream's position.
    TMemoryStream stream(std::string_view("head:"));
    stream.Seek(5);
    doc.SaveToStream(stream);
    EXPECT_EQ(std::string(stream.View()), "head:" + expected);

    // The layout changes between 79 and 80 characters. The argument is the indent level, here one
    // tab, and the long value is indented no deeper than its tags. Since the reader trims text,
    // either form reads back the same.
    TQorXMLTag v79("v", std::string(79, 'x'));
    EXPECT_EQ(v79.MakeText(1), "\t<v>" + std::string(79, 'x') + "</v>\r\n");
    TQorXMLTag v80("v", std::string(80, 'x'));
    EXPECT_EQ(v80.MakeText(1), "\t<v>\r\n\t" + std::string(80, 'x') + "\r\n\t</v>\r\n");

    // A document node not named "xml" writes no head.
    TQorParser plain;
    // Attributes of the document node are written only in the head, so without one they do not
    // appear in the output.
    plain.AddAttribute("lost", "1");
    plain.AddTag("a");
    EXPECT_EQ(plain.SaveToString(), "<a />\r\n");
}

TEST(QorParserWrite, HeadReadIsWrittenBack)
{
    TQorParser doc;
    doc.LoadFromString("<?xml version=\"1.0\"?>\n<a>&lt;x&gt;</a>");
    // The entities are decoded on reading and encoded again on writing, and the single LF after
    // the head comes out as CR LF.
    EXPECT_EQ(doc.SaveToString(), "<?xml version=\"1.0\"?>\r\n<a>&lt;x&gt;</a>\r\n");
}

namespace {

// Returns 0 to maxLen bytes picked one at a time from the alphabet. The two bytes of an accented
// letter may therefore be separated, so the trees also contain text that is not valid UTF-8.
std::string RandomText(std::mt19937& rng, size_t maxLen, const std::string& alphabet)
{
    size_t len = rng() % (maxLen + 1);
    std::string s;
    for (size_t i = 0; i < len; ++i)
        s += alphabet[rng() % alphabet.size()];
    return s;
}

// Adds up to three children per tag and recurses while depth is at most 4, so the elements nest no
// deeper than five levels.
void Grow(TQorXMLTag& tag, std::mt19937& rng, int depth)
{
    const std::string names = "abcXYZ_-.:09";
    const std::string text = "ab <>&'\";=/?!-\xC3\xA9 ";
    // Leaves out the quote and ">", which the writer refuses in an attribute value.
    const std::string attr = "xy <&'=/\xC3\xA9";
    int children = depth > 4 ? 0 : static_cast<int>(rng() % 4);
    for (int i = 0; i < children; ++i) {
        // Values are trimmed beforehand because the reader trims them, and the trees would
        // otherwise differ. About one in four may reach 120 bytes, enough to cross the limit where
        // the writer breaks the line.
        std::string value = TrimControls(RandomText(rng, rng() % 4 == 0 ? 120 : 12, text));
        // The fixed first letter keeps the name from being empty or starting with a character such
        // as "-".
        TQorXMLTag* child = tag.AddTag("n" + RandomText(rng, 5, names), value);
        int attrs = static_cast<int>(rng() % 3);
        for (int k = 0; k < attrs; ++k)
            child->AddAttribute("k" + RandomText(rng, 3, names), RandomText(rng, 8, attr));
        Grow(*child, rng, depth + 1);
    }
}

} // namespace

TEST(QorParserWrite, GeneratedTreesReadBackUnchanged)
{
    // A fixed seed repeats the same generator output, so a failing tree can be produced again.
    std::mt19937 rng(12345);
    for (int round = 0; round < 200; ++round) {
        TQorParser doc;
        // Odd rounds have a head and even rounds have none, which covers both ways of writing the
        // document node.
        if (round % 2) {
            doc.SetName("xml");
            doc.AddAttribute("version", "1.0");
        }
        Grow(doc, rng, 0);
        std::string text = doc.SaveToString();
        TMemoryStream stream(text);
        TQorParser back;
        back.LoadFromStream(stream);
        ASSERT_EQ(Dump(back), Dump(doc)) << text;
        // Saving the tree that was read back has to give the identical text, which also checks
        // details a dump does not show, such as indentation.
        EXPECT_EQ(back.SaveToString(), text);
    }
}

TEST(QorParserWrite, RefusesWhatCannotBeReadBack)
{
    // The reader takes a value up to the next quote, ends a tag at ">" and ends the text at a zero
    // byte, so none of these could be read back.
    const std::pair<std::string, std::string> badValues[] = {
        {"say \"hi\"", "[TQorParserAttribute.GetText] Attribute value cannot hold \", > or a zero byte! Attribute "
                       "name: \"Name\"."},
        {"a>b", "[TQorParserAttribute.GetText] Attribute value cannot hold \", > or a zero byte! Attribute name: "
                "\"Name\"."},
        {std::string("a\0b", 3), "[TQorParserAttribute.GetText] Attribute value cannot hold \", > or a zero byte! "
                                 "Attribute name: \"Name\"."},
    };
    for (const auto& [value, error] : badValues) {
        TQorParser doc;
        doc.AddTag("Save")->AddAttribute("Name", value);
        EXPECT_EQ(ErrorOf([&] { doc.SaveToString(); }), error);
        // Moves the same bad value from an element to the head. The tags are cleared so that the
        // error can come only from the document node's own attribute.
        doc.SetName("xml");
        doc.ClearTags();
        doc.AddAttribute("Name", value);
        EXPECT_EQ(ErrorOf([&] { doc.SaveToString(); }), error);
    }
    // Each of these would be read as something else: "/a" as a closing tag, "!--a" as a comment,
    // "a/" as a self-closing element, and "a b" as a tag with an attribute.
    for (const char* name : {"", "a b", "/a", "?a", "!--a", "a/", "a>b", "a\tb"}) {
        TQorXMLTag tag(name);
        EXPECT_EQ(ErrorOf([&] { tag.MakeText(0); }),
                  std::string("[TQorXMLTag.MakeText] Tag name cannot be written! Tag name: \"") + name + "\".");
    }
    // An equals sign or white space would end or shift the name on reading, and ">" would end the
    // whole tag.
    for (const char* name : {"a=b", " a", "a\r\nb", "a>"}) {
        TQorXMLTag tag("t");
        tag.AddAttribute(name, "1");
        EXPECT_EQ(ErrorOf([&] { tag.MakeText(0); }),
                  std::string("[TQorParserAttribute.GetText] Attribute name cannot be written! Attribute name: \"") +
                      name + "\".");
    }
    TQorXMLTag zero("t", std::string("a\0b", 3));
    EXPECT_EQ(ErrorOf([&] { zero.MakeText(0); }),
              "[TQorXMLTag.MakeText] Tag value cannot hold a zero byte! Tag name: \"t\".");
}

// A head inside an open element replaces the document node, which frees the
// elements read so far: reading continues from the document node.
TEST(QorParserRegression, HeadInsideAnOpenElement)
{
    TQorParser doc;
    doc.LoadFromString("<a><b>text<?xml v=\"1\"?><c/>after</b></a><d/>");
    // At the head both a and b are still open and are freed with the old tree. From there c,
    // "after" and d attach to the document node, and the two closing tags find nothing to close.
    EXPECT_EQ(Dump(doc), "xml v=\"1\":'after'{c,d}");
    ExpectParentsLinked(doc);
}

TEST(QorParserRegression, ClosingTagsAtTheDocumentNode)
{
    TQorParser doc;
    doc.LoadFromString("</x><a></a></a></b>tail<c/>");
    // A closing tag at the document node is ignored, so reading never climbs above it, and the
    // text and elements that follow still attach there.
    EXPECT_EQ(Dump(doc), "root:'tail'{a,c}");
}

TEST(QorParserRegression, NestingDepthIsLimited)
{
    const std::string error = "[TQorParser.Parse] Elements nested deeper than 256 levels!";
    TQorParser ok;
    // With QorXMLMaxDepth - 1 elements open, b sits exactly at the limit. Saving and copying
    // accept that depth as well.
    EXPECT_EQ(ErrorOf([&] { ok.LoadFromString(Nested(QorXMLMaxDepth - 1) + "<b/>" + Closed(QorXMLMaxDepth - 1)); }), "");
    std::string text = ok.SaveToString();
    TQorParser copy;
    copy.Assign(&ok);
    EXPECT_EQ(copy.SaveToString(), text);

    TQorParser deep;
    // One level more fails, even for a self-closing element. These texts also end too early, but
    // the depth is reported because it is noticed first.
    EXPECT_EQ(ErrorOf([&] { deep.LoadFromString(Nested(QorXMLMaxDepth) + "<b/>"); }), error);
    EXPECT_EQ(ErrorOf([&] { deep.LoadFromString(Nested(QorXMLMaxDepth + 1)); }), error);
    EXPECT_EQ(ErrorOf([&] { deep.LoadFromString(Nested(100000)); }), error);

    // A deeper tree built by code is refused by the writer and by Assign, and
    // is freed without recursion.
    auto root = std::make_unique<TQorXMLTag>("a");
    TQorXMLTag* last = root.get();
    // AddTag checks no depth, so code can build a chain far beyond what the reader accepts.
    for (int i = 0; i < 200000; ++i)
        last = last->AddTag("a");
    EXPECT_EQ(ErrorOf([&] { root->MakeText(0); }), "[TQorXMLTag.MakeText] Elements nested deeper than 256 levels!");
    TQorXMLTag target("t");
    EXPECT_EQ(ErrorOf([&] { target.Assign(root.get()); }), "[TQorXMLTag.Assign] Elements nested deeper than 256 levels!");
    // The refused Assign leaves the target as it was.
    EXPECT_EQ(Dump(target), "t");
    // Freeing 200000 nested tags by recursion would risk running out of stack, so the explicit
    // reset tests that here. Afterwards last points at freed memory and must not be used.
    root.reset();
}

TEST(QorParserRegression, OversizedInputIsRefusedBeforeReading)
{
    fs::path path = fs::temp_directory_path() / ("qor_parser_big_" + std::to_string(::getpid()) + ".xml");
    { std::ofstream(path.string()).put('<'); }
    // One byte over the limit, which is enough to be refused.
    fs::resize_file(path, QorXMLMaxFileSize + 1); // sparse: nothing is written
    TQorParser doc;
    EXPECT_EQ(ErrorOf([&] { doc.LoadFromFile(path.string()); }),
              "[TQorParser.LoadFromFile] File is larger than 64 MiB! File name: \"" + path.string() + "\".");
    fs::remove(path);

    TMemoryStream stream;
    stream.SetSize(QorXMLMaxFileSize + 1);
    EXPECT_EQ(ErrorOf([&] { doc.LoadFromStream(stream); }), "[TQorParser.LoadFromStream] Stream is larger than 64 MiB!");
    // The limit applies to the bytes from the position to the end. Skipping one byte leaves
    // exactly QorXMLMaxFileSize, which is accepted.
    stream.Seek(1); // what is left to read is within the limit
    EXPECT_EQ(ErrorOf([&] { doc.LoadFromStream(stream); }), "");
    EXPECT_EQ(Dump(doc), "root");
}

TEST(QorParserRead, ACutShortTextIsToldFromADamagedOne)
{
    // Cut inside an element, a comment or the head: cut short.
    for (const std::string text : {"<a><b/>", "<a/><!-- c", "<?xml v=\"1\"", "<a><b x=\"1\"/><c"}) {
        TQorParser doc;
        EXPECT_THROW(doc.LoadFromString(text), TQorXMLCutShort) << text;
    }
    // Damaged otherwise: an error of its own kind.
    for (const std::string text : {"<a x='1'></a>", "<a x></a>"}) {
        TQorParser doc;
        // ErrorOf shows that TQorXMLCutShort is also caught as StandardException, so its handler
        // has to come first; in the other order these cases would pass even if the text were told
        // as cut short.
        try {
            doc.LoadFromString(text);
            ADD_FAILURE() << text << " read";
        } catch (const TQorXMLCutShort&) {
            ADD_FAILURE() << text << " told as cut short";
        } catch (const StandardException&) {
        }
    }
}
