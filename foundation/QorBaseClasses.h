#pragma once
// Named objects, the engines that own them, the registry of creatable classes
// and the published properties through which data files and the game read and
// write object settings by name, as text.
//
// Declaring a class:
//
//     // header
//     QOR_ENUM(TBoxPlace, bpLeft, bpRight)        // enum TBoxPlace : uint8_t, with its value names
//
//     class TQorCheckBox : public TQorLabel {
//         QOR_OBJECT(TQorCheckBox, TQorLabel)     // first in the class; leaves the access public
//     public:
//         TBoxPlace BoxPlace = bpLeft;
//         bool Checked = false;
//         void SetChecked(bool value);
//     };
//
//     // source: the properties this class adds to its ancestor's table
//     QOR_PUBLISH(TQorCheckBox)
//     {
//         return {QOR_PROP(BoxPlace), QOR_PROP(Checked, SetChecked)};
//     }
//
//     // at start-up (a unit may do it in a static initialiser of its source;
//     // Add ignores a class it has already)
//     QorClassReg().Add(TQorCheckBox::StaticClass());
//
// QOR_ENUM goes at namespace scope; the values are numbered from 0.
// QOR_PROP(Field) reads and writes the field; QOR_PROP(Field, Setter) reads the
// field and writes through the setter. A property that is no field uses
// QorProp<Self>("Name", &Self::Getter, &Self::Setter); QorUtf8Prop marks a
// std::string property as UTF-8 text; QorWriteOnlyProp<Self>("Name", &Self::Setter)
// publishes one that cannot be read. The kind of a property follows from its
// C++ type: int32_t (colours too), uint8_t, bool, a QOR_ENUM enumeration,
// std::string or std::u16string. A class may publish a property of its
// ancestor's name again to give it other access; it keeps its place.
#include "foundation/QorException.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

class TQorObject;
class TQorEngine;
class TQorClass;

// ---------------------------------------------------------------------------
// Text conversions of the wide-string kind.

// UTF-8 to UTF-16; every byte that starts no valid sequence becomes U+FFFD.
std::u16string Utf8ToWide(std::string_view text);
// UTF-16 to UTF-8; an unpaired surrogate becomes U+FFFD.
std::string WideToUtf8(std::u16string_view text);

// ---------------------------------------------------------------------------
// Property values.

// What GetProperty yields: Null, a number or a text.
using TQorVariant = std::variant<std::monostate, int32_t, std::string>;

inline bool VarIsNull(const TQorVariant& v) { return std::holds_alternative<std::monostate>(v); }
// Null gives the empty text, a number its decimal text.
std::string VarToStr(const TQorVariant& v);

// Unknown property, text that does not convert to the property's kind, or a
// number outside its range.
class EPropertyError : public StandardException {
public:
    using StandardException::StandardException;
};

enum TQorPropKind : uint8_t {
    pkInteger,     // 32-bit signed
    pkByte,        // 8-bit unsigned
    pkBoolean,     // "False", "True"
    pkEnumeration, // a QOR_ENUM type
    pkString,      // 8-bit text, stored byte for byte
    pkUTF8String,  // UTF-8 text, stored byte for byte
    pkWideString,  // 16-bit text, converted from and to UTF-8
};

// The value names of an enumeration, ordinals from 0 in declared order.
class TQorEnumType {
public:
    // names: the value names separated by commas ("bmNormal, bmAddBlend").
    TQorEnumType(std::string typeName, std::string_view names);

    const std::string& TypeName() const { return m_typeName; }
    int Count() const { return static_cast<int>(m_names.size()); }
    const std::string& ValueName(int ordinal) const { return m_names.at(static_cast<size_t>(ordinal)); }
    // The ordinal whose name equals name ignoring ASCII case; -1 when none.
    int ValueOf(std::string_view name) const;

private:
    std::string m_typeName;
    std::vector<std::string> m_names;
};

const TQorEnumType& BooleanEnumType();

