#pragma once
// Morphs: the animated values of an effect. A morph sums its weighted morph
// functions, then scales, rotates and moves the sum; a three-dimensional morph
// can be projected onto the screen. Properties can be constants, random ranges
// drawn at Initialize, or links to child morphs evaluated at the same time.
#include "effects/QorFXFunctions.h"

#include <vector>

struct TQorRotationItem {
    char Axis = 'X';
    float Angle = 0; // radians
    // 0 constant; 1 to 3: the angle is that rotation value.
    uint8_t ParamIndex = 0;
    // The next variable item after this one; QorNoNextVariable when none.
    int32_t NextVariable = 2147483647;
    TQorVector Translation;
    // Variable item: product of all item matrices up to and including it.
    // Constant item: product of the run of constant items since the last
    // variable item before it (or since the first item).
    TQorMatrix Matrix;
};
using TQorRotationItems = std::vector<TQorRotationItem>;

// A chain of rotations about base axes, composed for row vectors (the first
// item turns first).
class TQorRotator : public TQorBaseObject {
    QOR_FX_CLASS(TQorRotator)
public:
    TQorRotator();

    TQorRotationItems Items;
    TQorMatrix Matrix;

    void Clear();
    int32_t ItemCount() const { return static_cast<int32_t>(Items.size()); }
    // Raises StandardException for an axis other than X, Y, Z, x, y, z.
    void AddItem(char axis, uint8_t paramIndex, float angle, float tx, float ty, float tz);
    // "X[1]; Y[2]; Z[3]" or "(0, 0, 100); Z=1.5708": items separated by ";",
    // a part with "(" sets the translation of the items after it.
    void SetRotationPattern(std::string_view text);
    // Variable items with ParamIndex <= values.size() take their value.
    void SetAngles(std::span<const float> values);
    bool Assign(const TQorBaseObject* source) override;

private:
    TQorMatrix OwnMatrix(const TQorRotationItem& item) const;
    void StoreProduct(int32_t index, int32_t previousVariable);
    void Compose();
};

struct TQorDynamicParam {
    // In a morph: 0 Position, 1 Rotation, 2 Scale, 3 StartTime, 4 function
    // parameter. In a particle template's init properties: the target's
    // binding index, or a negative property code (see TQorMorph::ApplyProperty).
    int32_t PropertyKind = -1;
    int32_t FuncIndex = -1;
    int32_t ParamIndex = -1;
    uint8_t ValueKind = 0; // 0 constant (Min), 1 random range, 2 link
    TQorVector Min;
    TQorVector Max;
    int32_t LinkIndex = -1;
    uint8_t LinkSource = 0;
    uint8_t TimeFlag = 0;
};
using TQorDynamicParams = std::vector<TQorDynamicParam>;

enum : int32_t { pkPosition = 0, pkRotation = 1, pkScale = 2, pkStartTime = 3, pkFuncParam = 4 };
enum : uint8_t { vkConstant = 0, vkRange = 1, vkLink = 2 };

class TQorMorph;
class TQorMorphLib;

struct TChildMorph {
    TQorMorph* Morph = nullptr; // belongs to the morph library
    TQorVector Value;           // its last evaluated value
};
using TChildMorphs = std::vector<TChildMorph>;

// A morph graph whose evaluation would visit more morphs than this (counting
// shared child morphs once per path) is refused when it is read.
inline constexpr int32_t QorMaxMorphGraph = 1024;

class TQorMorph : public TQorBaseObject {
    QOR_FX_CLASS(TQorMorph)
public:
    TQorMorph();
    static std::unique_ptr<TQorMorph> CreateNamed(std::string_view name, int dim);
    // Libraries that are null keep the global ones.
    static std::unique_ptr<TQorMorph> CreateMorph(std::string_view name, int dim, uint32_t startTime,
                                                  TQorMorphLib* morphLib, TQorMorphFuncLib* funcLib,
                                                  std::string_view rotationPattern);

    uint8_t Dim = 2;
    uint32_t StartTime = 0;
    uint32_t TimeShift = 0;
    uint32_t ExtraShift = 0;
    TQorMorphFuncLib* FuncLib;
    std::vector<TQorMorphFunc*> Funcs;
    int32_t ViewportHalfWidth = 400;
    int32_t ViewportHalfHeight = 300;
    float CameraDistance = 720.0f;
    TQorVector Scale{1, 1, 1};
    TQorVector Position;
    float Angle = 0;
    TQorMatrix Matrix;
    TQorRotator Rotator;
    TQorDynamicParams DynamicParams;
    int32_t LinkCount = 0;
    TQorMorphLib* MorphLib;
    TChildMorphs ChildMorphs;
    bool HasScale = false;
    bool HasRotation = false;
    bool HasPosition = false;

