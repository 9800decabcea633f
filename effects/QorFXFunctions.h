#pragma once
// Morph functions: a time in ms mapped to a vector of one to three
// components. The constant, the periodic formula of sines and the parabola
// live here; the path function is in QorFXPiecewise.h.
#include "effects/Base.h"
#include "effects/QorFXVector.h"

#include <span>

class TQorXMLTag;

class TQorMorphFunc : public TQorBaseObject {
public:
    const char* ClassName() const override { return "TQorMorphFunc"; }

    // Dimension 1 to 3.
    uint8_t Dim = 2;
    // True while the function belongs to the morph holding it; a library's
    // functions are not owned.
    bool Owned = true;
    float Weight = 1.0f;

    bool Assign(const TQorBaseObject* source) override;
    // Clamped to 1..3.
    void SetDim(int dim);

    // Parameter names match exactly; "Weight" is 0. An unknown name raises
    // StandardException.
    virtual int32_t GetParamIdx(std::string_view name) const;
    // Index 0 sets Weight from the first value; derived classes handle their
    // own indexes. Another index raises StandardException.
    virtual void SetParam(int32_t index, std::span<const float> values);
    void SetParam(int32_t index, const TQorVector& v);
    void SetParamByName(std::string_view name, std::span<const float> values);
    // The value at a time in ms. The derivative flag is accepted for callers
    // and not used: every value is the function itself. Components at and
    // above Dim are 0.
    virtual void GetValue(uint32_t time, bool derivative, TQorVector& value) const = 0;

protected:
    [[noreturn]] void InvalidParamName(std::string_view name) const;
    [[noreturn]] void InvalidParamIndex(int32_t index) const;
};

using TQorMorphFuncPtr = std::unique_ptr<TQorMorphFunc>;

class TQorConstantFunc : public TQorMorphFunc {
    QOR_FX_CLASS(TQorConstantFunc)
public:
    TQorConstantFunc() { SetDefaultName(); }
    TQorVector Value;

    bool Assign(const TQorBaseObject* source) override;
    int32_t GetParamIdx(std::string_view name) const override;
    void SetParam(int32_t index, std::span<const float> values) override;
    using TQorMorphFunc::SetParam;
    void GetValue(uint32_t time, bool derivative, TQorVector& value) const override;
};

// One axis of a periodic function:
// g1 * sin(a1 t + b1 + G) * S + c, with G = g3 sin(a3 t + b3) when HasInner and
// S = sin(a2 t + b2) when HasSecondFactor; t in seconds.
struct TQorPeriodicAxis {
    bool HasSecondFactor = false;
    bool HasInner = false;
    float g1 = 0, a1 = 0, b1 = 0, a2 = 0, b2 = 0, g3 = 0, a3 = 0, b3 = 0, c = 0;

    // Coefficient by parameter index 1..9 (g1, a1, b1, a2, b2, g3, a3, b3, c).
    float& Coefficient(int32_t index);
    double Value(double t) const;
};

// Reads one formula such as "2*sin(3*t+0.5)+1", "cos(t)" or
// "-sin(0.5*sin(3*t)+2*t)*sin(t)", or a plain number. Errors raise
// StandardException (brackets, sine arguments) or EConvertError (numbers).
TQorPeriodicAxis ParsePeriodicFormula(std::string_view text);

class TQorPeriodicFunc : public TQorMorphFunc {
    QOR_FX_CLASS(TQorPeriodicFunc)
public:
    TQorPeriodicFunc();
    TQorPeriodicAxis Axes[3];

    bool Assign(const TQorBaseObject* source) override;
    int32_t GetParamIdx(std::string_view name) const override;
    void SetParam(int32_t index, std::span<const float> values) override;
    using TQorMorphFunc::SetParam;
    void GetValue(uint32_t time, bool derivative, TQorVector& value) const override;
    // Replaces the record of one axis (0 x, 1 y, 2 z) by a formula.
    void SetFormula(int axis, std::string_view text) { Axes[axis] = ParsePeriodicFormula(text); }
};

class TQorParabolicFunc : public TQorMorphFunc {
    QOR_FX_CLASS(TQorParabolicFunc)
public:
    TQorParabolicFunc() { SetDefaultName(); }
    TQorVector StartPosition;
    TQorVector StartVelocity;
    TQorVector Acceleration;

    bool Assign(const TQorBaseObject* source) override;
    int32_t GetParamIdx(std::string_view name) const override;
    void SetParam(int32_t index, std::span<const float> values) override;
    using TQorMorphFunc::SetParam;
    void GetValue(uint32_t time, bool derivative, TQorVector& value) const override;
};

// The functions of one effect, or the global function library.
class TQorMorphFuncLib : public TQorStaticCollection {
    QOR_FX_CLASS(TQorMorphFuncLib)
public:
    TQorMorphFuncLib() { SetDefaultName(); }
    TQorMorphFunc* GetFunction(int32_t index) const;
};

// A function of class T named name, of dimension dim (clamped to 1..3).
template <class T>
std::unique_ptr<T> CreateMorphFunc(std::string_view name, int dim)
{
    auto f = std::make_unique<T>();
    f->SetName(name);
    f->SetDim(dim);
    return f;
}

// The function a <Function> element describes; none for a missing element or
// one of another name. Errors raise StandardException or EConvertError.
TQorMorphFuncPtr CreateMorphFuncByTag(const TQorXMLTag* tag);

// Adds the function unless the library has one of its name (ignoring ASCII
// case), whose index is then returned and the offered function dropped. The
// library's functions are not owned by morphs (Owned := False).
int32_t AddFuncToLib(TQorMorphFuncLib* lib, TQorMorphFuncPtr func);
