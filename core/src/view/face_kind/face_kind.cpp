/*
 * Names face kinds for the log and picks a kind from a path's ending. FaceSource::from_path
 * combines the two and logs the detected kind. FaceSource::kind reads the kind back, reporting SVG
 * for text held in memory.
 */
#include "core/src/view/face_kind/face_kind.h"

#include <fmt/format.h>

#include "platform/log/log.h"
#include "platform/unicode/unicode.h"

namespace horavanta::core {

std::string_view display_name(FaceKind kind)
{
    switch (kind) {
    case FaceKind::Svg:
        return "SVG Clock (metadata-driven)";
    case FaceKind::Swf:
        return "Flash SWF Animation (Ruffle)";
    case FaceKind::Lottie:
        return "Lottie JSON Animation";
    }
    // Reached only for a value outside the three enumerators, and then yields an empty name.
    return {};
}

Result<FaceKind> face_kind_from_path(std::string_view path)
{
    // Only the comparison uses the lower-cased copy; the error message and the FaceSource keep the
    // path exactly as given.
    std::string lower = platform::unicode::to_lowercase(path);
    std::string_view name = lower;
    // Four characters is the shortest ending, so a path that is exactly ".svg" is still accepted.
    if (name.size() >= 4) {
        if (name.ends_with(".svg"))
            return FaceKind::Svg;
        if (name.ends_with(".swf"))
            return FaceKind::Swf;
        if (name.ends_with(".json") || name.ends_with(".lottie"))
            return FaceKind::Lottie;
    }
    return error(fmt::format("Unsupported file format: {}. Supported: .svg, .swf, .json", path));
}

Result<FaceSource> FaceSource::from_path(std::string path)
{
    FaceKind kind = HV_TRY(face_kind_from_path(path));
    HV_INFO("horavanta_core::view", "Detected format: {}", display_name(kind));
    return FaceSource { FaceFile { std::move(path), kind } };
}

FaceKind FaceSource::kind() const
{
    if (const auto* file = std::get_if<FaceFile>(&source))
        return file->kind;
    return FaceKind::Svg;
}

}
