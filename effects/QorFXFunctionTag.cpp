// Morph functions from their <Function> elements.
#include "effects/QorFXFunctions.h"
#include "effects/QorFXPiecewise.h"

#include "foundation/QorParser.h"

namespace {

const std::string* ChildText(const TQorXMLTag* tag, const char* name)
{
    // The returned pointer leads into the tag tree and is valid only while the tag lives. An empty
    // element gives a pointer to an empty string, not nullptr, so its text still goes to the
    // setter or parser.
    const TQorXMLTag* child = tag->FindTag(name);
    return child ? &child->Value : nullptr;
}

} // namespace

TQorMorphFuncPtr CreateMorphFuncByTag(const TQorXMLTag* tag)
{
    if (!tag || tag->Name != "Function")
        return nullptr;
    const TQorParserAttribute* nameAttr = tag->FindAttribute("Name");
    const std::string name = nameAttr ? nameAttr->Value : std::string();
    const TQorParserAttribute* dimAttr = tag->FindAttribute("Dim");
    if (!dimAttr)
        throw StandardException("[CreateMorphFuncByTag]: <Function> tag has no \"Dim\" attribute");
    // No range test is needed here: SetDim clamps the number, so a Dim of 7 gives a function of
    // dimension 3.
    const int32_t dim = StrToIntStrict(dimAttr->Value);
    const TQorParserAttribute* typeAttr = tag->FindAttribute("Type");
    if (!typeAttr)
        throw StandardException("[CreateMorphFuncByTag]: <Function> tag has no \"Type\" attribute");
    const std::string& type = typeAttr->Value;
    if (type == "constant") {
        auto f = CreateMorphFunc<TQorConstantFunc>(name, dim);
        // Without the child element the member keeps the value its constructor gave it; the same
        // holds for the optional children of the other types.
        if (const std::string* v = ChildText(tag, "Value"))
            f->Value = StrToVect(*v);
        return f;
    }
    if (type == "piecewise") {
        auto f = CreateMorphFunc<TQorPiecewiseFunc>(name, dim);
        if (const std::string* v = ChildText(tag, "Script"))
            f->SetScript(*v);
        return f;
    }
    if (type == "periodic") {
        auto f = CreateMorphFunc<TQorPeriodicFunc>(name, dim);
        static const char* const formulas[3] = {"XParam", "YParam", "ZParam"};
        // All three formulas are parsed whatever Dim is, so a malformed ZParam raises even for a
        // function of two dimensions, although GetValue reads just the first Dim axes. An axis
        // without a formula keeps the record its constructor made.
        for (int axis = 0; axis < 3; ++axis)
            if (const std::string* v = ChildText(tag, formulas[axis]))
                f->SetFormula(axis, *v);
        return f;
    }
    if (type == "parabolic") {
        auto f = CreateMorphFunc<TQorParabolicFunc>(name, dim);
        if (const std::string* v = ChildText(tag, "StartPosition"))
            f->StartPosition = StrToVect(*v);
        if (const std::string* v = ChildText(tag, "StartVelocity"))
            f->StartVelocity = StrToVect(*v);
        if (const std::string* v = ChildText(tag, "Acceleration"))
            f->Acceleration = StrToVect(*v);
        return f;
    }
    throw StandardException("[CreateMorphFuncByTag]: Invalid <Function> tag \"Type\" attribute value");
}
