// Choosing between values and naming their kinds.

#include <array>

#include "formula/src/function/builtin/arguments.h"
#include "formula/src/function/builtin/family.h"
#include "formula/src/value/convert.h"

namespace horavanta::formula::builtin {
namespace {

// Both branches were evaluated before the call; this only picks one.
FormulaResult<Value> if_then_else(const Value& argument)
{
    // The three formula arguments arrive as one tuple. A wrong length fails here, before the
    // condition is read, so if(true, 1) reports the length.
    auto elements = HV_TRY(to_tuple_of_length(argument, 3));
    // Only a Boolean is accepted as the condition, so an Int such as 1 is refused rather than read
    // as true.
    bool condition = HV_TRY(to_boolean(elements[0]));
    return condition ? elements[1] : elements[2];
}

// Names the value's kind as a String; the Empty case leaves the switch and shares the final
// return.
FormulaResult<Value> type_of(const Value& argument)
{
    switch (argument.kind()) {
    case ValueKind::String:
        return value_from_text("string");
    case ValueKind::Float:
        return value_from_text("float");
    case ValueKind::Int:
        return value_from_text("int");
    case ValueKind::Boolean:
        return value_from_text("boolean");
    case ValueKind::Tuple:
        return value_from_text("tuple");
    case ValueKind::Empty:
        break;
    }
    return value_from_text("empty");
}

constexpr std::array entries {
    Entry { "if", if_then_else },
    Entry { "typeof", type_of },
};

}

std::span<const Entry> choice_entries() { return entries; }

}
