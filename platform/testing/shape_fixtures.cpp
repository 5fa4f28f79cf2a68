/*
 * Lists one SVG fragment per kind of shape, each named by its what text, for layers that measure
 * and draw part of a 100 x 100 drawing. Most fragments are red and drawn near the centre. An entry
 * that ends in true is a filter, a mask or a group opacity, which librsvg draws through an
 * offscreen surface.
 */
#include "platform/testing/shape_fixtures.h"

#include <fmt/format.h>

namespace horavanta::platform::testing {

namespace {

// A 2 x 2 red PNG.
constexpr const char* tiny_png = "data:image/png;base64,"
                                 "iVBORw0KGgoAAAANSUhEUgAAAAIAAAACCAYAAABytg0kAAAAEUlEQVR4nGP4z8DwH4QZYAwAR8oH+WdZbrcAAAAASUVORK5CYII=";

}

// Returns a new list on each call, so a test may change its copy freely. Entries that do not give
// through_surface keep its default of false.
std::vector<ShapeKind> every_kind_of_shape()
{
    // In "markers", userSpaceOnUse keeps the marker circle's size independent of the stroke width,
    // and overflow='visible' keeps the part of the circle above the marker box, which reaches y =
    // -8, from being cut off. In "offset shadow", the filter region runs from 35 to 60 on each
    // axis, so part of the copy moved to 55..65 stays inside it. The default region would end at
    // 51. The "image" entry embeds tiny_png, so it needs no file.
    return {
        { "line", "<line x1='50' y1='50' x2='50' y2='5' stroke='#f00'/>" },
        { "diagonal path", "<path d='M40 60 L60 20' stroke='#f00' stroke-width='2'/>" },
        { "polyline", "<polyline points='40,60 50,40 60,20' stroke='#f00' stroke-width='2' fill='none'/>" },
        { "filled polyline", "<polyline points='40,60 50,40 60,20' stroke='#f00' stroke-width='2'/>" },
        { "open arc", "<path d='M30 50 A20 20 0 0 1 70 50' stroke='#f00' stroke-width='4' fill='none'/>" },
        { "thick circle", "<circle cx='50' cy='50' r='10' stroke='#f00' stroke-width='16' fill='none'/>" },
        { "round cap",
            "<line x1='50' y1='50' x2='50' y2='20' stroke='#f00' stroke-width='6' stroke-linecap='round'/>" },
        { "miter join",
            "<path d='M40 60 L50 30 L60 60' stroke='#f00' stroke-width='6' fill='none' stroke-miterlimit='10'/>" },
        { "markers", "<defs><marker id='m' markerWidth='20' markerHeight='20' markerUnits='userSpaceOnUse' "
                     "overflow='visible'><circle cx='10' cy='0' r='8' fill='#00f'/></marker></defs>"
                     "<path d='M40 60 L50 30 L60 60' fill='none' stroke='#f00' marker-mid='url(#m)' "
                     "marker-end='url(#m)'/>" },
        { "text", "<text x='30' y='50' font-size='10'>Hi</text>" },
        { "image", fmt::format("<image x='30' y='30' width='10' height='10' href='{}'/>", tiny_png) },
        { "use of a line", "<defs><line id='l' x1='50' y1='50' x2='50' y2='5' stroke='#f00'/></defs>"
                           "<use href='#l' x='10'/>" },
        { "turned line", "<line x1='50' y1='50' x2='50' y2='5' stroke='#f00' transform='rotate(30 50 50)'/>" },
        { "blur", "<defs><filter id='f'><feGaussianBlur stdDeviation='3'/></filter></defs>"
                  "<rect x='40' y='40' width='20' height='20' fill='#f00' filter='url(#f)'/>", true },
        { "offset shadow", "<defs><filter id='f' x='-50%' y='-50%' width='250%' height='250%'>"
                           "<feOffset dx='15' dy='15'/></filter></defs>"
                           "<rect x='40' y='40' width='10' height='10' fill='#f00' filter='url(#f)'/>", true },
        { "clip path", "<defs><clipPath id='c'><rect x='45' y='45' width='5' height='5'/></clipPath></defs>"
                       "<rect x='40' y='40' width='20' height='20' fill='#f00' clip-path='url(#c)'/>" },
        { "mask", "<defs><mask id='k'><rect x='45' y='45' width='5' height='5' fill='#fff'/></mask></defs>"
                  "<rect x='40' y='40' width='20' height='20' fill='#f00' mask='url(#k)'/>", true },
        { "group opacity", "<g opacity='0.5'><line x1='50' y1='50' x2='50' y2='5' stroke='#f00'/></g>", true },
    };
}

}
