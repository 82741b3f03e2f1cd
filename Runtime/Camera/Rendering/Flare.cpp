/*
 * Draws lens flares and keeps the state behind their fading. Lens flare components and lights each
 * take a slot in one process-wide manager and push position, colour and settings into it whenever
 * they change. Flare layers register their camera, which gets one visibility value per slot.
 * Drawing then fades those values by screen position and raycast, moves each visible source into
 * camera space and lets its flare asset write one quad per element into the dynamic buffer. A slot
 * must be taken before data is pushed, and a camera must be registered before its flares are
 * drawn.
 */
#include "Runtime/Camera/Rendering/Flare.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/Rendering/RenderSettings.h"
#include "Runtime/Core/FastPropertyName.h"
#include "Runtime/Core/ModuleInterfaces.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/ShaderChannelBindings.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Scene/TimeManager.h"
#include "Runtime/Scene/Transform.h"
#include "Runtime/Serialize/BinaryTransfer.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Textures/Objects/Texture.h"

// The address of this pointer is a template argument of the texture reference in Flare, so it
// needs the external linkage that the extern declaration in the header gives it.
const char* const kFlareTextureTypeName = "PPtr<Texture>";

IMPLEMENT_OBJECT_SERIALIZE(Flare)
IMPLEMENT_OBJECT_SERIALIZE(LensFlare)
IMPLEMENT_OBJECT_SERIALIZE(FlareLayer)

