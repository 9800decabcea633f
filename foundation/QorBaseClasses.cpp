/*
 * Converts text between UTF-8 and UTF-16 and provides objects whose properties are reached by
 * name. A class record holds the property table, the registry finds classes by name, and an engine
 * owns objects and creates them through that registry. Property access runs from the engine to the
 * object, to its class table, and then to the property's own Read or Write. Parent links are plain
 * pointers worked out from ParentName by ResolveParents, so call it after creating or renaming
 * objects; deletion clears the links to the object that goes.
 */
#include "foundation/QorBaseClasses.h"

#include "foundation/Files.h"
#include "foundation/NumText.h"

#include <algorithm>
#include <cmath>

// ---------------------------------------------------------------------------
// Text conversions.

std::u16string Utf8ToWide(std::string_view text)
{
    std::u16string out;
    out.reserve(text.size());
    size_t i = 0;
    // Each pass decodes one character or, on malformed input, emits U+FFFD and moves on by a
    // single byte, so a truncated E2 82 gives two U+FFFD.
    while (i < text.size()) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        char32_t cp = 0xFFFD;
        size_t len = 1;
        size_t need = 0;
        char32_t min = 0;
        if (c < 0x80) {
            // C0 and C1 fall through as malformed because they could start nothing but overlong
            // forms; min refuses the overlong forms of longer sequences.
            cp = c;
        } else if (c >= 0xC2 && c <= 0xDF) {
            need = 1, min = 0x80, cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            need = 2, min = 0x800, cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            need = 3, min = 0x10000, cp = c & 0x07;
        }
        if (need > 0) {
            // i + need is the index of the last continuation byte and must exist. For E2 82 AC, cp
            // goes 2, 0x82, 0x20AC.
            bool ok = i + need < text.size();
            for (size_t k = 1; ok && k <= need; ++k) {
                unsigned char cc = static_cast<unsigned char>(text[i + k]);
                if ((cc & 0xC0) != 0x80)
                    ok = false;
                else
                    cp = (cp << 6) | (cc & 0x3F);
            }
            if (ok && cp >= min && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF))
                len = need + 1;
            else
                cp = 0xFFFD;
        }
        if (cp >= 0x10000) {
            // U+1F600 leaves 0xF600 here, which splits into D83D and DE00.
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
        i += len;
    }
    return out;
}

std::string WideToUtf8(std::u16string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t cp = text[i];
        // A high half followed by a low half is one character: D83D DE00 gives U+1F600, and the
        // extra ++i steps over the low half. A half without its partner becomes U+FFFD.
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = 0xFFFD;
        }
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

// ---------------------------------------------------------------------------
// Values and enumerations.

std::string VarToStr(const TQorVariant& v)
{
    if (const int32_t* i = std::get_if<int32_t>(&v))
        return IntToText(*i);
    if (const std::string* s = std::get_if<std::string>(&v))
        return *s;
    return {};
}

TQorEnumType::TQorEnumType(std::string typeName, std::string_view names) : m_typeName(std::move(typeName))
{
    auto isBlank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!names.empty()) {
        // Position in the list is the ordinal: "False, True" gives 0 and 1. An empty name between
        // two commas still takes a number, while a trailing comma adds none.
        size_t comma = names.find(',');
        std::string_view name = names.substr(0, comma);
        while (!name.empty() && isBlank(name.front()))
            name.remove_prefix(1);
        while (!name.empty() && isBlank(name.back()))
            name.remove_suffix(1);
        m_names.emplace_back(name);
        if (comma == std::string_view::npos)
            break;
        names.remove_prefix(comma + 1);
    }
}

int TQorEnumType::ValueOf(std::string_view name) const
{
    for (size_t i = 0; i < m_names.size(); ++i)
        if (SameTextAscii(m_names[i], name))
            return static_cast<int>(i);
    return -1;
}

