/*
 * Redraws visible renderers that fall inside a projector's frustum, using the projector's own
 * material in place of theirs. The component registers itself with the render manager under a
 * queue key taken from that material. When rendered, it builds one set of world-to-projector
 * matrices from its transform and clip settings, then combines them with each accepted renderer's
 * world matrix and publishes the results as builtin shader parameters before drawing. The matrix
 * maths relies on the limits that CheckConsistency puts on the serialized fields.
 */
#include "Runtime/Camera/Rendering/Projector.h"

#include <cmath>

#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/BoundingVolumes.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Culling.h"
#include "Runtime/Core/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Scene/Transform.h"
#include "Runtime/Serialize/BinaryTransfer.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Prismel/RuntimeShader.h"
#include "Runtime/Shaders/Shader.h"

const char* const kProjectorMaterialTypeName = "PPtr<Material>";

IMPLEMENT_OBJECT_SERIALIZE(Projector)

namespace ProjectorUnit
{
void RegisterProjectorRecord()
{
    // The base class record has to exist before this class can name it as parent, so it is
    // registered on demand.
    if (FindClassRecord(Behaviour::kClassId) == nullptr)
        EnsureClassRegistered(Behaviour::kClassId);
    RegisterClass(Projector::kClassId, Behaviour::kClassId, Projector::GetClassStringStatic(), sizeof(Projector),
                  &ProduceObjectOf<Projector>, false);
}

void InitializeProjectorClass()
{
    // Data stored under the first spelling is matched to the field that now has the second.
    RegisterRenamedField("Projector", "m_IsOrthoGraphic", "m_Orthographic");
    RegisterRenamedField("Projector", "m_OrthoGraphicSize", "m_OrthographicSize");
}

// Magnitudes below 1e-8 would make the projection singular: 1e-8 with the value's sign.
float AwayFromZero(float value)
{
    // Zero and NaN both fail this test and the sign test below, so they come out as +1e-8; -1e-12
    // becomes -1e-8.
    if (std::fabs(value) >= 0.00000001f)
        return value;
    return value < 0.0f ? -0.00000001f : 0.00000001f;
}

Matrix4x4f Scale(const Vector3f& s)
{
    Matrix4x4f m;
    m.SetScale(s);
    return m;
}

Matrix4x4f Translate(const Vector3f& t)
{
    Matrix4x4f m;
    m.SetTranslate(t);
    return m;
}

// Products apply right to left: in a * b * w, a point goes through w first. Callers outside this
// namespace need a using-declaration, because argument lookup on Matrix4x4f doesn't search here.
Matrix4x4f operator*(const Matrix4x4f& a, const Matrix4x4f& b)
{
    Matrix4x4f out = a;
    out.Multiply(b);
    return out;
}

// A missing material, shader or runtime shader at any link gives false, so such a slot still
// receives the projection.
bool IgnoresProjectors(const BaseRenderer& renderer, int slot)
{
    const int32_t id = renderer.GetMaterialID(slot);
    const Material* material = id != 0 ? dynamic_cast<Material*>(PPtrResolve(id)) : nullptr;
    const Shader* shader = material != nullptr ? material->GetShader() : nullptr;
    const Prismel::Shader* runtime = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
    return runtime != nullptr && runtime->ignoreProjector;
}

void SetBuiltinMatrix(const char* name, const Matrix4x4f& m)
{
    int index = -1;
    // A name that FindMatrix doesn't know is skipped silently, and index is used only after a
    // successful lookup.
    if (BuiltinShaderParams::FindMatrix(name, index))
        GetGfxDevice().GetBuiltinParamValues().SetMatrixParam(index, m);
}
} // namespace ProjectorUnit

Projector::Projector(MemoryLabel label, int mode) : Behaviour(label, mode) {}

Projector::~Projector()
{
    // The manager was given a raw pointer to this object, so it must be dropped before the memory
    // goes away.
    if (m_InManager)
        GetRenderManager().RemoveCameraRenderable(this);
}

void Projector::SetDefaultValues()
{
    Behaviour::SetDefaultValues();
    m_NearClipPlane = 0.1f;
    m_FarClipPlane = 100.0f;
    m_FieldOfView = 60.0f;
    m_AspectRatio = 1.0f;
    m_Orthographic = false;
    m_OrthographicSize = 10.0f;
    // An empty mask excludes no layer, and material ID 0 means none, which makes RenderRenderable
    // return early.
    m_IgnoreLayers.m_Bits = 0;
    m_Material.instanceID = 0;
}

