/*
 * Checks spirv_entry_points against the embedded textured shader, whose vertex and fragment
 * modules each name one entry point, and against hand-built word vectors that must each fail with
 * an exact message.
 */
#include "platform/gpu/spirv.h"

#include <gtest/gtest.h>

#include "platform/gpu/testdata/textured.glsl.h"

namespace horavanta::platform::gpu {
namespace {

TEST(SpirvEntryPoints, EmbeddedShadersNameTheirStagesEntryPoints)
{
    auto vertex = spirv_entry_points(shaders::textured_shader.vertex);
    auto fragment = spirv_entry_points(shaders::textured_shader.fragment);
    ASSERT_TRUE(vertex.has_value()) << vertex.error();
    ASSERT_TRUE(fragment.has_value()) << fragment.error();
    ASSERT_EQ(vertex->size(), 1u);
    ASSERT_EQ(fragment->size(), 1u);
    EXPECT_EQ((*vertex)[0].name, "vs_main");
    EXPECT_EQ((*vertex)[0].stage, ExecutionStage::Vertex);
    EXPECT_EQ((*fragment)[0].name, "fs_main");
    EXPECT_EQ((*fragment)[0].stage, ExecutionStage::Fragment);
}

TEST(SpirvEntryPoints, BrokenModulesAreRefused)
{
    constexpr std::uint32_t magic = 0x07230203;
    struct Case {
        std::vector<std::uint32_t> words;
        const char* message;
    };
    // The broken modules pass the header checks so only the instruction at word 5 decides: (9u <<
    // 16) | 15 claims 9 words of a 7-word span, a zero word has a count of 0, and (4u << 16) | 15
    // spans words 5 to 8 whose single name word has no zero byte.
    const Case cases[] = {
        { {}, "too short" },
        { { magic, 0, 0, 0 }, "too short" },
        { { 0x03022307, 0, 0, 0, 0 }, "wrong magic number" },
        // An instruction that claims more words than there are.
        { { magic, 0, 0, 0, 0, (9u << 16) | 15, 0 }, "broken instruction at word 5" },
        // An instruction of no words would never end.
        { { magic, 0, 0, 0, 0, 0 }, "broken instruction at word 5" },
        // An entry point whose name has no terminating nul.
        { { magic, 0, 0, 0, 0, (4u << 16) | 15, 0, 1, 0x61616161 }, "broken instruction at word 5" },
    };
    for (const Case& c : cases) {
        auto result = spirv_entry_points(c.words);
        ASSERT_TRUE(result.is_error()) << c.message;
        EXPECT_EQ(result.error(), c.message);
    }
}

}
}
