/*
 * Prepares a sprite's mesh data after loading and derives its padding, texture coordinates and
 * bounds from the stored rectangles. OnAfterLoad checks the indices, brings the vertex UVs up to
 * date and then tells the users registered in m_SpriteUsers. The uvsDirty mark links the parts:
 * MarkAllSpriteUVsDirty sets it, and UpdateUVs does its work only while it is set.
 */
#include "Runtime/Textures/Objects/Sprite.h"

#include <string>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Maths/PowerOfTwo.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Serialize/BinaryTransfer.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Textures/Objects/Texture2D.h"
#include "base/Logging.h"

IMPLEMENT_OBJECT_SERIALIZE(Sprite)

namespace SpriteUnit
{
// The base class record has to exist first, because RegisterClass names it as the parent.
void RegisterSpriteRecord()
{
    if (FindClassRecord(NamedObject::kClassId) == nullptr)
        EnsureClassRegistered(NamedObject::kClassId);
    RegisterClass(Sprite::kClassId, NamedObject::kClassId, Sprite::GetClassStringStatic(), sizeof(Sprite),
                  &ProduceObjectOf<Sprite>, false);
}
} // namespace SpriteUnit

bool SpriteRenderData::IndicesAreValid() const
{
    for (uint16_t index : indices)
        if (index >= vertices.size())
            return false;
    return true;
}

// Sprites without kSpriteSettingUVsFromTransform keep their stored UVs and just lose the mark. If
// the texture is missing the mark stays, so a later call tries again.
void SpriteRenderData::UpdateUVs()
{
    if (!uvsDirty)
        return;
    if ((settingsRaw & kSpriteSettingUVsFromTransform) == 0)
    {
        uvsDirty = false;
        return;
    }
    Texture2D* tex = texture.Get();
    if (tex == nullptr)
        return;
    float width = static_cast<float>(tex->GetDataWidth());
    float height = static_cast<float>(tex->GetDataHeight());
    // A texture the device holds at another size than its data: the uploaded size counts.
    if (tex->GetDimension() == 2 &&
        !(IsPowerOfTwo(tex->GetDataWidth()) && IsPowerOfTwo(tex->GetDataHeight())) &&
        !tex->IsNonPowerOfTwoSizeUsable())
    {
        width = static_cast<float>(tex->GetGLWidth());
        height = static_cast<float>(tex->GetGLHeight());
    }
    for (SpriteVertex& vertex : vertices)
    {
        // The transform turns a position into texels, x and z being scales and y and w offsets.
        // With pos.x 0.5, scale 100 and offset 64 the texel is 114, which on a width of 256 gives
        // about 0.445.
        vertex.uv.x = (vertex.pos.x * uvTransform.x + uvTransform.y) / width;
        vertex.uv.y = (vertex.pos.y * uvTransform.z + uvTransform.w) / height;
    }
    uvsDirty = false;
}

// Blocks until the render thread has passed the fence. The pending mark is cleared even without a
// device, so further calls return at once.
void Sprite::WaitOnRenderThreadUse()
{
    if (!m_RenderFencePending)
        return;
    if (GfxDevice* device = CurrentGfxDevice())
        device->WaitOnCPUFence(m_RenderFence);
    m_RenderFencePending = false;
}

Sprite::~Sprite()
{
    // The wait comes first because the members, vertices included, are freed once this body ends.
    WaitOnRenderThreadUse();
    MeshUsers::Notify(m_SpriteUsers, MeshUsers::kEventDestroyed);
}

void Sprite::OnAfterLoad(int mode)
{
    NamedObject::OnAfterLoad(mode);
    // Batching and the canvas index straight into the vertices: a sprite whose indices reach
    // past them is kept, reported once, and draws nothing.
    m_MeshValid = m_RD.IndicesAreValid();
    if (!m_MeshValid)
        ErrorStringObject(std::string("Sprite ") + GetName() + ": an index lies outside its " +
                              std::to_string(m_RD.vertices.size()) + " vertices; it is not drawn",
                          GetInstanceID());
    m_RD.UpdateUVs();
    // Users are told last, so they find the validity flag and the UVs already up to date.
    MeshUsers::Notify(m_SpriteUsers, MeshUsers::kEventChanged);
}

