// Reads arbitrary bytes as an XML document; what reads is written, read again
// and must come back as the same tree and the same text.
#include "foundation/MemoryStream.h"
#include "foundation/QorException.h"
#include "foundation/QorParser.h"

#include <cstdint>
#include <cstdlib>
#include <string>

static bool SameTree(const TQorXMLTag& a, const TQorXMLTag& b)
{
    if (a.Name != b.Name || a.Value != b.Value || a.Attributes.size() != b.Attributes.size() ||
        a.Tags.size() != b.Tags.size())
        return false;
    for (size_t i = 0; i < a.Attributes.size(); ++i)
        if (a.Attributes[i]->Name != b.Attributes[i]->Name || a.Attributes[i]->Value != b.Attributes[i]->Value)
            return false;
    for (size_t i = 0; i < a.Tags.size(); ++i)
        if (a.Tags[i]->Parent != &a || b.Tags[i]->Parent != &b || !SameTree(*a.Tags[i], *b.Tags[i]))
            return false;
    return true;
}

// The document node's own text is not written, nor its name and attributes
// unless it is an "xml" head.
static bool SameDocument(const TQorParser& a, const TQorParser& b)
{
    if (a.Tags.size() != b.Tags.size())
        return false;
    if (a.Name == "xml") {
        if (b.Name != "xml" || a.Attributes.size() != b.Attributes.size())
            return false;
        for (size_t i = 0; i < a.Attributes.size(); ++i)
            if (a.Attributes[i]->Name != b.Attributes[i]->Name || a.Attributes[i]->Value != b.Attributes[i]->Value)
                return false;
    }
    for (size_t i = 0; i < a.Tags.size(); ++i)
        if (!SameTree(*a.Tags[i], *b.Tags[i]))
            return false;
    return true;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TMemoryStream input(std::string_view(reinterpret_cast<const char*>(data), size));
    TQorParser doc;
    try {
        doc.LoadFromStream(input);
    } catch (const StandardException&) {
        return 0;
    }
    // Lookups over whatever was read.
    if (!doc.Tags.empty()) {
        const TQorXMLTag& first = *doc.Tags[0];
        (void)doc.QueryTag(first.Name + "(" + (first.Attributes.empty() ? "" : first.Attributes[0]->Name) + ")[0]");
        (void)first.QueryAttribute("[0]\"\"");
    }

    std::string text;
    try {
        text = doc.SaveToString();
    } catch (const StandardException&) {
        return 0; // a name or value the writer refuses
    }
    TMemoryStream written(text);
    TQorParser back;
    back.LoadFromStream(written); // must not raise: the writer made it
    if (!SameDocument(doc, back) || back.SaveToString() != text)
        std::abort();

    TQorParser copy;
    copy.Assign(&back);
    if (!SameTree(copy, back))
        std::abort();
    return 0;
}
