/*
 * Reads SVG attribute and CSS property text into numbers, lengths, view boxes, bounds of font
 * sizes and bounds of how much a transform enlarges. A scanner built from number_length,
 * skip_blanks, starts_identifier and name_end finds where tokens end the way CSS's tokenizer does.
 * number_value then converts a scanned number and holds it to the 32-bit float range. The public
 * readers trim, scan and convert, and give none where anything is left over. transform_enlargement
 * splits a list into functions, cuts their arguments with numeric_items, converts units with
 * argument and multiplies the bounds from function_enlargement.
 */
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <span>
#include <string>
#include <vector>

#include "platform/base/ascii.h"
#include "platform/svg/values_internal.h"

namespace horavanta::platform::svg::detail {

namespace {

// The pieces of `text` between the characters that `separates`, none empty.
template <typename Separates>
std::vector<std::string_view> split_at(std::string_view text, Separates separates)
{
    std::vector<std::string_view> pieces;
    std::size_t at = 0;
    // Each pass skips a run of separators and then takes a run of the rest, so "a,,b" gives two
    // pieces and a text of only separators gives none.
    while (at < text.size()) {
        while (at < text.size() && separates(text[at]))
            ++at;
        const std::size_t start = at;
        while (at < text.size() && !separates(text[at]))
            ++at;
        if (at > start)
            pieces.push_back(text.substr(start, at - start));
    }
    return pieces;
}

// The length of the CSS number at the start of `text`, 0 when none.
std::size_t number_length(std::string_view text)
{
    std::size_t at = 0;
    if (at < text.size() && (text[at] == '+' || text[at] == '-'))
        ++at;
    const std::size_t integer_start = at;
    while (at < text.size() && is_digit(text[at]))
        ++at;
    const bool has_integer = at > integer_start;
    // A point counts only with a digit after it: "-.5" scans as 3 characters, "5." as 1, and "."
    // or "+" alone as 0.
    if (at + 1 < text.size() && text[at] == '.' && is_digit(text[at + 1])) {
        at += 1;
        while (at < text.size() && is_digit(text[at]))
            ++at;
    } else if (!has_integer) {
        return 0;
    }
    // An 'e' starts an exponent only before digits: "1em" is one em.
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        // An exponent is taken only when digits follow its optional sign: "1e5" scans as 3
        // characters, while "1e+" and "1em" scan as 1.
        std::size_t exponent = at + 1;
        if (exponent < text.size() && (text[exponent] == '+' || text[exponent] == '-'))
            ++exponent;
        if (exponent < text.size() && is_digit(text[exponent])) {
            at = exponent;
            while (at < text.size() && is_digit(text[at]))
                ++at;
        }
    }
    return at;
}

// The value of a number that number_length accepted, none past the 32-bit
// range; one too small for it is 0, as librsvg reads it.
std::optional<double> number_value(std::string_view text)
{
    // from_chars takes no leading '+', so it is dropped; number_length allows at most one sign.
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    double value = 0;
    const auto [end, code] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Out of range with a negative exponent is underflow and reads as 0; otherwise it is overflow
    // and gives none. For example "1e-400" gives 0 and "1e400" gives none.
    if (code == std::errc::result_out_of_range) {
        const bool tiny = text.find("e-") != std::string_view::npos || text.find("E-") != std::string_view::npos;
        return tiny ? std::optional<double>(0.0) : std::nullopt;
    }
    // Anything from_chars leaves unread gives none.
    if (code != std::errc {} || end != text.data() + text.size())
        return std::nullopt;
    // Halfway between the largest float and the next power of two rounds
    // to infinity.
    constexpr double float_limit = 3.4028235677973366e38;
    // The negated test also turns NaN away: 3.5e38 gives none, while 3.4e38 is kept.
    if (!(std::fabs(value) < float_limit))
        return std::nullopt;
    // A value that a double holds but a float flushes to zero reads as 0: 1e-50 and -1e-50 both
    // give 0.
    if (static_cast<float>(value) == 0)
        return 0.0;
    return value;
}

// Where CSS's white space and comments from `at` end.
std::size_t skip_blanks(std::string_view text, std::size_t at)
{
    while (at < text.size()) {
        if (is_space(text[at])) {
            ++at;
        } else if (text.substr(at, 2) == "/*") {
            const std::size_t end = text.find("*/", at + 2);
            // A comment that is never closed runs to the end of the text.
            at = end == std::string_view::npos ? text.size() : end + 2;
        } else {
            break;
        }
    }
    return at;
}

// Whether an identifier starts at `at` as CSS's tokenizer sees it: a number
// right before one is a dimension, not a number.
bool starts_identifier(std::string_view text, std::size_t at)
{
    const auto name_start = [&](std::size_t index) {
        if (index >= text.size())
            return false;
        const char character = text[index];
        return (lower(character) >= 'a' && lower(character) <= 'z') || character == '_'
            || static_cast<unsigned char>(character) >= 0x80;
    };
    const auto escape = [&](std::size_t index) {
        // A backslash is an escape unless a line break follows it; a backslash that ends the text
        // counts.
        return index < text.size() && text[index] == '\\'
            && (index + 1 == text.size() || (text[index + 1] != '\n' && text[index + 1] != '\r' && text[index + 1] != '\f'));
    };
    // After '-', a name start, an escape or a second '-' makes an identifier. So in "5-a" the "-a"
    // is the unit of a dimension, while in "2-1" the "-1" is left as a new number.
    if (at < text.size() && text[at] == '-')
        return name_start(at + 1) || escape(at + 1) || (at + 1 < text.size() && text[at + 1] == '-');
    return name_start(at) || escape(at);
}

// Where the name that starts at `at` ends: letters, digits, '_', '-',
// anything past ASCII and escapes.
std::size_t name_end(std::string_view text, std::size_t at)
{
    while (at < text.size()) {
        const char character = text[at];
        // A backslash takes the next character with it, whatever that is. A lone backslash at the
        // very end is not a name character, so the name stops before it.
        if (character == '\\' && at + 1 < text.size()) {
            at += 2;
        } else if ((lower(character) >= 'a' && lower(character) <= 'z') || is_digit(character) || character == '_'
            || character == '-' || static_cast<unsigned char>(character) >= 0x80) {
            ++at;
        } else {
            break;
        }
    }
    return at;
}

// The numbers of an argument list as CSS's tokenizer finds them, each with
// the unit or percent sign written right after it: apart at white space,
// commas and comments, and where a sign or a point starts the next number
// ("2.0.5", "2-1"). None where anything else stands.
std::optional<std::vector<std::string_view>> numeric_items(std::string_view text)
{
    std::vector<std::string_view> items;
    std::size_t at = skip_blanks(text, 0);
    while (at < text.size()) {
        // Commas are skipped like white space, so "1,,2" and a leading comma both pass.
        if (text[at] == ',') {
            at = skip_blanks(text, at + 1);
            continue;
        }
        const std::size_t length = number_length(text.substr(at));
        // Anything that does not start a number, such as a letter or a parenthesis, gives none for
        // the whole list.
        if (length == 0)
            return std::nullopt;
        std::size_t end = at + length;
        // A percent sign or an identifier written right after the number becomes part of the item:
        // "10deg" is one item, and "2.0.5" gives "2.0" and ".5".
        if (end < text.size() && text[end] == '%')
            ++end;
        else if (starts_identifier(text, end))
            end = name_end(text, end);
        items.push_back(text.substr(at, end - at));
        at = skip_blanks(text, end);
    }
    return items;
}

std::optional<Unit> unit_of(std::string_view text)
{
    // The empty entry makes a bare number a pixel length. Names match in any letter case, so "PX"
    // and "Em" pass.
    static constexpr std::array<std::pair<std::string_view, Unit>, 10> units { {
        { "", Unit::Px },
        { "px", Unit::Px },
        { "in", Unit::In },
        { "cm", Unit::Cm },
        { "mm", Unit::Mm },
        { "pt", Unit::Pt },
        { "pc", Unit::Pc },
        { "em", Unit::Em },
        { "ex", Unit::Ex },
        { "%", Unit::Percent },
    } };
    for (const auto& [name, unit] : units) {
        if (equals_ignoring_case(text, name))
            return unit;
    }
    return std::nullopt;
}

// A transform argument with an angle in degrees: a number with no unit or
// one of CSS's; none for anything else.
std::optional<double> argument(std::string_view text, bool angle)
{
    const std::size_t length = number_length(text);
    // A number past the float range makes the argument none.
    const std::optional<double> value = length > 0 ? number_value(text.substr(0, length)) : std::nullopt;
    if (!value)
        return std::nullopt;
    // The unit is compared in lower case. A bare number, px or deg passes unchanged for any
    // argument, and a percentage becomes a fraction, so "50%" gives 0.5.
    const std::string unit = lowered(text.substr(length));
    constexpr double pi = 3.14159265358979323846;
    if (unit.empty() || unit == "px" || unit == "deg")
        return *value;
    if (unit == "%")
        return *value / 100;
    // Angle units apply only when `angle` is set: "1turn" gives 360 and "100grad" gives 90;
    // elsewhere they give none.
    if (angle && unit == "rad")
        return *value * 180 / pi;
    if (angle && unit == "grad")
        return *value * 0.9;
    if (angle && unit == "turn")
        return *value * 360;
    return std::nullopt;
}

double slope(double degrees)
{
    constexpr double pi = 3.14159265358979323846;
    // At 90 degrees pi/2 is not exact in a double, so the slope is a very large finite number
    // rather than infinity.
    return std::tan(degrees * pi / 180);
}

// The most that the linear map [a c; b d] stretches a length: its largest
// singular value.
double stretch(double a, double b, double c, double d)
{
    // The square of the largest singular value is (S + sqrt(S² − 4D²)) / 2, with S the sum of
    // squares and D the determinant. For scale(2, 3): S = 13, D = 6, the root is sqrt(169 − 144) =
    // 5, and the result is sqrt(9) = 3.
    const double squares = a * a + b * b + c * c + d * d;
    const double determinant = a * d - b * c;
    // The max with 0 keeps rounding from putting a tiny negative number under the root.
    const double root = std::sqrt(std::max(0.0, squares * squares - 4 * determinant * determinant));
    return std::sqrt((squares + root) / 2);
}

// The bound of one transform function; none for a function it does not know.
std::optional<double> function_enlargement(std::string_view name, std::span<const double> args)
{
    // Missing arguments read as 0.
    const auto at = [&](std::size_t index) { return index < args.size() ? args[index] : 0.0; };
    const std::string function = lowered(name);
    if (function == "matrix")
        return stretch(at(0), at(1), at(2), at(3));
    // The top-left 2x2 of matrix3d's column-major list sits at elements 0, 1, 4 and 5.
    if (function == "matrix3d")
        return stretch(at(0), at(1), at(4), at(5));
    if (function == "scale") {
        const double x = std::fabs(at(0));
        // One argument scales both axes; scale(2, -3) gives 3.
        return std::max(x, args.size() > 1 ? std::fabs(at(1)) : x);
    }
    if (function == "scalex" || function == "scaley" || function == "scalez")
        return std::max(std::fabs(at(0)), 1.0);
    if (function == "scale3d")
        return std::max({ std::fabs(at(0)), std::fabs(at(1)), 1.0 });
    // skewX(a) is [1 tan a; 0 1]; skewY is its transpose, which has the same singular values, so
    // both share one bound.
    if (function == "skewx" || function == "skewy")
        return stretch(1, 0, slope(at(0)), 1);
    // skew(ax, ay) is [1 tan ax; tan ay 1], so the second argument lands in b.
    if (function == "skew")
        return stretch(1, slope(at(1)), slope(at(0)), 1);
    static constexpr std::array<std::string_view, 12> keeping {
        "translate", "translatex", "translatey", "translatez", "translate3d", "rotate", "rotatex", "rotatey",
        "rotatez", "rotate3d", "perspective", "none",
    };
    // Names are compared in lower case, so "translateX" matches. Every name listed here bounds at
    // 1 whatever its arguments; any other name gives none.
    if (std::find(keeping.begin(), keeping.end(), function) != keeping.end())
        return 1;
    return std::nullopt;
}

}

