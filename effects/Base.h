#pragma once
// The named base object of the effect engine, the owning collection that every
// effect library is made of, the field splitter of the effect texts and the
// number conversions the effect loaders share.
#include "foundation/QorException.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Names of effect objects hold at most this many characters.
inline constexpr size_t QorShortNameLength = 32;
std::string ShortName(std::string_view text);

// The conversion error of a number text that the strict conversion refuses.
class EConvertError : public StandardException {
public:
    using StandardException::StandardException;
};

class TQorBaseObject;
using TQorBaseObjectPtr = std::unique_ptr<TQorBaseObject>;

// Every class of the engine names itself and makes a new default object of
// its own class (the virtual constructor a collection copies with).
#define QOR_FX_CLASS(T)                                                  \
public:                                                                  \
    const char* ClassName() const override { return #T; }                \
    TQorBaseObjectPtr NewInstance() const override { return std::make_unique<T>(); }

class TQorBaseObject {
public:
    TQorBaseObject();
    virtual ~TQorBaseObject() = default;
    TQorBaseObject(const TQorBaseObject&) = delete;
    TQorBaseObject& operator=(const TQorBaseObject&) = delete;

    virtual const char* ClassName() const { return "TQorBaseObject"; }
    virtual TQorBaseObjectPtr NewInstance() const { return std::make_unique<TQorBaseObject>(); }

    const std::string& Name() const { return m_name; }
    // Keeps the first 32 characters.
    virtual void SetName(std::string_view name);
    // False for a missing source; otherwise copies the name. Overrides return
    // False for a source of another class and then copy their own fields.
    virtual bool Assign(const TQorBaseObject* source);
    // Prepares a loaded or copied object for use.
    virtual bool Initialize() { return true; }

protected:
    // The class name without its first letter followed by "_Default"; each
    // class's constructor calls it so that the name follows the real class.
    void SetDefaultName();

private:
    std::string m_name;
};

// An owning list of objects; a slot may be empty.
class TQorStaticCollection : public TQorBaseObject {
    QOR_FX_CLASS(TQorStaticCollection)
public:
    TQorStaticCollection() { SetDefaultName(); }

    int32_t Count() const { return static_cast<int32_t>(Items.size()); }
    // Appends the item (which may be empty) and returns its index.
    int32_t Add(TQorBaseObjectPtr item);
    // None outside 0..Count-1.
    TQorBaseObject* GetItem(int32_t index) const;
    // First item whose name equals name ignoring ASCII case; -1 if none.
    int32_t IndexOf(std::string_view name) const;
    // Calls back for each filled slot in order; stops (and answers False) at
    // the first callback that answers False.
    bool ForEach(const std::function<bool(TQorBaseObject&)>& callback) const;
    void Clear() { Items.clear(); }

    bool Assign(const TQorBaseObject* source) override;
    bool Initialize() override;

    std::vector<TQorBaseObjectPtr> Items;
};

// Occurrences of c in text.
int32_t CountChar(std::string_view text, char c);
// Cuts text into fields at the delimiter. In bracket mode only the part
// between the first "(" and the last ")" (trimmed) is cut; nothing there gives
// no fields. count is in-out: pass 0, receive the number of fields.
void SplitStr(std::string_view text, char delimiter, std::vector<std::string>& fields, bool brackets, int32_t& count);

// Blanks and control characters (codes 0 to 32) removed at both ends.
std::string_view TrimText(std::string_view text);

// Strict conversions: the text, blanks around it allowed, must be one number;
// anything else raises EConvertError.
double StrToFloatStrict(std::string_view text);
int32_t StrToIntStrict(std::string_view text);

// A time in ms (possibly fractional or negative) rounded half to even into an
// unsigned 32-bit time: negative values wrap modulo 2^32; NaN and values whose
// size is 2^32 or more give 0.
uint32_t TimeToUInt32(double ms);
// A duration in ms rounded half to even and clamped to 0..4294967295; NaN
// gives 0.
uint32_t ClampToUInt32(double ms);