const TQorEnumType& BooleanEnumType()
{
    static const TQorEnumType type("Boolean", "False, True");
    return type;
}

// ---------------------------------------------------------------------------
// Class references and the registry.

TQorClass::TQorClass(std::string className, const TQorClass* parent, TQorObjectFactory factory,
                     std::vector<TQorPropInfo> ownProperties)
    : m_className(std::move(className)), m_parent(parent), m_factory(factory)
{
    // The table starts as a copy of the parent's, so lookups need no walk up the chain, and the
    // parent must be complete before this constructor runs.
    if (m_parent)
        m_properties = m_parent->m_properties;
    size_t inherited = m_properties.size();
    for (TQorPropInfo& prop : ownProperties) {
        auto same = [&](const TQorPropInfo& p) { return SameTextAscii(p.Name, prop.Name); };
        auto own = std::find_if(m_properties.begin() + static_cast<std::ptrdiff_t>(inherited), m_properties.end(), same);
        if (own != m_properties.end())
            throw std::logic_error(m_className + " publishes " + prop.Name + " twice");
        // A property that republishes an inherited name, ignoring case, takes over that slot, so
        // the order of the table stays the same; a new name goes to the end.
        auto ancestors = std::find_if(m_properties.begin(), m_properties.begin() + static_cast<std::ptrdiff_t>(inherited), same);
        if (ancestors != m_properties.begin() + static_cast<std::ptrdiff_t>(inherited))
            *ancestors = std::move(prop);
        else
            m_properties.push_back(std::move(prop));
    }
}

bool TQorClass::InheritsFrom(const TQorClass& ancestor) const
{
    // Starts at this class, so a class inherits from itself. Classes are compared by address,
    // which needs a single TQorClass instance per class.
    for (const TQorClass* c = this; c; c = c->m_parent)
        if (c == &ancestor)
            return true;
    return false;
}

const TQorPropInfo* TQorClass::FindProperty(std::string_view name) const
{
    for (const TQorPropInfo& prop : m_properties)
        if (SameTextAscii(prop.Name, name))
            return &prop;
    return nullptr;
}

TQorClassReg::TQorClassReg() { Add(TQorObject::StaticClass()); }

void TQorClassReg::Add(const TQorClass& cls)
{
    // Just the address is stored, so cls must outlive its use through the registry; adding the
    // same one again changes nothing.
    if (std::find(m_classes.begin(), m_classes.end(), &cls) == m_classes.end())
        m_classes.push_back(&cls);
}

const TQorClass* TQorClassReg::FindClass(std::string_view className) const
{
    // Case matters here, unlike in FindProperty; the first registered class of a name wins.
    for (const TQorClass* cls : m_classes)
        if (cls->ClassName() == className)
            return cls;
    return nullptr;
}

TQorClassReg& QorClassReg()
{
    // Built on the first call, so classes can be registered from static initialisers in whatever
    // order these run.
    static TQorClassReg registry;
    return registry;
}

// ---------------------------------------------------------------------------
// Published properties.

static std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

static const TQorPropInfo& FindPropOrThrow(const TQorObject& obj, std::string_view propName)
{
    const TQorPropInfo* prop = obj.ClassType().FindProperty(propName);
    if (!prop)
        throw EPropertyError("Unknown property " + Quoted(propName) + " of class " + obj.ClassName());
    return *prop;
}