// x and y are the gaps before the texture rectangle, z and w those after it. A sprite 100 wide
// with a texture rectangle 80 wide at offset 5 has x = 5 and z = 100 - 85 = 15.
SpriteVector4 Sprite::GetPadding() const
{
    const Rectf& t = m_RD.textureRect;
    const SpriteVector2& o = m_RD.textureRectOffset;
    return SpriteVector4{o.x, o.y, m_Rect.width - (o.x + t.width), m_Rect.height - (o.y + t.height)};
}

SpriteVector4 Sprite::GetOuterUV() const
{
    const Texture2D* tex = m_RD.texture.Get();
    // Without a texture or a device size the whole 0 to 1 range is returned, which also avoids
    // dividing by zero.
    if (tex == nullptr || tex->GetGLWidth() <= 0 || tex->GetGLHeight() <= 0)
        return SpriteVector4{0.0f, 0.0f, 1.0f, 1.0f};
    const float sx = 1.0f / static_cast<float>(tex->GetGLWidth());
    const float sy = 1.0f / static_cast<float>(tex->GetGLHeight());
    const Rectf& t = m_RD.textureRect;
    return SpriteVector4{t.x * sx, t.y * sy, (t.x + t.width) * sx, (t.y + t.height) * sy};
}

SpriteVector4 Sprite::GetInnerUV() const
{
    const Texture2D* tex = m_RD.texture.Get();
    if (tex == nullptr || tex->GetGLWidth() <= 0 || tex->GetGLHeight() <= 0)
        return SpriteVector4{0.0f, 0.0f, 1.0f, 1.0f};
    const float sx = 1.0f / static_cast<float>(tex->GetGLWidth());
    const float sy = 1.0f / static_cast<float>(tex->GetGLHeight());
    const Rectf& t = m_RD.textureRect;
    const SpriteVector4 padding = GetPadding();
    // Borders are measured from the full sprite rectangle, but the texture rectangle already lacks
    // the padding, so only the difference moves the edge inwards. With border 12, padding 5 and
    // t.x 64 the left edge is at texel 71.
    return SpriteVector4{(t.x + (m_Border.x - padding.x)) * sx, (t.y + (m_Border.y - padding.y)) * sy,
                         (t.x + t.width - (m_Border.z - padding.z)) * sx,
                         (t.y + t.height - (m_Border.w - padding.w)) * sy};
}

// Pixels are divided by m_PixelsToUnits, which must not be zero. At 100 pixels per unit, a width
// of 200 gives a half width of 1, and an offset of 50 moves the centre to -0.5. The 0.1 keeps the
// flat sprite's box from having zero depth.
AABB Sprite::CalculateBounds(float shiftX, float shiftY) const
{
    const float scale = 1.0f / m_PixelsToUnits;
    const float halfWidth = 0.5f * m_Rect.width * scale;
    const float halfHeight = 0.5f * m_Rect.height * scale;
    const float cx = -m_Offset.x * scale + shiftX;
    const float cy = -m_Offset.y * scale + shiftY;
    return AABB(Vector3f(cx, cy, 0.0f), Vector3f(halfWidth, halfHeight, 0.1f));
}

uint32_t Sprite::GetRenderChannels(uint32_t availableChannels)
{
    // Bits 0, 2 and 3 are always requested, bits 1 and 5 only if available: 0x22 gives 0x2F, while
    // 0x10 gives 0x0D.
    return (1u << 0) | (1u << 2) | (1u << 3) | (availableChannels & ((1u << 1) | (1u << 5)));
}

// This only sets the marks; the UVs change when UpdateUVs next runs on each sprite.
void MarkAllSpriteUVsDirty()
{
    std::vector<Object*> sprites;
    FindAllObjectsOfClass(Sprite::kClassId, &sprites, false);
    for (Object* object : sprites)
        if (Sprite* sprite = dynamic_cast<Sprite*>(object))
            sprite->GetRenderData().uvsDirty = true;
}

void RegisterSpriteClass()
{
    AddClassRegistration(Sprite::kClassId, &SpriteUnit::RegisterSpriteRecord);
}
