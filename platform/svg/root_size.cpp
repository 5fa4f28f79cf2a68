#include <array>

#include "platform/svg/checks.h"
#include "platform/svg/checks_internal.h"
#include "platform/svg/values_internal.h"

namespace horavanta::platform::svg {

namespace detail {

namespace {

// A side of the root: none when it is not given (absent, a percentage,
// auto), so that it follows from the other side and the view box.
struct Side {
    bool known { true }; // false: a sheet may set it otherwise
    std::optional<double> pixels;
};

bool is_size_value(std::string_view value)
{
    if (equals_ignoring_case(trim(value), "auto"))
        return true;
    const std::optional<Length> length = read_length(value);
    return length && length->value >= 0;
}

Side root_side(const Drawing& drawing, std::string_view name, std::optional<double> font_size)
{
    const std::array<std::string_view, 1> properties { name };
    const Cascaded cascaded = drawing.sheets.cascade(
        drawing.root, properties, name, [](std::string_view, std::string_view value) { return is_size_value(value); });
    if (cascaded.candidates.empty())
        return {};
    if (cascaded.candidates.size() > 1 || cascaded.inherits)
        return { false, std::nullopt };
    const std::optional<Length> length = read_length(cascaded.candidates.front().value);
    if (!length || length->unit == Unit::Percent)
        return {};
    const bool of_font = length->unit == Unit::Em || length->unit == Unit::Ex;
    if (of_font && !font_size)
        return { false, std::nullopt };
    return { true, to_pixels(*length, font_size.value_or(0)) };
}


}

std::optional<double> root_font_size(const Drawing& drawing)
{
    static constexpr std::array<std::string_view, 2> properties { "font-size", "font" };
    const Cascaded cascaded
        = drawing.sheets.cascade(drawing.root, properties, "font-size", [](std::string_view property, std::string_view value) {
              return font_size_of(property, value).has_value();
          });
    if (cascaded.candidates.empty())
        return default_font_size;
    if (cascaded.candidates.size() > 1 || cascaded.inherits)
        return std::nullopt;
    // The cascade keeps only declarations that read.
    const Candidate& only = cascaded.candidates.front();
    const FontSize size = *font_size_of(only.property, only.value);
    return std::max(size.absolute, size.relative * default_font_size);
}

std::optional<Size> declared_size(const Drawing& drawing)
{
    const std::optional<double> font_size = root_font_size(drawing);
    const Side width = root_side(drawing, "width", font_size);
    const Side height = root_side(drawing, "height", font_size);
    if (!width.known || !height.known)
        return std::nullopt;
    // As Document::size sizes a drawing: a side not given follows from the
    // other and the view box's aspect, else is the view box's side, else 100.
    // A view box here has area (root_view_box).
    const std::optional<Rect>& box = drawing.view_box;
    if (width.pixels && height.pixels)
        return Size { *width.pixels, *height.pixels };
    if (width.pixels)
        return Size { *width.pixels, box ? *width.pixels * box->height() / box->width() : 100 };
    if (height.pixels)
        return Size { box ? *height.pixels * box->width() / box->height() : 100, *height.pixels };
    if (box)
        return Size { box->width(), box->height() };
    return Size { 100, 100 };
}

}

Result<std::optional<Rect>> read_view_box_text(std::string_view text)
{
    if (!detail::view_box_numbers(text))
        return error("not four numbers");
    std::optional<Rect> box = detail::read_view_box(text);
    if (box && !(box->width() > 0 && box->height() > 0))
        return std::optional<Rect> {};
    return box;
}

std::optional<Rect> root_view_box(const xml::Document& document)
{
    const std::optional<std::string_view> text = document.root().attribute("viewBox");
    if (!text)
        return std::nullopt;
    Result<std::optional<Rect>> box = read_view_box_text(*text);
    return box.has_value() ? *box : std::nullopt;
}

}
