/*
 * Evaluates functions of time that yield vectors of up to three components, and parses the sine
 * formulas one of them uses. GetParamIdx turns a parameter name into an index and SetParam stores
 * values under it; each class handles its own indexes and passes the rest to the base, which knows
 * just Weight at 0. GetValue works from the stored parameters without changing them, and the
 * periodic and parabolic kinds first turn milliseconds into seconds. Weight is not applied there:
 * whoever sums the functions multiplies by it.
 */
#include "effects/QorFXFunctions.h"

#include "foundation/Files.h"
#include "foundation/NumText.h"
#include "foundation/QorParser.h"

#include <algorithm>
#include <cmath>
#include <numbers>

// ---------------------------------------------------------------- base

bool TQorMorphFunc::Assign(const TQorBaseObject* source)
{
    if (!TQorBaseObject::Assign(source))
        return false;
    const auto* src = dynamic_cast<const TQorMorphFunc*>(source);
    if (!src)
        return false;
    Dim = src->Dim;
    // The flag is copied like any other field, so a copy of a library function starts as not
    // owned. Code that makes a private clone has to set Owned again afterwards.
    Owned = src->Owned;
    Weight = src->Weight;
    return true;
}

void TQorMorphFunc::SetDim(int dim)
{
    // Clamping comes before the narrowing cast; the other way round, 257 would wrap to 1 instead
    // of becoming 3.
    Dim = static_cast<uint8_t>(std::clamp(dim, 1, 3));
}

void TQorMorphFunc::InvalidParamName(std::string_view name) const
{
    throw StandardException(std::string("[TQorMorphFunc.GetParamIdx]: Invalid ") + ClassName() + " function \"" +
                            Name() + "\" parameter \"" + std::string(name) + "\"");
}

void TQorMorphFunc::InvalidParamIndex(int32_t index) const
{
    throw StandardException(std::string("[TQorMorpFunc.SetParam]: Invalid ") + ClassName() + " function \"" +
                            Name() + "\" parameter index " + IntToText(index));
}

int32_t TQorMorphFunc::GetParamIdx(std::string_view name) const
{
    if (name == "Weight")
        return 0;
    // Declared noreturn, so no return statement has to follow.
    InvalidParamName(name);
}

void TQorMorphFunc::SetParam(int32_t index, std::span<const float> values)
{
    // An empty value list is refused as well, with the same exception as an unknown index.
    if (index == 0 && !values.empty()) {
        Weight = values[0];
        return;
    }
    InvalidParamIndex(index);
}

void TQorMorphFunc::SetParam(int32_t index, const TQorVector& v)
{
    // Always hands over three values, whatever Dim is; the virtual overload it calls picks those
    // it needs.
    const float values[3] = {v.x, v.y, v.z};
    SetParam(index, values);
}

void TQorMorphFunc::SetParamByName(std::string_view name, std::span<const float> values)
{
    // Both calls are virtual, so the name and the index are resolved by the actual class and must
    // agree within it.
    SetParam(GetParamIdx(name), values);
}

namespace {

// The first Dim components of a vector from a value array.
void SetVectorParam(TQorVector& v, int dim, std::span<const float> values)
{
    // The shorter of Dim and the list decides. Components not reached keep their old values: one
    // value for a function of dimension 3 changes x alone.
    for (int i = 0; i < dim && i < static_cast<int>(values.size()); ++i)
        v[i] = values[static_cast<size_t>(i)];
}

} // namespace

// ---------------------------------------------------------------- constant

bool TQorConstantFunc::Assign(const TQorBaseObject* source)
{
    // The base fields are copied before the class test below, so a false result can leave them
    // changed. AddClonedFunc drops its copy in that case.
    if (!TQorMorphFunc::Assign(source))
        return false;
    const auto* src = dynamic_cast<const TQorConstantFunc*>(source);
    if (!src)
        return false;
    Value = src->Value;
    return true;
}

int32_t TQorConstantFunc::GetParamIdx(std::string_view name) const
{
    // Own names are tried first and the base is asked last. Index 0 stays reserved for Weight, so
    // the indexes of a derived class begin at 1.
    if (name == "Value")
        return 1;
    return TQorMorphFunc::GetParamIdx(name);
}

void TQorConstantFunc::SetParam(int32_t index, std::span<const float> values)
{
    if (index == 1)
        SetVectorParam(Value, Dim, values);
    else
        TQorMorphFunc::SetParam(index, values);
}

