/*
 * Collects halos from Halo components and lights in one list and draws them as camera-facing
 * squares. A source gets a handle from AddHalo, sends colour, layer, position and size through
 * UpdateHalo and ends with RemoveHalo; handle 0 stands for no halo. Components do this from
 * AddToManager and on transform changes, lights through the hooks set by InstallHaloHooks. Render
 * has WriteHaloVertices turn the entries into strip vertices in camera space, then draws them with
 * the shared material from GetHaloMaterial.
 */
#include "Runtime/Camera/Rendering/Halo.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/ShaderChannelBindings.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Scene/Transform.h"
#include "Runtime/Serialize/BinaryTransfer.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"

IMPLEMENT_OBJECT_SERIALIZE(Halo)
IMPLEMENT_OBJECT_SERIALIZE(HaloLayer)
IMPLEMENT_OBJECT_SERIALIZE(HaloManager)

namespace HaloUnit
{
// Kept by instance ID: a test run may destroy the material with its scene.
int32_t g_HaloMaterialID = 0;

// The layout must match the channels Render asks for: position 12 bytes, colour 4 and texture
// coordinate 8.
struct HaloVertex
{
    float x, y, z;
    ColorRGBA32 color;
    float u, v;
};
static_assert(sizeof(HaloVertex) == 24, "position, colour and one texture coordinate");

void OnHaloTransformChanged(void* receiver, int, MessageData&)
{
    // dynamic_cast cannot start from a void pointer, so the receiver is first cast to Object; a
    // receiver of another type is then ignored.
    if (Halo* halo = dynamic_cast<Halo*>(static_cast<Object*>(receiver)))
        halo->UpdateHaloData();
}

void RegisterHaloRecord()
{
    if (FindClassRecord(Behaviour::kClassId) == nullptr)
        EnsureClassRegistered(Behaviour::kClassId);
    RegisterClass(Halo::kClassId, Behaviour::kClassId, Halo::GetClassStringStatic(), sizeof(Halo),
                  &ProduceObjectOf<Halo>, false);
}

void InitializeHaloClass()
{
    RegisterMessageHandler(Halo::kClassId, kTransformChanged, &OnHaloTransformChanged, kMessageParameterInt);
}

void RegisterHaloLayerRecord()
{
    if (FindClassRecord(Behaviour::kClassId) == nullptr)
        EnsureClassRegistered(Behaviour::kClassId);
    RegisterClass(HaloLayer::kClassId, Behaviour::kClassId, HaloLayer::GetClassStringStatic(), sizeof(HaloLayer),
                  &ProduceObjectOf<HaloLayer>, false);
}

void RegisterHaloManagerRecord()
{
    EnsureClassRegistered(LevelGameManager::kClassId);
    RegisterClass(HaloManager::kClassId, LevelGameManager::kClassId, HaloManager::GetClassStringStatic(),
                  sizeof(HaloManager), &ProduceObjectOf<HaloManager>, false);
}

// Light hooks.
int32_t AddHaloForLight()
{
    // Without a manager the light gets 0, which AddHalo does not hand out, so later updates and
    // removals with it match no entry.
    HaloManager* manager = GetHaloManager();
    return manager != nullptr ? manager->AddHalo() : 0;
}

void UpdateHaloForLight(int32_t handle, const uint8_t color[4], uint32_t layerBit, const Vector3f& position,
                        float size)
{
    if (HaloManager* manager = GetHaloManager())
        manager->UpdateHalo(handle, ColorRGBA32(color[0], color[1], color[2], color[3]), layerBit, position, size);
}

void RemoveHaloForLight(int32_t handle)
{
    if (HaloManager* manager = GetHaloManager())
        manager->RemoveHalo(handle);
}

HaloManager::HaloEntry* FindEntry(std::vector<HaloManager::HaloEntry>& halos, int32_t handle)
{
    for (HaloManager::HaloEntry& entry : halos)
        if (entry.handle == handle)
            return &entry;
    return nullptr;
}
} // namespace HaloUnit

