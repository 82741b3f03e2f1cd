/*
 * Drives the OpenGL ES 2.0 device on Mesa and judges it by three measures: GL state read back, the
 * number of GL calls a CallCounter sees, and pixels read from the target. A drawing test usually
 * runs BeginPlainPass, sets its state, draws a quad or a vertex buffer, reads pixels and calls
 * EndFrame; the reads come before EndFrame because they look at the frame just drawn. Capability
 * flags, entry points and shell callbacks are shared by the process, so tests change them around
 * the step that reads them and then restore them. InvalidateState makes the device forget its
 * cached GL state, which is needed for a known start or after GL was changed without the device.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <functional>
#include <utility>

#include "Runtime/Core/FastPropertyName.h"
#include "Runtime/GfxDevice/DeviceCapabilities.h"
#include "Runtime/GfxDevice/GLES/FixedFunctionGLES.h"
#include "Runtime/GfxDevice/GLES20/DynamicVBOGLES20.h"
#include "Runtime/GfxDevice/GLES20/VBOGLES20.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Shaders/CombinerDescriptor.h"
#include "Runtime/Shaders/Prismel/RuntimeShader.h"
#include "Runtime/Shaders/PropertyBlock.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/TexEnv.h"
#include "Runtime/Textures/ImageReference.h"
#include "tests/Runtime/GfxDevice/GLES/GLES2TestSupport.h"

using namespace gles2_test;

namespace
{
// For names that answer a single integer. glGetIntegerv writes as many values as the name has, so
// a rectangle such as the scissor box must not go through here.
GLint GetInt(GLenum name)
{
    GLint value = 0;
    glGetIntegerv(name, &value);
    return value;
}

// A full-target quad of one colour through immediate mode.
void FullQuad(GfxDeviceGLES20* device, float r, float g, float b)
{
    // The colour is set once and stays current for all four vertices, while the texture coordinate
    // is set before each vertex, which takes it along. The corners run from -1 to 1, so the quad
    // covers the viewport only when the transforms leave positions as they are. Its lower left
    // corner has texture coordinate (0, 0).
    device->ImmediateBegin(kPrimitiveQuads);
    device->ImmediateColor(r, g, b, 1.0f);
    device->ImmediateTexCoordAll(0, 0, 0);
    device->ImmediateVertex(-1, -1, 0);
    device->ImmediateTexCoordAll(1, 0, 0);
    device->ImmediateVertex(1, -1, 0);
    device->ImmediateTexCoordAll(1, 1, 0);
    device->ImmediateVertex(1, 1, 0);
    device->ImmediateTexCoordAll(0, 1, 0);
    device->ImmediateVertex(-1, 1, 0);
    device->ImmediateEnd();
}
}

TEST(GfxDeviceGLES20, SameDescriptorGivesTheSameObject)
{
    REQUIRE_DEVICE();
    GfxBlendState a;
    GfxBlendState b;
    b.padding[0] = 1; // a word this device does not read
    EXPECT_EQ(device->CreateBlendState(a), device->CreateBlendState(a));
    // Descriptors are compared whole, padding included, so two that mean the same to this device
    // still give two objects when a padding word differs.
    EXPECT_NE(device->CreateBlendState(a), device->CreateBlendState(b));
}

// The OpenGL ES 2.0 device is the one that refuses soft shadows.
TEST(GfxDeviceGLES20, SoftShadowsAreRefused)
{
    REQUIRE_DEVICE();
    EXPECT_TRUE(GetDeviceCapabilities().softShadowsUnavailable);
}

TEST(GfxDeviceGLES20, RedundantStateMakesNoCall)
{
    REQUIRE_DEVICE();
    // Forgetting the cached state makes the first round below send its calls, whatever an earlier
    // test had set.
    device->InvalidateState();
    GfxBlendState alphaBlend;
    alphaBlend.srcBlend = kBlendSrcAlpha;
    alphaBlend.dstBlend = kBlendOneMinusSrcAlpha;
    alphaBlend.alphaTest = kFuncGreater;
    DeviceBlendState* blend = device->CreateBlendState(alphaBlend);
    GfxDepthState depthDesc;
    depthDesc.depthFunc = kFuncLEqual;
    DeviceDepthState* depth = device->CreateDepthState(depthDesc);
    GfxRasterState rasterDesc;
    DeviceRasterState* raster = device->CreateRasterState(rasterDesc);
    GfxStencilState stencilDesc;
    DeviceStencilState* stencil = device->CreateStencilState(stencilDesc);

    CallCounter first;
    device->SetBlendState(blend, 0.5f);
    device->SetDepthState(depth);
    device->SetRasterState(raster);
    device->SetStencilState(stencil, 1);
    EXPECT_GT(first.Calls(), 0u);
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_EQ(GetInt(GL_DEPTH_FUNC), GL_LEQUAL);
    EXPECT_EQ(GetInt(GL_BLEND_SRC_RGB), GL_SRC_ALPHA);

    // The same objects with the same reference are recognised as current, so the second round has
    // nothing to send.
    CallCounter again;
    device->SetBlendState(blend, 0.5f);
    device->SetDepthState(depth);
    device->SetRasterState(raster);
    device->SetStencilState(stencil, 1);
    EXPECT_EQ(again.Calls(), 0u);

    // Another reference runs only the alpha-test step (done in the shaders here).
    CallCounter reference;
    device->SetBlendState(blend, 0.25f);
    EXPECT_EQ(reference.Calls(), 0u);
    // No GL call was made, but the new reference has to reach the device's state, because the
    // shaders take it from there.
    EXPECT_EQ(device->GetState().alphaValue, 0.25f);
}

TEST(GfxDeviceGLES20, StateCases)
{
    REQUIRE_DEVICE();
    device->InvalidateState();
    {
        // Factors (1, 0, 1, 0) disable blending and set neither factors nor equations.
        GfxBlendState opaque;
        // The counter starts before the state object is made, so it would also catch GL calls made
        // by creating one.
        CallCounter counter;
        device->SetBlendState(device->CreateBlendState(opaque), 0.0f);
        EXPECT_FALSE(glIsEnabled(GL_BLEND));
        // The disable, and the colour mask when the cache does not know it yet: never a
        // factor or equation call.
        EXPECT_GE(counter.Calls(), 1u);
        EXPECT_LE(counter.Calls(), 2u);
    }
    {
        // Alpha test "greater" with 0.005 is switched off on this renderer.
        GfxBlendState test;
        test.alphaTest = kFuncGreater;
        // Both halves of this case use one descriptor and so one object. The reference alone has
        // to switch the test off at 0.005 and on again at 0.5, which means the decision is made
        // when the state is set and not when it is created.
        device->SetBlendState(device->CreateBlendState(test), 0.005f);
        EXPECT_EQ(device->GetState().alphaFunc, kFuncDisabled);
        device->SetBlendState(device->CreateBlendState(test), 0.5f);
        EXPECT_EQ(device->GetState().alphaFunc, kFuncGreater);
    }
    {
        // Clearing depth leaves the test off with writes on; a real compare function enables it.
        const float black[4] = {0, 0, 0, 1};
        // GL clears depth only where depth writes are on, so the device has to switch them on for
        // the clear.
        device->Clear(2, black, 1.0f, 0);
        EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
        EXPECT_EQ(GetInt(GL_DEPTH_WRITEMASK), GL_TRUE);
        GfxDepthState less;
        less.depthFunc = kFuncLess;
        device->SetDepthState(device->CreateDepthState(less));
        EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
        EXPECT_EQ(GetInt(GL_DEPTH_FUNC), GL_LESS);
    }
    {
        // The first raster state after invalidation always sets the polygon offset.
        device->InvalidateState();
        // The counted call sends the offset although both its values are zero, because after an
        // invalidation the device cannot know what GL holds.
        GfxRasterState plain;
        CallCounter counter;
        device->SetRasterState(device->CreateRasterState(plain));
        EXPECT_FALSE(glIsEnabled(GL_POLYGON_OFFSET_FILL));
        EXPECT_EQ(counter.Calls(), 4u); // cull face, enable, polygon offset, disable
        GfxRasterState biased;
        // A bias other than zero turns the offset on, and culling off disables face culling. Both
        // undo what the plain state above had just set.
        biased.depthBias = 2;
        biased.cullMode = kCullOff;
        device->SetRasterState(device->CreateRasterState(biased));
        EXPECT_TRUE(glIsEnabled(GL_POLYGON_OFFSET_FILL));
        EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
    }
    {
        // Min and max need GL_EXT_blend_minmax: without it the previous equations stay.
        GLESCapabilities& gl = GetGLESCaps();
        const bool saved = gl.blendMinMax;
        // Mesa may well have the extension, so the flag is cleared by hand to reach the path
        // without it.
        gl.blendMinMax = false;
        GfxBlendState add;
        add.srcBlend = kBlendOne;
        add.dstBlend = kBlendOne;
        device->SetBlendState(device->CreateBlendState(add), 0.0f);
        GfxBlendState max = add;
        // Copied from the additive state, so factors and blending stay the same and the equation
        // is the one thing that could change. GL keeps the add equation of the previous state.
        max.blendOp = kBlendOpMax;
        max.blendOpAlpha = kBlendOpMax;
        device->SetBlendState(device->CreateBlendState(max), 0.0f);
        EXPECT_EQ(GetInt(GL_BLEND_EQUATION_RGB), GL_FUNC_ADD);
        gl.blendMinMax = saved;
    }
}

TEST(GfxDeviceGLES20, ScissorAndViewport)
{
    REQUIRE_DEVICE();
    // The four numbers are x, y, width and height, so the value read back at index 2 is the width,
    // 3.
    device->SetScissorRect(1, 2, 3, 4);
    EXPECT_TRUE(device->IsScissorEnabled());
    int rect[4];
    device->GetScissorRect(rect);
    EXPECT_EQ(rect[2], 3);
    CallCounter counter;
    device->DisableScissor();
    device->DisableScissor();
    // The disable is owed to GL until something the test affects comes.
    EXPECT_EQ(counter.Calls(), 0u);
    // The device answers from what was asked of it, while GL still has the test on. Code that asks
    // GL at this point sees the old state until something is drawn or cleared.
    EXPECT_FALSE(device->IsScissorEnabled());
    EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
    const float black[4] = {0, 0, 0, 1};
    // The clear has to send the disable first; otherwise it would touch nothing outside the old
    // rectangle.
    device->Clear(1, black, 1.0f, 0);
    EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
    EXPECT_FALSE(device->IsScissorEnabled());
}

// Scissored passes one after another (a light's, then the next light's) keep the test on in
// GL: only their rectangles reach it.
TEST(GfxDeviceGLES20, ScissorBetweenScissoredPassesStaysOn)
{
    REQUIRE_DEVICE();
    // The clear binds the back buffer: rectangles reach GL only once a target is applied.
    const float black[4] = {0, 0, 0, 1};
    device->Clear(1, black, 1.0f, 0);
    // Puts the device in a known unscissored state. The next two lines then leave the test on in
    // GL with a disable owed, the state between two scissored passes.
    device->DisableScissor();
    device->SetScissorRect(1, 2, 3, 4);
    device->DisableScissor();
    CallCounter counter;
    device->SetScissorRect(5, 6, 7, 8);
    // The new rectangle cancels the owed disable, so the single call is the one that sets the box.
    // Sending the disable and enabling again would have made three.
    EXPECT_EQ(counter.Calls(), 1u);
    EXPECT_TRUE(device->IsScissorEnabled());
    EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
    GLint box[4] = {};
    glGetIntegerv(GL_SCISSOR_BOX, box);
    EXPECT_EQ(box[0], 5);
    EXPECT_EQ(box[3], 8);
    device->DisableScissor();
    // Sends the disable that is owed again at this point and forgets the cached state, so that the
    // next test does not begin scissored.
    device->InvalidateState();
}

// Whatever comes after a disable that is still owed finds the test off in GL: a draw, a
// clear, the end of the frame, a plug-in, or code that takes GL over after InvalidateState.
TEST(GfxDeviceGLES20, OwedScissorDisableReachesGLBeforeWhatItAffects)
{
    REQUIRE_DEVICE();
    const float black[4] = {0, 0, 0, 1};
    // Plain function pointers take lambdas without captures, so the clear case makes its own
    // colour and each action gets the device as an argument.
    const std::pair<const char*, void (*)(GfxDeviceGLES20&)> cases[] = {
        {"draw", [](GfxDeviceGLES20& d) { d.PrepareForDraw(); }},
        {"clear", [](GfxDeviceGLES20& d) { const float c[4] = {0, 0, 0, 1}; d.Clear(1, c, 1.0f, 0); }},
        {"end of frame", [](GfxDeviceGLES20& d) { d.EndFrame(); }},
        {"plug-in", [](GfxDeviceGLES20& d) { d.PrepareForPluginEvent(); }},
        {"invalidate", [](GfxDeviceGLES20& d) { d.InvalidateState(); }},
    };
    for (const auto& [name, after] : cases)
    {
        // Binds the back buffer and sends any disable still owed, so every case starts alike.
        device->Clear(1, black, 1.0f, 0);
        device->SetScissorRect(1, 2, 3, 4);
        device->DisableScissor();
        // Makes sure the disable really is owed at this point. Were it sent at once, the check
        // after the action would pass without showing anything.
        ASSERT_TRUE(glIsEnabled(GL_SCISSOR_TEST)) << name;
        after(*device);
        EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST)) << name;
        EXPECT_FALSE(device->IsScissorEnabled()) << name;
    }
    device->InvalidateState();
}

namespace
{
// Globals, because the shell callbacks set below are lambdas without captures and have no other
// way to reach the current case.
int g_ShellGeneration = 0;
bool g_ShellVersionInRange = false;
}

// The full colour mask on multisampled targets is for the shell's generation 10 on system
// versions from 4.3 up to 5.0 only; a shell that reports neither leaves it off.
TEST(GfxDeviceGLES20, FullColorMaskWorkaroundFollowsTheShellsGenerationAndVersion)
{
    REQUIRE_DEVICE();
    ShellServicesGLES2& shell = GetShellServicesGLES2();
    const auto savedGeneration = shell.deviceGeneration;
    const auto savedRange = shell.systemVersionInRange;
    struct Case
    {
        int generation;
        bool versionInRange;
        bool expected;
    };
    const Case cases[] = {{10, true, true}, {10, false, false}, {9, true, false}, {11, true, false}};
    shell.deviceGeneration = [] { return g_ShellGeneration; };
    // The answer is yes only for the exact bounds "4.3" and "5.0". If detection asked about any
    // other range, the first case would come out false and fail.
    shell.systemVersionInRange = [](const char* min, const char* max) {
        return std::strcmp(min, "4.3") == 0 && std::strcmp(max, "5.0") == 0 && g_ShellVersionInRange;
    };
    for (const Case& c : cases)
    {
        g_ShellGeneration = c.generation;
        g_ShellVersionInRange = c.versionInRange;
        // The flag is worked out during detection, so detection has to run again for each case.
        DetectCapsGLES20(GetDeviceCapabilities());
        EXPECT_EQ(GetGLESCaps().fullColorMaskWhenMultisampled, c.expected) << c.generation << " " << c.versionInRange;
    }
    // Without callbacks the shell reports nothing, and detection has to manage with null entries
    // and leave the flag off.
    shell.deviceGeneration = nullptr;
    shell.systemVersionInRange = nullptr;
    DetectCapsGLES20(GetDeviceCapabilities());
    EXPECT_FALSE(GetGLESCaps().fullColorMaskWhenMultisampled);
    shell.deviceGeneration = savedGeneration;
    shell.systemVersionInRange = savedRange;
    // Detection runs once more with the original callbacks, so that the shared flags match the
    // real shell again for later tests.
    DetectCapsGLES20(GetDeviceCapabilities());
}

TEST(GfxDeviceGLES20, MatricesAndFixedFunctionValues)
{
    REQUIRE_DEVICE();
    Matrix4x4f world;
    world.SetTranslate(Vector3f(1, 2, 3));
    device->SetWorldMatrix(world);
    // Setting the view after the world is what is tested: a caller that wants both has to set the
    // view first and the world second.
    device->SetViewMatrix(Matrix4x4f());
    Matrix4x4f out;
    device->GetWorldMatrix(out);
    EXPECT_TRUE(CompareApproximately(out, Matrix4x4f(), 1e-6f)); // the view resets the world
    const float c[4] = {0.5f, 0.5f, 0.5f, 0.5f};
    // The shininess of 2.0 arrives as 128, so it is scaled up before it is clamped. Below, -0.5
    // ends at the lower bound of 0.
    device->SetMaterial(c, c, c, c, 2.0f);
    // Shininess clamps to 128 and to 0.
    device->SetFixedFunctionLighting(true, false, 0);
    // The material's values go into the built-in parameters while a draw is being prepared, so
    // they are read after this call. Lighting was switched on first because the material matters
    // to lit draws.
    device->PrepareForDraw();
    int index = -1;
    BuiltinShaderParams::Find("_glesFrontMaterial.shininess", index);
    EXPECT_EQ(device->GetBuiltinParamValues().GetVectorParam(index)[0], 128.0f);
    device->SetMaterial(c, c, c, c, -0.5f);
    device->PrepareForDraw();
    EXPECT_EQ(device->GetBuiltinParamValues().GetVectorParam(index)[0], 0.0f);
    device->SetFixedFunctionLighting(false, false, 0);

    // Lights: index 4 is ignored; DisableLights(0) zeroes the four colours.
    VertexLightData light;
    light.color = ColorRGBAf(1, 1, 1, 1);
    device->SetLight(0, light);
    // Vertex lights have the indices 0 to 3. One past the end has to be dropped, since storing it
    // would write behind the four colours.
    device->SetLight(4, light);
    // The argument is the first light to switch off, so 0 switches off all four, including light 0
    // set just above. The zeros are there without preparing a draw.
    device->DisableLights(0);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(device->GetBuiltinParamValues().GetVectorParam(kShaderVecLightColor0 + i)[0], 0.0f);

    // Linear fog with start equal to end gives z = w = 0.
    GfxFogParams fog;
    fog.mode = kFogLinear;
    // With start equal to end the range is zero, and a division by it would put an infinity into
    // the shader's values. Both parts that depend on the range become 0 instead.
    fog.start = fog.end = 10.0f;
    fog.density = 1.0f;
    device->EnableFog(fog);
    device->PrepareForDraw();
    BuiltinShaderParams::Find("_glesFogParams", index);
    EXPECT_EQ(device->GetBuiltinParamValues().GetVectorParam(index)[2], 0.0f);
    EXPECT_EQ(device->GetBuiltinParamValues().GetVectorParam(index)[3], 0.0f);
    device->DisableFog();
}

// The renderer's property block overrides the material's values for one draw, on this device
// as on the 3.0 one; a draw without a program still empties it.
TEST(GfxDeviceGLES20, PropertyBlocksApplyToOneDraw)
{
    REQUIRE_DEVICE();
    // The fragment shader outputs _Color and nothing else. The red vertex colour of the quad below
    // cannot show through, so a green pixel proves that the block's value was used.
    static const char kText[] = "!!GLES\n"
                                "#ifdef VERTEX\n"
                                "uniform highp mat4 glstate_matrix_mvp;\n"
                                "attribute highp vec4 _glesVertex;\n"
                                "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; }\n"
                                "#endif\n"
                                "#ifdef FRAGMENT\n"
                                "uniform lowp vec4 _Color;\n"
                                "void main() { gl_FragColor = _Color; }\n"
                                "#endif\n";
    CreateGpuProgramOutput output;
    GpuProgram* program = device->CreateGpuProgram(kText, output);
    ASSERT_NE(program, nullptr);
    ASSERT_TRUE(program->IsSupported());
    GpuProgramParameters* params = output.GetParameters();
    BeginPlainPass();
    std::vector<uint8_t> values(static_cast<size_t>(params->GetValuesSize()) + 16);
    // The values are packed without a property sheet, so no material supplies _Color. The block
    // set below has to bring it.
    params->PrepareValues(nullptr, device->GetBuiltinParamValues(), values.data(), nullptr, nullptr);
    GpuProgram* programs[kShaderKindCount] = {};
    const GpuProgramParameters* parameterSets[kShaderKindCount] = {};
    const uint8_t* valueSets[kShaderKindCount] = {};
    // The one program holds both the vertex and the fragment stage, so it goes in the vertex slot
    // alone and the other slots stay null.
    programs[kShaderVertex] = program;
    parameterSets[kShaderVertex] = params;
    valueSets[kShaderVertex] = values.data();
    device->SetShadersThreadable(nullptr, programs, parameterSets, valueSets);
    PropertyBlock block;
    const float green[4] = {0.0f, 1.0f, 0.0f, 1.0f};
    block.AddVector(FastPropertyName("_Color").index, green);
    device->SetMaterialProperties(block);
    FullQuad(device, 1, 0, 0);
    // The block counts for one draw. If it stayed pending, the next object would be drawn with
    // this one's colour.
    EXPECT_TRUE(device->GetPendingMaterialProperties().entries.empty());
    std::vector<uint8_t> pixel = Pixel(5, 5);
    EXPECT_EQ(pixel[0], 0);
    EXPECT_EQ(pixel[1], 255);

    GpuProgram* nothing[kShaderKindCount] = {};
    const GpuProgramParameters* noParams[kShaderKindCount] = {};
    const uint8_t* noValues[kShaderKindCount] = {};
    // Takes the program off before the second draw, which then goes through the generated
    // fixed-function shaders. It also means the program is no longer in use when it is destroyed
    // below.
    device->SetShadersThreadable(nullptr, nothing, noParams, noValues);
    device->SetMaterialProperties(block);
    FullQuad(device, 1, 0, 0);
    EXPECT_TRUE(device->GetPendingMaterialProperties().entries.empty());
    // The quad's own red shows because the fixed-function shaders have no use for _Color. The
    // pending block still has to be emptied, or it would wait for a later draw.
    EXPECT_EQ(Pixel(5, 5)[0], 255);
    device->DestroyGpuProgram(program);
    device->InvalidateState();
}

// A program that declares the instance vector gets (0, 0, 0, inverse scale) with every draw,
// through the uniform call of its declared size.
TEST(GfxDeviceGLES20, TheInstanceVectorReachesProgramsThatDeclareIt)
{
    REQUIRE_DEVICE();
    // The fragment shader puts the vector's w in red and its x in green, so one pixel shows both
    // the inverse scale and one of the zeros.
    static const char kText[] = "!!GLES\n"
                                "#ifdef VERTEX\n"
                                "uniform highp mat4 glstate_matrix_mvp;\n"
                                "uniform highp vec4 movra_Scale;\n"
                                "attribute highp vec4 _glesVertex;\n"
                                "varying lowp vec4 v_scale;\n"
                                "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; v_scale = movra_Scale; }\n"
                                "#endif\n"
                                "#ifdef FRAGMENT\n"
                                "varying lowp vec4 v_scale;\n"
                                "void main() { gl_FragColor = vec4(v_scale.w, v_scale.x, 0.0, 1.0); }\n"
                                "#endif\n";
    CreateGpuProgramOutput output;
    GpuProgram* program = device->CreateGpuProgram(kText, output);
    ASSERT_NE(program, nullptr);
    ASSERT_TRUE(program->IsSupported());
    GpuProgramParameters* params = output.GetParameters();
    // A location of -1 would mean that the uniform was not recognised as the built-in instance
    // vector.
    EXPECT_GE(params->GetBuiltinParams().entries[kBuiltinInstanceVectorIndex].location, 0);
    BeginPlainPass();
    std::vector<uint8_t> values(static_cast<size_t>(params->GetValuesSize()) + 16);
    params->PrepareValues(nullptr, device->GetBuiltinParamValues(), values.data(), nullptr, nullptr);
    GpuProgram* programs[kShaderKindCount] = {};
    const GpuProgramParameters* parameterSets[kShaderKindCount] = {};
    const uint8_t* valueSets[kShaderKindCount] = {};
    programs[kShaderVertex] = program;
    parameterSets[kShaderVertex] = params;
    valueSets[kShaderVertex] = values.data();
    device->SetShadersThreadable(nullptr, programs, parameterSets, valueSets);
    // The program and its packed values stay as they are between the two draws. The vector
    // therefore has to be sent with the draw itself and not when the shaders are set.
    for (const float inverseScale : {1.0f, 0.5f})
    {
        device->SetInverseScaleFactor(inverseScale);
        FullQuad(device, 0, 0, 1);
        const std::vector<uint8_t> pixel = Pixel(5, 5);
        // 0.5 * 255 is 127.5, which an 8-bit target stores as 127 or 128, hence the tolerance of
        // 1.
        EXPECT_NEAR(pixel[0], inverseScale * 255.0f, 1.0f) << inverseScale;
        EXPECT_EQ(pixel[1], 0);
    }
    // The factor belongs to the shared device, and 1 keeps later draws unscaled.
    device->SetInverseScaleFactor(1.0f);
    GpuProgram* nothing[kShaderKindCount] = {};
    const GpuProgramParameters* noParams[kShaderKindCount] = {};
    const uint8_t* noValues[kShaderKindCount] = {};
    device->SetShadersThreadable(nullptr, nothing, noParams, noValues);
    device->DestroyGpuProgram(program);
    device->InvalidateState();
}

TEST(FixedFunctionGLES, TextsFromKeys)
{
    REQUIRE_DEVICE();
    GLESDeviceState state;
    state.Reset();
    state.alphaFunc = 255;
    FixedFunctionKeyGLES key;
    BuildFixedFunctionKey(state, 0, key);
    // With 200 as the second argument the text has no #version line and uses the old attribute
    // keyword, as the checks below show.
    const std::string vertex = GenerateFixedFunctionVertexText(key, 200);
    const std::string fragment = GenerateFixedFunctionFragmentText(key, 200);
    EXPECT_NE(vertex.find("    v_color = vertexColor;\n}\n"), std::string::npos);
    EXPECT_NE(fragment.find("    gl_FragColor = color;\n"), std::string::npos);
    EXPECT_EQ(vertex.find("#version"), std::string::npos);
    EXPECT_NE(vertex.find("attribute "), std::string::npos);

    state.alphaFunc = kFuncGreater;
    BuildFixedFunctionKey(state, 0, key);
    // The shader throws pixels away, so it tests the opposite of the function: "greater" keeps
    // alpha above the reference and discards at or below it.
    EXPECT_NE(GenerateFixedFunctionFragmentText(key, 200).find("    if (color.a <=_glesAlphaTestReference)\n"),
              std::string::npos);
    state.alphaFunc = kFuncAlways;
    BuildFixedFunctionKey(state, 0, key);
    // A test that always passes needs no code at all, so no discard may appear. Leaving it out
    // matters because a discard can cost speed even when it never happens.
    EXPECT_EQ(GenerateFixedFunctionFragmentText(key, 200).find("discard"), std::string::npos);
    // The key's own state reset GL's attribute arrays behind the device's back.
    device->InvalidateState();
}

TEST(FixedFunctionGLES, CombinerExpressions)
{
    using namespace Prismel;
    // Each row gives a packed combiner, the part to write and the exact line expected. In the
    // three-source rows the first number picks the formula: 0 mixes from the second source to the
    // first by the third one's alpha, 1 multiplies the first by that alpha and adds the second,
    // and 3 multiplies and subtracts. The closing true replaces the third source by one minus
    // itself.
    const struct
    {
        uint32_t descriptor;
        // Part 0 writes all four channels in one line, 1 the colour and 2 the alpha. The operands
        // follow the part: an alpha operand reads .aaa for colour. The dot product row writes
        // nothing for alpha, so its expected text is empty.
        int part;
        const char* text;
    } cases[] = {
        {kCombinerTextureTimesPrevious, 0, "        color = (texture).rgba * (prev).rgba;\n"},
        {MakeCombinerDescriptor(kCombinerAdd, kCombinerSourceTexture, kCombinerOperandAlpha, kCombinerSourcePrimary,
                                kCombinerOperandOneMinusColor, 2),
         1, "        color.rgb = ((texture).aaa + (vec4(1.0) - v_color).rgb) * float(2.0);\n"},
        {MakeCombinerDescriptor(kCombinerDot3, kCombinerSourceTexture, 0, kCombinerSourcePrevious, 0), 2, ""},
        {MakeCombinerDescriptor3(0, kCombinerSourceTexture, 0, kCombinerSourcePrevious, 0, kCombinerSourceConstant, false),
         0, "        color = mix((prev).rgba, (texture).rgba, (_glesTextureEnvColor0).a);\n"},
        {MakeCombinerDescriptor3(1, kCombinerSourceTexture, 0, kCombinerSourcePrevious, 0, kCombinerSourceConstant, false),
         0, "        color = ((texture).rgba * (_glesTextureEnvColor0).aaaa + (prev).rgba);\n"},
        {MakeCombinerDescriptor3(1, kCombinerSourceTexture, 0, kCombinerSourcePrevious, 0, kCombinerSourcePrimary, true),
         1, "        color.rgb = ((texture).rgb * (vec4(1.0) - v_color).aaa + (prev).rgb);\n"},
        {MakeCombinerDescriptor3(3, kCombinerSourceTexture, 0, kCombinerSourcePrevious, 0, kCombinerSourceTexture, false),
         2, "        color.a = ((texture).a * (texture).a - (prev).a);\n"},
        {MakeCombinerDescriptor3(3, kCombinerSourceTexture, 0, kCombinerSourcePrevious, 0, kCombinerSourceConstant, false),
         0, "        color = ((texture).rgba * (_glesTextureEnvColor0).aaaa - (prev).rgba);\n"},
    };
    for (const auto& c : cases)
    {
        std::ostringstream out;
        // The 0 is the texture unit, which is where the 0 at the end of _glesTextureEnvColor0
        // comes from. The stream is new for every row, so a line holds the output of one call.
        WriteCombinerExpression(out, 0, c.descriptor, c.part);
        EXPECT_EQ(out.str(), c.text) << std::hex << c.descriptor;
    }
}

TEST(FixedFunctionGLES, EveryGeneratedTextCompilesOnMesa)
{
    REQUIRE_DEVICE();
    using namespace Prismel;
    // One row is one fixed-function setup. The rows vary several settings together, so that a
    // handful of programs reaches the branches of the generator without trying every combination.
    struct Case
    {
        bool lighting;
        int lights;
        int lightType;
        int units;
        int texGen;
        int fog;
        int alpha;
        uint32_t colorCombiner;
        uint32_t alphaCombiner;
        bool cube;
        bool specular;
        int colorMaterial;
    };
    const uint32_t dot3 = MakeCombinerDescriptor(kCombinerDot3, 1, 0, 0, 0);
    const uint32_t lerp = MakeCombinerDescriptor3(0, 1, 0, 0, 0, 2, true, 4);
    const Case cases[] = {
        {false, 0, 1, 0, 0, 0, 0, 0, 0, false, false, 0},
        {true, 1, 1, 1, 0, 1, 5, kCombinerTextureTimesPrevious, kCombinerTextureTimesPrevious, false, true, 2},
        {true, 3, 2, 2, 1, 2, 3, dot3, kCombinerTextureTimesPrevious, false, false, 1},
        {true, 4, 0, 2, 2, 3, 1, lerp, dot3, false, true, 0},
        {false, 0, 1, 1, 4, 0, 7, kCombinerTextureTimesPrevious, lerp, true, false, 0},
        {false, 0, 1, 3, 3, 1, 8, kCombinerTextureTimesPrevious, kCombinerTextureTimesPrevious, false, false, 0},
    };
    for (const Case& c : cases)
    {
        GLESDeviceState state;
        state.Reset();
        state.lighting = c.lighting;
        state.lightCount = c.lights;
        // The types go round from the row's first one: three lights starting at type 2 get 2, 0
        // and 1. Any row with three or more lights therefore has every type in one shader.
        for (int i = 0; i < c.lights; ++i)
            state.lightTypes[i] = (c.lightType + i) % 3;
        state.separateSpecular = c.specular;
        state.colorMaterial = static_cast<uint8_t>(c.colorMaterial);
        state.textureUnitsInUse = c.units;
        state.alphaFunc = c.alpha;
        for (int u = 0; u < c.units; ++u)
        {
            state.units[u].SetTexGen(c.texGen);
            // Even units have an identity matrix and unit 1 is projective, so rows with two or
            // more units cover both ways of passing coordinates in one text. A cube map is used
            // for unit 0 alone.
            state.units[u].identityMatrix = u % 2 == 0;
            state.units[u].projective = u == 1;
            state.units[u].dimension = c.cube && u == 0 ? kTexDimCube : kTexDim2D;
            state.units[u].colorCombiner = static_cast<int>(c.colorCombiner);
            state.units[u].alphaCombiner = static_cast<int>(c.alphaCombiner);
        }
        FixedFunctionKeyGLES key;
        BuildFixedFunctionKey(state, c.fog, key);
        const std::string texts[2] = {GenerateFixedFunctionVertexText(key, 200),
                                      GenerateFixedFunctionFragmentText(key, 200)};
        GLuint shaders[2] = {glCreateShader(GL_VERTEX_SHADER), glCreateShader(GL_FRAGMENT_SHADER)};
        // The index is also the stage passed to the compiler: 0 for vertex and 1 for fragment. On
        // failure the whole text is printed, since it exists nowhere else.
        for (int s = 0; s < 2; ++s)
            EXPECT_TRUE(GlslGpuProgramGLES::CompileShader(shaders[s], s, texts[s])) << texts[s];
        GeneratedProgramGLES program(shaders[0], shaders[1]);
        // A name other than zero means the two texts also link, so their varyings agree. Compiling
        // each one alone would not show that.
        EXPECT_NE(program.GetProgram(), 0u);
        // Once linked, the program no longer needs the shader objects. GL keeps a deleted shader
        // that is still attached until its program lets go of it.
        glDeleteShader(shaders[0]);
        glDeleteShader(shaders[1]);
    }
    // The keys' own states reset GL's attribute arrays behind the device's back.
    device->InvalidateState();
}

TEST(FixedFunctionGLES, PassesWithOneKeyShareOneProgram)
{
    REQUIRE_DEVICE();
    BeginPlainPass();
    FullQuad(device, 1, 0, 0);
    // Taken after the first draw, so the program this key needs has already been made and counted.
    const size_t programs = device->GetGeneratedProgramCount();
    const float green[4] = {0, 1, 0, 1};
    // A colour is a value and not part of the key. If it were part, every new colour would cost a
    // compile during the frame.
    device->SetColor(green);
    FullQuad(device, 0, 1, 0);
    EXPECT_EQ(device->GetGeneratedProgramCount(), programs);
    const std::vector<uint8_t> pixel = Pixel(10, 10);
    EXPECT_EQ(pixel[1], 255);
    EXPECT_EQ(pixel[0], 0);
    device->EndFrame();
}

TEST(FixedFunctionGLES, CombinersTakeEachUnitsTextureAndColourFromTheDrawsSheet)
{
    REQUIRE_DEVICE();
    const int textureName = FastPropertyName("_CombinerTex").index;
    const int colorName = FastPropertyName("_CombinerColor").index;
    const int redName = FastPropertyName("_CombinerRed").index;
    // A combiner's colour can name one vector property, or name each component by itself. The
    // second kind here has constants for y, z and w and a property name for x, so its x has to be
    // 0.75 from the sheet and not the constant 0.0.
    Prismel::ParserVector byVector;
    byVector.vectorNameID = colorName;
    Prismel::ParserVector byComponents(0.0f, 0.5f, 0.25f, 1.0f);
    byComponents.x.nameID = redName;
    struct Case
    {
        Prismel::ParserVector color;
        float expected[4];
    };
    const Case cases[] = {
        {byVector, {0.1f, 0.2f, 0.3f, 0.4f}},
        {byComponents, {0.75f, 0.5f, 0.25f, 1.0f}},
    };
    for (const Case& c : cases)
    {
        const TextureID texture = device->CreateTextureID();
        const uint8_t white[4] = {255, 255, 255, 255};
        device->UploadTexture2D(texture, kTexDim2D, white, 4, 1, 1, kTexFormatRGBA32, 1, 0, 0, 0, 0);
        // The sheet holds the values for both kinds of colour in either case, so the result
        // depends only on how the stage names them.
        Prismel::PropertySheet sheet;
        sheet.SetTexture(textureName, texture, kTexDim2D);
        sheet.SetVector(colorName, 0.1f, 0.2f, 0.3f, 0.4f);
        sheet.SetFloat(redName, 0.75f);
        Prismel::TextureStage stage;
        stage.textureName = textureName;
        stage.constantColor = c.color;
        // The combiner is created without any texture: the stage carries names, and they are
        // looked up in the sheet when the combiner is set for a draw.
        TextureCombinersHandle combiners =
            device->CreateTextureCombiners(1, nullptr, nullptr, true, false, nullptr, &stage);
        ASSERT_NE(combiners.object, nullptr);
        device->SetTextureCombiners(combiners, &sheet);
        const TextureUnitStateGLES& unit = device->GetState().units[0];
        // The unit's state holds GL's own name for the texture and not the engine's ID, so the ID
        // is translated before comparing.
        EXPECT_EQ(unit.texture, static_cast<int>(device->GetTextureName(texture, false)));
        for (int k = 0; k < 4; ++k)
            EXPECT_FLOAT_EQ(unit.envColor[k], c.expected[k]) << "component " << k;
        device->DeleteTextureCombiners(combiners);
        device->DeleteTexture(texture);
    }
}

namespace
{
// Draws an 8 x 8 compressed texture texel for texel and reads it back, uploaded natively
// (native true) or through the device's decoder.
std::vector<uint8_t> RenderCompressed(GfxDeviceGLES20* device, const std::vector<uint8_t>& blocks, int format,
                                      bool& capability, bool native, const char* warning)
{
    // The capability is a reference to one of the shared flags. It decides during the upload
    // whether the blocks go to GL as they are or through the decoder, so it is restored straight
    // after the upload.
    const bool saved = capability;
    capability = native;
    const TextureID texture = device->CreateTextureID();
    LogLines log;
    device->UploadTexture2D(texture, kTexDim2D, blocks.data(), static_cast<int>(blocks.size()), 8, 8, format, 1, 0, 0,
                            0, 0);
    capability = saved;
    // The decoder path has to say once that it decompresses, and the native path has to stay
    // silent. That also proves which of the two paths was taken.
    EXPECT_EQ(log.Count(warning), native ? 0 : 1);
    EXPECT_EQ(log.Count("swapping DXT channels"), 0);
    device->SetTextureParams(texture, kTexDim2D, 0, 1, 1, false, 0);
    BeginPlainPass();
    // A viewport of 8 x 8 gives each texel exactly one pixel, so the two decoders can be compared
    // byte by byte without filtering between them.
    device->SetViewport(0, 0, 8, 8);
    Prismel::TexEnv env;
    env.SetTexture(texture, kTexDim2D);
    const Prismel::TexEnv* envs[1] = {&env};
    TextureCombinersHandle combiners = device->CreateTextureCombiners(1, envs, nullptr, true, false);
    CombinerSetGLES* set = static_cast<CombinerSetGLES*>(combiners.object);
    // Colour and alpha are both replaced by the texture's own, so the vertex colour has no part in
    // the pixels that are compared.
    set->colorCombiners[0] = set->alphaCombiners[0] = Prismel::MakeCombinerDescriptor(
        Prismel::kCombinerReplace, Prismel::kCombinerSourceTexture, 0, Prismel::kCombinerSourceTexture, 0);
    device->SetTextureCombiners(combiners, nullptr);
    FullQuad(device, 1, 1, 1);
    std::vector<uint8_t> pixels(8 * 8 * 4);
    device->CaptureScreenshot(0, 0, 8, 8, pixels.data());
    device->DeleteTextureCombiners(combiners);
    device->DeleteTexture(texture);
    device->EndFrame();
    return pixels;
}
}

TEST(TexturesGLES20, DecodedFallbacksMatchMesa)
{
    REQUIRE_DEVICE();
    // Four blocks each with different end points, alpha and indices.
    const uint8_t dxt5[4][16] = {
        {255, 0, 0x49, 0x92, 0x24, 0x49, 0x92, 0x24, 0x00, 0xF8, 0x1F, 0x00, 0x1B, 0xE4, 0x1B, 0xE4},
        {10, 200, 0x05, 0x39, 0x77, 0x12, 0x88, 0xFA, 0xE0, 0x07, 0x1F, 0xF8, 0xAA, 0x55, 0xFF, 0x00},
        {128, 128, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x55, 0xAA, 0xFF},
        {0, 255, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x1F, 0x00, 0xE0, 0xFF, 0x39, 0x4E, 0x93, 0xE4},
    };
    const uint8_t etc1[4][8] = {
        {0x8A, 0x4C, 0x21, 0x5A, 0x12, 0x34, 0x56, 0x78}, // individual mode
        {0xF2, 0x13, 0x87, 0x8B, 0xFF, 0x00, 0xA5, 0x5A}, // differential, flipped
        {0x00, 0x7C, 0xF8, 0xE6, 0x0F, 0xF0, 0x33, 0xCC},
        {0x55, 0xAA, 0x11, 0x43, 0x99, 0x66, 0x00, 0xFF},
    };
    struct Case
    {
        int format;
        std::vector<uint8_t> blocks;
        // A pointer, because the drawing helper has to change the shared flag itself and not a
        // copy of it.
        bool* capability;
        const char* warning;
    };
    GLESCapabilities& gl = GetGLESCaps();
    // A DXT5 block is 8 bytes of alpha followed by 8 bytes of colour laid out as in DXT1, so bytes
    // 8 to 15 of the first block serve as the DXT1 sample.
    const Case cases[] = {
        {kTexFormatDXT5, std::vector<uint8_t>(&dxt5[0][0], &dxt5[0][0] + 64), &gl.dxt5Textures,
         "WARNING: DXT texture format is not supported, decompressing texture"},
        {kTexFormatDXT1, std::vector<uint8_t>(&dxt5[0][8], &dxt5[0][8] + 8), &gl.dxt1Textures,
         "WARNING: DXT texture format is not supported, decompressing texture"},
        {kTexFormatETC_RGB4, std::vector<uint8_t>(&etc1[0][0], &etc1[0][0] + 32), &gl.etc1Textures,
         "WARNING: ETC texture format is not supported, decompressing texture"},
    };
    for (const Case& c : cases)
    {
        std::vector<uint8_t> blocks = c.blocks;
        // An 8 x 8 image needs 64 bytes in DXT5 and 32 in DXT1 or ETC. The single DXT1 block of 8
        // bytes is therefore repeated four times, and the other two are already long enough.
        while (blocks.size() < CalculateImageSize(8, 8, c.format))
            blocks.insert(blocks.end(), c.blocks.begin(), c.blocks.end());
        // Without native support both renderings would go through the device's own decoder and
        // agree whatever it did.
        ASSERT_TRUE(*c.capability) << "Mesa decodes format " << c.format << " natively";
        const std::vector<uint8_t> mesa = RenderCompressed(device, blocks, c.format, *c.capability, true, c.warning);
        const std::vector<uint8_t> ours = RenderCompressed(device, blocks, c.format, *c.capability, false, c.warning);
        // Decoders may round interpolated colours differently, so a difference of one step is
        // allowed.
        for (size_t i = 0; i < mesa.size(); ++i)
            EXPECT_NEAR(mesa[i], ours[i], 1) << "format " << c.format << " byte " << i;
    }
}

TEST(TexturesGLES20, AnUndecodableFormatWarnsOncePerUpload)
{
    REQUIRE_DEVICE();
    GLESCapabilities& gl = GetGLESCaps();
    const bool saved = gl.dxt5Textures;
    gl.dxt5Textures = false;
    const std::vector<uint8_t> face(CalculateImageSize(8, 8, kTexFormatDXT5), 0);
    // A cube map has six faces of 64 bytes, 384 in all. The decoder runs once per face, but the
    // warning belongs to the upload and must not come six times.
    const std::vector<uint8_t> cube(face.size() * 6, 0);
    const TextureID texture2D = device->CreateTextureID();
    const TextureID textureCube = device->CreateTextureID();
    struct Case
    {
        const char* name;
        std::function<void()> upload;
    };
    const Case cases[] = {
        {"2D", [&] { device->UploadTexture2D(texture2D, kTexDim2D, face.data(), static_cast<int>(face.size()), 8, 8,
                                             kTexFormatDXT5, 1, 0, 0, 0, 0); }},
        {"cube", [&] { device->UploadTextureCube(textureCube, cube.data(), static_cast<int>(cube.size()),
                                                 static_cast<int>(face.size()), 8, kTexFormatDXT5, 1, 0, 0); }},
    };
    // The log is new for each kind of upload, so a warning from the 2D case cannot be counted for
    // the cube.
    for (const Case& c : cases)
    {
        LogLines log;
        c.upload();
        EXPECT_EQ(log.Count("WARNING: DXT texture format is not supported, decompressing texture"), 1) << c.name;
    }
    gl.dxt5Textures = saved;
    device->DeleteTexture(texture2D);
    device->DeleteTexture(textureCube);
}

TEST(TexturesGLES20, SixteenBitChannelFallsBackToItsNearestAlphaByte)
{
    REQUIRE_DEVICE();
    // Values whose nearest byte differs from their top byte, and both ends.
    const uint16_t values[4] = {0, 0x8080, 0x00FF, 0xFFFF};
    // One step of a byte equals 257 in 16 bits, since 65535 / 255 = 257. So 0x8080 is exactly 128
    // * 257, and 0x00FF is 255 / 257, about 0.99, which rounds to 1 where dropping the low byte
    // would give 0.
    const uint8_t expected[4] = {0, 128, 1, 255};
    std::vector<uint8_t> data(8 * 8 * 2);
    // The four values repeat along a row of eight, so every row is the same and the order in which
    // rows are read back does not matter.
    for (int i = 0; i < 64; ++i)
        std::memcpy(data.data() + i * 2, &values[i % 4], 2);
    // The helper wants a capability flag to switch. This format has no such flag here, so a local
    // one takes its place, and with native true the helper expects no warning.
    bool unused = true;
    const std::vector<uint8_t> pixels = RenderCompressed(device, data, kTexFormatR16, unused, true, "no such line");
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ(pixels[i * 4 + 3], expected[i % 4]) << "texel " << i;
}

TEST(TexturesGLES20, ShortDataUploadsTheCompleteLevels)
{
    REQUIRE_DEVICE();
    const TextureID texture = device->CreateTextureID();
    // 4 x 4 RGBA with three levels needs 64 + 16 + 4 bytes; give 70.
    std::vector<uint8_t> data(70, 200);
    LogLines log;
    CallCounter counter;
    device->UploadTexture2D(texture, kTexDim2D, data.data(), static_cast<int>(data.size()), 4, 4, kTexFormatRGBA32, 3,
                            0, 0, 0, 0);
    // The first level takes 64 of the 70 bytes. The 6 left over do not cover the 16 of the second,
    // so one level is uploaded and reading never goes past the end of the data.
    EXPECT_EQ(log.Count("Texture data too short: 1 of 3 levels uploaded"), 1);
    device->DeleteTexture(texture);
    // Once deleted, the ID no longer leads to a GL name.
    EXPECT_EQ(device->GetNativeTexturePointer(texture), nullptr);
}

TEST(TexturesGLES20, DeletingABoundTextureResetsItsUnits)
{
    REQUIRE_DEVICE();
    const TextureID texture = device->CreateTextureID();
    const uint8_t pixel[4] = {1, 2, 3, 4};
    device->UploadTexture2D(texture, kTexDim2D, pixel, 4, 1, 1, kTexFormatRGBA32, 1, 0, 0, 0, 0);
    // The texture is bound to two units that are not neighbours, so deletion has to look through
    // the units and not stop at the first match.
    device->SetTexture(kShaderFragment, 0, 0, texture, kTexDim2D, 0);
    device->SetTexture(kShaderFragment, 3, 3, texture, kTexDim2D, 0);
    device->DeleteTexture(texture);
    // GL may hand the name of a deleted texture to the next one created. If the unit still held
    // the old name, binding the new texture would look redundant and be skipped.
    EXPECT_EQ(device->GetState().units[0].texture, -1);
    EXPECT_EQ(device->GetState().units[3].texture, -1);
}

TEST(TexturesGLES20, MemoryRecordsFollowUploadsAndDeletion)
{
    REQUIRE_DEVICE();
    LogLines log;
    std::vector<uint8_t> data(8 * 8 * 4 + 4 * 4 * 4, 9);
    const TextureID flat = device->CreateTextureID();
    device->UploadTexture2D(flat, kTexDim2D, data.data(), static_cast<int>(data.size()), 8, 8, kTexFormatRGBA32, 2, 0,
                            0, 0, 0);
    // Two RGBA levels: 8 * 8 * 4 = 256 and 4 * 4 * 4 = 64, together the 320 bytes of the buffer.
    EXPECT_EQ(GetAllocationSiteSize(TextureMemoryKey(flat)), data.size());
    // The bytes walked count, skipped levels included; a new upload replaces the record.
    device->UploadTexture2D(flat, kTexDim2D, data.data(), static_cast<int>(data.size()), 8, 8, kTexFormatRGBA32, 2, 0,
                            1, 0, 0);
    EXPECT_EQ(GetAllocationSiteSize(TextureMemoryKey(flat)), data.size());
    device->UploadTexture2D(flat, kTexDim2D, data.data(), 16, 2, 2, kTexFormatRGBA32, 1, 0, 0, 0, 0);
    EXPECT_EQ(GetAllocationSiteSize(TextureMemoryKey(flat)), 16u);
    // Each upload into the same texture has to take the old record out before adding the new one,
    // or the memory tracker would complain about the key.
    EXPECT_EQ(log.Count("already registered"), 0);
    std::vector<uint8_t> faces(6 * 16, 3);
    const TextureID cube = device->CreateTextureID();
    device->UploadTextureCube(cube, faces.data(), static_cast<int>(faces.size()), 16, 2, kTexFormatRGBA32, 1, 0, 0);
    // Six faces of 2 x 2 RGBA are 6 * 16 = 96 bytes, kept in one record for the whole cube.
    EXPECT_EQ(GetAllocationSiteSize(TextureMemoryKey(cube)), faces.size());
    for (TextureID id : {flat, cube})
    {
        device->DeleteTexture(id);
        EXPECT_FALSE(IsAllocationSiteRegistered(TextureMemoryKey(id)));
    }
    device->InvalidateState();
}

// With the driver flag, every upload kind into an existing texture finishes the GPU's work
// first, once per frame.
TEST(TexturesGLES20, UploadsIntoAnExistingTextureFinishOncePerFrame)
{
    REQUIRE_DEVICE();
    GLESCapabilities& gl = GetGLESCaps();
    const bool saved = gl.finishBeforeTextureUpload;
    std::vector<uint8_t> faces(6 * 16, 3);
    const uint8_t pixel[4] = {1, 2, 3, 4};
    const TextureID flat = device->CreateTextureID();
    const TextureID cube = device->CreateTextureID();
    // Both textures get their contents before anything is counted, because the wait applies to
    // uploads into a texture that already exists.
    device->UploadTexture2D(flat, kTexDim2D, faces.data(), 16, 2, 2, kTexFormatRGBA32, 1, 0, 0, 0, 0);
    device->UploadTextureCube(cube, faces.data(), static_cast<int>(faces.size()), 16, 2, kTexFormatRGBA32, 1, 0, 0);
    // Ending the frame first makes the wait due again, since it happens once per frame. The flag
    // is set before the counter starts, so the count covers the upload alone.
    const auto callsOf = [&](int kind, bool finish) {
        device->EndFrame();
        gl.finishBeforeTextureUpload = finish;
        CallCounter calls;
        if (kind == 0)
            device->UploadTexture2D(flat, kTexDim2D, faces.data(), 16, 2, 2, kTexFormatRGBA32, 1, 0, 0, 0, 0);
        else if (kind == 1)
            device->UploadTextureSubData2D(flat, pixel, 4, 0, 1, 1, 1, 1, kTexFormatRGBA32, 0);
        else
            device->UploadTextureCube(cube, faces.data(), static_cast<int>(faces.size()), 16, 2, kTexFormatRGBA32, 1,
                                      0, 0);
        return calls.Calls();
    };
    for (int kind = 0; kind < 3; ++kind)
    {
        // Invalidating before both measurements makes each of them bind the texture anew.
        // Otherwise the second would save the bind and the difference would no longer be exactly
        // the one finish.
        device->InvalidateState();
        const uint64_t plain = callsOf(kind, false);
        device->InvalidateState();
        EXPECT_EQ(callsOf(kind, true), plain + 1) << "upload kind " << kind;
    }
    // A second upload in the same frame finishes nothing more.
    device->InvalidateState();
    const uint64_t first = callsOf(2, true);
    device->InvalidateState();
    CallCounter again;
    device->UploadTextureCube(cube, faces.data(), static_cast<int>(faces.size()), 16, 2, kTexFormatRGBA32, 1, 0, 0);
    // The flag is still on and no frame has ended, so this upload makes one call fewer than the
    // first: the finish is missing and the rest is the same.
    EXPECT_EQ(again.Calls() + 1, first);
    gl.finishBeforeTextureUpload = saved;
    device->EndFrame();
    device->DeleteTexture(flat);
    device->DeleteTexture(cube);
    device->InvalidateState();
}

TEST(TexturesGLES20, DefaultRenderTextureFormatOfTheBackBufferFollowsItsBits)
{
    REQUIRE_DEVICE();
    GLESCapabilities& gl = GetGLESCaps();
    const bool saved = gl.renderTextureFormats[4];
    RenderSurfaceGLES2* back = device->GetBackBufferColorRecord();
    const int savedFormat = back->format;
    device->MakeBackBufferPending();
    // Format 4 is what BackBufferColorFormatGLES2 gives for 5, 6 and 5 bits. It becomes the
    // default only if the device can render to it; otherwise the default falls back to format 0.
    back->format = 4;
    gl.renderTextureFormats[4] = true;
    EXPECT_EQ(device->GetDefaultRenderTextureFormat(), 4);
    gl.renderTextureFormats[4] = false;
    EXPECT_EQ(device->GetDefaultRenderTextureFormat(), 0);
    // The record is the device's live back buffer, not a copy, so its real format has to return
    // before anything is drawn.
    back->format = savedFormat;
    gl.renderTextureFormats[4] = saved;
}

TEST(RenderSurfacesGLES20, TargetsCacheAndDestroy)
{
    REQUIRE_DEVICE();
    const TextureID texture = device->CreateTextureID();
    // The colour surface is backed by a texture and the depth surface, given texture 0, by none,
    // so the pair covers both kinds of attachment.
    RenderSurfaceHandle color = device->CreateRenderColorSurface(texture, 16, 16, 1, 0, kTexDim2D, 0, 0);
    RenderSurfaceHandle depth = device->CreateRenderDepthSurface(0, 16, 16, 1, kTexDim2D, 2, 0);
    ASSERT_TRUE(color.IsValid());
    const int changes = device->GetRenderTargetChangeCount();
    device->SetRenderTargets(1, &color, depth, 0, 0);
    device->SetRenderTargets(1, &color, depth, 0, 0);
    // Setting the same pair twice counts as one change, which saves the driver a costly switch of
    // targets.
    EXPECT_EQ(device->GetRenderTargetChangeCount(), changes + 1);
    device->SetViewport(0, 0, 16, 16);
    const float blue[4] = {0, 0, 1, 1};
    // Read after the targets were set but before the clear. The framebuffer object is made when
    // something is first drawn or cleared into it, so the cache grows at the clear.
    const size_t cached = device->GetFramebufferCacheSize();
    device->Clear(7, blue, 1.0f, 0);
    EXPECT_EQ(device->GetFramebufferCacheSize(), cached + 1);
    EXPECT_EQ(Pixel(3, 3)[2], 255);

    LogLines log;
    // The surface is still the active target. The device has to switch away from it first, with a
    // warning, and then drop the framebuffers that contain it, so the cache returns to its earlier
    // size.
    device->DestroyRenderSurface(color);
    EXPECT_EQ(log.Count("RenderTexture warning: Destroying active render texture. Switching to main context."), 1);
    EXPECT_EQ(device->GetFramebufferCacheSize(), cached);
    device->DestroyRenderSurface(depth);
    // After the switch the active colour surface is the back buffer's own record, so drawing can
    // go on at once.
    EXPECT_EQ(device->GetActiveRenderColorSurface(0).object, device->GetBackBufferColorRecord());
}

TEST(RenderSurfacesGLES20, ReadbackWritesOnlyInsideTheImage)
{
    REQUIRE_DEVICE();
    BeginPlainPass(1.0f, 0.0f, 0.0f);
    // A 4 x 4 RGBA image inside guard bytes; a 4 x 4 read placed at (2, 2) fills only a 2 x 2 corner.
    std::vector<uint8_t> memory(16 * 4 + 64, 0xAB);
    ImageReference image(4, 4, 16, kTexFormatRGBA32, memory.data() + 32);
    EXPECT_TRUE(device->ReadbackImage(image, 0, 0, 4, 4, 2, 2));
    // Walks both guards at once, the front one forwards and the back one from the end. A read that
    // is not clipped to the image would run over the rear one.
    for (int i = 0; i < 32; ++i)
    {
        EXPECT_EQ(memory[static_cast<size_t>(i)], 0xAB);
        EXPECT_EQ(memory[memory.size() - 1 - static_cast<size_t>(i)], 0xAB);
    }
    // Pixel (3, 3) lies in the corner that is filled, and pixel (0, 0) outside it, so the second
    // must still hold the guard value although it belongs to the image.
    EXPECT_EQ(image.GetRowPtr(3)[3 * 4], 255);
    EXPECT_EQ(image.GetRowPtr(0)[0], 0xAB);
    // This format cannot be read back, and the image claims 4 rows of 64 bytes, twice the size of
    // the buffer. The refusal therefore has to come before anything is written.
    ImageReference floats(4, 4, 64, kTexFormatARGBFloat, memory.data());
    EXPECT_FALSE(device->ReadbackImage(floats, 0, 0, 4, 4, 0, 0));
    device->EndFrame();
}

TEST(RenderSurfacesGLES20, BackBufferFormatsFromChannelAndDepthBits)
{
    // The 16-bit layouts have formats of their own: 5 for 4/4/4/4, 6 for 5/5/5/1 and 4 for 5/6/5.
    // Everything else in the table gets format 0, including 8/8/8 without alpha and 10/10/10/2.
    const struct
    {
        int red, green, blue, alpha;
        int format;
    } colors[] = {{8, 8, 8, 8, 0}, {4, 4, 4, 4, 5}, {5, 5, 5, 1, 6},
                  {5, 6, 5, 0, 4}, {8, 8, 8, 0, 0}, {10, 10, 10, 2, 0}};
    for (const auto& c : colors)
        EXPECT_EQ(BackBufferColorFormatGLES2(c.red, c.green, c.blue, c.alpha), c.format)
            << c.red << "/" << c.green << "/" << c.blue << "/" << c.alpha;
    // No depth bits give 0 and exactly 16 give 1. Every other count in the table gives 2, also 8,
    // which is below 16.
    const int depths[][2] = {{0, 0}, {16, 1}, {24, 2}, {32, 2}, {8, 2}};
    for (const auto& d : depths)
        EXPECT_EQ(BackBufferDepthFormatGLES2(d[0]), d[1]) << d[0];
}

TEST(RenderSurfacesGLES20, TheInstalledBackBufferGivesTheBaseItsDepthFormat)
{
    REQUIRE_DEVICE();
    // The shell's back buffer has a 24-bit depth-stencil renderbuffer.
    EXPECT_EQ(device->GetBackBufferDepthRecord()->format, 2);
    EXPECT_EQ(device->GetFramebufferDepthFormat(), 2);
}

namespace
{
// Mesa has no vendor resolve: this stands for it, blitting the read framebuffer's samples
// into the draw framebuffer over the size the test sets.
int g_ResolveSize = 0;
// Counts the calls, so a test can tell whether a read or a grab resolved and how often.
int g_Resolves = 0;
// Has no parameters, like the entry it replaces, so it works on whatever framebuffers the device
// has bound for reading and drawing and takes the size from the global. A wrong size would leave
// part of the target unresolved.
void ResolveByBlit()
{
    using Blit = void (*)(GLint, GLint, GLint, GLint, GLint, GLint, GLint, GLint, GLbitfield, GLenum);
    // Looked up once and kept for later calls. Where the driver has no such entry the call is
    // still counted, but nothing is copied.
    static const Blit blit = reinterpret_cast<Blit>(LookupGLEntryPoint("glBlitFramebuffer"));
    ++g_Resolves;
    if (blit)
        blit(0, 0, g_ResolveSize, g_ResolveSize, 0, 0, g_ResolveSize, g_ResolveSize, GL_COLOR_BUFFER_BIT, GL_NEAREST);
}

// Multisampled renderbuffers with a resolve, as a device with the vendor extension has them.
class MultisampleCaps
{
public:
    // Saves the whole capability struct but just the two table entries it replaces. The references
    // are declared before the saved members and so initialised first, which the copies depend on.
    MultisampleCaps()
        : m_Gl(GetGLESCaps()), m_Table(GetGLESEntryPoints()), m_SavedGl(m_Gl),
          m_SavedStorage(m_Table.renderbufferStorageMultisample), m_SavedResolve(m_Table.resolveMultisampleFramebuffer)
    {
        m_Gl.multisampleBuffers = true;
        m_Gl.multisampleToTexture = false;
        m_Gl.appleMultisample = true;
        // The tests ask for 4 samples, so the limit has to be at least that or the surfaces would
        // get fewer.
        m_Gl.sampleCountLimit = 4;
        m_Table.renderbufferStorageMultisample =
            reinterpret_cast<void (*)(GLenum, GLsizei, GLenum, GLsizei, GLsizei)>(
                LookupGLEntryPoint("glRenderbufferStorageMultisample"));
        m_Table.resolveMultisampleFramebuffer = &ResolveByBlit;
    }
    // The capabilities return as a whole, so flags that a test changed while this object lived are
    // put back as well.
    ~MultisampleCaps()
    {
        m_Gl = m_SavedGl;
        m_Table.renderbufferStorageMultisample = m_SavedStorage;
        m_Table.resolveMultisampleFramebuffer = m_SavedResolve;
    }
    // To be checked before any surface is created, because the entry comes from a lookup that may
    // find nothing.
    bool Usable() const { return m_Table.renderbufferStorageMultisample != nullptr; }

private:
    GLESCapabilities& m_Gl;
    GLESEntryPointTable& m_Table;
    GLESCapabilities m_SavedGl;
    void (*m_SavedStorage)(GLenum, GLsizei, GLenum, GLsizei, GLsizei);
    void (*m_SavedResolve)();
};
}

// Reads and grabs from a multisampled target resolve first: a grab of the whole target straight
// into the surface, a read or a smaller grab through a temporary surface that is gone afterwards.
TEST(RenderSurfacesGLES20, MultisampledTargetsResolveForReadbackAndGrab)
{
    REQUIRE_DEVICE();
    MultisampleCaps multisample;
    ASSERT_TRUE(multisample.Usable()) << "Mesa exports glRenderbufferStorageMultisample";
    constexpr int kSize = 32;
    g_ResolveSize = kSize;
    RenderSurfaceHandle target = device->CreateRenderColorSurface(0, kSize, kSize, 4, 0, kTexDim2D, 0, 0);
    RenderSurfaceHandle targetDepth = device->CreateRenderDepthSurface(0, kSize, kSize, 4, kTexDim2D, 1, 0);
    ASSERT_TRUE(target.IsValid());
    // A surface that had quietly become single-sampled would need no resolve, and the counts below
    // would mean nothing.
    ASSERT_EQ(static_cast<RenderSurfaceGLES2*>(target.object)->samples, 4);
    const TextureID wholeTexture = device->CreateTextureID();
    const TextureID cornerTexture = device->CreateTextureID();
    RenderSurfaceHandle whole = device->CreateRenderColorSurface(wholeTexture, kSize, kSize, 1, 0, kTexDim2D, 0, 0);
    RenderSurfaceHandle corner = device->CreateRenderColorSurface(cornerTexture, kSize, kSize, 1, 0, kTexDim2D, 0, 0);
    // Fills a target by clearing colour, depth and stencil at once. Setting the targets alone may
    // not reach GL; the clear makes sure they are bound.
    const auto drawInto = [&](RenderSurfaceHandle color, RenderSurfaceHandle depth, const float rgba[4]) {
        device->SetRenderTargets(1, &color, depth, 0, 0);
        device->SetViewport(0, 0, kSize, kSize);
        device->Clear(7, rgba, 1.0f, 0);
    };
    const float red[4] = {1, 0, 0, 1};
    const float green[4] = {0, 1, 0, 1};
    const float blue[4] = {0, 0, 1, 1};
    // Both destinations start blue, a colour that is never drawn into the multisampled target.
    // Blue afterwards means that the grab did not touch that pixel.
    drawInto(whole, RenderSurfaceHandle(), blue);
    drawInto(corner, RenderSurfaceHandle(), blue);
    // Drawn last, so the multisampled target is the active one when the read and the first grab
    // take place.
    drawInto(target, targetDepth, red);
    const size_t cached = device->GetFramebufferCacheSize();

    std::vector<uint8_t> pixels(kSize * kSize * 4, 0);
    ImageReference image(kSize, kSize, kSize * 4, kTexFormatRGBA32, pixels.data());
    g_Resolves = 0;
    EXPECT_TRUE(device->ReadbackImage(image, 0, 0, kSize, kSize, 0, 0));
    EXPECT_EQ(g_Resolves, 1);
    EXPECT_EQ(image.GetRowPtr(5)[5 * 4], 255);
    // Red without blue shows that the pixels come from the multisampled target and not from one of
    // the surfaces filled before.
    EXPECT_EQ(image.GetRowPtr(5)[5 * 4 + 2], 0);
    EXPECT_EQ(device->GetFramebufferCacheSize(), cached) << "the temporary surface is gone";

    // The whole target resolves into the surface's own framebuffer, which stays cached.
    device->GrabIntoRenderTexture(whole, RenderSurfaceHandle(), 0, 0, kSize, kSize);
    EXPECT_EQ(g_Resolves, 2);
    EXPECT_EQ(device->GetFramebufferCacheSize(), cached + 1);
    // The target changes colour between the two grabs, so what the second one copied cannot be
    // mistaken for the result of the first.
    drawInto(target, targetDepth, green);
    // Takes 16 x 16 of the 32 x 32 target. A resolve works on the whole target, so resolving
    // straight into the destination would overwrite the part that has to stay.
    device->GrabIntoRenderTexture(corner, RenderSurfaceHandle(), 0, 0, kSize / 2, kSize / 2);
    EXPECT_EQ(g_Resolves, 3);
    EXPECT_EQ(device->GetFramebufferCacheSize(), cached + 1) << "the temporary surface is gone";

    // Read the grabbed textures back through their own framebuffers.
    const struct
    {
        RenderSurfaceHandle surface;
        int x, y;
        uint8_t rgb[3];
    } expected[] = {{whole, 20, 20, {255, 0, 0}}, {corner, 4, 4, {0, 255, 0}}, {corner, 24, 24, {0, 0, 255}}};
    // (20, 20) of the first surface has to be red. In the second one (4, 4) lies inside the
    // grabbed 16 x 16 and is green, while (24, 24) lies outside and is still blue.
    for (const auto& e : expected)
    {
        RenderSurfaceHandle surface = e.surface;
        device->SetRenderTargets(1, &surface, RenderSurfaceHandle(), 0, 0);
        const float none[4] = {0, 0, 0, 0};
        // A mask of 0 clears nothing but makes the device bind the new target, so that the pixel
        // is read from it.
        device->Clear(0, none, 1.0f, 0);
        const std::vector<uint8_t> pixel = Pixel(e.x, e.y);
        EXPECT_EQ(pixel[0], e.rgb[0]) << e.x << "," << e.y;
        EXPECT_EQ(pixel[1], e.rgb[1]) << e.x << "," << e.y;
        EXPECT_EQ(pixel[2], e.rgb[2]) << e.x << "," << e.y;
    }
    RenderSurfaceHandle back = device->GetBackBufferColorSurface();
    // Returns to the back buffer before the surfaces go, since destroying an active one would log
    // a warning and force a switch.
    device->SetRenderTargets(1, &back, device->GetBackBufferDepthSurface(), 0, 0);
    device->DestroyRenderSurface(whole);
    device->DestroyRenderSurface(corner);
    device->DestroyRenderSurface(target);
    device->DestroyRenderSurface(targetDepth);
}

namespace
{
std::vector<std::pair<GLenum, GLenum>> g_ResolveDiscards;
// Stands in for the discard entry and notes each attachment without telling GL. The contents stay
// whole, so the same target can be resolved again in the second round.
void RecordResolveDiscard(GLenum target, GLsizei count, const GLenum* attachments)
{
    for (GLsizei i = 0; i < count; ++i)
        g_ResolveDiscards.emplace_back(target, attachments[i]);
}
}

// A resolve leaves the multisampled colour behind as not needed: the read framebuffer's colour
// is discarded where the device can discard.
TEST(RenderSurfacesGLES20, ResolveDiscardsTheMultisampledColour)
{
    REQUIRE_DEVICE();
    MultisampleCaps multisample;
    ASSERT_TRUE(multisample.Usable()) << "Mesa exports glRenderbufferStorageMultisample";
    GLESCapabilities& gl = GetGLESCaps();
    GLESEntryPointTable& table = GetGLESEntryPoints();
    const bool savedDiscard = gl.framebufferDiscard;
    const auto savedEntry = table.discardFramebuffer;
    constexpr int kSize = 16;
    g_ResolveSize = kSize;
    RenderSurfaceHandle target = device->CreateRenderColorSurface(0, kSize, kSize, 4, 0, kTexDim2D, 0, 0);
    const TextureID texture = device->CreateTextureID();
    RenderSurfaceHandle destination = device->CreateRenderColorSurface(texture, kSize, kSize, 1, 0, kTexDim2D, 0, 0);
    ASSERT_TRUE(target.IsValid());
    ASSERT_TRUE(destination.IsValid());
    // The target is multisampled colour without depth, so colour is the only attachment that a
    // resolve could discard.
    device->SetRenderTargets(1, &target, RenderSurfaceHandle(), 0, 0);
    device->SetViewport(0, 0, kSize, kSize);
    const float red[4] = {1, 0, 0, 1};
    device->Clear(1, red, 1.0f, 0);

    for (const bool canDiscard : {true, false})
    {
        gl.framebufferDiscard = canDiscard;
        // The entry is installed in both rounds. In the second one the capability flag alone has
        // to prevent the call, although the function is there.
        table.discardFramebuffer = &RecordResolveDiscard;
        g_ResolveDiscards.clear();
        device->ResolveColorSurface(target, destination);
        const std::vector<std::pair<GLenum, GLenum>> expected =
            canDiscard ? std::vector<std::pair<GLenum, GLenum>>{{0x8CA8 /* read framebuffer */, GL_COLOR_ATTACHMENT0}}
                       : std::vector<std::pair<GLenum, GLenum>>{};
        // Comparing whole lists also catches a discard of a further attachment or of the same one
        // twice.
        EXPECT_EQ(g_ResolveDiscards, expected) << canDiscard;
        gl.framebufferDiscard = savedDiscard;
        table.discardFramebuffer = savedEntry;
    }
    RenderSurfaceHandle back = device->GetBackBufferColorSurface();
    device->SetRenderTargets(1, &back, device->GetBackBufferDepthSurface(), 0, 0);
    device->DestroyRenderSurface(destination);
    device->DestroyRenderSurface(target);
}

