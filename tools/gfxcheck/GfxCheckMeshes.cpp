// movra-gfxcheck --meshes: builds the demo's floor and pillar from data/demo/meshes, stores
// the pillar once plain and once compressed at level 2 and reads both back as the data
// build does, then draws the floor and both pillars through Mesh::GetMeshBuffer and
// DrawMeshWithMatrix on the OpenGL ES 2.0 device (left half of the picture) and the OpenGL
// ES 3.0 device (right half). Before the meshes the left half of each picture is cleared
// through ClearRenderTarget with a half-width viewport, which must leave the right half as
// the full clear left it.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <string>
#include <vector>

#include "Classes/OffscreenShellGLES2.h"
#include "Runtime/Objects/ClassSystemStart.h"
#include "Runtime/Camera/ImmediateDrawing.h"
#include "Runtime/GfxDevice/DeviceCapabilities.h"
#include "Runtime/GfxDevice/GLES20/GfxDeviceGLES20.h"
#include "Runtime/GfxDevice/GLES30/GfxDeviceGLES30.h"
#include "Runtime/GfxDevice/GLES30/OffscreenBackBufferGLES30.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Serialize/BinaryTransfer.h"
#include "Runtime/Serialize/CacheReaderBase.h"
#include "platform/gles/GlesPlatform.h"
#include "tools/gfxcheck/GfxCheckGLES3Device.h"
#include "tools/gfxcheck/GfxCheckPng.h"
#include "tools/gfxcheck/GfxCheckScene.h"
#include "tools/mesh/MeshText.h"

int RunMeshesCheck(const std::string& output);