void Projector::CheckConsistency()
{
    Behaviour::CheckConsistency();
    if (m_Orthographic)
    {
        // Orthographic planes may be negative or reversed, so only their separation is enforced,
        // on the side where far already lies: near 5 and far 4.995 gives far 4.99, while equal
        // planes at 5 give far 5.01.
        if (std::fabs(m_FarClipPlane - m_NearClipPlane) < 0.01f)
            m_FarClipPlane = m_FarClipPlane < m_NearClipPlane ? m_NearClipPlane - 0.01f : m_NearClipPlane + 0.01f;
    }
    else
    {
        // Near is corrected first because far is measured against the result: near -1 and far 0
        // become 0.01 and 0.02.
        if (m_NearClipPlane < 0.01f)
            m_NearClipPlane = 0.01f;
        if (m_FarClipPlane < m_NearClipPlane + 0.01f)
            m_FarClipPlane = m_NearClipPlane + 0.01f;
    }
    m_FieldOfView = ProjectorUnit::AwayFromZero(m_FieldOfView);
    m_AspectRatio = ProjectorUnit::AwayFromZero(m_AspectRatio);
    m_OrthographicSize = ProjectorUnit::AwayFromZero(m_OrthographicSize);
}

int Projector::GetRenderQueueKey() const
{
    const Material* material =
        m_Material.instanceID != 0 ? dynamic_cast<Material*>(PPtrResolve(m_Material.instanceID)) : nullptr;
    if (material == nullptr)
        return 2501;
    const int queue = material->GetActualRenderQueue();
    // Only a queue of exactly 2000 is moved, to the same key used without a material; 2450 or 3000
    // pass through unchanged.
    return queue == 2000 ? 2501 : queue;
}

void Projector::AddToManager()
{
    RenderManager& manager = GetRenderManager();
    // Removing first lets this method also serve as a re-sort, without leaving a second entry
    // under the old key.
    manager.RemoveCameraRenderable(this);
    manager.AddCameraRenderable(this, GetRenderQueueKey());
    m_InManager = true;
}

void Projector::RemoveFromManager()
{
    GetRenderManager().RemoveCameraRenderable(this);
    m_InManager = false;
}

void Projector::SetMaterialID(int32_t id)
{
    m_Material.instanceID = id;
    // The queue key depends on the material, so a registered projector is added again to refresh
    // it.
    if (m_InManager)
        AddToManager();
}

Matrix4x4f Projector::CalculateProjectionMatrix() const
{
    Matrix4x4f m;
    // The orthographic size is a half-height: size 10 with aspect 2 spans -20 to 20 across and -10
    // to 10 up. Field of view matters only in the perspective branch.
    if (m_Orthographic)
        m.SetOrthoLike(-m_AspectRatio * m_OrthographicSize, m_AspectRatio * m_OrthographicSize, -m_OrthographicSize,
                       m_OrthographicSize, m_NearClipPlane, m_FarClipPlane);
    else
        m.SetPerspective(m_FieldOfView, m_AspectRatio, m_NearClipPlane, m_FarClipPlane);
    return m;
}

ProjectorRenderSettings Projector::SetupProjectorSettings(Material* material) const
{
    using ProjectorUnit::Scale;
    using ProjectorUnit::Translate;
    using ProjectorUnit::operator*;
    ProjectorRenderSettings settings;
    Matrix4x4f w;
    GameObject* gameObject = const_cast<Projector*>(this)->GetGameObjectIfResolved() != nullptr
                                 ? const_cast<Projector*>(this)->GetGameObject()
                                 : nullptr;
    // The inverse is built from position and rotation alone, so the object's scale doesn't resize
    // the projection.
    if (Transform* transform = gameObject != nullptr ? GetTransformOf(gameObject) : nullptr)
        w.SetTRInverse(transform->GetPosition(), transform->GetRotation());
    const Matrix4x4f p = CalculateProjectionMatrix();
    const Matrix4x4f z = Scale(Vector3f(1, 1, -1));
    // Halving x and y and then shifting by 0.5 maps the frustum to 0..1 after the divide by w: the
    // right edge goes from 1 to 0.5 to 1, the left from -1 to -0.5 to 0. The z flip turns the
    // projector's forward +z into the direction the projection looks along.
    settings.projectorMatrix = Translate(Vector3f(0.5f, 0.5f, 0)) * p * z * Scale(Vector3f(0.5f, 0.5f, 1)) * w;
    Matrix4x4f d;
    d.Get(0, 0) = 0.0f;
    // Makes the resulting x carry the projector-space depth.
    d.Get(0, 2) = 1.0f;
    // Depth as a fraction of the far plane: 25 units ahead with far at 100 gives 0.25.
    settings.distanceMatrix = d * Scale(Vector3f(1, 1, 1) / m_FarClipPlane) * w;
    const float range = m_FarClipPlane - m_NearClipPlane;
    // Runs from 0 at the near plane to 1 at the far plane; with planes 0.1 and 100, depth 50.05
    // gives (50.05 - 0.1) / 99.9 = 0.5. The division depends on CheckConsistency keeping the
    // planes apart.
    settings.clipMatrix = d * Scale(Vector3f(1, 1, 1) / range) *
                          Translate(Vector3f(-m_NearClipPlane, -m_NearClipPlane, -m_NearClipPlane)) * w;
    // Leaves out the 0..1 remapping, since RenderRenderable extracts frustum planes from this
    // matrix.
    settings.worldToProjectorClip = p * z * w;
    settings.material = material;
    settings.shader = material != nullptr ? material->GetShader() : nullptr;
    settings.subShaderIndex = 0;
    const Prismel::Shader* runtime = settings.shader != nullptr ? settings.shader->GetRuntimeShader() : nullptr;
    // Without a runtime shader or subshader the count is 0, so the pass loop draws nothing.
    settings.passCount = runtime != nullptr && !runtime->subShaders.empty() ? runtime->subShaders[0]->passCount : 0;
    return settings;
}