TEST(BuffersGLES20, VertexBufferRules)
{
    REQUIRE_DEVICE();
    std::vector<float> positions(3 * 100, 0.0f);
    // Makes a buffer of positions, 12 bytes per vertex, from a shared array that holds 100
    // vertices at most. The usage is set before the data, because filling the buffer is what
    // chooses where they are kept.
    const auto make = [&](int vertices, bool dynamic) {
        GLES2VBO* vbo = static_cast<GLES2VBO*>(device->CreateVBO());
        if (dynamic)
            vbo->SetStreamUsage(0, 2);
        VertexBufferData data;
        data.channels[kShaderChannelVertex] = {0, 0, kChannelFormatFloat, 3};
        data.streams[0] = {kShaderChannelMaskVertex, 0, 12};
        data.vertexCount = vertices;
        data.buffer = reinterpret_cast<uint8_t*>(positions.data());
        vbo->UpdateVertexData(data);
        return vbo;
    };
    GLES2VBO* small = make(66, true); // 792 bytes
    GLES2VBO* large = make(100, true); // 1200 bytes
    GLES2VBO* still = make(10, false);
    // The size decides for dynamic data: 792 bytes stay in client memory without any buffer
    // object, while 1200 bytes get a ring of three, so that one can be written while the GPU still
    // reads another. Static data get one buffer however small they are, here 120 bytes.
    EXPECT_EQ(small->GetVertexBufferCount(), 0);
    EXPECT_TRUE(small->KeepsVerticesInClientMemory());
    EXPECT_EQ(large->GetVertexBufferCount(), 3);
    EXPECT_EQ(still->GetVertexBufferCount(), 1);
    // A device that keeps dynamic data in buffer objects gives small dynamic data its ring too.
    GLESCapabilities& gl = GetGLESCaps();
    const bool saved = gl.dynamicDataInBufferObjects;
    // The flag is read while the buffer is filled, so it can be restored as soon as the buffer has
    // been made.
    gl.dynamicDataInBufferObjects = true;
    GLES2VBO* forced = make(66, true);
    gl.dynamicDataInBufferObjects = saved;
    EXPECT_EQ(forced->GetVertexBufferCount(), 3);
    EXPECT_FALSE(forced->KeepsVerticesInClientMemory());
    device->DeleteVBO(forced);
    device->DeleteVBO(small);
    device->DeleteVBO(large);
    device->DeleteVBO(still);
}

