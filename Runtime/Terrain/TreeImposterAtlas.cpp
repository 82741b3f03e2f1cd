/*
 * Renders each tree prototype, as seen from the viewing camera's direction, into its own strip of
 * one shared texture that billboards sample. The constructor lays out the strips and creates two
 * textures of equal size, one with mipmaps, and a private inactive camera. UpdateImposters then
 * asks NeedsRender whether the view has turned enough, and if so aims the private camera and calls
 * RenderImposter for each strip. While the view turns the plain texture is used; after enough
 * still frames the mipmapped one takes over. The last rendered pitch and yaw are shared by the
 * render decision and the squash factors.
 */
#include "Runtime/Terrain/TreeImposterAtlas.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraTypes.h"
#include "Runtime/Camera/ImmediateDrawing.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/Rendering/RenderSettings.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Scene/AddComponent.h"
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/Scene/Transform.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Terrain/TerrainDatabases.h"
#include "Runtime/Textures/Objects/RenderTexture.h"

namespace
{
constexpr int kImposterHideFlags = 13;
constexpr float kImposterPi = 3.14159265f;

// The difference wrapped into (-pi, pi].
float WrapAngle(float difference)
{
    const float twoPi = 2.0f * kImposterPi;
    // Needed where an angle passes a full turn: 6.2 - 0 comes out as about -0.083 instead of 6.2,
    // so a tiny turn across zero is not taken for a large one.
    float wrapped = difference - std::floor(difference / twoPi) * twoPi;
    if (wrapped > kImposterPi)
        wrapped -= twoPi;
    return wrapped;
}

Transform* TransformOf(Camera* camera)
{
    Movra::GameObject* gameObject = camera != nullptr ? camera->GetGameObject() : nullptr;
    return gameObject != nullptr ? static_cast<Transform*>(gameObject->GetTransform()) : nullptr;
}
} // namespace

// Strips are fractions of the width, in proportion to the aspect capped at 1. Aspects 0.5 and 2
// give 129 + 257 = 386 texels, which round to a width of 512; the strips take 128/386 and 256/386
// of it. No prototypes give no strips and a width of 1.
int TreeImposterAtlas::ComputeLayout(const std::vector<float>& aspects, std::vector<Rectf>& areas)
{
    float sum = 0.0f;
    for (float aspect : aspects)
        sum += 256.0f * std::min(aspect, 1.0f) + 1.0f;
    const unsigned n = static_cast<unsigned>(std::max(0.0f, sum + 0.5f));
    unsigned power = 1;
    while (power < n && power < (1u << 30))
        power <<= 1;
    // Picks the nearer power of two, and the larger on a tie: 300 becomes 256, while 384 becomes
    // 512.
    unsigned width = (n - power / 2 < power - n) ? power / 2 : power;
    width = std::clamp(width, 1u, 2048u);
    areas.assign(aspects.size(), Rectf());
    const float texel = 1.0f / static_cast<float>(width);
    float x0 = 0.0f;
    for (size_t i = 0; i < aspects.size(); ++i)
    {
        // Each strip gives up one texel on both sides, which keeps filtering at its edge from
        // picking up the neighbouring tree.
        const float w = sum > 0.0f ? 256.0f * std::min(aspects[i], 1.0f) / sum : 0.0f;
        areas[i] = Rectf(x0 + texel, 0.0f, w - 2.0f * texel, 1.0f);
        x0 += w;
    }
    return static_cast<int>(width);
}

RenderTexture* TreeImposterAtlas::CreateImposterTexture(int width, int height, bool mipmap)
{
    auto* texture =
        dynamic_cast<RenderTexture*>(ProduceObject(RenderTexture::kClassId, 0, 40, kCreateObjectDefault));
    if (texture == nullptr)
        return nullptr;
    // The camera is given its target by instance ID, and 0 stands for no target there, so the
    // texture must have an ID of its own.
    if (texture->GetInstanceID() == 0)
        Object::AllocateInstanceId(texture);
    texture->SetDefaultValues();
    texture->SetHideFlags(kImposterHideFlags);
    texture->SetName("Tree Imposter Texture");
    texture->SetWidth(width);
    texture->SetHeight(height);
    texture->SetColorFormat(0);
    texture->SetDepthFormat(1);
    texture->SetMipMap(mipmap);
    texture->SetMipMapBias(-1.0f);
    texture->SetSRGBReadWrite(false);
    texture->OnAfterLoad(4);
    return texture;
}

