/*
 * Computes animated values: a morph sums its weighted functions at a given time, then scales,
 * rotates and moves the result. Its dynamic parameters set those transforms, the start time or
 * function parameters from a constant, a random range or the value of a linked child morph.
 * Initialize applies them once, children first, and later evaluations refresh just the linked
 * ones. The rotator turns a list of axis rotations into one matrix and keeps partial products, so
 * that new angles need few multiplications. Functions and child morphs are found by name in the
 * libraries a morph points to.
 */
#include "effects/QorFXMorph.h"

#include "foundation/Files.h"
#include "foundation/QorParser.h"
#include "foundation/Random.h"

#include <cmath>
#include <typeinfo>

namespace {

// Ends the chain of variable items; it is larger than any item index.
constexpr int32_t NoNextVariable = 2147483647;

} // namespace

// ---------------------------------------------------------------- rotator

TQorRotator::TQorRotator()
{
    SetDefaultName();
    Matrix = IdentityMatrix();
}

void TQorRotator::Clear()
{
    Items.clear();
    Matrix = IdentityMatrix();
}

TQorMatrix TQorRotator::OwnMatrix(const TQorRotationItem& item) const
{
    return AxisRotationMatrix(item.Axis, item.Angle, item.Translation.x, item.Translation.y, item.Translation.z);
}

// Stores the product of item index: a constant item extends the constant run
// before it; a variable item is the stored product of the previous variable
// item, times the constant run just before it, times its own matrix.
void TQorRotator::StoreProduct(int32_t index, int32_t previousVariable)
{
    // With constant items C and variable items V in the order C0 V1 C2 C3 V4, the stored products
    // are C0, C0*V1, C2, C2*C3 and (C0*V1)*(C2*C3)*V4. Each product builds on earlier ones, so
    // those must be stored before this call.
    TQorRotationItem& item = Items[static_cast<size_t>(index)];
    const TQorMatrix own = OwnMatrix(item);
    const TQorRotationItem* before = index > 0 ? &Items[static_cast<size_t>(index - 1)] : nullptr;
    const bool constantBefore = before && before->ParamIndex == 0;
    if (item.ParamIndex == 0) {
        item.Matrix = constantBefore ? MulMatrix(before->Matrix, own, 4) : own;
        return;
    }
    TQorMatrix m = previousVariable >= 0 ? Items[static_cast<size_t>(previousVariable)].Matrix : IdentityMatrix();
    if (constantBefore)
        m = MulMatrix(m, before->Matrix, 4);
    item.Matrix = MulMatrix(m, own, 4);
}

void TQorRotator::Compose()
{
    if (Items.empty()) {
        Matrix = IdentityMatrix();
        return;
    }
    // The last variable item already holds everything up to itself, so at most the constant run
    // behind it is missing. If no item is variable, the last one holds the product of the whole
    // list.
    int32_t lastVariable = -1;
    for (int32_t i = 0; i < ItemCount(); ++i)
        if (Items[static_cast<size_t>(i)].ParamIndex != 0)
            lastVariable = i;
    const TQorRotationItem& last = Items.back();
    if (lastVariable >= 0 && last.ParamIndex == 0)
        Matrix = MulMatrix(Items[static_cast<size_t>(lastVariable)].Matrix, last.Matrix, 4);
    else
        Matrix = last.Matrix;
}

void TQorRotator::AddItem(char axis, uint8_t paramIndex, float angle, float tx, float ty, float tz)
{
    // The test comes before any change, so a refused axis leaves the list as it was.
    if (std::string_view("XYZxyz").find(axis) == std::string_view::npos || axis == 0)
        throw StandardException(std::string("[TQorRotator.AddItem]: Invalid base axis value \"") + axis + "\"");
    // Looked up before the new item is added; otherwise a variable item would find itself.
    int32_t previousVariable = -1;
    for (int32_t i = ItemCount() - 1; i >= 0; --i)
        if (Items[static_cast<size_t>(i)].ParamIndex != 0) {
            previousVariable = i;
            break;
        }
    TQorRotationItem item;
    item.Axis = axis;
    item.Angle = angle;
    item.ParamIndex = paramIndex;
    item.NextVariable = NoNextVariable;
    item.Translation = MakeVector(tx, ty, tz);
    Items.push_back(item);
    const int32_t index = ItemCount() - 1;
    // Links the previous variable item to this one, which is now the end of the chain. Constant
    // items are never linked in, and SetAngles steps over them.
    if (paramIndex != 0 && previousVariable >= 0)
        Items[static_cast<size_t>(previousVariable)].NextVariable = index;
    StoreProduct(index, previousVariable);
    Compose();
}