// A skin target gives up its buffer objects; the next fill specifies them again.
TEST(BuffersGLES20, SkinTargetDropsItsBufferObjects)
{
    REQUIRE_DEVICE();
    std::vector<float> positions(3 * 100, 0.0f);
    GLES2VBO* vbo = static_cast<GLES2VBO*>(device->CreateVBO());
    VertexBufferData data;
    data.channels[kShaderChannelVertex] = {0, 0, kChannelFormatFloat, 3};
    data.streams[0] = {kShaderChannelMaskVertex, 0, 12};
    data.vertexCount = 100;
    data.buffer = reinterpret_cast<uint8_t*>(positions.data());
    vbo->UpdateVertexData(data);
    std::vector<uint16_t> indices(30, 0);
    IndexBufferData index;
    index.indices = indices.data();
    index.count = static_cast<int>(indices.size());
    vbo->UpdateIndexData(index);
    ASSERT_EQ(vbo->GetVertexBufferCount(), 1);
    ASSERT_NE(vbo->GetIndexBufferName(), 0u);
    // The key comes from the buffer's name, which is gone after the next call, so it has to be
    // taken now.
    const void* vertexKey = BufferNameMemoryKey(vbo->GetVertexBufferName(0));
    vbo->PrepareAsSkinTarget();
    EXPECT_EQ(vbo->GetVertexBufferCount(), 0);
    EXPECT_EQ(vbo->GetIndexBufferName(), 0u);
    EXPECT_FALSE(IsAllocationSiteRegistered(vertexKey));
    // The memory record leaves together with the buffer, so a skinned mesh is not counted with
    // memory it no longer has.
    EXPECT_TRUE(vbo->VertexBufferNeedsRefill());
    EXPECT_TRUE(vbo->IndexBufferNeedsRefill());
    // Both fills are needed: vertices and indices are tracked apart, and each clears its own
    // refill flag.
    vbo->UpdateVertexData(data);
    vbo->UpdateIndexData(index);
    EXPECT_EQ(vbo->GetVertexBufferCount(), 1);
    EXPECT_FALSE(vbo->VertexBufferNeedsRefill());
    EXPECT_FALSE(vbo->IndexBufferNeedsRefill());
    device->DeleteVBO(vbo);
}

