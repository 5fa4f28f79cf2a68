#include <mutex>

#include <fmt/format.h>
#include <fontconfig/fontconfig.h>

#include "platform/svg/fonts.h"

namespace horavanta::platform::svg {

namespace {

std::string escaped(std::string_view text)
{
    std::string result;
    for (const char character : text) {
        switch (character) {
        case '&':
            result += "&amp;";
            break;
        case '<':
            result += "&lt;";
            break;
        case '>':
            result += "&gt;";
            break;
        default:
            result += character;
        }
    }
    return result;
}

// Rules read before the system's configuration, so that each generic family
// asks for its preferred face first and the system's choices follow.
std::string generic_family_rules(const GenericFamilies& families)
{
    std::string rules = "<?xml version=\"1.0\"?><fontconfig>";
    const std::pair<std::string_view, const std::string*> aliases[] = {
        { "serif", &families.serif },
        { "sans-serif", &families.sans_serif },
        { "cursive", &families.cursive },
        { "fantasy", &families.fantasy },
        { "monospace", &families.monospace },
    };
    for (const auto& [generic, preferred] : aliases)
        rules += fmt::format("<alias><family>{}</family><prefer><family>{}</family></prefer></alias>", generic,
            escaped(*preferred));
    rules += "</fontconfig>";
    return rules;
}

std::size_t load_once(const GenericFamilies& families)
{
    FcConfig* config = FcConfigCreate();
    if (config == nullptr)
        return 0;
    const std::string rules = generic_family_rules(families);
    FcConfigParseAndLoadFromMemory(config, reinterpret_cast<const FcChar8*>(rules.c_str()), FcFalse);
    // The system's fonts.conf names the system font folders and the
    // per-user ones.
    FcConfigParseAndLoad(config, nullptr, FcFalse);
    if (!FcConfigBuildFonts(config)) {
        FcConfigDestroy(config);
        return 0;
    }
    FcFontSet* fonts = FcConfigGetFonts(config, FcSetSystem);
    const std::size_t count = fonts != nullptr ? static_cast<std::size_t>(fonts->nfont) : 0;
    // The current configuration is what every text layout of the process
    // resolves fonts with. It lives as long as the process: our reference
    // is never dropped.
    FcConfigSetCurrent(config);
    return count;
}

}

std::size_t load_system_fonts(const GenericFamilies& families)
{
    static std::once_flag once;
    static std::size_t count = 0;
    std::call_once(once, [&families] { count = load_once(families); });
    return count;
}

}