static TQorPropValue TextToValue(const TQorPropInfo& prop, const std::string& text)
{
    switch (prop.Kind) {
    case pkInteger:
    case pkByte: {
        double value = 0;
        if (!TryTextToFloatStrict(text, value))
            throw EPropertyError("Value " + Quoted(text) + " of property " + prop.Name + " is not a number");
        // The fraction is cut before the range test: "255.9" fits a byte as 255 and "-0.5" becomes
        // 0, while "256" and "-1" are refused.
        double whole = std::trunc(value);
        double lo = prop.Kind == pkByte ? 0.0 : -2147483648.0;
        double hi = prop.Kind == pkByte ? 255.0 : 2147483647.0;
        if (whole < lo || whole > hi)
            throw EPropertyError("Value " + Quoted(text) + " of property " + prop.Name + " is out of range (" +
                                 FloatToText(lo) + ".." + FloatToText(hi) + ")");
        return static_cast<int64_t>(whole);
    }
    case pkBoolean:
    case pkEnumeration: {
        // Both kinds need EnumType set. ValueOf ignores ASCII case, so "true" in BooleanEnumType
        // gives 1; -1 leads to an error that lists the accepted names.
        int ordinal = prop.EnumType->ValueOf(text);
        if (ordinal < 0) {
            std::string names;
            for (int i = 0; i < prop.EnumType->Count(); ++i)
                names += (i ? ", " : "") + prop.EnumType->ValueName(i);
            throw EPropertyError("Value " + Quoted(text) + " of property " + prop.Name + " is none of " + names);
        }
        return static_cast<int64_t>(ordinal);
    }
    case pkWideString:
        return Utf8ToWide(text);
    case pkString:
    case pkUTF8String:
        break;
    }
    return text;
}

void SetPropValue(TQorObject& obj, std::string_view propName, const std::string& text)
{
    const TQorPropInfo& prop = FindPropOrThrow(obj, propName);
    prop.Write(obj, TextToValue(prop, text));
}

TQorVariant GetPropValue(const TQorObject& obj, std::string_view propName)
{
    const TQorPropInfo& prop = FindPropOrThrow(obj, propName);
    if (!prop.Read)
        throw EPropertyError("Property " + Quoted(prop.Name) + " of class " + obj.ClassName() + " cannot be read");
    TQorPropValue value = prop.Read(obj);
    if (const std::string* s = std::get_if<std::string>(&value))
        return *s;
    if (const std::u16string* w = std::get_if<std::u16string>(&value))
        return WideToUtf8(*w);
    int64_t ordinal = std::get<int64_t>(value);
    // An ordinal that its enumeration has a name for is returned as that name, which SetPropValue
    // can take back; other ordinals go out as numbers narrowed to 32 bits.
    if (prop.EnumType && ordinal >= 0 && ordinal < prop.EnumType->Count())
        return prop.EnumType->ValueName(static_cast<int>(ordinal));
    return static_cast<int32_t>(ordinal);
}

// ---------------------------------------------------------------------------
// Objects.

const TQorClass& TQorObject::StaticClass()
{
    static const TQorClass cls("TQorObject", nullptr, &QorCreateInstance<TQorObject>, PublishedProperties());
    return cls;
}

std::vector<TQorPropInfo> TQorObject::PublishedProperties()
{
    return {QOR_PROP(ParentName), QorProp<Self>("Name", &Self::GetName, &Self::SetName), QOR_PROP(Tag)};
}

void TQorObject::Assign(const TQorObject& source)
{
    // Name, ParentName and Parent are not copied: the target keeps its identity and its place in
    // the tree.
    Tag = source.Tag;
    Engine = source.Engine;
}

// A refusal is silent: the old name stays, so a caller that needs to know must check the name
// afterwards.
void TQorObject::SetName(const std::string& newName)
{
    if (newName == m_name)
        return;
    // A name another object of the engine bears is refused. New objects start
    // unnamed and setting the name they have checks nothing, so several
    // objects may be unnamed; an object is not renamed to the empty name while
    // another one bears it.
    if (Engine && Engine->FindObject(newName))
        return;
    m_name = newName;
}

