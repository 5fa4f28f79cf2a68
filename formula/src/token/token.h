#pragma once

// Tokens of the formula language and the partial tokens of the tokenizer's
// first pass.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace horavanta::formula {

// Token kinds; the order matters to the tree builder (17 to 25 are the
// assignment tokens).
enum class TokenKind : std::uint8_t {
    Plus,
    Minus,
    Star,
    Slash,
    Percent,
    Hat,
    Eq,
    Neq,
    Gt,
    Lt,
    Geq,
    Leq,
    And,
    Or,
    Not,
    LBrace,
    RBrace,
    Assign,
    PlusAssign,
    MinusAssign,
    StarAssign,
    SlashAssign,
    PercentAssign,
    HatAssign,
    AndAssign,
    OrAssign,
    Comma,
    Semicolon,
    Identifier,
    Float,
    Int,
    Boolean,
    String,
};

// A token; only the payload field of its kind is meaningful.
struct Token {
    TokenKind kind { TokenKind::Plus };
    std::string text;              // Identifier and String
    double float_value { 0.0 };    // Float
    std::int64_t int_value { 0 };  // Int
    bool boolean_value { false };  // Boolean

    // A token of a kind without payload, or of a payload kind with its value.
    [[nodiscard]] static Token simple(TokenKind kind) { return Token { kind, {}, 0.0, 0, false }; }
    [[nodiscard]] static Token identifier(std::string text) { return Token { TokenKind::Identifier, std::move(text), 0.0, 0, false }; }
    [[nodiscard]] static Token string(std::string text) { return Token { TokenKind::String, std::move(text), 0.0, 0, false }; }
    [[nodiscard]] static Token float_number(double value) { return Token { TokenKind::Float, {}, value, 0, false }; }
    [[nodiscard]] static Token int_number(std::int64_t value) { return Token { TokenKind::Int, {}, 0.0, value, false }; }
    [[nodiscard]] static Token boolean(bool value) { return Token { TokenKind::Boolean, {}, 0.0, 0, value }; }

    // Same kind and equal payload (Floats by ==, so a NaN token equals nothing).
    bool operator==(const Token& other) const;
};

// Returns the token as it is written: "+", "&&=", an identifier's text, a
// float's display form, a string in diagnostic text form.
[[nodiscard]] std::string display_token(const Token& token);

// Partial token kinds, in order: a finished token, a literal run, then the 13
// single characters.
enum class PartialTokenKind : std::uint8_t {
    Token,
    Literal,
    Plus,
    Minus,
    Star,
    Slash,
    Percent,
    Hat,
    Whitespace,
    Eq,
    ExclamationMark,
    Gt,
    Lt,
    Ampersand,
    VerticalBar,
};

struct PartialToken {
    PartialTokenKind kind { PartialTokenKind::Whitespace };
    Token token;         // when kind is Token
    std::string literal; // when kind is Literal

    // A finished token, a literal run, or one of the single-character kinds.
    [[nodiscard]] static PartialToken finished(Token token) { return PartialToken { PartialTokenKind::Token, std::move(token), {} }; }
    [[nodiscard]] static PartialToken literal_run(std::string text) { return PartialToken { PartialTokenKind::Literal, Token {}, std::move(text) }; }
    [[nodiscard]] static PartialToken single(PartialTokenKind kind) { return PartialToken { kind, Token {}, {} }; }

    // Same kind and, for a literal or a finished token, equal payload.
    bool operator==(const PartialToken& other) const;
};

// Returns the partial token as it is written: its token's display form, a
// literal's text, its character, or one blank for white space.
[[nodiscard]] std::string display_partial_token(const PartialToken& partial);

}
