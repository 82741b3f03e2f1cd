#pragma once
// Sprite: an asset naming a rectangle of a texture, with the small mesh that draws it (vertex
// positions and 16-bit indices), its pivot, nine-slice border, pixels per world unit and
// packing data. Renderers, the canvas and scripts read its render data, UV rectangles,
// padding and bounds; vertex UVs are derived from the positions when the texture is known.
#include <cstdint>
#include <vector>

#include "Runtime/Maths/Rect.h"
#include "Runtime/Maths/Vector2.h"
#include "Runtime/Maths/Vector3.h"
#include "Runtime/Maths/Vector4.h"
#include "Runtime/Meshes/AABB.h"
#include "Runtime/Meshes/MeshUsers.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Scene/Transform.h"

class Texture2D;
class Polygon2D;

// A stored pair of floats under a "Vector2f" node.
struct SpriteVector2
{
    float x = 0.0f;
    float y = 0.0f;
    static const char* GetTypeString() { return "Vector2f"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
    }
    bool operator==(const SpriteVector2& o) const { return x == o.x && y == o.y; }
};

// A stored four floats under a "Vector4f" node.
struct SpriteVector4
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 0.0f;
    static const char* GetTypeString() { return "Vector4f"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(z, "z");
        transfer.Transfer(w, "w");
    }
    bool operator==(const SpriteVector4& o) const { return x == o.x && y == o.y && z == o.z && w == o.w; }
};

// Only the position is stored; the UV is derived on load.
struct SpriteVertex
{
    Vector3f pos{0.0f, 0.0f, 0.0f};
    Vector2f uv;
    static const char* GetTypeString() { return "SpriteVertex"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(pos, "pos", 0x200000);
    }
};

// Bits of SpriteRenderData::settingsRaw; the others are carried unchanged.
enum
{
    kSpriteSettingPacked = 1 << 0,
    kSpriteSettingPackingRectangle = 1 << 1,
    kSpriteSettingUVsFromTransform = 1 << 7,
};

struct SpriteRenderData
{
    PPtr<Texture2D> texture;
    std::vector<SpriteVertex> vertices;
    std::vector<uint16_t> indices;
    Rectf textureRect;
    SpriteVector2 textureRectOffset;
    uint32_t settingsRaw = 0;
    // (x scale, x offset, y scale, y offset) from vertex position to texel coordinates.
    SpriteVector4 uvTransform{1.0f, 0.0f, 1.0f, 0.0f};
    bool uvsDirty = true;

    static const char* GetTypeString() { return "SpriteRenderData"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(texture, "texture");
        transfer.Transfer(vertices, "vertices");
        transfer.Transfer(indices, "indices");
        transfer.Align();
        transfer.Transfer(textureRect, "textureRect");
        transfer.Transfer(textureRectOffset, "textureRectOffset", 0x200000);
        transfer.Transfer(settingsRaw, "settingsRaw");
        transfer.Transfer(uvTransform, "uvTransform", 0x200000);
    }

    // Recomputes the vertex UVs when flagged and the texture is known.
    void UpdateUVs();
    // True when every index names one of the vertices.
    bool IndicesAreValid() const;
};

class Sprite : public NamedObject
{
public:
    static constexpr int kClassId = 213;
    static const char* GetClassStringStatic() { return "Sprite"; }
    Sprite(MemoryLabel label, int mode) : NamedObject(label, mode) {}
    // Waits until no queued draw reads the vertices, then tells the draw-now users it goes away.
    ~Sprite() override;
    void OnAfterLoad(int mode) override;
    int GetClassIdOfInstance() const override { return kClassId; }
    DECLARE_OBJECT_SERIALIZE()

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    SpriteRenderData& GetRenderData() { return m_RD; }
    const SpriteRenderData& GetRenderData() const { return m_RD; }
    // False when the stored indices reach past the vertices: such a sprite draws nothing.
    bool HasValidMesh() const { return m_MeshValid; }

    const Rectf& GetRect() const { return m_Rect; }
    void SetRect(const Rectf& rect) { m_Rect = rect; }
    const SpriteVector2& GetOffset() const { return m_Offset; }
    void SetOffset(const SpriteVector2& offset) { m_Offset = offset; }
    const SpriteVector4& GetBorder() const { return m_Border; }
    void SetBorder(const SpriteVector4& border) { m_Border = border; }
    float GetPixelsToUnits() const { return m_PixelsToUnits; }
    void SetPixelsToUnits(float value) { m_PixelsToUnits = value; }
    uint32_t GetExtrude() const { return m_Extrude; }
    void SetExtrude(uint32_t value) { m_Extrude = value; }

    // (left, bottom, right, top) pixels between the rectangle and what the texture holds.
    SpriteVector4 GetPadding() const;
    // (x0, y0, x1, y1) of the occupied texture rectangle, and of it shrunk by the border.
    SpriteVector4 GetOuterUV() const;
    SpriteVector4 GetInnerUV() const;
    AABB CalculateBounds(float shiftX = 0.0f, float shiftY = 0.0f) const;
    // Fills the polygon with the outline of the sprite's opaque pixels, in world units around
    // the pivot; a negative extrude takes the sprite's own.
    void GenerateOutline(int alphaTolerance, bool holeDetection, Polygon2D& polygon, int extrude, float detail) const;
    // Vertex, colour and UV always; normal and tangent when available.
    static uint32_t GetRenderChannels(uint32_t availableChannels);

    // A batch that hands the render data to the render thread marks it with its CPU fence;
    // whatever rewrites the data waits on that fence first.
    void SetRenderFence(uint32_t fence)
    {
        m_RenderFence = fence;
        m_RenderFencePending = true;
    }
    bool IsRenderFencePending() const { return m_RenderFencePending; }
    void WaitOnRenderThreadUse();

    // The draw-now renderers drawing this sprite: told after it is loaded again (changed) and
    // before it is destroyed.
    MeshUsers& GetSpriteUsers() { return m_SpriteUsers; }

private:
    Rectf m_Rect;
    SpriteVector2 m_Offset;
    SpriteVector4 m_Border;
    SpriteRenderData m_RD;
    float m_PixelsToUnits = 100.0f;
    uint32_t m_Extrude = 0;
    bool m_MeshValid = true;
    uint32_t m_RenderFence = 0;
    bool m_RenderFencePending = false;
    MeshUsers m_SpriteUsers;
};

template <class TransferFunction>
void Sprite::Transfer(TransferFunction& transfer)
{
    if constexpr (TransferFunction::kIsReading)
        WaitOnRenderThreadUse();
    NamedObject::Transfer(transfer);
    transfer.Align();
    transfer.Transfer(m_Rect, "m_Rect");
    transfer.Transfer(m_Offset, "m_Offset", 0x200000);
    transfer.Transfer(m_Border, "m_Border", 0x200000);
    transfer.Transfer(m_PixelsToUnits, "m_PixelsToUnits");
    transfer.Transfer(m_Extrude, "m_Extrude");
    transfer.Transfer(m_RD, "m_RD");
    transfer.Align();
}

// Flags every loaded sprite's UVs for recomputation (after textures were uploaded again).
void MarkAllSpriteUVsDirty();

// Adds the class registration of Sprite (class ID 213).
void RegisterSpriteClass();