void TQorRotator::SetRotationPattern(std::string_view text)
{
    // The old items go first, so an exception from a later part leaves just the items added up to
    // then.
    Clear();
    if (text.empty())
        return;
    std::vector<std::string> parts;
    int32_t count = 0;
    SplitStr(FlattenWhitespace(std::string(text)), ';', parts, false, count);
    TQorVector translation;
    for (const std::string& raw : parts) {
        const std::string part(TrimText(raw));
        if (part.empty())
            continue;
        const size_t open = part.find('(');
        if (open != std::string::npos) {
            const size_t close = part.find(')', open + 1);
            const std::string inner = part.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1);
            // A bracketed part adds no item. Its translation applies to all following items until
            // another such part replaces it. Without a closing bracket the rest of the part is
            // taken.
            translation = StrToVect("(" + inner + ")");
            continue;
        }
        uint8_t paramIndex = 0;
        // Position 0 is the axis letter, so the search starts behind it. An item without "[n]"
        // keeps index 0, which marks it as constant.
        const size_t bracket = part.find('[', 1);
        if (bracket != std::string::npos) {
            const size_t close = part.find(']', bracket + 1);
            const int32_t n = StrToIntStrict(
                std::string_view(part).substr(bracket + 1, close == std::string::npos ? std::string::npos : close - bracket - 1));
            // The number picks a component of the rotation value, 1 for x up to 3 for z, as
            // SetRotation passes three angles.
            if (n < 1 || n > 3)
                throw StandardException("[TQorRotator.SetRotationPattern]: Invalid rotation pattern parameter index");
            paramIndex = static_cast<uint8_t>(n);
        }
        float angle = 0;
        const size_t equals = part.find('=', 1);
        // Everything behind "=" is read as the angle, so an index has to stand before it:
        // "X[1]=0.5" is a rotation about X, driven by the first value and starting at 0.5. Without
        // "=" the angle is 0.
        if (equals != std::string::npos)
            angle = static_cast<float>(StrToFloatStrict(std::string_view(part).substr(equals + 1)));
        AddItem(part[0], paramIndex, angle, translation.x, translation.y, translation.z);
    }
}

void TQorRotator::SetAngles(std::span<const float> values)
{
    int32_t first = -1;
    for (int32_t i = 0; i < ItemCount(); ++i) {
        TQorRotationItem& item = Items[static_cast<size_t>(i)];
        // Items with the same index all take the same value. An item whose index exceeds the list
        // keeps its angle, as does a constant one.
        if (item.ParamIndex != 0 && item.ParamIndex <= values.size()) {
            item.Angle = values[item.ParamIndex - 1u];
            if (first < 0)
                first = i;
        }
    }
    // No angle was set, so the stored products and Matrix are still valid.
    if (first < 0)
        return;
    // Rebuild the variable chain from its first item; constant runs keep their
    // stored products.
    int32_t previous = -1;
    // The rebuild has to start at the first variable item of the list, even if its own angle was
    // not touched: starting without a predecessor is correct for that item alone.
    for (int32_t i = 0; i < ItemCount(); ++i)
        if (Items[static_cast<size_t>(i)].ParamIndex != 0) {
            first = i;
            break;
        }
    // Going up the chain matters, because each StoreProduct call reads the product just renewed
    // for the item before it.
    for (int32_t v = first; v != NoNextVariable && v < ItemCount(); v = Items[static_cast<size_t>(v)].NextVariable) {
        StoreProduct(v, previous);
        previous = v;
    }
    Compose();
}

bool TQorRotator::Assign(const TQorBaseObject* source)
{
    if (!TQorBaseObject::Assign(source))
        return false;
    const auto* src = dynamic_cast<const TQorRotator*>(source);
    if (!src)
        return false;
    // The items carry their stored products and link to each other by index, not by pointer, so a
    // plain copy remains consistent without recomputing.
    Items = src->Items;
    Matrix = src->Matrix;
    return true;
}

