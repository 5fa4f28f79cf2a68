/*
 * Tests check_drawing's refusals against their exact messages, feeding each case through drawing()
 * and refusal(). They also test that declared_size and read_view_box_text agree with the size that
 * Document::parse gives. Most tests are tables of content and expected message, where an empty
 * message means the drawing is accepted. A few render through Document and Pixmap to show that the
 * largest accepted drawings still draw. The root size chosen for each table decides which font
 * bound applies: a huge drawing leaves only max_font_size, while a 100 x 50 one lets
 * max_font_size_to_side bite.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <utility>

#include <fmt/format.h>

#include "platform/svg/checks.h"
#include "platform/svg/fonts.h"
#include "platform/svg/svg.h"
#include "platform/xml/xml.h"

namespace horavanta::platform::svg {
namespace {

// Declares the xlink namespace as well, so that the cases written with xlink:href parse.
std::string drawing(std::string_view root_attributes, std::string_view content)
{
    return fmt::format("<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' {}>{}</svg>",
        root_attributes, content);
}

// check_drawing's message, or "" when it accepts the text.
std::string refusal(const std::string& text)
{
    // When the text is not XML, the test fails here and "no XML" comes back. That string matches
    // no expected message, so a broken case never passes as accepted.
    auto document = xml::Document::parse(text);
    EXPECT_TRUE(document.has_value()) << document.error();
    if (!document.has_value())
        return "no XML";
    const Status<> checked = check_drawing(*document);
    return checked.is_error() ? checked.error() : "";
}

std::string too_large_to_lay_out(std::string_view element, std::string_view size)
{
    // 32768 is max_font_size.
    return fmt::format("the font size of {} is {}, and text can be laid out at sizes up to 32768", element, size);
}

// librsvg aborts the process on the larger of these sizes; a drawing large
// enough for them leaves only the bound in the text's own units.
TEST(Checks, FontSizesPastWhatTextIsLaidOutAtAreRefusedFromTheFile)
{
    // At 8,000,000 pixels a side, the bound at the drawing's size is 16,000,000, above every size
    // in these cases, so each refusal here comes from max_font_size.
    const std::string large = "width='8000000' height='8000000'";
    struct Case {
        std::string content;
        std::string refusal; // empty: accepted
    };
    const std::string text = "<text id='t' x='1' y='50' {}>Hello</text>";
    // Worked sizes. 400in is 400 x 96 = 38400 pixels, and 1e4mm is 1e4 x 96 / 25.4. 1e38 fits
    // librsvg's 32-bit range, while 1e39 does not and falls back to the default 12. Relative
    // sizes: 30em and 3000% of 1e5 both give 3e6, and 2e5's nesting gives 1e5 x 20 x 2 = 4e6,
    // while larger of 3e4 gives 45000. A used text at 2em of the <use>'s 3e4 is 60000. Through
    // <use href='#g'>, the group's own 1e4 wins over the outer 3e4, so 2em gives 2e4 and is
    // accepted.
    const Case cases[] = {
        { fmt::format(fmt::runtime(text), "font-size='100'"), "" },
        { fmt::format(fmt::runtime(text), "font-size='32768'"), "" },
        { fmt::format(fmt::runtime(text), "font-size='32769'"), too_large_to_lay_out("<text id=\"t\">", "32769") },
        { fmt::format(fmt::runtime(text), "font-size='3e6'"), too_large_to_lay_out("<text id=\"t\">", "3000000") },
        { fmt::format(fmt::runtime(text), "font-size='1e38'"), too_large_to_lay_out("<text id=\"t\">", "1e+38") },
        // What librsvg ignores leaves the default size.
        { fmt::format(fmt::runtime(text), "font-size='1e39'"), "" },
        { fmt::format(fmt::runtime(text), "font-size='-3e6'"), "" },
        { fmt::format(fmt::runtime(text), "font-size='3e6rem'"), "" },
        { fmt::format(fmt::runtime(text), "font-size='400in'"), too_large_to_lay_out("<text id=\"t\">", "38400") },
        { fmt::format(fmt::runtime(text), "font-size='1e4mm'"), "the font size of <text id=\"t\"> is 37795.27559055118, "
                                                                 "and text can be laid out at sizes up to 32768" },
        { fmt::format(fmt::runtime(text), "style='font-size: 3e6px'"), too_large_to_lay_out("<text id=\"t\">", "3000000") },
        { fmt::format(fmt::runtime(text), "style='font: italic 700 3e6px/1 serif'"),
            too_large_to_lay_out("<text id=\"t\">", "3000000") },
        // The later declaration of a block wins; an important one wins over it.
        { fmt::format(fmt::runtime(text), "style='font-size: 3e6px; font-size: 10px'"), "" },
        { fmt::format(fmt::runtime(text), "style='font-size: 3e6px !important; font-size: 10px'"),
            too_large_to_lay_out("<text id=\"t\">", "3000000") },
        { fmt::format(fmt::runtime(text), "font-size='3e6' style='font-size: 10px'"), "" },
        { "<style>text { font-size: 3e6px }</style>" + fmt::format(fmt::runtime(text), ""),
            too_large_to_lay_out("<text id=\"t\">", "3000000") },
        { "<style>.big { font-size: 3e6px }</style>" + fmt::format(fmt::runtime(text), "class='small big'"),
            too_large_to_lay_out("<text id=\"t\">", "3000000") },
        { "<style>.big { font-size: 3e6px }</style>" + fmt::format(fmt::runtime(text), "class='small'"), "" },
        // A rule whose match is not known here counts as if it applied.
        { "<style>g &gt; .big { font-size: 3e6px }</style>" + fmt::format(fmt::runtime(text), "class='big'"),
            too_large_to_lay_out("<text id=\"t\">", "3000000") },
        { "<style>@media screen { text { font-size: 3e6px } }</style>" + fmt::format(fmt::runtime(text), ""),
            too_large_to_lay_out("<text id=\"t\">", "3000000") },
        // A style attribute wins over a sheet unless the sheet's is important.
        { "<style>text { font-size: 3e6px }</style>" + fmt::format(fmt::runtime(text), "style='font-size: 9px'"), "" },
        { "<style>text { font-size: 3e6px !important }</style>" + fmt::format(fmt::runtime(text), "style='font-size: 9px'"),
            too_large_to_lay_out("<text id=\"t\">", "3000000") },
        // Sizes relative to a parent's.
        { "<g font-size='1e5'>" + fmt::format(fmt::runtime(text), "font-size='30em'") + "</g>",
            too_large_to_lay_out("<text id=\"t\">", "3000000") },
        { "<g font-size='1e5'>" + fmt::format(fmt::runtime(text), "font-size='3000%'") + "</g>",
            too_large_to_lay_out("<text id=\"t\">", "3000000") },
        { "<g font-size='2e4'><g font-size='2'>" + fmt::format(fmt::runtime(text), "") + "</g></g>", "" },
        { "<g font-size='3e4'><g font-size='larger'>" + fmt::format(fmt::runtime(text), "") + "</g></g>",
            too_large_to_lay_out("<text id=\"t\">", "45000") },
        { "<g font-size='1e5'><g font-size='20em'><text x='1' y='50' font-size='2em'>Hi</text></g></g>",
            too_large_to_lay_out("<text> number 1", "4000000") },
        { "<text x='1' y='50'><tspan font-size='3e6'>Hi</tspan></text>",
            too_large_to_lay_out("<tspan> number 1", "3000000") },
        { "<defs><path id='p' d='M0 50 H100'/></defs><text><textPath xlink:href='#p' font-size='3e6'>Hi</textPath></text>",
            too_large_to_lay_out("<textPath> number 1", "3000000") },
        // A used text takes its size from the <use>.
        { "<defs><text id='u' x='1' y='50' font-size='2em'>Hi</text></defs><use href='#u' font-size='3e4'/>",
            too_large_to_lay_out("<text id=\"u\">", "60000") },
        { "<defs><text id='u' x='1' y='50' font-size='2em'>Hi</text></defs><g id='g' font-size='1e4'><use href='#u'/></g>"
          "<use href='#g' font-size='3e4'/>",
            "" },
        // Text that is not laid out, and text in parts librsvg is not given.
        { "<text x='1' y='50' font-size='3e6'></text>", "" },
        { "<metadata><text x='1' y='50' font-size='3e6'>Hi</text></metadata>", "" },
    };
    // Each case is checked inside the same 8,000,000-pixel root.
    for (const Case& c : cases)
        EXPECT_EQ(refusal(drawing(large, c.content)), c.refusal) << c.content;
}

// librsvg applies the sheets that <style> imports and <?xml-stylesheet?>
// links from data: URLs of the type text/css, also inside one another.
TEST(Checks, FontSizesOfStyleSheetsLoadedFromDataUrlsAreChecked)
{
    // 3,000,000 pixels is past max_font_size, so every loaded sheet that reaches the text is
    // refused.
    const std::string rule = "text{font-size:3000000px}";
    const std::string url = "data:text/css," + rule;
    const std::string refused = too_large_to_lay_out("<text> number 1", "3000000");
    const std::string text = "<text x='1' y='50'>Hi</text>";
    struct Case {
        std::string before_root;
        std::string content;
        std::string refusal;
    };
    // The refused cases write the same sheet as a quoted, unquoted or bare string URL, in base64,
    // percent-escaped with an upper-case type, after another rule with a media list, and imported
    // from inside an imported sheet. A processing instruction is read before the root or inside
    // it, and a character reference is resolved by XML before the sheet is read. The accepted ones
    // load nothing, or load a harmless size.
    const Case cases[] = {
        { "", "<style>@import url(\"" + url + "\");</style>" + text, refused },
        { "", "<style>@import url(" + url + ");</style>" + text, refused },
        { "", "<style>@import '" + url + "';</style>" + text, refused },
        { "", "<style>@import url('data:text/css;base64,dGV4dHtmb250LXNpemU6MzAwMDAwMHB4fQ==')</style>" + text, refused },
        { "", "<style>@import url('data:TEXT/CSS;charset=utf-8,text%7Bfont-size:3000000px%7D')</style>" + text, refused },
        { "", "<style>rect{fill:red} @import url(\"" + url + "\") screen;</style>" + text, refused },
        { "", "<style>@import url(\"data:text/css,@import url('" + url + "');\");</style>" + text, refused },
        { "<?xml-stylesheet type='text/css' href='" + url + "'?>", text, refused },
        { "", "<?xml-stylesheet type='text/css' href='" + url + "'?>" + text, refused },
        { "<?xml-stylesheet type='text/css' href='data:text/css,text{font-size:3&#48;00000px}'?>", text, refused },
        { "<?xml-stylesheet type='text/css' href=\"data:text/css,@import '" + url + "';\"?>", text, refused },
        { "", "<image width='10' height='10' href='data:image/svg+xml,%3Csvg xmlns=%22http://www.w3.org/2000/svg%22%3E"
              "%3Cstyle%3E@import url(" + url + ");%3C/style%3E%3Ctext%3EHi%3C/text%3E%3C/svg%3E'/>",
            "the drawing embedded in the <image> at line 1: " + refused },
        // Sheets of no other URL or type are loaded.
        { "", "<style>@import url(\"other.css\");</style>" + text, "" },
        { "", "<style>@import url(\"data:text/plain," + rule + "\");</style>" + text, "" },
        { "<?xml-stylesheet type='text/css' href='other.css'?>", text, "" },
        { "<?xml-stylesheet type='text/css' href='data:text/css,text{font-size:30px}'?>", text, "" },
    };
    // The processing instruction of a case goes before the root element when before_root holds it.
    for (const Case& c : cases)
        EXPECT_EQ(refusal(c.before_root + drawing("width='8000000' height='8000000'", c.content)), c.refusal)
            << c.before_root << c.content;
}

// Each block is read once however many selectors share it: a sheet of
// 20,000 selectors sharing 20,000 declarations is checked in little memory.
TEST(Checks, ASelectorListSharesItsBlock)
{
    // Builds one rule of 20,000 selectors sharing one block of 20,000 declarations, with `last`
    // appended as the block's final declaration.
    const auto sheet = [](std::string_view selector, std::string_view declaration, std::string_view last) {
        std::string text = "<style>";
        for (int count = 0; count < 20'000; ++count)
            text += fmt::format("{}{}", count == 0 ? "" : ",", selector);
        text += "{";
        for (int count = 0; count < 20'000; ++count)
            text += declaration;
        // `last` comes after every other declaration, so it is the one that wins.
        return text + std::string(last) + "}</style><text x='1' y='50'>Hi</text>";
    };
    struct Case {
        std::string content;
        std::string refusal;
    };
    // A selector that matches no element and a class that no element has are accepted. A last
    // declaration of 3e6px overrides the 20,000 of 1px before it.
    const Case cases[] = {
        { sheet("a", "x:1;", ""), "" },
        { sheet("text", "font-size:1px;", ""), "" },
        { sheet("text", "font-size:1px;", "font-size:3e6px"), too_large_to_lay_out("<text> number 1", "3000000") },
        { sheet(".c", "fill:url(#p);", ""), "" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(refusal(drawing("width='8000000' height='8000000'", c.content)), c.refusal) << c.content.substr(0, 40);
}

// `count` rules of a class each and a text of each class.
std::string many_classes(int count)
{
    // Each text of class cN gets its own 1px rule, so no two texts are alike to the rules.
    std::string sheet = "<style>";
    std::string texts;
    for (int at = 0; at < count; ++at) {
        sheet += fmt::format(".c{} {{ font-size: 1px }}", at);
        texts += fmt::format("<text class='c{}'>a</text>", at);
    }
    return sheet + "</style>" + texts;
}

// Elements that rules cannot tell apart share what the rules give them;
// those they can are told apart.
TEST(Checks, RulesApplyToEachElementTheyMatch)
{
    const std::string big = "{ font-size: 3e6px }";
    struct Case {
        std::string content;
        std::string refusal;
    };
    // The first cases name the one text that the rule matches by its place. With a duplicated id
    // the message still names the element by that id. A class on the enclosing <g> reaches the
    // text through inheritance. In the last case the later 3e6px rule for .c7999 wins over its
    // earlier 1px rule, and the refusal names text number 8000, the one of that class.
    const Case cases[] = {
        { "<style>text[lang='x'] " + big + "</style><text>Hi</text><text lang='x'>Hi</text>",
            too_large_to_lay_out("<text> number 2", "3000000") },
        { "<style>text[lang='x'] " + big + "</style><text lang='x'>Hi</text><text lang='y'>Hi</text>",
            too_large_to_lay_out("<text> number 1", "3000000") },
        { "<style>text[lang='x'] " + big + "</style><text lang='y'>Hi</text><text>Hi</text>", "" },
        { "<style>#b.c " + big + "</style><text id='b'>Hi</text><text id='b' class='c'>Hi</text>",
            too_large_to_lay_out("<text id=\"b\">", "3000000") },
        { "<style>#b.c " + big + "</style><text id='b'>Hi</text><text id='b' class='d'>Hi</text>", "" },
        { "<style>.c " + big + "</style><g><text>Hi</text></g><g class='c'><text>Hi</text></g>",
            too_large_to_lay_out("<text> number 2", "3000000") },
        // Past what is kept for elements alike, each is matched on its own.
        { many_classes(8000) + "<style>.c7999 " + big + "</style>", too_large_to_lay_out("<text> number 8000", "3000000") },
    };
    // Each case is checked inside an 8,000,000-pixel root, so only max_font_size can refuse it.
    for (const Case& c : cases)
        EXPECT_EQ(refusal(drawing("width='8000000' height='8000000'", c.content)), c.refusal) << c.content;
}

// At the drawing's own size a text may be twice as large as the drawing's
// longer side: 16,384 pixels in a window of 8192.
TEST(Checks, FontSizesAreBoundAtTheScaleTheDrawingIsDrawnAt)
{
    // The drawing is always 100 x 50 here, so the bound is 2 x 100 = 200 pixels.
    const auto too_large = [](std::string_view element, std::string_view size) {
        return fmt::format(
            "the font size of {} is {} pixels in a drawing of 100 x 50 pixels, more than 2 times its longer side",
            element, size);
    };
    struct Case {
        std::string root;
        std::string content;
        std::string refusal;
    };
    const std::string size = "width='100' height='50'";
    // Worked scales. 201 > 200 is refused, scale(1000) x 0.5 = 500, and scale(0.01) x 20000 = 200
    // passes. matrix(30) with a rotation gives 30 x 7 = 210, since a rotation does not stretch.
    // skewX(89.99) stretches by about 5729.58, so 0.03 gives about 172 and passes while 1 is
    // refused. The touching numbers give scale(100.0, .5) and scale(10, 30), so the larger factor
    // times 3 or 10 is 300. A 1 x 0.5 view box in 100 x 50 pixels scales by 100, and a 1 x 1
    // symbol used at 300 x 300 scales by 300.
    const Case cases[] = {
        { size, "<text x='0' y='40' font-size='200'>Hi</text>", "" },
        { size, "<text x='0' y='40' font-size='201'>Hi</text>", too_large("<text> number 1", "201") },
        { size, "<g transform='translate(5 5) scale(1000)'><text y='1' font-size='0.5'>Hi</text></g>",
            too_large("<text> number 1", "500") },
        { size, "<g transform='scale(0.01)'><text y='1' font-size='20000'>Hi</text></g>", "" },
        { size, "<g transform='matrix(30 0 0 30 0 0)'><g transform='rotate(45)'><text font-size='7'>Hi</text></g></g>",
            too_large("<text> number 1", "210") },
        { size, "<g transform='skewX(89.99)'><text font-size='0.03'>Hi</text></g>", "" },
        { size, "<g transform='skewX(89.99)'><text font-size='1'>Hi</text></g>",
            too_large("<text> number 1", "5729.578067654569") },
        { size, "<g style='transform: scale(100)'><text font-size='3'>Hi</text></g>", too_large("<text> number 1", "300") },
        // Numbers that touch or stand apart by a comment are read apart.
        { size, "<g transform='scale(100.0.5)'><text font-size='3'>Hi</text></g>", too_large("<text> number 1", "300") },
        { size, "<g transform='translate(1-1)scale(10/**/30)'><text font-size='10'>Hi</text></g>",
            too_large("<text> number 1", "300") },
        { size, "<style>g { transform: scale(100) }</style><g><text font-size='3'>Hi</text></g>",
            too_large("<text> number 1", "300") },
        { "width='100' height='50' viewBox='0 0 1 0.5'", "<text font-size='3'>Hi</text>",
            too_large("<text> number 1", "300") },
        { "width='100' height='50' viewBox='0 0 1 0.5 x'", "<text font-size='3'>Hi</text>",
            too_large("<text> number 1", "300") },
        { "width='100' height='50' viewBox='0 0 1.0.5'", "<text font-size='3'>Hi</text>",
            too_large("<text> number 1", "300") },
        { size, "<svg width='100' height='50' viewBox='0 0 1 1'><text font-size='3'>Hi</text></svg>",
            too_large("<text> number 1", "300") },
        { size, "<svg width='100' height='50' viewBox='0,0 1 1 ;'><text font-size='3'>Hi</text></svg>",
            too_large("<text> number 1", "300") },
        { size, "<defs><text id='u' font-size='20'>Hi</text></defs><use href='#u' transform='scale(30)'/>",
            too_large("<text id=\"u\">", "600") },
        { size,
            "<defs><symbol id='s' viewBox='0 0 1 1'><text font-size='1'>Hi</text></symbol></defs>"
            "<use href='#s' width='300' height='300'/>",
            too_large("<text> number 1", "300") },
        { size,
            "<defs><symbol id='s' viewBox='0/**/0 1 1'><text font-size='1'>Hi</text></symbol></defs>"
            "<use href='#s' width='300' height='300'/>",
            too_large("<text> number 1", "300") },
        // A pattern, mask, clip path or marker draws its text at the scale of
        // the element that uses it.
        { size,
            "<defs><pattern id='p' width='1' height='1'><text font-size='3'>Hi</text></pattern></defs>"
            "<g transform='scale(100)'><rect fill='url(#p)' width='1' height='1'/></g>",
            too_large("<text> number 1", "300") },
        { size,
            "<defs><pattern id='p' width='1' height='1'><text font-size='3'>Hi</text></pattern></defs>"
            "<g transform='scale(50)'><rect fill='url(#p)' width='1' height='1'/></g>",
            "" },
        { size,
            "<style>.s { stroke: url(#p) }</style><defs><pattern id='p' width='1' height='1'><text font-size='3'>Hi"
            "</text></pattern></defs><g transform='scale(100)'><rect class='s' width='1' height='1'/></g>",
            too_large("<text> number 1", "300") },
        { size,
            "<defs><pattern id='p' patternUnits='userSpaceOnUse' width='1' height='1' viewBox='0 0 0.1 0.1'>"
            "<text font-size='3'>Hi</text></pattern></defs><g transform='scale(10)'><rect fill='url(#p)'/></g>",
            too_large("<text> number 1", "300") },
        { size,
            "<defs><pattern id='p' width='1' height='1' patternTransform='scale(10)'><text font-size='3'>Hi</text>"
            "</pattern></defs><g transform='scale(10)'><rect fill='url(#p)' width='1' height='1'/></g>",
            too_large("<text> number 1", "300") },
        { size,
            "<defs><mask id='m'><text font-size='3'>Hi</text></mask></defs>"
            "<g transform='scale(100)'><rect mask='url(#m)' width='1' height='1'/></g>",
            too_large("<text> number 1", "300") },
        { size,
            "<defs><clipPath id='c' transform='scale(10)'><text font-size='3'>Hi</text></clipPath></defs>"
            "<g transform='scale(10)'><rect clip-path='url(#c)' width='1' height='1'/></g>",
            too_large("<text> number 1", "300") },
        { size,
            "<defs><marker id='k' overflow='visible'><text font-size='3'>Hi</text></marker></defs>"
            "<g transform='scale(10)'><path d='M0 0 L1 1' stroke='black' stroke-width='10' marker-end='url(#k)'/></g>",
            too_large("<text> number 1", "300") },
        { size,
            "<defs><marker id='k' overflow='visible'><text font-size='3'>Hi</text></marker></defs>"
            "<g transform='scale(10)' style='stroke-width: 10px'><path d='M0 0 L1 1' marker-start='url(#k)'/></g>",
            too_large("<text> number 1", "300") },
        { size,
            "<defs><marker id='k' markerUnits='userSpaceOnUse' overflow='visible'><text font-size='3'>Hi</text></marker>"
            "</defs><g transform='scale(10)'><path d='M0 0 L1 1' stroke-width='10' marker-end='url(#k)'/></g>",
            "" },
        { size,
            "<defs><text id='t' font-size='3'>Hi</text><filter id='f'><feImage href='#t'/></filter></defs>"
            "<g transform='scale(100)'><rect filter='url(#f)' width='1' height='1'/></g>",
            too_large("<text id=\"t\">", "300") },
        { size,
            "<defs font-size='3'><pattern id='p' width='1' height='1'><text font-size='1em'>Hi</text></pattern></defs>"
            "<g transform='scale(100)'><rect fill='url(#p)' width='1' height='1'/></g>",
            too_large("<text> number 1", "300") },
    };
    // Unlike the tables above, each case here carries its own root attributes.
    for (const Case& c : cases)
        EXPECT_EQ(refusal(drawing(c.root, c.content)), c.refusal) << c.content;
}

