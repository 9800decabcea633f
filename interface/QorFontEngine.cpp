/*
 * Builds fonts from XML elements and keeps them, with the drawing state that they share, for
 * lookup by name.
 */
#include "interface/QorFontEngine.h"

#include "foundation/MemoryStream.h"
#include "foundation/QorParser.h"

TQorFontEngine::TQorFontEngine() : Batch(CharsRectsCount)
{
    QorClassReg().Add(TQorFont::StaticClass());
}

TQorFontEngine::~TQorFontEngine()
{
    Graphic = nullptr;
    Clear();
}

void TQorFontEngine::LoadFontFromStream(TMemoryStream& stream)
{
    TQorParser doc;
    doc.LoadFromStream(stream);
    if (doc.Tags.empty())
        throw StandardException("List index out of bounds (0)");
    AddFont(*doc.Tags.front());
}

TQorFont* TQorFontEngine::AddFont(const TQorXMLTag& tag)
{
    std::unique_ptr<TQorObject> created = TQorFont::StaticClass().Create();
    auto* font = static_cast<TQorFont*>(created.get());
    // Ownership moves to the engine, while the raw pointer stays valid for the steps below. Adding
    // comes before the properties are set, so a failing property leaves the font in the engine.
    AddObject(std::move(created));
    font->SetEngine(this);
    for (const std::unique_ptr<TQorXMLTag>& child : tag.Tags)
        SetPropValue(*font, child->Name, child->Value);
    return font;
}

TQorFont* TQorFontEngine::FindFont(std::string_view name) const { return dynamic_cast<TQorFont*>(FindObject(name)); }