// ---------------------------------------------------------------- libraries

TQorMorph* TQorMorphLib::GetMorph(int32_t index) const
{
    return dynamic_cast<TQorMorph*>(GetItem(index));
}

TQorMorphFuncLib& GlobalFunctionsLibrary()
{
    // Built on the first call and named within that one-time initialization, so no caller sees the
    // library without its name.
    static TQorMorphFuncLib* lib = [] {
        static TQorMorphFuncLib l;
        l.SetName("GlobalFunctionsLibrary");
        return &l;
    }();
    return *lib;
}

TQorMorphLib& GlobalMorphsLibrary()
{
    static TQorMorphLib* lib = [] {
        static TQorMorphLib l;
        l.SetName("GlobalMorphsLibrary");
        return &l;
    }();
    return *lib;
}

int32_t AddMorphToLib(TQorMorphLib* lib, TQorMorphPtr morph)
{
    if (!lib)
        throw StandardException("[AddMorphToLib]: Library reference is invalid");
    if (!morph)
        throw StandardException("[AddMorphToLib]: Morph reference is invalid");
    // The first morph of a name wins. A caller must go on with the returned index, since the morph
    // it offered may not be the one in the library.
    const int32_t existing = lib->IndexOf(morph->Name());
    if (existing >= 0)
        return existing;
    return lib->Add(std::move(morph));
}

// ---------------------------------------------------------------- morph

TQorMorph::TQorMorph() : FuncLib(&GlobalFunctionsLibrary()), MorphLib(&GlobalMorphsLibrary())
{
    SetDefaultName();
    Matrix = IdentityMatrix();
}

std::unique_ptr<TQorMorph> TQorMorph::CreateNamed(std::string_view name, int dim)
{
    auto m = std::make_unique<TQorMorph>();
    m->SetName(name);
    m->SetDim(dim);
    return m;
}

std::unique_ptr<TQorMorph> TQorMorph::CreateMorph(std::string_view name, int dim, uint32_t startTime,
                                                  TQorMorphLib* morphLib, TQorMorphFuncLib* funcLib,
                                                  std::string_view rotationPattern)
{
    // The dimension has to be set before the rotation pattern, which is ignored unless Dim is 3. A
    // null library argument keeps the global one the constructor chose.
    auto m = CreateNamed(name, dim);
    m->SetStartTime(startTime);
    if (morphLib)
        m->MorphLib = morphLib;
    if (funcLib)
        m->FuncLib = funcLib;
    if (!rotationPattern.empty())
        m->SetRotationPattern(rotationPattern);
    return m;
}

void TQorMorph::SetDim(int dim)
{
    // Values outside 1 to 3 are ignored here, while the SetDim of a function clamps them.
    // Repeating the current dimension leaves the rotator alone.
    if (dim == Dim || dim < 1 || dim > 3)
        return;
    Dim = static_cast<uint8_t>(dim);
    if (dim == 3) {
        // The default rotation has one variable item for each axis, so x, y and z of a rotation
        // value drive the turns about X, Y and Z. HasRotation is not set here.
        Rotator.Clear();
        Rotator.AddItem('X', 1, 0, 0, 0, 0);
        Rotator.AddItem('Y', 2, 0, 0, 0, 0);
        Rotator.AddItem('Z', 3, 0, 0, 0, 0);
        Matrix = Rotator.Matrix;
    }
}

void TQorMorph::SetStartTime(uint32_t ms)
{
    StartTime = ms;
    for (TChildMorph& c : ChildMorphs)
        c.Morph->SetStartTime(ms);
}

void TQorMorph::SetTimeShift(uint32_t ms)
{
    TimeShift = ms;
    for (TChildMorph& c : ChildMorphs)
        c.Morph->SetTimeShift(ms);
}

void TQorMorph::SetRotationPattern(std::string_view text)
{
    if (Dim != 3)
        return;
    Rotator.SetRotationPattern(text);
    // An empty pattern leaves no items and so switches the rotation off.
    HasRotation = Rotator.ItemCount() > 0;
}

void TQorMorph::SetPosition(const TQorVector& v)
{
    Position = v;
    HasPosition = true;
}

void TQorMorph::SetScale(const TQorVector& v)
{
    Scale = v;
    HasScale = true;
}

