/*
 * Gives effect objects a name of limited length and a way to be copied and prepared, and turns the
 * texts of effect descriptions into fields and numbers. A collection owns its items and copies
 * another collection deeply: it asks each item for a new object of the same class, then lets that
 * object assign itself from the item. Preparation runs through the same items in order and stops
 * at the first refusal. Loaders cut and trim texts first, then convert them strictly, with an
 * exception for bad text, while the time conversions never throw.
 */
#include "effects/Base.h"

#include "foundation/Files.h"
#include "foundation/NumText.h"

#include <cmath>

std::string ShortName(std::string_view text)
{
    return std::string(text.substr(0, QorShortNameLength));
}

TQorBaseObject::TQorBaseObject()
{
    // During this constructor the virtual ClassName still answers for the base class, giving
    // "QorBaseObject_Default"; derived constructors must call SetDefaultName again.
    SetDefaultName();
}

void TQorBaseObject::SetDefaultName()
{
    std::string name = ClassName();
    SetName(name.substr(1) + "_Default");
}

void TQorBaseObject::SetName(std::string_view name)
{
    m_name = ShortName(name);
}

bool TQorBaseObject::Assign(const TQorBaseObject* source)
{
    if (!source)
        return false;
    SetName(source->Name());
    return true;
}

int32_t TQorStaticCollection::Add(TQorBaseObjectPtr item)
{
    Items.push_back(std::move(item));
    return Count() - 1;
}

TQorBaseObject* TQorStaticCollection::GetItem(int32_t index) const
{
    if (index < 0 || index >= Count())
        return nullptr;
    return Items[static_cast<size_t>(index)].get();
}

int32_t TQorStaticCollection::IndexOf(std::string_view name) const
{
    const std::string wanted(name);
    for (int32_t i = 0; i < Count(); ++i) {
        const TQorBaseObject* item = Items[static_cast<size_t>(i)].get();
        // Empty slots are passed over but still counted, so the result is a valid index for
        // GetItem.
        if (item && SameTextAscii(item->Name(), wanted))
            return i;
    }
    return -1;
}

bool TQorStaticCollection::ForEach(const std::function<bool(TQorBaseObject&)>& callback) const
{
    for (const TQorBaseObjectPtr& item : Items)
        if (item && !callback(*item))
            return false;
    return true;
}

bool TQorStaticCollection::Assign(const TQorBaseObject* source)
{
    if (!TQorBaseObject::Assign(source))
        return false;
    const auto* src = dynamic_cast<const TQorStaticCollection*>(source);
    if (!src)
        return false;
    // Clearing the list below would destroy the very items to be copied.
    if (src == this)
        return true;
    Clear();
    for (const TQorBaseObjectPtr& item : src->Items) {
        if (!item) {
            // Empty slots are copied too, so that every item keeps its index.
            Add(nullptr);
            continue;
        }
        TQorBaseObjectPtr copy = item->NewInstance();
        // One failed item empties the whole list, so a caller never sees half a copy.
        if (!copy->Assign(item.get())) {
            Clear();
            return false;
        }
        Add(std::move(copy));
    }
    return true;
}

bool TQorStaticCollection::Initialize()
{
    if (!TQorBaseObject::Initialize())
        return false;
    return ForEach([](TQorBaseObject& item) { return item.Initialize(); });
}

int32_t CountChar(std::string_view text, char c)
{
    int32_t n = 0;
    for (char ch : text)
        n += ch == c;
    return n;
}

std::string_view TrimText(std::string_view text)
{
    // The cast matters where char is signed: bytes from 128 up would be negative and be cut off as
    // blanks.
    while (!text.empty() && static_cast<unsigned char>(text.front()) <= 32)
        text.remove_prefix(1);
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= 32)
        text.remove_suffix(1);
    return text;
}

void SplitStr(std::string_view text, char delimiter, std::vector<std::string>& fields, bool brackets, int32_t& count)
{
    fields.clear();
    if (text.empty()) {
        count = 0;
        return;
    }
    if (brackets) {
        const size_t open = text.find('(');
        const size_t close = text.rfind(')');
        const size_t start = open == std::string_view::npos ? 0 : open + 1;
        std::string_view part;
        if (close != std::string_view::npos && close >= start)
            part = text.substr(start, close - start);
        else if (open == std::string_view::npos)
            part = text;
        else if (text.size() > start + 1)
            // A "(" without a ")" after it: up to the end less the last character.
            part = text.substr(start, text.size() - 1 - start);
        // Only the whole part is trimmed, not the single fields: "( 1, 2 )" gives "1" and " 2".
        text = TrimText(part);
        if (text.empty()) {
            count = 0;
            return;
        }
    }
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == delimiter) {
            fields.emplace_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    // The rest after the last delimiter is a field even when empty, so "1,,2," gives four fields:
    // "1", "", "2" and "".
    fields.emplace_back(text.substr(start));
    count = static_cast<int32_t>(fields.size());
}

double StrToFloatStrict(std::string_view text)
{
    double v = 0;
    if (!TryTextToFloatStrict(text, v))
        throw EConvertError("'" + std::string(text) + "' is not a valid floating point value");
    return v;
}

int32_t StrToIntStrict(std::string_view text)
{
    int64_t v = 0;
    if (!TryTextToIntStrict(text, v) || v < INT32_MIN || v > INT32_MAX)
        throw EConvertError("'" + std::string(text) + "' is not a valid integer value");
    return static_cast<int32_t>(v);
}

uint32_t TimeToUInt32(double ms)
{
    // This keeps the conversion to int64_t defined. Below the limit, -1 becomes 4294967295, and
    // 4294967295.6 rounds up to 2^32 and wraps to 0.
    if (std::isnan(ms) || std::fabs(ms) >= 4294967296.0)
        return 0;
    return static_cast<uint32_t>(static_cast<int64_t>(Round(ms)) & 0xFFFFFFFFll);
}

uint32_t ClampToUInt32(double ms)
{
    if (std::isnan(ms) || ms <= 0)
        return 0;
    // Tested before rounding, so that the cast cannot receive a value beyond the 32-bit range.
    if (ms >= 4294967295.0)
        return 4294967295u;
    return static_cast<uint32_t>(Round(ms));
}
