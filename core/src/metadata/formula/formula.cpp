/*
 * Compiles and evaluates face formulas on top of the formula engine. translate_formula rewrites
 * the face syntax into the engine's, then tokenizes the text and builds a tree. CompiledFormula
 * keeps that tree together with the option values converted once by option_variables. Each
 * evaluation builds a FaceContext that answers "__" names from the clock first and then the
 * options, and sends function calls to the colour functions; the engine's result is then mapped to
 * a FormulaValue, with "#" texts read back as colours. ValueExpression adds the source text to
 * errors and checks each new formula once at midnight, and describe_formula_error shows "__" as
 * "$" in every engine message.
 */
#include "core/src/metadata/formula/formula.h"

#include <limits>

#include <fmt/format.h>

#include "core/src/metadata/formula/color/color.h"
#include "core/src/metadata/formula/compiled.h"
#include "core/src/number_text/number_text.h"
#include "formula/src/eval/eval.h"
#include "formula/src/token/tokenize.h"
#include "formula/src/tree/build.h"

namespace horavanta::core {

namespace {

// Inside a translation variables carry this prefix in place of "$", since the
// engine's identifiers cannot hold "$".
constexpr std::string_view VARIABLE_PREFIX = "__";

bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }
// The ':' keeps qualified names such as math::sin in one run, so their parts are never taken for
// word operators.
bool is_name_char(char c) { return is_ascii_letter(c) || is_ascii_digit(c) || c == '_' || c == ':'; }

// Matches whole lower-case words only. An empty view means the word is no operator, so "AND" and
// "ltx" pass through unchanged.
std::string_view word_operator(std::string_view word)
{
    struct WordOperator {
        std::string_view word;
        std::string_view op;
    };
    static constexpr WordOperator WORDS[] = {
        { "and", "&&" }, { "or", "||" }, { "not", "!" }, { "lt", "<" }, { "le", "<=" }, { "gt", ">" }, { "ge", ">=" },
    };
    for (auto& entry : WORDS)
        if (entry.word == word)
            return entry.op;
    return {};
}

// Returns the first index at or after start whose character does not belong, or text.size(); it
// returns start itself when nothing belongs.
std::size_t run_end(std::string_view text, std::size_t start, bool (*belongs)(char))
{
    while (start < text.size() && belongs(text[start]))
        ++start;
    return start;
}

// An unknown name gives nothing, which lets get_value go on to the options. hour12 maps 13 to 1
// and 0 to 12.
std::optional<formula::Value> clock_variable(std::string_view name, const ClockTime& time)
{
    if (name == "hour")
        return formula::Value::from_int(time.hour);
    if (name == "hour12")
        return formula::Value::from_int(hour12(time));
    if (name == "minute")
        return formula::Value::from_int(time.minute);
    if (name == "second")
        return formula::Value::from_int(time.second);
    if (name == "millisecond")
        return formula::Value::from_int(time.millisecond);
    return std::nullopt;
}

// Finite values beyond float's range become infinities, so 1e300 gives +inf. NaN fails both
// comparisons and is cast, giving NaN.
float narrow_to_float(double number)
{
    // Converting a double beyond float's range is undefined behaviour.
    constexpr double largest = std::numeric_limits<float>::max();
    if (number > largest)
        return std::numeric_limits<float>::infinity();
    if (number < -largest)
        return -std::numeric_limits<float>::infinity();
    return static_cast<float>(number);
}

}

// The final return covers values outside the four enumerators.
std::string_view describe_formula_value_kind(FormulaValueKind kind)
{
    switch (kind) {
    case FormulaValueKind::Number:
        return "a number";
    case FormulaValueKind::Boolean:
        return "true or false";
    case FormulaValueKind::Color:
        return "a color";
    case FormulaValueKind::Text:
        return "a text";
    }
    return "a value";
}

// Keeps the Settings iteration order, which the tests show is name order. Any TimeFormat other
// than Hours12, Auto included, becomes 24.
std::vector<OptionVariable> option_variables(const Settings& options)
{
    std::vector<OptionVariable> variables;
    variables.reserve(options.size());
    for (auto& [name, value] : options) {
        auto engine_value = std::visit(
            [](const auto& payload) -> formula::Value {
                using T = std::decay_t<decltype(payload)>;
                if constexpr (std::is_same_v<T, bool>)
                    return formula::Value::from_boolean(payload);
                else if constexpr (std::is_same_v<T, Rgb>)
                    return formula::Value::from_string(format_hex_color(payload));
                else if constexpr (std::is_same_v<T, TimeFormat>)
                    return formula::Value::from_int(payload == TimeFormat::Hours12 ? 12 : 24);
                else if constexpr (std::is_same_v<T, std::int32_t>)
                    return formula::Value::from_int(payload);
                else
                    return formula::Value::from_string(payload);
            },
            value);
        variables.emplace_back(name, std::move(engine_value));
    }
    return variables;
}