void Projector::RenderRenderable(const CullResults& results)
{
    Material* material =
        m_Material.instanceID != 0 ? dynamic_cast<Material*>(PPtrResolve(m_Material.instanceID)) : nullptr;
    // A camera rendering with a replacement shader gets no projectors at all.
    if (material == nullptr || results.cameraParameters.replacementShader != nullptr)
        return;
    Camera* camera = GetRenderManager().GetCurrentCamera();
    GameObject* gameObject = GetGameObjectIfResolved() != nullptr ? GetGameObject() : nullptr;
    if (camera == nullptr || gameObject == nullptr ||
        (camera->GetCullingMask() & (1u << (gameObject->GetLayer() & 31))) == 0)
        return;
    GfxDevice& device = GetGfxDevice();
    Matrix4x4f view, world;
    // Saved after the early returns and restored after the loop, because per-object setup changes
    // device state that later rendering would otherwise inherit.
    device.GetViewMatrix(view);
    device.GetWorldMatrix(world);
    const ProjectorRenderSettings settings = SetupProjectorSettings(material);
    Plane planes[6];
    ExtractProjectionPlanes(settings.worldToProjectorClip, planes);
    using ProjectorUnit::operator*;
    // Candidates come from the camera's cull results, so a renderer culled there is never
    // projected onto.
    for (const VisibleNode& node : results.nodes)
    {
        BaseRenderer* renderer = node.renderer;
        if (renderer == nullptr || !IntersectAABBFrustum(node.transformInfo.worldAABB, planes))
            continue;
        // A set bit excludes its layer, the reverse of the camera mask above: layer 8 is skipped
        // when bit 256 is set. Masking with 31 keeps the shift within 32 bits.
        if ((m_IgnoreLayers.m_Bits & (1u << (renderer->GetLayer() & 31))) != 0)
            continue;
        const TransformInfo& info = renderer->GetTransformInfo();
        // Including the object's world matrix lets shaders feed object-space vertices straight
        // into these three matrices.
        ProjectorUnit::SetBuiltinMatrix("_Projector", settings.projectorMatrix * info.worldMatrix);
        ProjectorUnit::SetBuiltinMatrix("_ProjectorDistance", settings.distanceMatrix * info.worldMatrix);
        ProjectorUnit::SetBuiltinMatrix("_ProjectorClip", settings.clipMatrix * info.worldMatrix);
        SetupObjectMatrix(info.worldMatrix, static_cast<uint32_t>(info.transformType));
        for (int pass = 0; pass < settings.passCount; ++pass)
        {
            // The pass comes from the projector's material and its bindings serve every slot; the
            // renderer's own materials are consulted only for their ignore flag.
            const ShaderChannelBindings* bindings =
                material->SetPassWithSubShader(pass, settings.shader, settings.subShaderIndex);
            if (bindings == nullptr)
                continue;
            for (int slot = 0; slot < renderer->GetMaterialCount(); ++slot)
            {
                if (ProjectorUnit::IgnoresProjectors(*renderer, slot))
                    continue;
                renderer->Render(renderer->GetSubsetIndex(slot), *bindings);
            }
        }
    }
    device.SetViewMatrix(view);
    device.SetWorldMatrix(world);
}

void RegisterProjectorClass()
{
    // Both functions are handed over as callbacks rather than called here, keeping the class
    // record separate from the field renames.
    AddClassRegistration(Projector::kClassId, &ProjectorUnit::RegisterProjectorRecord,
                         &ProjectorUnit::InitializeProjectorClass, nullptr, nullptr);
}
