// The scene drawn through the client (direct and threaded) gives the pixels of the device
// called directly; display lists replay with fresh global values.
#include <gtest/gtest.h>

#include <cstring>

#include "Classes/OffscreenShellGLES2.h"
#include "Runtime/Concurrency/Thread.h"
#include "Runtime/GfxDevice/DeviceCapabilities.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Core/FastPropertyName.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/Threaded/GfxCommands.h"
#include "Runtime/GfxDevice/Threaded/ThreadedObjects.h"
#include "Runtime/Shaders/Prismel/RuntimeProgram.h"
#include "Runtime/Shaders/Prismel/RuntimeShader.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "tests/Runtime/GfxDevice/Threaded/ThreadedTestSupport.h"

namespace threaded_pixel_tests
{
using threaded_test::kSceneSize;

// Runs the whole life of a shell and a device, so the next caller starts with neither. The device
// is destroyed while the shell still runs. An empty result means that no picture was made.
std::vector<uint8_t> DrawDirect()
{
    if (!threaded_test::StartShell())
        return {};
    GfxDevice* device = threaded_test::CreateDirectGLES2();
    // EXPECT is used because googletest's ASSERT macros return void and cannot stand in a function
    // with a result. The null test on the next line is therefore needed.
    EXPECT_NE(device, nullptr);
    std::vector<uint8_t> pixels = device ? threaded_test::DrawShapesScene(*device) : std::vector<uint8_t>();
    threaded_test::DestroyDevice(device);
    threaded_test::StopShell();
    return pixels;
}

// Uses the same steps as DrawDirect with a client in place of the device, and passes flags on
// unchanged: 0 gives the direct client, kGfxClientThreaded the threaded one. The scene code is
// shared because the client is accepted as a GfxDevice.
std::vector<uint8_t> DrawThroughClient(uint32_t flags)
{
    if (!threaded_test::StartShell())
        return {};
    GfxDeviceClient* client = threaded_test::CreateClientGLES2(flags);
    EXPECT_NE(client, nullptr);
    std::vector<uint8_t> pixels;
    if (client)
    {
        pixels = threaded_test::DrawShapesScene(*client);
        EXPECT_TRUE(client->IsValidState());
    }
    threaded_test::DestroyDevice(client);
    threaded_test::StopShell();
    return pixels;
}

// Compares only the length that both pictures share: {1, 2, 3} against {1, 5} gives 1, and two
// empty pictures give 0. A result of zero means equality only once the sizes are known to match.
size_t DifferingBytes(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    size_t n = 0;
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        n += a[i] != b[i] ? 1 : 0;
    return n;
}

TEST(ThreadedPixelTests, SceneThroughThreadedClientEqualsDirectDeviceByteForByte)
{
    const std::vector<uint8_t> direct = DrawDirect();
    const std::vector<uint8_t> threaded = DrawThroughClient(kGfxClientThreaded);
    // The sizes are asserted before the bytes, because two empty pictures would also show no
    // difference. Four bytes are expected per pixel.
    ASSERT_EQ(direct.size(), static_cast<size_t>(kSceneSize * kSceneSize * 4));
    ASSERT_EQ(threaded.size(), direct.size());
    EXPECT_EQ(DifferingBytes(direct, threaded), 0u);
    // The scene is not empty: the background and other colours are both there.
    size_t notBackground = 0;
    // The first pixel stands for the background. Only the first two of the four bytes are
    // compared, so a pixel that differs in the third alone is not counted. More than a tenth of
    // the picture must differ.
    for (size_t i = 0; i + 3 < direct.size(); i += 4)
        notBackground += (direct[i] != direct[0] || direct[i + 1] != direct[1]) ? 1 : 0;
    EXPECT_GT(notBackground, static_cast<size_t>(kSceneSize * kSceneSize / 10));
}

TEST(ThreadedPixelTests, SceneThroughDirectClientEqualsDirectDevice)
{
    const std::vector<uint8_t> direct = DrawDirect();
    const std::vector<uint8_t> client = DrawThroughClient(0);
    ASSERT_EQ(client.size(), direct.size());
    EXPECT_EQ(DifferingBytes(direct, client), 0u);
}

// The worker writes the fixed part of the real device's capabilities back through the stream;
// the frame counters reach the client through the statistics copy instead.
TEST(ThreadedPixelTests, CapabilitiesReadBackFromTheWorkerAreTheRealDevicesAndCountersSynchronize)
{
    if (!threaded_test::StartShell())
        return;
    GfxDevice* device = threaded_test::CreateDirectGLES2();
    ASSERT_NE(device, nullptr);
    threaded_test::DrawShapesScene(*device);
    // The counters are held in a local object, because the device that gathered them is destroyed
    // before the client is created.
    const GfxDeviceStats direct = device->GetCurrentStats();
    threaded_test::DestroyDevice(device);
    threaded_test::StopShell();
    // Non-zero calls are required here so that the comparison with the worker's counters cannot
    // succeed as zero against zero.
    ASSERT_GT(direct.GetDrawStats().calls, 0);

    if (!threaded_test::StartShell())
        return;
    GfxDeviceClient* client = threaded_test::CreateClientGLES2(kGfxClientThreaded);
    ASSERT_NE(client, nullptr);
    // What the worker's device detection filled (one record in this process).
    uint8_t expected[kDeviceCapabilitiesFixedBytes];
    // The expectation is taken in the same serialised form that travels back, so the test can
    // compare bytes and needs no field by field list.
    WriteDeviceCapabilitiesFixedPart(GetDeviceCapabilities(), expected);
    threaded_test::DrawShapesScene(*client);
    // Storing an empty record first ensures that the size and bytes examined below come from this
    // readback and not from an earlier one.
    StoreSharedDeviceStats(nullptr, 0);
    client->ReadbackStats();
    uint32_t size = 0;
    const uint8_t* shared = GetSharedDeviceStats(&size);
    ASSERT_EQ(size, static_cast<uint32_t>(kGfxSharedStatsSize)) << "the whole record came back";
    // The memcmp covers just the fixed part, which lies at the start of the shared record; the
    // size checked above is that of the whole record.
    EXPECT_EQ(std::memcmp(shared, expected, sizeof(expected)), 0);
    DeviceCapabilitiesFixed readBack;
    // An impossible kind is put in first, so the value checked below must have been written by the
    // read.
    readBack.rendererKind = -1;
    ASSERT_TRUE(ReadDeviceCapabilitiesFixedPart(shared, size, readBack));
    EXPECT_EQ(readBack.rendererKind, kGfxRendererOpenGLES20);
    EXPECT_EQ(readBack.shaderLevel, 30);
    EXPECT_EQ(readBack.maxTextureSize, GetDeviceCapabilities().maxTextureSize);
    // A length one byte short of the fixed structure must be refused, not read in part.
    EXPECT_FALSE(ReadDeviceCapabilitiesFixedPart(shared, sizeof(DeviceCapabilitiesFixed) - 1, readBack));

    // Two synchronisations around the worker finishing bring its counters over.
    client->SynchronizeStats();
    client->FinishRendering();
    client->SynchronizeStats();
    GfxDeviceStats worker;
    // These counters are those the worker holds for the client's run. Calls, triangles and batches
    // must equal the run on the direct device, since both drew the same scene once.
    client->GetWorker()->GetFrameStats(worker);
    EXPECT_EQ(worker.GetDrawStats().calls, direct.GetDrawStats().calls);
    EXPECT_EQ(worker.GetDrawStats().triangles, direct.GetDrawStats().triangles);
    EXPECT_EQ(worker.GetBatchStats().batches, direct.GetBatchStats().batches);
    threaded_test::DestroyDevice(client);
    threaded_test::StopShell();
    // The shared record outlives the client, so it is emptied again for whatever test runs next in
    // this process.
    StoreSharedDeviceStats(nullptr, 0);
}

TEST(ThreadedPixelTests, ThreadedClientSetsTheThreadingMode)
{
    if (!threaded_test::StartShell())
        return;
    GfxDeviceClient* client = threaded_test::CreateClientGLES2(kGfxClientThreaded);
    ASSERT_NE(client, nullptr);
    // The worker is asserted to be threaded first; otherwise the mode checked next would say
    // nothing about a threaded client.
    ASSERT_TRUE(client->GetWorker()->IsThreaded());
    EXPECT_EQ(GetGfxThreadingMode(), kGfxThreadingModeThreaded);
    threaded_test::DestroyDevice(client);
    threaded_test::StopShell();
}

// One pass: a colour from the global sheet on an immediate cube over a cleared back buffer.
const int kTintName = 0x00012345;

// Both variants issue the same calls except for the tint. With recorded set, the colour is passed
// as a property name to be looked up at each play; without it, the current global value is read
// now and passed as numbers. The caller must have set the global before an unrecorded pass, and
// PrepareStates must have run, since no depth, raster or blend state is set here.
void DrawTintedPass(GfxDevice& device, bool recorded)
{
    RenderSurfaceHandle back = device.GetBackBufferColorSurface();
    device.SetRenderTargets(1, &back, device.GetBackBufferDepthSurface(), 0, 0);
    device.SetViewport(0, 0, kSceneSize, kSceneSize);
    const float clear[4] = {0.1f, 0.1f, 0.1f, 1.0f};
    device.Clear(7, clear, 1.0f, 0);
    Matrix4x4f projection;
    projection.SetPerspective(45.0f, 1.0f, 0.5f, 50.0f);
    device.SetProjectionMatrix(projection);
    Matrix4x4f view;
    // The shift puts the world origin, where the cube is drawn, 4 units in front of the camera,
    // between the near plane at 0.5 and the far plane at 50.
    view.SetTranslate(Vector3f(0.0f, 0.0f, -4.0f));
    device.SetViewMatrix(view);
    ShaderPropertyRef tint;
    tint.nameID = kTintName;
    // A colour passed by value would be frozen into the list, and every replay would show the
    // colour of the recording.
    if (recorded)
        device.RecordSetColor(tint, nullptr);
    else
        device.SetColor(Prismel::GetGlobalProperties().FindVector(kTintName));
    device.ImmediateShape(0, 0.0f, 0.0f, 0.0f, 1.0f);
}

// Reads the square back tightly packed, four bytes per pixel. If the capture fails, the test is
// marked as failed, but a zero-filled vector of full size is still returned, so callers can
// compare without a size check.
std::vector<uint8_t> Capture(GfxDevice& device)
{
    std::vector<uint8_t> pixels(static_cast<size_t>(kSceneSize) * kSceneSize * 4);
    EXPECT_TRUE(device.CaptureScreenshot(0, 0, kSceneSize, kSceneSize, pixels.data()));
    return pixels;
}

// Puts the device into a known fixed state, so that pictures from different devices differ only in
// what the test varies. Culling is off, so the winding of the shapes drawn later does not matter.
void PrepareStates(GfxDevice& device)
{
    GfxDepthState depth;
    depth.depthFunc = kFuncLEqual;
    GfxRasterState raster;
    raster.cullMode = kCullOff;
    device.SetDepthState(device.CreateDepthState(depth));
    device.SetRasterState(device.CreateRasterState(raster));
    device.SetBlendState(device.CreateBlendState(GfxBlendState()), 0.0f);
    const Prismel::TexEnv* envs[1] = {nullptr};
    TextureCombinersHandle none = device.CreateTextureCombiners(0, envs, nullptr, true, false);
    device.SetTextureCombiners(none, nullptr);
    // The combiners are created on each call and needed only for the binding above, so they are
    // deleted here; otherwise repeated calls would pile them up.
    device.DeleteTextureCombiners(none);
}

// The parameter is the flags value given to CreateClientGLES2.
class DisplayListPixels : public ::testing::TestWithParam<uint32_t>
{
};

TEST_P(DisplayListPixels, ReplayWithChangedGlobalsGivesDirectPixels)
{
    Prismel::PropertySheet& globals = Prismel::GetGlobalProperties();
    const float colors[3][4] = {{0.9f, 0.2f, 0.1f, 1.0f}, {0.1f, 0.8f, 0.3f, 1.0f}, {0.2f, 0.3f, 0.95f, 1.0f}};

    // The expected pictures: the pass called directly on the device with each colour.
    std::vector<std::vector<uint8_t>> expected;
    if (!threaded_test::StartShell())
        return;
    {
        // All the expected pictures are taken, and this device destroyed, before the client is
        // created, so the two never exist at the same time.
        GfxDevice* device = threaded_test::CreateDirectGLES2();
        ASSERT_NE(device, nullptr);
        PrepareStates(*device);
        for (const float* c : colors)
        {
            // The global is set before the pass because the unrecorded path reads it during the
            // call.
            globals.SetVector(kTintName, c[0], c[1], c[2], c[3]);
            DrawTintedPass(*device, false);
            expected.push_back(Capture(*device));
        }
        threaded_test::DestroyDevice(device);
    }
    threaded_test::StopShell();

    if (!threaded_test::StartShell())
        return;
    GfxDeviceClient* client = threaded_test::CreateClientGLES2(GetParam());
    ASSERT_NE(client, nullptr);
    // The states are set before recording opens, so they are not among the calls being recorded
    // and stay in force for the replays.
    PrepareStates(*client);
    globals.SetVector(kTintName, colors[0][0], colors[0][1], colors[0][2], colors[0][3]);
    ASSERT_TRUE(client->OpenRecording());
    DrawTintedPass(*client, true);
    ThreadedDisplayList* list = nullptr;
    ASSERT_TRUE(client->CloseRecording(list));
    ASSERT_NE(list, nullptr);
    // The tint is the one value recorded by name. The matrices and the clear colour are passed as
    // plain numbers and need no patch.
    EXPECT_EQ(list->GetRecorder().vectorPatches.size(), 1u);
    // Closing played the list once with the values of the moment.
    EXPECT_EQ(Capture(*client), expected[0]);
    // The loop starts at 1 because closing has already shown colour 0. Each play includes the
    // pass's own clear, so nothing of the previous picture remains.
    for (int i = 1; i < 3; ++i)
    {
        globals.SetVector(kTintName, colors[i][0], colors[i][1], colors[i][2], colors[i][3]);
        list->Call(*client);
        EXPECT_EQ(Capture(*client), expected[static_cast<size_t>(i)]) << "colour " << i;
    }
    // Rendering is finished before the list is released, so that in threaded mode the worker has
    // no plays of it left to run.
    client->FinishRendering();
    list->Release();
    threaded_test::DestroyDevice(client);
    threaded_test::StopShell();
}

// The body runs once with flags 0 and once with flags 1, and both runs must match pictures made
// without any client.
INSTANTIATE_TEST_SUITE_P(DirectAndThreaded, DisplayListPixels, ::testing::Values(0u, 1u));

// A program whose colour comes from global values: a vector, a matrix, and a vector that is
// unset (its default) when the list is recorded.
const char kGlobalsProgram[] =
    "#ifdef VERTEX\n"
    "attribute highp vec4 _glesVertex;\n"
    "uniform highp mat4 glstate_matrix_mvp;\n"
    "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; }\n"
    "#endif\n"
    "#ifdef FRAGMENT\n"
    "uniform lowp vec4 _ListTint;\n"
    "uniform lowp vec4 _ListBias;\n"
    "uniform highp mat4 _ListMix;\n"
    "void main() { gl_FragColor = _ListMix * _ListTint + _ListBias; }\n"
    "#endif\n";

// Fills the viewport with the colour the program computes from a block of raw values. The block
// must have the layout described by params. The cast is unchecked, so the device has to be a
// GfxThreadableDevice; the test below passes the one it created directly.
void DrawWithValues(GfxDevice& device, GpuProgram* program, const GpuProgramParameters* params, const uint8_t* values)
{
    RenderSurfaceHandle back = device.GetBackBufferColorSurface();
    device.SetRenderTargets(1, &back, device.GetBackBufferDepthSurface(), 0, 0);
    device.SetViewport(0, 0, kSceneSize, kSceneSize);
    const float clear[4] = {0.1f, 0.1f, 0.1f, 1.0f};
    device.Clear(7, clear, 1.0f, 0);
    device.SetProjectionMatrix(Matrix4x4f());
    device.SetViewMatrix(Matrix4x4f());
    device.SetWorldMatrix(Matrix4x4f());
    GpuProgram* programs[kShaderKindCount] = {};
    const GpuProgramParameters* parameterSets[kShaderKindCount] = {};
    const uint8_t* valueSets[kShaderKindCount] = {};
    // The program text holds both stages, chosen by its VERTEX and FRAGMENT defines, so a single
    // program in the vertex slot is enough and the other slots stay null.
    programs[kShaderVertex] = program;
    parameterSets[kShaderVertex] = params;
    valueSets[kShaderVertex] = values;
    static_cast<GfxThreadableDevice&>(device).SetShadersThreadable(nullptr, programs, parameterSets, valueSets);
    device.ImmediateBegin(kPrimitiveTriangles);
    // Taken as clip coordinates, this one triangle covers the whole square from -1 to 1: its long
    // edge, x + y = 2, just touches the corner (1, 1). The captured picture thus shows the
    // program's colour everywhere.
    device.ImmediateVertex(-1.0f, -1.0f, 0.0f);
    device.ImmediateVertex(3.0f, -1.0f, 0.0f);
    device.ImmediateVertex(-1.0f, 3.0f, 0.0f);
    device.ImmediateEnd();
}

// Shader values gathered while a display list records are patched with the values of each
// play: the list's bytes then draw what values gathered at that moment draw.
TEST(ThreadedPixelTests, RecordedShaderValuesReplayAsTheDirectPath)
{
    Prismel::PropertySheet& globals = Prismel::GetGlobalProperties();
    // The indices are looked up by the names of the uniforms in kGlobalsProgram; that shared name
    // is what ties a global value to the program.
    const int tint = FastPropertyName("_ListTint").index;
    const int bias = FastPropertyName("_ListBias").index;
    const int mix = FastPropertyName("_ListMix").index;
    struct Values
    {
        float tint[4];
        float bias[4];
        float scale;
    } const sets[3] = {{{0.9f, 0.2f, 0.1f, 1.0f}, {0.0f, 0.0f, 0.0f, 0.0f}, 1.0f},
                       {{0.1f, 0.8f, 0.3f, 1.0f}, {0.0f, 0.0f, 0.4f, 0.0f}, 0.5f},
                       {{0.2f, 0.3f, 0.95f, 1.0f}, {0.3f, 0.0f, 0.0f, 0.0f}, 1.0f}};
    // Writes one set into the global sheet. With withBias false the bias is left alone, which lets
    // the recording meet a value that this test has not set yet.
    const auto apply = [&](const Values& v, bool withBias) {
        globals.SetVector(tint, v.tint[0], v.tint[1], v.tint[2], v.tint[3]);
        if (withBias)
            globals.SetVector(bias, v.bias[0], v.bias[1], v.bias[2], v.bias[3]);
        Matrix4x4f m;
        // The scale multiplies the tint's colour before the bias is added. For the second set,
        // green is 0.8 * 0.5 + 0 = 0.4 and blue is 0.3 * 0.5 + 0.4 = 0.55.
        m.SetScale(Vector3f(v.scale, v.scale, v.scale));
        globals.SetMatrix(mix, m);
    };

    if (!threaded_test::StartShell())
        return;
    GfxDevice* device = threaded_test::CreateDirectGLES2();
    ASSERT_NE(device, nullptr);
    PrepareStates(*device);
    CreateGpuProgramOutput output;
    GpuProgram* program = device->CreateGpuProgram(std::string("!!GLES") + kGlobalsProgram, output);
    ASSERT_NE(program, nullptr);
    GpuProgramParameters* params = output.GetParameters();
    ASSERT_NE(params, nullptr);
    // The buffer has exactly the size the parameters report; the end pointer checked below shows
    // that the gathering filled it and no more.
    std::vector<uint8_t> values(static_cast<size_t>(params->GetValuesSize()));

    // Recorded with the first values and no bias set anywhere.
    apply(sets[0], false);
    DisplayListRecorder recorder;
    recorder.Reset();
    // With a recorder, the gathering also notes which values came from globals. The unset bias
    // must be noted too, or a bias set later would never reach the list.
    uint8_t* end = params->PrepareValues(nullptr, device->GetBuiltinParamValues(), values.data(), &recorder, nullptr);
    EXPECT_EQ(end, values.data() + values.size());
    EXPECT_EQ(recorder.vectorPatches.size(), 2u) << "the global tint and the unset bias";
    EXPECT_EQ(recorder.matrixPatches.size(), 1u) << "the global matrix";
    // This list holds shader values and not commands. It is therefore refreshed with ApplyDirect
    // and read with GetBytes instead of being played with Call.
    ThreadedDisplayList* list = new ThreadedDisplayList(values.data(), static_cast<uint32_t>(values.size()), recorder);

    for (int i = 0; i < 3; ++i)
    {
        // At i = 0 the bias becomes an explicit zero, and the result must still equal the direct
        // path. The later sets change values after the recording.
        apply(sets[i], true);
        std::vector<uint8_t> direct(values.size());
        // Without a recorder the same call gathers plain values, which serve as the reference for
        // this set.
        params->PrepareValues(nullptr, device->GetBuiltinParamValues(), direct.data(), nullptr, nullptr);
        DrawWithValues(*device, program, params, direct.data());
        std::vector<uint8_t> expected = Capture(*device);

        // The patches must be applied after the globals change and before the bytes are read;
        // otherwise the draw would use the values of the previous round.
        list->ApplyDirect();
        DrawWithValues(*device, program, params, list->GetBytes().data());
        std::vector<uint8_t> replayed = Capture(*device);
        EXPECT_EQ(DifferingBytes(expected, replayed), 0u) << "values " << i;
        // Comparing the bytes is stricter than comparing pictures, because two slightly different
        // floats can round to the same 8-bit colour.
        EXPECT_EQ(list->GetBytes(), direct) << "values " << i;
    }
    // The pictures differ between the sets: the values did reach the program.
    apply(sets[0], true);
    list->ApplyDirect();
    DrawWithValues(*device, program, params, list->GetBytes().data());
    const std::vector<uint8_t> first = Capture(*device);
    apply(sets[2], true);
    list->ApplyDirect();
    DrawWithValues(*device, program, params, list->GetBytes().data());
    // Without this check, a program that ignored its values would pass all the comparisons above.
    // Red alone tells the sets apart: 0.9 for the first, 0.2 + 0.3 = 0.5 for the third.
    EXPECT_NE(DifferingBytes(first, Capture(*device)), 0u);

    list->Release();
    GpuProgram* none[kShaderKindCount] = {};
    const GpuProgramParameters* noParams[kShaderKindCount] = {};
    const uint8_t* noValues[kShaderKindCount] = {};
    // Every slot is cleared first, so the device no longer has the program bound when it is
    // destroyed on the next line.
    static_cast<GfxThreadableDevice*>(device)->SetShadersThreadable(nullptr, none, noParams, noValues);
    device->DestroyGpuProgram(program);
    threaded_test::DestroyDevice(device);
    threaded_test::StopShell();
}

// A lit program: one directional light and the ambient colour from the device's built-in
// values, a tint from the material's sheet; the device adds its fog variant.
const char kLitProgram[] =
    "#ifdef VERTEX\n"
    "attribute highp vec4 _glesVertex;\n"
    "attribute mediump vec3 _glesNormal;\n"
    "uniform highp mat4 glstate_matrix_mvp;\n"
    "uniform highp mat4 glstate_matrix_modelview0;\n"
    "uniform mediump vec4 glstate_light0_position;\n"
    "uniform lowp vec4 glstate_light0_diffuse;\n"
    "uniform lowp vec4 glstate_lightmodel_ambient;\n"
    "uniform lowp vec4 _LitTint;\n"
    "varying lowp vec4 xlv_color;\n"
    "void main() {\n"
    "  gl_Position = glstate_matrix_mvp * _glesVertex;\n"
    "  mediump vec3 n = normalize(mat3(glstate_matrix_modelview0) * _glesNormal);\n"
    "  lowp float d = max(dot(n, normalize(glstate_light0_position.xyz)), 0.0);\n"
    "  xlv_color = _LitTint * (glstate_lightmodel_ambient + glstate_light0_diffuse * d);\n"
    "}\n"
    "#endif\n"
    "#ifdef FRAGMENT\n"
    "varying lowp vec4 xlv_color;\n"
    "void main() { gl_FragColor = xlv_color; }\n"
    "#endif\n";

// Quads facing different ways at growing depths, so that light and fog both vary.
void DrawLitFoggedScene(GfxDevice& device, Prismel::SubProgram& program, const Prismel::PropertySheet& sheet,
                        bool fog)
{
    // The states are set anew for each picture, so the scene does not depend on what was drawn
    // before it.
    PrepareStates(device);
    RenderSurfaceHandle back = device.GetBackBufferColorSurface();
    device.SetRenderTargets(1, &back, device.GetBackBufferDepthSurface(), 0, 0);
    device.SetViewport(0, 0, kSceneSize, kSceneSize);
    const float clear[4] = {0.05f, 0.05f, 0.1f, 1.0f};
    device.Clear(7, clear, 1.0f, 0);
    Matrix4x4f projection;
    projection.SetPerspective(50.0f, 1.0f, 0.5f, 50.0f);
    device.SetProjectionMatrix(projection);
    Matrix4x4f view;
    view.SetTranslate(Vector3f(0.6f, -0.3f, -6.0f));
    Matrix4x4f turn;
    // These axes are a turn of 30 degrees about y (cosine 0.866, sine 0.5). The normals in view
    // space then differ from those passed in, so a wrong modelview matrix would change the
    // lighting.
    turn.SetBasis(Vector3f(0.866f, 0.0f, -0.5f), Vector3f(0.0f, 1.0f, 0.0f), Vector3f(0.5f, 0.0f, 0.866f));
    view.Multiply(turn);
    device.SetViewMatrix(view);
    const float ambient[4] = {0.15f, 0.1f, 0.2f, 1.0f};
    device.SetAmbient(ambient);
    VertexLightData light;
    light.type = kLightTypeDirectional;
    light.position[0] = 0.4f;
    light.position[1] = -0.6f;
    light.position[2] = -0.7f;
    light.color = ColorRGBAf(1.0f, 0.9f, 0.7f, 1.0f);
    device.SetLight(0, light);
    // Both branches set the fog state explicitly. The fogged picture is drawn first on the same
    // device, so without DisableFog the second one would keep its fog.
    if (fog)
    {
        GfxFogParams params;
        params.mode = kFogLinear;
        params.color = ColorRGBAf(0.6f, 0.65f, 0.7f, 1.0f);
        // Linear fog depends on start and end: halfway, at a distance of 7.5, the factor is (12 -
        // 7.5) / (12 - 3) = 0.5.
        params.start = 3.0f;
        params.end = 12.0f;
        params.density = 0.1f;
        device.EnableFog(params);
    }
    else
        device.DisableFog();
    Prismel::SubProgram* programs[kShaderKindCount] = {};
    programs[kShaderVertex] = &program;
    // Binding comes after the matrices, ambient, light and fog are set, so that the values and the
    // fog variant used are those of this scene.
    GraphicsHelper::SetShaders(device, programs, &sheet);
    // The last normal is not of unit length (about 0.97); the vertex program normalises it.
    const float normals[4][3] = {{0.0f, 0.0f, 1.0f}, {1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {-0.6f, 0.3f, 0.7f}};
    for (int i = 0; i < 4; ++i)
    {
        const float x = -1.2f + 1.6f * static_cast<float>(i);
        // With i from 0 to 3, x takes -1.2, 0.4, 2.0 and 3.6 while z takes 1.0, -1.5, -4.0 and
        // -6.5, so the quads step sideways as they recede and do not simply hide one another.
        const float z = 1.0f - 2.5f * static_cast<float>(i);
        device.ImmediateBegin(kPrimitiveQuads);
        device.ImmediateNormal(normals[i][0], normals[i][1], normals[i][2]);
        device.ImmediateVertex(x - 0.7f, -0.8f, z);
        device.ImmediateVertex(x + 0.7f, -0.8f, z);
        device.ImmediateVertex(x + 0.7f, 1.2f, z);
        device.ImmediateVertex(x - 0.7f, 1.2f, z);
        device.ImmediateEnd();
    }
    // Nothing stays bound on return, so the caller may destroy the program and its sheet.
    Prismel::SubProgram* none[kShaderKindCount] = {};
    GraphicsHelper::SetShaders(device, none, nullptr);
}

// Both pictures stay empty when the shell, the device or the program could not be made; the size
// checks in the test turn that into a failure.
struct LitPictures
{
    std::vector<uint8_t> fogged;
    std::vector<uint8_t> clear;
};

// Client flags, or -1 for the OpenGL ES 2.0 device called directly.
LitPictures DrawLitPictures(int clientFlags)
{
    LitPictures pictures;
    if (!threaded_test::StartShell())
        return pictures;
    GfxDevice* device = nullptr;
    if (clientFlags < 0)
        device = threaded_test::CreateDirectGLES2();
    else
        device = threaded_test::CreateClientGLES2(static_cast<uint32_t>(clientFlags));
    EXPECT_NE(device, nullptr);
    if (device)
    {
        // The program is compiled on this thread, which therefore holds the context meanwhile.
        if (clientFlags > 0)
            device->AcquireContext();
        std::unique_ptr<Prismel::SubProgram> program(
            Prismel::SubProgram::CreateFromText(std::string("!!GLES") + kLitProgram, nullptr));
        // An OpenGL context can be current on one thread at a time, so it is given back before
        // drawing for the worker to use. With flags of 0 or -1 no worker thread takes part and the
        // hand-over is skipped.
        if (clientFlags > 0)
            device->ReleaseContext();
        EXPECT_NE(program->GetGpuProgram(), nullptr);
        Prismel::PropertySheet sheet;
        sheet.SetVector(FastPropertyName("_LitTint").index, 0.9f, 0.8f, 1.0f, 1.0f);
        if (program->GetGpuProgram())
        {
            DrawLitFoggedScene(*device, *program, sheet, true);
            pictures.fogged = Capture(*device);
            DrawLitFoggedScene(*device, *program, sheet, false);
            pictures.clear = Capture(*device);
        }
        // The queued draws must be finished before this thread takes the context back and destroys
        // the program they use.
        device->FinishRendering();
        if (clientFlags > 0)
            device->AcquireContext();
        // The reset is explicit so that the program dies while this thread holds the context. Left
        // to the end of the block, it would be destroyed after ReleaseContext.
        program.reset();
        if (clientFlags > 0)
            device->ReleaseContext();
    }
    threaded_test::DestroyDevice(device);
    threaded_test::StopShell();
    return pictures;
}

class LitFoggedProgram : public ::testing::TestWithParam<uint32_t>
{
};

// The client binds the program with the values of the main thread: lights, ambient, the
// sheet's tint and the fog mode's variant draw as on the device called directly.
TEST_P(LitFoggedProgram, ThroughTheClientDrawsTheDirectDevicesPixels)
{
    const LitPictures direct = DrawLitPictures(-1);
    // The cast makes room for -1, which selects the direct device and cannot be a flags value.
    const LitPictures client = DrawLitPictures(static_cast<int>(GetParam()));
    ASSERT_EQ(direct.fogged.size(), static_cast<size_t>(kSceneSize * kSceneSize * 4));
    ASSERT_EQ(client.fogged.size(), direct.fogged.size());
    ASSERT_EQ(client.clear.size(), direct.clear.size());
    EXPECT_EQ(DifferingBytes(direct.fogged, client.fogged), 0u);
    EXPECT_EQ(DifferingBytes(direct.clear, client.clear), 0u);
    // Fog changed the picture, and the program drew more than the background.
    EXPECT_GT(DifferingBytes(direct.fogged, direct.clear), static_cast<size_t>(kSceneSize));
    size_t drawn = 0;
    // Here the first and third bytes of each pixel are compared with those of the first pixel,
    // which is taken as background.
    for (size_t i = 0; i + 3 < direct.clear.size(); i += 4)
        drawn += (direct.clear[i] != direct.clear[0] || direct.clear[i + 2] != direct.clear[2]) ? 1 : 0;
    EXPECT_GT(drawn, static_cast<size_t>(kSceneSize * kSceneSize / 10));
}

INSTANTIATE_TEST_SUITE_P(DirectAndThreaded, LitFoggedProgram, ::testing::Values(0u, 1u));
}