// Content sized by the box of each element that uses it has no scale that
// the file shows.
TEST(Checks, TextInAResourceSizedByTheBoxOfItsUserIsRefused)
{
    // The message names the resource element, whose content is sized by each user's box.
    const auto refused = [](std::string_view resource) {
        return fmt::format("<text> number 1 lies in {}, which draws it at the size of the box of each element that "
                           "uses it, and text is drawn there only in user space units",
            resource);
    };
    const std::string text = "<text font-size='1'>Hi</text>";
    struct Case {
        std::string content;
        std::string refusal;
    };
    // A pattern with a view box and the default patternUnits is refused like objectBoundingBox
    // content; with userSpaceOnUse it is accepted. A resource without text passes, and so does a
    // clip path that nothing references, because only what is drawn is checked.
    const Case cases[] = {
        { "<defs><pattern id='p' width='1' height='1' patternContentUnits='objectBoundingBox'>" + text
              + "</pattern></defs><rect fill='url(#p)' width='1' height='1'/>",
            refused("<pattern id=\"p\">") },
        { "<defs><pattern id='p' width='1' height='1' viewBox='0 0 1 1'>" + text
              + "</pattern></defs><rect fill='url(#p)' width='1' height='1'/>",
            refused("<pattern id=\"p\">") },
        { "<defs><pattern id='p' patternUnits='userSpaceOnUse' width='1' height='1' viewBox='0 0 1 1'>" + text
              + "</pattern></defs><rect fill='url(#p)' width='1' height='1'/>",
            "" },
        { "<defs><pattern id='p' width='1' height='1' patternContentUnits='objectBoundingBox'><rect width='1' "
          "height='1'/></pattern></defs><rect fill='url(#p)' width='1' height='1'/>",
            "" },
        { "<defs><mask id='m' maskContentUnits='objectBoundingBox'>" + text
              + "</mask></defs><rect mask='url(#m)' width='1' height='1'/>",
            refused("<mask id=\"m\">") },
        { "<defs><clipPath id='c' clipPathUnits='objectBoundingBox'>" + text
              + "</clipPath></defs><rect clip-path='url(#c)' width='1' height='1'/>",
            refused("<clipPath id=\"c\">") },
        { "<defs><clipPath id='c' clipPathUnits='objectBoundingBox'>" + text + "</clipPath></defs>", "" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(refusal(drawing("width='100' height='50'", c.content)), c.refusal) << c.content;
}

// Concatenates `count` copies of `element`.
std::string uses_of(std::string_view element, int count)
{
    std::string elements;
    for (int at = 0; at < count; ++at)
        elements += element;
    return elements;
}

TEST(Checks, TextIsCountedAsItIsDrawnThroughEveryUse)
{
    // 16384 is max_text_total.
    const std::string too_much = "texts of more than 16384 bytes in all are more than can be drawn";
    // Each drawn copy of the text adds 1000 bytes, so 16 copies fit in 16384 and 17 do not.
    const std::string kilobyte(1000, 'a');
    const std::string text = "<text id='t'>" + kilobyte + "</text>";
    std::string uses;
    std::string clipped;
    // Writes 16 uses and 16 clip-path references, alternating between an attribute and a style
    // declaration; the class rule added below makes the seventeenth reference.
    for (int count = 0; count < 16; ++count) {
        uses += "<use href='#t'/>";
        clipped += count % 2 == 0 ? "<rect clip-path='url(#c)' width='1' height='1'/>"
                                  : "<rect style='clip-path: url(&quot;#c&quot;)' width='1' height='1'/>";
    }
    clipped += "<style>.c { clip-path: url(#c) }</style><rect class='c' width='1' height='1'/>";
    struct Case {
        const char* what;
        std::string content;
        std::string refusal;
    };
    // Worked totals. A text in <defs> drawn by 16 uses is 16,000 bytes; drawn in place as well it
    // is 17,000. A group of 2 uses drawn 5 times is 10,000, and drawn 9 times it is 18,000.
    // Seventeen clip-path references give 17,000. A use of its own ancestor draws nothing, leaving
    // the single in-place copy. A rule that a later rule replaces never draws its clip path, but a
    // :hover rule might apply, so its 17 references count.
    const Case cases[] = {
        { "sixteen kilobytes drawn", "<defs>" + text + "</defs>" + uses, "" },
        { "seventeen drawn", text + uses, too_much },
        { "not drawn at all", "<defs>" + text + "</defs>", "" },
        { "a use of uses", "<defs>" + text + "<g id='g'><use href='#t'/><use href='#t'/></g></defs>"
              + "<use href='#g'/><use href='#g'/><use href='#g'/><use href='#g'/><use xlink:href='#g'/>",
            "" },
        { "a use of uses that multiply", "<defs>" + text + "<g id='g'><use href='#t'/><use href='#t'/></g></defs>"
              + "<use href='#g'/><use href='#g'/><use href='#g'/><use href='#g'/><use href='#g'/>"
              + "<use href='#g'/><use href='#g'/><use href='#g'/><use href='#g'/>",
            too_much },
        { "a clip path drawn for each element that names it", "<defs><clipPath id='c'>" + text + "</clipPath></defs>" + clipped,
            too_much },
        { "a cycle draws nothing", "<g id='loop'>" + text + "<use href='#loop'/></g>", "" },
        { "a clip path that a later rule replaces is not drawn",
            "<defs><clipPath id='c'>" + text + "</clipPath></defs><style>rect { clip-path: url(#c) } "
              + "rect { clip-path: url(#other) }</style>" + uses_of("<rect width='1' height='1'/>", 17),
            "" },
        { "a clip path that a rule may give instead is drawn",
            "<defs><clipPath id='c'>" + text + "</clipPath></defs><style>rect { clip-path: url(#other) } "
              + "rect:hover { clip-path: url(#c) }</style>" + uses_of("<rect width='1' height='1'/>", 17),
            too_much },
    };
    // Every case uses the same 10 x 10 root, so only the text totals differ.
    for (const Case& c : cases)
        EXPECT_EQ(refusal(drawing("width='10' height='10'", c.content)), c.refusal) << c.what;
}

TEST(Checks, AFanOutOfUsesCostsLittleToCount)
{
    // Each level draws the one below twice: 2^60 copies of the text.
    std::string content = "<defs><text id='l0'>a</text>";
    // Level n holds two uses of level n - 1, so each level doubles the copies of the one-byte
    // text.
    for (int level = 1; level <= 60; ++level)
        content += fmt::format("<g id='l{}'><use href='#l{}'/><use href='#l{}'/></g>", level, level - 1, level - 1);
    content += "</defs><use href='#l60'/>";
    const auto start = std::chrono::steady_clock::now();
    // The total, 2^60 bytes, is far past 16384 and must be reached without visiting each copy.
    EXPECT_EQ(refusal(drawing("width='10' height='10'", content)),
        "texts of more than 16384 bytes in all are more than can be drawn");
    // Not a duration bound: a count that went through every copy would not
    // end at all.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::minutes(1));
}

TEST(Checks, DrawingsEmbeddedInDataUrlsAreChecked)
{
    // Its font size of 3e6 is past max_font_size, so the embedded drawing alone causes the
    // refusal.
    const std::string inner = "<svg xmlns='http://www.w3.org/2000/svg' width='100' height='100'>"
                              "<text x='1' y='50' font-size='3e6'>Hello</text></svg>";
    // base64 of `inner`.
    const std::string encoded = "PHN2ZyB4bWxucz0naHR0cDovL3d3dy53My5vcmcvMjAwMC9zdmcnIHdpZHRoPScxMDAnIGhlaWdodD0nMTAwJz48dG"
                                "V4dCB4PScxJyB5PSc1MCcgZm9udC1zaXplPSczZTYnPkhlbGxvPC90ZXh0Pjwvc3ZnPg==";
    // The inner message is prefixed with the <image> that embeds it, named by id and line.
    const std::string expected = "the drawing embedded in the <image id=\"i\"> at line 1: " + too_large_to_lay_out("<text> number 1", "3000000");
    EXPECT_EQ(refusal(drawing("width='10' height='10'",
                  "<image id='i' width='10' height='10' href='data:image/svg+xml;base64," + encoded + "'/>")),
        expected);
    // Only < and > are percent-escaped. The inner drawing quotes with single quotes while the href
    // is double-quoted, so the URL stays well formed.
    std::string escaped;
    for (const char character : inner)
        escaped += character == '<' ? "%3C" : character == '>' ? "%3E" : std::string(1, character);
    EXPECT_EQ(refusal(drawing("width='10' height='10'",
                  "<image id='i' width='10' height='10' xlink:href=\"data:image/svg+xml," + escaped + "\"/>")),
        expected);
    EXPECT_EQ(refusal(drawing("width='10' height='10'", "<image width='10' height='10' href='data:image/png;base64,iVBORw0KGgo='/>")),
        "");
}

// The drawing's size from its XML is the size the SVG layer gives it, for
// every way of writing the root.
TEST(Checks, TheDeclaredSizeIsTheSizeLibrsvgDrawsAt)
{
    // Each root is read twice: by declared_size on the XML, and by Document::parse.
    struct Case {
        std::string root;
        std::optional<Size> size; // none: left to the drawing
    };
    // Worked sizes. 0.5in is 48 pixels and 72pt is 96. A view box alone gives its own size, and
    // 50% of a width falls back to it. A width of 400 with a 2:1 view box gives a height of 200.
    // 10em at font-size 20 is 200, and 5ex there is 50. Ignored values fall back to 100, or to the
    // view box's ratio: for a height of 50 with a 10 x 20 box, the width is 50 x 10 / 20 = 25. A
    // style width of 300 wins over the attribute, with the height left at 100.
    const Case cases[] = {
        { "width='400' height='200'", Size { 400, 200 } },
        { "width='0.5in' height='72pt'", Size { 48, 96 } },
        { "width='100PX ' height=' +20'", Size { 100, 20 } },
        { "viewBox='0 0 30 20'", Size { 30, 20 } },
        { "width='50%' viewBox='0 0 200 100'", Size { 200, 100 } },
        { "width='400' viewBox='0 0 200 100'", Size { 400, 200 } },
        { "width='10em' height='5ex' font-size='20'", Size { 200, 50 } },
        { "width='10em' style='font-size: 20px' viewBox='0 0 2 1'", Size { 200, 100 } },
        // Values librsvg ignores count as absent.
        { "width='-16' height='-16'", Size { 100, 100 } },
        { "width='-16' height='50'", Size { 100, 50 } },
        { "width='NaN' height='50'", Size { 100, 50 } },
        { "width='inf' height='50' viewBox='0 0 10 20'", Size { 25, 50 } },
        { "width='1e39' height='50'", Size { 100, 50 } },
        { "width='100 px' height='50'", Size { 100, 50 } },
        { "width='auto' height='50'", Size { 100, 50 } },
        { "width='1.' height='50'", Size { 100, 50 } },
        { "width='100' viewBox='0 0 inf 10'", Size { 100, 100 } },
        { "width='100' viewBox='0 0 -10 10'", Size { 100, 100 } },
        { "width='100' viewBox='0 0 10 0'", Size { 100, 100 } },
        // Styles size the root over its attributes.
        { "width='50' style='width: 300px'", Size { 300, 100 } },
        { "width='-16' style='width: 300px'", Size { 300, 100 } },
        { "width='100' height='100' style='width: -5px'", Size { 100, 100 } },
        { "width='100' height='100' style='width: auto'", Size { 100, 100 } },
    };
    // c.size.value() is valid because every case in the table has a size.
    for (const Case& c : cases) {
        const std::string text = drawing(c.root, "<rect width='10' height='10'/>");
        auto document = xml::Document::parse(text);
        ASSERT_TRUE(document.has_value()) << document.error();
        EXPECT_EQ(declared_size(*document), c.size) << c.root;
        auto parsed = Document::parse(text);
        ASSERT_TRUE(parsed.has_value()) << c.root << ": " << parsed.error();
        EXPECT_EQ(parsed->size(), c.size.value()) << c.root;
    }
    // A rule that surely applies sizes the root over its width attribute.
    const std::string sheet = "<style>svg { width: 300px; height: 200px }</style>";
    auto sized = xml::Document::parse(drawing("width='50'", sheet));
    ASSERT_TRUE(sized.has_value());
    EXPECT_EQ(declared_size(*sized), (Size { 300, 200 }));
    // A rule that may or may not apply leaves the size to the drawing.
    auto unsure = xml::Document::parse(drawing("width='50'", "<style>svg:hover { width: 300px }</style>"));
    ASSERT_TRUE(unsure.has_value());
    EXPECT_EQ(declared_size(*unsure), std::nullopt);
}

// A view box is read as librsvg's tokenizer reads it, and the drawing is
// sized by it exactly where librsvg sizes it so.
TEST(Checks, ViewBoxTextsAreReadAsLibrsvgReadsThem)
{
    struct Case {
        std::string text;
        // The outer optional is empty when the text is an error. It holds an empty Rect when
        // librsvg ignores the four numbers.
        std::optional<std::optional<Rect>> box; // none: not four numbers
    };
    // Rect takes edges, so x, y, width and height become left, top, right and bottom.
    const auto box = [](double x, double y, double width, double height) {
        return std::optional<std::optional<Rect>>(Rect { x, y, x + width, y + height });
    };
    const std::optional<std::optional<Rect>> ignored = std::optional<Rect> {};
    // Worked readings. "2.0.5" splits into 2.0 and .5, and "0-5" into 0 and -5. 1e-50 is a side
    // too small to count as area. The ideographic space is not white space to the tokenizer, NaN
    // and inf are not numbers of CSS's syntax, and a unit or a percent sign makes the text an
    // error.
    const Case cases[] = {
        { "0 0 200 100", box(0, 0, 200, 100) },
        { "0,0,200,100", box(0, 0, 200, 100) },
        { " -1.5, 2e1\t,\n4 ,2 ", box(-1.5, 20, 4, 2) },
        { "0/**/0 200 100", box(0, 0, 200, 100) },
        { "0 0 200 1e2", box(0, 0, 200, 100) },
        // Two numbers may touch where the second has a sign or a point.
        { "0 0 2.0.5", box(0, 0, 2, 0.5) },
        { "0-5 200+100", box(0, -5, 200, 100) },
        // Whatever follows the fourth number is not read.
        { "0 0 200 100 50", box(0, 0, 200, 100) },
        { "0 0 200 100 x", box(0, 0, 200, 100) },
        { "0 0 200 100,,", box(0, 0, 200, 100) },
        { "0 0 200 100.", box(0, 0, 200, 100) },
        // Four numbers librsvg does not use, and boxes without area.
        { "0 0 -200 100", ignored },
        { "0 0 1e39 100", ignored },
        { "-1e39 0 200 100", ignored },
        { "0 0 200 0", ignored },
        { "0 0 200 1e-50", ignored },
        // Not four numbers.
        { "", std::nullopt },
        { "0 0 200", std::nullopt },
        { "0 0 200px 100", std::nullopt },
        { "0 0 200% 100", std::nullopt },
        { "0 0 0x10 100", std::nullopt },
        { "0 0 200 100e", std::nullopt },
        { "0 0 200 100-x", std::nullopt },
        { "0 ,, 0 200 100", std::nullopt },
        { ",0 0 200 100", std::nullopt },
        { "0\u3000 0 200 100", std::nullopt },
        { "NaN 0 200 100", std::nullopt },
        { "0 0 inf 100", std::nullopt },
    };
    // Each text is also used as the root's viewBox at width 200, where declared_size must equal
    // the parsed Document's size even when the text is an error.
    for (const Case& c : cases) {
        const Result<std::optional<Rect>> read = read_view_box_text(c.text);
        if (!c.box) {
            EXPECT_TRUE(read.is_error()) << c.text;
        } else {
            ASSERT_TRUE(read.has_value()) << c.text << ": " << read.error();
            EXPECT_EQ(*read, *c.box) << c.text;
        }
        const std::string text = drawing(fmt::format("width='200' viewBox=\"{}\"", c.text), "");
        auto document = xml::Document::parse(text);
        ASSERT_TRUE(document.has_value()) << document.error();
        auto parsed = Document::parse(text);
        ASSERT_TRUE(parsed.has_value()) << c.text << ": " << parsed.error();
        EXPECT_EQ(declared_size(*document), parsed->size()) << c.text;
    }
}

TEST(Checks, SizesThatCannotBeDrawnAreRefusedAsTheyAreDeclared)
{
    const auto refused = [](std::string_view size) {
        // The sides run from 1 to 8388608 pixels.
        return fmt::format("the drawing is {} pixels, and each side must be from 1 to 8388608 pixels", size);
    };
    // Worked sizes. A width of 0.5 with a 2:1 view box gives 0.5 x 0.25. A height of 1e7 gives 2e7
    // x 1e7. At the default font size of 12, 1e-30em x 1em gives 1.2e-29 x 12. The sizes the style
    // sets are refused as well; the ignored -16 leaves 100 x 100, which is accepted.
    EXPECT_EQ(refusal(drawing("width='0.5' viewBox='0 0 200 100'", "")), refused("0.5 x 0.25"));
    EXPECT_EQ(refusal(drawing("height='1e7' viewBox='0 0 200 100'", "")), refused("20000000 x 10000000"));
    EXPECT_EQ(refusal(drawing("width='0' height='100'", "")), refused("0 x 100"));
    EXPECT_EQ(refusal(drawing("width='1e-30em' height='1em'", "")), refused("1.2e-29 x 12"));
    EXPECT_EQ(refusal(drawing("width='100' height='100' style='height: 0.2px'", "")), refused("100 x 0.2"));
    EXPECT_EQ(refusal(drawing("width='-16' height='-16'", "")), "");
}

// The bound lies well inside what librsvg draws: glyphs of their true size,
// measured and drawn at the drawing's size and scaled down.
TEST(Checks, TextAtTheLargestFontSizeIsLaidOutAndDrawn)
{
    // Text needs at least one font; with none loaded there would be no glyphs to measure.
    ASSERT_GT(load_system_fonts(), 0u);
    auto document = Document::parse(
        drawing("width='100000' height='100000'", "<text x='0' y='40000' font-size='32768'>H</text>"));
    ASSERT_TRUE(document.has_value()) << document.error();
    const std::optional<Rect> box = document->bounding_box();
    ASSERT_TRUE(box.has_value());
    // A box taller than 16384 shows that the glyph was laid out at something near its full size,
    // not clipped to what FreeType allows at the drawing's size.
    EXPECT_GT(box->height(), 16384);
    for (const double scale : { 1.0, 0.001 }) {
        auto target = Pixmap::create(100, 100);
        ASSERT_TRUE(target.has_value());
        // Moves the text's box to the origin, then scales: at 1.0 the 100 x 100 target sees its
        // top-left corner, and at 0.001 it sees the box shrunk.
        const Transform transform = Transform::scale(scale, scale) * Transform::translate(-box->left, -box->top);
        ASSERT_TRUE(document->render(*target, transform).has_value()) << scale;
        std::size_t inked = 0;
        // Starts at byte 3 and steps by 4, reading the alpha of each RGBA pixel; any nonzero alpha
        // counts as ink.
        for (std::size_t index = 3; index < target->bytes().size(); index += 4)
            inked += target->bytes()[index] > 0 ? 1 : 0;
        EXPECT_GT(inked, 0u) << scale;
    }
}

// Elements that each draw the one before, `links` of them, under one that
// the drawing draws: librsvg draws each link by recursion.
std::string drawn_chain(std::string_view kind, int links)
{
    // Ids are e0 to e(links - 1); each link draws the one before, and the root's <use> draws the
    // last one.
    const auto id = [](int link) { return std::to_string(link); };
    std::string defs = "<rect id='e0' width='1' height='1' fill='#fff'/>";
    for (int link = 1; link < links; ++link) {
        const std::string own = id(link);
        const std::string before = id(link - 1);
        if (kind == "use") {
            defs += "<use id='e" + own + "' href='#e" + before + "'/>";
        } else if (kind == "groups") { // 100 groups around each <use>
            std::string open;
            std::string close;
            for (int level = 0; level < 100; ++level) {
                open += "<g>";
                close += "</g>";
            }
            defs += "<g id='e" + own + "'>" + open + "<use href='#e" + before + "'/>" + close + "</g>";
        } else if (kind == "pattern") {
            defs += "<pattern id='e" + own + "' width='1' height='1'><rect width='1' height='1' fill='url(#e" + before
                + ")'/></pattern>";
        } else if (kind == "mask") {
            defs += "<mask id='e" + own + "'><rect width='1' height='1' fill='#fff' mask='url(#e" + before + ")'/></mask>";
        } else if (kind == "marker") {
            defs += "<marker id='e" + own + "'><path d='M0 0L1 1' stroke='#000' marker-start='url(#e" + before
                + ")'/></marker>";
        } else if (kind == "filter image") {
            // Each link's rect is filtered by its own filter, whose <feImage> draws the previous
            // rect.
            defs += "<filter id='f" + own + "'><feImage href='#e" + before + "'/></filter><rect id='e" + own
                + "' width='1' height='1' filter='url(#f" + own + ")'/>";
        } else { // a style sheet's mask
            // Each group is masked, through a class rule in its own <style>, by the previous
            // group.
            defs += "<g id='e" + own + "' class='c" + own + "'><rect width='1' height='1'/></g><style>.c" + own
                + " { mask: url(#e" + before + ") }</style>";
        }
    }
    return drawing("width='10' height='10'", "<defs>" + defs + "</defs><use href='#e" + id(links - 1) + "'/>");
}

std::string too_deep(std::string_view element)
{
    // 512 is max_drawn_depth.
    return fmt::format(
        "{} is drawn more than 512 levels deep, through <use> and references, which is more than can be drawn", element);
}

TEST(Checks, ElementsDrawnTooDeepThroughUsesAndReferencesAreRefused)
{
    // Worked levels. With uses, e(n - 1 - k) sits at level 3 + k, so 511 links put e0 at 513, and
    // 2000 links put e1489 there. Group links take 102 levels each: 5 links reach 2 + 4 x 102 + 1
    // = 411, while 12 links put e6 at level 513. A pattern link takes two levels, so e2744 is at 3
    // + 2 x 255. A filter image link takes three levels, and a style sheet link one.
    struct Case {
        std::string_view kind;
        int links;
        std::string refusal; // empty: accepted
    };
    // The root, the <use> under it and the links: 512 levels at 510 uses.
    // The element named is the one at level 513 on the deepest way down.
    const Case cases[] = {
        { "use", 510, "" },
        { "use", 511, too_deep("<rect id=\"e0\">") },
        { "use", 2000, too_deep("<use id=\"e1489\">") },
        { "groups", 5, "" },
        { "groups", 12, too_deep("<g id=\"e6\">") },
        { "pattern", 3000, too_deep("<pattern id=\"e2744\">") },
        { "mask", 3000, too_deep("<mask id=\"e2744\">") },
        { "marker", 3000, too_deep("<marker id=\"e2744\">") },
        { "filter image", 3000, too_deep("<rect id=\"e2829\">") },
        { "style sheet", 1000, too_deep("<g id=\"e489\">") },
        { "pattern", 100, "" },
        { "filter image", 2, "" },
    };
    // Each message names the element at level 513 on the deepest way down.
    for (const Case& c : cases)
        EXPECT_EQ(refusal(drawn_chain(c.kind, c.links)), c.refusal) << c.kind << " " << c.links;
}

// Concatenates `count` copies of `text`.
std::string repeated(int count, const std::string& text)
{
    std::string all;
    for (int time = 0; time < count; ++time)
        all += text;
    return all;
}

// Each mask, filter and pattern is drawn on an image of its own: they are
// counted each time they are drawn.
TEST(Checks, MasksFiltersAndPatternsAreCountedAsOftenAsTheyAreDrawn)
{
    // The masked rect draws mask m each time it is used, and the marker's circle draws filter f at
    // each vertex where the marker is placed.
    const std::string resources = "<defs><mask id='m'><rect width='9' height='9' fill='#fff'/></mask>"
                                  "<filter id='f'><feGaussianBlur stdDeviation='1'/></filter>"
                                  "<rect id='masked' width='1' height='1' mask='url(#m)'/>"
                                  "<marker id='k'><circle r='1' filter='url(#f)'/></marker></defs>";
    // Lays `count` points on a grid ten wide.
    const auto points = [](int count) {
        std::string text;
        for (int point = 0; point < count; ++point)
            text += fmt::format("{},{} ", point % 10, point / 10);
        return text;
    };
    // Masks that each draw the one before twice.
    std::string doubling = "<defs><mask id='e0'><rect width='1' height='1' fill='#fff'/></mask>";
    // Mask e(n) draws e(n - 1) twice, so drawing e8 once draws 1 + 2 + ... + 256 = 511 masks.
    for (int link = 1; link < 9; ++link)
        doubling += fmt::format("<mask id='e{0}'><rect width='1' height='1' mask='url(#e{1})'/>"
                                "<rect width='1' height='1' mask='url(#e{1})'/></mask>",
            link, link - 1);
    doubling += "</defs><rect width='10' height='10' mask='url(#e8)'/>";
    // Masks whose content each the one before masks.
    const auto nested = [](int masks) {
        std::string text = "<defs><mask id='n0'><rect width='9' height='9' fill='#fff'/></mask>";
        for (int mask = 1; mask < masks; ++mask)
            text += fmt::format("<mask id='n{}'><rect width='9' height='9' fill='#fff' mask='url(#n{})'/></mask>", mask,
                mask - 1);
        return text + fmt::format("</defs><rect width='10' height='10' mask='url(#n{})'/>", masks - 1);
    };
    // 256 is max_offscreen_drawings.
    const std::string many = "draws masks, filters and patterns more than 256 times, through <use>, markers and "
                             "references, which is more than can be drawn";
    struct Case {
        std::string content;
        std::string refusal; // empty: accepted
    };
    // 256 uses of the masked rect draw 256 masks, and 257 are refused, named by the root that
    // holds the uses. A fill naming a missing id draws nothing. marker-mid falls on the interior
    // vertices, 98 of 100 points and 298 of 300. nested(17) passes max_nested_masks of 16 and
    // names the outermost mask.
    const Case cases[] = {
        { resources + repeated(256, "<use href='#masked'/>"), "" },
        { resources + repeated(257, "<use href='#masked'/>"), "<svg> number 1 " + many },
        { resources + repeated(257, "<rect width='1' height='1' fill='url(#none)'/>"), "" },
        { resources + "<polyline points='" + points(100) + "' stroke='#000' marker-mid='url(#k)'/>", "" },
        { resources + "<polyline points='" + points(300) + "' stroke='#000' marker-mid='url(#k)'/>",
            "<polyline> number 1 " + many },
        { doubling, "<mask id=\"e8\"> " + many },
        { nested(16), "" },
        { nested(17), "<mask id=\"n16\"> draws masks inside masks more than 16 deep, which is more than can be drawn" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(refusal(drawing("width='10' height='10'", c.content)), c.refusal) << c.content.substr(0, 300);
}

// librsvg draws the element of an <feImage> that draws a mask or a filter
// on an image of about a gigabyte.
TEST(Checks, AFilterImageOfAMaskOrAFilterIsRefused)
{
    // The group reaches a filter only through its <use>, which shows the check follows uses.
    const std::string resources = "<defs><mask id='m'><rect width='9' height='9' fill='#fff'/></mask>"
                                  "<filter id='blur'><feGaussianBlur stdDeviation='1'/></filter>"
                                  "<rect id='plain' width='1' height='1'/>"
                                  "<rect id='masked' width='1' height='1' mask='url(#m)'/>"
                                  "<rect id='blurred' width='1' height='1' filter='url(#blur)'/>"
                                  "<g id='group'><use href='#blurred'/></g></defs>";
    // Messages name the <feImage>, not the element it draws.
    const std::string refused
        = "<feImage> number 1 names an element that draws a mask or a filter, which is more than can be drawn";
    struct Case {
        std::string_view named;
        std::string refusal; // empty: accepted
    };
    const Case cases[] = {
        { "plain", "" },
        { "masked", refused },
        { "blurred", refused },
        { "group", refused },
    };
    for (const Case& c : cases)
        EXPECT_EQ(refusal(drawing("width='10' height='10'",
                      resources + fmt::format("<filter id='f'><feImage href='#{}'/></filter>", c.named)
                          + "<rect width='10' height='10' filter='url(#f)'/>")),
            c.refusal)
            << c.named;
}

TEST(Checks, ACycleOfUsesIsNoDepth)
{
    // Each group uses the other, and the cycle is not followed round, so it adds no depth.
    EXPECT_EQ(refusal(drawing("width='10' height='10'",
                  "<g id='a'><use href='#b'/></g><g id='b'><use href='#a'/></g><use href='#a'/>")),
        "");
}

// The deepest drawing accepted draws, on a thread of its own as the clock's
// are, whatever way its depth is made.
TEST(Checks, TheDeepestDrawingAcceptedDraws)
{
    // Runs the longest accepted chains: 510 uses reach level 512, and 5 group links reach 411.
    for (const auto& [kind, links] : { std::pair { "use", 510 }, std::pair { "groups", 5 } }) {
        // The kind is copied into the lambda because the thread may outlive the loop's view of it;
        // ASSERT inside the lambda returns from the lambda only.
        std::thread drawer([kind = std::string(kind), links = links] {
            auto document = Document::parse(drawn_chain(kind, links));
            ASSERT_TRUE(document.has_value()) << document.error();
            auto target = Pixmap::create(10, 10);
            ASSERT_TRUE(target.has_value());
            EXPECT_TRUE(document->render(*target, Transform {}).has_value()) << kind;
        });
        drawer.join();
    }
}

TEST(Checks, TheLargestConvolutionAcceptedDraws)
{
    // Each order gives 400 cells, max_convolution_cells: 20 x 20, 1 x 400 and 400 x 1.
    for (const std::string_view order : { "20", "1 400", "400 1" }) {
        std::string matrix;
        for (int number = 0; number < 400; ++number)
            matrix += "1 ";
        auto document = Document::parse(drawing("width='10' height='10'",
            fmt::format("<filter id='f'><feConvolveMatrix order='{}' kernelMatrix='{}'/></filter>"
                        "<rect width='10' height='10' filter='url(#f)'/>",
                order, matrix)));
        ASSERT_TRUE(document.has_value()) << document.error();
        auto target = Pixmap::create(50, 50);
        ASSERT_TRUE(target.has_value());
        // Drawn at a scale of 5 into a 50 x 50 target.
        EXPECT_TRUE(document->render(*target, Transform::scale(5, 5)).has_value()) << order;
    }
}

TEST(Checks, DocumentParseRefusesWhatTheChecksRefuse)
{
    // Document::parse runs the same checks and returns their message as its error.
    auto parsed = Document::parse(drawing("width='100' height='100'", "<text font-size='3e6'>Hello</text>"));
    ASSERT_TRUE(parsed.is_error());
    EXPECT_EQ(parsed.error(), too_large_to_lay_out("<text> number 1", "3000000"));
}

}
}

namespace horavanta::platform::svg {
namespace {

TEST(UrlReferences, NameTheIdsOfTheDrawingInOrder)
{
    struct Case {
        std::string_view value;
        std::vector<std::string_view> ids;
    };
    // Only fragment references into this drawing name ids, in order. References to another file or
    // to a data: URL name none, and an unclosed url( still yields its id.
    const Case cases[] = {
        { "url(#a)", { "a" } },
        { "url( '#b' ) url(\"#c\")", { "b", "c" } },
        { "none", {} },
        { "url(other.svg#d) url(data:image/png;base64,AAAA)", {} },
        { "url(#e", { "e" } },
    };
    for (const Case& c : cases)
        EXPECT_EQ(url_reference_ids(c.value), c.ids) << c.value;
}

}
}
