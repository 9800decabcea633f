#pragma once
// The fonts by name and the one glyph batch through which every text reaches
// the host's IQorGraphic::ExtDraw.
#include "foundation/CharsRects.h"
#include "foundation/QorBaseClasses.h"
#include "interface/QorFont.h"
#include "interface/QorInterface.h"

#include <string_view>

class TMemoryStream;
class TQorXMLTag;

class TQorFontEngine : public TQorEngine {
public:
    // An empty engine with a batch of CharsRectsCount items.
    TQorFontEngine();
    ~TQorFontEngine() override;

    // The host's drawing interface (not owned); nothing is drawn while unset.
    IQorGraphic* Graphic = nullptr;
    // Scratch between TQorFont::TextOut and the host's ExtDraw; the next text
    // overwrites it.
    TCharsRects Batch;

    // Reads a font description (XML) from the stream's position and adds the
    // font its first element describes. A document without elements raises
    // StandardException "List index out of bounds (0)".
    void LoadFontFromStream(TMemoryStream& stream);
    // Creates a font, adds it to the engine and sets each property named by a
    // child element of tag to the child's text, in order. An unknown property
    // raises EPropertyError; the font stays with what was set before it.
    TQorFont* AddFont(const TQorXMLTag& tag);

    // The font of that name; nullptr when there is none.
    TQorFont* FindFont(std::string_view name) const;
};