// Every buffer object a mesh's buffer specifies carries a memory record of its bytes, which
// goes with the buffer.
TEST(BuffersGLES20, BufferObjectsKeepMemoryRecords)
{
    REQUIRE_DEVICE();
    std::vector<float> positions(3 * 100, 0.0f);
    GLES2VBO* vbo = static_cast<GLES2VBO*>(device->CreateVBO());
    vbo->SetStreamUsage(0, 2);
    VertexBufferData data;
    data.channels[kShaderChannelVertex] = {0, 0, kChannelFormatFloat, 3};
    data.streams[0] = {kShaderChannelMaskVertex, 0, 12};
    data.vertexCount = 100;
    data.buffer = reinterpret_cast<uint8_t*>(positions.data());
    vbo->UpdateVertexData(data);
    // 600 indices of 2 bytes are 1200 bytes, the same as 100 positions of 12 bytes, so all four
    // records have one size.
    std::vector<uint16_t> indices(600, 0);
    IndexBufferData index;
    index.indices = indices.data();
    index.count = static_cast<int>(indices.size());
    vbo->UpdateIndexData(index);
    ASSERT_EQ(vbo->GetVertexBufferCount(), 3);
    // The keys are collected while the buffers exist, since a deleted buffer no longer gives its
    // name.
    std::vector<const void*> keys;
    for (int i = 0; i < 3; ++i)
    {
        keys.push_back(BufferNameMemoryKey(vbo->GetVertexBufferName(i)));
        EXPECT_EQ(GetAllocationSiteSize(keys.back()), 1200u) << i;
    }
    keys.push_back(BufferNameMemoryKey(vbo->GetIndexBufferName()));
    EXPECT_EQ(GetAllocationSiteSize(keys.back()), 1200u);
    // A static stream keeps one buffer: the other two go with their records.
    vbo->SetStreamUsage(0, 0);
    // The new usage takes effect with the next fill, which shrinks the ring from three buffers to
    // one.
    vbo->UpdateVertexData(data);
    EXPECT_EQ(vbo->GetVertexBufferCount(), 1);
    EXPECT_FALSE(IsAllocationSiteRegistered(keys[1]));
    EXPECT_FALSE(IsAllocationSiteRegistered(keys[2]));
    device->DeleteVBO(vbo);
    for (const void* key : keys)
        EXPECT_FALSE(IsAllocationSiteRegistered(key));
}

