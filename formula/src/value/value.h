#pragma once

// The one value type of formulas. A value owns its payload completely:
// copying deep-copies texts and tuple elements.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace horavanta::formula {

// The kind of a value, in the order of Value's alternatives.
enum class ValueKind : std::uint8_t {
    String,
    Float,
    Int,
    Boolean,
    Tuple,
    Empty,
};

// Payload of an empty value.
struct EmptyValue {
    bool operator==(const EmptyValue&) const = default;
};

class Value {
public:
    using TupleType = std::vector<Value>;
    // Alternatives in ValueKind order: String, Float, Int, Boolean, Tuple, Empty.
    using Storage = std::variant<std::string, double, std::int64_t, bool, TupleType, EmptyValue>;

    // An empty value.
    Value() = default;

    [[nodiscard]] static Value from_string(std::string text) { return Value(std::in_place_index<0>, std::move(text)); }
    [[nodiscard]] static Value from_float(double number) { return Value(std::in_place_index<1>, number); }
    [[nodiscard]] static Value from_int(std::int64_t number) { return Value(std::in_place_index<2>, number); }
    [[nodiscard]] static Value from_boolean(bool boolean) { return Value(std::in_place_index<3>, boolean); }
    [[nodiscard]] static Value from_tuple(TupleType elements) { return Value(std::in_place_index<4>, std::move(elements)); }
    [[nodiscard]] static Value empty() { return Value(); }

    [[nodiscard]] ValueKind kind() const { return static_cast<ValueKind>(m_storage.index()); }
    [[nodiscard]] bool is_string() const { return kind() == ValueKind::String; }
    [[nodiscard]] bool is_float() const { return kind() == ValueKind::Float; }
    [[nodiscard]] bool is_int() const { return kind() == ValueKind::Int; }
    [[nodiscard]] bool is_boolean() const { return kind() == ValueKind::Boolean; }
    [[nodiscard]] bool is_tuple() const { return kind() == ValueKind::Tuple; }
    [[nodiscard]] bool is_empty() const { return kind() == ValueKind::Empty; }
    [[nodiscard]] bool is_number() const { return is_float() || is_int(); }

    // Each returns the payload, or nullptr when the value is of another kind.
    [[nodiscard]] const std::string* as_string() const { return std::get_if<0>(&m_storage); }
    [[nodiscard]] const double* as_float() const { return std::get_if<1>(&m_storage); }
    [[nodiscard]] const std::int64_t* as_int() const { return std::get_if<2>(&m_storage); }
    [[nodiscard]] const bool* as_boolean() const { return std::get_if<3>(&m_storage); }
    [[nodiscard]] const TupleType* as_tuple() const { return std::get_if<4>(&m_storage); }

    // The payload itself, for std::visit.
    [[nodiscard]] const Storage& storage() const { return m_storage; }

private:
    // Builds the payload in place: a temporary Storage moved into place
    // trips g++'s maybe-uninitialized analysis under the sanitizers.
    template<std::size_t Index, typename Payload>
    Value(std::in_place_index_t<Index> index, Payload&& payload)
        : m_storage(index, std::forward<Payload>(payload))
    {
    }

    Storage m_storage { EmptyValue {} };
};

// Returns a Value::String holding a copy of `text`.
[[nodiscard]] inline Value value_from_text(std::string_view text) { return Value::from_string(std::string(text)); }

// Equality of values: same kind and same payload; Floats compare under
// IEEE 754 (NaN equals nothing, 0.0 equals -0.0); an Int never equals a Float.
[[nodiscard]] bool value_eq(const Value& left, const Value& right);

// Returns the name of a kind: "String", "Float", "Int", "Boolean", "Tuple", "Empty".
[[nodiscard]] std::string_view debug_value_kind(ValueKind kind);

// Returns a list of kinds as "[String, Tuple]".
[[nodiscard]] std::string debug_value_kinds(const std::vector<ValueKind>& kinds);

// Display form: texts in double quotes, unescaped; floats in shortest
// round-trip positional digits (inf, -inf, NaN); tuples as "(1, 2)"; Empty and
// the empty tuple as "()".
void write_display(std::string& out, const Value& value);
[[nodiscard]] std::string display_value(const Value& value);

// Display form of a float alone: "3", "0.1", "1000000000000000000000", "-0".
[[nodiscard]] std::string display_float(double number);

// The same form with the shortest digits that read back as the same 32-bit
// float: 1e16f gives "10000000000000000", 0.1f "0.1".
[[nodiscard]] std::string display_float32(float number);

// Text for text conversion: like the display form, except that a String
// alone gives its text without quotes. Never fails.
[[nodiscard]] std::string to_plain_string(const Value& value);

// Diagnostic form: "String(\"a\")", "Float(3.0)", "Int(1)", "Boolean(true)",
// "Tuple([Int(1), Float(2.5)])", "Empty".
void write_debug(std::string& out, const Value& value);
[[nodiscard]] std::string debug_value(const Value& value);

// Diagnostic form of a float alone: "3.0", "1e16", "1.5e-7", "-0.0", "inf", "NaN".
[[nodiscard]] std::string debug_float(double number);

// Diagnostic text form: in double quotes with \t \r \n \0 \\ \" escaped and
// unprintable or combining characters as \u{hex}; malformed UTF-8 is shown
// as U+FFFD.
void write_debug_text(std::string& out, std::string_view text);
[[nodiscard]] std::string debug_text(std::string_view text);

}