namespace FlareUnit
{
// Flare::Render hands the buffer to WriteVertices as an array of this struct, so the size must
// match the channels it asks for: 12 bytes of position, 4 of colour and 8 of texture coordinate.
static_assert(sizeof(FlareVertex) == 24, "position, colour and one texture coordinate");

const FastPropertyName& FlareTextureName()
{
    static const FastPropertyName s_Name("_FlareTexture");
    return s_Name;
}

// Keeps the manager's copy of the position current when the object moves; nothing polls the
// transform. The receiver arrives as an untyped pointer and goes through Object first, so that the
// dynamic cast can check the real type.
void OnLensFlareTransformChanged(void* receiver, int, MessageData&)
{
    if (LensFlare* flare = dynamic_cast<LensFlare*>(static_cast<Object*>(receiver)))
        flare->UpdateFlareData();
}

// Registers T under its base class. The base record has to exist first, so it is created on demand
// and the order of the registrations doesn't matter.
template <class T, class Base>
void RegisterRecord()
{
    if (FindClassRecord(Base::kClassId) == nullptr)
        EnsureClassRegistered(Base::kClassId);
    RegisterClass(T::kClassId, Base::kClassId, T::GetClassStringStatic(), sizeof(T), &ProduceObjectOf<T>, false);
}

void InitializeLensFlareClass()
{
    RegisterMessageHandler(LensFlare::kClassId, kTransformChanged, &OnLensFlareTransformChanged,
                           kMessageParameterInt);
}

// Light hooks.
int32_t AddFlareForLight()
{
    return GetFlareManager().AddFlare();
}

void UpdateFlareForLight(int32_t handle, int32_t flareID, const Vector3f& position, bool directional,
                         const ColorRGBAf& color, float brightness, float fadeSpeed, uint32_t layerBit,
                         uint32_t ignoreLayers)
{
    GetFlareManager().UpdateFlare(handle, flareID, position, directional, color, brightness, fadeSpeed, layerBit,
                                  ignoreLayers);
}

void RemoveFlareForLight(int32_t handle)
{
    GetFlareManager().RemoveFlare(handle);
}

// Clamps before scaling, because brightness can push a channel above 1 and the cast would not
// saturate. Adding 0.5 rounds to nearest: 0.5 becomes 127.5 + 0.5 = 128, and 1.7 becomes 255.
ColorRGBA32 ToBytes(const ColorRGBAf& c)
{
    auto channel = [](float v) { return static_cast<uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
    return ColorRGBA32(channel(c.r), channel(c.g), channel(c.b), channel(c.a));
}

Camera* CameraOf(GameObject* gameObject)
{
    return gameObject != nullptr ? dynamic_cast<Camera*>(gameObject->FindComponentExact(Camera::kClassId)) : nullptr;
}
} // namespace FlareUnit

// Flare.

Flare::Flare(MemoryLabel label, int mode) : NamedObject(label, mode) {}

Flare::~Flare() = default;

void Flare::SetDefaultValues()
{
    NamedObject::SetDefaultValues();
    m_Elements.assign(1, FlareElement());
    m_TextureLayout = 0;
    m_UseFog = true;
}

// The insets depend on the texture, which loading may have changed. The value -1 marks them as
// stale, and the next WriteVertices computes them again.
void Flare::OnAfterLoad(int mode)
{
    NamedObject::OnAfterLoad(mode);
    m_InsetU = m_InsetV = -1.0f;
}

void Flare::SetTextureID(int32_t id)
{
    m_FlareTexture.instanceID = id;
    m_InsetU = m_InsetV = -1.0f;
}

// Computes half a texel in each direction, which GetImageRect takes off the image edges so that
// filtering doesn't pull in the neighbouring image. A texture 256 wide gives 0.5 / 256, about
// 0.00195.
void Flare::UpdateInsets()
{
    if (m_InsetU != -1.0f && m_InsetV != -1.0f)
        return;
    const Texture* texture =
        m_FlareTexture.instanceID != 0 ? dynamic_cast<Texture*>(PPtrResolve(m_FlareTexture.instanceID)) : nullptr;
    if (texture == nullptr || texture->GetDataWidth() <= 0 || texture->GetDataHeight() <= 0)
    {
        // Zero counts as computed, so a missing or empty texture isn't looked up again until
        // SetTextureID or OnAfterLoad marks the insets stale.
        m_InsetU = m_InsetV = 0.0f;
        return;
    }
    m_InsetU = 0.5f / static_cast<float>(texture->GetDataWidth());
    m_InsetV = 0.5f / static_cast<float>(texture->GetDataHeight());
}

void Flare::GetImageRect(int layout, uint32_t image, float du, float dv, float& u0, float& u1, float& vt, float& vb)
{
    const int i = static_cast<int>(image);
    if (layout == 0)
    {
        // Layout 0 gives image 0 the full width of the upper half.
        if (i == 0)
        {
            u0 = du, u1 = 1 - du, vt = dv, vb = 0.5f - dv;
            return;
        }
        // The other images fill the lower half in two columns, each a quarter of the height. Image
        // 4 has k = 3, so column 1 and row 1: u from 0.5 to 1 and v from 0.75 to 1, before insets.
        const int k = i - 1, col = k & 1, row = k >> 1;
        u0 = 0.5f * col + du, u1 = 0.5f * (col + 1) - du;
        vt = 0.5f + 0.25f * row + dv, vb = 0.5f + 0.25f * (row + 1) - dv;
        return;
    }
    // Layout 1 has one large image on top, two medium ones at the lower left and small ones in two
    // columns at the lower right. Image 6 has k = 3, so u runs from 0.75 to 1 and v from 0.625 to
    // 0.75, before insets.
    if (layout == 1)
    {
        switch (i)
        {
        case 0: u0 = 0, u1 = 1 - du, vt = 0, vb = 0.5f - dv; return;
        case 1: u0 = 0, u1 = 0.5f - du, vt = 0.5f, vb = 0.75f - dv; return;
        case 2: u0 = 0, u1 = 0.5f - du, vt = 0.75f, vb = 1 - dv; return;
        default: break;
        }
        const int k = i - 3, col = k & 1, row = k >> 1;
        u0 = 0.5f + 0.25f * col + du, u1 = 0.5f + 0.25f * (col + 1) - du;
        vt = 0.5f + 0.125f * row + dv, vb = 0.5f + 0.125f * (row + 1) - dv;
        return;
    }
    // Grids of (layout - 1) images a side; a layout below 2 would divide by zero: one image.
    const int g = std::max(layout - 1, 1);
    // Images are numbered row by row from the top. Layout 3 makes a grid of 2 by 2, where image 3
    // lands in column 1 and row 1.
    const int col = i % g, row = i / g;
    const float w = 1.0f / static_cast<float>(g);
    u0 = w * col + du, u1 = w * (col + 1) - du;
    vt = w * row + dv, vb = w * (row + 1) - dv;
}

// The caller provides room for four vertices per element, since the output pointer moves on by
// four for each one. The parameter a is the intensity, which fog lowers for the whole chain before
// any element uses it.
void Flare::WriteVertices(const Vector3f& p, const ColorRGBAf& source, float a, FlareVertex* out)
{
    UpdateInsets();
    // c and s are the cosine and sine of the direction from the screen centre to the source. A
    // source almost at the centre has no usable direction, so the defaults stand for no turn and
    // the division by a tiny length is avoided.
    float c = 1.0f, s = 0.0f;
    const float lengthSq = p.x * p.x + p.y * p.y;
    if (lengthSq > 0.00001f)
    {
        const float length = std::sqrt(lengthSq);
        c = p.x / length;
        s = p.y / length;
    }
    // Fog takes its share of the intensity: a fog factor of 0.25 leaves 75 percent. Without render
    // settings the intensity stays as it was.
    if (m_UseFog)
        if (RenderSettings* settings = GetRenderSettings())
            a *= 1.0f - settings->CalcFogFactor(p.z);
    for (const FlareElement& element : m_Elements)
    {
        float u0, u1, vt, vb;
        GetImageRect(m_TextureLayout, element.m_ImageIndex, m_InsetU, m_InsetV, u0, u1, vt, vb);
        // The half size grows with depth, so that perspective cancels out and the sprite keeps its
        // size on the screen. At a depth of 10, a size of 50 gives 5 units.
        float h = element.m_Size * p.z * 0.01f;
        if (element.m_Zoom)
            h *= a;
        // Both offsets equal h for an upright square. For a turned one, the corners lie at 1.4 h,
        // roughly the square root of 2, so the square stays as large while one diagonal points
        // along the line to the source.
        const float e1 = element.m_Rotate ? c * 1.4f * h : h;
        const float e2 = element.m_Rotate ? s * 1.4f * h : h;
        ColorRGBAf color = element.m_Color;
        // The m_Fade switch matters only for elements tinted by the source. Elements with their
        // own colour are scaled by the intensity in every case.
        if (element.m_UseLightColor)
        {
            color = ColorRGBAf(color.r * source.r, color.g * source.g, color.b * source.b, color.a * source.a);
            if (element.m_Fade)
                color = ColorRGBAf(color.r * a, color.g * a, color.b * a, color.a * a);
        }
        else
            color = ColorRGBAf(color.r * a, color.g * a, color.b * a, color.a * a);
        const ColorRGBA32 bytes = FlareUnit::ToBytes(color);
        // Position 0 sits on the source, 1 on the screen centre and 2 mirrored on the far side:
        // with p.x = 4 they give 4, 0 and -4.
        const float cx = (1.0f - element.m_Position) * p.x;
        const float cy = (1.0f - element.m_Position) * p.y;
        // The corners run around the quad in order, as the quad primitive needs. GetImageRect
        // measures v from the top, so 1 - v turns it to a bottom origin.
        out[0] = {cx - e1, cy - e2, p.z, bytes, u1, 1.0f - vt};
        out[1] = {cx + e2, cy - e1, p.z, bytes, u0, 1.0f - vt};
        out[2] = {cx + e1, cy + e2, p.z, bytes, u0, 1.0f - vb};
        out[3] = {cx - e2, cy + e1, p.z, bytes, u1, 1.0f - vb};
        out += 4;
    }
}

// Reserves a chunk of the dynamic buffer, fills it, releases it and draws it, in that order. No
// elements or no chunk means nothing is drawn.
void Flare::Render(const Vector3f& point, const ColorRGBAf& sourceColor, const ShaderChannelBindings& bindings,
                   float intensity)
{
    if (m_Elements.empty())
        return;
    DynamicVBO& vbo = GetGfxDevice().GetDynamicVBO();
    void* vertices = nullptr;
    void* indices = nullptr;
    // The channel set describes FlareVertex; the two have to change together.
    const uint32_t channels = kShaderChannelMaskVertex | kShaderChannelMaskColor | kShaderChannelMaskTexCoord0;
    const uint32_t count = static_cast<uint32_t>(m_Elements.size() * 4);
    if (!vbo.GetChunk(channels, count, 0, kPrimitiveQuads, &vertices, &indices))
        return;
    WriteVertices(point, sourceColor, intensity, static_cast<FlareVertex*>(vertices));
    vbo.ReleaseChunk(count, 0);
    vbo.DrawChunk(bindings);
}

// LensFlare.

LensFlare::LensFlare(MemoryLabel label, int mode) : Behaviour(label, mode) {}

LensFlare::~LensFlare() = default;

void LensFlare::SetDefaultValues()
{
    Behaviour::SetDefaultValues();
    m_Color = ColorRGBAf(1, 1, 1, 0);
    m_Brightness = 1.0f;
    m_FadeSpeed = 3.0f;
    // The value 6 sets bits 1 and 2, so layers 1 and 2 are ignored, both for the flare's own
    // object and for what can hide it.
    m_IgnoreLayers.m_Bits = 6;
    m_Directional = false;
}

void LensFlare::OnAfterLoad(int mode)
{
    // A flare that holds a slot pushes the loaded values at once. One without a slot has nothing
    // to update yet; AddToManager does it later.
    Behaviour::OnAfterLoad(mode);
    if (!(mode & 1) && m_Handle != -1)
        UpdateFlareData();
}

void LensFlare::AddToManager()
{
    // The slot comes first because UpdateFlareData returns early without a handle. A reused slot
    // still holds its former owner's values until that update overwrites them.
    m_Handle = GetFlareManager().AddFlare();
    UpdateFlareData();
}

void LensFlare::RemoveFromManager()
{
    GetFlareManager().RemoveFlare(m_Handle);
    // The slot may go to another owner next. Clearing the handle keeps later setter calls from
    // writing into it.
    m_Handle = -1;
}

void LensFlare::UpdateFlareData()
{
    if (m_Handle == -1)
        return;
    // Without a resolved game object the flare is still updated, with position zero and layer 0.
    GameObject* gameObject = GetGameObjectIfResolved() != nullptr ? GetGameObject() : nullptr;
    Transform* transform = gameObject != nullptr ? GetTransformOf(gameObject) : nullptr;
    Vector3f position(0, 0, 0);
    if (transform != nullptr)
        position = m_Directional ? transform->TransformDirection(Vector3f(0, 0, 1)) : transform->GetPosition();
    // Layer 5 gives the bit 32. Masking with 31 keeps the shift within the width of the integer.
    const uint32_t layerBit = 1u << ((gameObject != nullptr ? gameObject->GetLayer() : 0) & 31);
    GetFlareManager().UpdateFlare(m_Handle, m_Flare.instanceID, position, m_Directional, m_Color, m_Brightness,
                                  m_FadeSpeed, layerBit, m_IgnoreLayers.m_Bits);
}

void LensFlare::SetFlareID(int32_t id)
{
    m_Flare.instanceID = id;
    UpdateFlareData();
}

void LensFlare::SetColor(const ColorRGBAf& color)
{
    m_Color = color;
    UpdateFlareData();
}

void LensFlare::SetBrightness(float value)
{
    m_Brightness = value;
    UpdateFlareData();
}

void LensFlare::SetFadeSpeed(float value)
{
    m_FadeSpeed = value;
    UpdateFlareData();
}

void LensFlare::SetDirectional(bool value)
{
    m_Directional = value;
    UpdateFlareData();
}

void LensFlare::SetIgnoreLayers(uint32_t mask)
{
    m_IgnoreLayers.m_Bits = mask;
    UpdateFlareData();
}

// FlareLayer.

FlareLayer::~FlareLayer()
{
    // A layer destroyed while enabled must not leave its camera's values behind.
    if (m_Camera != nullptr)
        GetFlareManager().RemoveCamera(*m_Camera);
}

// The camera found here is remembered, so that RemoveFromManager and the destructor take out the
// same one without another lookup. On an object without a camera the layer registers nothing.
void FlareLayer::AddToManager()
{
    m_Camera = FlareUnit::CameraOf(GetGameObjectIfResolved() != nullptr ? GetGameObject() : nullptr);
    if (m_Camera != nullptr)
        GetFlareManager().AddCamera(*m_Camera);
}

void FlareLayer::RemoveFromManager()
{
    if (m_Camera != nullptr)
        GetFlareManager().RemoveCamera(*m_Camera);
    m_Camera = nullptr;
}

// FlareManager.

int32_t FlareManager::AddFlare()
{
    // Takes the first free slot before growing the list. Its visibility is zeroed for each camera,
    // so the new flare fades in from nothing rather than inheriting the old one's value.
    for (size_t i = 0; i < m_Flares.size(); ++i)
        if (!m_Flares[i].used)
        {
            m_Flares[i].used = true;
            for (auto& camera : m_Cameras)
                camera.second[i] = 0.0f;
            return static_cast<int32_t>(i);
        }
    // Each camera's list grows with the slot list. The index i must mean the same flare in both,
    // and the reuse path above writes by that index without a check.
    m_Flares.push_back(FlareEntry());
    for (auto& camera : m_Cameras)
        camera.second.push_back(0.0f);
    return static_cast<int32_t>(m_Flares.size() - 1);
}

void FlareManager::UpdateFlare(int32_t handle, int32_t flareID, const Vector3f& position, bool directional,
                               const ColorRGBAf& color, float brightness, float fadeSpeed, uint32_t layerBit,
                               uint32_t ignoreLayers)
{
    if (handle < 0 || static_cast<size_t>(handle) >= m_Flares.size())
        return;
    FlareEntry& entry = m_Flares[static_cast<size_t>(handle)];
    entry.flare = flareID;
    entry.position = position;
    entry.directional = directional;
    entry.color = color;
    entry.brightness = brightness;
    entry.fadeSpeed = fadeSpeed;
    entry.layerBit = layerBit;
    entry.ignoreLayers = ignoreLayers;
}

// Only marks the slot as free. Erasing it would shift the later slots and break the handles their
// owners hold. A handle of -1 is ignored.
void FlareManager::RemoveFlare(int32_t handle)
{
    if (handle >= 0 && static_cast<size_t>(handle) < m_Flares.size())
        m_Flares[static_cast<size_t>(handle)].used = false;
}

// Starts with a zero for each existing slot, also when the camera was known before, so its flares
// fade in again.
void FlareManager::AddCamera(Camera& camera)
{
    m_Cameras[&camera].assign(m_Flares.size(), 0.0f);
}

void FlareManager::RemoveCamera(Camera& camera)
{
    m_Cameras.erase(&camera);
}

const std::vector<float>* FlareManager::GetVisibility(const Camera& camera) const
{
    auto it = m_Cameras.find(&camera);
    return it != m_Cameras.end() ? &it->second : nullptr;
}

void FlareManager::UpdateVisibility(Camera& camera)
{
    auto found = m_Cameras.find(&camera);
    if (found == m_Cameras.end() || m_Flares.empty())
        return;
    std::vector<float>& values = found->second;
    const TimeManager* time = GetTimeManagerPtr();
    // Outside play a step covers a full second, so the default speed of 3 switches a flare fully
    // on or off in one call.
    const float delta = IsWorldPlaying() && time != nullptr ? time->GetDeltaTime() : 1.0f;
    const Vector3f eye = camera.GetPosition();
    IRaycast* raycast = GetRaycastInterface();
    for (size_t i = 0; i < m_Flares.size() && i < values.size(); ++i)
    {
        const FlareEntry& entry = m_Flares[i];
        // A source whose own layer is ignored is passed over, and its value stays as it is.
        if (!entry.used || (entry.layerBit & ~entry.ignoreLayers) == 0)
            continue;
        const float step = entry.fadeSpeed * delta;
        float target = 0.0f;
        // A directional entry stores a direction in its position, so the tested point is one step
        // along it from the eye. It also has no real distance and skips the far plane test.
        const Vector3f point = entry.directional ? eye + entry.position : entry.position;
        const Vector3f viewport = camera.WorldToViewportPoint(point);
        const bool inRange = entry.directional || viewport.z < camera.GetFar();
        if (inRange && viewport.x > 0.0f && viewport.x < 1.0f && viewport.y > 0.0f && viewport.y < 1.0f)
        {
            Vector3f direction;
            float distance;
            if (entry.directional)
            {
                // The ray runs against the stored direction, towards where the light comes from.
                direction = -entry.position;
                distance = 10000.0f;
            }
            else
            {
                const Vector3f toSource = entry.position - eye;
                distance = Magnitude(toSource);
                // A source exactly at the eye would divide by zero, so it gets an arbitrary
                // direction.
                direction = distance > 0.0f ? toSource / distance : Vector3f(0, 0, 1);
            }
            RaycastHit hit;
            // The mask leaves out the ignored layers, so their objects can't hide the flare.
            // Without a raycast interface nothing hides it.
            const bool hidden = raycast != nullptr && raycast->Raycast(eye, direction, distance, ~entry.ignoreLayers, hit);
            target = hidden ? 0.0f : 1.0f;
        }
        float& v = values[i];
        // With speed 3 and frames of 0.02 seconds, a flare gains 0.06 per frame and loses 0.03.
        // The limits keep the value between 0 and 1.
        if (target > v)
            v = std::min(v + step, 1.0f);
        else if (target < v)
            v = std::max(v - step * 0.5f, 0.0f);
    }
}

// Runs inside each GetFlareManager call, so it must not call that function itself or it would
// recurse. The material is kept by instance ID and resolved each time, so a destroyed one is
// noticed and made again.
Material* FlareManager::GetMaterial()
{
    ScriptMapper* mapper = GetScriptMapper();
    Shader* shader = mapper != nullptr ? mapper->FindShader("Hidden/Internal-Flare") : nullptr;
    if (shader == nullptr)
        return nullptr;
    // The kept material follows the shader found (the one it was made with may be gone).
    Material* material = m_MaterialID != 0 ? dynamic_cast<Material*>(PPtrResolve(m_MaterialID)) : nullptr;
    if (material != nullptr)
    {
        if (material->GetShader() != shader)
            material->SetShader(shader);
        return material;
    }
    material = Material::CreateMaterial(shader, 13);
    m_MaterialID = material != nullptr ? material->GetInstanceID() : 0;
    return material;
}

void FlareManager::RenderFlares()
{
    Material* material = GetMaterial();
    Camera* camera = GetRenderManager().GetCurrentCamera();
    // The HasCamera test also keeps the map lookup below from inserting an empty entry for a
    // camera without a flare layer.
    if (material == nullptr || material->GetShader() == nullptr || camera == nullptr || !HasCamera(*camera))
        return;
    UpdateVisibility(*camera);
    const std::vector<float>& values = m_Cameras[camera];
    GfxDevice& device = GetGfxDevice();
    Matrix4x4f view, world;
    device.GetViewMatrix(view);
    device.GetWorldMatrix(world);
    // The quads are written in camera space already, so the camera's view matrix must not apply to
    // them again. Both saved matrices are put back after the loop.
    device.SetViewMatrix(Matrix4x4f());
    const Matrix4x4f& worldToCamera = camera->GetWorldToCameraMatrix();
    int32_t lastTexture = 0;
    const ShaderChannelBindings* bindings = nullptr;
    for (size_t i = 0; i < m_Flares.size() && i < values.size(); ++i)
    {
        const FlareEntry& entry = m_Flares[i];
        const float v = values[i];
        if (!entry.used || v <= 0.0f)
            continue;
        Flare* flare = entry.flare != 0 ? dynamic_cast<Flare*>(PPtrResolve(entry.flare)) : nullptr;
        if (flare == nullptr)
            continue;
        Vector3f point;
        const Vector3f& p = entry.position;
        if (entry.directional)
        {
            // Only the rotation part applies to a direction, so the translation is left out. The
            // negative scale turns the point towards the source, and with a near plane at 0.3 a
            // unit direction ends 0.6 from the eye.
            const float scale = -2.0f * camera->GetNear();
            point = Vector3f(worldToCamera.Get(0, 0) * p.x + worldToCamera.Get(0, 1) * p.y + worldToCamera.Get(0, 2) * p.z,
                             worldToCamera.Get(1, 0) * p.x + worldToCamera.Get(1, 1) * p.y + worldToCamera.Get(1, 2) * p.z,
                             worldToCamera.Get(2, 0) * p.x + worldToCamera.Get(2, 1) * p.y + worldToCamera.Get(2, 2) * p.z) *
                    scale;
        }
        else
            point = Vector3f(
                worldToCamera.Get(0, 0) * p.x + worldToCamera.Get(0, 1) * p.y + worldToCamera.Get(0, 2) * p.z + worldToCamera.Get(0, 3),
                worldToCamera.Get(1, 0) * p.x + worldToCamera.Get(1, 1) * p.y + worldToCamera.Get(1, 2) * p.z + worldToCamera.Get(1, 3),
                worldToCamera.Get(2, 0) * p.x + worldToCamera.Get(2, 1) * p.y + worldToCamera.Get(2, 2) * p.z + worldToCamera.Get(2, 3));
        Texture* texture =
            flare->GetTextureID() != 0 ? dynamic_cast<Texture*>(PPtrResolve(flare->GetTextureID())) : nullptr;
        if (texture == nullptr)
            continue;
        // The texture and pass are set only when the texture changes, so neighbouring slots with
        // the same texture share one set-up. The global texture is set before the pass is applied.
        if (texture->GetInstanceID() != lastTexture)
        {
            Prismel::GetGlobalProperties().SetTexture(FlareUnit::FlareTextureName().index,
                                                     static_cast<Prismel::TexEnvTexture*>(texture));
            bindings = material->SetPassWithSubShader(0, material->GetShader(), 0);
            lastTexture = texture->GetInstanceID();
        }
        if (bindings != nullptr)
            flare->Render(point, entry.color, *bindings, v * entry.brightness);
    }
    device.SetViewMatrix(view);
    device.SetWorldMatrix(world);
}

FlareManager& GetFlareManager()
{
    // One per process, never destroyed: lights and layers may leave it during shutdown.
    static FlareManager* s_Manager = new FlareManager();
    s_Manager->GetMaterial();
    return *s_Manager;
}

// A camera with a replacement shader draws no flares, even with an enabled layer.
bool CameraDrawsFlares(Camera& camera)
{
    GameObject* gameObject = camera.GetGameObjectIfResolved() != nullptr ? camera.GetGameObject() : nullptr;
    if (gameObject == nullptr || camera.GetReplacementShaderID() != 0)
        return false;
    const FlareLayer* layer = dynamic_cast<FlareLayer*>(gameObject->FindComponentExact(FlareLayer::kClassId));
    return layer != nullptr && layer->GetEnabled();
}

void RegisterFlareClasses()
{
    // LensFlare alone has an initialise step, which hooks up its transform message.
    AddClassRegistration(Flare::kClassId, &FlareUnit::RegisterRecord<Flare, NamedObject>, nullptr, nullptr, nullptr);
    AddClassRegistration(LensFlare::kClassId, &FlareUnit::RegisterRecord<LensFlare, Behaviour>,
                         &FlareUnit::InitializeLensFlareClass, nullptr, nullptr);
    AddClassRegistration(FlareLayer::kClassId, &FlareUnit::RegisterRecord<FlareLayer, Behaviour>, nullptr, nullptr,
                         nullptr);
}

void InstallFlareHooks()
{
    LightEnvironmentHooks& hooks = GetLightEnvironmentHooks();
    hooks.addFlare = &FlareUnit::AddFlareForLight;
    hooks.updateFlare = &FlareUnit::UpdateFlareForLight;
    hooks.removeFlare = &FlareUnit::RemoveFlareForLight;
}
