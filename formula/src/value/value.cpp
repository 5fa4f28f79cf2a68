/*
 * Compares values and writes them as text in two forms: a display form for users and a diagnostic
 * form that names each kind, as Int(1) or Tuple([...]). Floats in both forms take their shortest
 * round-trip digits from std::to_chars, and write_positional places the decimal point. The
 * diagnostic form switches to exponent notation outside [1e-4, 1e16). Strings are printed raw for
 * display and escaped code point by code point for diagnostics, and tuples recurse element by
 * element in every writer.
 */
#include "formula/src/value/value.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include <fmt/format.h>

#include "platform/unicode/unicode.h"

namespace horavanta::formula {

namespace {

// The shortest decimal digits that read back to a finite, non-negative float,
// and the power of ten of the first digit: 0.00015 gives "15" and -4.
struct ShortestDigits {
    std::string digits;
    int exponent { 0 };
};

template<typename Float>
ShortestDigits shortest_digits(Float magnitude)
{
    char buffer[64];
    // Scientific format without a precision gives the shortest digits that read back to the same
    // value, so 0.00015 gives "1.5e-04". The mantissa loses its point to become the digits, and
    // the part after 'e' is the exponent.
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, magnitude, std::chars_format::scientific);
    (void)error; // 64 bytes always hold a scientific float
    std::string_view text(buffer, static_cast<std::size_t>(end - buffer));
    auto e = text.find('e');
    ShortestDigits result;
    for (char c : text.substr(0, e)) {
        if (c != '.')
            result.digits.push_back(c);
    }
    // The '+' is skipped because std::from_chars does not accept a leading plus sign, so "e+20"
    // reads as 20 and "e-04" as -4.
    std::from_chars(text.data() + e + 1 + (text[e + 1] == '+' ? 1 : 0), text.data() + text.size(), result.exponent);
    return result;
}

// Writes the digits in positional notation; `min_fraction` is 0 or 1.
void write_positional(std::string& out, const ShortestDigits& shortest, int min_fraction)
{
    const auto& digits = shortest.digits;
    auto count = static_cast<int>(digits.size());
    // before_point counts the digits left of the decimal point; it is zero or less for magnitudes
    // below 1.
    int before_point = shortest.exponent + 1;
    if (digits == "0") {
        out.push_back('0');
        if (min_fraction > 0)
            out.append(".0");
        return;
    }
    // Digits "15" with exponent -4 give before_point -3 and "0.00015". With exponent 3,
    // before_point 4 reaches past both digits, giving "1500", or "1500.0" when min_fraction is 1.
    // With exponent 0, the point splits them into "1.5".
    if (before_point <= 0) {
        out.append("0.");
        out.append(static_cast<std::size_t>(-before_point), '0');
        out.append(digits);
    } else if (before_point >= count) {
        out.append(digits);
        out.append(static_cast<std::size_t>(before_point - count), '0');
        if (min_fraction > 0)
            out.append(".0");
    } else {
        out.append(digits, 0, static_cast<std::size_t>(before_point));
        out.push_back('.');
        out.append(digits, static_cast<std::size_t>(before_point));
    }
}

// Writes NaN and the infinities; returns whether `number` was one of them.
template<typename Float>
bool write_non_finite(std::string& out, Float number)
{
    // NaN prints without a sign, while an infinity keeps its sign.
    if (std::isnan(number)) {
        out.append("NaN");
        return true;
    }
    if (std::isinf(number)) {
        out.append(number < 0 ? "-inf" : "inf");
        return true;
    }
    return false;
}

// The 32-bit form reads the float's own shortest digits, not the double's.
template<typename Float>
void write_display_float(std::string& out, Float number)
{
    if (write_non_finite(out, number))
        return;
    // signbit, unlike a comparison with zero, also catches negative zero, so -0.0 displays as
    // "-0".
    if (std::signbit(number))
        out.push_back('-');
    // With min_fraction 0, whole numbers lose their fraction: 2.0 displays as "2", and 1e20 as 1
    // followed by twenty zeros.
    write_positional(out, shortest_digits(std::fabs(number)), 0);
}

void write_debug_float(std::string& out, double number)
{
    if (write_non_finite(out, number))
        return;
    if (std::signbit(number))
        out.push_back('-');
    double magnitude = std::fabs(number);
    auto shortest = shortest_digits(magnitude);
    // Zero and magnitudes in [1e-4, 1e16) stay positional with at least one fraction digit, so 2.0
    // gives "2.0".
    if (magnitude == 0.0 || (magnitude >= 1e-4 && magnitude < 1e16)) {
        write_positional(out, shortest, 1);
        return;
    }
    // Outside that range the form is the first digit, then any other digits after a point, then
    // the exponent without a plus sign or padding. So 1e16 gives "1e16" and 0.000015 gives
    // "1.5e-5".
    out.push_back(shortest.digits[0]);
    if (shortest.digits.size() > 1) {
        out.push_back('.');
        out.append(shortest.digits, 1);
    }
    out.push_back('e');
    out.append(std::to_string(shortest.exponent));
}

}

