#pragma once
// One batch of widget quads drawn as one engine mesh with one dynamic material, on a game
// object of its own. Panels take draw calls from a class-wide pool (Create), fill the
// vertex lists and build the mesh (UpdateGeometry); the material side picks the shader
// (clipped variants, the Lua fallback for unsupported shaders) and writes the clip
// properties before each render.
#include <cstdint>
#include <string>

#include "game/ui-toolkit/GrowList.h"
#include "scripting-api/MovraEngine/Maths/Color.h"
#include "scripting-api/MovraEngine/Maths/Vector.h"
#include "scripting-api/MovraEngine/Rendering/Material.h"
#include "scripting-api/MovraEngine/Rendering/Mesh.h"
#include "scripting-api/MovraEngine/Rendering/Renderer.h"
#include "scripting-api/MovraEngine/Rendering/Texture.h"
#include "scripting-api/MovraEngine/Scripting/Behaviour.h"
#include "scripting-api/MovraEngine/Scripting/Transform.h"

namespace XUI
{
struct UIPanel;
struct PanelRendererGroup;

struct UIDrawCall : MovraEngine::MovraBehaviour
{
    int32_t depthStart;
    int32_t depthEnd;
    UIPanel* manager;
    UIPanel* panel;
    bool alwaysOnScreen;
    GrowList<MovraEngine::Vector3>* verts;
    GrowList<MovraEngine::Vector3>* norms;
    GrowList<MovraEngine::Vector4>* tans;
    GrowList<MovraEngine::Vector2>* uvs;
    GrowList<MovraEngine::Color32>* cols;
    MovraEngine::Material* baseMaterial;
    MovraEngine::Texture* mainTexture;
    MovraEngine::Shader* shader;
    int32_t clipCount;
    MovraEngine::Transform* cachedTransform;
    MovraEngine::Mesh* mesh;
    MovraEngine::MeshFilter* meshFilter;
    MovraEngine::Renderer* meshRenderer;
    MovraEngine::Material* dynamicMaterial;
    tressel::ArrayOf<int32_t>* indices;
    bool rebuildMaterial;
    bool legacyShader;
    int32_t renderQueue;
    int32_t triangles;
    bool isDirty;
    PanelRendererGroup* rendererGroup;

    static GrowList<UIDrawCall*>* activeList;
    static GrowList<UIDrawCall*>* inactiveList;
    // Quad index arrays shared by all draw calls, oldest first.
    static GrowList<tressel::ArrayOf<int32_t>*>* indexCache;

    // Vertex counts from this one up are refused (the mesh takes 16-bit indices).
    static constexpr int32_t kMaxVertices = 65000;
    static constexpr int32_t kIndexCacheSize = 11;

    void Ctor();

    int32_t get_renderQueue() { return renderQueue; }
    void set_renderQueue(int32_t value);
    int32_t get_sortingOrder();
    void set_sortingOrder(int32_t value);
    int32_t get_finalRenderQueue();
    MovraEngine::Transform* get_cachedTransform();
    MovraEngine::Material* get_baseMaterial() { return baseMaterial; }
    void set_baseMaterial(MovraEngine::Material* value);
    MovraEngine::Texture* get_mainTexture() { return mainTexture; }
    void set_mainTexture(MovraEngine::Texture* value);
    MovraEngine::Shader* get_shader() { return shader; }
    void set_shader(MovraEngine::Shader* value);
    MovraEngine::Material* get_dynamicMaterial() { return dynamicMaterial; }
    int32_t get_triangles();
    bool get_isClipped() { return clipCount != 0; }
    int32_t get_clipCount() { return clipCount; }
    bool get_legacyShader() { return legacyShader; }
    MovraEngine::Mesh* get_mesh() { return mesh; }

    static GrowList<UIDrawCall*>* get_activeList();
    static GrowList<UIDrawCall*>* get_inactiveList();
    // The obsolete name of the active list.
    static GrowList<UIDrawCall*>* get_list() { return get_activeList(); }

    static UIDrawCall* Create(tressel::String* name, UIPanel* panel, MovraEngine::Material* material,
                              MovraEngine::Texture* texture, MovraEngine::Shader* shader);
    static UIDrawCall* Create(UIPanel* panel, MovraEngine::Material* material, MovraEngine::Texture* texture,
                              MovraEngine::Shader* shader)
    {
        return Create(nullptr, panel, material, texture, shader);
    }
    static UIDrawCall* Create(tressel::String* name);
    static void Destroy(UIDrawCall* drawCall);
    static void ClearAll();
    static void ReleaseAll();
    static void ReleaseInactive(int32_t keep);
    static int32_t Count(UIPanel* panel);
    static tressel::ArrayOf<int32_t>* GetQuadIndexBuffer(int32_t vertexCount, int32_t indexCount);

    void UpdateGeometry();
    void UpdateMaterials();
    MovraEngine::Material* RebuildMaterial();
    void CreateMaterial();
    void SetClipping(int32_t level, float x, float y, float z, float w, float sx, float sy, float angle);

    void OnEnable();
    void OnDisable();
    void OnDestroy();
    void OnWillRenderObject();

    // Loads an asset by name for the shader fallback, through the game's asset loader; tests
    // replace it.
    using AssetLoadFunction = MovraEngine::Object* (*)(const std::string& name);
    static AssetLoadFunction loadAsset;
};

// Fixed texts of the draw calls; the shader assets of the data and the Lua scripts
// agree with them.
inline constexpr const char* kUIDefaultShader = "XUI/Unlit Transparent Colored";
inline constexpr const char* kUIShaderSubstituteOld = "GUI/Text Shader";
inline constexpr const char* kUIShaderSubstituteNew = "XUI/Text";
inline constexpr const char* kUIHiddenPrefix = "Hidden/";
inline constexpr const char* kUILegacySuffix = " (SoftClip)";
inline constexpr const char* kUIClipSeparator = " ";
inline constexpr const char* kUIShaderFallbackFunction = "XUIShaderFallback";
inline constexpr const char* kUIDefaultMeshName = "XUI Draw Call";
inline constexpr const char* kUIClipRangeNames[4] = {"_ClipRange0", "_ClipRange1", "_ClipRange2", "_ClipRange3"};
inline constexpr const char* kUIClipArgsNames[4] = {"_ClipArgs0", "_ClipArgs1", "_ClipArgs2", "_ClipArgs3"};
inline constexpr const char* kUILegacySharpnessName = "_ClipSharpness";
inline constexpr const char* kUIBadGeometryError = "XUI draw call: vertex lists do not form whole quads: ";
inline constexpr const char* kUITooManyVerticesError = "XUI draw call: too many vertices for one mesh: ";
inline constexpr const char* kUINoClipShaderError1 = ": no clipped shader variant for ";
inline constexpr const char* kUINoClipShaderError2 = " clip level(s)";
inline constexpr const char* kUIFallbackNoShaderWarning = "XUI shader fallback gave no shader: ";
inline constexpr const char* kUIFallbackUnsupportedWarning = "XUI shader fallback gave an unsupported shader: ";
inline constexpr const char* kUIFallbackSeparator = " | ";
inline constexpr const char* kUIClipRotationWarning =
    "XUI panel clipping only follows rotation about the z axis; rotate the panels about z only";

namespace detail
{
void LinkUIDrawCall();
}
} // namespace XUI
