// Fog records and constants: the first record at 32, the wrap after 32,736, one record for
// equal parameters, a new buffer when the ring wraps while the GPU may still read it, the
// fog parameters per mode, and the engine-to-interface value tables.
#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/Core/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/Metal/MetalFog.h"
#include "tests/Runtime/GfxDevice/Metal/MetalTestSupport.h"

using MetalFogTest = MetalRecordingTest;

TEST_F(MetalFogTest, RecordsRingAndAreFencedByFrame)
{
    BuiltinShaderParamValues builtins;
    MetalFogConstantBuffer fog;
    MetalFogParams params;
    params.mode = 2;
    params.color[0] = 0.5f;
    params.density = 0.25f;
    EXPECT_TRUE(fog.Enable(params, builtins, 1, 0));
    EXPECT_EQ(fog.GetOffset(), 32u);
    EXPECT_EQ(fog.GetBuffer()->label, "FogConstantBuffer");
    EXPECT_FALSE(fog.Enable(params, builtins, 1, 0)); // same values: no record
    EXPECT_EQ(fog.GetOffset(), 32u);
    float record[4];
    std::memcpy(record, static_cast<uint8_t*>(fog.GetBuffer()->contents()) + 32, 16);
    EXPECT_FLOAT_EQ(record[0], 0.25f * 1.2011224f);
    uint16_t half;
    std::memcpy(&half, static_cast<uint8_t*>(fog.GetBuffer()->contents()) + 48, 2);
    EXPECT_EQ(half, 0x3800); // 0.5

    // Fill the lap: the record at 32,736 is the last before the wrap.
    const mtl::Buffer* first = fog.GetBuffer().get();
    for (int i = 2; i <= 1023; ++i)
    {
        params.density = static_cast<float>(i);
        fog.Enable(params, builtins, 2, 0);
    }
    EXPECT_EQ(fog.GetOffset(), 32736u);
    EXPECT_EQ(fog.GetBuffer().get(), first);
    // Frame 2 is not complete: the wrap moves to a new buffer.
    params.density = 5000;
    fog.Enable(params, builtins, 2, 1);
    EXPECT_EQ(fog.GetOffset(), 0u);
    EXPECT_NE(fog.GetBuffer().get(), first);
    // A wrap after the GPU finished keeps the buffer.
    const mtl::Buffer* second = fog.GetBuffer().get();
    for (int i = 0; i < 1023; ++i)
    {
        params.density = static_cast<float>(10000 + i);
        fog.Enable(params, builtins, 3, 2);
    }
    EXPECT_EQ(fog.GetOffset(), 32736u);
    params.density = 1;
    fog.Enable(params, builtins, 4, 3);
    EXPECT_EQ(fog.GetOffset(), 0u);
    EXPECT_EQ(fog.GetBuffer().get(), second);

    mtl::RenderCommandEncoder encoder(nullptr);
    fog.Bind(encoder);
    EXPECT_EQ(Rec().Count(encoder.Name() + ".setVertexBuffer " + second->Name() + " 0 6"), 1u);
    EXPECT_EQ(Rec().Count(encoder.Name() + ".setFragmentBuffer " + second->Name() + " 16 1"), 1u);
}

TEST(MetalFogParamsTest, ParametersPerMode)
{
    BuiltinShaderParams::Initialize();
    const struct
    {
        int mode;
        float start, end, density;
        float expected[4];
    } table[] = {
        {1, 10, 30, 0, {0, 0, -0.05f, 1.5f}},
        {1, 10, 10, 0, {0, 0, 0, 0}}, // end equal to start
        {2, 10, 30, 0.5f, {0.5f * 1.2011224f, 0.5f * 1.442695f, 0, 0}},
        {3, 0, 1, 2, {2 * 1.2011224f, 2 * 1.442695f, 0, 0}},
    };
    for (const auto& row : table)
    {
        MetalFogParams fog;
        fog.mode = row.mode;
        fog.start = row.start;
        fog.end = row.end;
        fog.density = row.density;
        float out[4];
        MetalComputeFogParams(fog, out);
        for (int i = 0; i < 4; ++i)
            EXPECT_FLOAT_EQ(out[i], row.expected[i]) << row.mode << " " << i;
    }
    BuiltinShaderParamValues builtins;
    MetalFogConstantBuffer fog; // no device: the built-ins are still set
    MetalFogParams params;
    params.mode = 1;
    params.color[2] = 1;
    params.start = 0;
    params.end = 4;
    EXPECT_FALSE(fog.Enable(params, builtins, 1, 0));
    EXPECT_FLOAT_EQ(builtins.GetVectorParam(kShaderVecFFFogParams)[3], 1.0f);
    EXPECT_FLOAT_EQ(builtins.GetVectorParam(kShaderVecFFFogColor)[2], 1.0f);
}

TEST(MetalValueTables, EngineValuesToTheInterface)
{
    EXPECT_EQ(MetalPrimitiveType(2), 3u); // quads as indexed triangles
    EXPECT_EQ(MetalPrimitiveType(5), 0u);
    EXPECT_EQ(MetalBlendOperation(4), 4u);
    EXPECT_EQ(MetalBlendOperation(12), 0u);
    const uint32_t factors[11] = {0, 1, 6, 2, 7, 4, 3, 8, 9, 10, 5};
    for (int i = 0; i < 11; ++i)
        EXPECT_EQ(MetalBlendFactor(i), factors[i]) << i;
    EXPECT_EQ(MetalCompareFunction(0), 7u); // disabled: always
    EXPECT_EQ(MetalCompareFunction(4), 3u);
    EXPECT_EQ(MetalStencilOperation(6), 6u);
    EXPECT_EQ(MetalCullMode(2), 2u);
}
