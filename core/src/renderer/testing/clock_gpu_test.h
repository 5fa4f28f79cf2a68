#pragma once

// GoogleTest fixtures for tests that draw offscreen: a device, and the
// clock's pipelines for colour targets of one format.

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "core/src/renderer/gpu/pipelines/pipelines.h"
#include "core/src/renderer/testing/gpu_fixture.h"
#include "platform/base/result_testing.h"

namespace horavanta::core::testing {

class GpuTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto created = create_gpu();
        ASSERT_TRUE(created.has_value()) << created.error();
        m_gpu = std::move(created).value();
    }

    Gpu m_gpu;
};

class ClockGpuTest : public GpuTest {
protected:
    void SetUp() override
    {
        GpuTest::SetUp();
        if (HasFatalFailure())
            return;
        auto pipelines = create_pipelines(m_gpu.device, platform::gpu::TextureFormat::Rgba8Unorm);
        ASSERT_TRUE(pipelines.has_value()) << pipelines.error();
        m_pipelines = std::move(pipelines).value();
    }

    // The drawing parsed; null when it does not parse, which fails the
    // test. A test asserts it before it reads it.
    static std::unique_ptr<Drawing> drawing_of(std::string text)
    {
        auto drawing = parse_drawing(std::move(text));
        EXPECT_TRUE(drawing.has_value()) << drawing.error();
        return value_of(std::move(drawing)).value_or(nullptr);
    }

    ClockPipelines m_pipelines;
};

}