void TQorMorph::SetRotation(const TQorVector& v)
{
    if (Dim == 3) {
        // In three dimensions the components are the angles for parameter indexes 1 to 3;
        // otherwise x alone is the angle.
        const float values[3] = {v.x, v.y, v.z};
        Rotator.SetAngles(values);
        Matrix = Rotator.Matrix;
    } else {
        Angle = v.x;
    }
    HasRotation = true;
}

TQorMorphFunc* TQorMorph::GetFunc(int32_t index) const
{
    if (index < 0 || index >= FuncCount())
        return nullptr;
    return Funcs[static_cast<size_t>(index)];
}

int32_t TQorMorph::AddFunc(TQorMorphFunc* func)
{
    // A function of another dimension is refused with -1. This overload stores just the pointer,
    // so the function must outlive its use in the morph.
    if (!func || func->Dim != Dim)
        return -1;
    Funcs.push_back(func);
    return FuncCount() - 1;
}

int32_t TQorMorph::AddFunc(TQorMorphFuncPtr func)
{
    // The pointer is registered first and ownership is kept only if that succeeded. A refused
    // function is destroyed with the parameter; moving an accepted one does not move the object,
    // so the stored pointer stays valid.
    const int32_t index = AddFunc(func.get());
    if (index >= 0)
        m_ownedFuncs.push_back(std::move(func));
    return index;
}

int32_t TQorMorph::AddSharedFunc(std::string_view name)
{
    if (!FuncLib)
        return -1;
    // The morph then points at the library's own object, so a parameter set through one morph
    // shows in all morphs that share the function.
    return AddFunc(FuncLib->GetFunction(FuncLib->IndexOf(name)));
}

int32_t TQorMorph::AddClonedFunc(std::string_view name)
{
    if (!FuncLib)
        return -1;
    const TQorMorphFunc* source = FuncLib->GetFunction(FuncLib->IndexOf(name));
    if (!source)
        return -1;
    TQorBaseObjectPtr copy = source->NewInstance();
    auto* func = dynamic_cast<TQorMorphFunc*>(copy.get());
    if (!func || !func->Assign(source))
        return -1;
    // Until here the base pointer frees the copy on each early return. Releasing it before the
    // typed pointer takes over keeps a single owner.
    copy.release();
    TQorMorphFuncPtr owned(func);
    // Assign has copied the library's false flag. Setting it again makes a later copy of this
    // morph clone the function instead of sharing it.
    owned->Owned = true;
    return AddFunc(std::move(owned));
}

int32_t TQorMorph::IndexOfFunc(std::string_view name) const
{
    const std::string wanted(name);
    for (int32_t i = 0; i < FuncCount(); ++i)
        if (SameTextAscii(Funcs[static_cast<size_t>(i)]->Name(), wanted))
            return i;
    return -1;
}

int32_t TQorMorph::AddChildMorph(std::string_view name)
{
    if (name.empty())
        return -1;
    const std::string wanted(name);
    for (size_t i = 0; i < ChildMorphs.size(); ++i)
        if (SameTextAscii(ChildMorphs[i].Morph->Name(), wanted))
            return static_cast<int32_t>(i);
    TQorMorph* morph = MorphLib ? MorphLib->GetMorph(MorphLib->IndexOf(name)) : nullptr;
    // A morph never links to itself.
    if (!morph || morph == this)
        return -1;
    ChildMorphs.push_back({morph, TQorVector()});
    return static_cast<int32_t>(ChildMorphs.size()) - 1;
}

void TQorMorph::AppendDescendants(std::vector<TQorMorph*>& list)
{
    // Deeper levels come before the direct children, and GetAllMorphs adds the morph itself last.
    // If A links to B and C, and B links to D, the list is D, B, C, A. A morph reached by two
    // paths appears twice.
    for (TChildMorph& c : ChildMorphs)
        c.Morph->AppendDescendants(list);
    for (TChildMorph& c : ChildMorphs)
        list.push_back(c.Morph);
}

void TQorMorph::GetAllMorphs(std::vector<TQorMorph*>& list)
{
    AppendDescendants(list);
    list.push_back(this);
}