TEST(BuffersGLES20, ChunksPastSixteenBitIndicesAreRefused)
{
    REQUIRE_DEVICE();
    DynamicVBO& dynamic = device->GetDynamicVBO();
    void* vertices = nullptr;
    void* indices = nullptr;
    // 70000 vertices are more than the 65536 that a 16-bit index can reach, so the request is
    // refused as a whole and not cut down.
    EXPECT_FALSE(dynamic.GetChunk(kShaderChannelMaskVertex, 70000, 100, kDrawIndexedTriangles, &vertices, &indices));
    // Quads stop a little earlier than the index range would: 16380 quads with 65520 vertices are
    // accepted, and one quad more, 65524 vertices, is not.
    EXPECT_FALSE(dynamic.GetChunk(kShaderChannelMaskVertex, 4 * 16381, 0, kDrawQuads, &vertices, &indices));
    EXPECT_TRUE(dynamic.GetChunk(kShaderChannelMaskVertex, 4 * 16380, 0, kDrawQuads, &vertices, &indices));
    // A chunk that was handed out has to be released before the buffer is used again, here with
    // nothing written to it.
    dynamic.ReleaseChunk(0, 0);
    // A chunk released with no vertices draws nothing.
    CallCounter counter;
    dynamic.DrawChunk(BindingsFor(kShaderChannelMaskVertex));
    EXPECT_EQ(counter.Calls(), 0u);
}

