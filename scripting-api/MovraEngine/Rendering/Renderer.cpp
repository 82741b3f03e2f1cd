#include "scripting-api/MovraEngine/Rendering/Renderer.h"

#include "Runtime/Objects/ClassRegistry.h"
#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/Rendering/Material.h"
#include "scripting-api/MovraEngine/Rendering/Mesh.h"
#include "scripting-api/MovraEngine/Rendering/RenderingCall.h"
#include "scripting-api/MovraEngine/Scripting/Transform.h"

namespace MovraEngine
{
using tressel::ArrayOf;
using tressel::ClassBuilder;
using tressel::ClassDef;
using tressel::String;

namespace
{
#define RENDERER_CALL(name) "MovraEngine.Renderer::" name
#define SKINNED_CALL(name) "MovraEngine.SkinnedMeshRenderer::" name
#define LINE_CALL(name) "MovraEngine.LineRenderer::" name

// The get and set pair of a property: "get_<name>()" and "set_<name>(<type>)".
template <class Self, CallName Getter, CallName Setter, class Value>
struct Property
{
    static Value Get(Self* self) { return InternalCall<Getter, Value(Self*)>(self); }
    static void Set(Self* self, Value value) { InternalCall<Setter, void(Self*, Value)>(self, value); }
};

template <CallName Getter, CallName Setter>
using RendererBool = Property<Renderer, Getter, Setter, bool>;
template <CallName Getter, CallName Setter>
using RendererInt = Property<Renderer, Getter, Setter, int32_t>;

ClassDef<Renderer, Component> s_Renderer(kEngineImageName, "MovraEngine", "Renderer", [](ClassBuilder<Renderer>& c) {
    c.Method<&Renderer::set_staticBatchRootTransform>("set_staticBatchRootTransform", kPrivateMethod);
    c.Method<&Renderer::get_staticBatchIndex>("get_staticBatchIndex", kPrivateMethod);
    c.Method<&Renderer::SetSubsetIndex>("SetSubsetIndex", kPrivateMethod);
    c.Method<&Renderer::get_isPartOfStaticBatch>("get_isPartOfStaticBatch");
    c.Method<&Renderer::get_worldToLocalMatrix>("get_worldToLocalMatrix");
    c.Method<&Renderer::get_localToWorldMatrix>("get_localToWorldMatrix");
    c.Method<static_cast<bool (Renderer::*)()>(&Renderer::get_enabled)>("get_enabled");
    c.Method<static_cast<void (Renderer::*)(bool)>(&Renderer::set_enabled)>("set_enabled");
    c.Method<&Renderer::get_castShadows>("get_castShadows");
    c.Method<&Renderer::set_castShadows>("set_castShadows");
    c.Method<&Renderer::get_receiveShadows>("get_receiveShadows");
    c.Method<&Renderer::set_receiveShadows>("set_receiveShadows");
    c.Method<&Renderer::get_material>("get_material");
    c.Method<&Renderer::set_material>("set_material");
    c.Method<&Renderer::get_sharedMaterial>("get_sharedMaterial");
    c.Method<&Renderer::set_sharedMaterial>("set_sharedMaterial");
    c.Method<&Renderer::get_sharedMaterials>("get_sharedMaterials");
    c.Method<&Renderer::set_sharedMaterials>("set_sharedMaterials");
    c.Method<&Renderer::get_materials>("get_materials");
    c.Method<&Renderer::set_materials>("set_materials");
    c.Method<&Renderer::get_bounds>("get_bounds");
    c.Method<&Renderer::get_lightmapIndex>("get_lightmapIndex");
    c.Method<&Renderer::set_lightmapIndex>("set_lightmapIndex");
    c.Method<&Renderer::get_lightmapTilingOffset>("get_lightmapTilingOffset");
    c.Method<&Renderer::set_lightmapTilingOffset>("set_lightmapTilingOffset");
    c.Method<&Renderer::get_isVisible>("get_isVisible");
    c.Method<&Renderer::get_useLightProbes>("get_useLightProbes");
    c.Method<&Renderer::set_useLightProbes>("set_useLightProbes");
    c.Method<&Renderer::get_lightProbeAnchor>("get_lightProbeAnchor");
    c.Method<&Renderer::set_lightProbeAnchor>("set_lightProbeAnchor");
    c.Method<&Renderer::get_sortingLayerName>("get_sortingLayerName");
    c.Method<&Renderer::set_sortingLayerName>("set_sortingLayerName");
    c.Method<&Renderer::get_sortingLayerID>("get_sortingLayerID");
    c.Method<&Renderer::set_sortingLayerID>("set_sortingLayerID");
    c.Method<&Renderer::get_sortingOrder>("get_sortingOrder");
    c.Method<&Renderer::set_sortingOrder>("set_sortingOrder");
    c.Method<&Renderer::INTERNAL_get_worldToLocalMatrix>("INTERNAL_get_worldToLocalMatrix", kPrivateMethod);
    c.Method<&Renderer::INTERNAL_get_localToWorldMatrix>("INTERNAL_get_localToWorldMatrix", kPrivateMethod);
    c.Method<&Renderer::INTERNAL_get_bounds>("INTERNAL_get_bounds", kPrivateMethod);
    c.Method<&Renderer::INTERNAL_get_lightmapTilingOffset>("INTERNAL_get_lightmapTilingOffset", kPrivateMethod);
    c.Method<&Renderer::INTERNAL_set_lightmapTilingOffset>("INTERNAL_set_lightmapTilingOffset", kPrivateMethod);
});

ClassDef<SkinQuality> s_SkinQuality(kEngineImageName, "MovraEngine", "SkinQuality");

ClassDef<SkinnedMeshRenderer, Renderer> s_SkinnedMeshRenderer(
    kEngineImageName, "MovraEngine", "SkinnedMeshRenderer", [](ClassBuilder<SkinnedMeshRenderer>& c) {
        c.Method<&SkinnedMeshRenderer::get_bones>("get_bones");
        c.Method<&SkinnedMeshRenderer::set_bones>("set_bones");
        c.Method<&SkinnedMeshRenderer::get_quality>("get_quality");
        c.Method<&SkinnedMeshRenderer::set_quality>("set_quality");
        c.Method<&SkinnedMeshRenderer::get_sharedMesh>("get_sharedMesh");
        c.Method<&SkinnedMeshRenderer::set_sharedMesh>("set_sharedMesh");
        c.Method<&SkinnedMeshRenderer::get_updateWhenOffscreen>("get_updateWhenOffscreen");
        c.Method<&SkinnedMeshRenderer::set_updateWhenOffscreen>("set_updateWhenOffscreen");
        c.Method<&SkinnedMeshRenderer::get_localBounds>("get_localBounds");
        c.Method<&SkinnedMeshRenderer::set_localBounds>("set_localBounds");
        c.Method<&SkinnedMeshRenderer::BakeMesh>("BakeMesh");
        c.Method<&SkinnedMeshRenderer::GetBlendShapeWeight>("GetBlendShapeWeight");
        c.Method<&SkinnedMeshRenderer::SetBlendShapeWeight>("SetBlendShapeWeight");
        c.Method<&SkinnedMeshRenderer::INTERNAL_get_localBounds>("INTERNAL_get_localBounds", kPrivateMethod);
        c.Method<&SkinnedMeshRenderer::INTERNAL_set_localBounds>("INTERNAL_set_localBounds", kPrivateMethod);
    });

ClassDef<LineRenderer, Renderer> s_LineRenderer(kEngineImageName, "MovraEngine", "LineRenderer",
                                                 [](ClassBuilder<LineRenderer>& c) {
    c.Method<&LineRenderer::SetWidth>("SetWidth");
    c.Method<&LineRenderer::SetColors>("SetColors");
    c.Method<&LineRenderer::SetVertexCount>("SetVertexCount");
    c.Method<&LineRenderer::SetPosition>("SetPosition");
    c.Method<&LineRenderer::get_useWorldSpace>("get_useWorldSpace");
    c.Method<&LineRenderer::set_useWorldSpace>("set_useWorldSpace");
    c.Method<&LineRenderer::INTERNAL_CALL_SetWidth>("INTERNAL_CALL_SetWidth", kPrivateMethod);
    c.Method<&LineRenderer::INTERNAL_CALL_SetColors>("INTERNAL_CALL_SetColors", kPrivateMethod);
    c.Method<&LineRenderer::INTERNAL_CALL_SetVertexCount>("INTERNAL_CALL_SetVertexCount", kPrivateMethod);
    c.Method<&LineRenderer::INTERNAL_CALL_SetPosition>("INTERNAL_CALL_SetPosition", kPrivateMethod);
});

ClassDef<Particle> s_Particle(kEngineImageName, "MovraEngine", "Particle", [](ClassBuilder<Particle>& c) {
    c.Field("m_Position", &Particle::m_Position, tressel::kFieldPrivate);
    c.Field("m_Velocity", &Particle::m_Velocity, tressel::kFieldPrivate);
    c.Field("m_Size", &Particle::m_Size, tressel::kFieldPrivate);
    c.Field("m_Rotation", &Particle::m_Rotation, tressel::kFieldPrivate);
    c.Field("m_AngularVelocity", &Particle::m_AngularVelocity, tressel::kFieldPrivate);
    c.Field("m_Energy", &Particle::m_Energy, tressel::kFieldPrivate);
    c.Field("m_StartEnergy", &Particle::m_StartEnergy, tressel::kFieldPrivate);
    c.Field("m_Color", &Particle::m_Color, tressel::kFieldPrivate);
    c.Method<&Particle::get_position>("get_position");
    c.Method<&Particle::set_position>("set_position");
    c.Method<&Particle::get_velocity>("get_velocity");
    c.Method<&Particle::set_velocity>("set_velocity");
    c.Method<&Particle::get_size>("get_size");
    c.Method<&Particle::set_size>("set_size");
    c.Method<&Particle::get_rotation>("get_rotation");
    c.Method<&Particle::set_rotation>("set_rotation");
    c.Method<&Particle::get_angularVelocity>("get_angularVelocity");
    c.Method<&Particle::set_angularVelocity>("set_angularVelocity");
    c.Method<&Particle::get_energy>("get_energy");
    c.Method<&Particle::set_energy>("set_energy");
    c.Method<&Particle::get_startEnergy>("get_startEnergy");
    c.Method<&Particle::set_startEnergy>("set_startEnergy");
    c.Method<&Particle::get_color>("get_color");
    c.Method<&Particle::set_color>("set_color");
}, tressel::kTypePublic | tressel::kTypeSequentialLayout | tressel::kTypeSealed);

using CastShadows = RendererBool<RENDERER_CALL("get_castShadows()"), RENDERER_CALL("set_castShadows(System.Boolean)")>;
using ReceiveShadows =
    RendererBool<RENDERER_CALL("get_receiveShadows()"), RENDERER_CALL("set_receiveShadows(System.Boolean)")>;
using UseLightProbes =
    RendererBool<RENDERER_CALL("get_useLightProbes()"), RENDERER_CALL("set_useLightProbes(System.Boolean)")>;
using LightmapIndex = RendererInt<RENDERER_CALL("get_lightmapIndex()"), RENDERER_CALL("set_lightmapIndex(System.Int32)")>;
using SortingLayerID =
    RendererInt<RENDERER_CALL("get_sortingLayerID()"), RENDERER_CALL("set_sortingLayerID(System.Int32)")>;
using SortingOrder = RendererInt<RENDERER_CALL("get_sortingOrder()"), RENDERER_CALL("set_sortingOrder(System.Int32)")>;
using Enabled = RendererBool<RENDERER_CALL("get_enabled()"), RENDERER_CALL("set_enabled(System.Boolean)")>;
using MaterialArray = ArrayOf<Material*>;
} // namespace

// --- Renderer ---

void Renderer::set_staticBatchRootTransform(Transform* root)
{
    InternalCall<RENDERER_CALL("set_staticBatchRootTransform(MovraEngine.Transform)"), void(Renderer*, Transform*)>(
        this, root);
}
int32_t Renderer::get_staticBatchIndex()
{
    return InternalCall<RENDERER_CALL("get_staticBatchIndex()"), int32_t(Renderer*)>(this);
}
void Renderer::SetSubsetIndex(int32_t index, int32_t subsetIndex)
{
    InternalCall<RENDERER_CALL("SetSubsetIndex(System.Int32,System.Int32)"), void(Renderer*, int32_t, int32_t)>(
        this, index, subsetIndex);
}
bool Renderer::get_isPartOfStaticBatch()
{
    return InternalCall<RENDERER_CALL("get_isPartOfStaticBatch()"), bool(Renderer*)>(this);
}
Matrix4x4 Renderer::get_worldToLocalMatrix()
{
    Matrix4x4 value;
    INTERNAL_get_worldToLocalMatrix(this, value);
    return value;
}
Matrix4x4 Renderer::get_localToWorldMatrix()
{
    Matrix4x4 value;
    INTERNAL_get_localToWorldMatrix(this, value);
    return value;
}
void Renderer::INTERNAL_get_worldToLocalMatrix(Renderer* self, Matrix4x4& value)
{
    InternalCall<RENDERER_CALL("INTERNAL_get_worldToLocalMatrix(MovraEngine.Matrix4x4&)"), void(Renderer*, Matrix4x4*)>(
        self, &value);
}
void Renderer::INTERNAL_get_localToWorldMatrix(Renderer* self, Matrix4x4& value)
{
    InternalCall<RENDERER_CALL("INTERNAL_get_localToWorldMatrix(MovraEngine.Matrix4x4&)"), void(Renderer*, Matrix4x4*)>(
        self, &value);
}
bool Renderer::get_enabled() { return Enabled::Get(this); }
void Renderer::set_enabled(bool value) { Enabled::Set(this, value); }
bool Renderer::get_castShadows() { return CastShadows::Get(this); }
void Renderer::set_castShadows(bool value) { CastShadows::Set(this, value); }
bool Renderer::get_receiveShadows() { return ReceiveShadows::Get(this); }
void Renderer::set_receiveShadows(bool value) { ReceiveShadows::Set(this, value); }
Material* Renderer::get_material()
{
    return InternalCall<RENDERER_CALL("get_material()"), Material*(Renderer*)>(this);
}
void Renderer::set_material(Material* value)
{
    InternalCall<RENDERER_CALL("set_material(MovraEngine.Material)"), void(Renderer*, Material*)>(this, value);
}
Material* Renderer::get_sharedMaterial()
{
    return InternalCall<RENDERER_CALL("get_sharedMaterial()"), Material*(Renderer*)>(this);
}
void Renderer::set_sharedMaterial(Material* value)
{
    InternalCall<RENDERER_CALL("set_sharedMaterial(MovraEngine.Material)"), void(Renderer*, Material*)>(this, value);
}
MaterialArray* Renderer::get_sharedMaterials()
{
    return InternalCall<RENDERER_CALL("get_sharedMaterials()"), MaterialArray*(Renderer*)>(this);
}
void Renderer::set_sharedMaterials(MaterialArray* value)
{
    InternalCall<RENDERER_CALL("set_sharedMaterials(MovraEngine.Material[])"), void(Renderer*, MaterialArray*)>(
        this, value);
}
MaterialArray* Renderer::get_materials()
{
    return InternalCall<RENDERER_CALL("get_materials()"), MaterialArray*(Renderer*)>(this);
}
void Renderer::set_materials(MaterialArray* value)
{
    InternalCall<RENDERER_CALL("set_materials(MovraEngine.Material[])"), void(Renderer*, MaterialArray*)>(this,
                                                                                                          value);
}
Bounds Renderer::get_bounds()
{
    Bounds value;
    INTERNAL_get_bounds(this, value);
    return value;
}
void Renderer::INTERNAL_get_bounds(Renderer* self, Bounds& value)
{
    InternalCall<RENDERER_CALL("INTERNAL_get_bounds(MovraEngine.Bounds&)"), void(Renderer*, Bounds*)>(self, &value);
}
int32_t Renderer::get_lightmapIndex() { return LightmapIndex::Get(this); }
void Renderer::set_lightmapIndex(int32_t value) { LightmapIndex::Set(this, value); }
Vector4 Renderer::get_lightmapTilingOffset()
{
    Vector4 value;
    INTERNAL_get_lightmapTilingOffset(this, value);
    return value;
}
void Renderer::set_lightmapTilingOffset(Vector4 value) { INTERNAL_set_lightmapTilingOffset(this, value); }
void Renderer::INTERNAL_get_lightmapTilingOffset(Renderer* self, Vector4& value)
{
    InternalCall<RENDERER_CALL("INTERNAL_get_lightmapTilingOffset(MovraEngine.Vector4&)"), void(Renderer*, Vector4*)>(
        self, &value);
}
void Renderer::INTERNAL_set_lightmapTilingOffset(Renderer* self, Vector4& value)
{
    InternalCall<RENDERER_CALL("INTERNAL_set_lightmapTilingOffset(MovraEngine.Vector4&)"), void(Renderer*, Vector4*)>(
        self, &value);
}
bool Renderer::get_isVisible() { return InternalCall<RENDERER_CALL("get_isVisible()"), bool(Renderer*)>(this); }
bool Renderer::get_useLightProbes() { return UseLightProbes::Get(this); }
void Renderer::set_useLightProbes(bool value) { UseLightProbes::Set(this, value); }
Transform* Renderer::get_lightProbeAnchor()
{
    return InternalCall<RENDERER_CALL("get_lightProbeAnchor()"), Transform*(Renderer*)>(this);
}
void Renderer::set_lightProbeAnchor(Transform* value)
{
    InternalCall<RENDERER_CALL("set_lightProbeAnchor(MovraEngine.Transform)"), void(Renderer*, Transform*)>(this,
                                                                                                            value);
}
String* Renderer::get_sortingLayerName()
{
    return InternalCall<RENDERER_CALL("get_sortingLayerName()"), String*(Renderer*)>(this);
}
void Renderer::set_sortingLayerName(String* value)
{
    InternalCall<RENDERER_CALL("set_sortingLayerName(System.String)"), void(Renderer*, String*)>(this, value);
}
int32_t Renderer::get_sortingLayerID() { return SortingLayerID::Get(this); }
void Renderer::set_sortingLayerID(int32_t value) { SortingLayerID::Set(this, value); }
int32_t Renderer::get_sortingOrder() { return SortingOrder::Get(this); }
void Renderer::set_sortingOrder(int32_t value) { SortingOrder::Set(this, value); }

// --- SkinnedMeshRenderer ---

ArrayOf<Transform*>* SkinnedMeshRenderer::get_bones()
{
    return InternalCall<SKINNED_CALL("get_bones()"), ArrayOf<Transform*>*(SkinnedMeshRenderer*)>(this);
}
void SkinnedMeshRenderer::set_bones(ArrayOf<Transform*>* value)
{
    InternalCall<SKINNED_CALL("set_bones(MovraEngine.Transform[])"),
                 void(SkinnedMeshRenderer*, ArrayOf<Transform*>*)>(this, value);
}
SkinQuality SkinnedMeshRenderer::get_quality()
{
    return static_cast<SkinQuality>(
        InternalCall<SKINNED_CALL("get_quality()"), int32_t(SkinnedMeshRenderer*)>(this));
}
void SkinnedMeshRenderer::set_quality(SkinQuality value)
{
    InternalCall<SKINNED_CALL("set_quality(MovraEngine.SkinQuality)"), void(SkinnedMeshRenderer*, int32_t)>(
        this, static_cast<int32_t>(value));
}
Mesh* SkinnedMeshRenderer::get_sharedMesh()
{
    return InternalCall<SKINNED_CALL("get_sharedMesh()"), Mesh*(SkinnedMeshRenderer*)>(this);
}
void SkinnedMeshRenderer::set_sharedMesh(Mesh* value)
{
    InternalCall<SKINNED_CALL("set_sharedMesh(MovraEngine.Mesh)"), void(SkinnedMeshRenderer*, Mesh*)>(this, value);
}
bool SkinnedMeshRenderer::get_updateWhenOffscreen()
{
    return InternalCall<SKINNED_CALL("get_updateWhenOffscreen()"), bool(SkinnedMeshRenderer*)>(this);
}
void SkinnedMeshRenderer::set_updateWhenOffscreen(bool value)
{
    InternalCall<SKINNED_CALL("set_updateWhenOffscreen(System.Boolean)"), void(SkinnedMeshRenderer*, bool)>(this,
                                                                                                             value);
}
Bounds SkinnedMeshRenderer::get_localBounds()
{
    Bounds value;
    INTERNAL_get_localBounds(this, value);
    return value;
}
void SkinnedMeshRenderer::set_localBounds(Bounds value) { INTERNAL_set_localBounds(this, value); }
void SkinnedMeshRenderer::INTERNAL_get_localBounds(SkinnedMeshRenderer* self, Bounds& value)
{
    InternalCall<SKINNED_CALL("INTERNAL_get_localBounds(MovraEngine.Bounds&)"), void(SkinnedMeshRenderer*, Bounds*)>(
        self, &value);
}
void SkinnedMeshRenderer::INTERNAL_set_localBounds(SkinnedMeshRenderer* self, Bounds& value)
{
    InternalCall<SKINNED_CALL("INTERNAL_set_localBounds(MovraEngine.Bounds&)"), void(SkinnedMeshRenderer*, Bounds*)>(
        self, &value);
}
void SkinnedMeshRenderer::BakeMesh(Mesh* mesh)
{
    InternalCall<SKINNED_CALL("BakeMesh(MovraEngine.Mesh)"), void(SkinnedMeshRenderer*, Mesh*)>(this, mesh);
}
float SkinnedMeshRenderer::GetBlendShapeWeight(int32_t index)
{
    return InternalCall<SKINNED_CALL("GetBlendShapeWeight(System.Int32)"), float(SkinnedMeshRenderer*, int32_t)>(
        this, index);
}
void SkinnedMeshRenderer::SetBlendShapeWeight(int32_t index, float value)
{
    InternalCall<SKINNED_CALL("SetBlendShapeWeight(System.Int32,System.Single)"),
                 void(SkinnedMeshRenderer*, int32_t, float)>(this, index, value);
}

// --- LineRenderer ---

void LineRenderer::SetWidth(float start, float end) { INTERNAL_CALL_SetWidth(this, start, end); }
void LineRenderer::INTERNAL_CALL_SetWidth(LineRenderer* self, float start, float end)
{
    InternalCall<LINE_CALL("INTERNAL_CALL_SetWidth(MovraEngine.LineRenderer,System.Single,System.Single)"),
                 void(LineRenderer*, float, float)>(self, start, end);
}
void LineRenderer::SetColors(Color start, Color end)
{
    // Both are copies: one variable passed for both ends stays two separate values.
    INTERNAL_CALL_SetColors(this, start, end);
}
void LineRenderer::INTERNAL_CALL_SetColors(LineRenderer* self, Color& start, Color& end)
{
    InternalCall<LINE_CALL("INTERNAL_CALL_SetColors(MovraEngine.LineRenderer,MovraEngine.Color&,MovraEngine.Color&)"),
                 void(LineRenderer*, Color*, Color*)>(self, &start, &end);
}
void LineRenderer::SetVertexCount(int32_t count) { INTERNAL_CALL_SetVertexCount(this, count); }
void LineRenderer::INTERNAL_CALL_SetVertexCount(LineRenderer* self, int32_t count)
{
    InternalCall<LINE_CALL("INTERNAL_CALL_SetVertexCount(MovraEngine.LineRenderer,System.Int32)"),
                 void(LineRenderer*, int32_t)>(self, count);
}
void LineRenderer::SetPosition(int32_t index, Vector3 position) { INTERNAL_CALL_SetPosition(this, index, position); }
void LineRenderer::INTERNAL_CALL_SetPosition(LineRenderer* self, int32_t index, Vector3& position)
{
    InternalCall<LINE_CALL("INTERNAL_CALL_SetPosition(MovraEngine.LineRenderer,System.Int32,MovraEngine.Vector3&)"),
                 void(LineRenderer*, int32_t, Vector3*)>(self, index, &position);
}
bool LineRenderer::get_useWorldSpace()
{
    return InternalCall<LINE_CALL("get_useWorldSpace()"), bool(LineRenderer*)>(this);
}
void LineRenderer::set_useWorldSpace(bool value)
{
    InternalCall<LINE_CALL("set_useWorldSpace(System.Boolean)"), void(LineRenderer*, bool)>(this, value);
}

namespace detail
{
void LinkRenderer() {}
} // namespace detail
} // namespace MovraEngine