bool value_eq(const Value& left, const Value& right)
{
    // Different kinds are never equal, so Int 1 and Float 1.0 differ.
    if (left.kind() != right.kind())
        return false;
    switch (left.kind()) {
    case ValueKind::String:
        return *left.as_string() == *right.as_string();
    case ValueKind::Float:
        // This is plain IEEE comparison: NaN differs from itself, and 0.0 equals -0.0.
        return *left.as_float() == *right.as_float();
    case ValueKind::Int:
        return *left.as_int() == *right.as_int();
    case ValueKind::Boolean:
        return *left.as_boolean() == *right.as_boolean();
    // Tuples are equal when their lengths match and every pair of elements is equal by this same
    // function.
    case ValueKind::Tuple: {
        const auto& a = *left.as_tuple();
        const auto& b = *right.as_tuple();
        if (a.size() != b.size())
            return false;
        for (std::size_t i = 0; i < a.size(); ++i) {
            if (!value_eq(a[i], b[i]))
                return false;
        }
        return true;
    }
    case ValueKind::Empty:
        return true;
    }
    // Reached only when the kind holds a value outside the enumerators.
    return false;
}

std::string_view debug_value_kind(ValueKind kind)
{
    switch (kind) {
    case ValueKind::String:
        return "String";
    case ValueKind::Float:
        return "Float";
    case ValueKind::Int:
        return "Int";
    case ValueKind::Boolean:
        return "Boolean";
    case ValueKind::Tuple:
        return "Tuple";
    case ValueKind::Empty:
        return "Empty";
    }
    return "?";
}

std::string debug_value_kinds(const std::vector<ValueKind>& kinds)
{
    // Kinds are written as a bracketed list, as "[Int, Float]", or as "[]" when empty.
    std::string out = "[";
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        if (i > 0)
            out.append(", ");
        out.append(debug_value_kind(kinds[i]));
    }
    out.push_back(']');
    return out;
}

void write_display(std::string& out, const Value& value)
{
    switch (value.kind()) {
    // Strings are quoted but not escaped, so a quote inside the text is written as is.
    case ValueKind::String:
        out.push_back('"');
        out.append(*value.as_string());
        out.push_back('"');
        return;
    case ValueKind::Float:
        write_display_float(out, *value.as_float());
        return;
    case ValueKind::Int:
        out.append(std::to_string(*value.as_int()));
        return;
    case ValueKind::Boolean:
        out.append(*value.as_boolean() ? "true" : "false");
        return;
    // A tuple displays as "(1, 2)", and an empty tuple as "()", the same text an Empty value
    // gives.
    case ValueKind::Tuple: {
        out.push_back('(');
        const auto& elements = *value.as_tuple();
        for (std::size_t i = 0; i < elements.size(); ++i) {
            if (i > 0)
                out.append(", ");
            write_display(out, elements[i]);
        }
        out.push_back(')');
        return;
    }
    case ValueKind::Empty:
        out.append("()");
        return;
    }
}

std::string display_value(const Value& value)
{
    std::string out;
    write_display(out, value);
    return out;
}

std::string display_float(double number)
{
    std::string out;
    write_display_float(out, number);
    return out;
}

std::string display_float32(float number)
{
    std::string out;
    write_display_float(out, number);
    return out;
}

// String contents come out bare, without quotes; every other kind uses its display form, so Int 1
// gives "1".
std::string to_plain_string(const Value& value)
{
    if (const auto* text = value.as_string())
        return *text;
    return display_value(value);
}

void write_debug(std::string& out, const Value& value)
{
    switch (value.kind()) {
    case ValueKind::String:
        out.append("String(");
        write_debug_text(out, *value.as_string());
        out.push_back(')');
        return;
    case ValueKind::Float:
        out.append("Float(");
        write_debug_float(out, *value.as_float());
        out.push_back(')');
        return;
    case ValueKind::Int:
        out.append("Int(");
        out.append(std::to_string(*value.as_int()));
        out.push_back(')');
        return;
    case ValueKind::Boolean:
        out.append(*value.as_boolean() ? "Boolean(true)" : "Boolean(false)");
        return;
    // A tuple of Int 1 and String a gives "Tuple([Int(1), String(\"a\")])".
    case ValueKind::Tuple: {
        out.append("Tuple([");
        const auto& elements = *value.as_tuple();
        for (std::size_t i = 0; i < elements.size(); ++i) {
            if (i > 0)
                out.append(", ");
            write_debug(out, elements[i]);
        }
        out.append("])");
        return;
    }
    case ValueKind::Empty:
        out.append("Empty");
        return;
    }
}

std::string debug_value(const Value& value)
{
    std::string out;
    write_debug(out, value);
    return out;
}

std::string debug_float(double number)
{
    std::string out;
    write_debug_float(out, number);
    return out;
}

void write_debug_text(std::string& out, std::string_view text)
{
    namespace unicode = platform::unicode;
    out.push_back('"');
    // The offset advances by the length decode_next reports for each code point, so the loop steps
    // over multibyte characters in one pass.
    for (std::size_t offset = 0; offset < text.size();) {
        auto decoded = unicode::decode_next(text, offset);
        offset += decoded.length;
        char32_t c = decoded.code_point;
        // Tab, carriage return, newline, NUL, backslash and the double quote get short escapes,
        // and continue skips the generic check below for them.
        switch (c) {
        case U'\t':
            out.append("\\t");
            continue;
        case U'\r':
            out.append("\\r");
            continue;
        case U'\n':
            out.append("\\n");
            continue;
        case U'\0':
            out.append("\\0");
            continue;
        case U'\\':
            out.append("\\\\");
            continue;
        case U'"':
            out.append("\\\"");
            continue;
        default:
            break;
        }
        if (unicode::is_grapheme_extend(c) || !unicode::is_printable(c))
            out.append(fmt::format("\\u{{{:x}}}", static_cast<std::uint32_t>(c)));
        else
            unicode::append_utf8(out, c);
    }
    out.push_back('"');
}

std::string debug_text(std::string_view text)
{
    std::string out;
    write_debug_text(out, text);
    return out;
}

}
