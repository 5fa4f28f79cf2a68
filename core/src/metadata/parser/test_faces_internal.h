#pragma once

// Small face texts for the parser's tests.

#include <string>
#include <string_view>

namespace horavanta::core::testing {

// A 100 x 100 drawing with one metadata block holding `block`, its start tag
// carrying `attributes`, followed by `drawing`.
inline std::string face(std::string_view block, std::string_view drawing = "", std::string_view attributes = "")
{
    std::string text = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100\" height=\"100\">\n<metadata><horavanta";
    if (!attributes.empty())
        text += " " + std::string(attributes);
    text += ">";
    text += block;
    text += "</horavanta></metadata>\n";
    text += drawing;
    text += "\n</svg>\n";
    return text;
}

}