Halo::Halo(MemoryLabel label, int mode) : Behaviour(label, mode)
{
    // HaloColor starts as 0, so the grey has to be set here; in the byte order GetColor reads, red
    // lowest, it is 0xFF808080.
    m_Color.rgba = ColorRGBA32(128, 128, 128, 255).GetUInt32();
}

Halo::~Halo() = default;

void Halo::SetDefaultValues()
{
    Behaviour::SetDefaultValues();
    m_Color.rgba = ColorRGBA32(128, 128, 128, 255).GetUInt32();
    m_Size = 5.0f;
}

ColorRGBA32 Halo::GetColor() const
{
    const uint32_t v = m_Color.rgba;
    return ColorRGBA32(static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
                       static_cast<uint8_t>(v >> 24));
}

void Halo::SetColor(const ColorRGBA32& color)
{
    m_Color.rgba = color.GetUInt32();
}

void Halo::OnAfterLoad(int mode)
{
    Behaviour::OnAfterLoad(mode);
    // A load can change colour and size of a halo that is already registered, so its entry is
    // refreshed, unless bit 0 of mode is set.
    if (!(mode & 1) && m_Handle != 0)
        UpdateHaloData();
    // The result is dropped: the call has the material made at load instead of at the first draw.
    GetHaloMaterial();
}

void Halo::AddToManager()
{
    HaloManager* manager = GetHaloManager();
    if (manager == nullptr)
        return;
    // The handle must be stored before the update, which returns at once on 0. Until then the new
    // entry is opaque black with size 1.
    m_Handle = manager->AddHalo();
    UpdateHaloData();
}

void Halo::RemoveFromManager()
{
    HaloManager* manager = GetHaloManager();
    if (manager == nullptr)
        return;
    manager->RemoveHalo(m_Handle);
    m_Handle = 0;
}

void Halo::UpdateHaloData()
{
    HaloManager* manager = GetHaloManager();
    GameObject* gameObject = GetGameObject();
    if (m_Handle == 0 || manager == nullptr || gameObject == nullptr)
        return;
    Transform* transform = GetTransformOf(gameObject);
    const Vector3f position = transform != nullptr ? transform->GetPosition() : Vector3f(0, 0, 0);
    // The layer becomes one bit to test against a culling mask: layer 5 gives 32. The & 31 keeps
    // the shift below 32, where it would be undefined.
    manager->UpdateHalo(m_Handle, GetColor(), 1u << (gameObject->GetLayer() & 31), position, m_Size);
}

HaloManager::HaloManager(MemoryLabel label, int mode) : LevelGameManager(label, mode) {}

HaloManager::~HaloManager()
{
    // Has to leave the render manager's list before the memory goes, or a later camera would call
    // a destroyed object.
    if (m_Registered)
        GetRenderManager().RemoveCameraRenderable(this);
    // The slot may hold another manager by now, which must stay.
    if (GetManagerFromTable(kHaloManager) == this)
        SetManagerInTable(kHaloManager, nullptr);
}

void HaloManager::OnAfterLoad(int mode)
{
    LevelGameManager::OnAfterLoad(mode);
    // Loading can run again on the same object; the flag keeps it from being added twice.
    if (m_Registered)
        return;
    GetRenderManager().AddCameraRenderable(this, 3000);
    m_Registered = true;
}

int32_t HaloManager::AddHalo()
{
    HaloEntry entry;
    entry.color = ColorRGBA32(0, 0, 0, 255);
    // One more than the last entry's handle keeps the list sorted and free of duplicates. With 1,
    // 2, 3 and 2 removed, the next is 4; an empty list starts again at 1.
    entry.handle = m_Halos.empty() ? 1 : m_Halos.back().handle + 1;
    m_Halos.push_back(entry);
    return entry.handle;
}