TEST(BuffersGLES20, RingsDrawQuadChunks)
{
    REQUIRE_DEVICE();
    GLESCapabilities& gl = GetGLESCaps();
    const bool saved = gl.dynamicDataInClientArrays;
    // The choice between rings and client arrays is made in the constructor, so the flag can go
    // back right after it.
    gl.dynamicDataInClientArrays = false;
    DynamicGLES2VBO rings(*device);
    gl.dynamicDataInClientArrays = saved;
    EXPECT_TRUE(rings.UsesRings());
    BeginPlainPass();
    // Position and then colour, 16 bytes without gaps, the order in which a chunk with these two
    // channels is laid out.
    struct V
    {
        float p[3];
        uint32_t c;
    };
    void* vertices = nullptr;
    void* indices = nullptr;
    const uint32_t mask = kShaderChannelMaskVertex | kShaderChannelMaskColor;
    // Several chunks in a row make the ring move on, so the draw has to use the place where the
    // latest vertices were written.
    for (int frame = 0; frame < 3; ++frame)
    {
        ASSERT_TRUE(rings.GetChunk(mask, 8, 0, kDrawQuads, &vertices, &indices));
        V* v = static_cast<V*>(vertices);
        // Two quads that share the edge at x = 0: the left one green and the right one blue. The
        // colours are stored with red in the lowest byte.
        const V quad[8] = {{{-1, -1, 0}, 0xFF00FF00u}, {{0, -1, 0}, 0xFF00FF00u}, {{0, 1, 0}, 0xFF00FF00u},
                           {{-1, 1, 0}, 0xFF00FF00u}, {{0, -1, 0}, 0xFFFF0000u}, {{1, -1, 0}, 0xFFFF0000u},
                           {{1, 1, 0}, 0xFFFF0000u}, {{0, 1, 0}, 0xFFFF0000u}};
        std::memcpy(v, quad, sizeof(quad));
        // The release states how much was really written and has to come before the draw, which
        // uses those counts.
        rings.ReleaseChunk(8, 0);
        rings.DrawChunk(BindingsFor(mask));
    }
    EXPECT_EQ(Pixel(10, 30)[1], 255);
    EXPECT_EQ(Pixel(50, 30)[2], 255);
    device->EndFrame();
}

