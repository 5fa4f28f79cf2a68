#include "core/src/metadata/parser/number_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

#include <fmt/format.h>

#include "platform/unicode/unicode.h"

namespace horavanta::core::metadata {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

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
// never sees hex floats, "nan(...)" or trailing bytes.
bool is_decimal_syntax(std::string_view text)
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
        return false;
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
            return false;
    }
    return i == text.size();
}

// The power of ten of the text's value, rounded down (-1 for 0.5, 2 for
// 150e0), of a text that passed is_decimal_syntax and is not zero. Exponents
// saturate: only the sign of the result matters.
long long decimal_magnitude(std::string_view text)
{
    constexpr long long limit = 1'000'000'000'000;
    std::size_t exponent_at = text.find_first_of("eE");
    std::string_view mantissa = text.substr(0, exponent_at);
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
    if (exponent_at == std::string_view::npos)
        return magnitude;
    std::string_view exponent_text = text.substr(exponent_at + 1);
    bool negative = exponent_text.front() == '-';
    if (exponent_text.front() == '+' || exponent_text.front() == '-')
        exponent_text.remove_prefix(1);
    long long exponent = 0;
    for (char c : exponent_text)
        exponent = std::min(exponent * 10 + (c - '0'), limit);
    return magnitude + (negative ? -exponent : exponent);
}

template<typename Float>
std::optional<Float> read_number(std::string_view text)
{
    std::string_view rest = platform::unicode::trim_white_space(text);
    bool negative = false;
    if (!rest.empty() && (rest.front() == '+' || rest.front() == '-')) {
        negative = rest.front() == '-';
        rest.remove_prefix(1);
    }
    if (equals_ignoring_ascii_case(rest, "inf") || equals_ignoring_ascii_case(rest, "infinity")) {
        Float infinity = std::numeric_limits<Float>::infinity();
        return negative ? -infinity : infinity;
    }
    if (equals_ignoring_ascii_case(rest, "nan"))
        return std::numeric_limits<Float>::quiet_NaN();
    if (!is_decimal_syntax(rest))
        return std::nullopt;

    Float value {};
    auto [end, code] = std::from_chars(rest.data(), rest.data() + rest.size(), value);
    if (code == std::errc::result_out_of_range) {
        // from_chars leaves the value alone here and says the same for a
        // value too large and one too small: a value below 1 cannot overflow.
        value = decimal_magnitude(rest) < 0 ? Float(0) : std::numeric_limits<Float>::infinity();
    } else if (code != std::errc() || end != rest.data() + rest.size()) {
        return std::nullopt;
    }
    return negative ? -value : value;
}

}

std::optional<float> read_number32(std::string_view text) { return read_number<float>(text); }

std::optional<double> read_number64(std::string_view text) { return read_number<double>(text); }

namespace {

template<typename Float>
std::string shortest(Float value)
{
    if (std::isnan(value))
        return "NaN";
    if (std::isinf(value))
        return value < 0 ? "-inf" : "inf";
    // Fixed notation of the largest double needs 309 digits.
    char buffer[400];
    auto [end, code] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    if (code != std::errc())
        return fmt::format("{}", value);
    return std::string(buffer, end);
}

}

std::string shortest_decimal(double value) { return shortest(value); }

std::string shortest_decimal32(float value) { return shortest(value); }

}
