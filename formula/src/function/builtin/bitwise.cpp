// Bit operations on Int only: a Float, even a whole one, is refused.

#include <array>
#include <cstdint>

#include "formula/src/function/builtin/arguments.h"
#include "formula/src/function/builtin/family.h"
#include "formula/src/value/convert.h"

namespace horavanta::formula::builtin {
namespace {

using Int = std::int64_t;
using Bits = std::uint64_t;

template<Int (*operation)(Int, Int)>
FormulaResult<Value> of_two_ints(const Value& argument)
{
    auto elements = HV_TRY(to_tuple_of_length(argument, 2));
    Int first = HV_TRY(to_int(elements[0]));
    Int second = HV_TRY(to_int(elements[1]));
    return Value::from_int(operation(first, second));
}

Int and_of(Int a, Int b) { return a & b; }
Int or_of(Int a, Int b) { return a | b; }
Int xor_of(Int a, Int b) { return a ^ b; }

// Shift counts are taken modulo 64 (a negative count in two's complement),
// and the left shift runs on the unsigned bits, so no count is undefined.
unsigned shift_count(Int s) { return static_cast<unsigned>(static_cast<Bits>(s) & 63U); }
Int shl_of(Int a, Int s) { return static_cast<Int>(static_cast<Bits>(a) << shift_count(s)); }
Int shr_of(Int a, Int s) { return a >> shift_count(s); }

FormulaResult<Value> bitnot(const Value& argument)
{
    Int number = HV_TRY(to_int(argument));
    return Value::from_int(~number);
}

constexpr std::array entries {
    Entry { "bitand", of_two_ints<and_of> },
    Entry { "bitor", of_two_ints<or_of> },
    Entry { "bitxor", of_two_ints<xor_of> },
    Entry { "bitnot", bitnot },
    Entry { "shl", of_two_ints<shl_of> },
    Entry { "shr", of_two_ints<shr_of> },
};

}

std::span<const Entry> bitwise_entries() { return entries; }

}