void HaloManager::UpdateHalo(int32_t handle, const ColorRGBA32& color, uint32_t layerBit, const Vector3f& position,
                             float size)
{
    if (HaloEntry* entry = HaloUnit::FindEntry(m_Halos, handle))
    {
        entry->color = color;
        entry->layerBit = layerBit;
        entry->position = position;
        entry->size = size;
    }
}

void HaloManager::RemoveHalo(int32_t handle)
{
    // Erasing keeps the order of the rest, which AddHalo relies on when it takes the last handle
    // as the highest.
    auto found = std::find_if(m_Halos.begin(), m_Halos.end(), [&](const HaloEntry& e) { return e.handle == handle; });
    if (found != m_Halos.end())
        m_Halos.erase(found);
}

// The buffer needs room for 21 vertices for each entry, up to kMaxHalos entries. Later entries are
// not looked at, even if earlier ones are culled.
int HaloManager::WriteHaloVertices(const std::vector<HaloEntry>& halos, const Matrix4x4f& worldToCamera,
                                   uint32_t cullingMask, void* out)
{
    using HaloUnit::HaloVertex;
    HaloVertex* v = static_cast<HaloVertex*>(out);
    const int count = std::min(static_cast<int>(halos.size()), kMaxHalos);
    int written = 0;
    for (int i = 0; i < count; ++i)
    {
        const HaloEntry& entry = halos[static_cast<size_t>(i)];
        const float r = entry.size;
        Vector3f p;
        TransformPoints3x4(worldToCamera, &entry.position, &p, 1);
        // The camera looks along negative z, so this drops halos centred behind it or less than
        // one radius in front, and those on layers outside the mask.
        if (p.z > -r || (entry.layerBit & cullingMask) == 0)
            continue;
        ColorRGBA32 color = entry.color;
        // With r = 2 and z = -3, k is floor(127.5 + 0.5) + 1 = 129, so a channel of 128 becomes
        // 128 * 129 >> 8 = 64. The added 1 lets k run from 1 to 256: colours stay whole at 2r and
        // reach 0 at r.
        if (p.z > -2.0f * r)
        {
            // Fades out linearly from 2r to r in front of the camera.
            const int k = static_cast<int>(std::floor(255.0f * (-p.z / r - 1.0f) + 0.5f)) + 1;
            color = ColorRGBA32(static_cast<uint8_t>((color.r * k) >> 8), static_cast<uint8_t>((color.g * k) >> 8),
                                static_cast<uint8_t>((color.b * k) >> 8), static_cast<uint8_t>((color.a * k) >> 8));
        }
        const HaloVertex m = {p.x, p.y, p.z + 0.333f * r, color, 0.5f, 0.5f};
        const HaloVertex rim[9] = {
            {p.x - r, p.y, p.z, color, 0.0f, 0.5f},     {p.x - r, p.y - r, p.z, color, 0.0f, 0.0f},
            {p.x, p.y - r, p.z, color, 0.5f, 0.0f},     {p.x + r, p.y - r, p.z, color, 1.0f, 0.0f},
            {p.x + r, p.y, p.z, color, 1.0f, 0.5f},     {p.x + r, p.y + r, p.z, color, 1.0f, 1.0f},
            {p.x, p.y + r, p.z, color, 0.5f, 1.0f},     {p.x - r, p.y + r, p.z, color, 0.0f, 1.0f},
            {p.x - r, p.y, p.z, color, 0.0f, 0.5f},
        };
        *v++ = m;
        *v++ = m;
        // Returning to the centre after each rim point makes a fan out of a strip: 8 triangles
        // with area, the rest flat. The count is 2 + 18 + 1 = 21 vertices, and the repeated
        // centres join one halo to the next without a visible triangle.
        for (const HaloVertex& point : rim)
        {
            *v++ = point;
            *v++ = m;
        }
        *v++ = m;
        ++written;
    }
    return written;
}

