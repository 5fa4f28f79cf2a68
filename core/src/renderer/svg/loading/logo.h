#pragma once

// The loading indicator's logo and how it turns.

#include <chrono>
#include <string>
#include <string_view>

namespace horavanta::core {

// The logo with its two placeholders "{MIDDLE}" and "{OUTER}" (degrees).
[[nodiscard]] std::string_view loading_logo_template();

// The rings' angle in degrees: 0 for the first 0.3 s, then one eased turn
// every 2.2 s (slow at its ends, fastest in the middle).
[[nodiscard]] float loading_angle(std::chrono::nanoseconds since_start);

// The logo turned: the middle ring by `angle`, the outer one by -`angle`,
// each written with one decimal.
[[nodiscard]] std::string loading_logo(float angle);

}
