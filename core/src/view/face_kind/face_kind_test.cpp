/*
 * Checks that the kind follows the path's ending in any letter case, and that every other ending
 * fails with the path quoted as given. Also checks that FaceSource keeps the path unchanged,
 * writes one record of the view target and reports built-in faces as SVG.
 */
#include "core/src/view/face_kind/face_kind.h"

#include <gtest/gtest.h>

#include "platform/log/log.h"

namespace horavanta::core {
namespace {

TEST(FaceKindFromPath, KindByTheEndingInAnyCase)
{
    struct Case {
        const char* path;
        FaceKind kind;
    };
    const Case cases[] = {
        { "clock.svg", FaceKind::Svg },
        { "/faces/Clock.SVG", FaceKind::Svg },
        { "a.swf", FaceKind::Swf },
        { "anim.JSON", FaceKind::Lottie },
        { "anim.lottie", FaceKind::Lottie },
        { ".svg", FaceKind::Svg },
        // Lower-cased by the Unicode rules, not byte by byte.
        { "\u00c9T\u00c9.SVG", FaceKind::Svg },
    };
    for (const Case& c : cases) {
        auto kind = face_kind_from_path(c.path);
        ASSERT_TRUE(kind.has_value()) << c.path << ": " << kind.error();
        EXPECT_EQ(kind.value(), c.kind) << c.path;
    }
}

TEST(FaceKindFromPath, OtherEndingsNameThePathAsGiven)
{
    // "clock.svg.bak" shows that only the final ending counts, "svg" has no dot, and "" is the
    // empty path.
    for (const char* path : { "Clock.PNG", "svg", "", "clock.svg.bak", "clock.js" }) {
        auto kind = face_kind_from_path(path);
        ASSERT_TRUE(kind.is_error()) << path;
        EXPECT_EQ(kind.error(), std::string("Unsupported file format: ") + path + ". Supported: .svg, .swf, .json");
    }
}

TEST(FaceSource, FromPathLogsTheKindAndKeepsThePath)
{
    platform::log::Capture capture;
    // The mixed-case ".Swf" is still detected, while the stored path keeps its original case.
    auto source = FaceSource::from_path("Face.Swf");
    ASSERT_TRUE(source.has_value()) << source.error();
    EXPECT_EQ(source->kind(), FaceKind::Swf);
    EXPECT_EQ(std::get<FaceFile>(source->source).path, "Face.Swf");
    auto records = capture.records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].target, "horavanta_core::view");
    EXPECT_EQ(records[0].message, "Detected format: Flash SWF Animation (Ruffle)");

    EXPECT_TRUE(FaceSource::from_path("face.txt").is_error());
    EXPECT_EQ(FaceSource::builtin("<svg/>").kind(), FaceKind::Svg);
}

}
}