int32_t TQorMorph::GraphSize(int32_t limit) const
{
    // Counts a morph once for each path that reaches it. The children get what remains of the
    // limit, so the recursion ends even when morphs link in a ring. A result above the limit means
    // just that the limit is exceeded.
    int32_t size = 1;
    for (const TChildMorph& c : ChildMorphs) {
        if (size > limit)
            break;
        size += c.Morph->GraphSize(limit - size);
    }
    return size;
}

int32_t TQorMorph::AddDynamicParam(int32_t kind, const TQorVector& min, int32_t paramIndex, int32_t funcIndex,
                                   std::string_view linkName, const TQorVector& max)
{
    // A property has one entry for each kind, function and parameter. A second call returns the
    // first entry and ignores the new values.
    const int32_t existing = FindDynamicParam(kind, funcIndex, paramIndex);
    if (existing >= 0)
        return existing;
    TQorDynamicParam p;
    p.PropertyKind = kind;
    p.FuncIndex = funcIndex;
    p.ParamIndex = paramIndex;
    // Compares squared lengths, so the threshold is a distance of 1e-6 over the first Dim
    // components. Anything closer counts as a constant, and Min alone is used.
    if (VectSqrLength(SubVect(max, min, Dim), Dim) >= 1e-12f) {
        p.ValueKind = vkRange;
        p.Min = min;
        p.Max = max;
    } else {
        p.ValueKind = vkConstant;
        p.Min = min;
    }
    if (!linkName.empty()) {
        const int32_t child = AddChildMorph(linkName);
        // An unknown name leaves the entry as the range or constant chosen above.
        if (child >= 0) {
            p.ValueKind = vkLink;
            p.LinkIndex = child;
            // SumFuncs updates the children only while this count is above zero, so it has to grow
            // with each linked entry.
            ++LinkCount;
        }
    }
    DynamicParams.push_back(p);
    return static_cast<int32_t>(DynamicParams.size()) - 1;
}

int32_t TQorMorph::FindDynamicParam(int32_t kind, int32_t funcIndex, int32_t paramIndex) const
{
    for (size_t i = 0; i < DynamicParams.size(); ++i) {
        const TQorDynamicParam& p = DynamicParams[i];
        if (p.PropertyKind == kind && p.FuncIndex == funcIndex && p.ParamIndex == paramIndex)
            return static_cast<int32_t>(i);
    }
    return -1;
}

void TQorMorph::ApplyByKind(int32_t kind, const TQorVector& value, int32_t paramIndex, int32_t funcIndex,
                            bool childrenToo)
{
    switch (kind) {
    case pkPosition: SetPosition(value); break;
    case pkRotation: SetRotation(value); break;
    case pkScale: SetScale(value); break;
    case pkStartTime:
        // The value is in seconds: 1.5 gives a shift of 1500 ms. Initialize asks for the morph
        // alone, because its children have just set their own shifts and SetTimeShift would
        // overwrite them.
        if (childrenToo)
            SetTimeShift(TimeToUInt32(double(value.x) * 1000));
        else
            TimeShift = TimeToUInt32(double(value.x) * 1000);
        break;
    case pkFuncParam:
        // An index that a copy left without its function is skipped, and so
        // is a parameter the function refuses while the effect runs: a path
        // node that the path does not have (yet).
        if (TQorMorphFunc* f = GetFunc(funcIndex)) {
            try {
                f->SetParam(paramIndex, value);
            } catch (const StandardException&) {
            }
        }
        break;
    default: break;
    }
}

void TQorMorph::ApplyProperty(int32_t bindingOrCode, const TQorVector& value, int32_t paramIndex, int32_t funcIndex)
{
    // From 0 up the number is a position in DynamicParams, and the entry's own indexes replace
    // those passed in. A negative number encodes the kind itself as -1 - kind, so -1 is kind 0 and
    // -3 is kind 2.
    if (bindingOrCode >= 0) {
        if (bindingOrCode >= static_cast<int32_t>(DynamicParams.size()))
            return;
        const TQorDynamicParam& p = DynamicParams[static_cast<size_t>(bindingOrCode)];
        ApplyByKind(p.PropertyKind, value, p.ParamIndex, p.FuncIndex, true);
        return;
    }
    ApplyByKind(-1 - bindingOrCode, value, paramIndex, funcIndex, true);
}

