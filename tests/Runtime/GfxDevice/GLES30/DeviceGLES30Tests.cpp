/*
 * Drives a live OpenGL ES 3.0 device and checks the results by reading back pixels, asking GL for
 * its state and counting GL calls. A typical test installs or reuses a small back buffer, starts a
 * plain pass, draws through the immediate calls and compares a pixel with the colour expected. The
 * tests share one device, so a test that changes the back buffer, programs or cached state puts it
 * back or invalidates it at the end. Programs are bound by hand in a fixed order: create, prepare
 * the parameter values, set the shaders, draw, unbind, destroy.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <cstring>
#include <memory>
#include <vector>

#include "Runtime/Core/FastPropertyName.h"
#include "Runtime/GfxDevice/GLES30/DataBufferGLES30.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Shaders/PropertyBlock.h"
#include "Runtime/GfxDevice/GLES/GlslProgramGLES.h"
#include "Runtime/Shaders/Prismel/RuntimeProgram.h"
#include "tests/Runtime/GfxDevice/GLES30/GLES3TestSupport.h"
#include "tools/gfxcheck/GfxCheckScene.h"

namespace device_gles30_tests
{
TEST(GfxDeviceGLES30, CreationInstallsPlaceholdersAndKind)
{
    REQUIRE_GLES3_DEVICE();
    EXPECT_EQ(device->GetRenderer(), kGfxRendererOpenGLES30);
    // The surface handles are compared by address: they must point at the placeholder objects the
    // device itself holds, not at copies of them.
    EXPECT_EQ(device->GetBackBufferColorSurface().object, &device->GetColorPlaceholder());
    EXPECT_EQ(device->GetBackBufferDepthSurface().object, &device->GetDepthPlaceholder());
    EXPECT_EQ(device->GetColorPlaceholder().width, gles3_test::kBackBufferSize);
    // These are render texture format numbers: RenderTextureInternalFormatGLES30 maps 0 to
    // GL_RGBA8 and 2 to GL_RGBA16F.
    EXPECT_EQ(device->GetDefaultRenderTextureFormat(), 0);
    EXPECT_EQ(device->GetDefaultHDRRenderTextureFormat(), 2);
    EXPECT_NE(device->GetDefaultFramebuffer(), nullptr);
}

TEST(GfxDeviceGLES30, ImmediateTriangleReachesTheBackBuffer)
{
    REQUIRE_GLES3_DEVICE();
    // The pass starts blue and the triangle is red, so a draw that did nothing would read red 0
    // and blue 255, the reverse of what is checked.
    gles3_test::BeginPlainPass(0.0f, 0.0f, 1.0f);
    gles3_test::DrawTriangle(1.0f, 0.0f, 0.0f);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    const std::vector<uint8_t> pixel = gles3_test::Pixel(10, 10);
    EXPECT_EQ(pixel[0], 255);
    EXPECT_EQ(pixel[2], 0);
}

// The 2.0 device's scene renders the same through this device.
TEST(GfxDeviceGLES30, SceneMatchesTheGLES20Device)
{
    REQUIRE_GLES3_DEVICE();
    const int size = 128;
    ASSERT_TRUE(gles3_test::InstallBackBuffer(size, size, 1));
    std::vector<unsigned char> gles3;
    ASSERT_TRUE(gfxcheck::DrawScene(*device, size, gles3));
    // The usual back buffer is put back before the other device runs, so a failure in the
    // comparison below cannot leave the 128-pixel one installed.
    ASSERT_TRUE(gles3_test::InstallBackBuffer(gles3_test::kBackBufferSize, gles3_test::kBackBufferSize, 1));
    std::vector<unsigned char> gles2;
    // A failed ASSERT inside the lambda ends the lambda, not the test. The size check that follows
    // matters for the loop too, which uses one index for both arrays.
    ASSERT_TRUE(gles3_test::WithGLES2Device(size, [&](GfxDevice& other) {
        ASSERT_TRUE(gfxcheck::DrawScene(other, size, gles2));
    }));
    ASSERT_EQ(gles2.size(), gles3.size());
    size_t differing = 0;
    for (size_t i = 0; i < gles2.size(); ++i)
        if (std::abs(static_cast<int>(gles2[i]) - static_cast<int>(gles3[i])) > 8)
            ++differing;
    // With 128 x 128 pixels of four channels there are 65536 values, and 65536 / 200 is 327, so up
    // to 326 may be off by more than 8. This leaves room for edge pixels that the two devices
    // round differently.
    EXPECT_LT(differing, gles2.size() / 200) << "channels differing by more than 8";
    // Something was drawn: much of the picture is not the background.
    size_t drawn = 0;
    // The first pixel serves as the background colour, and three bytes are compared so that alpha
    // does not count. For 16384 pixels the limit below is 1638, so at least 1639 must differ from
    // it.
    for (size_t i = 0; i < gles3.size(); i += 4)
        if (std::memcmp(gles3.data(), gles3.data() + i, 3) != 0)
            ++drawn;
    EXPECT_GT(drawn, gles3.size() / 4 / 10);
}

// Counts pixels of a row that are neither the triangle's red nor the background.
int BlendedEdgePixels(int samples)
{
    // Installs a back buffer with the given sample count and leaves it installed, so the caller
    // must put the single-sample one back.
    GfxDeviceGLES30* device = gles3_test::Device();
    gles3_test::InstallBackBuffer(gles3_test::kBackBufferSize, gles3_test::kBackBufferSize, samples);
    gles3_test::BeginPlainPass();
    device->ImmediateBegin(kPrimitiveTriangles);
    device->ImmediateColor(1.0f, 0.0f, 0.0f, 1.0f);
    device->ImmediateVertex(-1.0f, -1.0f, 0.0f);
    // The corners are placed off the screen edges and at uneven heights, so the sides run at a
    // slant and cut through pixels. Sides along the pixel grid could give no partly covered pixels
    // even with four samples.
    device->ImmediateVertex(0.9f, -0.8f, 0.0f);
    device->ImmediateVertex(-0.7f, 1.0f, 0.0f);
    device->ImmediateEnd();
    std::vector<uint8_t> pixels(gles3_test::kBackBufferSize * gles3_test::kBackBufferSize * 4);
    device->CaptureScreenshot(0, 0, gles3_test::kBackBufferSize, gles3_test::kBackBufferSize, pixels.data());
    int blended = 0;
    // Only the red channel is looked at, once per pixel. With one sample it is 0 or 255; with four
    // samples a pixel that the triangle covers in two of them resolves to about 128 and is
    // counted.
    for (size_t i = 0; i < pixels.size(); i += 4)
        if (pixels[i] != 0 && pixels[i] != 255)
            ++blended;
    return blended;
}

TEST(GfxDeviceGLES30, FourSampleBackBufferResolvesSmoothEdges)
{
    REQUIRE_GLES3_DEVICE();
    EXPECT_EQ(BlendedEdgePixels(1), 0);
    EXPECT_GT(BlendedEdgePixels(4), 20);
    // The call just above left its four-sample buffer installed, so this reads 4; the next line
    // returns to one sample for the tests that follow.
    EXPECT_EQ(device->GetColorPlaceholder().samples, 4);
    ASSERT_TRUE(gles3_test::InstallBackBuffer(gles3_test::kBackBufferSize, gles3_test::kBackBufferSize, 1));
}

TEST(GfxDeviceGLES30, ClearAndBlendOnDepthOnlyTargets)
{
    REQUIRE_GLES3_DEVICE();
    RenderSurfaceHandle depth = device->CreateRenderDepthSurface(0, 16, 16, 1, kTexDim2D, 2, 0);
    // A default-made handle stands for no colour surface, and the target count of 0 in the next
    // call agrees with it.
    RenderSurfaceHandle none;
    device->SetRenderTargets(0, &none, depth, 0, -1);
    EXPECT_TRUE(device->ActiveFramebufferLacksColor());
    const float color[4] = {1, 1, 1, 1};
    // The value 7 includes bit 1, which the colour clears in the other tests use, though there is
    // no colour target here. The clear must still go through without a GL error.
    device->Clear(7, color, 1.0f, 0);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    GfxBlendState blend;
    // The blend state asks for all four channels, yet the device has to turn the GL write mask off
    // while the framebuffer has no colour. The mask array starts at 1, so a query that wrote
    // nothing would fail the check.
    blend.renderTargetWriteMask = 15;
    blend.srcBlend = kBlendSrcAlpha;
    device->SetBlendState(device->CreateBlendState(blend), 0.0f);
    GLboolean mask[4] = {1, 1, 1, 1};
    glGetBooleanv(GL_COLOR_WRITEMASK, mask);
    EXPECT_FALSE(mask[0] || mask[1] || mask[2] || mask[3]);
    device->DestroyRenderSurface(depth);
    // Applying the blend state left colour writes off in GL. Invalidating drops the device's
    // record of GL state, so later tests set what they need again.
    device->InvalidateState();
}

TEST(GfxDeviceGLES30, CompareFunctionZeroIsAlways)
{
    REQUIRE_GLES3_DEVICE();
    GfxDepthState state;
    state.depthFunc = kFuncDisabled;
    const auto* object = static_cast<const DeviceDepthStateGLES2*>(device->CreateDepthState(state));
    // GL has no compare function with the value 0 and would reject it with GL_INVALID_ENUM.
    // GL_ALWAYS lets fragments through, which is the nearest thing to no test.
    EXPECT_EQ(object->glFunc, static_cast<GLenum>(GL_ALWAYS));
    GfxStencilState stencil;
    stencil.stencilFuncFront = kFuncDisabled;
    const auto* stencilObject = static_cast<const DeviceStencilStateGLES2*>(device->CreateStencilState(stencil));
    EXPECT_EQ(stencilObject->glValues[0], static_cast<GLenum>(GL_ALWAYS));
}

TEST(GfxDeviceGLES30, BeginFrameClearsAWideBackBufferWhole)
{
    REQUIRE_GLES3_DEVICE();
    // Wider than the 4096 x 4096 clear viewport: glClear ignores the viewport.
    ASSERT_TRUE(gles3_test::InstallBackBuffer(4100, 4, 1));
    // The handles are fetched after the new back buffer is installed, so the pass and its white
    // clear go to the wide buffer.
    RenderSurfaceHandle back = device->GetBackBufferColorSurface();
    device->SetRenderTargets(1, &back, device->GetBackBufferDepthSurface(), 0, 0);
    const float white[4] = {1, 1, 1, 1};
    device->Clear(1, white, 1.0f, 0);
    // A narrow viewport is set before the frame starts, to show that BeginFrame neither limits its
    // clear to it nor loses it.
    device->SetViewport(0, 0, 10, 4);
    device->BeginFrame();
    // Column 4099 is the last of 4100 and lies past a 4096-wide area. It was white, so red 0 with
    // alpha 255 shows that the frame's clear reached it.
    EXPECT_EQ(gles3_test::Pixel(4099, 2)[0], 0);
    EXPECT_EQ(gles3_test::Pixel(4099, 2)[3], 255);
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 10);
    device->EndFrame();
    ASSERT_TRUE(gles3_test::InstallBackBuffer(gles3_test::kBackBufferSize, gles3_test::kBackBufferSize, 1));
}

// A viewport or scissor rectangle GL already has makes no call; after a state invalidation
// (native code may have set others) the same rectangles are set again, and the frame start's
// whole-buffer clear leaves the device's viewport in GL.
TEST(GfxDeviceGLES30, RectanglesGLAlreadyHasMakeNoCalls)
{
    REQUIRE_GLES3_DEVICE();
    // The counter lives just as long as the call it measures, so the queries made by glRect and
    // the setup between checks are not counted.
    const auto calls = [](const std::function<void()>& run) {
        gles3_test::CallCounter counter;
        run();
        return counter.Calls();
    };
    const auto glRect = [](GLenum name) {
        GLint rect[4] = {};
        glGetIntegerv(name, rect);
        return std::vector<GLint>(rect, rect + 4);
    };
    device->SetViewport(1, 2, 30, 40);
    EXPECT_EQ(calls([&] { device->SetViewport(1, 2, 30, 40); }), 0u);
    // One changed component is enough: the height goes from 40 to 41 and the rectangle is sent
    // once.
    EXPECT_EQ(calls([&] { device->SetViewport(1, 2, 30, 41); }), 1u);
    device->SetScissorRect(3, 4, 10, 20);
    EXPECT_EQ(calls([&] { device->SetScissorRect(3, 4, 10, 20); }), 0u);
    // Turned off and on again, the test is enabled once more; the rectangle is still GL's.
    device->DisableScissor();
    device->InvalidateState();
    // These calls go past the device, leaving GL with rectangles the device did not set. The same
    // 30 x 41 viewport that would have been skipped a moment ago must now be sent.
    glViewport(0, 0, 5, 5);
    glScissor(0, 0, 5, 5);
    EXPECT_EQ(calls([&] { device->SetViewport(1, 2, 30, 41); }), 1u);
    // Two calls are needed this time, one to enable the scissor test and one to set its rectangle.
    EXPECT_EQ(calls([&] { device->SetScissorRect(3, 4, 10, 20); }), 2u);
    EXPECT_EQ(glRect(GL_VIEWPORT), (std::vector<GLint>{1, 2, 30, 41}));
    EXPECT_EQ(glRect(GL_SCISSOR_BOX), (std::vector<GLint>{3, 4, 10, 20}));

    device->DisableScissor();
    device->SetViewport(0, 0, 10, 4);
    device->BeginFrame();
    EXPECT_EQ(glRect(GL_VIEWPORT), (std::vector<GLint>{0, 0, 10, 4}));
    // No call is expected, which shows that BeginFrame left the device's record of the viewport in
    // step with GL as well as the rectangle itself.
    EXPECT_EQ(calls([&] { device->SetViewport(0, 0, 10, 4); }), 0u);
    device->EndFrame();
    device->InvalidateState();
}

// A scissor turned off stays on in GL until something it clips: the next clear and the
// resolve of a screenshot cover the whole target again.
TEST(GfxDeviceGLES30, AScissorTurnedOffNoLongerClipsClearsOrReadbacks)
{
    REQUIRE_GLES3_DEVICE();
    const int size = gles3_test::kBackBufferSize;
    gles3_test::BeginPlainPass(0.0f, 0.0f, 1.0f);
    device->SetScissorRect(0, 0, 4, 4);
    device->DisableScissor();
    const float green[4] = {0, 1, 0, 1};
    device->Clear(1, green, 1.0f, 0);
    // Pixel (20, 20) is outside the 4 x 4 scissor. If the scissor still clipped the clear, this
    // pixel would have kept the blue of the pass.
    EXPECT_EQ(gles3_test::Pixel(20, 20)[1], 255);
    EXPECT_EQ(gles3_test::Pixel(20, 20)[2], 0);

    // With four samples the screenshot has to be resolved first, and in GL a scissor clips that
    // copy too, so this checks a second path besides the clear.
    ASSERT_TRUE(gles3_test::InstallBackBuffer(size, size, 4));
    gles3_test::BeginPlainPass(0.0f, 0.0f, 1.0f);
    device->SetScissorRect(0, 0, 4, 4);
    device->DisableScissor();
    std::vector<uint8_t> pixels(static_cast<size_t>(size * size * 4));
    ASSERT_TRUE(device->CaptureScreenshot(0, 0, size, size, pixels.data()));
    // Byte offset of row 20, column 20 at four bytes a pixel. The vector starts as zeros, so a
    // pixel left out by the resolve would read 0 in blue and alpha instead of 255.
    const size_t at = (static_cast<size_t>(20) * size + 20) * 4;
    EXPECT_EQ(pixels[at + 2], 255);
    EXPECT_EQ(pixels[at + 3], 255);
    ASSERT_TRUE(gles3_test::InstallBackBuffer(size, size, 1));
    device->InvalidateState();
}

TEST(GfxDeviceGLES30, ImmediateVerticesGoToAPooledBufferFromFive)
{
    REQUIRE_GLES3_DEVICE();
    gles3_test::BeginPlainPass();
    // Four and five are the two sides of the threshold: a batch of 4 vertices is drawn without a
    // pooled buffer, a batch of 5 with one.
    for (int count : {4, 5})
    {
        device->ImmediateBegin(kPrimitiveLines);
        for (int i = 0; i < count; ++i)
            device->ImmediateVertex(-1.0f + i * 0.1f, 0.0f, 0.0f);
        device->ImmediateEnd();
        EXPECT_EQ(device->LastImmediateUsedBuffer(), count == 5) << count;
    }
    gles3_test::LogLines log;
    // Unit 8 is out of range. The call must be turned down with a single log line rather than
    // write past the coordinates the device keeps.
    device->ImmediateTexCoord(8, 0, 0, 0);
    EXPECT_EQ(log.Count("Invalid unit for texcoord"), 1);
}

TEST(GfxDeviceGLES30, ReloadForgetsTheQuadBufferNameFirst)
{
    REQUIRE_GLES3_DEVICE();
    gles3_test::BeginPlainPass();
    device->ImmediateBegin(kPrimitiveQuads);
    // The two low bits of i pick the corner: 0 is (-1, -1), 1 is (1, -1), 2 is (-1, 1) and 3 is
    // (1, 1). The draw is here to make the device create its quad buffer; the picture is not
    // checked.
    for (int i = 0; i < 4; ++i)
        device->ImmediateVertex(i & 1 ? 1.0f : -1.0f, i & 2 ? 1.0f : -1.0f, 0.0f);
    device->ImmediateEnd();
    DataBufferGLES30* quads = device->GetImmediateQuadBuffer();
    ASSERT_NE(quads, nullptr);
    // The GL name is copied now because the buffer object must not be used after the reload, which
    // drops it.
    const GLuint name = quads->GetName();
    // A context loss: the next object made gets a name; the reload must never delete it.
    device->ReloadResources();
    EXPECT_EQ(device->GetImmediateQuadBuffer(), nullptr);
    // Buffers of the pool that were in flight belong to the old context as well, so the reload has
    // to forget them along with the quad buffer.
    EXPECT_EQ(DataBufferPoolGLES30::Get().GetInFlightCount(), 0u);
    EXPECT_TRUE(glIsBuffer(name));
    // The old context's objects stay in this context (nothing was lost): free the stale one.
    glDeleteBuffers(1, &name);
    // The framebuffer is bound and a back buffer installed before drawing again, since the reload
    // dropped the device's objects. The green triangle then shows that the device works
    // afterwards.
    device->BindDefaultFramebuffer();
    ASSERT_TRUE(gles3_test::InstallBackBuffer(gles3_test::kBackBufferSize, gles3_test::kBackBufferSize, 1));
    gles3_test::BeginPlainPass(0.0f, 0.0f, 1.0f);
    gles3_test::DrawTriangle(0.0f, 1.0f, 0.0f);
    EXPECT_EQ(gles3_test::Pixel(10, 10)[1], 255);
}

// The matrix and the offset sit in a std140 block of 80 bytes, 64 for the matrix and 16 for the
// vector, while the colour is a plain uniform. One program thus uses both ways of passing values.
// The same text serves both stages, split by the VERTEX and FRAGMENT defines.
const char kBlockProgram[] =
    "#version 300 es\n"
    "#ifdef VERTEX\n"
    "layout(std140) uniform PerDraw { highp mat4 glstate_matrix_mvp; highp vec4 _Offset; };\n"
    "in highp vec4 _glesVertex;\n"
    "void main() { gl_Position = glstate_matrix_mvp * _glesVertex + _Offset; }\n"
    "#endif\n"
    "#ifdef FRAGMENT\n"
    "uniform lowp vec4 _Color;\n"
    "out lowp vec4 outColor;\n"
    "void main() { outColor = _Color; }\n"
    "#endif\n";

// The fragment stage writes constant green and reads no uniform, so any other colour on screen
// must come from the fog code added to a variant.
const char kConstantProgram[] =
    "#version 300 es\n"
    "#ifdef VERTEX\n"
    "uniform highp mat4 glstate_matrix_mvp;\n"
    "in highp vec4 _glesVertex;\n"
    "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; }\n"
    "#endif\n"
    "#ifdef FRAGMENT\n"
    "layout(location = 0) out mediump vec4 _glesFragData;\n"
    "void main() { _glesFragData = vec4(0.0, 1.0, 0.0, 1.0); }\n"
    "#endif\n";

// The shaders of this device write one unindexed output, as the demo's do. Each fog mode has
// a parameter set of its own, which the device fills from that mode's variant when a draw
// first needs it; the fogged draw binds the variant with that set.
TEST(GfxDeviceGLES30, ProgramsGetTheirFogVariantWhenADrawHasFog)
{
    REQUIRE_GLES3_DEVICE();
    gles3_test::LogLines log;
    std::unique_ptr<Prismel::SubProgram> sub(
        Prismel::SubProgram::CreateFromText(std::string("!!GLES3") + kConstantProgram, nullptr));
    ASSERT_NE(sub->GetGpuProgram(), nullptr);
    ASSERT_TRUE(sub->GetGpuProgram()->IsSupported());
    auto* program = static_cast<GlslGpuProgramGLES*>(sub->GetGpuProgram());
    // The program's one uniform is the built-in model-view-projection matrix.
    const auto mvpLocation = [&](int set) { return sub->GetParameters(set)->GetBuiltinParams().entries[0].location; };
    // Sets 1 to 3 exist from the start but are empty: the matrix has a negative location in them
    // until the device fills the set.
    for (int mode = 1; mode < 4; ++mode)
    {
        EXPECT_NE(sub->GetParameters(mode), sub->GetParameters(0)) << mode;
        EXPECT_LT(mvpLocation(mode), 0) << mode;
    }
    EXPECT_GE(mvpLocation(0), 0) << "set 0 has the program's uniforms";

    const auto bind = [&](int set) {
        GpuProgramParameters* params = sub->GetParameters(set);
        params->MakeReadyIfChanged();
        // Static, so that the bytes outlive the lambda: the device is given a raw pointer to them
        // and the draw comes after bind has returned. With a size of 0 the 16 spare bytes still
        // give data() an address to pass.
        static std::vector<uint8_t> values;
        values.assign(static_cast<size_t>(params->GetValuesSize()) + 16, 0);
        params->PrepareValues(nullptr, device->GetBuiltinParamValues(), values.data(), nullptr, nullptr);
        GpuProgram* programs[kShaderKindCount] = {};
        const GpuProgramParameters* parameterSets[kShaderKindCount] = {};
        const uint8_t* valueSets[kShaderKindCount] = {};
        programs[kShaderVertex] = program;
        parameterSets[kShaderVertex] = params;
        valueSets[kShaderVertex] = values.data();
        device->SetShadersThreadable(nullptr, programs, parameterSets, valueSets);
    };
    gles3_test::BeginPlainPass(0.0f, 0.0f, 1.0f);

    // Linear fog that ends before the eye: every fragment takes the fog colour.
    GfxFogParams fog;
    // Linear fog keeps the share (end - d) / (end - start) of the fragment's colour. Here that is
    // -1 - d, which is below 0 for any distance in front of the eye and is clamped to 0, leaving
    // pure fog colour.
    fog.mode = kFogLinear;
    fog.color = ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f);
    fog.start = -2.0f;
    fog.end = -1.0f;
    device->EnableFog(fog);
    // This fills the linear set, and it has to come before bind, which prepares its values from
    // that set.
    device->CreateShaderParameters(sub.get(), kFogLinear);
    GpuProgramParameters* linear = sub->GetParameters(kFogLinear);
    EXPECT_GE(mvpLocation(kFogLinear), 0);
    EXPECT_LT(mvpLocation(kFogExp2), 0) << "only the drawn mode's set is filled";
    bind(kFogLinear);
    gles3_test::DrawTriangle(1.0f, 1.0f, 1.0f);
    EXPECT_EQ(log.ConsoleCount("failed to patch fog code"), 0);
    // The program reports which variant's set is in use; after the plain draw below it reports
    // null instead.
    EXPECT_EQ(program->GetActiveVariantParameters(), linear);
    std::vector<uint8_t> pixel = gles3_test::Pixel(5, 5);
    EXPECT_EQ(pixel[0], 255);
    EXPECT_EQ(pixel[1], 0);

    // The plain set with fog on draws the plain program: its own colour.
    bind(0);
    gles3_test::DrawTriangle(1.0f, 1.0f, 1.0f);
    EXPECT_EQ(program->GetActiveVariantParameters(), nullptr);
    pixel = gles3_test::Pixel(5, 5);
    EXPECT_EQ(pixel[0], 0);
    EXPECT_EQ(pixel[1], 255);

    // Without fog the program draws its own colour again.
    device->DisableFog();
    // The linear set is bound again but fog is off, and the result is green. Together with the
    // plain set drawn under fog, this shows that fog appears when both the set and the fog state
    // ask for it.
    bind(kFogLinear);
    gles3_test::DrawTriangle(1.0f, 1.0f, 1.0f);
    pixel = gles3_test::Pixel(5, 5);
    EXPECT_EQ(pixel[0], 0);
    EXPECT_EQ(pixel[1], 255);

    // Null programs are set before the sub-program is freed, so the device is not left holding a
    // pointer to it.
    GpuProgram* nothing[kShaderKindCount] = {};
    const GpuProgramParameters* noParams[kShaderKindCount] = {};
    const uint8_t* noValues[kShaderKindCount] = {};
    device->SetShadersThreadable(nullptr, nothing, noParams, noValues);
    sub.reset();
    device->InvalidateState();
}

TEST(GfxDeviceGLES30, ProgramsWithUniformBlocksAndPropertyBlocks)
{
    REQUIRE_GLES3_DEVICE();
    CreateGpuProgramOutput output;
    GpuProgram* program = device->CreateGpuProgram(std::string("!!GLES3") + kBlockProgram, output);
    ASSERT_NE(program, nullptr);
    ASSERT_TRUE(program->IsSupported());
    GpuProgramParameters* params = output.GetParameters();
    ASSERT_EQ(params->GetConstantBuffers().size(), 1u);
    const int blockID = params->GetConstantBuffers()[0].nameID;
    const int blockSize = params->GetConstantBuffers()[0].size;
    EXPECT_GE(device->GetUniformBuffers().Find(blockID, blockSize, -1), 0);
    // A bind point of 0 or more means the matrix lives in a uniform block, so its value must go to
    // that block's buffer and not to a plain uniform.
    EXPECT_GE(params->GetBuiltinParams().entries[0].cbBindPoint, 0);

    gles3_test::BeginPlainPass(0.0f, 0.0f, 1.0f);
    // The vector starts as zeros and no material values are passed in, so without a property block
    // _Color is black. The later check for a black pixel relies on this.
    std::vector<uint8_t> values(static_cast<size_t>(params->GetValuesSize()) + 16);
    params->PrepareValues(nullptr, device->GetBuiltinParamValues(), values.data(), nullptr, nullptr);
    GpuProgram* programs[kShaderKindCount] = {};
    const GpuProgramParameters* parameterSets[kShaderKindCount] = {};
    const uint8_t* valueSets[kShaderKindCount] = {};
    programs[kShaderVertex] = program;
    parameterSets[kShaderVertex] = params;
    valueSets[kShaderVertex] = values.data();
    device->SetShadersThreadable(nullptr, programs, parameterSets, valueSets);

    // The colour comes from the draw's property block, which is emptied by the draw.
    PropertyBlock block;
    const float green[4] = {0.0f, 1.0f, 0.0f, 1.0f};
    block.AddVector(FastPropertyName("_Color").index, green);
    // The program has no parameter of this name. The entry has to be passed over without
    // disturbing _Color, which comes before it.
    block.AddVector(FastPropertyName("_Unknown").index, green);
    device->SetMaterialProperties(block);
    gles3_test::DrawTriangle(1.0f, 0.0f, 0.0f);
    EXPECT_TRUE(device->GetPendingMaterialProperties().entries.empty());
    // The matrix reached the block (the triangle covers the corner) and the colour applied.
    const std::vector<uint8_t> pixel = gles3_test::Pixel(5, 5);
    EXPECT_EQ(pixel[1], 255);
    EXPECT_EQ(pixel[0], 0);

    // A matrix for a vector parameter is skipped: the draw has the material's own (black)
    // colour again. Without a program the block is emptied all the same.
    PropertyBlock wrongKind;
    wrongKind.entries.push_back(PropertyBlockEntry{FastPropertyName("_Color").index, 4, 4, 0});
    // Were this entry applied, green and blue would come out near 0.5 * 255, about 128, and the
    // two checks for 0 would fail.
    wrongKind.values.assign(16, 0.5f);
    device->SetMaterialProperties(wrongKind);
    gles3_test::DrawTriangle(1.0f, 0.0f, 0.0f);
    EXPECT_EQ(gles3_test::Pixel(5, 5)[1], 0);
    EXPECT_EQ(gles3_test::Pixel(5, 5)[2], 0);
    GpuProgram* nothing[kShaderKindCount] = {};
    const GpuProgramParameters* noParams[kShaderKindCount] = {};
    const uint8_t* noValues[kShaderKindCount] = {};
    device->SetShadersThreadable(nullptr, nothing, noParams, noValues);
    device->SetMaterialProperties(block);
    gles3_test::DrawTriangle(1.0f, 0.0f, 0.0f);
    EXPECT_TRUE(device->GetPendingMaterialProperties().entries.empty());
    // With no program set, the triangle's own vertex colour is drawn, hence red.
    EXPECT_EQ(gles3_test::Pixel(5, 5)[0], 255);
    device->DestroyGpuProgram(program);
    device->InvalidateState();
}

// The instance vector inside a uniform block is written into that block's buffer.
TEST(GfxDeviceGLES30, TheInstanceVectorReachesItsUniformBlock)
{
    REQUIRE_GLES3_DEVICE();
    // The fragment colour takes red from the vector's w and green from its x, so a pixel shows
    // what the buffer held: w carries the inverse scale factor and x is expected to be 0.
    static const char kText[] =
        "!!GLES3#version 300 es\n"
        "#ifdef VERTEX\n"
        "layout(std140) uniform PerDraw { highp mat4 glstate_matrix_mvp; highp vec4 movra_Scale; };\n"
        "in highp vec4 _glesVertex;\n"
        "out lowp vec4 v_scale;\n"
        "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; v_scale = movra_Scale; }\n"
        "#endif\n"
        "#ifdef FRAGMENT\n"
        "in lowp vec4 v_scale;\n"
        "out lowp vec4 outColor;\n"
        "void main() { outColor = vec4(v_scale.w, v_scale.x, 0.0, 1.0); }\n"
        "#endif\n";
    CreateGpuProgramOutput output;
    GpuProgram* program = device->CreateGpuProgram(kText, output);
    ASSERT_NE(program, nullptr);
    ASSERT_TRUE(program->IsSupported());
    GpuProgramParameters* params = output.GetParameters();
    EXPECT_GE(params->GetBuiltinParams().entries[kBuiltinInstanceVectorIndex].cbBindPoint, 0);
    gles3_test::BeginPlainPass(0.0f, 0.0f, 1.0f);
    std::vector<uint8_t> values(static_cast<size_t>(params->GetValuesSize()) + 16);
    params->PrepareValues(nullptr, device->GetBuiltinParamValues(), values.data(), nullptr, nullptr);
    GpuProgram* programs[kShaderKindCount] = {};
    const GpuProgramParameters* parameterSets[kShaderKindCount] = {};
    const uint8_t* valueSets[kShaderKindCount] = {};
    programs[kShaderVertex] = program;
    parameterSets[kShaderVertex] = params;
    valueSets[kShaderVertex] = values.data();
    device->SetShadersThreadable(nullptr, programs, parameterSets, valueSets);
    // The shaders were bound once, before the loop. A changed pixel in the second pass therefore
    // shows that the block is written again for a draw, not just when the program is set.
    for (const float inverseScale : {1.0f, 0.5f})
    {
        device->SetInverseScaleFactor(inverseScale);
        gles3_test::DrawTriangle(0.0f, 0.0f, 1.0f);
        const std::vector<uint8_t> pixel = gles3_test::Pixel(5, 5);
        // A factor of 0.5 gives 127.5, which may be stored as 127 or 128; the tolerance of 1
        // accepts both.
        EXPECT_NEAR(pixel[0], inverseScale * 255.0f, 1.0f) << inverseScale;
        EXPECT_EQ(pixel[1], 0);
    }
    // The factor is device state that outlasts the program, so it goes back to 1 for later tests.
    device->SetInverseScaleFactor(1.0f);
    GpuProgram* nothing[kShaderKindCount] = {};
    const GpuProgramParameters* noParams[kShaderKindCount] = {};
    const uint8_t* noValues[kShaderKindCount] = {};
    device->SetShadersThreadable(nullptr, nothing, noParams, noValues);
    device->DestroyGpuProgram(program);
    device->InvalidateState();
}

// A property block's texture binds on its parameter's unit and keeps the unit's mip bias.
TEST(GfxDeviceGLES30, PropertyBlockTexturesKeepTheUnitsBias)
{
    REQUIRE_GLES3_DEVICE();
    const uint8_t pixel[4] = {1, 2, 3, 4};
    const TextureID first = device->CreateTextureID();
    const TextureID second = device->CreateTextureID();
    device->UploadTexture2D(first, kTexDim2D, pixel, 4, 1, 1, kTexFormatRGBA32, 1, 0, 0, 0, 0);
    device->UploadTexture2D(second, kTexDim2D, pixel, 4, 1, 1, kTexFormatRGBA32, 1, 0, 0, 0, 0);
    // Dropping the cached state first makes the unit's record below come from this test's calls
    // and not from an earlier binding.
    device->InvalidateState();
    device->SetTexture(kShaderFragment, 2, 2, first, kTexDim2D, 1.5f);
    GpuProgramParameters params;
    // The parameter is tied to unit 2, the unit given the first texture and a bias of 1.5. Its
    // name and dimension match the block's entry, which is how the entry finds its unit.
    params.AddTextureParam(2, -1, "_OverrideTex", kTexDim2D, nullptr);
    PropertyBlock block;
    block.AddTexture(FastPropertyName("_OverrideTex").index, kTexDim2D, static_cast<uint32_t>(second));
    ApplyMaterialPropertiesGLES(block, &params, *device, nullptr);
    // The state holds the native GL name, so the TextureID has to be translated before the two can
    // be compared.
    EXPECT_EQ(device->GetState().units[2].texture, static_cast<int>(QueryNativeTexture(second)));
    // The block's entry carries no bias, so 1.5 can come only from the earlier SetTexture; a reset
    // to 0 would change which mip level is sampled.
    EXPECT_EQ(device->GetState().units[2].bias, 1.5f);
    EXPECT_TRUE(block.entries.empty());
    device->DeleteTexture(first);
    device->DeleteTexture(second);
    // Unit 2 still records the name of a texture that has just been deleted. GL may hand that name
    // out again, and a stale record could make the device skip a binding it needs.
    device->InvalidateState();
}
}
