/*
 * Converts doubles to integers with explicit handling of NaN and out-of-range values, and parses
 * and prints numbers independently of the locale. The strict parsers trim blanks, then need the
 * parse to consume all the remaining text, and write their result just on success.
 */
#include "foundation/NumText.h"

#include <charconv>
#include <cmath>
#include <limits>

int64_t Round(double value)
{
    if (std::isnan(value))
        return 0;
    double r = std::nearbyint(value);
    // As a double this constant is 2^63, one past the largest int64_t; casting a value that large
    // would be undefined, so it must be caught here.
    if (r >= 9223372036854775807.0)
        return std::numeric_limits<int64_t>::max();
    if (r <= -9223372036854775808.0)
        return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(r);
}

static int32_t SaturateInt32(double r)
{
    if (std::isnan(r))
        return 0;
    if (r >= 2147483647.0)
        return std::numeric_limits<int32_t>::max();
    if (r <= -2147483648.0)
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(r);
}

int32_t RoundToInt32(double value) { return SaturateInt32(std::nearbyint(value)); }
int32_t TruncToInt32(double value) { return SaturateInt32(std::trunc(value)); }

uint32_t WrapToUInt32(double value)
{
    if (std::isnan(value) || value >= 9223372036854775807.0 || value <= -9223372036854775808.0)
        return 0;
    // Going through int64_t first gives negative values a defined wrap: -1.5 becomes -1, then
    // 4294967295; 4294967297.0 becomes 1.
    return static_cast<uint32_t>(static_cast<uint64_t>(static_cast<int64_t>(value)));
}

static std::string_view TrimBlanks(std::string_view t)
{
    while (!t.empty() && (t.front() == ' ' || t.front() == '\t' || t.front() == '\r' || t.front() == '\n'))
        t.remove_prefix(1);
    while (!t.empty() && (t.back() == ' ' || t.back() == '\t' || t.back() == '\r' || t.back() == '\n'))
        t.remove_suffix(1);
    return t;
}

bool TryTextToFloatStrict(std::string_view text, double& value)
{
    std::string_view t = TrimBlanks(text);
    if (t.empty())
        return false;
    // from_chars takes no leading '+', so it is dropped by hand; "+-5" must then be refused or it
    // would read as -5.
    if (t.front() == '+') {
        t.remove_prefix(1);
        if (!t.empty() && t.front() == '-')
            return false;
    }
    // Only digits, one point, sign and exponent: this refuses "inf", "nan" and
    // hex forms before the library sees them.
    bool digit = false;
    for (char c : t) {
        if (c >= '0' && c <= '9')
            digit = true;
        else if (c != '.' && c != '-' && c != '+' && c != 'e' && c != 'E')
            return false;
    }
    if (!digit)
        return false;
    double v = 0;
    auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), v, std::chars_format::general);
    // p short of the end refuses tails such as "1.5.2"; a number too large, such as "1e999", comes
    // back as an error code.
    if (ec != std::errc() || p != t.data() + t.size() || !std::isfinite(v))
        return false;
    value = v;
    return true;
}

bool TryTextToIntStrict(std::string_view text, int64_t& value)
{
    std::string_view t = TrimBlanks(text);
    if (!t.empty() && t.front() == '+') {
        t.remove_prefix(1);
        if (!t.empty() && t.front() == '-')
            return false;
    }
    if (t.empty())
        return false;
    int64_t v = 0;
    auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), v, 10);
    if (ec != std::errc() || p != t.data() + t.size())
        return false;
    value = v;
    return true;
}

std::string FloatToText(double value)
{
    if (!std::isfinite(value))
        return "0";
    char buf[64];
    auto [p, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 15);
    std::string s(buf, p);
    // The exponent is written as "E" followed by its signed digits without
    // padding: "1E20", "1E-7".
    auto e = s.find('e');
    if (e != std::string::npos) {
        std::string mant = s.substr(0, e);
        std::string exp = s.substr(e + 1);
        bool neg = !exp.empty() && exp[0] == '-';
        size_t i = (!exp.empty() && (exp[0] == '-' || exp[0] == '+')) ? 1 : 0;
        // Stops before the last digit, so an exponent of zeros keeps one. 1e-7 arrives as "1e-07":
        // the sign and one zero are skipped, giving "1E-7".
        while (i + 1 < exp.size() && exp[i] == '0')
            ++i;
        s = mant + "E" + (neg ? "-" : "") + exp.substr(i);
    }
    return s;
}

std::string IntToText(int64_t value) { return std::to_string(value); }