// The last angles start at infinity, which NeedsRender takes as never rendered, so the first
// update draws. Without render texture support no textures or camera are created.
TreeImposterAtlas::TreeImposterAtlas(TreeDatabase& database)
    : m_Database(&database), m_LastPitch(std::numeric_limits<float>::infinity()),
      m_LastYaw(std::numeric_limits<float>::infinity())
{
    if (!RenderTexture::IsEnabled())
        return;
    m_Supported = 1;
    std::vector<float> aspects;
    for (const TreePrototypeRenderData& prototype : database.GetRenderData())
        aspects.push_back(prototype.aspect);
    const int width = std::min(ComputeLayout(aspects, m_Areas), m_MaxTextureWidth);
    m_Texture = CreateImposterTexture(width, m_TextureHeight, false);
    m_MipTexture = CreateImposterTexture(width, m_TextureHeight, true);
    // Left inactive: the camera only renders when told to, and is never listed with the
    // render manager while that may be walking its cameras.
    Movra::GameObject* gameObject =
        CreateGameObjectWithHideFlags("Imposter Camera", false, kImposterHideFlags, "Transform", "Camera", nullptr);
    m_Camera = gameObject != nullptr ? dynamic_cast<Camera*>(gameObject->FindComponentDerived(Camera::kClassId))
                                     : nullptr;
    if (m_Camera == nullptr)
        return;
    TargetCurrentTexture();
    m_Camera->SetClearFlags(2);
    m_Camera->SetBackgroundColor(ColorRGBAf(0.2f, 0.2f, 0.2f, 0.0f));
    m_Camera->SetOrthographic(true);
    // No layer is picked up by the camera itself; the trees are drawn by explicit calls in
    // RenderImposter.
    m_Camera->SetCullingMask(0);
    m_Camera->SetEnabled(false);
}

TreeImposterAtlas::~TreeImposterAtlas()
{
    if (m_Camera != nullptr)
        if (Movra::GameObject* gameObject = m_Camera->GetGameObject())
            DestroyObjectImmediately(gameObject);
    m_Camera = nullptr;
    if (m_Texture != nullptr)
        DestroyObjectNoChecks(m_Texture);
    if (m_MipTexture != nullptr)
        DestroyObjectNoChecks(m_MipTexture);
}

// Has to follow each change of m_UsingMipTexture, or the camera would go on rendering into the
// texture no longer in use.
void TreeImposterAtlas::TargetCurrentTexture()
{
    if (m_Camera == nullptr)
        return;
    RenderTexture* texture = GetCurrentTexture();
    m_Camera->SetTargetTextureID(texture != nullptr ? texture->GetInstanceID() : 0);
}

// Turns the stored pitch into degrees from -270 to 90 for inputs of one turn, so 350 degrees
// counts as -10. There s = 1 - cos(10) = 0.015, near 0 for a level view and 1 when looking
// straight down. u eases from 0 at 40 degrees to 1 at 90 (0.5 at 65) but is held at 0.1 or more,
// which the curve passes near 50. NeedsRender must have stored a pitch first.
void TreeImposterAtlas::GetSquashFactors(float& s, float& u) const
{
    float a = m_LastPitch * 0.5f / kImposterPi * 360.0f;
    if (a > 90.0f)
        a -= 360.0f;
    s = 1.0f - std::cos(a * kImposterPi / 180.0f);
    u = 0.0f;
    if (std::fabs(a) >= 40.0f)
    {
        const float x = std::clamp((std::fabs(a) - 40.0f) / 50.0f, 0.0f, 1.0f);
        u = 3.0f * x * x - 2.0f * x * x * x;
    }
    u = std::max(u, 0.1f);
}

// Decides whether to render and which texture to use; changed reports a switch of texture. Once 16
// still frames are counted, the next call switches to the mipmapped texture and renders again,
// because that one has not been drawn for this view. The first turn after that switches back. If
// the surfaces are not created it renders whatever the angles are.
bool TreeImposterAtlas::NeedsRender(float pitch, float yaw, bool surfaces, bool& changed)
{
    changed = false;
    if (m_StableFrames >= 16 && m_UsingMipTexture != 1)
    {
        m_UsingMipTexture = 1;
        TargetCurrentTexture();
        changed = true;
    }
    if (!changed)
    {
        if (surfaces)
        {
            // The limit is 0.1 degree, measured from the last rendered angles and not from the
            // previous frame, as they are not updated here. A slow drift of 0.03 degrees a frame
            // thus adds up and renders on the fourth frame.
            if (std::isfinite(m_LastPitch) && std::fabs(WrapAngle(pitch - m_LastPitch)) < 0.0017453292f &&
                std::fabs(WrapAngle(yaw - m_LastYaw)) < 0.0017453292f)
            {
                ++m_StableFrames;
                return false;
            }
            m_StableFrames = 0;
            if (m_UsingMipTexture == 1)
            {
                m_UsingMipTexture = 0;
                TargetCurrentTexture();
                changed = true;
            }
        }
    }
    m_LastPitch = pitch;
    m_LastYaw = yaw;
    return true;
}

