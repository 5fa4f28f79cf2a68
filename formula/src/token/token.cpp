/*
 * Compares tokens and partial tokens by kind and by the payload field that kind uses, and turns
 * each back into its written text. Equality ignores payload fields the kind does not use, so two
 * Plus tokens are equal whatever their unused fields hold. display_token writes operators in their
 * source spelling and passes Floats and Strings to display_float and debug_text.
 * display_partial_token reuses display_token for finished tokens.
 */
#include "formula/src/token/token.h"

#include "formula/src/value/value.h"

namespace horavanta::formula {

bool Token::operator==(const Token& other) const
{
    if (kind != other.kind)
        return false;
    switch (kind) {
    case TokenKind::Identifier:
    case TokenKind::String:
        return text == other.text;
    case TokenKind::Float:
        // With ==, a Float token of 0.0 equals one of -0.0.
        return float_value == other.float_value;
    case TokenKind::Int:
        return int_value == other.int_value;
    case TokenKind::Boolean:
        return boolean_value == other.boolean_value;
    // Every remaining kind carries no payload, so a matching kind is enough.
    default:
        return true;
    }
}

std::string display_token(const Token& token)
{
    switch (token.kind) {
    case TokenKind::Plus:
        return "+";
    case TokenKind::Minus:
        return "-";
    case TokenKind::Star:
        return "*";
    case TokenKind::Slash:
        return "/";
    case TokenKind::Percent:
        return "%";
    case TokenKind::Hat:
        return "^";
    case TokenKind::Eq:
        return "==";
    case TokenKind::Neq:
        return "!=";
    case TokenKind::Gt:
        return ">";
    case TokenKind::Lt:
        return "<";
    case TokenKind::Geq:
        return ">=";
    case TokenKind::Leq:
        return "<=";
    case TokenKind::And:
        return "&&";
    case TokenKind::Or:
        return "||";
    case TokenKind::Not:
        return "!";
    case TokenKind::LBrace:
        // The brace kinds display as parentheses.
        return "(";
    case TokenKind::RBrace:
        return ")";
    case TokenKind::Assign:
        return "=";
    case TokenKind::PlusAssign:
        return "+=";
    case TokenKind::MinusAssign:
        return "-=";
    case TokenKind::StarAssign:
        return "*=";
    case TokenKind::SlashAssign:
        return "/=";
    case TokenKind::PercentAssign:
        return "%=";
    case TokenKind::HatAssign:
        return "^=";
    case TokenKind::AndAssign:
        return "&&=";
    case TokenKind::OrAssign:
        return "||=";
    case TokenKind::Comma:
        return ",";
    case TokenKind::Semicolon:
        return ";";
    case TokenKind::Identifier:
        // An identifier prints its raw text, while a String goes through debug_text, so a String
        // "a" and an identifier a display differently.
        return token.text;
    case TokenKind::Float:
        return display_float(token.float_value);
    case TokenKind::Int:
        // An Int prints in plain decimal, so 42 gives "42".
        return std::to_string(token.int_value);
    case TokenKind::Boolean:
        return token.boolean_value ? "true" : "false";
    case TokenKind::String:
        return debug_text(token.text);
    }
    // Every enumerator has a case, so this runs only for a value outside the enumeration and gives
    // an empty string.
    return {};
}

bool PartialToken::operator==(const PartialToken& other) const
{
    if (kind != other.kind)
        return false;
    if (kind == PartialTokenKind::Token)
        return token == other.token;
    if (kind == PartialTokenKind::Literal)
        return literal == other.literal;
    // Single-character kinds carry no payload, so a matching kind is enough.
    return true;
}

std::string display_partial_token(const PartialToken& partial)
{
    switch (partial.kind) {
    case PartialTokenKind::Token:
        return display_token(partial.token);
    case PartialTokenKind::Literal:
        return partial.literal;
    case PartialTokenKind::Plus:
        return "+";
    case PartialTokenKind::Minus:
        return "-";
    case PartialTokenKind::Star:
        return "*";
    case PartialTokenKind::Slash:
        return "/";
    case PartialTokenKind::Percent:
        return "%";
    case PartialTokenKind::Hat:
        return "^";
    case PartialTokenKind::Whitespace:
        // White space displays as one blank, whatever character it came from.
        return " ";
    case PartialTokenKind::Eq:
        // The single-character Eq is one "=", unlike TokenKind::Eq, which displays "==".
        return "=";
    case PartialTokenKind::ExclamationMark:
        return "!";
    case PartialTokenKind::Gt:
        return ">";
    case PartialTokenKind::Lt:
        return "<";
    case PartialTokenKind::Ampersand:
        return "&";
    case PartialTokenKind::VerticalBar:
        return "|";
    }
    // This is reached only for a value outside the enumeration, and gives an empty string.
    return {};
}

}