void TQorMorph::UpdateChildren(uint32_t time)
{
    // All children are evaluated before any value is applied, since a linked start time changes
    // the children's time shift and would otherwise affect values still to be read.
    for (TChildMorph& c : ChildMorphs)
        c.Value = c.Morph->GetValueByDim(time);
    for (const TQorDynamicParam& p : DynamicParams)
        if (p.ValueKind == vkLink && p.LinkIndex >= 0 && p.LinkIndex < static_cast<int32_t>(ChildMorphs.size()))
            ApplyByKind(p.PropertyKind, ChildMorphs[static_cast<size_t>(p.LinkIndex)].Value, p.ParamIndex,
                        p.FuncIndex, true);
}

TQorVector TQorMorph::SumFuncs(uint32_t time, int n)
{
    // Links come first, because they may set the function parameters and weights that the loop
    // below reads.
    if (LinkCount > 0)
        UpdateChildren(time);
    const uint32_t clock = Clock(time);
    TQorVector sum;
    TQorVector v;
    for (const TQorMorphFunc* f : Funcs) {
        f->GetValue(clock, false, v);
        // A morph without functions gets a sum of zero, so its value is then the position, if one
        // is set.
        for (int i = 0; i < n; ++i)
            sum[i] += v[i] * f->Weight;
    }
    return sum;
}

float TQorMorph::GetValue1D(uint32_t time)
{
    float x = SumFuncs(time, 1).x;
    if (HasScale)
        x *= Scale.x;
    // Turning a point on the x axis and keeping its x component multiplies it by the cosine: 1 at
    // angle 0, -1 at pi.
    if (HasRotation)
        x *= std::cos(Angle);
    if (HasPosition)
        x += Position.x;
    return x;
}

TQorVector TQorMorph::GetValue2D(uint32_t time)
{
    TQorVector v = SumFuncs(time, 2);
    if (HasScale) {
        v.x *= Scale.x;
        v.y *= Scale.y;
    }
    if (HasRotation) {
        const float c = std::cos(Angle), s = std::sin(Angle);
        // The new x is held back because the next line still needs the old one. At an angle of
        // pi/2 the point (1, 0) goes to (0, -1).
        const float x = v.x * c + v.y * s;
        v.y = v.y * c - v.x * s;
        v.x = x;
    }
    if (HasPosition) {
        v.x += Position.x;
        v.y += Position.y;
    }
    return v;
}

TQorVector TQorMorph::GetValue3D(uint32_t time)
{
    TQorVector v = SumFuncs(time, 3);
    if (HasScale)
        v = MakeVector(v.x * Scale.x, v.y * Scale.y, v.z * Scale.z);
    // The rotation is about the origin, so it has to come after the scale and before the position
    // is added.
    if (HasRotation)
        v = TransformPoint(v, Matrix);
    if (HasPosition)
        v = AddVect(v, Position, 3);
    return v;
}

TQorVector TQorMorph::GetProjectedValue(uint32_t time)
{
    // Uses the three-dimensional evaluation whatever Dim is.
    return ProjectPoint(GetValue3D(time), CameraDistance, static_cast<float>(ViewportHalfWidth),
                        static_cast<float>(ViewportHalfHeight));
}

TQorVector TQorMorph::GetValueByDim(uint32_t time)
{
    switch (Dim) {
    // A single component is returned in x with the others at 0, so linked parameters can read any
    // child the same way.
    case 1: return MakeVector(GetValue1D(time), 0, 0);
    case 3: return GetValue3D(time);
    default: return GetValue2D(time);
    }
}

bool TQorMorph::Initialize()
{
    // Taken before the parameters are applied, so a start time among them does not change the
    // moment at which the children are evaluated here.
    const uint32_t at = StartTime + TimeShift + ExtraShift;
    for (TChildMorph& c : ChildMorphs) {
        // Children are set up before their values are read. If one fails, none of this morph's own
        // parameters has been applied yet.
        if (!c.Morph->Initialize())
            return false;
        c.Value = c.Morph->GetValueByDim(at);
    }
    for (const TQorDynamicParam& p : DynamicParams) {
        TQorVector v = p.Min;
        if (p.ValueKind == vkRange) {
            // Each component draws its own random number: with a minimum of 2, a maximum of 6 and
            // a draw of 0.25 the result is 3. Components from Dim upwards keep the minimum.
            for (int i = 0; i < Dim; ++i)
                v[i] = p.Min[i] + static_cast<float>(RandomReal()) * (p.Max[i] - p.Min[i]);
        } else if (p.ValueKind == vkLink) {
            // An entry without a valid child is skipped, so the property keeps its present value.
            if (p.LinkIndex < 0 || p.LinkIndex >= static_cast<int32_t>(ChildMorphs.size()))
                continue;
            v = ChildMorphs[static_cast<size_t>(p.LinkIndex)].Value;
        }
        ApplyByKind(p.PropertyKind, v, p.ParamIndex, p.FuncIndex, false);
    }
    return true;
}

