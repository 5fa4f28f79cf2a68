/*
 * Checks tokenize_formula through a compact text form of its tokens. Each case gives a formula and
 * the expected description, or the error message prefixed with error:. The cases cover operator
 * joining, literal classification, comments and white space, string literals, error messages, and
 * equality of partial tokens.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "formula/src/token/tokenize.h"
#include "formula/src/value/value.h"

namespace horavanta::formula {
namespace {

// Writes tokens compactly: payload tokens as "Int:31", "Float:0.0025",
// "Id:ab", "Str:\"a\"", "Bool:true"; the others as their text.
std::string describe(const std::vector<Token>& tokens)
{
    // Tokens are separated by single spaces, so an empty token list gives an empty string.
    std::string out;
    for (const auto& token : tokens) {
        if (!out.empty())
            out.push_back(' ');
        switch (token.kind) {
        case TokenKind::Int:
            out += "Int:" + display_token(token);
            break;
        case TokenKind::Float:
            out += "Float:" + display_token(token);
            break;
        case TokenKind::Identifier:
            out += "Id:" + display_token(token);
            break;
        case TokenKind::String:
            out += "Str:" + display_token(token);
            break;
        case TokenKind::Boolean:
            out += "Bool:" + display_token(token);
            break;
        default:
            out += display_token(token);
            break;
        }
    }
    return out;
}

// Folds success and failure into one string, so each case is checked with a single EXPECT_EQ.
std::string tokenize_text(std::string_view formula)
{
    auto tokens = tokenize_formula(formula);
    if (tokens.is_error())
        return "error: " + tokens.error().message();
    return describe(*tokens);
}

struct Case {
    const char* formula;
    const char* expected;
};

// Spaces keep operator characters apart while touching characters pair from left to right: === is
// == then =, and 1+-2 gives + followed by a separate -.
TEST(Tokenizer, OperatorsCombineOnlyWhenTouching)
{
    const Case cases[] = {
        { "1 + 2", "Int:1 + Int:2" },
        { "1+-2", "Int:1 + - Int:2" },
        { "+ - * / % ^", "+ - * / % ^" },
        { "== != > < >= <= && || !", "== != > < >= <= && || !" },
        { "= += -= *= /= %= ^= &&= ||=", "= += -= *= /= %= ^= &&= ||=" },
        { "( ) , ;", "( ) , ;" },
        { "= =", "= =" },
        { "===", "== =" },
        { "!==", "!= =" },
        { "<== >==", "<= = >= =" },
        { "&&&&=", "&& &&=" },
        { "a && = b", "Id:a && = Id:b" },
        { "x+=1", "Id:x += Int:1" },
        { "f(a,b);c", "Id:f ( Id:a , Id:b ) ; Id:c" },
    };
    // The formula is streamed into the failure message to show which case failed.
    for (const auto& c : cases)
        EXPECT_EQ(tokenize_text(c.formula), c.expected) << c.formula;
}

// Covers radix prefixes, 64-bit overflow, float forms, exponent-sign joining, inf, Infinity and
// NaN, exact-case booleans and the identifier fallback.
TEST(Tokenizer, LiteralsBecomeNumbersBooleansOrIdentifiers)
{
    // Integers that overflow 64 bits fall back to a float in decimal but stay identifiers in hex,
    // which the float reader refuses; an exponent sign joins only when nothing separates it from
    // the literals on both sides.
    const Case cases[] = {
        { "0x1F 0b101 0o17 007", "Int:31 Int:5 Int:15 Int:7" },
        { "0xff 0xFF", "Int:255 Int:255" },
        { "0X1F 0x 0b 0b2", "Id:0X1F Id:0x Id:0b Id:0b2" },
        { "9223372036854775807", "Int:9223372036854775807" },
        { "9223372036854775808", "Float:9223372036854776000" },
        { "0x8000000000000000", "Id:0x8000000000000000" },
        { "1e3 1.0 5. .5", "Float:1000 Float:1 Float:5 Float:0.5" },
        { "2.5e-3", "Float:0.0025" },
        { "1e+6", "Float:1000000" },
        { "2.5e- 3", "Id:2.5e - Int:3" },
        { "e-1", "Id:e - Int:1" },
        { "1e-x", "Id:1e - Id:x" },
        // Joining needs two partial tokens after the literal.
        { "1e-", "Id:1e -" },
        { "1e999", "Float:inf" },
        { "1e-400", "Float:0" },
        { "0.000e999999999999999999", "Float:0" },
        { "inf Infinity", "Float:inf Float:inf" },
        { "true false True", "Bool:true Bool:false Id:True" },
        { "math::sin 2x $opt #fff [a] {b} 'q'", "Id:math::sin Id:2x Id:$opt Id:#fff Id:[a] Id:{b} Id:'q'" },
        { "h\xc3\xa9ure", "Id:h\xc3\xa9ure" },
        { "a\xffz", "Id:a\xef\xbf\xbdz" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(tokenize_text(c.formula), c.expected) << c.formula;

    // NaN is checked on the token itself with std::isnan rather than through its text.
    auto nan = tokenize_formula("NaN");
    ASSERT_TRUE(nan.has_value());
    ASSERT_EQ(nan->size(), 1u);
    EXPECT_EQ(nan->front().kind, TokenKind::Float);
    EXPECT_TRUE(std::isnan(nan->front().float_value));
}

TEST(Tokenizer, WhiteSpaceAndCommentsLeaveNoToken)
{
    // Comments and white space leave no token, but a comment still joins the literals on its sides
    // while white space splits them; multi-byte white-space characters split like a space, and the
    // control byte 0x01 stays inside the literal.
    const Case cases[] = {
        { "", "" },
        { " \t\r\n", "" },
        { "/* c */ // line", "" },
        { "1/*c*/2", "Int:12" },
        { "a// note\nb", "Id:ab" },
        { "a /* x */ b", "Id:a Id:b" },
        { "a // to the end", "Id:a" },
        { "1 /**/ / 2", "Int:1 / Int:2" },
        { "a\xc2\xa0" "b\xe3\x80\x80" "c\xc2\x85" "d", "Id:a Id:b Id:c Id:d" },
        { "a\x01" "b", "Id:a\x01" "b" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(tokenize_text(c.formula), c.expected) << c.formula;
}

