#pragma once

// GoogleTest fixtures for tests that draw offscreen: a device, and the
// clock's pipelines for colour targets of one format.

#include <gtest/gtest.h>

#include "core/src/renderer/gpu/pipelines/pipelines.h"
#include "core/src/renderer/testing/gpu_fixture.h"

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

    ClockPipelines m_pipelines;
};

}