    // Nothing for the same dimension or one outside 1..3; dimension 3 gets the
    // rotation pattern X[1]; Y[2]; Z[3].
    void SetDim(int dim);
    // Set here and in every child morph.
    void SetStartTime(uint32_t ms);
    void SetTimeShift(uint32_t ms);
    void SetRotationPattern(std::string_view text);
    void SetPosition(const TQorVector& v);
    void SetScale(const TQorVector& v);
    void SetRotation(const TQorVector& v);

    int32_t FuncCount() const { return static_cast<int32_t>(Funcs.size()); }
    TQorMorphFunc* GetFunc(int32_t index) const;
    // -1 for a missing function or one of another dimension. A function whose
    // Owned flag is set becomes this morph's.
    int32_t AddFunc(TQorMorphFunc* func);
    int32_t AddFunc(TQorMorphFuncPtr func);
    int32_t AddSharedFunc(std::string_view name);
    int32_t AddClonedFunc(std::string_view name);
    int32_t IndexOfFunc(std::string_view name) const;
    int32_t AddChildMorph(std::string_view name);
    // Every descendant depth first, then this morph.
    void GetAllMorphs(std::vector<TQorMorph*>& list);

    int32_t AddDynamicParam(int32_t kind, const TQorVector& min, int32_t paramIndex, int32_t funcIndex,
                            std::string_view linkName, const TQorVector& max);
    int32_t FindDynamicParam(int32_t kind, int32_t funcIndex, int32_t paramIndex) const;
    // A binding index (0 or more), or a code: -1 Position, -2 Rotation,
    // -3 Scale, -4 StartTime (seconds), -5 the function parameter named by the
    // two indexes. A function parameter that the function refuses (a path
    // node the path does not have) is skipped.
    void ApplyProperty(int32_t bindingOrCode, const TQorVector& value, int32_t paramIndex, int32_t funcIndex);

    bool Assign(const TQorBaseObject* source) override;
    bool InitFrom(const TQorMorph* source, TQorMorphFuncLib* funcLib, TQorMorphLib* morphLib);
    // Draws the random ranges and takes the linked values.
    bool Initialize() override;

    float GetValue1D(uint32_t time);
    TQorVector GetValue2D(uint32_t time);
    TQorVector GetValue3D(uint32_t time);
    TQorVector GetProjectedValue(uint32_t time);
    // The value by this morph's own dimension (1D fills x, 2D x and y).
    TQorVector GetValueByDim(uint32_t time);

    // Number of morph evaluations one evaluation of this morph makes, counted
    // up to limit + 1.
    int32_t GraphSize(int32_t limit) const;

private:
    std::vector<TQorMorphFuncPtr> m_ownedFuncs;

    uint32_t Clock(uint32_t time) const { return time - StartTime + TimeShift + ExtraShift; }
    TQorVector SumFuncs(uint32_t time, int n);
    void UpdateChildren(uint32_t time);
    void ApplyByKind(int32_t kind, const TQorVector& value, int32_t paramIndex, int32_t funcIndex, bool childrenToo);
    void AppendDescendants(std::vector<TQorMorph*>& list);
};

using TQorMorphPtr = std::unique_ptr<TQorMorph>;

class TQorMorphLib : public TQorStaticCollection {
    QOR_FX_CLASS(TQorMorphLib)
public:
    TQorMorphLib() { SetDefaultName(); }
    TQorMorph* GetMorph(int32_t index) const;
};

// The morph an element <Morph> describes, with the effect's libraries; none for
// a missing element or one of another name.
TQorMorphPtr CreateMorphByTag(const TQorXMLTag* tag, TQorMorphFuncLib* funcLib, TQorMorphLib* morphLib);
// As AddFuncToLib, for morphs.
int32_t AddMorphToLib(TQorMorphLib* lib, TQorMorphPtr morph);

// The two libraries every morph starts with; nothing is added to them.
TQorMorphFuncLib& GlobalFunctionsLibrary();
TQorMorphLib& GlobalMorphsLibrary();

// A random range "min..max" of a property value (".." from the fourth
// character on): True with both vectors read; False for any other text.
bool ReadRangeText(const std::string& text, TQorVector& min, TQorVector& max);
