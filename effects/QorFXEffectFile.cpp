// The effect description file: <ParticleEffect> with its functions, morphs,
// particle templates and particle systems.
#include "effects/QorFXParticles.h"

#include "foundation/Files.h"
#include "foundation/MemoryStream.h"
#include "foundation/NumText.h"
#include "foundation/QorParser.h"

namespace {

const std::string ParamTag = "[TQorParticleTemplate.AddParamTypeByTag]: ";
const std::string EffectTag = "[TQorParticleEffect.AnalyzeXML]: ";

// Null means the attribute is absent, which callers tell apart from an empty value. The pointer
// refers into the tag and must not outlive it.
const std::string* AttributeValue(const TQorXMLTag& tag, const char* name)
{
    const TQorParserAttribute* a = tag.FindAttribute(name);
    return a ? &a->Value : nullptr;
}

// A count of the description: 0 to max, else a conversion error.
uint32_t CountValue(const std::string& text, int64_t max)
{
    // The text is read as a signed 32-bit number first, so a max above 2147483647 would widen
    // nothing.
    const int32_t n = StrToIntStrict(text);
    if (n < 0 || n > max)
        throw EConvertError("'" + text + "' is not a valid particle count");
    return static_cast<uint32_t>(n);
}

uint32_t SecondsValue(const std::string& text)
{
    // The file gives seconds and the engine keeps whole milliseconds: "1.5" becomes 1500. A
    // negative time wraps, so "-1" becomes 4294966296.
    return TimeToUInt32(StrToFloatStrict(text) * 1000);
}

int32_t IndexInList(const std::vector<TQorMorph*>& list, const std::string& name)
{
    // Names are compared without regard to ASCII case, and the first of several equal names wins.
    for (size_t i = 0; i < list.size(); ++i)
        if (SameTextAscii(list[i]->Name(), name))
            return static_cast<int32_t>(i);
    return -1;
}

bool HasLinkTo(const TMorphInit& init, int32_t morphIndex)
{
    // Only links with source 1 count, whose index is a morph index of the effect. ResolveInitLinks
    // rewrites such links to source 2 with a list position, so this test, and the sort built on
    // it, must run before it.
    for (const TQorDynamicParam& p : init.Params)
        if (p.ValueKind == vkLink && p.LinkSource == 1 && p.LinkIndex == morphIndex)
            return true;
    return false;
}

// x goes before the pivot p.
bool GoesBefore(const TMorphInit& x, const TMorphInit& p)
{
    // Local morphs keep the order of their indices, and all others belong in front of them.
    if (x.IsLocal && p.IsLocal)
        return x.MorphIndex < p.MorphIndex;
    if (!x.IsLocal && p.IsLocal)
        return true;
    // Two morphs of the effect may stand in either order unless x takes a value from p, in which
    // case x has to wait. Unrelated morphs therefore each "go before" the other, which is why
    // std::sort must not be used with this test.
    if (!x.IsLocal && !p.IsLocal)
        return !HasLinkTo(x, p.MorphIndex);
    return false;
}

// y goes after the pivot p.
bool GoesAfter(const TMorphInit& y, const TMorphInit& p)
{
    if (y.IsLocal && p.IsLocal)
        return y.MorphIndex > p.MorphIndex;
    if (y.IsLocal && !p.IsLocal)
        return true;
    // The mirror case: y may stay behind p unless p takes a value from y, which then has to move
    // in front.
    if (!y.IsLocal && !p.IsLocal)
        return !HasLinkTo(p, y.MorphIndex);
    return false;
}

} // namespace

