/*
 * Builds the loading indicator: a fixed SVG whose middle and outer rings take opposite rotations,
 * and the eased angle those rings follow over time. loading_angle turns elapsed time into degrees,
 * and loading_logo writes that angle into the template's two placeholders.
 */
#include "core/src/renderer/svg/loading/logo.h"

#include <cmath>
#include <string>

#include <fmt/format.h>

namespace horavanta::core {

namespace {

// Three rings about (202.08, 174.97) in the group's coordinates, the middle
// of the 1300 x 1300 canvas: the middle ring (open from 12 to 3 o'clock)
// and the outer one (open from 11 to 2) turn by the placeholders, the inner
// arc (open on the right) stands still.
constexpr std::string_view logo_template =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"1300\" height=\"1300\" viewBox=\"0 0 1300 1300\">"
    "<g transform=\"translate(447.92 475.03)\" fill-rule=\"evenodd\">"
    "<g transform=\"rotate({MIDDLE} 202.08 174.97)\">"
    "<path fill=\"#0F98B7\" d=\"M360.83 174.97A158.75 158.75 0 1 1 202.08 16.22L202.08 45.07A129.9 129.9 0 1 0 331.98 174.97Z\"/>"
    "</g>"
    "<path fill=\"#00C0E8\" d=\"M283.72 256.61A115.45 115.45 0 1 1 283.72 93.33L263.32 113.73A86.6 86.6 0 1 0 263.32 236.21Z\"/>"
    "<g transform=\"rotate({OUTER} 202.08 174.97)\">"
    "<path fill=\"#1C7592\" d=\"M377.02 73.97A202 202 0 1 1 101.08 0.03L115.48 24.97A173.2 173.2 0 1 0 352.08 88.37Z\"/>"
    "</g>"
    "</g>"
    "</svg>";

// One coordinate of a cubic Bezier running from 0 to 1, with control values a and b, at parameter
// w: w = 0 gives 0 and w = 1 gives 1.
float bezier(float a, float b, float w)
{
    const float v = 1 - w;
    return 3 * v * v * w * a + 3 * v * w * w * b + w * w * w;
}

std::string replace_once(std::string text, std::string_view placeholder, const std::string& value)
{
    // Only the first occurrence is replaced; a missing placeholder leaves the text unchanged.
    if (auto at = text.find(placeholder); at != std::string::npos)
        text.replace(at, placeholder.size(), value);
    return text;
}

}

std::string_view loading_logo_template() { return logo_template; }

float loading_angle(std::chrono::nanoseconds since_start)
{
    using namespace std::chrono;
    if (since_start < milliseconds(300))
        return 0.0f;
    const nanoseconds turning = since_start - milliseconds(300);
    // Whole seconds and the nanosecond rest are converted separately, so the fraction keeps its
    // float precision however long the clock has run.
    const auto whole = duration_cast<seconds>(turning);
    const float u = static_cast<float>(whole.count()) + static_cast<float>((turning - whole).count()) / 1e9f;
    const float phase = std::fmod(u, 2.2f) / 2.2f;
    float low = 0.0f;
    float high = 1.0f;
    // Bisection finds the parameter at which the time curve (controls 0.55 and 0.45) reaches the
    // phase, and the angle is the eased curve (controls 0 and 1) at that parameter. At phase 0.5
    // both curves give 0.5, so the angle is 180 degrees.
    for (int step = 0; step < 30; ++step) {
        const float middle = (low + high) / 2;
        if (phase > bezier(0.55f, 0.45f, middle))
            low = middle;
        else
            high = middle;
    }
    const float w = (low + high) / 2;
    return bezier(0.0f, 1.0f, w) * 360.0f;
}

std::string loading_logo(float angle)
{
    // Each ring's angle is written with one decimal: 12.46 becomes 12.5 for the middle ring and
    // -12.5 for the outer one.
    std::string text = replace_once(std::string(logo_template), "{MIDDLE}", fmt::format("{:.1f}", angle));
    return replace_once(std::move(text), "{OUTER}", fmt::format("{:.1f}", -angle));
}

}
