// Table-driven internal-call bodies of the rendering-interface tests: engine objects are
// managed handles without a native half ("alive" while their cached pointer is set), and
// the bodies record what the managed side passed and answer from the tables here.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "scripting-api/MovraEngine/Maths/Color.h"
#include "scripting-api/MovraEngine/Maths/Matrix4x4.h"
#include "scripting-api/MovraEngine/Rendering/GraphicsSettings.h"
#include "scripting-api/MovraEngine/Rendering/Material.h"
#include "scripting-api/MovraEngine/Rendering/Mesh.h"
#include "scripting-api/MovraEngine/Rendering/ParticleSystem.h"
#include "scripting-api/MovraEngine/Rendering/Renderer.h"
#include "scripting-api/MovraEngine/Rendering/Texture.h"
#include "scripting-api/MovraEngine/Scripting/Transform.h"

namespace RenderingFakes
{
// A live handle of class T (kept alive for the process), or a dead one.
template <class T>
T* MakeHandle(bool alive = true);
MovraEngine::Object* MakeHandleOf(tressel::Class* klass, bool alive);
void Kill(MovraEngine::Object* object);

struct BlockCall
{
    int32_t x, y, width, height, miplevel;
};

struct SceneObject
{
    MovraEngine::GameObject* gameObject = nullptr;
    MovraEngine::Transform* transform = nullptr;
    MovraEngine::MeshFilter* filter = nullptr;
    MovraEngine::Renderer* renderer = nullptr;
};

struct MeshRecord
{
    int32_t vertexCount = 0;
    int32_t subMeshCount = 1;
    bool canAccess = true;
};

struct RendererRecord
{
    bool enabled = true;
    int32_t staticBatchIndex = 0;
    int32_t lightmapIndex = -1;
    std::vector<MovraEngine::Material*> materials;
    int32_t enableToggles = 0;
    std::vector<std::pair<int32_t, int32_t>> subsets;
    MovraEngine::Transform* batchRoot = nullptr;
};

struct CombinedBatch
{
    std::string name;
    std::vector<MovraEngine::MeshSubsetCombineUtility::MeshInstance> meshes;
    std::vector<MovraEngine::MeshSubsetCombineUtility::SubMeshInstance> subsets;
    MovraEngine::Mesh* mesh = nullptr;
};

struct State
{
    // Shader properties.
    std::map<std::string, int32_t> propertyIDs;
    int32_t propertyToIDCalls = 0;
    std::map<std::pair<const void*, int32_t>, float> floats;
    std::map<std::pair<const void*, int32_t>, MovraEngine::Color> colors;
    std::vector<std::pair<int32_t, float>> globalFloats;
    std::vector<MovraEngine::Matrix4x4> matrices;
    std::vector<std::string> tagDefaults;

    // Textures: sizes by handle and the block calls.
    std::map<const void*, std::pair<int32_t, int32_t>> textureSizes;
    std::vector<BlockCall> getPixels;
    std::vector<BlockCall> setPixels;
    std::vector<std::vector<int32_t>> temporaries;
    std::vector<std::string> textureCalls;
    int32_t activeColorSpace = 0;
    std::vector<bool> sRGBFlags;

    // Settings, compute buffers and gradients.
    // Overload defaults: each call's arguments as text, "<member> <arguments>".
    std::vector<std::string> defaults;

    std::vector<std::pair<int32_t, bool>> qualityLevels;
    std::vector<std::pair<std::string, bool>> levelSteps;
    std::vector<bool> blitTargets;
    int32_t destroyedBuffers = 0;
    int32_t gradientCleanups = 0;

    // The scene of the combiner tests.
    std::vector<SceneObject> scene;
    std::map<const void*, MeshRecord> meshes;
    std::map<const void*, MovraEngine::Mesh*> sharedMeshes;
    std::map<const void*, RendererRecord> renderers;
    std::vector<CombinedBatch> batches;
    std::vector<std::string> warnings;

    // Particle hierarchies: children of transforms, owners and particle systems.
    std::map<const void*, std::vector<MovraEngine::Transform*>> children;
    std::map<const void*, MovraEngine::GameObject*> owners;
    std::map<const void*, MovraEngine::Transform*> transforms;
    std::map<const void*, MovraEngine::ParticleSystem*> systems;
    std::vector<std::pair<std::string, const void*>> particleCalls;
};

State& Fakes();
void ResetFakes();

// A scene object with a mesh filter holding a new mesh of that many vertices and a
// renderer with one material per entry of `materials`.
// A game object with a transform under `parent` (none for null), with a particle system
// when asked; answers the transform.
MovraEngine::Transform* AddParticleObject(MovraEngine::Transform* parent, bool withSystem,
                                          MovraEngine::ParticleSystem** system = nullptr);

SceneObject& AddMeshObject(int32_t vertexCount, std::vector<MovraEngine::Material*> materials, int32_t subMeshes = 1);
} // namespace RenderingFakes