// The order is a quicksort whose comparison is no strict weak order, run
// exactly so: the pivot is whatever element stands at the middle index at
// each comparison. The index guards keep every scan inside lo..hi.
// The two parts are independent: the smaller one recurses and the larger
// one loops, which keeps the stack shallow.
void TQorParticleTemplate::SortInitMorphs(TMorphInits& inits, int32_t lo, int32_t hi)
{
    while (lo < hi) {
        // Only the index is fixed. A swap that touches it puts another element there, and the
        // following comparisons use that one.
        const int32_t mid = lo + (hi - lo) / 2;
        int32_t i = lo, j = hi;
        do {
            while (i < mid && GoesBefore(inits[static_cast<size_t>(i)], inits[static_cast<size_t>(mid)]))
                ++i;
            // With two effect morphs A, B where A links to B, mid is 0 and the scan stops at B,
            // because A needs it; the swap then gives B, A. Without the link j runs down to 0 and
            // the order stays.
            while (j > mid && GoesAfter(inits[static_cast<size_t>(j)], inits[static_cast<size_t>(mid)]))
                --j;
            // When both scans meet on one element there is nothing to swap, but both indices must
            // still step on, or the loop would not end.
            if (i <= j) {
                if (i < j)
                    std::swap(inits[static_cast<size_t>(i)], inits[static_cast<size_t>(j)]);
                ++i;
                --j;
            }
        } while (i <= j);
        // Here lo..j and i..hi are the parts left to sort; either may be empty or a single
        // element, which the tests below skip.
        if (j - lo < hi - i) {
            if (j > lo)
                SortInitMorphs(inits, lo, j);
            lo = i;
        } else {
            if (i < hi)
                SortInitMorphs(inits, i, hi);
            hi = j;
        }
    }
}

// Turns links to effect morphs into links to the list's own earlier entries, which hold their own
// instance of the morph. It relies on SortInitMorphs having put linked morphs first, since only
// entries before k are searched.
void TQorParticleTemplate::ResolveInitLinks(TMorphInits& inits)
{
    // The first entry has nothing before it, so the scan starts at 1; an empty list is left alone.
    for (size_t k = 1; k < inits.size(); ++k)
        for (TQorDynamicParam& p : inits[k].Params) {
            if (p.ValueKind != vkLink || p.LinkSource != 1)
                continue;
            // Example: if entry 0 is effect morph 7 and entry 1 links to morph 7, that link
            // becomes index 0 with source 2. A link with no earlier match keeps source 1 and its
            // effect index.
            for (size_t e = 0; e < k; ++e)
                if (!inits[e].IsLocal && inits[e].MorphIndex == p.LinkIndex) {
                    p.LinkIndex = static_cast<int32_t>(e);
                    p.LinkSource = 2;
                    // LinkIndex is now a list position, and comparing it further with morph
                    // indices could produce a false match.
                    break;
                }
        }
}

