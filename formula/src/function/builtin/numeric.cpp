// Numbers in, Floats out: every function here reads Ints as the nearest Float,
// except min, max and math::abs, which keep the kind.

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>

#include "formula/src/function/builtin/arguments.h"
#include "formula/src/function/builtin/family.h"
#include "formula/src/value/convert.h"

namespace horavanta::formula::builtin {
namespace {

using Int = std::int64_t;

// Chooses at compile time whether extreme computes the minimum or the maximum.
enum class Extreme : bool {
    Smallest,
    Largest,
};

// NaN elements are ignored. The starting value of a kind takes part only when
// an element of that kind was seen, so that min(1e19, 2e19) is 1e19 rather
// than the largest Int; with no number at all the Int start decides.
template<Extreme which>
FormulaResult<Value> extreme(const Value& argument)
{
    constexpr bool smallest = which == Extreme::Smallest;
    auto elements = HV_TRY(to_tuple(argument));
    // Each start is the worst value of its kind, so any element of that kind either replaces it or
    // equals it.
    Int best_int = smallest ? std::numeric_limits<Int>::max() : std::numeric_limits<Int>::min();
    double best_float = smallest ? std::numeric_limits<double>::infinity() : -std::numeric_limits<double>::infinity();
    bool saw_int = false;
    bool saw_float = false;
    for (const Value& element : elements) {
        if (const double* number = element.as_float()) {
            // NaN compares false with everything, so it is skipped before it can mark Float as
            // seen. min(nan, nan) therefore reaches the Int start.
            if (std::isnan(*number))
                continue;
            saw_float = true;
            if (smallest ? *number < best_float : *number > best_float)
                best_float = *number;
        } else if (const Int* number = element.as_int()) {
            saw_int = true;
            if (smallest ? *number < best_int : *number > best_int)
                best_int = *number;
        } else {
            // Any element that is neither Float nor Int ends the scan with an error naming that
            // element, even after numbers were seen.
            return Error { FormulaError(FormulaError::ExpectedNumber { element }) };
        }
    }
    // When exactly one kind was seen, its best value is returned with no cross-kind comparison.
    if (saw_float && !saw_int)
        return Value::from_float(best_float);
    if (saw_int && !saw_float)
        return Value::from_int(best_int);
    // An Int and a Float of equal amount give the Float.
    double int_as_float = static_cast<double>(best_int);
    // Both tests let the Float win a tie, so min(2, 2.0) and max(2, 2.0) give Float(2.0). Widening
    // can round the Int: 9223372036854775807 becomes 9223372036854775808.0.
    bool float_wins = smallest ? best_float <= int_as_float : !(int_as_float > best_float);
    return float_wins ? Value::from_float(best_float) : Value::from_int(best_int);
}

FormulaResult<Value> absolute(const Value& argument)
{
    // A Float keeps its kind, and fabs clears the sign, so -0.0 gives 0.0 and -inf gives inf.
    if (const double* number = argument.as_float())
        return Value::from_float(std::fabs(*number));
    if (const Int* number = argument.as_int()) {
        // Its absolute value has no Int; fail as negating it does.
        if (*number == std::numeric_limits<Int>::min())
            return Error { FormulaError(FormulaError::NegateFailed { argument }) };
        return Value::from_int(*number < 0 ? -*number : *number);
    }
    // Any other kind fails here, naming the whole argument, so math::abs(1, 2) reports the tuple.
    return Error { FormulaError(FormulaError::ExpectedNumber { argument }) };
}

// Wraps a one-number function. to_number takes an Int or a Float as a double, and the result is
// always a Float, so floor(3) gives Float(3.0).
template<double (*operation)(double)>
FormulaResult<Value> of_number(const Value& argument)
{
    double number = HV_TRY(to_number(argument));
    return Value::from_float(operation(number));
}

// Wraps a two-number function taking exactly two elements. The first is converted before the
// second, so math::log(true, "x") reports the Boolean.
template<double (*operation)(double, double)>
FormulaResult<Value> of_two_numbers(const Value& argument)
{
    auto elements = HV_TRY(to_tuple_of_length(argument, 2));
    double first = HV_TRY(to_number(elements[0]));
    double second = HV_TRY(to_number(elements[1]));
    return Value::from_float(operation(first, second));
}

// The standard functions are overloaded, so each gets a plain double form.
double floor_of(double x) { return std::floor(x); }
double ceil_of(double x) { return std::ceil(x); }
double round_of(double x) { return std::round(x); }
double ln_of(double x) { return std::log(x); }
double log2_of(double x) { return std::log2(x); }
double log10_of(double x) { return std::log10(x); }
double exp_of(double x) { return std::exp(x); }
double exp2_of(double x) { return std::exp2(x); }
double cos_of(double x) { return std::cos(x); }
double acos_of(double x) { return std::acos(x); }
double cosh_of(double x) { return std::cosh(x); }
double acosh_of(double x) { return std::acosh(x); }
double sin_of(double x) { return std::sin(x); }
double asin_of(double x) { return std::asin(x); }
double sinh_of(double x) { return std::sinh(x); }
double asinh_of(double x) { return std::asinh(x); }
double tan_of(double x) { return std::tan(x); }
double atan_of(double x) { return std::atan(x); }
double tanh_of(double x) { return std::tanh(x); }
double sqrt_of(double x) { return std::sqrt(x); }
double cbrt_of(double x) { return std::cbrt(x); }

// Kept in exactly this order of steps: the results at and beyond 1 (an
// infinity, NaN) follow from it.
double atanh_of(double x)
{
    // Computes 0.5 * log1p(2x / (1 - x)). For x = 1 the quotient is inf, giving inf. For x = -1
    // the quotient is -1, giving -inf. For x = 2 it is -4, and log1p(-4) is NaN. For x = 0.5 it is
    // 2, giving about 0.5493.
    double denominator = 1.0 - x;
    double numerator = x + x;
    double quotient = numerator / denominator;
    return std::log1p(quotient) * 0.5;
}

// Changes base through natural logs, so a base of 1 divides by zero: math::log(8, 1) gives inf,
// and math::log(1000, 10) rounds to 2.9999999999999996.
double log_of(double x, double base) { return std::log(x) / std::log(base); }
double pow_of(double base, double exponent) { return std::pow(base, exponent); }
double atan2_of(double y, double x) { return std::atan2(y, x); }
double hypot_of(double a, double b) { return std::hypot(a, b); }

// Bare float tests that go in an Entry's test field, with function left null, rather than through
// a wrapper.
bool is_nan(double x) { return std::isnan(x); }
bool is_finite(double x) { return std::isfinite(x); }
bool is_infinite(double x) { return std::isinf(x); }
bool is_normal(double x) { return std::isnormal(x); }

// One row per built-in name, each pointing to one wrapper instantiation. The four predicates fill
// test instead of function.
constexpr std::array entries {
    Entry { "min", extreme<Extreme::Smallest> },
    Entry { "max", extreme<Extreme::Largest> },
    Entry { "floor", of_number<floor_of> },
    Entry { "round", of_number<round_of> },
    Entry { "ceil", of_number<ceil_of> },
    Entry { "math::abs", absolute },
    Entry { "math::ln", of_number<ln_of> },
    Entry { "math::log", of_two_numbers<log_of> },
    Entry { "math::log2", of_number<log2_of> },
    Entry { "math::log10", of_number<log10_of> },
    Entry { "math::exp", of_number<exp_of> },
    Entry { "math::exp2", of_number<exp2_of> },
    Entry { "math::pow", of_two_numbers<pow_of> },
    Entry { "math::cos", of_number<cos_of> },
    Entry { "math::acos", of_number<acos_of> },
    Entry { "math::cosh", of_number<cosh_of> },
    Entry { "math::acosh", of_number<acosh_of> },
    Entry { "math::sin", of_number<sin_of> },
    Entry { "math::asin", of_number<asin_of> },
    Entry { "math::sinh", of_number<sinh_of> },
    Entry { "math::asinh", of_number<asinh_of> },
    Entry { "math::tan", of_number<tan_of> },
    Entry { "math::atan", of_number<atan_of> },
    Entry { "math::tanh", of_number<tanh_of> },
    Entry { "math::atanh", of_number<atanh_of> },
    Entry { "math::atan2", of_two_numbers<atan2_of> },
    Entry { "math::sqrt", of_number<sqrt_of> },
    Entry { "math::cbrt", of_number<cbrt_of> },
    Entry { "math::hypot", of_two_numbers<hypot_of> },
    Entry { "math::is_nan", nullptr, is_nan },
    Entry { "math::is_finite", nullptr, is_finite },
    Entry { "math::is_infinite", nullptr, is_infinite },
    Entry { "math::is_normal", nullptr, is_normal },
};

}

// Returns a span over the namespace-scope array, so the rows live as long as the program.
std::span<const Entry> numeric_entries() { return entries; }

}
