// Morphs from their <Morph> elements.
#include "effects/QorFXMorph.h"

#include "foundation/NumText.h"
#include "foundation/QorParser.h"

namespace {

// The morph looks the function up and returns its index, and Weight is then written on the
// function at that index. Another tag name or a missing Name raises StandardException.
void AddFuncByTag(TQorMorph& morph, const TQorXMLTag& tag)
{
    if (tag.Name != "Function")
        throw StandardException("[TQorMorph.AddFuncByTag]: <Functions> tag contains invalid child tag <" + tag.Name + ">");
    const TQorParserAttribute* name = tag.FindAttribute("Name");
    if (!name)
        throw StandardException("[TQorMorph.AddFuncByTag]: <Function> tag has no \"Name\" attribute");
    // Only the exact text "true" asks for a clone; a missing attribute, "True" or "1" gives the
    // shared function.
    const TQorParserAttribute* clone = tag.FindAttribute("Clone");
    const int32_t index = clone && clone->Value == "true" ? morph.AddClonedFunc(name->Value)
                                                          : morph.AddSharedFunc(name->Value);
    // A negative index means the morph did not take the function, so there is nothing to weight
    // and reading goes on without it.
    if (index < 0)
        return;
    if (const TQorParserAttribute* weight = tag.FindAttribute("Weight"))
        morph.GetFunc(index)->Weight = static_cast<float>(StrToFloatStrict(weight->Value));
}

// A property value: a link to a morph of the library, a random range, or a
// constant applied at once unless it is (almost) zero.
void AddPropertyValue(TQorMorph& morph, int32_t kind, int32_t paramIndex, int32_t funcIndex, const std::string& text)
{
    // Library names are tried first, so a text that names a morph becomes a link even if it could
    // also be read as a number or a range.
    if (morph.MorphLib && morph.MorphLib->IndexOf(text) >= 0) {
        morph.AddDynamicParam(kind, TQorVector(), paramIndex, funcIndex, text, TQorVector());
        return;
    }
    TQorVector min, max;
    if (ReadRangeText(text, min, max)) {
        morph.AddDynamicParam(kind, min, paramIndex, funcIndex, "", max);
        return;
    }
    // For ApplyProperty the kind becomes a code by -1 - kind: pkPosition 0 gives -1, pkStartTime 3
    // gives -4.
    const TQorVector v = StrToVect(text);
    // The squared length is compared, so the limit is a length of 1e-6. A skipped value leaves the
    // property as it was: a Scale of zero keeps the default of 1.
    if (VectSqrLength(v, morph.Dim) <= 1e-12f)
        return;
    // A constant for a parameter the function refuses is an error of the
    // description; while running, such parameters are skipped.
    if (kind == pkFuncParam)
        morph.GetFunc(funcIndex)->SetParam(paramIndex, v);
    else
        morph.ApplyProperty(-1 - kind, v, paramIndex, funcIndex);
}

// Fixed property names are matched first, so a function called "Scale" cannot be reached by that
// bare name. Viewport sizes are stored as halves in integer division: a width of 801 gives 400.
void AddParamByTag(TQorMorph& morph, const TQorXMLTag& tag)
{
    if (tag.Name != "Property")
        throw StandardException("[TQorMorph.AddParamByTag]: Morph + \"" + morph.Name() +
                                "\" <Properties> tag contains invalid tag \"" + tag.Name + "\"");
    const TQorParserAttribute* nameAttr = tag.FindAttribute("Name");
    if (!nameAttr)
        throw StandardException("[TQorMorph.AddParamByTag]: <Property> tag has no \"Name\" attribute");
    const std::string& name = nameAttr->Value;
    const std::string& value = tag.Value;
    if (name == "Position")
        AddPropertyValue(morph, pkPosition, -1, -1, value);
    else if (name == "Rotation")
        AddPropertyValue(morph, pkRotation, -1, -1, value);
    else if (name == "Scale")
        AddPropertyValue(morph, pkScale, -1, -1, value);
    else if (name == "StartTime")
        AddPropertyValue(morph, pkStartTime, -1, -1, value);
    else if (name == "RotationPattern")
        morph.SetRotationPattern(value);
    else if (name == "ViewportWidth")
        morph.ViewportHalfWidth = StrToIntStrict(value) / 2;
    else if (name == "ViewportHeight")
        morph.ViewportHalfHeight = StrToIntStrict(value) / 2;
    else if (name == "CameraDistance")
        morph.CameraDistance = static_cast<float>(StrToFloatStrict(value));
    else {
        // The first dot splits the name: "Path.a.b" gives function "Path" and parameter "a.b".
        // Without a dot, substr takes the whole name as the function and the parameter name is
        // empty.
        const size_t dot = name.find('.');
        if (dot == 0)
            throw StandardException("[TQorMorph.AddParamByTag]: <Property> tag \"Name\" attribute has invalid value \"" +
                                    name + "\"");
        const std::string funcName = name.substr(0, dot);
        const int32_t funcIndex = morph.IndexOfFunc(funcName);
        if (funcIndex < 0)
            throw StandardException(
                "[TQorMorph.AddParamByTag]: <Property> tag \"Name\" attribute value contains unknown Function name \"" +
                funcName + "\"");
        const std::string paramName = dot == std::string::npos ? std::string() : name.substr(dot + 1);
        const int32_t paramIndex = morph.GetFunc(funcIndex)->GetParamIdx(paramName);
        AddPropertyValue(morph, pkFuncParam, paramIndex, funcIndex, value);
    }
}

} // namespace

TQorMorphPtr CreateMorphByTag(const TQorXMLTag* tag, TQorMorphFuncLib* funcLib, TQorMorphLib* morphLib)
{
    if (!tag || tag->Name != "Morph")
        return nullptr;
    const TQorParserAttribute* name = tag->FindAttribute("Name");
    if (!name)
        throw StandardException("[CreateMorphByTag]: <Morph> tag has no \"Name\" attribute");
    const TQorParserAttribute* dimAttr = tag->FindAttribute("Dim");
    if (!dimAttr)
        throw StandardException("[CreateMorphByTag]: <Morph> tag has no \"Dim\" attribute");
    const int32_t dim = StrToIntStrict(dimAttr->Value);
    // A negative StartTime wraps to a large unsigned number, which the morph's clock undoes by
    // wrapping again: with -100, time 0 gives a clock of 100.
    uint32_t startTime = 0;
    if (const TQorParserAttribute* st = tag->FindAttribute("StartTime"))
        startTime = static_cast<uint32_t>(StrToIntStrict(st->Value));
    TQorMorphPtr morph = TQorMorph::CreateMorph(name->Value, dim, startTime, morphLib, funcLib, "");
    // Children are handled in document order, and a function's property needs that function to be
    // in the morph already, so <Functions> has to stand before such <Properties>. Other child tags
    // are ignored.
    for (const auto& child : tag->Tags) {
        if (child->Name == "Functions") {
            for (const auto& f : child->Tags)
                AddFuncByTag(*morph, *f);
        } else if (child->Name == "Properties") {
            for (const auto& p : child->Tags)
                AddParamByTag(*morph, *p);
        }
    }
    // Checked last, when the properties have added their links. GraphSize stops counting at limit
    // + 1, so 1024 evaluations pass and any larger graph is seen as 1025 and refused.
    if (morph->GraphSize(QorMaxMorphGraph) > QorMaxMorphGraph)
        throw StandardException("[CreateMorphByTag]: Morph \"" + morph->Name() + "\" links more than " +
                                IntToText(QorMaxMorphGraph) + " morphs");
    return morph;
}