// Reads one <Parameter> into a new parameter type: first its attributes, which settle the local
// morphs, then its children, whose names are looked up among those morphs and the effect's.
// Sorting and link resolving come last, when all init morphs are known. Bad input raises an
// exception, and the type added by then is not taken back.
void TQorParticleTemplate::AddParamTypeByTag(const TQorXMLTag* tag)
{
    if (!tag)
        return;
    if (tag->Name != "Parameter")
        throw StandardException(ParamTag + "<Particle> tag contains invalid tag \"" + tag->Name + "\"");
    const std::string* name = AttributeValue(*tag, "Name");
    if (!name)
        throw StandardException(ParamTag + "<Parameter> tag has no \"Name\" attribute");
    const std::string* dimText = AttributeValue(*tag, "Dim");
    if (!dimText)
        throw StandardException(ParamTag + "<Parameter> tag has no \"Dim\" attribute");
    const int32_t typeIndex = AddParamType(*name, StrToIntStrict(*dimText));
    TQorParticleParamType& type = ParamTypes[static_cast<size_t>(typeIndex)];

    // The morphs reached through the parameter's own morph. Without a "Morph" attribute the list
    // stays empty, and every name below is looked up in the effect.
    std::vector<TQorMorph*> local;
    if (const std::string* morphName = AttributeValue(*tag, "Morph")) {
        const int32_t index = Effect ? Effect->IndexOfMorph(*morphName) : -1;
        if (index < 0)
            throw StandardException(ParamTag + "<Parameter> tag \"Morph\" attribute contains unknown Morph name \"" +
                                    *morphName + "\"");
        type.MorphIndex = index;
        // The positions in this list become the MorphIndex of local entries and the LinkIndex of
        // local links, so its order must not change afterwards.
        Effect->GetMorph(index)->GetAllMorphs(local);
    }
    // Only "true" in lower case, blanks around it allowed, sets the flag; any other text clears
    // it.
    if (const std::string* cloned = AttributeValue(*tag, "ClonedMorph"))
        type.ClonedMorph = TrimText(*cloned) == "true";

    for (const auto& child : tag->Tags) {
        // Several <InitMorphs> tags add to the same list and share its limit.
        if (child->Name == "InitMorphs") {
            for (const auto& initTag : child->Tags) {
                if (initTag->Name != "InitMorph")
                    throw StandardException(ParamTag + "<InitMorphs> tag contains invalid tag \"" + initTag->Name + "\"");
                const std::string* initName = AttributeValue(*initTag, "Name");
                if (!initName)
                    throw StandardException(ParamTag + "<InitMorph> tag has no \"Name\" attribute");
                if (type.MorphInits.size() >= QorMaxInitMorphs)
                    throw StandardException(ParamTag + "<Parameter> tag \"" + *name + "\" has more than " +
                                            IntToText(QorMaxInitMorphs) + " init morphs");
                TMorphInit init;
                TQorMorph* target = nullptr;
                // A local morph takes precedence over an effect morph of the same name.
                const int32_t localIndex = IndexInList(local, *initName);
                if (localIndex >= 0) {
                    init.IsLocal = true;
                    init.MorphIndex = localIndex;
                    target = local[static_cast<size_t>(localIndex)];
                } else {
                    // A template without an effect has no morphs to look in, so any name that is
                    // not local is refused.
                    const int32_t index = Effect ? Effect->IndexOfMorph(*initName) : -1;
                    if (index < 0)
                        throw StandardException(ParamTag + "<InitMorph> tag \"Name\" attribute contains unknown Morph name \"" +
                                                *initName + "\"");
                    init.MorphIndex = index;
                    // The entry gets a morph of its own, set up from the effect's one. This has to
                    // happen before the properties are read, because they look up functions and
                    // bindings in the target.
                    init.Morph = std::make_unique<TQorMorph>();
                    init.Morph->InitFrom(Effect->GetMorph(index), Effect->FuncLib(), Effect->MorphLib());
                    target = init.Morph.get();
                }
                for (const auto& prop : initTag->Tags) {
                    if (prop->Name != "Property")
                        throw StandardException(ParamTag + "<InitMorph> tag contains invalid tag <" + prop->Name + ">");
                    const std::string* propName = AttributeValue(*prop, "Name");
                    if (!propName)
                        throw StandardException(ParamTag + "<Property> tag has no \"Name\" attribute");
                    TQorDynamicParam p;
                    // The position of each name is passed on as its property kind, so the order
                    // must match the pk constants. Names are compared with regard to case.
                    static const char* const kinds[4] = {"Position", "Rotation", "Scale", "StartTime"};
                    int32_t kind = -1;
                    for (int32_t k = 0; k < 4; ++k)
                        if (*propName == kinds[k])
                            kind = k;
                    if (kind >= 0) {
                        const int32_t binding = target->FindDynamicParam(kind, -1, -1);
                        // A property already bound to a dynamic parameter stores that binding's
                        // index. An unbound one stores a negative code: Position -1, Rotation -2,
                        // Scale -3, StartTime -4, and -5 below for a function's parameter.
                        p.PropertyKind = binding >= 0 ? binding : -1 - kind;
                        // "T" is a flag here rather than a number; the flag keeps the text from
                        // reaching StrToVect further down.
                        if (kind == pkStartTime && TrimText(prop->Value) == "T")
                            p.TimeFlag = 1;
                    } else {
                        // Any other name is a function and its parameter, cut at the first dot:
                        // "Move.Speed" gives "Move" and "Speed". Without a dot the whole text is
                        // the function and the parameter name is empty.
                        const size_t dot = propName->find('.');
                        if (dot == 0)
                            throw StandardException(ParamTag + "<Property> tag \"Name\" attribute has invalid value \"" +
                                                    *propName + "\"");
                        const int32_t funcIndex = target->IndexOfFunc(propName->substr(0, dot));
                        if (funcIndex < 0)
                            throw StandardException(ParamTag + "<Property> tag \"Name\" attribute value \"" + *propName +
                                                    "\" contains unknown Function name");
                        const std::string paramName = dot == std::string::npos ? std::string() : propName->substr(dot + 1);
                        const int32_t paramIndex = target->GetFunc(funcIndex)->GetParamIdx(paramName);
                        // Index 0 is refused along with the negative ones, so a stored ParamIndex
                        // is at least 1.
                        if (paramIndex < 1)
                            throw StandardException(ParamTag + "<Property> tag \"Name\" attribute value \"" + *propName +
                                                    "\" contains unknown parameter name");
                        p.FuncIndex = funcIndex;
                        p.ParamIndex = paramIndex;
                        const int32_t binding = target->FindDynamicParam(pkFuncParam, funcIndex, paramIndex);
                        p.PropertyKind = binding >= 0 ? binding : -5;
                    }
                    // The value is tried as a local morph, an effect morph, a range and at last a
                    // constant. A morph's name therefore wins over any other reading of the same
                    // text.
                    const std::string& text = prop->Value;
                    const int32_t localLink = IndexInList(local, text);
                    const int32_t effectLink = localLink < 0 && Effect ? Effect->IndexOfMorph(text) : -1;
                    if (localLink >= 0) {
                        p.ValueKind = vkLink;
                        // Source 0 means an index into the local list and source 1 an index into
                        // the effect's morphs; only the latter is rewritten by ResolveInitLinks.
                        p.LinkSource = 0;
                        p.LinkIndex = localLink;
                    } else if (effectLink >= 0) {
                        p.ValueKind = vkLink;
                        p.LinkSource = 1;
                        p.LinkIndex = effectLink;
                    } else if (ReadRangeText(text, p.Min, p.Max)) {
                        p.ValueKind = vkRange;
                    } else if (!p.TimeFlag) {
                        p.ValueKind = vkConstant;
                        p.Min = StrToVect(text);
                    }
                    init.Params.push_back(p);
                }
                type.MorphInits.push_back(std::move(init));
            }
        } else if (child->Name == "LiveValue") {
            const std::string& text = child->Value;
            // The text is two bracketed vectors joined by "-". For "(1,2)-(3,4)" join is 4, so the
            // first part is the five characters "(1,2)" and the second starts at 6 with "(3,4)".
            const size_t join = text.find(")-(");
            if (join == std::string::npos || join < 1)
                throw StandardException(ParamTag + "<LiveValue> tag value \"" + text + "\" has invalid syntax");
            type.LiveMin = StrToVect(text.substr(0, join + 1));
            type.LiveMax = StrToVect(text.substr(join + 2));
            type.HasLiveValue = true;
        } else {
            throw StandardException(ParamTag + "<Parameter> tag contains invalid tag <" + child->Name + ">");
        }
    }
    // Sorting has to precede resolving: resolved links hold list positions, which a later swap
    // would make point to the wrong entry.
    if (type.MorphInits.size() > 1)
        SortInitMorphs(type.MorphInits, 0, static_cast<int32_t>(type.MorphInits.size()) - 1);
    ResolveInitLinks(type.MorphInits);
}