// Scans left to right, and each branch consumes one token: a quoted text, a variable, a word, a
// colour literal or one other byte.
std::string translate_face_syntax(std::string_view source)
{
    // Every character that the rules look at is ASCII, so reading bytes gives
    // the same result as reading code points: the bytes of other characters
    // are copied untouched.
    std::string out;
    out.reserve(source.size() + 16);
    std::size_t i = 0;
    while (i < source.size()) {
        char c = source[i];
        // A quoted text is copied byte for byte up to its closing quote. An unclosed quote copies
        // everything to the end unchanged.
        if (c == '"') {
            out += c;
            ++i;
            while (i < source.size()) {
                char q = source[i++];
                out += q;
                // An escaped byte is copied without being examined, so \" does not close the text.
                // A trailing lone backslash is copied by itself.
                if (q == '\\') {
                    if (i < source.size())
                        out += source[i++];
                } else if (q == '"') {
                    break;
                }
            }
        } else if (c == '$') {
            // A bare "$" has an empty name and becomes "__".
            auto end = run_end(source, i + 1, is_name_char);
            out += VARIABLE_PREFIX;
            out += source.substr(i + 1, end - i - 1);
            i = end;
        } else if (is_ascii_letter(c)) {
            auto end = run_end(source, i + 1, is_name_char);
            auto word = source.substr(i, end - i);
            auto op = word_operator(word);
            if (op.empty()) {
                out += word;
            } else {
                // The spaces keep an operator from fusing with its neighbours: "not$x" becomes " !
                // __x".
                out += ' ';
                out += op;
                out += ' ';
            }
            i = end;
        } else if (c == '#') {
            auto end = run_end(source, i + 1, [](char x) { return is_ascii_letter(x) || is_ascii_digit(x); });
            auto literal = source.substr(i, end - i);
            // Only a run of exactly seven bytes that parses counts as a colour. "#00ff0",
            // "#abcdefa" and "#and" are copied as written, and the engine then sees them as names.
            auto color = literal.size() == 7 ? parse_hex_color(literal) : std::nullopt;
            if (color) {
                out += '"';
                // The colour is reformatted, so "#00FF00" becomes "\"#00ff00\"".
                out += format_hex_color(*color);
                out += '"';
            } else {
                out += literal;
            }
            i = end;
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

std::string describe_formula_error(const formula::FormulaError& error)
{
    // A prefixed name is reported as "unknown variable $x". Any other unbound name was written
    // without "$", so the message adds a hint.
    if (auto* unbound = error.get_if<formula::FormulaError::UnboundVariable>()) {
        const auto& identifier = unbound->identifier;
        if (identifier.size() >= 2 && identifier.starts_with(VARIABLE_PREFIX))
            return fmt::format("unknown variable ${}", std::string_view(identifier).substr(2));
        return fmt::format("unknown name {}: variables are written with $, such as $hour", identifier);
    }
    // In every other message each "__" becomes "$". For example, a function error naming "__f"
    // reads "$f".
    auto message = error.message();
    std::string out;
    out.reserve(message.size());
    for (std::size_t i = 0; i < message.size();) {
        if (message.compare(i, 2, VARIABLE_PREFIX) == 0) {
            out += '$';
            i += 2;
        } else {
            out += message[i++];
        }
    }
    return out;
}

// Translation cannot fail; only tokenizing and tree building report errors, and both go through
// describe_formula_error.
Result<std::unique_ptr<CompiledFormula>> translate_formula(std::string_view source, const Settings& options)
{
    auto tokens = formula::tokenize_formula(translate_face_syntax(source));
    if (tokens.is_error())
        return error(describe_formula_error(tokens.error()));
    auto tree = formula::build_formula_tree(std::move(tokens).value());
    if (tree.is_error())
        return error(describe_formula_error(tree.error()));
    return std::make_unique<CompiledFormula>(std::move(tree).value(), option_variables(options));
}

// Unprefixed identifiers are never bound here, which leads to the "unknown name" message. With a
// time, hour, hour12, minute, second and millisecond hide options of the same name; without a
// time, those options show through.
std::optional<formula::Value> FaceContext::get_value(std::string_view identifier) const
{
    if (identifier.size() < 2 || !identifier.starts_with(VARIABLE_PREFIX))
        return std::nullopt;
    auto name = identifier.substr(2);
    // The clock variables hide options of the same name.
    if (m_time)
        if (auto value = clock_variable(name, *m_time))
            return value;
    for (auto& [option, value] : m_options)
        if (option == name)
            return value;
    return std::nullopt;
}

// Colour functions are answered first. Any other name gets the engine's unbound-function error.
formula::FormulaResult<formula::Value> FaceContext::call_function(
    std::string_view identifier, const formula::Value& argument) const
{
    if (auto result = call_color_function(identifier, argument))
        return std::move(*result);
    return Error { formula::FormulaError::unbound_function(std::string(identifier)) };
}

// A new context per call, borrowing m_options, keeps the formula itself unchanged by evaluation.
Result<FormulaValue> CompiledFormula::evaluate(std::optional<ClockTime> time) const
{
    FaceContext context(time, m_options);
    auto result = formula::eval_node(m_tree, context);
    if (result.is_error())
        return error(describe_formula_error(result.error()));
    const auto& value = result.value();
    if (auto* text = value.as_string()) {
        // A text that starts with '#' must parse as a colour or the evaluation fails, for example
        // with "gives the text \"#12\", not a color". Other texts stay Text.
        if (text->starts_with('#')) {
            if (auto color = parse_hex_color(*text))
                return FormulaValue { *color };
            return error(fmt::format("gives the text {}, not a color", formula::debug_text(*text)));
        }
        return FormulaValue { *text };
    }
    if (auto* number = value.as_float())
        return FormulaValue { *number };
    // An Int is widened, so "$hour" at 13:05 gives 13.0.
    if (auto* integer = value.as_int())
        return FormulaValue { static_cast<double>(*integer) };
    if (auto* boolean = value.as_boolean())
        return FormulaValue { *boolean };
    // Tuples, empty values and any other engine kinds end here.
    return error("gives no value");
}

// Walks the tree depth first with an explicit stack. Assignment targets count as well as reads.
// Function names are not variable nodes, so "$f(1)" does not read "f".
bool CompiledFormula::reads_variable(std::string_view name) const
{
    // Iterative, so that no tree depth matters.
    std::vector<const formula::FormulaNode*> pending { &m_tree };
    while (!pending.empty()) {
        auto* node = pending.back();
        pending.pop_back();
        auto kind = node->op().kind;
        if (kind == formula::OperatorKind::VariableIdentifierRead
            || kind == formula::OperatorKind::VariableIdentifierWrite) {
            std::string_view identifier = node->op().identifier;
            // The length check rules out prefixes: "__millisecond" does not match "milli".
            if (identifier.size() == name.size() + 2 && identifier.starts_with(VARIABLE_PREFIX)
                && identifier.substr(2) == name)
                return true;
        }
        for (auto& child : node->children())
            pending.push_back(&child);
    }
    return false;
}

Result<ValueExpression> ValueExpression::compile(std::string_view source, const Settings& options)
{
    auto compiled = translate_formula(source, options);
    if (compiled.is_error())
        return error(fmt::format("formula '{}' does not parse: {}", source, compiled.error()));
    // The unique_ptr's ownership moves into a shared_ptr, which every copy of the expression
    // shares.
    ValueExpression expression(std::string(source), std::shared_ptr<const Formula>(std::move(compiled).value()));
    // ClockTime{} is 00:00:00.000, so clock variables resolve during the check. Any formula that
    // fails at midnight is rejected, even if other times would work.
    auto check = expression.formula().evaluate(ClockTime {});
    if (check.is_error())
        return error(fmt::format("formula '{}' fails: {}", source, check.error()));
    return expression;
}

Result<FormulaValue> ValueExpression::evaluate(std::optional<ClockTime> time) const
{
    auto result = m_formula->evaluate(time);
    if (result.is_error())
        return error(fmt::format("formula '{}' fails: {}", m_source, result.error()));
    return result;
}

// Every failure becomes 0. Colours fall to the last branch and give 0. A text is read with
// read_number64, and a text that is no number gives 0.
float ValueExpression::number_at(std::optional<ClockTime> time) const
{
    auto result = m_formula->evaluate(time);
    if (result.is_error())
        return 0.0f;
    return std::visit(
        [](const auto& value) -> float {
            using T = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<T, double>)
                return narrow_to_float(value);
            else if constexpr (std::is_same_v<T, bool>)
                return value ? 1.0f : 0.0f;
            else if constexpr (std::is_same_v<T, std::string>)
                return narrow_to_float(read_number64(value).value_or(0.0));
            else
                return 0.0f;
        },
        result.value());
}

}