namespace
{
const int kMeshCheckSize = 256;
const float kFullClear[4] = {0.12f, 0.14f, 0.22f, 1.0f};
const float kHalfClear[4] = {0.30f, 0.20f, 0.34f, 1.0f};

struct DemoMeshes
{
    Mesh* floor = nullptr;
    Mesh* pillar = nullptr;
    Mesh* packedPillar = nullptr;
    std::vector<Mesh*> all;
};

Mesh* NewMesh()
{
    return dynamic_cast<Mesh*>(ProduceObject(Mesh::kClassId, 0, 40, kCreateObjectDefault));
}

// Writes the mesh's record and reads it into a new mesh, as the data build and the player do.
Mesh* StoredCopy(Mesh& mesh, int level)
{
    mesh.m_MeshCompression = static_cast<uint8_t>(level);
    MemoryStreamBytes bytes;
    MemoryCacheWriter sink(bytes);
    BinaryWriteTransfer writer(0);
    writer.GetWriter().InitWrite(sink);
    mesh.VirtualWrite(writer);
    writer.GetWriter().Finish();
    Mesh* copy = NewMesh();
    MemoryCacheReader source(bytes);
    BinaryReadTransfer reader(0);
    reader.GetReader().InitRead(source, 0, bytes.size());
    copy->VirtualRead(reader);
    const bool inside = !reader.GetReader().IsOutOfRange();
    reader.GetReader().End();
    printf("%s stored at level %d: %zu bytes, read back %s\n", mesh.GetName(), level, bytes.size(),
           inside ? "whole" : "DAMAGED");
    return inside ? copy : nullptr;
}

bool LoadDemoMeshes(DemoMeshes& meshes)
{
    const std::string folder = std::string(MOVRA_SOURCE_DIR) + "/data/demo/meshes/";
    Mesh* floorText = NewMesh();
    Mesh* pillarText = NewMesh();
    meshes.all = {floorText, pillarText};
    std::string error;
    if (!mesh_text::BuildMeshFromText(folder + "floor.txt", *floorText, error) ||
        !mesh_text::BuildMeshFromText(folder + "pillar.txt", *pillarText, error))
    {
        fprintf(stderr, "movra-gfxcheck: the demo meshes did not build: %s\n", error.c_str());
        return false;
    }
    meshes.floor = StoredCopy(*floorText, 0);
    meshes.pillar = StoredCopy(*pillarText, 0);
    meshes.packedPillar = StoredCopy(*pillarText, 2);
    for (Mesh* mesh : {meshes.floor, meshes.pillar, meshes.packedPillar})
        if (mesh != nullptr)
            meshes.all.push_back(mesh);
    return meshes.floor && meshes.pillar && meshes.packedPillar;
}

// The clear shader's pass until the shader library supplies it: untextured, unlit, no
// blending, depth always written, so the quad shows exactly which pixels it covers.
bool ApplyClearPass(int)
{
    GfxDevice& device = GetGfxDevice();
    device.SetFixedFunctionLighting(false, false, 0);
    device.SetTextureCombiners(device.CreateTextureCombiners(0, nullptr, nullptr, true, false), nullptr);
    device.SetBlendState(device.CreateBlendState(GfxBlendState()), 0.0f);
    device.SetDepthState(device.CreateDepthState(GfxDepthState{1, {}, kFuncAlways}));
    return true;
}

ShaderChannelBindings LitBindings()
{
    ShaderChannelBindings bindings;
    for (int c : {kShaderChannelVertex, kShaderChannelNormal, kShaderChannelColor})
        bindings.Bind(c, ShaderChannelBindings::DefaultTarget(c));
    return bindings;
}

struct Placed
{
    Mesh* mesh;
    Vector3f position;
    float widen;
};

// One frame of the placed meshes, lit, over the full clear; with halfClear the left half is
// cleared again through ClearRenderTarget first.
bool DrawMeshes(GfxDevice& device, const std::vector<Placed>& placed, bool halfClear, std::vector<unsigned char>& pixels)
{
    GfxDepthState depthDesc;
    depthDesc.depthWrite = 1;
    depthDesc.depthFunc = kFuncLEqual;
    GfxRasterState rasterDesc;
    rasterDesc.cullMode = kCullOff;
    DeviceDepthState* depthState = device.CreateDepthState(depthDesc);
    DeviceRasterState* rasterState = device.CreateRasterState(rasterDesc);
    DeviceBlendState* blendState = device.CreateBlendState(GfxBlendState());

    device.BeginFrame();
    RenderSurfaceHandle backColor = device.GetBackBufferColorSurface();
    device.SetRenderTargets(1, &backColor, device.GetBackBufferDepthSurface(), 0, 0);
    device.SetViewport(0, 0, kMeshCheckSize, kMeshCheckSize);
    device.Clear(kClearColor | kClearDepth | kClearStencil, kFullClear, 1.0f, 0);
    device.SetRasterState(rasterState);

    if (halfClear)
    {
        // A partial clear through the quad: only the left half may change.
        device.SetViewport(0, 0, kMeshCheckSize / 2, kMeshCheckSize);
        ClearRenderTarget(kClearColor, kHalfClear, 1.0f, 0);
        device.SetViewport(0, 0, kMeshCheckSize, kMeshCheckSize);
    }

    device.SetBlendState(blendState, 0.0f);
    device.SetDepthState(depthState);
    Matrix4x4f projection;
    projection.SetPerspective(40.0f, 1.0f, 0.5f, 50.0f);
    device.SetProjectionMatrix(projection);
    // The camera looks down at the floor from above and in front.
    Matrix4x4f view;
    const float tilt = 0.42f;
    view.Get(1, 1) = std::cos(tilt);
    view.Get(1, 2) = -std::sin(tilt);
    view.Get(2, 1) = std::sin(tilt);
    view.Get(2, 2) = std::cos(tilt);
    Matrix4x4f back;
    back.SetTranslate(Vector3f(0.0f, -0.6f, -8.0f));
    back.Multiply(view);
    device.SetViewMatrix(back);

    device.SetTextureCombiners(device.CreateTextureCombiners(0, nullptr, nullptr, true, false), nullptr);
    const float ambient[4] = {0.35f, 0.35f, 0.4f, 1.0f};
    gfxcheck::SetWarmDirectionalLight(device, ambient, -0.6f, -0.7f, -0.5f, 2);

    const ShaderChannelBindings bindings = LitBindings();
    for (const Placed& p : placed)
    {
        if (p.widen != 1.0f)
        {
            Matrix4x4f matrix;
            matrix.SetTranslate(p.position);
            matrix.Scale(Vector3f(p.widen, 1.0f, 1.0f));
            DrawMeshNowWithMatrix(bindings, *p.mesh, matrix, -1);
        }
        else
            DrawMeshAtPositionRotation(bindings, *p.mesh, p.position, Quaternionf(), -1);
    }
    device.SetFixedFunctionLighting(false, false, 0);
    device.DisableLights(0);

    device.EndFrame();
    pixels.assign(static_cast<size_t>(kMeshCheckSize) * kMeshCheckSize * 4, 0);
    const bool captured = device.CaptureScreenshot(0, 0, kMeshCheckSize, kMeshCheckSize, pixels.data());
    device.PresentFrame();
    return captured;
}

bool NearColor(const unsigned char* p, const float c[4])
{
    for (int k = 0; k < 3; ++k)
        if (std::abs(static_cast<int>(p[k]) - static_cast<int>(c[k] * 255.0f + 0.5f)) > 2)
            return false;
    return true;
}

// Checks that the half-width clear touched exactly the left half; false with a message.
bool CheckPartialClear(const char* name, const std::vector<unsigned char>& pixels)
{
    // Row 2 from the bottom lies below everything drawn.
    const unsigned char* left = &pixels[(2 * kMeshCheckSize + 4) * 4];
    const unsigned char* right = &pixels[(2 * kMeshCheckSize + kMeshCheckSize - 5) * 4];
    if (!NearColor(left, kHalfClear) || !NearColor(right, kFullClear))
    {
        fprintf(stderr, "movra-gfxcheck: %s: the half-width clear did not clear exactly the left half\n", name);
        return false;
    }
    return true;
}

// The plain and the compressed pillar drawn alone at the same place: pixels whose colour
// differs by more than a little, against the pixels either pillar covers.
bool CheckPillarsAlike(const char* name, GfxDevice& device, const DemoMeshes& meshes)
{
    std::vector<unsigned char> plain, packed;
    if (!DrawMeshes(device, {{meshes.pillar, Vector3f(0.0f, -1.0f, 0.0f), 1.0f}}, false, plain) ||
        !DrawMeshes(device, {{meshes.packedPillar, Vector3f(0.0f, -1.0f, 0.0f), 1.0f}}, false, packed))
        return false;
    int covered = 0, differing = 0;
    for (size_t i = 0; i < plain.size(); i += 4)
    {
        const bool inA = !NearColor(&plain[i], kFullClear);
        const bool inB = !NearColor(&packed[i], kFullClear);
        covered += inA || inB ? 1 : 0;
        int delta = 0;
        for (int k = 0; k < 3; ++k)
            delta = std::max(delta, std::abs(static_cast<int>(plain[i + k]) - static_cast<int>(packed[i + k])));
        differing += delta > 24 ? 1 : 0;
    }
    printf("%s: pillar pixels %d, differing between plain and compressed %d\n", name, covered, differing);
    if (covered < 500 || differing * 50 > covered)
    {
        fprintf(stderr, "movra-gfxcheck: %s: the plain and compressed pillars do not look alike\n", name);
        return false;
    }
    return true;
}


bool DrawDemo(const char* name, GfxDevice& device, const DemoMeshes& meshes, std::vector<unsigned char>& pixels)
{
    const std::vector<Placed> scene = {{meshes.floor, Vector3f(0.0f, -1.0f, 0.0f), 1.4f},
                                       {meshes.pillar, Vector3f(-1.4f, -1.0f, 0.0f), 1.0f},
                                       {meshes.packedPillar, Vector3f(1.4f, -1.0f, 0.0f), 1.0f}};
    return DrawMeshes(device, scene, true, pixels) && CheckPartialClear(name, pixels) &&
           CheckPillarsAlike(name, device, meshes);
}

bool RunOnGLES2(const DemoMeshes& meshes, std::vector<unsigned char>& pixels)
{
    std::string error;
    if (!offscreen_shell::Start(kMeshCheckSize, kMeshCheckSize, error))
    {
        fprintf(stderr, "movra-gfxcheck: cannot start the off-screen shell: %s\n", error.c_str());
        return false;
    }
    RegisterGfxDeviceGLES20();
    SetShellRenderingInterface(kShellInterfaceOpenGLES20);
    GfxDevice* device = CreateRealGfxDevice(kGfxRendererOpenGLES20, false);
    SetGfxDevice(device);
    SetRenderThreadGfxDevice(device);
    bool ok = offscreen_shell::InstallBackBuffer();
    printf("OpenGL ES 2.0: half-float vertices %s\n", GetDeviceCapabilities().halfFloatVertices ? "yes" : "no");
    ok = ok && DrawDemo("OpenGL ES 2.0", *device, meshes, pixels);
    // The meshes' buffers belong to this device.
    for (Mesh* mesh : {meshes.floor, meshes.pillar, meshes.packedPillar})
        mesh->CleanupBeforeDestroy();
    SetGfxDevice(nullptr);
    SetRenderThreadGfxDevice(nullptr);
    delete device;
    offscreen_shell::Stop();
    return ok;
}

bool RunOnGLES3(const DemoMeshes& meshes, std::vector<unsigned char>& pixels)
{
    GfxDevice* device = gfxcheck::StartGLES3Device();
    if (device == nullptr)
        return false;
    bool ok = offscreen_gles3::InstallBackBuffer(kMeshCheckSize, kMeshCheckSize, 1);
    printf("OpenGL ES 3.0: half-float vertices %s\n", GetDeviceCapabilities().halfFloatVertices ? "yes" : "no");
    ok = ok && DrawDemo("OpenGL ES 3.0", *device, meshes, pixels);
    for (Mesh* mesh : {meshes.floor, meshes.pillar, meshes.packedPillar})
        mesh->CleanupBeforeDestroy();
    gfxcheck::StopGLES3Device(device);
    return ok;
}

void StartMeshClasses()
{
    StartClassSystem([] { RegisterMeshClass(); });
}
} // namespace