void TQorParticleEffect::LoadFromStream(TMemoryStream* stream)
{
    // A stream already read to its end counts as invalid too, so the caller must set the position
    // to the start of the description.
    if (!stream || stream->Position() >= stream->Size())
        throw StandardException("[TQorParticleEffect.LoadFromStream]: Invalid effect \"" + Name() + "\" XML stream");
    TQorParser document;
    document.LoadFromStream(*stream);
    AnalyzeXML(document);
}

// Each setting is optional: a missing tag leaves the system's present value. A bad number raises
// an exception after the settings before it have been stored.
void TQorParticleEffect::ReadSystemSettings(TQorParticleSystem& system, const TQorXMLTag& tag)
{
    auto text = [&](const char* name) -> const std::string* {
        const TQorXMLTag* t = tag.FindTag(name);
        return t ? &t->Value : nullptr;
    };
    if (const std::string* v = text("Position"))
        system.Position = StrToVect(*v);
    if (const std::string* v = text("InitParticles"))
        system.InitParticles = CountValue(*v, QorMaxParticleCount);
    if (const std::string* v = text("InitInterval")) {
        const std::string t(TrimText(*v));
        // A leading "/" makes the rest a whole-number divisor, so "/4" stores 4; otherwise the
        // text is a time, and "0.5" stores 500 ms. An empty text changes nothing.
        if (!t.empty() && t[0] == '/') {
            system.InitIntervalIsDivisor = true;
            system.InitIntervalDivisor = CountValue(t.substr(1), 2147483647);
        } else if (!t.empty()) {
            system.InitInterval = SecondsValue(t);
        }
    }
    if (const std::string* v = text("MinParticles"))
        system.MinParticles = CountValue(*v, QorMaxParticleCount);
    // -1 is stored as the largest unsigned value. It has to be tested first, because CountValue
    // refuses negative numbers.
    if (const std::string* v = text("MaxParticles"))
        system.MaxParticles = StrToIntStrict(*v) == -1 ? 4294967295u : CountValue(*v, 2147483647);
    if (const std::string* v = text("ThrowInterval"))
        system.ThrowInterval = SecondsValue(*v);
    if (const std::string* v = text("ParticlesPerThrow"))
        system.ParticlesPerThrow = CountValue(*v, QorMaxParticleCount);
    if (const std::string* v = text("EmissionInterval"))
        system.EmissionInterval = SecondsValue(*v);
    if (const std::string* v = text("ThrowsPerEmission"))
        system.ThrowsPerEmission = CountValue(*v, 2147483647);
    if (const std::string* v = text("MaxLifetime"))
        system.MaxLifetime = SecondsValue(*v);
    if (const std::string* v = text("FrameCount"))
        system.FrameCount = CountValue(*v, 2147483647);
    if (const std::string* v = text("Resource"))
        system.SetResource(TrimText(*v));
    if (const std::string* v = text("OutputMode"))
        system.OutputMode = StrToIntStrict(*v);
}