bool is_space(char character)
{
    return character == ' ' || character == '\t' || character == '\n' || character == '\r' || character == '\f';
}

bool is_digit(char character) { return character >= '0' && character <= '9'; }

char lower(char character) { return ascii_lower(character); }

std::string lowered(std::string_view text)
{
    std::string result(text);
    std::transform(result.begin(), result.end(), result.begin(), lower);
    return result;
}

std::vector<std::string_view> words(std::string_view text) { return split_at(text, is_space); }

std::vector<std::string_view> list_items(std::string_view text)
{
    return split_at(text, [](char character) { return is_space(character) || character == ','; });
}

std::string_view trim(std::string_view text)
{
    while (!text.empty() && is_space(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && is_space(text.back()))
        text.remove_suffix(1);
    return text;
}

bool equals_ignoring_case(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
        return lower(x) == lower(y);
    });
}

std::optional<double> read_number(std::string_view text)
{
    text = trim(text);
    // The whole trimmed text must be one number: "5px" and "5." give none.
    if (text.empty() || number_length(text) != text.size())
        return std::nullopt;
    return number_value(text);
}

std::optional<Length> read_length(std::string_view text)
{
    text = trim(text);
    const std::size_t length = number_length(text);
    if (length == 0)
        return std::nullopt;
    const std::optional<double> value = number_value(text.substr(0, length));
    // The rest after the number must be exactly a known unit. "5 px" gives none because trimming
    // leaves the inner space.
    const std::optional<Unit> unit = unit_of(text.substr(length));
    if (!value || !unit)
        return std::nullopt;
    return Length { *value, *unit };
}