void TQorConstantFunc::GetValue(uint32_t, bool, TQorVector& value) const
{
    value = Value;
}

// ---------------------------------------------------------------- periodic

float& TQorPeriodicAxis::Coefficient(int32_t index)
{
    // Index 9 is served by the default branch, as is every index outside the range; SetParam lets
    // through just 1 to 9.
    switch (index) {
    case 1: return g1;
    case 2: return a1;
    case 3: return b1;
    case 4: return a2;
    case 5: return b2;
    case 6: return g3;
    case 7: return a3;
    case 8: return b3;
    default: return c;
    }
}

double TQorPeriodicAxis::Value(double t) const
{
    // A part that is switched off is replaced by its neutral element, 0 for the sum and 1 for the
    // product. Setting a2 or g3 through SetParam therefore shows no effect while its flag is
    // false.
    const double inner = HasInner ? g3 * std::sin(a3 * t + b3) : 0.0;
    const double second = HasSecondFactor ? std::sin(a2 * t + b2) : 1.0;
    return g1 * std::sin(a1 * t + b1 + inner) * second + c;
}

namespace {

// Added to a phase, this turns a sine into a cosine, since cos(x) = sin(x + pi/2); the axis record
// then needs no flag for cosines.
constexpr double HalfPi = std::numbers::pi / 2;

bool Contains(std::string_view text, std::string_view what)
{
    return text.find(what) != std::string_view::npos;
}

// A number of a formula: strict, so "(2)" or "1+" are refused.
float FormulaNumber(std::string_view text)
{
    return static_cast<float>(StrToFloatStrict(text));
}

// The factor before a sine: its first "*" removed; empty 1, "+" 1, "-" -1.
float Coefficient(std::string text)
{
    const size_t star = text.find('*');
    if (star != std::string::npos)
        text.erase(star, 1);
    if (text.empty() || text == "+")
        return 1;
    if (text == "-")
        return -1;
    return FormulaNumber(text);
}

// The contents of the bracket pair that opens at or after start; closeAt
// receives the position of the closing bracket.
std::string BracketContents(const std::string& text, size_t start, size_t& closeAt)
{
    // Counting the depth finds the partner of the first bracket and not merely the next closing
    // one: for "(0.5*sin(3*t)+2*t)*sin(t)" the contents are "0.5*sin(3*t)+2*t".
    const size_t open = text.find('(', start);
    if (open == std::string::npos)
        throw StandardException("Open bracket not found in expression \"" + text + "\"");
    int depth = 0;
    for (size_t i = open; i < text.size(); ++i) {
        if (text[i] == '(')
            ++depth;
        else if (text[i] == ')' && --depth == 0) {
            closeAt = i;
            return text.substr(open + 1, i - open - 1);
        }
    }
    throw StandardException("Mismatching brackets in expression \"" + text + "\"");
}

// A factor text of a sine argument: first "*" and first "t" removed.
float ArgumentFactor(std::string text)
{
    // For "-2*t" this leaves "-2"; for a bare "t" it leaves nothing, which counts as 1.
    const size_t star = text.find('*');
    if (star != std::string::npos)
        text.erase(star, 1);
    const size_t t = text.find('t');
    if (t != std::string::npos)
        text.erase(t, 1);
    if (text.empty() || text == "+")
        return 1;
    if (text == "-")
        return -1;
    return FormulaNumber(text);
}

// "3*t-1.5" -> factor 3, phase -1.5; "-t" -> -1, 0; "0.5+t*2" -> 2, 0.5.
void SineArgument(const std::string& text, float& factor, float& phase)
{
    // An empty argument stays at zero for both. That happens when an inner sine was the whole
    // argument, as in "sin(sin(t))".
    factor = 0;
    phase = 0;
    if (text.empty())
        return;
    // The split is made at the last sign, which stays with the right part. "3*t-1.5" gives "3*t"
    // and "-1.5"; "-t" gives an empty left part, so the phase stays 0.
    const size_t sign = text.find_last_of("+-");
    if (sign != std::string::npos) {
        const std::string left = text.substr(0, sign);
        const std::string right = text.substr(sign);
        const bool leftT = Contains(left, "t");
        const bool rightT = Contains(right, "t");
        if (leftT && rightT)
            throw StandardException("Invalid sine argument \"" + text + "\"");
        const std::string& withT = leftT ? left : right;
        const std::string& other = leftT ? right : left;
        factor = ArgumentFactor(withT);
        if (!other.empty())
            phase = FormulaNumber(other);
        return;
    }
    const size_t t = text.find('t');
    if (t == std::string::npos) {
        // No "t": a constant argument, read as a phase.
        phase = FormulaNumber(text);
        return;
    }
    const size_t star = text.find('*');
    if (star == std::string::npos) {
        factor = ArgumentFactor(text);
        return;
    }
    // The side without the "t" is the factor, so "3*t" and "t*3" both give 3.
    const std::string left = text.substr(0, star);
    const std::string right = text.substr(star + 1);
    factor = FormulaNumber(Contains(left, "t") ? right : left);
}

// Position of the first "sin", or failing that the first "cos".
size_t FindSine(const std::string& text, bool& isCos)
{
    size_t p = text.find("sin");
    isCos = false;
    if (p == std::string::npos) {
        p = text.find("cos");
        isCos = p != std::string::npos;
    }
    return p;
}

} // namespace