// enum Type : uint8_t { values... } together with its value names.
#define QOR_ENUM(Type, ...)                                                                                           \
    enum Type : uint8_t { __VA_ARGS__ };                                                                              \
    inline const TQorEnumType& QorEnumTypeOf(Type*)                                                                   \
    {                                                                                                                 \
        static const TQorEnumType type(#Type, #__VA_ARGS__);                                                          \
        return type;                                                                                                  \
    }

// A value on its way between text and a property: an ordinal, a text or a
// wide text.
using TQorPropValue = std::variant<int64_t, std::string, std::u16string>;

// One published property: its name, kind, and how it is read and written.
struct TQorPropInfo {
    std::string Name;
    TQorPropKind Kind = pkInteger;
    const TQorEnumType* EnumType = nullptr; // pkBoolean and pkEnumeration
    std::function<TQorPropValue(const TQorObject&)> Read; // empty for a write-only property
    std::function<void(TQorObject&, const TQorPropValue&)> Write;
};

namespace QorPropDetail {
template <class P> struct Member;
template <class C, class T> struct Member<T C::*> {
    using Class = C;
};
template <class C, class R, class... A> struct Member<R (C::*)(A...)> {
    using Class = C;
};
template <class C, class R, class... A> struct Member<R (C::*)(A...) const> {
    using Class = C;
};
template <class C, class R, class... A> struct Member<R (C::*)(A...) noexcept> {
    using Class = C;
};
template <class C, class R, class... A> struct Member<R (C::*)(A...) const noexcept> {
    using Class = C;
};

template <class P> struct SetterArg;
template <class C, class R, class A> struct SetterArg<R (C::*)(A)> {
    using Type = std::remove_cvref_t<A>;
};
template <class C, class R, class A> struct SetterArg<R (C::*)(A) noexcept> {
    using Type = std::remove_cvref_t<A>;
};

template <class T> struct Kind {
    static_assert(sizeof(T) == 0,
                  "a published property is int32_t, uint8_t, bool, a QOR_ENUM enumeration, std::string or "
                  "std::u16string");
};
template <> struct Kind<int32_t> {
    static constexpr TQorPropKind value = pkInteger;
};
template <> struct Kind<uint8_t> {
    static constexpr TQorPropKind value = pkByte;
};
template <> struct Kind<bool> {
    static constexpr TQorPropKind value = pkBoolean;
};
template <> struct Kind<std::string> {
    static constexpr TQorPropKind value = pkString;
};
template <> struct Kind<std::u16string> {
    static constexpr TQorPropKind value = pkWideString;
};

template <class T> constexpr TQorPropKind KindOf()
{
    if constexpr (std::is_enum_v<T>)
        return pkEnumeration;
    else
        return Kind<T>::value;
}

template <class T> const TQorEnumType* EnumTypeOf()
{
    if constexpr (std::is_enum_v<T>)
        return &QorEnumTypeOf(static_cast<T*>(nullptr));
    else if constexpr (std::is_same_v<T, bool>)
        return &BooleanEnumType();
    else
        return nullptr;
}

template <class T> TQorPropValue ToValue(const T& v)
{
    if constexpr (std::is_same_v<T, std::string> || std::is_same_v<T, std::u16string>)
        return v;
    else
        return static_cast<int64_t>(v);
}

// The value arrives converted and range-checked for the kind.
template <class T> T FromValue(const TQorPropValue& v)
{
    if constexpr (std::is_same_v<T, std::string> || std::is_same_v<T, std::u16string>)
        return std::get<T>(v);
    else if constexpr (std::is_same_v<T, bool>)
        return std::get<int64_t>(v) != 0;
    else
        return static_cast<T>(std::get<int64_t>(v));
}
} // namespace QorPropDetail

// A property of class Self read by reader (a field or a const getter) and
// written by writer (the same field or a setter taking the value).
template <class Self, class Reader, class Writer>
TQorPropInfo QorProp(std::string name, Reader reader, Writer writer)
{
    static_assert(std::is_base_of_v<typename QorPropDetail::Member<Reader>::Class, Self> &&
                      std::is_base_of_v<typename QorPropDetail::Member<Writer>::Class, Self>,
                  "the reader and the writer must be members of the class or of its ancestors");
    using T = std::remove_cvref_t<std::invoke_result_t<Reader, const Self&>>;
    TQorPropInfo info;
    info.Name = std::move(name);
    info.Kind = QorPropDetail::KindOf<T>();
    info.EnumType = QorPropDetail::EnumTypeOf<T>();
    info.Read = [reader](const TQorObject& obj) {
        return QorPropDetail::ToValue<T>(std::invoke(reader, static_cast<const Self&>(obj)));
    };
    info.Write = [writer](TQorObject& obj, const TQorPropValue& v) {
        Self& self = static_cast<Self&>(obj);
        if constexpr (std::is_member_object_pointer_v<Writer>) {
            static_assert(std::is_same_v<std::remove_cvref_t<decltype(self.*writer)>, T>,
                          "the written field must have the type that is read");
            self.*writer = QorPropDetail::FromValue<T>(v);
        } else {
            static_assert(std::is_invocable_v<Writer, Self&, T>, "the setter must take the type that is read");
            std::invoke(writer, self, QorPropDetail::FromValue<T>(v));
        }
    };
    return info;
}

// A property that is only written, through setter; reading it is an error.
template <class Self, class Writer> TQorPropInfo QorWriteOnlyProp(std::string name, Writer setter)
{
    static_assert(std::is_base_of_v<typename QorPropDetail::Member<Writer>::Class, Self>,
                  "the setter must be a member of the class or of its ancestors");
    using T = typename QorPropDetail::SetterArg<Writer>::Type;
    TQorPropInfo info;
    info.Name = std::move(name);
    info.Kind = QorPropDetail::KindOf<T>();
    info.EnumType = QorPropDetail::EnumTypeOf<T>();
    info.Write = [setter](TQorObject& obj, const TQorPropValue& v) {
        std::invoke(setter, static_cast<Self&>(obj), QorPropDetail::FromValue<T>(v));
    };
    return info;
}

template <class Self, class Field>
    requires std::is_member_object_pointer_v<Field>
TQorPropInfo QorProp(std::string name, Field field)
{
    return QorProp<Self>(std::move(name), field, field);
}

// A std::string property that holds UTF-8 text (a caption published in its
// UTF-8 form, for example).
template <class Self, class... Access> TQorPropInfo QorUtf8Prop(std::string name, Access... access)
{
    TQorPropInfo info = QorProp<Self>(std::move(name), access...);
    if (info.Kind != pkString)
        throw std::logic_error("QorUtf8Prop: " + info.Name + " is not a std::string property");
    info.Kind = pkUTF8String;
    return info;
}

// QOR_PROP(Field) or QOR_PROP(Field, Setter): the property named as the field.
#define QOR_PROP(Field, ...) QorProp<Self>(#Field, &Self::Field __VA_OPT__(, &Self::__VA_ARGS__))

// ---------------------------------------------------------------------------
// Class references and the registry.

using TQorObjectFactory = std::unique_ptr<TQorObject> (*)();

// What a class reference knows: its name, its ancestor, how to make an
// instance (the virtual constructor) and its table of published properties,
// the ancestor's first.
class TQorClass {
public:
    TQorClass(std::string className, const TQorClass* parent, TQorObjectFactory factory,
              std::vector<TQorPropInfo> ownProperties);
    TQorClass(const TQorClass&) = delete;
    TQorClass& operator=(const TQorClass&) = delete;

    const std::string& ClassName() const { return m_className; }
    const TQorClass* ClassParent() const { return m_parent; }
    bool InheritsFrom(const TQorClass& ancestor) const;

    // A new instance with the class's defaults; nothing for an abstract class.
    std::unique_ptr<TQorObject> Create() const { return m_factory ? m_factory() : nullptr; }

    const std::vector<TQorPropInfo>& Properties() const { return m_properties; }
    // The published property whose name equals name ignoring ASCII case.
    const TQorPropInfo* FindProperty(std::string_view name) const;

private:
    std::string m_className;
    const TQorClass* m_parent;
    TQorObjectFactory m_factory;
    std::vector<TQorPropInfo> m_properties;
};

template <class C> std::unique_ptr<TQorObject> QorCreateInstance()
{
    if constexpr (std::is_abstract_v<C>)
        return nullptr;
    else
        return std::make_unique<C>();
}

// The creatable classes, found by exact class name.
class TQorClassReg {
public:
    TQorClassReg();
    // Adds a class; a class already present is not added again.
    void Add(const TQorClass& cls);
    int Count() const { return static_cast<int>(m_classes.size()); }
    const TQorClass& Items(int index) const { return *m_classes.at(static_cast<size_t>(index)); }
    // The first class whose name equals className exactly; nullptr when none.
    const TQorClass* FindClass(std::string_view className) const;

private:
    std::vector<const TQorClass*> m_classes;
};

// The one registry; made with TQorObject in it on first use.
TQorClassReg& QorClassReg();

// In the class body, first: the class's name and ancestor, its class
// reference StaticClass() and its own published properties. Leaves the access
// public.
#define QOR_OBJECT(ClassT, BaseT)                                                                                     \
public:                                                                                                               \
    using Self = ClassT;                                                                                              \
    using inherited = BaseT;                                                                                          \
    static const TQorClass& StaticClass();                                                                            \
    const TQorClass& ClassType() const override { return StaticClass(); }                                             \
    static std::vector<TQorPropInfo> PublishedProperties();

// In the source: defines the class reference; the body that follows returns
// the properties the class adds ({} for none).
#define QOR_PUBLISH(ClassT)                                                                                           \
    const TQorClass& ClassT::StaticClass()                                                                            \
    {                                                                                                                 \
        static_assert(std::is_same_v<ClassT::Self, ClassT>, "QOR_OBJECT names another class");                       \
        static_assert(std::is_base_of_v<ClassT::inherited, ClassT>, "QOR_OBJECT names a class that is no ancestor");  \
        static const TQorClass cls(#ClassT, &ClassT::inherited::StaticClass(), &QorCreateInstance<ClassT>,            \
                                   ClassT::PublishedProperties());                                                    \
        return cls;                                                                                                   \
    }                                                                                                                 \
    std::vector<TQorPropInfo> ClassT::PublishedProperties()

// ---------------------------------------------------------------------------
// Objects.

// Base of every named object (fonts and widgets). Publishes ParentName, Name
// and Tag.
class TQorObject {
public:
    using Self = TQorObject;
    static const TQorClass& StaticClass();
    virtual const TQorClass& ClassType() const { return StaticClass(); }
    static std::vector<TQorPropInfo> PublishedProperties();

    TQorObject() = default;
    virtual ~TQorObject() = default;
    TQorObject(const TQorObject&) = delete;
    TQorObject& operator=(const TQorObject&) = delete;

    const std::string& ClassName() const { return ClassType().ClassName(); }

    // Copies Tag and Engine; derived classes copy their own settings too.
    virtual void Assign(const TQorObject& source);

    const std::string& GetName() const { return m_name; }
    // A name another object of the engine bears (the empty one too) is
    // refused without an error: the name stays as it was. Setting the name
    // the object has does nothing.
    virtual void SetName(const std::string& newName);

    TQorEngine* GetEngine() const { return Engine; }
    void SetEngine(TQorEngine* engine) { Engine = engine; }

    TQorObject* GetParent() const { return Parent; }
    // Parent := the engine's object named ParentName; none for an empty
    // ParentName, for the object itself and for one whose parents lead back
    // to this object.
    void ResolveParent();

    // The engine is about to free gone: drop every reference to it. Derived
    // classes that keep references to other objects drop theirs and call this.
    virtual void ForgetObject(const TQorObject* gone);

    std::string ParentName;
    int32_t Tag = 0;

protected:
    friend class TQorEngine;
    TQorEngine* Engine = nullptr; // not owned
    TQorObject* Parent = nullptr; // not owned

private:
    std::string m_name;
};

using TQorObjects = std::vector<std::unique_ptr<TQorObject>>;

// Sets the published property of obj named propName (ignoring ASCII case) from
// its text. Throws EPropertyError for an unknown property or text that does
// not convert.
void SetPropValue(TQorObject& obj, std::string_view propName, const std::string& text);
// The property's value: enumerations (Boolean too) by value name, integers as
// numbers, texts as UTF-8. Throws EPropertyError for an unknown or write-only
// property.
TQorVariant GetPropValue(const TQorObject& obj, std::string_view propName);

// ---------------------------------------------------------------------------
// Engines.

// Owner of a flat list of named objects. Lookups are linear, the first object
// with the name wins.
class TQorEngine {
public:
    TQorEngine() = default;
    // Frees the objects. A derived engine whose Clear or ForgetObject does
    // more must call Clear in its own destructor.
    virtual ~TQorEngine();
    TQorEngine(const TQorEngine&) = delete;
    TQorEngine& operator=(const TQorEngine&) = delete;

    const TQorObjects& Items() const { return m_items; }
    int Count() const { return static_cast<int>(m_items.size()); }

    // Appends obj, which the engine owns from here on; its index (-1 for none).
    int AddObject(std::unique_ptr<TQorObject> obj);
    // Creates an object of the registered class className with its engine,
    // ParentName and name (a taken name leaves it unnamed); its index, -1 when
    // no registered class has that name.
    int CreateObject(const std::string& name, const std::string& parentName, std::string_view className);

    int IndexOf(std::string_view name) const;
    TQorObject* FindObject(std::string_view name) const;

    // Frees the object at index; an index out of range does nothing. The
    // others forget it first (ForgetObject).
    void DeleteObjectAt(int index);
    virtual void DeleteObject(std::string_view name);
    // Frees every object in list order.
    virtual void Clear();

    void ResolveParents();

    // False when no object has the name; property errors pass to the caller.
    bool SetProperty(std::string_view objName, std::string_view propName, const std::string& value);
    // Null when no object has the name; property errors pass to the caller.
    TQorVariant GetProperty(std::string_view objName, std::string_view propName) const;

protected:
    // Called with each object before it is freed, while the remaining objects
    // are in the list. Tells every object; derived engines that keep
    // references of their own drop them and call this.
    virtual void ForgetObject(const TQorObject* gone);

private:
    TQorObjects m_items;
};
