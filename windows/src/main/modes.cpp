/*
 * Turns the raw command line into what a run needs. The arguments are re-encoded as valid UTF-8
 * text, and the mode is chosen from the first argument after the program's path. A preview window
 * handle is parsed as a plain decimal number, and a clock run's settings are merged from storage,
 * command-line overrides and option defaults. The functions keep no state. The shell calls
 * text_arguments first and passes the arguments after index 0 to the others, and the existence
 * check is passed in so tests can fake the disk.
 */
#include "windows/src/main/modes.h"

#include "platform/unicode/unicode.h"

namespace horavanta::windows {

Mode select_mode(std::span<const std::string> args, const std::function<bool(const std::string& path)>& path_exists)
{
    if (args.empty())
        return Mode::Screensaver;
    const std::string& first = args.front();
    // Windows appends the owner window to "/c" after a colon.
    std::string switch_text = platform::unicode::to_lowercase(std::string_view(first).substr(0, first.find(':')));
    // Only exactly two characters count, so "/sc" or "/x" fall through to the face-file checks.
    if (switch_text.size() == 2 && (switch_text[0] == '/' || switch_text[0] == '-')) {
        switch (switch_text[1]) {
        case 's':
            return Mode::Screensaver;
        case 'c':
            return Mode::Settings;
        case 'p':
            return Mode::Preview;
        default:
            break;
        }
    }
    // The ending test is case-sensitive and short-circuits, so the disk is asked only when neither
    // ending matches. "CLOCK.SVG" is a face file only when it exists.
    if (first.ends_with(".svg") || first.ends_with(".swf") || path_exists(first))
        return Mode::FaceFile;
    return Mode::Screensaver;
}

std::optional<std::uint64_t> parse_preview_handle(std::string_view text)
{
    std::string_view digits = platform::unicode::trim_white_space(text);
    // Only one '+' is removed, so "++1" fails at its second '+'.
    if (digits.starts_with('+'))
        digits.remove_prefix(1);
    if (digits.empty())
        return std::nullopt;
    std::uint64_t value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9')
            return std::nullopt;
        auto digit = static_cast<std::uint64_t>(c - '0');
        // The overflow is caught before multiplying. With value 1844674407370955161, (UINT64_MAX -
        // 6) / 10 is 1844674407370955160, so a last digit 6 is refused, while digit 5 gives
        // exactly UINT64_MAX.
        if (value > (UINT64_MAX - digit) / 10)
            return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

std::vector<std::string> text_arguments(int argc, const char* const* argv)
{
    std::vector<std::string> args;
    args.reserve(static_cast<std::size_t>(argc > 0 ? argc : 0));
    for (int i = 0; i < argc; ++i) {
        std::string text;
        // A null argv entry becomes an empty string. Decoding and re-encoding replaces every
        // invalid byte sequence, so each element is valid UTF-8.
        for (char32_t code_point : platform::unicode::decode_utf8(argv[i] ? argv[i] : ""))
            platform::unicode::append_utf8(text, code_point);
        args.push_back(std::move(text));
    }
    return args;
}

core::Settings assemble_settings(core::Settings stored, std::span<const std::string> args,
    const std::function<core::TimeFormat()>& system_choice)
{
    // Overrides replace stored values first. Option defaults then complete the result, and only
    // after that is an Auto time format resolved, so an Auto from either storage or the command
    // line is replaced.
    auto overrides = core::settings_from_args(args, core::BUILTIN_OPTIONS);
    auto merged = core::merge_settings(std::move(stored), overrides);
    return core::resolve_auto_time_format(core::apply_option_defaults(std::move(merged), core::BUILTIN_OPTIONS),
        system_choice);
}

}
