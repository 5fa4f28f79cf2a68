#include "formula/src/token/float_text.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <system_error>

namespace horavanta::formula {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// `lower` holds no capitals.
bool equals_ignoring_ascii_case(std::string_view text, std::string_view lower)
{
    if (text.size() != lower.size())
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != lower[i])
            return false;
    }
    return true;
}

// Checks the digits-fraction-exponent syntax strictly, so that from_chars
// never sees hex floats, "nan(...)" or trailing bytes. Gives the end of the
// mantissa, or nothing.
std::optional<std::size_t> decimal_mantissa_end(std::string_view text)
{
    std::size_t i = 0;
    std::size_t mantissa_digits = 0;
    while (i < text.size() && is_digit(text[i])) {
        ++i;
        ++mantissa_digits;
    }
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && is_digit(text[i])) {
            ++i;
            ++mantissa_digits;
        }
    }
    if (mantissa_digits == 0)
        return std::nullopt;
    std::size_t mantissa_end = i;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-'))
            ++i;
        std::size_t exponent_digits = 0;
        while (i < text.size() && is_digit(text[i])) {
            ++i;
            ++exponent_digits;
        }
        if (exponent_digits == 0)
            return std::nullopt;
    }
    if (i != text.size())
        return std::nullopt;
    return mantissa_end;
}

// The power of ten of the value of a syntax-checked, nonzero text, rounded
// down (-1 for 0.5, 2 for 150e0). Exponents saturate: only the sign of the
// result matters.
long long decimal_magnitude(std::string_view text, std::size_t mantissa_end)
{
    constexpr long long limit = 1'000'000'000'000;
    std::string_view mantissa = text.substr(0, mantissa_end);
    std::size_t point = mantissa.find('.');
    long long integer_digits = static_cast<long long>(point == std::string_view::npos ? mantissa.size() : point);
    long long magnitude = 0;
    for (std::size_t i = 0; i < mantissa.size(); ++i) {
        if (mantissa[i] == '.' || mantissa[i] == '0')
            continue;
        long long position = static_cast<long long>(i);
        magnitude = position < integer_digits ? integer_digits - position - 1 : integer_digits - position;
        break;
    }
    if (mantissa_end == text.size())
        return magnitude;
    std::string_view exponent_text = text.substr(mantissa_end + 1);
    bool negative = exponent_text.front() == '-';
    if (exponent_text.front() == '+' || exponent_text.front() == '-')
        exponent_text.remove_prefix(1);
    long long exponent = 0;
    for (char c : exponent_text)
        exponent = std::min(exponent * 10 + (c - '0'), limit);
    return magnitude + (negative ? -exponent : exponent);
}

template<typename Float>
std::optional<Float> read(std::string_view text)
{
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (equals_ignoring_ascii_case(text, "inf") || equals_ignoring_ascii_case(text, "infinity")) {
        Float infinity = std::numeric_limits<Float>::infinity();
        return negative ? -infinity : infinity;
    }
    if (equals_ignoring_ascii_case(text, "nan"))
        return std::numeric_limits<Float>::quiet_NaN();
    auto mantissa_end = decimal_mantissa_end(text);
    if (!mantissa_end)
        return std::nullopt;

    // from_chars rejects a leading '+', so it reads the unsigned text.
    Float value {};
    auto [end, code] = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
    if (code == std::errc::result_out_of_range) {
        // from_chars leaves the value alone here and says the same for a
        // value too large and one too small: a value below 1 cannot overflow.
        value = decimal_magnitude(text, *mantissa_end) < 0 ? Float(0) : std::numeric_limits<Float>::infinity();
    } else if (code != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return negative ? -value : value;
}

}

std::optional<double> read_float_text(std::string_view text) { return read<double>(text); }

std::optional<float> read_float_text32(std::string_view text) { return read<float>(text); }

}
