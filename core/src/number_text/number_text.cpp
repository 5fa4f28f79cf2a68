/*
 * Reads and writes the numbers of a face through the formula engine's float routines. Reading
 * trims white space first, so " 1e39\n" parses like "1e39".
 */
#include "core/src/number_text/number_text.h"

#include "formula/src/token/float_text.h"
#include "formula/src/value/value.h"
#include "platform/unicode/unicode.h"

namespace horavanta::core {

std::optional<float> read_number32(std::string_view text)
{
    return formula::read_float_text32(platform::unicode::trim_white_space(text));
}

std::optional<double> read_number64(std::string_view text)
{
    return formula::read_float_text(platform::unicode::trim_white_space(text));
}

std::string format_number64(double number) { return formula::display_float(number); }

std::string format_number32(float number) { return formula::display_float32(number); }

}
