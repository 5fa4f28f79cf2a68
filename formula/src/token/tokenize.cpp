/*
 * Turns formula text into tokens in two passes. The first pass decodes the text code point by code
 * point into partial tokens. Brackets, commas, semicolons and string literals become finished
 * tokens, each operator or white-space character becomes one partial, and runs of any other
 * characters merge into a single literal; comments are dropped there. The second pass walks the
 * partials with two partials of lookahead, joins touching operator characters such as + and = into
 * one token, classifies each literal and drops white space. The whole first pass finishes before
 * the second starts, so its errors are reported first.
 */
#include "formula/src/token/tokenize.h"

#include <charconv>
#include <optional>

#include "formula/src/token/float_text.h"
#include "platform/unicode/unicode.h"

namespace horavanta::formula {

namespace {

namespace unicode = platform::unicode;

using Partials = std::vector<PartialToken>;

// Reads a string literal whose opening quote ends just before `offset`.
// On success, `offset` is past the closing quote.
FormulaResult<PartialToken> read_string_literal(std::string_view formula, std::size_t& offset)
{
    std::string text;
    while (offset < formula.size()) {
        auto decoded = unicode::decode_next(formula, offset);
        offset += decoded.length;
        // An unescaped quote ends the literal; quotes reached through a backslash are handled
        // below and never get here.
        if (decoded.code_point == U'"')
            return PartialToken::finished(Token::string(std::move(text)));
        if (decoded.code_point != U'\\') {
            unicode::append_utf8(text, decoded.code_point);
            continue;
        }
        if (offset >= formula.size())
            return Error { FormulaError::IllegalEscape { "\\" } };
        auto escaped = unicode::decode_next(formula, offset);
        offset += escaped.length;
        // Only a quote or a backslash may follow a backslash; any other code point, ASCII or not,
        // ends the scan with that two-character sequence in the error, so \n is reported as \n.
        if (escaped.code_point != U'"' && escaped.code_point != U'\\') {
            std::string sequence = "\\";
            unicode::append_utf8(sequence, escaped.code_point);
            return Error { FormulaError::IllegalEscape { std::move(sequence) } };
        }
        // The cast is exact because both allowed code points are single ASCII bytes.
        text.push_back(static_cast<char>(escaped.code_point));
    }
    // Running out of text inside the literal, including a lone opening quote, reports an unmatched
    // quote.
    return Error { FormulaError::UnmatchedDoubleQuote {} };
}

// Maps the characters that may combine with a following partial in the second pass, such as > with
// = into >=; other characters give no value.
std::optional<PartialTokenKind> single_character_kind(char32_t c)
{
    switch (c) {
    case U'+':
        return PartialTokenKind::Plus;
    case U'-':
        return PartialTokenKind::Minus;
    case U'*':
        return PartialTokenKind::Star;
    case U'%':
        return PartialTokenKind::Percent;
    case U'^':
        return PartialTokenKind::Hat;
    case U'=':
        return PartialTokenKind::Eq;
    case U'!':
        return PartialTokenKind::ExclamationMark;
    case U'>':
        return PartialTokenKind::Gt;
    case U'<':
        return PartialTokenKind::Lt;
    case U'&':
        return PartialTokenKind::Ampersand;
    case U'|':
        return PartialTokenKind::VerticalBar;
    default:
        return std::nullopt;
    }
}

// Maps the characters that never combine with a neighbour, so they become a complete token
// straight away.
std::optional<TokenKind> finished_character_kind(char32_t c)
{
    switch (c) {
    case U'(':
        return TokenKind::LBrace;
    case U')':
        return TokenKind::RBrace;
    case U',':
        return TokenKind::Comma;
    case U';':
        return TokenKind::Semicolon;
    default:
        return std::nullopt;
    }
}

FormulaResult<Partials> first_pass(std::string_view formula)
{
    Partials partials;
    std::size_t offset = 0;
    while (offset < formula.size()) {
        auto decoded = unicode::decode_next(formula, offset);
        offset += decoded.length;
        char32_t c = decoded.code_point;

        if (c == U'"') {
            partials.push_back(HV_TRY(read_string_literal(formula, offset)));
            continue;
        }
        if (c == U'/') {
            // Checking the single byte at `offset` is enough because * and / are single bytes in
            // UTF-8.
            if (offset < formula.size() && formula[offset] == '*') {
                // The closing pair is searched after the opening one, so "/*/"
                // does not close itself.
                auto close = formula.find("*/", offset + 1);
                if (close == std::string_view::npos)
                    return Error { FormulaError::custom("unmatched inline comment") };
                offset = close + 2;
                continue;
            }
            if (offset < formula.size() && formula[offset] == '/') {
                auto line_end = formula.find('\n', offset + 1);
                // The newline is skipped along with the comment and adds no white space, so a
                // literal before the comment and one on the next line still merge; a comment
                // without a newline runs to the end of the text.
                offset = line_end == std::string_view::npos ? formula.size() : line_end + 1;
                continue;
            }
            partials.push_back(PartialToken::single(PartialTokenKind::Slash));
            continue;
        }
        if (auto kind = finished_character_kind(c)) {
            partials.push_back(PartialToken::finished(Token::simple(*kind)));
            continue;
        }
        if (auto kind = single_character_kind(c)) {
            partials.push_back(PartialToken::single(*kind));
            continue;
        }
        // Each white-space code point is its own partial; it ends a literal run and keeps
        // operators apart, so = = stays two assignments while == is one comparison.
        if (unicode::is_white_space(c)) {
            partials.push_back(PartialToken::single(PartialTokenKind::Whitespace));
            continue;
        }
        // Any other code point extends the previous partial if that is a literal, so 2x, $opt or
        // #fff each become one literal; a new run starts at the beginning or after any other
        // partial.
        if (partials.empty() || partials.back().kind != PartialTokenKind::Literal)
            partials.push_back(PartialToken::literal_run({}));
        unicode::append_utf8(partials.back().literal, c);
    }
    return partials;
}

// Gives the value of a digit in bases up to 36, with letters in either case; any other character
// yields 99, above every radix used here, so it always fails the check in read_integer.
int digit_value(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'Z')
        return c - 'A' + 10;
    return 99;
}

// Parses a whole literal as a signed 64-bit integer, or gives no value so the caller can try the
// other readings.
std::optional<std::int64_t> read_integer(std::string_view text)
{
    int radix = 10;
    // Only the lowercase prefixes 0x, 0b and 0o pick a radix; with any other second character the
    // literal stays decimal, so 007 reads as 7 and 0X1F fails on the X.
    if (text.size() >= 2 && text[0] == '0') {
        if (text[1] == 'x')
            radix = 16;
        else if (text[1] == 'b')
            radix = 2;
        else if (text[1] == 'o')
            radix = 8;
        if (radix != 10)
            text.remove_prefix(2);
    }
    // A bare prefix such as 0x leaves nothing to parse, so it is not a number.
    if (text.empty())
        return std::nullopt;
    // from_chars would accept a leading minus sign; a literal never holds one.
    for (char c : text) {
        if (digit_value(c) >= radix)
            return std::nullopt;
    }
    std::int64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, radix);
    // A value beyond the 64-bit range makes from_chars fail, so 9223372036854775808 gives no
    // integer and is left to the float reader.
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// Maps an arithmetic partial to its compound assignment; second_pass calls it only for the six
// arithmetic kinds and dereferences the result.
std::optional<TokenKind> assignment_kind(PartialTokenKind kind)
{
    switch (kind) {
    case PartialTokenKind::Plus:
        return TokenKind::PlusAssign;
    case PartialTokenKind::Minus:
        return TokenKind::MinusAssign;
    case PartialTokenKind::Star:
        return TokenKind::StarAssign;
    case PartialTokenKind::Slash:
        return TokenKind::SlashAssign;
    case PartialTokenKind::Percent:
        return TokenKind::PercentAssign;
    case PartialTokenKind::Hat:
        return TokenKind::HatAssign;
    default:
        return std::nullopt;
    }
}

// Maps an arithmetic partial to its lone operator token, used when no = follows directly.
std::optional<TokenKind> arithmetic_kind(PartialTokenKind kind)
{
    switch (kind) {
    case PartialTokenKind::Plus:
        return TokenKind::Plus;
    case PartialTokenKind::Minus:
        return TokenKind::Minus;
    case PartialTokenKind::Star:
        return TokenKind::Star;
    case PartialTokenKind::Slash:
        return TokenKind::Slash;
    case PartialTokenKind::Percent:
        return TokenKind::Percent;
    case PartialTokenKind::Hat:
        return TokenKind::Hat;
    default:
        return std::nullopt;
    }
}

// Consumes one, two or three partials per step, using the kinds of the next two partials as
// lookahead.
FormulaResult<std::vector<Token>> second_pass(Partials partials)
{
    std::vector<Token> tokens;
    tokens.reserve(partials.size());
    // Returns no value past the end, so lookahead near the end compares unequal to every kind.
    auto kind_at = [&](std::size_t index) -> std::optional<PartialTokenKind> {
        if (index < partials.size())
            return partials[index].kind;
        return std::nullopt;
    };

    std::size_t i = 0;
    while (i < partials.size()) {
        auto& current = partials[i];
        auto next = kind_at(i + 1);
        auto after = kind_at(i + 2);
        switch (current.kind) {
        // The finished token is moved out of the partial, which is not read again.
        case PartialTokenKind::Token:
            tokens.push_back(std::move(current.token));
            i += 1;
            break;
        case PartialTokenKind::Whitespace:
            i += 1;
            break;
        case PartialTokenKind::Plus:
        case PartialTokenKind::Minus:
        case PartialTokenKind::Star:
        case PartialTokenKind::Slash:
        case PartialTokenKind::Percent:
        case PartialTokenKind::Hat:
            // Only an = directly after the operator counts; white space between them is a partial
            // of its own, so + = stays two tokens.
            if (next == PartialTokenKind::Eq) {
                tokens.push_back(Token::simple(*assignment_kind(current.kind)));
                i += 2;
            } else {
                tokens.push_back(Token::simple(*arithmetic_kind(current.kind)));
                i += 1;
            }
            break;
        case PartialTokenKind::Eq:
        case PartialTokenKind::ExclamationMark:
        case PartialTokenKind::Gt:
        case PartialTokenKind::Lt: {
            // Kind starts as Assign only so that it is initialised; every branch of the inner
            // switch sets it.
            bool combined = next == PartialTokenKind::Eq;
            TokenKind kind = TokenKind::Assign;
            switch (current.kind) {
            case PartialTokenKind::Eq:
                kind = combined ? TokenKind::Eq : TokenKind::Assign;
                break;
            case PartialTokenKind::ExclamationMark:
                kind = combined ? TokenKind::Neq : TokenKind::Not;
                break;
            case PartialTokenKind::Gt:
                kind = combined ? TokenKind::Geq : TokenKind::Gt;
                break;
            default:
                kind = combined ? TokenKind::Leq : TokenKind::Lt;
                break;
            }
            tokens.push_back(Token::simple(kind));
            // === reads as == followed by =, because the pair is consumed before the third
            // character is looked at.
            i += combined ? 2 : 1;
            break;
        }
        case PartialTokenKind::Ampersand:
        case PartialTokenKind::VerticalBar: {
            bool is_and = current.kind == PartialTokenKind::Ampersand;
            // & and | exist only doubled. A lone one at the end reports that nothing follows, and
            // any other follower, white space included, is named in the error.
            if (!next)
                return Error { FormulaError::DanglingPartialToken { current, std::nullopt } };
            if (*next != current.kind)
                return Error { FormulaError::DanglingPartialToken { current, partials[i + 1] } };
            // A third = after the doubled pair makes the compound form; &&&&= reads as && and then
            // a fresh check of the next pair gives &&=.
            if (after == PartialTokenKind::Eq) {
                tokens.push_back(Token::simple(is_and ? TokenKind::AndAssign : TokenKind::OrAssign));
                i += 3;
            } else {
                tokens.push_back(Token::simple(is_and ? TokenKind::And : TokenKind::Or));
                i += 2;
            }
            break;
        }
        case PartialTokenKind::Literal: {
            const auto& text = current.literal;
            // The integer reading comes first, so digits that fit in 64 bits stay integers; only
            // literals that fail it reach the float reader, and then the exact words true and
            // false.
            if (auto integer = read_integer(text)) {
                tokens.push_back(Token::int_number(*integer));
                i += 1;
            } else if (auto number = read_float_text(text)) {
                tokens.push_back(Token::float_number(*number));
                i += 1;
            } else if (text == "true" || text == "false") {
                tokens.push_back(Token::boolean(text == "true"));
                i += 1;
            } else if (after && (next == PartialTokenKind::Plus || next == PartialTokenKind::Minus)) {
                // The sign of an exponent is a partial token of its own: 2.5e - 3.
                auto joined = text + display_partial_token(partials[i + 1]) + display_partial_token(partials[i + 2]);
                // The literal is joined only if it reads as a float together with the sign and the
                // partial after it: 2.5e, - and 3 give 0.0025. With 2.5e- 3 the white space is
                // joined in and the reading fails, so the literal becomes an identifier and the
                // rest is read as usual.
                if (auto joined_number = read_float_text(joined)) {
                    tokens.push_back(Token::float_number(*joined_number));
                    i += 3;
                } else {
                    tokens.push_back(Token::identifier(text));
                    i += 1;
                }
            } else {
                tokens.push_back(Token::identifier(text));
                i += 1;
            }
            break;
        }
        }
    }
    return tokens;
}

}

// The second pass runs only when the first succeeds, so a first-pass error is returned even if a
// later partial would also fail.
FormulaResult<std::vector<Token>> tokenize_formula(std::string_view formula)
{
    auto partials = HV_TRY(first_pass(formula));
    return second_pass(std::move(partials));
}

}