TEST(ImmediateGLES20, StripFlushKeepsTheJoiningTriangles)
{
    REQUIRE_DEVICE();
    BeginPlainPass();
    const float white[4] = {1, 1, 1, 1};
    device->SetColor(white);
    device->ImmediateBegin(kPrimitiveTriangleStrip);
    // Degenerate vertices up to the flush point; the band between x = -0.5 and 0.5 is made
    // only by the triangles that join vertices 2042-2043 to 2044-2045.
    for (int i = 0; i < 2042; ++i)
        device->ImmediateVertex(-1.0f, 0.0f, 0.0f);
    // These are vertices 2042 and 2043. The band consists of the triangles (2042, 2043, 2044) and
    // (2043, 2044, 2045). A flush in between has to carry the last two vertices into the next
    // batch, because a strip that simply started anew would lose both triangles and leave the band
    // black.
    device->ImmediateVertex(-0.5f, -0.5f, 0.0f);
    device->ImmediateVertex(-0.5f, 0.5f, 0.0f);
    device->ImmediateVertex(0.5f, -0.5f, 0.0f);
    device->ImmediateVertex(0.5f, 0.5f, 0.0f);
    device->ImmediateEnd();
    EXPECT_EQ(Pixel(32, 32)[0], 255);
    EXPECT_EQ(Pixel(32, 20)[0], 255);
    device->EndFrame();
}

TEST(ImmediateGLES20, InvalidTexCoordUnitIsReported)
{
    REQUIRE_DEVICE();
    LogLines log;
    // The valid units are 0 to 7, so 8 is the first one past the end. It has to be reported and
    // dropped rather than written behind the coordinates.
    device->ImmediateTexCoord(8, 0, 0, 0);
    EXPECT_EQ(log.Count("Invalid unit for texcoord"), 1);
}

TEST(ContextLossGLES20, RecreationReloadsAndDrawsAgain)
{
    REQUIRE_DEVICE();
    // A mesh in a vertex buffer survives the simulated loss through its CPU copy.
    const float quad[4][3] = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}};
    const uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
    // Created before the loss and not touched again, so that the draw at the end depends on the
    // device restoring the buffer by itself.
    VBO* vbo = device->CreateVBO();
    VertexBufferData data;
    data.channels[kShaderChannelVertex] = {0, 0, kChannelFormatFloat, 3};
    data.streams[0] = {kShaderChannelMaskVertex, 0, 12};
    data.vertexCount = 4;
    data.buffer = reinterpret_cast<uint8_t*>(const_cast<float*>(&quad[0][0]));
    vbo->UpdateVertexData(data);
    IndexBufferData indexData;
    indexData.indices = indices;
    indexData.count = 6;
    vbo->UpdateIndexData(indexData);

    bool reloaded = false;
    GetEngineResourceReloaders().reloadTextures = [] {};
    ShellServicesGLES2& shell = GetShellServicesGLES2();
    const auto savedReport = shell.contextRecreated;
    // The shell's report is what makes the device believe that the context was lost and made anew.
    // GL itself keeps running.
    shell.contextRecreated = [](bool& recreated) {
        recreated = true;
        return true;
    };
    EXPECT_TRUE(device->HandleInvalidState());
    shell.contextRecreated = savedReport;
    // Programs from the old context are of no use in a new one, so the store of generated programs
    // has to be empty. The draw below then makes its program again.
    reloaded = device->GetGeneratedProgramCount() == 0;
    EXPECT_TRUE(reloaded);

    BeginPlainPass();
    const float yellow[4] = {1, 1, 0, 1};
    device->SetColor(yellow);
    // The last two arguments give the range of vertices used: from vertex 0, four of them. Yellow
    // here shows that vertices, indices and program all came back.
    vbo->DrawVBO(BindingsFor(kShaderChannelMaskVertex), 0, 6, kPrimitiveTriangles, 0, 4);
    const std::vector<uint8_t> pixel = Pixel(20, 20);
    EXPECT_EQ(pixel[0], 255);
    EXPECT_EQ(pixel[1], 255);
    device->EndFrame();
    device->DeleteVBO(vbo);
}

TEST(BuffersGLES20, TheCpuCopyIsTheBufferedBlockDrawnFromEitherPath)
{
    REQUIRE_DEVICE();
    // Colours lie before the positions in the source block; the copy puts each stream on a
    // 16-byte boundary: positions at 0 (60 bytes), colours at 64, 96 bytes in use, 112 held.
    constexpr int kVertices = 5;
    // The fifth vertex is in the data but in no triangle. It makes the sizes uneven, which is what
    // brings the rounding to 16 bytes into play.
    struct Source
    {
        uint32_t colors[kVertices];
        float positions[kVertices][3];
    } source = {{0xFF0000FFu, 0xFF0000FFu, 0xFF0000FFu, 0xFF0000FFu, 0u},
                {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}, {0, 0, 0}}};
    const uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
    const uint32_t mask = kShaderChannelMaskVertex | kShaderChannelMaskColor;
    VertexBufferData data;
    data.channels[kShaderChannelVertex] = {0, 0, kChannelFormatFloat, 3};
    data.channels[kShaderChannelColor] = {1, 0, kChannelFormatColor, 4};
    // The streams are numbered against their order in memory: positions are stream 0 but start at
    // byte 20, after five colours of 4 bytes. The copy goes by stream number, so the order
    // changes.
    data.streams[0] = {kShaderChannelMaskVertex, static_cast<uint32_t>(offsetof(Source, positions)), 12};
    data.streams[1] = {kShaderChannelMaskColor, 0, 4};
    data.vertexCount = kVertices;
    data.buffer = reinterpret_cast<uint8_t*>(&source);
    IndexBufferData indexData;
    indexData.indices = indices;
    indexData.count = 6;

    for (const bool dynamic : {false, true})
    {
        SCOPED_TRACE(dynamic ? "dynamic, client arrays" : "static, buffer object");
        GLES2VBO* vbo = static_cast<GLES2VBO*>(device->CreateVBO());
        if (dynamic)
            vbo->SetStreamUsage(0, 2);
        vbo->UpdateVertexData(data);
        vbo->UpdateIndexData(indexData);
        EXPECT_EQ(vbo->KeepsVerticesInClientMemory(), dynamic);
        EXPECT_EQ(vbo->GetBufferedStream(0).offset, 0u);
        EXPECT_EQ(vbo->GetBufferedStream(1).offset, 64u);
        // The positions end at 60 and round up to 64; the colours add 20, which makes 84 and
        // rounds up to 96.
        EXPECT_EQ(vbo->GetDataSize(), 96u);
        EXPECT_EQ(vbo->GetRuntimeMemorySize(), 112u);
        uint32_t copied[kVertices] = {};
        // The answer is the number of bytes copied: five colours of 4 bytes, 20. The source has
        // them in front and the copy has them behind, so reading a colour right shows that the
        // stream's new offset is used.
        EXPECT_EQ(vbo->CopyChannelData(copied, 1), sizeof(copied));
        EXPECT_EQ(copied[0], 0xFF0000FFu);

        // New data of the same size reuses the block.
        const uint8_t* block = vbo->GetData();
        // Keeping the block saves an allocation for a mesh that is refilled every frame. Pointers
        // into the copy stay good as long as the size does.
        vbo->UpdateVertexData(data);
        EXPECT_EQ(vbo->GetData(), block);

        BeginPlainPass();
        vbo->DrawVBO(BindingsFor(mask), 0, 6, kPrimitiveTriangles, 0, 4);
        const std::vector<uint8_t> pixel = Pixel(20, 20);
        EXPECT_EQ(pixel[0], 255);
        EXPECT_EQ(pixel[1], 0);
        EXPECT_EQ(pixel[2], 0);
        device->EndFrame();

        // Only streams that may change are handed out from the copy.
        VertexStreamMapping mapping;
        // The usage was set for stream 0 alone, so the colour stream is refused in both rounds,
        // also when the positions may change.
        EXPECT_FALSE(vbo->MapVertexStream(mapping, 1));
        EXPECT_EQ(vbo->MapVertexStream(mapping, 0), dynamic);
        if (dynamic)
        {
            EXPECT_EQ(mapping.pointer, vbo->GetData());
            EXPECT_EQ(mapping.stride, 12);
            EXPECT_EQ(mapping.vertexCount, kVertices);
            // A mapped stream has to be given back before the buffer is drawn or deleted.
            vbo->UnmapVertexStream(0);
        }
        else
        {
            // A copy dropped after the upload is gone for readers too; the buffer still draws.
            vbo->DropVertexCopy();
            EXPECT_EQ(vbo->GetRuntimeMemorySize(), 0u);
            // With the copy dropped there is nothing to read from, and 0 bytes says so. GL holds
            // its own data, so the draw below gives the same picture as before.
            EXPECT_EQ(vbo->CopyChannelData(copied, 1), 0u);
            BeginPlainPass();
            vbo->DrawVBO(BindingsFor(mask), 0, 6, kPrimitiveTriangles, 0, 4);
            EXPECT_EQ(Pixel(20, 20)[0], 255);
            device->EndFrame();
        }
        device->DeleteVBO(vbo);
    }
}