bool TQorMorph::Assign(const TQorBaseObject* source)
{
    if (!TQorBaseObject::Assign(source))
        return false;
    const auto* src = dynamic_cast<const TQorMorph*>(source);
    if (!src)
        return false;
    // Copying onto itself must stop here, as the lists read below would already have been cleared.
    if (src == this)
        return true;
    // Set before the functions are added, because AddFunc refuses those of another dimension.
    Dim = src->Dim;
    StartTime = src->StartTime;
    TimeShift = src->TimeShift;
    ExtraShift = src->ExtraShift;
    ViewportHalfWidth = src->ViewportHalfWidth;
    ViewportHalfHeight = src->ViewportHalfHeight;
    CameraDistance = src->CameraDistance;
    Position = src->Position;
    HasPosition = src->HasPosition;
    Angle = src->Angle;
    Matrix = src->Matrix;
    Rotator.Assign(&src->Rotator);
    HasRotation = src->HasRotation;
    Scale = src->Scale;
    HasScale = src->HasScale;
    // Both lists go together, since Funcs points to objects that m_ownedFuncs frees.
    Funcs.clear();
    m_ownedFuncs.clear();
    for (const TQorMorphFunc* f : src->Funcs) {
        if (!f->Owned) {
            // The name is looked up in this morph's library, which may differ from the source's; a
            // name it does not know adds nothing.
            AddSharedFunc(f->Name());
            continue;
        }
        // A clone is found by name in this morph's library, then given the
        // state the source's clone has (its weight and the parameters its
        // properties set), so that a copy runs like its source.
        const int32_t index = AddClonedFunc(f->Name());
        TQorMorphFunc* clone = GetFunc(index);
        // The same name may stand for another class in this library. Such a clone keeps the state
        // it took from there. The pointer is null when no clone could be added.
        if (clone && typeid(*clone) == typeid(*f)) {
            clone->Assign(f);
            clone->Owned = true;
        }
    }
    DynamicParams.clear();
    // AddDynamicParam refills the children and the link count. Links are passed by name because
    // the child's position, and the morph behind the name, may differ here.
    ChildMorphs.clear();
    LinkCount = 0;
    for (const TQorDynamicParam& p : src->DynamicParams) {
        std::string_view link;
        if (p.ValueKind == vkLink && p.LinkIndex >= 0 && p.LinkIndex < static_cast<int32_t>(src->ChildMorphs.size()))
            link = src->ChildMorphs[static_cast<size_t>(p.LinkIndex)].Morph->Name();
        AddDynamicParam(p.PropertyKind, p.Min, p.ParamIndex, p.FuncIndex, link, p.Max);
    }
    return true;
}

bool TQorMorph::InitFrom(const TQorMorph* source, TQorMorphFuncLib* funcLib, TQorMorphLib* morphLib)
{
    if (!source)
        return false;
    // Both libraries must be in place before Assign, which looks up names in them. Null is stored
    // as it is, unlike in CreateMorph; functions or links are then left out of the copy.
    FuncLib = funcLib;
    MorphLib = morphLib;
    return Assign(source);
}

bool ReadRangeText(const std::string& text, TQorVector& min, TQorVector& max)
{
    const size_t dots = text.find("..");
    // The first text needs at least three characters: "(1)..(2)" splits into "(1)" and "(2)",
    // while "1..2" is no range. On false, min and max are untouched.
    if (dots == std::string::npos || dots < 3)
        return false;
    min = StrToVect(text.substr(0, dots));
    max = StrToVect(text.substr(dots + 2));
    return true;
}
