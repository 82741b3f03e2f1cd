// The skinning pass of a frame on Mesa's OpenGL ES 3.0: one skinned mesh renderer of 10,000
// vertices (positions, normals, tangents; two bones a vertex) skinned by transform feedback on
// the GPU against CPU jobs writing into the mapped skin buffer. A frame moves a bone, runs the
// pass and reads one pixel back, which waits for the GPU.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/GLES30/GfxDeviceGLES30.h"
#include "Runtime/GfxDevice/GLES30/OffscreenBackBufferGLES30.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Primitives.h"
#include "Runtime/Meshes/SkinnedMeshRenderer.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/ClassSystemStart.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Scene/AddComponent.h"
#include "Runtime/Scene/SceneClasses.h"
#include "Runtime/Scene/Transform.h"
#include "tools/prismel/PrismelDevice.h"

namespace
{
constexpr int kSkinVertices = 10000;

// The pointers are not owned here. SkinFrames uses settings to choose the path and upper to change
// the pose.
struct SkinScene
{
    bool ready = false;
    SkinnedMeshRenderer* renderer = nullptr;
    Transform* upper = nullptr;
    PlayerSettings* settings = nullptr;
};

// Builds the scene once, so both benchmarks skin the same mesh with the same bones. A missing
// device returns before any object is made and leaves ready false.
SkinScene& GetSkinScene()
{
    static SkinScene scene = [] {
        SkinScene s;
        StartClassSystem([] {
            RegisterSceneClasses();
            RegisterMeshClasses();
            RegisterPlayerSettingsClass();
        });
        std::string error;
        if (!prismel_device::Start(3, error) || !offscreen_gles3::InstallBackBuffer(64, 64, 1))
            return s;
        static_cast<GfxDeviceGLES30&>(GetGfxDevice()).BindDefaultFramebuffer();
        s.settings = dynamic_cast<PlayerSettings*>(ProduceObject(PlayerSettings::kClassId, 0, 40, kCreateObjectDefault));
        // Puts in the manager table the same object whose gpuSkinning flag SkinFrames changes.
        SetManagerInTable(kPlayerSettings, s.settings);

        Mesh* mesh = dynamic_cast<Mesh*>(ProduceObject(Mesh::kClassId, 0, 40, kCreateObjectDefault));
        std::vector<Vector3f> points, normals;
        std::vector<Vector4f> tangents;
        std::vector<BoneInfluence> skin(kSkinVertices);
        for (int v = 0; v < kSkinVertices; ++v)
        {
            // The vertices wind around the y axis at radius 1 while rising from 0 to almost 2,
            // about 628 to a turn. The normal points outward and the tangent is perpendicular to
            // it.
            const float a = 0.01f * float(v);
            points.push_back(Vector3f(std::cos(a), float(v) / float(kSkinVertices) * 2.0f, std::sin(a)));
            normals.push_back(Vector3f(std::cos(a), 0, std::sin(a)));
            tangents.push_back(Vector4f(-std::sin(a), 0, std::cos(a), 1));
            skin[size_t(v)].boneIndex[0] = 0;
            skin[size_t(v)].boneIndex[1] = 1;
            skin[size_t(v)].weight[1] = float(v) / float(kSkinVertices);
            // Needs weight[1] from the line above, so that the pair sums to 1. Vertex 2,500 gets
            // 0.75 for bone 0 and 0.25 for bone 1.
            skin[size_t(v)].weight[0] = 1.0f - skin[size_t(v)].weight[1];
        }
        std::vector<uint16_t> indices;
        // Separate triangles of three consecutive vertices. The last one starts at 9,996, so there
        // are 3,333 triangles and vertex 9,999 is in none. The bound of 60,000 keeps the indices
        // within 16 bits if kSkinVertices grows.
        for (int v = 0; v + 2 < 60000 && v + 2 < kSkinVertices; v += 3)
            for (int k : {v, v + 1, v + 2})
                indices.push_back(uint16_t(k));
        mesh->SetVertices(points.data(), points.size());
        mesh->SetNormals(normals.data(), normals.size());
        mesh->SetTangents(tangents.data(), tangents.size());
        mesh->SetIndices(indices.data(), int(indices.size()), kTopologyTriangles);
        mesh->SetSkin(skin);
        mesh->GetBindPose().assign(2, Matrix4x4f());
        // Undoes the rest position of the upper bone, which is placed at y = 1 below. While that
        // bone is unrotated the two cancel, and its rotation turns the mesh about the middle of
        // its height.
        mesh->GetBindPose()[1].SetTranslate(Vector3f(0, -1, 0));

        GameObject* holder = CreateGameObject("Skinned", "SkinnedMeshRenderer", nullptr);
        s.renderer = dynamic_cast<SkinnedMeshRenderer*>(holder->FindComponentExact(SkinnedMeshRenderer::kClassId));
        s.renderer->SetSharedMesh(mesh->GetInstanceID());
        s.renderer->SetQuality(2);
        GameObject* lower = CreateGameObject("Lower", "Transform", nullptr);
        GameObject* upper = CreateGameObject("Upper", "Transform", nullptr);
        s.upper = dynamic_cast<Transform*>(upper->GetTransform());
        s.upper->SetLocalPosition(Vector3f(0, 1, 0));
        // The order is part of the data: lower is bone 0 and upper is bone 1, matching the indices
        // in the skin and the order of the bind poses.
        s.renderer->SetBones({lower->GetTransform()->GetInstanceID(), s.upper->GetInstanceID()});
        s.renderer->BecameVisible();
        s.ready = true;
        return s;
    }();
    return scene;
}

void SkinFrames(benchmark::State& state, bool gpu)
{
    SkinScene& scene = GetSkinScene();
    if (!scene.ready)
    {
        state.SkipWithError("no OpenGL ES 3 device on Mesa");
        return;
    }
    // Set on every call, because the settings object is shared and still holds the choice of the
    // previous benchmark.
    scene.settings->gpuSkinning = gpu;
    GfxDevice& device = GetGfxDevice();
    uint8_t pixel[4];
    float angle = 0.0f;
    for (auto _ : state)
    {
        angle += 1.0f;
        // Steps the bend by one degree from 0 to 59 and then starts again, so each frame has a
        // different pose from the one before.
        scene.upper->SetLocalEulerAngles(Vector3f(0, 0, std::fmod(angle, 60.0f)));
        scene.renderer->BecameVisible();
        SkinnedMeshRenderer::UpdateAll(true, nullptr);
        // The colour read does not matter, as nothing is drawn in the loop. The read is there so
        // that the frame's time includes the skinning itself.
        device.CaptureScreenshot(1, 1, 1, 1, pixel);
        benchmark::DoNotOptimize(pixel);
    }
    // One item is one skinned vertex, so the rate reads as vertices per second.
    state.SetItemsProcessed(state.iterations() * kSkinVertices);
}

void BM_SkinPassGpu(benchmark::State& state) { SkinFrames(state, true); }
void BM_SkinPassCpu(benchmark::State& state) { SkinFrames(state, false); }
} // namespace

// Wall time, since the work runs in jobs or in the driver's threads as well as on the calling
// thread.
BENCHMARK(BM_SkinPassGpu)->UseRealTime();
BENCHMARK(BM_SkinPassCpu)->UseRealTime();

// Defines main for the program, so no other source linked with this one may define it too.
BENCHMARK_MAIN();
