/*
 * Reads number texts by trimming surrounding white space and passing the rest to the formula
 * library's float readers, at 32-bit or 64-bit width.
 */
#include "core/src/metadata/parser/number_text.h"

#include "formula/src/token/float_text.h"
#include "platform/unicode/unicode.h"

namespace horavanta::core::metadata {

std::optional<float> read_number32(std::string_view text)
{
    return formula::read_float_text32(platform::unicode::trim_white_space(text));
}

std::optional<double> read_number64(std::string_view text)
{
    return formula::read_float_text(platform::unicode::trim_white_space(text));
}

}