std::optional<double> to_pixels(Length length, double font_size)
{
    if (length.unit == Unit::Em)
        return length.value * font_size;
    // With a font size of 16, 2ex gives 16 pixels.
    if (length.unit == Unit::Ex)
        return length.value * font_size / 2;
    return absolute_pixels(length);
}

std::optional<double> absolute_pixels(Length length)
{
    switch (length.unit) {
    case Unit::Px:
        return length.value;
    case Unit::In:
        // At 96 per inch, 1cm is about 37.8 pixels, 72pt is 96 and a pica is 16.
        return length.value * 96;
    case Unit::Cm:
        return length.value * 96 / 2.54;
    case Unit::Mm:
        return length.value * 96 / 25.4;
    case Unit::Pt:
        return length.value * 96 / 72;
    case Unit::Pc:
        return length.value * 16;
    case Unit::Em:
    case Unit::Ex:
    case Unit::Percent:
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<std::array<double, 4>> view_box_numbers(std::string_view text)
{
    std::array<double, 4> numbers {};
    std::size_t at = skip_blanks(text, 0);
    for (std::size_t index = 0; index < numbers.size(); ++index) {
        // Only one comma may stand between numbers and none before the first, so "0,,0,1,1" gives
        // none.
        if (index > 0 && at < text.size() && text[at] == ',')
            at = skip_blanks(text, at + 1);
        const std::size_t length = number_length(text.substr(at));
        if (length == 0)
            return std::nullopt;
        const std::size_t end = at + length;
        // A unit or a percent sign right after makes it no number.
        if (end < text.size() && (text[end] == '%' || starts_identifier(text, end)))
            return std::nullopt;
        const std::string_view number = text.substr(at, length);
        // A number that number_value turns away becomes infinite with its sign, which
        // read_view_box then rejects; "1e40" gives infinity.
        numbers[index] = number_value(number).value_or(
            number.front() == '-' ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity());
        at = skip_blanks(text, end);
    }
    return numbers;
}

std::optional<Rect> read_view_box(std::string_view text)
{
    const std::optional<std::array<double, 4>> numbers = view_box_numbers(text);
    if (!numbers)
        return std::nullopt;
    const auto [x, y, width, height] = *numbers;
    // For example "0 0 10 -1" and "0 0 1e40 1" give none, while "0 0 0 5" is kept.
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(width) || !std::isfinite(height) || width < 0
        || height < 0)
        return std::nullopt;
    return Rect { x, y, x + width, y + height };
}

std::optional<FontSize> read_font_size(std::string_view text)
{
    text = trim(text);
    // The keywords of absolute sizes stay far below any bound; each counts
    // as four times librsvg's default of 12 pixels.
    static constexpr std::array<std::string_view, 8> keywords {
        "xx-small", "x-small", "small", "medium", "large", "x-large", "xx-large", "initial",
    };
    for (const std::string_view keyword : keywords) {
        if (equals_ignoring_case(text, keyword))
            return FontSize { 48, 0 };
    }
    if (equals_ignoring_case(text, "inherit") || equals_ignoring_case(text, "unset")
        || equals_ignoring_case(text, "smaller"))
        return FontSize { 0, 1 };
    // librsvg makes "larger" 1.2 times the parent's size; 1.5 leaves
    // headroom.
    if (equals_ignoring_case(text, "larger"))
        return FontSize { 0, 1.5 };
    const std::optional<Length> length = read_length(text);
    // A negative size gives none; 0 is accepted.
    if (!length || length->value < 0)
        return std::nullopt;
    switch (length->unit) {
    case Unit::Percent:
        // 150% gives 1.5 times the parent; 2ex below gives 1 time it.
        return FontSize { 0, length->value / 100 };
    case Unit::Em:
        return FontSize { 0, length->value };
    case Unit::Ex:
        return FontSize { 0, length->value / 2 };
    default:
        // The remaining units are absolute, so to_pixels always has a value here: 12pt gives 16
        // pixels.
        return FontSize { *to_pixels(*length, 0), 0 };
    }
}

std::optional<FontSize> read_font_shorthand(std::string_view text)
{
    std::optional<FontSize> bound;
    for (std::string_view word : words(text)) {
        // Only the part before '/' is read, so "12px/1.5" gives 12px.
        word = word.substr(0, word.find('/'));
        // Each word that reads as a size may be the size: a weight of 700
        // counts as 700 pixels, which only errs on the safe side.
        if (const std::optional<FontSize> size = word.empty() ? std::nullopt : read_font_size(word)) {
            // Bounds from several words combine by the larger of each part: "bold 10pt 2em" gives
            // about 13.33 pixels or 2 times the parent.
            bound = FontSize { std::max(bound ? bound->absolute : 0, size->absolute),
                std::max(bound ? bound->relative : 0, size->relative) };
        }
    }
    return bound;
}

std::optional<FontSize> font_size_of(std::string_view property, std::string_view value)
{
    // The property is compared exactly; any name other than "font" is read as a font-size value.
    return property == "font" ? read_font_shorthand(value) : read_font_size(value);
}

std::optional<double> transform_enlargement(std::string_view text)
{
    text = trim(text);
    if (equals_ignoring_case(text, "none"))
        return 1;
    double product = 1;
    bool any = false;
    std::size_t at = 0;
    while (at < text.size()) {
        // Functions may be separated by white space or commas.
        while (at < text.size() && (is_space(text[at]) || text[at] == ','))
            ++at;
        if (at >= text.size())
            break;
        const std::size_t open = text.find('(', at);
        const std::size_t close = open == std::string_view::npos ? open : text.find(')', open);
        // A missing '(' or ')' makes the whole list none.
        if (close == std::string_view::npos)
            return std::nullopt;
        // The name is whatever stands between the previous function and '(', trimmed; an unknown
        // name fails in function_enlargement.
        const std::string_view name = trim(text.substr(at, open - at));
        // Only functions whose names start with rotate or skew accept angle units such as rad or
        // turn.
        const bool angle = name.starts_with("rotate") || name.starts_with("skew");
        const std::optional<std::vector<std::string_view>> items = numeric_items(text.substr(open + 1, close - open - 1));
        if (!items)
            return std::nullopt;
        std::vector<double> args;
        for (const std::string_view item : *items) {
            const std::optional<double> value = argument(item, angle);
            if (!value)
                return std::nullopt;
            args.push_back(*value);
        }
        const std::optional<double> bound = function_enlargement(name, args);
        if (!bound)
            return std::nullopt;
        // For example "scale(2) rotate(45deg) skewX(0)" gives 2 × 1 × 1 = 2.
        product *= *bound;
        any = true;
        at = close + 1;
    }
    // A text with no function at all, including an empty one, gives none.
    if (!any)
        return std::nullopt;
    // NaN, as from scale(0) times an infinite bound, counts as unbounded.
    return std::isnan(product) ? std::numeric_limits<double>::infinity() : product;
}

double view_box_enlargement(double width, double height, const Rect& view_box)
{
    // A box without area draws nothing.
    if (!(view_box.width() > 0) || !(view_box.height() > 0))
        return 1;
    // The larger ratio bounds both fitting and filling: a 200 by 100 viewport over a 100 by 100
    // box gives 2.
    const double scale = std::max(width / view_box.width(), height / view_box.height());
    // A NaN ratio is taken as unbounded.
    return std::isnan(scale) ? std::numeric_limits<double>::infinity() : scale;
}

}

namespace horavanta::platform::svg {

std::vector<std::string_view> url_reference_ids(std::string_view value)
{
    std::vector<std::string_view> ids;
    // Each "url(" is visited in turn, matched in lower case only. White space and quotes after it
    // are skipped, and only a reference that starts with '#' counts.
    for (std::size_t at = value.find("url("); at != std::string_view::npos; at = value.find("url(", at + 4)) {
        std::size_t start = value.find_first_not_of(" \t\r\n\"'", at + 4);
        if (start == std::string_view::npos || value[start] != '#')
            continue;
        ++start;
        // The id runs to the first white space, quote or ')', or to the end of the text: "url(#a)
        // url( 'b' )" gives only a, and "url(#)" gives an empty id.
        const std::size_t end = value.find_first_of(" \t\r\n\"')", start);
        ids.push_back(value.substr(start, (end == std::string_view::npos ? value.size() : end) - start));
    }
    return ids;
}

}
