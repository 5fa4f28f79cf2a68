#pragma once

// Where a face comes from and which kind of face it is.

#include <string>
#include <string_view>
#include <variant>

#include "platform/base/result.h"

namespace horavanta::core {

// Only Svg faces are drawn; the renderer set-up refuses the others.
enum class FaceKind {
    Svg,
    Swf,
    Lottie,
};

// "SVG Clock (metadata-driven)", "Flash SWF Animation (Ruffle)",
// "Lottie JSON Animation".
[[nodiscard]] std::string_view display_name(FaceKind kind);

// The kind by the path's ending (".svg", ".swf", ".json" or ".lottie",
// compared lower-cased by the Unicode rules); no file is opened. Fails with
// "Unsupported file format: {path}. Supported: .svg, .swf, .json".
[[nodiscard]] Result<FaceKind> face_kind_from_path(std::string_view path);

struct FaceFile {
    std::string path;
    FaceKind kind { FaceKind::Svg };
};

// An SVG text held in memory, such as the built-in face.
struct BuiltinFace {
    std::string svg;
};

struct FaceSource {
    std::variant<FaceFile, BuiltinFace> source;

    // The file's source with the kind of its path; logs "Detected format: {}"
    // with the kind's display name (info, target "horavanta_core::view").
    // Fails as face_kind_from_path does.
    [[nodiscard]] static Result<FaceSource> from_path(std::string path);
    [[nodiscard]] static FaceSource builtin(std::string svg) { return FaceSource { BuiltinFace { std::move(svg) } }; }

    // Builtin faces are SVG.
    [[nodiscard]] FaceKind kind() const;
};

}