// Builds the effect in order of dependence: morphs are made with the function library, particle
// parameters look up morphs by name, and systems name their templates. The sections may stand in
// any order in the file, but the reading order here must stay.
void TQorParticleEffect::AnalyzeXML(const TQorXMLTag& document)
{
    const TQorXMLTag* root = document.FindTag("ParticleEffect");
    if (!root)
        throw StandardException(EffectTag + "Effect \"" + Name() + "\" XML description has no <ParticleEffect> tag");
    const std::string* name = AttributeValue(*root, "Name");
    if (!name)
        throw StandardException(EffectTag + "Tag <ParticleEffect> has no \"Name\" attribute");
    // Set before the sections are read, so that the messages about missing ones carry the name
    // from the file.
    SetName(*name);
    if (const std::string* v = AttributeValue(*root, "Lifetime")) {
        HasLifetime = true;
        Lifetime = SecondsValue(*v);
    } else {
        // Only the flag is cleared and Lifetime keeps its old number, so the flag must be tested
        // before that number is used.
        HasLifetime = false;
    }
    if (const std::string* v = AttributeValue(*root, "MinParticles")) {
        HasMinParticles = true;
        MinParticles = CountValue(*v, 2147483647);
    } else {
        HasMinParticles = false;
    }
    // All four sections must be present, though each may be empty. The returned reference points
    // into the document, which outlives the loops below.
    auto section = [&](const char* sectionName) -> const TQorXMLTag& {
        const TQorXMLTag* t = root->FindTag(sectionName);
        if (!t)
            throw StandardException(EffectTag + "Effect \"" + Name() + "\" XML description has no <" + sectionName +
                                    "> tag");
        return *t;
    };
    for (const auto& f : section("Functions").Tags)
        AddFunction(CreateMorphFuncByTag(f.get()));
    // Each morph is added before the next one is made, with the effect's morph library passed
    // along every time.
    for (const auto& m : section("Morphs").Tags)
        AddMorph(CreateMorphByTag(m.get(), m_funcs.get(), m_morphs.get()));
    for (const auto& p : section("Particles").Tags) {
        // Other tags at this level are skipped silently, whereas inside <Particle> a tag other
        // than <Parameter> raises an exception.
        if (p->Name != "Particle")
            continue;
        const std::string* pname = AttributeValue(*p, "Name");
        if (!pname)
            throw StandardException("<Particle> tag has no \"Name\" attribute");
        // The template is added before its parameters are read, so an exception in one of them
        // leaves it in the effect with those read so far.
        TQorParticleTemplate* tmpl = m_templates->GetTemplate(AddTemplate(*pname));
        for (const auto& param : p->Tags)
            tmpl->AddParamTypeByTag(param.get());
    }
    for (const auto& s : section("ParticleSystems").Tags) {
        if (s->Name != "ParticleSystem")
            continue;
        const std::string* sname = AttributeValue(*s, "Name");
        if (!sname)
            throw StandardException("<ParticleSystem> tag has no \"Name\" attribute");
        const std::string* tname = AttributeValue(*s, "Template");
        if (!tname)
            throw StandardException("<ParticleSystem> tag has no \"Template\" attribute");
        // The system is created with its name and template first; the tag's children then replace
        // only the settings they mention.
        ReadSystemSettings(*m_systems->GetSystem(AddSystem(*sname, *tname)), *s);
    }
}