int RunMeshesCheck(const std::string& output)
{
    StartMeshClasses();
    DemoMeshes meshes;
    const bool loaded = LoadDemoMeshes(meshes);
    struct Release
    {
        DemoMeshes& meshes;
        ~Release()
        {
            for (Mesh* mesh : meshes.all)
                DestroyObjectNoChecks(mesh);
        }
    } release{meshes};
    if (!loaded)
        return 1;
    SetClearShaderPassFunction(&ApplyClearPass);
    std::vector<unsigned char> gles2, gles3;
    const bool alike = RunOnGLES2(meshes, gles2) && RunOnGLES3(meshes, gles3);
    gles2.resize(static_cast<size_t>(kMeshCheckSize) * kMeshCheckSize * 4);
    gles3.resize(gles2.size());
    // Side by side: OpenGL ES 2.0 on the left, 3.0 on the right (rows bottom-up).
    std::vector<unsigned char> both(static_cast<size_t>(kMeshCheckSize) * 2 * kMeshCheckSize * 4);
    for (int y = 0; y < kMeshCheckSize; ++y)
    {
        const size_t row = static_cast<size_t>(kMeshCheckSize) * 4;
        std::copy(gles2.begin() + y * row, gles2.begin() + (y + 1) * row, both.begin() + y * 2 * row);
        std::copy(gles3.begin() + y * row, gles3.begin() + (y + 1) * row, both.begin() + y * 2 * row + row);
    }
    if (!gfxcheck::WriteRgbaPng(output, kMeshCheckSize * 2, kMeshCheckSize, both))
    {
        fprintf(stderr, "movra-gfxcheck: cannot write %s\n", output.c_str());
        return 1;
    }
    printf("wrote %s\n", output.c_str());
    if (alike)
        printf("the floor and both pillars drew on both devices; the half-width clear cleared only its half\n");
    return alike ? 0 : 1;
}