// Works from left to right, cutting off what it has read. For "-sin(0.5*sin(3*t)+2*t)*sin(t)" the
// factor is "-", so g1 is -1. The inner sine gives g3 0.5 and a3 3, the remaining "+2*t" gives a1
// 2, the second sine gives a2 1, and nothing is left for c.
TQorPeriodicAxis ParsePeriodicFormula(std::string_view text)
{
    TQorPeriodicAxis r;
    std::string s = FlattenWhitespace(std::string(text));
    // Without blanks and in lower case, the plain searches for "sin", "cos" and "t" also match a
    // text such as "SIN( T )".
    s.erase(std::remove(s.begin(), s.end(), ' '), s.end());
    s = AsciiLower(s);
    const size_t sinAt = s.find("sin");
    const size_t cosAt = s.find("cos");
    if (sinAt == std::string::npos && cosAt == std::string::npos) {
        // The amplitude g1 keeps its default of 0, so the axis yields this number at every time.
        r.c = FormulaNumber(s);
        return r;
    }
    // npos is the largest size_t, so the minimum picks the function that is present, or the
    // earlier one when both are.
    const size_t main = std::min(sinAt, cosAt);
    const bool mainCos = main == cosAt;
    r.g1 = Coefficient(s.substr(0, main));
    size_t close = 0;
    std::string arg = BracketContents(s, main + 3, close);
    std::string rest = s.substr(close + 1);

    bool innerCos = false;
    const size_t inner = FindSine(arg, innerCos);
    if (inner != std::string::npos) {
        r.HasInner = true;
        r.g3 = Coefficient(arg.substr(0, inner));
        size_t innerClose = 0;
        SineArgument(BracketContents(arg, inner + 3, innerClose), r.a3, r.b3);
        if (innerCos)
            r.b3 += HalfPi;
        // The text before the inner sine was read as its factor g3, so the main sine's own term
        // has to stand behind it. Only that tail goes on to SineArgument.
        arg = arg.substr(innerClose + 1);
    }
    SineArgument(arg, r.a1, r.b1);
    if (mainCos)
        r.b1 += HalfPi;

    bool secondCos = false;
    const size_t second = FindSine(rest, secondCos);
    if (second != std::string::npos) {
        r.HasSecondFactor = true;
        size_t secondClose = 0;
        // Errors name the whole formula: rest is its tail.
        const size_t base = close + 1;
        SineArgument(BracketContents(s, base + second + 3, secondClose), r.a2, r.b2);
        if (secondCos)
            r.b2 += HalfPi;
        rest = s.substr(secondClose + 1);
    }
    // What remains must be a single signed number: "+1" in "2*sin(3*t+0.5)+1" gives c = 1.
    if (!rest.empty())
        r.c = FormulaNumber(rest);
    return r;
}

TQorPeriodicFunc::TQorPeriodicFunc()
{
    SetDefaultName();
    // Dim still has its default of 2 here, because CreateMorphFunc sets the dimension later. So x
    // and y start as sin(t), while z stays 0 until a formula or parameters fill it.
    for (int i = 0; i < Dim; ++i) {
        Axes[i].g1 = 1;
        Axes[i].a1 = 1;
    }
}