TEST(Tokenizer, StringLiterals)
{
    const Case cases[] = {
        { R"("a b")", R"(Str:"a b")" },
        { R"("say \"hi\"")", R"(Str:"say \"hi\"")" },
        { R"("back\\slash")", R"(Str:"back\\slash")" },
        { "\"line\nbreak\"", R"(Str:"line\nbreak")" },
        { R"("" + "")", R"(Str:"" + Str:"")" },
        { R"("/* not a comment */")", R"(Str:"/* not a comment */")" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(tokenize_text(c.formula), c.expected) << c.formula;
}

TEST(Tokenizer, Errors)
{
    // Error messages are compared whole, including the quoted partial that follows a lone & or |.
    const Case cases[] = {
        { R"("open)", "error: Found an unmatched double quote '\"'" },
        { "\"", "error: Found an unmatched double quote '\"'" },
        { R"("a\n")", R"(error: Illegal escape sequence: \n)" },
        { R"("a\)", R"(error: Illegal escape sequence: \)" },
        { "\"\\\xc3\xa9\"", "error: Illegal escape sequence: \\\xc3\xa9" },
        { "1 /* open", "error: Error: unmatched inline comment" },
        { "/*/", "error: Error: unmatched inline comment" },
        { "a & b", "error: Found a partial token '&' that should not be followed by ' '." },
        { "a &b", "error: Found a partial token '&' that should not be followed by 'b'." },
        { "a &", "error: Found a partial token '&' that should be followed by another partial token." },
        { "a |= b", "error: Found a partial token '|' that should not be followed by '='." },
        { "a &(", "error: Found a partial token '&' that should not be followed by '('." },
        // The first pass runs over the whole text first, so its error wins.
        { R"(a & "open)", "error: Found an unmatched double quote '\"'" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(tokenize_text(c.formula), c.expected) << c.formula;
}

TEST(PartialTokens, EqualByKindAndPayload)
{
    // Partial tokens compare equal only when both kind and payload match; a finished token and a
    // single partial never do.
    struct Case {
        PartialToken left;
        PartialToken right;
        bool equal;
    };
    const Case cases[] = {
        { PartialToken::literal_run("a"), PartialToken::literal_run("a"), true },
        { PartialToken::literal_run("a"), PartialToken::literal_run("b"), false },
        { PartialToken::single(PartialTokenKind::Eq), PartialToken::single(PartialTokenKind::Eq), true },
        { PartialToken::single(PartialTokenKind::Eq), PartialToken::single(PartialTokenKind::Whitespace), false },
        { PartialToken::finished(Token::string("x")), PartialToken::finished(Token::string("x")), true },
        { PartialToken::finished(Token::string("x")), PartialToken::finished(Token::identifier("x")), false },
        { PartialToken::finished(Token::simple(TokenKind::Comma)), PartialToken::single(PartialTokenKind::Plus), false },
    };
    // Both sides are printed when a case fails.
    for (const auto& c : cases)
        EXPECT_EQ(c.left == c.right, c.equal)
            << display_partial_token(c.left) << " vs " << display_partial_token(c.right);
}

}
}
