#pragma once
// Numbers as text with '.' as the decimal separator in every locale, without
// touching the C or C++ locales; "inf", "nan" and hex floats are not numbers.
#include <cstdint>
#include <string>
#include <string_view>

// Half to even: Round(2.5) = 2, Round(3.5) = 4, Round(-2.5) = -2. Saturates to
// the int64 range; NaN gives 0.
int64_t Round(double value);
// Round, saturated to the int32 range (NaN gives 0).
int32_t RoundToInt32(double value);
// Truncation toward zero, saturated to the int32 range (NaN gives 0).
int32_t TruncToInt32(double value);
// A real converted to an unsigned 32-bit field: wraps negative whole values
// modulo 2^32 (as a 32-bit store would), NaN and values beyond the 64-bit
// range give 0.
uint32_t WrapToUInt32(double value);

// Strict conversions: the whole text (blanks around it allowed) must be one
// number. Decimal digits, optional sign, fraction and exponent for reals.
bool TryTextToFloatStrict(std::string_view text, double& value);
bool TryTextToIntStrict(std::string_view text, int64_t& value);

// Shortest text of up to 15 significant digits: 0.1 -> "0.1", 2 -> "2",
// 1e20 -> "1E20".
std::string FloatToText(double value);
std::string IntToText(int64_t value);
