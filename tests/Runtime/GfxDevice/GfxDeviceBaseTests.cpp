/*
 * Checks the behaviour that graphics devices share, using a recording device that notes calls by
 * name so that they can be counted. The tests cover built-in shader values, projection conversion,
 * lights, texture IDs, statistics, cached state objects and vertex buffers. Most of them make a
 * device on the stack, call it and read the result back through its accessors. References such as
 * the built-in parameter values are taken once and show later changes. Some state outlives a
 * device, notably the ID counters, the capabilities and the current device pointer, so tests that
 * depend on it set it up themselves.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "Runtime/GfxDevice/DeviceCapabilities.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Shaders/PropertyBlock.h"
#include "tests/Runtime/GfxDevice/RecordingGfxDevice.h"

namespace
{
Matrix4x4f Perspective(float nearPlane, float farPlane)
{
    Matrix4x4f m;
    m.SetPerspective(60.0f, 1.5f, nearPlane, farPlane);
    return m;
}

// Clip-space depth over w of a point at view distance d.
float DepthAfterDivide(const Matrix4x4f& m, float d)
{
    // The camera looks down negative z, so a point at distance d has z = -d. For planes 0.5 and
    // 40, the GL matrix gives clip z = -0.5 and w = 0.5 at the near plane, hence depth -1.
    const float z = -d;
    const float clipZ = m.Get(2, 2) * z + m.Get(2, 3);
    const float clipW = m.Get(3, 2) * z + m.Get(3, 3);
    return clipZ / clipW;
}
}

TEST(GfxDeviceBase, ConstructionValues)
{
    RecordingGfxDevice device;
    const BuiltinShaderParamValues& values = device.GetBuiltinParamValues();
    for (int i = 0; i < 8; ++i)
    {
        // Lights start with a nonzero position but a black colour, so an unset light adds nothing.
        EXPECT_EQ(values.GetVectorParam(kShaderVecLightPosition0 + i)[0], 1.0f);
        EXPECT_EQ(values.GetVectorParam(kShaderVecLightColor0 + i)[0], 0.0f);
    }
    EXPECT_EQ(values.GetInstanceVectorParam()[3], 0.0f);
    // The projection starts as zeros, not as an identity matrix, so it has to be set before it is
    // used.
    EXPECT_EQ(values.GetMatrixParam(kShaderMatProj)[0], 0.0f);
    EXPECT_EQ(device.GetFogParams().mode, kFogDisabled);
    EXPECT_FALSE(device.GetInvertProjection());
    EXPECT_FALSE(device.IsInsideFrame());
    EXPECT_TRUE(device.IsThreadable());
    for (int kind = 0; kind < kShaderKindCount; ++kind)
        EXPECT_EQ(device.GetBuiltinParamIndices(kind)->entries[2].location, -1);
    EXPECT_EQ(device.Stats().GetScreenBytes(), 49152);
}

TEST(GfxDeviceBase, InvertProjectionFlipsOnce)
{
    RecordingGfxDevice device;
    Matrix4x4f projection = Perspective(0.3f, 100.0f);
    // Matrices are stored by column, so 5 and 13 are both in the second row. A symmetric
    // perspective has 0 at 13, where a change of sign would not show; 0.25 makes it visible.
    projection[13] = 0.25f;
    device.SetProjectionMatrix(projection);
    const BuiltinShaderParamValues& values = device.GetBuiltinParamValues();

    device.SetInvertProjection(true);
    // The repeated call must do nothing. If it negated the row again, the matrix would be upright
    // while the flag still said inverted.
    device.SetInvertProjection(true);
    EXPECT_EQ(values.GetMatrixParam(kShaderMatProj)[5], -projection[5]);
    EXPECT_EQ(values.GetMatrixParam(kShaderMatProj)[13], -projection[13]);
    EXPECT_EQ(values.GetVectorParam(kShaderVecProjectionParams)[0], -1.0f);
    EXPECT_TRUE(device.GetInvertProjection());

    device.SetInvertProjection(false);
    // Negation is exact in floating point, so flipping back must give the very same values and no
    // tolerance is needed.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(values.GetMatrixParam(kShaderMatProj)[i], projection[i]) << i;
    EXPECT_EQ(values.GetVectorParam(kShaderVecProjectionParams)[0], 1.0f);
}

TEST(GfxDeviceBase, ConvertProjectionToDevice)
{
    const float nearPlane = 0.5f, farPlane = 40.0f;
    const Matrix4x4f gl = Perspective(nearPlane, farPlane);

    Matrix4x4f unchanged = gl;
    // With the first flag true the matrix stays in GL form, and the request to invert has no
    // effect.
    ConvertProjectionToDevice(unchanged, true, true);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(unchanged[i], gl[i]);

    Matrix4x4f metal = gl;
    ConvertProjectionToDevice(metal, false, false);
    // The depth range changes from -1..1 to 0..1, which amounts to z' = (z + w) / 2: the near
    // plane goes from -1 to 0 and the far plane stays at 1. The near plane is therefore the check
    // that tells the two ranges apart.
    EXPECT_NEAR(DepthAfterDivide(metal, nearPlane), 0.0f, 1e-5f);
    EXPECT_NEAR(DepthAfterDivide(metal, farPlane), 1.0f, 1e-5f);
    EXPECT_NEAR(DepthAfterDivide(gl, nearPlane), -1.0f, 1e-5f);

    Matrix4x4f inverted = gl;
    ConvertProjectionToDevice(inverted, false, true);
    // Elements 1, 5, 9 and 13 form the second row, the one that produces clip y. Negating it turns
    // the image upside down, while the depth conversion still applies.
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(inverted[4 * c + 1], -gl[4 * c + 1]);
    EXPECT_NEAR(DepthAfterDivide(inverted, farPlane), 1.0f, 1e-5f);
}

TEST(GfxDeviceBase, VertexLightValues)
{
    RecordingGfxDevice device;
    Matrix4x4f view;
    // A pure translation makes the cases easy to tell apart: position (4, 5, 6) becomes (5, 7, 9),
    // but a direction must ignore the offset and just change sign.
    view.SetTranslate(Vector3f(1.0f, 2.0f, 3.0f));
    device.SetViewMatrix(view);
    const BuiltinShaderParamValues& values = device.GetBuiltinParamValues();

    struct Case
    {
        int type;
        float angle;
        float expectedAtten[2];
        float expectedSpot[4];
        float expectedPosition[4];
    };
    // A 60 degree spot uses the cosines of a half and a quarter of its angle, 30 and 15 degrees.
    // The second attenuation value is 1 / (0.9659 - 0.8660), about 10.
    const float cos30 = std::cos(3.1415927f / 6.0f);
    const float cos15 = std::cos(3.1415927f / 12.0f);
    const Case cases[] = {
        // Spot of 60 degrees: its direction (0, 0, 1) seen from the camera, negated.
        {0, 60.0f, {cos30, 1.0f / (cos15 - cos30)}, {0.0f, 0.0f, -1.0f, 0.0f}, {5.0f, 7.0f, 9.0f, 1.0f}},
        // Point light: no spot.
        {2, 0.0f, {-1.0f, 1.0f}, {0.0f, 0.0f, 1.0f, 0.0f}, {5.0f, 7.0f, 9.0f, 1.0f}},
        // Directional: the negated direction without translation, w 0.
        {1, 0.0f, {-1.0f, 1.0f}, {0.0f, 0.0f, 1.0f, 0.0f}, {-4.0f, -5.0f, -6.0f, 0.0f}},
    };
    for (int i = 0; i < 3; ++i)
    {
        const Case& c = cases[i];
        VertexLightData light;
        light.position[0] = 4.0f;
        light.position[1] = 5.0f;
        light.position[2] = 6.0f;
        // Set for all three lights, although the point and directional cases expect (0, 0, 1, 0)
        // with its sign unchanged. For them the result is a fixed default, not the negated input
        // seen in the spot case.
        light.spotDirection[2] = 1.0f;
        light.color = ColorRGBAf(0.5f, 0.25f, 1.0f, 1.0f);
        light.range = 3.0f;
        light.quadAtten = 0.7f;
        light.spotAngle = c.angle;
        light.type = c.type;
        device.SetLight(i, light);
        const float* atten = values.GetVectorParam(kShaderVecLightAtten0 + i);
        EXPECT_NEAR(atten[0], c.expectedAtten[0], 1e-5f) << i;
        // Looser than the check above, since dividing by a small difference of cosines magnifies
        // rounding errors.
        EXPECT_NEAR(atten[1], c.expectedAtten[1], 1e-4f) << i;
        EXPECT_FLOAT_EQ(atten[2], 0.7f);
        // The range is stored squared: 3 * 3 = 9.
        EXPECT_FLOAT_EQ(atten[3], 9.0f);
        const float* spot = values.GetVectorParam(kShaderVecSpotDirection0 + i);
        const float* position = values.GetVectorParam(kShaderVecLightPosition0 + i);
        for (int k = 0; k < 4; ++k)
        {
            EXPECT_FLOAT_EQ(spot[k], c.expectedSpot[k]) << i << "," << k;
            EXPECT_FLOAT_EQ(position[k], c.expectedPosition[k]) << i << "," << k;
        }
        EXPECT_EQ(values.GetVectorParam(kShaderVecLightColor0 + i)[1], 0.25f);
    }
}

TEST(GfxDeviceBase, TransformTypeWord)
{
    RecordingGfxDevice device;
    Matrix4x4f m;
    m.SetTranslate(Vector3f(1.0f, 0.0f, 0.0f));
    struct Case
    {
        uint32_t word;
        int kind;
        bool mirrored;
    } cases[] = {{6, 2, true}, {1, 1, false}, {4, 0, true}, {3, 3, false}};
    for (const Case& c : cases)
    {
        device.SetWorldMatrixAndType(m, c.word);
        EXPECT_EQ(device.scaleKind, c.kind) << c.word;
        EXPECT_EQ(device.mirrored, c.mirrored) << c.word;
        // Element 12 is the x translation, which shows that the matrix arrives together with the
        // decoded word.
        EXPECT_EQ(device.world[12], 1.0f);
    }
}

TEST(GfxDeviceBase, FirstIdsOfAFreshProcess)
{
    // The threadsafe style starts the test program anew for the child. A plain fork would inherit
    // counters already advanced by earlier tests, and the exact IDs below would depend on test
    // order. The && also fixes the order of the calls, so 11 has to come before 12.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // A re-executed process starts with untouched counters.
    EXPECT_EXIT(
        {
            RecordingGfxDevice device;
            const bool ok = device.CreateTextureID() == 11 && device.CreateTextureID() == 12 &&
                            device.CreateComputeBufferID() == 1;
            std::_Exit(ok ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

TEST(GfxDeviceBase, TextureIdMap)
{
    RecordingGfxDevice device;
    const TextureID id = device.CreateTextureID();
    EXPECT_EQ(device.GetNativeTextureID(id), 0u);
    // Native names are kept as 32 bits: 0x100000077 loses its upper part and reads back as 0x77.
    device.RegisterNativeTexture(id, 0x100000077);
    EXPECT_EQ(device.GetNativeTextureID(id), 0x77u);
    device.RegisterNativeTexture(id, 5);
    EXPECT_EQ(device.GetNativeTextureID(id), 5u);
    device.DeleteTexture(id);
    EXPECT_EQ(device.GetNativeTextureID(id), 0u);
    EXPECT_GE(GetTextureIdMapBucketCount(), 32u);
    // Many IDs: the map grows and keeps them all.
    std::vector<TextureID> ids;
    for (int i = 0; i < 200; ++i)
    {
        ids.push_back(device.CreateTextureID());
        // Stores i + 1 because 0 is the answer for an unknown ID; a stored 0 could not be told
        // from a lost entry.
        device.RegisterNativeTexture(ids.back(), i + 1);
    }
    for (int i = 0; i < 200; ++i)
        EXPECT_EQ(device.GetNativeTextureID(ids[static_cast<size_t>(i)]), static_cast<uint32_t>(i + 1));
    EXPECT_EQ(device.WrapNativeTexture(42), 42);
}

TEST(GfxDeviceBase, RenderTargetSizeLimit)
{
    RecordingGfxDevice device;
    GetDeviceCapabilities().maxRenderTextureSize = 2048;
    // The limit is inclusive, and width and height are tested separately: one side over 2048 is
    // enough to refuse.
    EXPECT_TRUE(device.IsRenderTargetSizeSupported(2048, 2048));
    EXPECT_FALSE(device.IsRenderTargetSizeSupported(2049, 16));
    EXPECT_FALSE(device.IsRenderTargetSizeSupported(16, 2049));
}

TEST(GfxDeviceBase, ScreenParams)
{
    GfxDeviceStats stats;
    stats.SetScreenParams(1024, 768, -1, -1, -1, -1);
    EXPECT_EQ(stats.GetScreenBytes(), 1024 * 768 * 12);
    // Bytes per pixel are 4 + 4 * (2 + 4) = 28, so 100 x 10 pixels take 28000 bytes.
    stats.SetScreenParams(100, 10, 2, 4, 4, 4);
    EXPECT_EQ(stats.GetScreenBytes(), 100 * 10 * (4 + 4 * (2 + 4)));
    // Passing -1 keeps the value from the call before, so this result depends on the order of the
    // calls. The 2 and 4 remain, and a sample count of 0 is treated as 1: 4 + 1 * (2 + 4) = 10
    // bytes per pixel.
    stats.SetScreenParams(100, 10, -1, -1, -1, 0);
    EXPECT_EQ(stats.GetScreenBytes(), 100 * 10 * (4 + 1 * (2 + 4)));
}

TEST(GfxDeviceBase, StatisticsCopyRestoreAndReset)
{
    RecordingGfxDevice device;
    // The arguments are triangles, vertices and calls. One invocation counts as one batch, so the
    // two add up to 2 batches, 12 triangles, 36 vertices and 4 calls.
    device.AddBatchingStats(10, 30, 3);
    device.AddBatchingStats(2, 6, 1);
    device.Stats().AddDrawCall(5, 15);
    // This call also saves the copy that RestoreFrameStats brings back further down, so it has to
    // come before the reset.
    GfxDeviceStats& copy = device.GetFrameStats();
    EXPECT_EQ(copy.GetBatchStats().batches, 2);
    EXPECT_EQ(copy.GetBatchStats().batchedCalls, 4);
    EXPECT_EQ(copy.GetBatchStats().batchedTriangles, 12);
    EXPECT_EQ(copy.GetBatchStats().batchedVertices, 36);
    EXPECT_EQ(copy.GetDrawStats().calls, 1);

    device.Stats().SetScreenParams(320, 200, -1, -1, -1, -1);
    device.ResetFrameStats();
    EXPECT_EQ(device.Stats().GetBatchStats().batches, 0);
    // A reset clears the counters but keeps the screen size, which describes the display and not
    // one frame.
    EXPECT_EQ(device.Stats().GetScreenWidth(), 320);
    device.RestoreFrameStats();
    EXPECT_EQ(device.Stats().GetBatchStats().batches, 2);

    device.BeginFrameStats();
    EXPECT_TRUE(device.Stats().IsMeasuring());
    device.EndFrameStats();
    EXPECT_FALSE(device.Stats().IsMeasuring());
    EXPECT_GE(device.Stats().GetClientFrameTime(), 0.0f);
}

TEST(GfxDeviceBase, RecordingFormsAreRefusedByRealDevices)
{
    RecordingGfxDevice device;
    LogCapture log;
    ShaderPropertyRef colour;
    device.RecordSetColor(colour, nullptr);
    // The repeated call shows that the message is logged per call, not once per process: two
    // colours, blend, material and fog make 5.
    device.RecordSetColor(colour, nullptr);
    device.RecordSetBlendState(nullptr, colour, nullptr);
    device.RecordSetMaterial(colour, colour, colour, colour, colour, nullptr);
    device.RecordEnableFog(1, colour, colour, colour, colour, nullptr);
    EXPECT_EQ(log.Count("GfxDevice does not support recording"), 5);
    EXPECT_EQ(device.CountCalls("SetColor"), 0);
    EXPECT_EQ(device.GetFogParams().mode, kFogDisabled);

    device.SetShadersMainThread(nullptr, nullptr);
    // The message depends on the device being threadable, which ConstructionValues expects of this
    // one.
    EXPECT_EQ(log.Count("Don't call SetShadersMainThread on threadable device! Use GraphicsHelper instead"), 1);
}

TEST(GfxDeviceBase, StateObjectsAreCachedByDescriptor)
{
    RecordingGfxDevice device;
    GfxBlendState blend;
    EXPECT_TRUE(blend.IsBlendingOff());
    EXPECT_EQ(blend.renderTargetWriteMask, 15);
    const DeviceBlendState* a = device.CreateBlendState(blend);
    const DeviceBlendState* b = device.CreateBlendState(blend);
    // Changes the caller's descriptor after it was used. The new contents must lead to a different
    // object, while a and b came from equal descriptors and share one.
    blend.dstBlend = kBlendOneMinusSrcAlpha;
    EXPECT_FALSE(blend.IsBlendingOff());
    EXPECT_EQ(a, b);
    EXPECT_NE(device.CreateBlendState(blend), a);
    GfxDepthState depth;
    EXPECT_EQ(depth.depthFunc, kFuncLess);
    GfxStencilState stencil;
    EXPECT_EQ(stencil.readMask, 255);
    EXPECT_EQ(stencil.stencilFuncBack, kFuncAlways);
    GfxRasterState raster;
    EXPECT_EQ(raster.cullMode, kCullBack);
    EXPECT_EQ(device.CreateRasterState(raster), device.CreateRasterState(raster));
}

TEST(GfxDeviceBase, BaseOperations)
{
    RecordingGfxDevice device;
    device.SetInverseScaleFactor(0.5f);
    EXPECT_EQ(device.GetBuiltinParamValues().GetInstanceVectorParam()[3], 0.5f);
    EXPECT_EQ(device.ReservedTextureQuery(1, 0, 0, 0, 0, 0), (uint64_t(1) << 32) | 1u);
    EXPECT_EQ(device.InsertCPUFence(), 0u);
    EXPECT_TRUE(device.HandleInvalidState());
    EXPECT_EQ(device.GetDefaultHDRRenderTextureFormat(), 2);
    device.SetMaxBufferedFrames(3);
    EXPECT_EQ(device.GetMaxBufferedFrames(), 3);

    PropertyBlock block;
    const float v[4] = {1, 2, 3, 4};
    block.AddVector(7, v);
    device.SetMaterialProperties(block);
    // Clearing the block after handing it over shows that the device keeps its own copy: the entry
    // and its third value, 3, are still there.
    block.Clear();
    EXPECT_EQ(device.GetPendingMaterialProperties().entries.size(), 1u);
    EXPECT_EQ(device.GetPendingMaterialProperties().values[2], 3.0f);

    // Counted as a difference, because earlier calls may have been recorded too. Preparing and
    // recovering each invalidate once, since a plugin can change graphics state without the device
    // noticing.
    const int invalidations = device.CountCalls("InvalidateState");
    device.PrepareForPluginEvent();
    device.RecoverFromPluginEvent();
    EXPECT_EQ(device.CountCalls("InvalidateState"), invalidations + 2);

    // The version with flags ends in the plain SetRenderTargets call, with the count of 2 passed
    // on.
    device.SetRenderTargetsWithFlags(2, nullptr, RenderSurfaceHandle(), 0, 0, 7);
    EXPECT_EQ(device.CountCalls("SetRenderTargets 2"), 1);
    RenderSurfaceBase surface;
    device.SetBackBufferColorSurface(RenderSurfaceHandle(&surface));
    EXPECT_EQ(device.GetBackBufferColorSurface().object, &surface);
}

TEST(GfxDeviceBase, VertexBufferList)
{
    RecordingGfxDevice device;
    VBO* a = device.CreateVBO();
    VBO* b = device.CreateVBO();
    device.ReloadResources();
    EXPECT_EQ(static_cast<RecordingVBO*>(a)->rebuilds, 1);
    EXPECT_EQ(static_cast<RecordingVBO*>(b)->rebuilds, 1);
    EXPECT_EQ(device.dynamicVBO.recreates, 1);
    // Deleting must also unlink the buffer, or the next reload would walk into freed memory.
    device.DeleteVBO(a);
    device.ReloadResources();
    EXPECT_EQ(static_cast<RecordingVBO*>(b)->rebuilds, 2);
    // Linking again moves a buffer rather than linking it twice.
    LinkVBO(device, b);
    LinkVBO(device, b);
    device.ReloadResources();
    // One more rebuild, not two, although LinkVBO ran twice in a row.
    EXPECT_EQ(static_cast<RecordingVBO*>(b)->rebuilds, 3);
    UnlinkVBO(b);
    EXPECT_EQ(b->m_ListNext, nullptr);
    device.DeleteVBO(b);
    // A buffer that outlives its device is only detached.
    RecordingVBO* survivor = nullptr;
    {
        RecordingGfxDevice other;
        survivor = static_cast<RecordingVBO*>(other.CreateVBO());
    }
    // The device goes first and clears the links without deleting the buffer, which stays with the
    // caller. A link left in place would point at memory that is gone when the buffer is deleted.
    EXPECT_EQ(survivor->m_ListPrev, nullptr);
    delete survivor;
}

TEST(GfxDeviceBase, ThreadableCombinersApplyBindingsUpToTheUnitLimit)
{
    RecordingGfxDevice device;
    SetGfxDevice(&device);
    // Five stages meet a limit of three units, so bindings 0 to 2 are applied and clearing starts
    // at unit 3, the first one not used.
    device.combinerStages = 5;
    device.unitLimit = 3;
    TextureUnitBinding bindings[5];
    float colours[5][4] = {};
    for (int i = 0; i < 5; ++i)
        bindings[i].textureID = 100 + static_cast<TextureID>(i);
    device.SetTextureCombinersThreadable(TextureCombinersHandle(), bindings, colours);
    EXPECT_EQ(device.CountCalls("SetTexture 2"), 3);
    EXPECT_EQ(device.CountCalls("SetTextureEnvColor"), 3);
    EXPECT_EQ(device.CountCalls("ClearTexGenFrom 3"), 1);
    // The device lives on the stack, so the global pointer has to be cleared before the test
    // returns.
    SetGfxDevice(nullptr);
}

TEST(VertexBuffers, StreamQueriesAndClientCopies)
{
    RecordingVBO vbo;
    EXPECT_FALSE(vbo.StreamIsMapped(0));
    EXPECT_EQ(vbo.GetStreamMode(0), 0);
    EXPECT_FALSE(vbo.IndexBufferNeedsRefill());
    EXPECT_FALSE(vbo.KeepsVerticesInClientMemory());
    vbo.SetStreamUsage(1, 2);
    EXPECT_EQ(vbo.GetStreamMode(1), 2);
    uint8_t copy[3 * 24];
    for (size_t i = 0; i < sizeof(copy); ++i)
        copy[i] = static_cast<uint8_t>(i);
    uint8_t out[3 * 24] = {};
    EXPECT_FALSE(vbo.HasStreamForChannels(kShaderChannelMaskVertex));
    EXPECT_EQ(vbo.CopyChannelData(out, 0), 0u);
    // One vertex takes 24 bytes, three floats of position and three of normal, starting at offset
    // 0.
    vbo.SetClientCopy(copy, 3, VertexStreamInfo{kShaderChannelMaskVertex | kShaderChannelMaskNormal, 0, 24});
    EXPECT_TRUE(vbo.HasStreamForChannels(kShaderChannelMaskVertex | kShaderChannelMaskNormal));
    // The channel set has to match exactly: a stream of positions and normals does not answer for
    // positions alone.
    EXPECT_FALSE(vbo.HasStreamForChannels(kShaderChannelMaskVertex));
    EXPECT_EQ(vbo.CopyChannelData(out, 0), sizeof(copy));
    EXPECT_EQ(out[71], 71);
    // Stream 4 has no client copy, so nothing is copied and the size is 0.
    EXPECT_EQ(vbo.CopyChannelData(out, 4), 0u);
}

TEST(VertexBuffers, AClientCopyOfOneVertexCopiesOneStrideFromTheStreamsOffset)
{
    RecordingVBO vbo;
    uint8_t copy[32];
    for (size_t i = 0; i < sizeof(copy); ++i)
        copy[i] = static_cast<uint8_t>(i);
    uint8_t out[32];
    // The source holds 0 to 31, so 0xEE can only be a byte that the copy did not touch.
    std::memset(out, 0xEE, sizeof(out));
    vbo.SetClientCopy(copy, 1, VertexStreamInfo{kShaderChannelMaskVertex | kShaderChannelMaskColor, 8, 16});
    // Copies 16 bytes starting at offset 8, that is source bytes 8 to 23.
    EXPECT_EQ(vbo.CopyChannelData(out, 0), 16u);
    EXPECT_EQ(out[0], 8);
    EXPECT_EQ(out[15], 23);
    EXPECT_EQ(out[16], 0xEE) << "nothing past the one vertex";
    // With no vertices the stream still has a stride, but 0 bytes are reported and the output
    // stays untouched.
    vbo.SetClientCopy(copy, 0, VertexStreamInfo{kShaderChannelMaskVertex, 0, 16});
    std::memset(out, 0xEE, sizeof(out));
    EXPECT_EQ(vbo.CopyChannelData(out, 0), 0u);
    EXPECT_EQ(out[0], 0xEE);
}