// Normalisation goes by the attribute array: the colour array always, the position array
// never, every other one exactly when its data are signed bytes.
TEST(BuffersGLES20, AttributeArraysAreNormalisedByArray)
{
    REQUIRE_DEVICE();
    struct Case
    {
        // The source is the mesh's channel and the target the shader input it is bound to. The
        // array is the attribute slot that target uses: 0 for position, 1 for colour, 2 for normal
        // and 3 for the first texture coordinate.
        int source;
        int format;
        int dimension;
        int target;
        int array;
        GLint normalized;
    };
    const int colorTarget = ShaderChannelBindings::DefaultTarget(kShaderChannelColor);
    const int uv0Target = ShaderChannelBindings::DefaultTarget(kShaderChannelTexCoord0);
    const int normalTarget = ShaderChannelBindings::DefaultTarget(kShaderChannelNormal);
    // The pairs to compare are those that differ in one thing: the same colour data is normalised
    // in the colour array and not in the texture coordinate array, and a texture coordinate in its
    // own array is normalised as signed bytes but not as floats.
    const Case cases[] = {
        {kShaderChannelColor, kChannelFormatColor, 4, colorTarget, 1, GL_TRUE},
        {kShaderChannelColor, kChannelFormatColor, 4, uv0Target, 3, GL_FALSE},
        {kShaderChannelNormal, kChannelFormatByte, 4, normalTarget, 2, GL_TRUE},
        {kShaderChannelTexCoord0, kChannelFormatByte, 2, colorTarget, 1, GL_TRUE},
        {kShaderChannelTexCoord0, kChannelFormatFloat, 2, uv0Target, 3, GL_FALSE},
        {kShaderChannelTexCoord0, kChannelFormatByte, 2, uv0Target, 3, GL_TRUE},
    };
    // The vertices are all zero and draw nothing visible. What counts is how the arrays are set
    // up, which is read back from GL.
    std::vector<uint8_t> bytes(4 * 16, 0);
    const uint16_t indices[3] = {0, 1, 2};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "source " << c.source << " format " << c.format << " target " << c.target);
        GLES2VBO* vbo = static_cast<GLES2VBO*>(device->CreateVBO());
        VertexBufferData data;
        data.channels[kShaderChannelVertex] = {0, 0, kChannelFormatFloat, 3};
        data.channels[c.source] = {0, 12, static_cast<uint8_t>(c.format), static_cast<uint8_t>(c.dimension)};
        // Both channels share one stream of 16 bytes per vertex: 12 for the position and 4 for the
        // source channel at offset 12.
        data.streams[0] = {kShaderChannelMaskVertex | (1u << c.source), 0, 16};
        data.vertexCount = 4;
        data.buffer = bytes.data();
        vbo->UpdateVertexData(data);
        IndexBufferData index;
        index.indices = indices;
        index.count = 3;
        vbo->UpdateIndexData(index);
        ShaderChannelBindings bindings;
        bindings.Bind(kShaderChannelVertex, ShaderChannelBindings::DefaultTarget(kShaderChannelVertex));
        bindings.Bind(c.source, c.target);
        BeginPlainPass();
        vbo->DrawVBO(bindings, 0, 3, kPrimitiveTriangles, 0, 4);
        GLint normalized = -1;
        // The draw is what sets the arrays up, so GL is asked after it and before the frame ends.
        // The start value of -1 is neither of the two possible answers.
        glGetVertexAttribiv(static_cast<GLuint>(c.array), GL_VERTEX_ATTRIB_ARRAY_NORMALIZED, &normalized);
        EXPECT_EQ(normalized, c.normalized);
        // The position array is checked in every case, since it has to stay unnormalised whatever
        // lies in the array next to it.
        glGetVertexAttribiv(0, GL_VERTEX_ATTRIB_ARRAY_NORMALIZED, &normalized);
        EXPECT_EQ(normalized, GL_FALSE);
        device->EndFrame();
        device->DeleteVBO(vbo);
    }
}

// A dynamic stream in buffer objects is mapped through whichever mapping extension the caps
// allow (the range one, or the whole-buffer one when the stream is all the vertex data) and
// written in place; without either, the CPU copy is handed out and uploaded on unmap.
TEST(BuffersGLES20, DynamicStreamsMapTheBufferObjectWhereAnExtensionAllows)
{
    REQUIRE_DEVICE();
    GLESCapabilities& gl = GetGLESCaps();
    ASSERT_TRUE(gl.bufferRangeMapping) << "Mesa offers GL_EXT_map_buffer_range";
    ASSERT_TRUE(gl.bufferMapping) << "Mesa offers GL_OES_mapbuffer";
    const bool savedRange = gl.bufferRangeMapping;
    const bool savedBuffer = gl.bufferMapping;
    // Over 1024 bytes, so that the dynamic stream lives in a ring of buffer objects.
    constexpr int kVertices = 100;
    std::vector<float> positions(kVertices * 3, 0.0f);
    std::vector<uint32_t> colors(kVertices, 0xFF00FF00u);
    // The two quads cover opposite halves of the target, so a look at one pixel in each half tells
    // whether the first data or the mapped write was drawn.
    const float left[4][3] = {{-1, -1, 0}, {0, -1, 0}, {0, 1, 0}, {-1, 1, 0}};
    const float right[4][3] = {{0, -1, 0}, {1, -1, 0}, {1, 1, 0}, {0, 1, 0}};
    std::memcpy(positions.data(), left, sizeof(left));
    const uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
    IndexBufferData indexData;
    indexData.indices = indices;
    indexData.count = 6;
    // The last field says whether the stream should be mapped in place. The fourth row is the
    // telling one: whole-buffer mapping is allowed, but a second stream lives in the same buffer,
    // so the CPU copy is used instead.
    const struct
    {
        bool range;
        bool buffer;
        bool secondStream;
        bool direct;
    } cases[] = {
        {true, true, false, true},    {false, true, false, true}, {true, false, true, true},
        {false, true, true, false},   {false, false, false, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "range " << c.range << ", buffer " << c.buffer << ", second stream "
                                        << c.secondStream);
        gl.bufferRangeMapping = c.range;
        gl.bufferMapping = c.buffer;
        VertexBufferData data;
        data.channels[kShaderChannelVertex] = {0, 0, kChannelFormatFloat, 3};
        data.streams[0] = {kShaderChannelMaskVertex, 0, 12};
        if (c.secondStream)
        {
            data.channels[kShaderChannelColor] = {1, 0, kChannelFormatColor, 4};
            data.streams[1] = {kShaderChannelMaskColor, static_cast<uint32_t>(positions.size() * 4), 4};
        }
        // 1200 bytes of positions followed by 400 of colours. The colours are in the block in
        // every case but are declared as a stream in two of them only.
        std::vector<uint8_t> block(positions.size() * 4 + colors.size() * 4);
        std::memcpy(block.data(), positions.data(), positions.size() * 4);
        std::memcpy(block.data() + positions.size() * 4, colors.data(), colors.size() * 4);
        data.vertexCount = kVertices;
        data.buffer = block.data();
        GLES2VBO* vbo = static_cast<GLES2VBO*>(device->CreateVBO());
        vbo->SetStreamUsage(0, 2);
        vbo->UpdateVertexData(data);
        vbo->UpdateIndexData(indexData);
        ASSERT_FALSE(vbo->KeepsVerticesInClientMemory());
        // The flags changed above concern mapping alone: the stream lives in its ring of three
        // buffers even when no mapping extension is allowed.
        ASSERT_EQ(vbo->GetVertexBufferCount(), 3);

        VertexStreamMapping mapping;
        ASSERT_TRUE(vbo->MapVertexStream(mapping, 0));
        EXPECT_TRUE(vbo->StreamIsMapped(0));
        EXPECT_EQ(mapping.stride, 12);
        EXPECT_EQ(mapping.vertexCount, kVertices);
        EXPECT_EQ(mapping.channelMask, static_cast<uint32_t>(kShaderChannelMaskVertex));
        ASSERT_NE(mapping.pointer, nullptr);
        // Mapped in place, the CPU copy is gone; else the copy itself is handed out.
        EXPECT_EQ(vbo->GetData() == nullptr, c.direct);
        if (!c.direct)
        {
            EXPECT_EQ(mapping.pointer, vbo->GetData());
        }
        // Writes the 48 bytes of the first four vertices, which are the only ones the indices use.
        std::memcpy(mapping.pointer, right, sizeof(right));
        // Has to come before the draw, since GL may not draw from a buffer that is still mapped.
        // On the path through the copy this is also the moment of the upload.
        vbo->UnmapVertexStream(0);
        EXPECT_FALSE(vbo->StreamIsMapped(0));

        BeginPlainPass();
        const float white[4] = {1, 1, 1, 1};
        device->SetColor(white);
        vbo->DrawVBO(BindingsFor(kShaderChannelMaskVertex), 0, 6, kPrimitiveTriangles, 0, 4);
        EXPECT_EQ(Pixel(48, 32)[0], 255) << "the written quad on the right";
        EXPECT_EQ(Pixel(16, 32)[0], 0) << "nothing left of the first quad";
        device->EndFrame();
        device->DeleteVBO(vbo);
    }
    gl.bufferRangeMapping = savedRange;
    gl.bufferMapping = savedBuffer;
}

// A quads draw expands each whole quad into two triangles (10 indices: 2 quads, 12 indices),
// into client memory where the device draws dynamic data from it, else into a buffer object
// of the dynamic buffer.
TEST(BuffersGLES20, QuadDrawsExpandIntoClientMemoryOrTheDynamicIndexBuffer)
{
    REQUIRE_DEVICE();
    const float positions[8][3] = {{-1, -1, 0}, {0, -1, 0}, {0, 1, 0}, {-1, 1, 0},
                                   {0, -1, 0},  {1, -1, 0}, {1, 1, 0}, {0, 1, 0}};
    // The last two indices begin a third quad that is never finished. They have to be dropped, and
    // the two whole quads still drawn.
    const uint16_t indices[10] = {0, 1, 2, 3, 4, 5, 6, 7, 0, 1};
    GLES2VBO* vbo = static_cast<GLES2VBO*>(device->CreateVBO());
    VertexBufferData data;
    data.channels[kShaderChannelVertex] = {0, 0, kChannelFormatFloat, 3};
    data.streams[0] = {kShaderChannelMaskVertex, 0, 12};
    data.vertexCount = 8;
    data.buffer = reinterpret_cast<uint8_t*>(const_cast<float*>(&positions[0][0]));
    vbo->UpdateVertexData(data);
    IndexBufferData indexData;
    indexData.indices = indices;
    indexData.count = 10;
    vbo->UpdateIndexData(indexData);

    GLESCapabilities& gl = GetGLESCaps();
    const bool saved = gl.dynamicDataInClientArrays;
    for (const bool clientArrays : {true, false})
    {
        SCOPED_TRACE(clientArrays ? "client memory" : "dynamic index buffer");
        // The flag is read at the time of the draw, so one buffer can be drawn both ways without
        // being filled again.
        gl.dynamicDataInClientArrays = clientArrays;
        BeginPlainPass();
        const float white[4] = {1, 1, 1, 1};
        device->SetColor(white);
        GfxDeviceStats& stats = device->GetCurrentStats();
        // The counters run on from earlier tests, so they are cleared just before the single draw
        // that is checked.
        stats.ResetCounters();
        vbo->DrawVBO(BindingsFor(kShaderChannelMaskVertex), 0, 10, kPrimitiveQuads, 0, 8);
        // With indices in client memory no element buffer may be bound, because GL would take the
        // pointer for an offset into it. With the dynamic buffer one has to be bound.
        EXPECT_EQ(GetInt(GL_ELEMENT_ARRAY_BUFFER_BINDING) != 0, !clientArrays);
        // The draw is counted with its primitives and its time on the clock.
        EXPECT_EQ(stats.GetDrawStats().calls, 1);
        // Two whole quads make 4 triangles. The count is of what GL draws and not of the quads
        // that were asked for.
        EXPECT_EQ(stats.GetDrawStats().primitives, 4);
        EXPECT_GT(stats.GetDrawTicks(), 0);
        // One pixel lies in each quad, so a draw that had expanded only the first one would leave
        // the second pixel black.
        EXPECT_EQ(Pixel(10, 30)[0], 255);
        EXPECT_EQ(Pixel(50, 30)[0], 255);
        device->EndFrame();
    }
    gl.dynamicDataInClientArrays = saved;
    device->DeleteVBO(vbo);
}