void HaloManager::Render(const CullResults& /*results*/)
{
    if (m_Halos.empty())
        return;
    Camera* camera = GetRenderManager().GetCurrentCamera();
    if (camera == nullptr || camera->GetReplacementShaderID() != 0)
        return;
    Material* material = GetHaloMaterial();
    if (material == nullptr)
        return;
    const int count = std::min(static_cast<int>(m_Halos.size()), kMaxHalos);
    GfxDevice& device = GetGfxDevice();
    DynamicVBO& vbo = device.GetDynamicVBO();
    void* vertices = nullptr;
    void* indices = nullptr;
    const uint32_t channels = kShaderChannelMaskVertex | kShaderChannelMaskColor | kShaderChannelMaskTexCoord0;
    // Room is reserved for the case that nothing is culled. ReleaseChunk then gets the number
    // really written, and is called even when that is 0.
    if (!vbo.GetChunk(channels, static_cast<uint32_t>(count * kVerticesPerHalo), 0, kPrimitiveTriangleStrip, &vertices,
                      &indices))
        return;
    const int written = WriteHaloVertices(m_Halos, camera->GetWorldToCameraMatrix(), camera->GetCullingMask(), vertices);
    vbo.ReleaseChunk(static_cast<uint32_t>(written * kVerticesPerHalo), 0);
    if (written == 0)
        return;
    Matrix4x4f view, world;
    device.GetViewMatrix(view);
    device.GetWorldMatrix(world);
    // The vertices are in camera space already, so the camera's view must not be applied again.
    // Both saved matrices go back afterwards for whatever draws next.
    device.SetViewMatrix(Matrix4x4f());
    const ShaderChannelBindings* bindings = material->SetPassWithSubShader(0, material->GetShader(), 0);
    if (bindings != nullptr)
        vbo.DrawChunk(*bindings);
    device.SetViewMatrix(view);
    device.SetWorldMatrix(world);
}

HaloManager* GetHaloManager()
{
    return dynamic_cast<HaloManager*>(GetManagerFromTable(kHaloManager));
}

Material* GetHaloMaterial()
{
    ScriptMapper* mapper = GetScriptMapper();
    Shader* shader = mapper != nullptr ? mapper->FindShader("Hidden/Internal-Halo") : nullptr;
    if (shader == nullptr)
        return nullptr;
    // The kept material follows the shader found (the one it was made with may be gone).
    int32_t& kept = HaloUnit::g_HaloMaterialID;
    Material* material = kept != 0 ? dynamic_cast<Material*>(PPtrResolve(kept)) : nullptr;
    if (material != nullptr)
    {
        // A material found by its ID is reused for every later call; only its shader may need
        // replacing.
        if (material->GetShader() != shader)
            material->SetShader(shader);
        return material;
    }
    material = Material::CreateMaterial(shader, 13);
    HaloUnit::g_HaloMaterialID = material != nullptr ? material->GetInstanceID() : 0;
    return material;
}

void RegisterHaloClasses()
{
    AddClassRegistration(Halo::kClassId, &HaloUnit::RegisterHaloRecord, &HaloUnit::InitializeHaloClass, nullptr,
                         nullptr);
    AddClassRegistration(HaloLayer::kClassId, &HaloUnit::RegisterHaloLayerRecord, nullptr, nullptr, nullptr);
    AddClassRegistration(HaloManager::kClassId, &HaloUnit::RegisterHaloManagerRecord, nullptr, nullptr, nullptr);
}

void InstallHaloHooks()
{
    // Light halos share the list, the handle numbering and the kMaxHalos limit with those of Halo
    // components.
    LightEnvironmentHooks& hooks = GetLightEnvironmentHooks();
    hooks.addHalo = &HaloUnit::AddHaloForLight;
    hooks.updateHalo = &HaloUnit::UpdateHaloForLight;
    hooks.removeHalo = &HaloUnit::RemoveHaloForLight;
}
