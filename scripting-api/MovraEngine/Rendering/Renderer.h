#pragma once
// MovraEngine.Renderer, SkinnedMeshRenderer and LineRenderer, and the value type Particle
// of the older particle emitter. Every member ends in an internal call.
#include <cstdint>

#include "Runtime/Objects/Component.h"
#include "platform/tressel/CoreLibrary.h"
#include "scripting-api/MovraEngine/Maths/Bounds.h"
#include "scripting-api/MovraEngine/Maths/Color.h"
#include "scripting-api/MovraEngine/Maths/Matrix4x4.h"
#include "scripting-api/MovraEngine/Maths/Vector.h"
#include "scripting-api/MovraEngine/Scripting/GameObject.h"

namespace MovraEngine
{
struct Material;
struct Mesh;

struct Renderer : Component
{
    // Used by the static batching combiner.
    void set_staticBatchRootTransform(Transform* root);
    int32_t get_staticBatchIndex();
    void SetSubsetIndex(int32_t index, int32_t subsetIndex);
    bool get_isPartOfStaticBatch();
    Matrix4x4 get_worldToLocalMatrix();
    Matrix4x4 get_localToWorldMatrix();
    bool get_enabled();
    void set_enabled(bool value);
    bool get_castShadows();
    void set_castShadows(bool value);
    bool get_receiveShadows();
    void set_receiveShadows(bool value);
    // The renderer's own instance of its first material (made natively on first read).
    Material* get_material();
    void set_material(Material* value);
    Material* get_sharedMaterial();
    void set_sharedMaterial(Material* value);
    tressel::ArrayOf<Material*>* get_sharedMaterials();
    void set_sharedMaterials(tressel::ArrayOf<Material*>* value);
    tressel::ArrayOf<Material*>* get_materials();
    void set_materials(tressel::ArrayOf<Material*>* value);
    Bounds get_bounds();
    int32_t get_lightmapIndex();
    void set_lightmapIndex(int32_t value);
    Vector4 get_lightmapTilingOffset();
    void set_lightmapTilingOffset(Vector4 value);
    bool get_isVisible();
    bool get_useLightProbes();
    void set_useLightProbes(bool value);
    Transform* get_lightProbeAnchor();
    void set_lightProbeAnchor(Transform* value);
    tressel::String* get_sortingLayerName();
    void set_sortingLayerName(tressel::String* value);
    int32_t get_sortingLayerID();
    void set_sortingLayerID(int32_t value);
    int32_t get_sortingOrder();
    void set_sortingOrder(int32_t value);

    static void INTERNAL_get_worldToLocalMatrix(Renderer* self, Matrix4x4& value);
    static void INTERNAL_get_localToWorldMatrix(Renderer* self, Matrix4x4& value);
    static void INTERNAL_get_bounds(Renderer* self, Bounds& value);
    static void INTERNAL_get_lightmapTilingOffset(Renderer* self, Vector4& value);
    static void INTERNAL_set_lightmapTilingOffset(Renderer* self, Vector4& value);
};

enum class SkinQuality : int32_t
{
    Auto = 0,
    Bone1 = 1,
    Bone2 = 2,
    Bone4 = 4,
};

struct SkinnedMeshRenderer : Renderer
{
    tressel::ArrayOf<Transform*>* get_bones();
    void set_bones(tressel::ArrayOf<Transform*>* value);
    SkinQuality get_quality();
    void set_quality(SkinQuality value);
    Mesh* get_sharedMesh();
    void set_sharedMesh(Mesh* value);
    bool get_updateWhenOffscreen();
    void set_updateWhenOffscreen(bool value);
    Bounds get_localBounds();
    void set_localBounds(Bounds value);
    void BakeMesh(Mesh* mesh);
    float GetBlendShapeWeight(int32_t index);
    void SetBlendShapeWeight(int32_t index, float value);

    static void INTERNAL_get_localBounds(SkinnedMeshRenderer* self, Bounds& value);
    static void INTERNAL_set_localBounds(SkinnedMeshRenderer* self, Bounds& value);
};

struct LineRenderer : Renderer
{
    void SetWidth(float start, float end);
    void SetColors(Color start, Color end);
    void SetVertexCount(int32_t count);
    void SetPosition(int32_t index, Vector3 position);
    bool get_useWorldSpace();
    void set_useWorldSpace(bool value);

    static void INTERNAL_CALL_SetWidth(LineRenderer* self, float start, float end);
    static void INTERNAL_CALL_SetColors(LineRenderer* self, Color& start, Color& end);
    static void INTERNAL_CALL_SetVertexCount(LineRenderer* self, int32_t count);
    static void INTERNAL_CALL_SetPosition(LineRenderer* self, int32_t index, Vector3& position);
};

// One particle of the older emitter; nothing reads it, the emitter interface names it.
struct Particle
{
    Vector3 m_Position;
    Vector3 m_Velocity;
    float m_Size = 0.0f;
    float m_Rotation = 0.0f;
    float m_AngularVelocity = 0.0f;
    float m_Energy = 0.0f;
    float m_StartEnergy = 0.0f;
    Color m_Color;

    Vector3 get_position() { return m_Position; }
    void set_position(Vector3 value) { m_Position = value; }
    Vector3 get_velocity() { return m_Velocity; }
    void set_velocity(Vector3 value) { m_Velocity = value; }
    float get_size() { return m_Size; }
    void set_size(float value) { m_Size = value; }
    float get_rotation() { return m_Rotation; }
    void set_rotation(float value) { m_Rotation = value; }
    float get_angularVelocity() { return m_AngularVelocity; }
    void set_angularVelocity(float value) { m_AngularVelocity = value; }
    float get_energy() { return m_Energy; }
    void set_energy(float value) { m_Energy = value; }
    float get_startEnergy() { return m_StartEnergy; }
    void set_startEnergy(float value) { m_StartEnergy = value; }
    Color get_color() { return m_Color; }
    void set_color(Color value) { m_Color = value; }
};
} // namespace MovraEngine