// Looks ParentName up in the engine and links to the object found; Parent stays null when the name
// is empty, unknown or would close a cycle. With door already under room, resolving room with
// ParentName "door" walks door, then room, meets this and gives up.
void TQorObject::ResolveParent()
{
    Parent = nullptr;
    if (!Engine || ParentName.empty())
        return;
    TQorObject* candidate = Engine->FindObject(ParentName);
    // Refuse a parent whose own chain of parents leads back here; the walk is
    // bounded so that a chain made elsewhere cannot hold it.
    int steps = Engine->Count() + 1;
    for (TQorObject* p = candidate; p && steps > 0; p = p->Parent, --steps)
        if (p == this)
            return;
    Parent = candidate;
}

void TQorObject::ForgetObject(const TQorObject* gone)
{
    if (Parent == gone)
        Parent = nullptr;
}

// ---------------------------------------------------------------------------
// Engines.

TQorEngine::~TQorEngine() { TQorEngine::Clear(); }

// The engine takes ownership, and the result is the index of the new last item. The object's
// Engine is not set here; CreateObject does that itself.
int TQorEngine::AddObject(std::unique_ptr<TQorObject> obj)
{
    if (!obj)
        return -1;
    m_items.push_back(std::move(obj));
    return Count() - 1;
}

int TQorEngine::CreateObject(const std::string& name, const std::string& parentName, std::string_view className)
{
    const TQorClass* cls = QorClassReg().FindClass(className);
    if (!cls)
        return -1;
    std::unique_ptr<TQorObject> obj = cls->Create();
    if (!obj)
        return -1;
    TQorObject* created = obj.get();
    int index = AddObject(std::move(obj));
    // The engine must be set before the name, as SetName checks for duplicates through it. When
    // the name is taken, the object stays in the list unnamed and its index is still returned.
    created->SetEngine(this);
    created->ParentName = parentName;
    created->SetName(name);
    return index;
}

int TQorEngine::IndexOf(std::string_view name) const
{
    for (size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i]->GetName() == name)
            return static_cast<int>(i);
    return -1;
}

TQorObject* TQorEngine::FindObject(std::string_view name) const
{
    int index = IndexOf(name);
    return index >= 0 ? m_items[static_cast<size_t>(index)].get() : nullptr;
}

void TQorEngine::DeleteObjectAt(int index)
{
    if (index < 0 || index >= Count())
        return;
    // Holding the object here keeps it alive while the others drop their links to it; it is freed
    // on return. Later items move down by one index.
    std::unique_ptr<TQorObject> gone = std::move(m_items[static_cast<size_t>(index)]);
    m_items.erase(m_items.begin() + index);
    ForgetObject(gone.get());
}

void TQorEngine::DeleteObject(std::string_view name) { DeleteObjectAt(IndexOf(name)); }

void TQorEngine::Clear()
{
    // In list order, each object leaves the list and is forgotten by the
    // rest before it is freed.
    while (!m_items.empty())
        DeleteObjectAt(0);
}

void TQorEngine::ForgetObject(const TQorObject* gone)
{
    for (const std::unique_ptr<TQorObject>& obj : m_items)
        obj->ForgetObject(gone);
}

void TQorEngine::ResolveParents()
{
    // From scratch, so that the cycle test sees only the links made here.
    for (const std::unique_ptr<TQorObject>& obj : m_items)
        obj->Parent = nullptr;
    // Links are made in list order, so when parent names form a cycle, the last of its objects to
    // be resolved stays without a parent.
    for (const std::unique_ptr<TQorObject>& obj : m_items)
        obj->ResolveParent();
}

bool TQorEngine::SetProperty(std::string_view objName, std::string_view propName, const std::string& value)
{
    TQorObject* obj = FindObject(objName);
    if (!obj)
        return false;
    // A missing object is reported by false, but an unknown property or an unusable value throws
    // EPropertyError.
    SetPropValue(*obj, propName, value);
    return true;
}

TQorVariant TQorEngine::GetProperty(std::string_view objName, std::string_view propName) const
{
    const TQorObject* obj = FindObject(objName);
    if (!obj)
        return {};
    return GetPropValue(*obj, propName);
}