bool TQorPeriodicFunc::Assign(const TQorBaseObject* source)
{
    if (!TQorMorphFunc::Assign(source))
        return false;
    const auto* src = dynamic_cast<const TQorPeriodicFunc*>(source);
    if (!src)
        return false;
    std::copy(std::begin(src->Axes), std::end(src->Axes), std::begin(Axes));
    return true;
}

int32_t TQorPeriodicFunc::GetParamIdx(std::string_view name) const
{
    // The order must match the cases of TQorPeriodicAxis::Coefficient, as position i stands for
    // index i + 1: "b1" at position 2 is index 3.
    static constexpr std::string_view names[] = {"g1", "a1", "b1", "a2", "b2", "g3", "a3", "b3", "c"};
    for (int32_t i = 0; i < 9; ++i)
        if (name == names[i])
            return i + 1;
    return TQorMorphFunc::GetParamIdx(name);
}

void TQorPeriodicFunc::SetParam(int32_t index, std::span<const float> values)
{
    if (index >= 1 && index <= 9) {
        // The list holds one coefficient for successive axes, not several coefficients of one
        // axis. Index 2 with {3, 4} sets a1 of x to 3 and a1 of y to 4.
        for (int i = 0; i < Dim && i < static_cast<int>(values.size()); ++i)
            Axes[i].Coefficient(index) = values[static_cast<size_t>(i)];
        return;
    }
    TQorMorphFunc::SetParam(index, values);
}

void TQorPeriodicFunc::GetValue(uint32_t time, bool, TQorVector& value) const
{
    const double t = time * 0.001;
    // Clearing first keeps leftovers of the caller's vector out of the components from Dim
    // upwards.
    value = TQorVector();
    for (int i = 0; i < Dim; ++i)
        value[i] = static_cast<float>(Axes[i].Value(t));
}

// ---------------------------------------------------------------- parabolic

bool TQorParabolicFunc::Assign(const TQorBaseObject* source)
{
    if (!TQorMorphFunc::Assign(source))
        return false;
    const auto* src = dynamic_cast<const TQorParabolicFunc*>(source);
    if (!src)
        return false;
    StartPosition = src->StartPosition;
    StartVelocity = src->StartVelocity;
    Acceleration = src->Acceleration;
    return true;
}

int32_t TQorParabolicFunc::GetParamIdx(std::string_view name) const
{
    if (name == "StartPosition")
        return 1;
    if (name == "StartVelocity")
        return 2;
    if (name == "Acceleration")
        return 3;
    return TQorMorphFunc::GetParamIdx(name);
}

void TQorParabolicFunc::SetParam(int32_t index, std::span<const float> values)
{
    switch (index) {
    case 1: SetVectorParam(StartPosition, Dim, values); break;
    case 2: SetVectorParam(StartVelocity, Dim, values); break;
    case 3: SetVectorParam(Acceleration, Dim, values); break;
    default: TQorMorphFunc::SetParam(index, values);
    }
}

void TQorParabolicFunc::GetValue(uint32_t time, bool, TQorVector& value) const
{
    const double t = time * 0.001;
    value = TQorVector();
    // The acceleration term has no factor of one half. With start 0, velocity 10 and acceleration
    // -5, the value at 2000 ms is 0 + 20 - 20 = 0.
    for (int i = 0; i < Dim; ++i)
        value[i] = static_cast<float>(StartPosition[i] + StartVelocity[i] * t + Acceleration[i] * t * t);
}

// ---------------------------------------------------------------- library

TQorMorphFunc* TQorMorphFuncLib::GetFunction(int32_t index) const
{
    // An item of another class gives nullptr, so callers test the result.
    return dynamic_cast<TQorMorphFunc*>(GetItem(index));
}

int32_t AddFuncToLib(TQorMorphFuncLib* lib, TQorMorphFuncPtr func)
{
    if (!lib)
        throw StandardException("[AddFuncToLib]: Library reference is invalid");
    if (!func)
        throw StandardException("[AddFuncToLib]: Function reference is invalid");
    const int32_t existing = lib->IndexOf(func->Name());
    if (existing >= 0)
        return existing;
    // Cleared only once the function is really going into the library. TQorMorph::Assign reads
    // this flag to decide between sharing a function by name and cloning it.
    func->Owned = false;
    return lib->Add(std::move(func));
}