// True means that the billboards' texture is now a different one, not that a render took place: a
// render into the same texture returns false.
bool TreeImposterAtlas::UpdateImposters(Camera& camera)
{
    if (!m_Supported || m_Camera == nullptr)
        return false;
    GfxDevice* device = CurrentGfxDevice();
    if (device != nullptr && !device->IsInsideFrame())
        device->BeginFrame();
    Transform* viewing = TransformOf(&camera);
    const Vector3f euler = viewing != nullptr ? viewing->GetRotation().ToEuler() : Vector3f(0, 0, 0);
    bool changed = false;
    RenderTexture* current = GetCurrentTexture();
    if (!NeedsRender(euler.x, euler.y, current != nullptr && current->IsCreated(), changed))
        return false;
    ++m_RenderCount;

    // Takes over pitch and yaw, converted from radians to degrees, but no roll. The matrix is read
    // after this turn; RenderImposter later moves the camera but does not rotate it.
    Transform* own = TransformOf(m_Camera);
    if (own != nullptr)
        own->SetLocalEulerAngles(Vector3f(euler.x * 57.29578f, euler.y * 57.29578f, 0.0f));
    m_CameraMatrix = m_Camera->GetWorldToCameraMatrix();

    RenderManager& manager = GetRenderManager();
    // The private camera's setup replaces the device state of the camera being drawn, so that
    // camera is remembered here, then made current and set up again at the end.
    Camera* previous = manager.GetCurrentCamera();
    // RenderImposter leaves the viewport on the last strip, so it is widened again before the one
    // clear that serves the whole atlas.
    m_Camera->SetNormalizedViewportRect(Rectf(0, 0, 1, 1));
    m_Camera->SetClearFlags(2);
    manager.SetCurrentCamera(m_Camera);
    m_Camera->SetupRender(2);
    m_Camera->Clear(false);
    if (RenderSettings* settings = GetRenderSettings())
        settings->SetupAmbient();
    std::vector<TreePrototypeRenderData>& prototypes = m_Database->GetRenderData();
    // Prototypes beyond the laid-out strips have no place in the texture and are skipped.
    for (size_t i = 0; i < prototypes.size() && i < m_Areas.size(); ++i)
        RenderImposter(m_Areas[i], prototypes[i]);
    manager.SetCurrentCamera(previous);
    if (previous != nullptr)
        previous->SetupRender(3);
    return changed;
}

void TreeImposterAtlas::RenderImposter(const Rectf& area, TreePrototypeRenderData& prototype)
{
    Mesh* mesh = prototype.mesh.Get();
    if (prototype.imposterMaterials.empty() || mesh == nullptr || m_Camera == nullptr)
        return;
    Transform* own = TransformOf(m_Camera);
    if (own != nullptr)
    {
        // Starts at the tree's mid-height and backs off along the camera's own view axis, far
        // enough to have the whole tree in front. With top 10, height 10 and width 5.7 it starts
        // at y = 5 and moves back 31.4.
        own->SetPosition(Vector3f(0.0f, prototype.top - prototype.height / 2.0f, 0.0f));
        const Vector3f back = own->TransformDirection(Vector3f(0.0f, 0.0f, -2.0f * (prototype.height + prototype.width)));
        own->SetPosition(own->GetPosition() + back);
    }
    m_Camera->SetClearFlags(4);
    m_Camera->SetNormalizedViewportRect(area);
    // The view fits the larger side and matches the strip's shape. Height 10 and width 5.7 give a
    // view 10 high and 5.7 wide; height 10 and width 20 give a 20 by 20 view, with the aspect held
    // at 1.
    m_Camera->SetAspect(std::min(prototype.aspect, 1.0f));
    m_Camera->SetOrthographicSize(std::max(prototype.height, prototype.width) / 2.0f);
    m_Camera->SetupRender(2);
    // A camera rendering into a texture covers all of it: the area is the device's viewport.
    if (RenderTexture* target = GetCurrentTexture())
    {
        const int w = target->GetWidth();
        const int h = target->GetHeight();
        RectInt32 viewport;
        // Rounds the strip to whole pixels, at least one each way. This must come after
        // SetupRender, which sets a viewport of its own.
        viewport.x = static_cast<int>(std::lround(area.x * static_cast<float>(w)));
        viewport.y = static_cast<int>(std::lround(area.y * static_cast<float>(h)));
        viewport.width = std::max(1, static_cast<int>(std::lround(area.width * static_cast<float>(w))));
        viewport.height = std::max(1, static_cast<int>(std::lround(area.height * static_cast<float>(h))));
        viewport = FlipRectForDevice(GetGfxDevice(), viewport);
        GetGfxDevice().SetViewport(viewport.x, viewport.y, viewport.width, viewport.height);
    }
    // Slot i draws sub-mesh i, so a sub-mesh without a material does not appear in the imposter.
    for (size_t i = 0; i < prototype.imposterMaterials.size(); ++i)
    {
        Material* material = prototype.imposterMaterials[i];
        // A material slot past the mesh's sub-meshes has nothing to draw.
        if (material == nullptr || static_cast<int>(i) >= mesh->GetSubMeshCount())
            continue;
        const int passes = material->GetPassCount();
        for (int pass = 0; pass < passes; ++pass)
        {
            if (!material->IsPassSupported(pass))
                continue;
            if (const ShaderChannelBindings* bindings = material->SetPass(pass))
                DrawMeshAtPositionRotation(*bindings, *mesh, Vector3f(0, 0, 0), Quaternionf::Identity(),
                                           static_cast<int>(i));
        }
    }
}
