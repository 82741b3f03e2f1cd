#pragma once
// CanvasRenderer: the drawable state of one canvas-UI item as managed UI code pushes it
// (vertices, colour, material and texture, mask flag). Changes are recorded as pending bits,
// the renderer is queued with the canvas manager, and the sync copies them into its items.
#include <cstdint>

#include "Runtime/CanvasUI/CanvasBatch.h"
#include "Runtime/Maths/Color.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/GameObject.h"

class Material;
class Object;

namespace UI
{
class Canvas;

// Pending-change bits.
enum CanvasRendererPending
{
    kPendingCanvasRect = 0x001,
    kPendingMatrix = 0x002,
    kPendingBounds = 0x004,
    kPendingMaterial = 0x008,
    kPendingStencil = 0x010,
    kPendingVertices = 0x020,
    kPendingColor = 0x040,
    kPendingGroupAlpha = 0x080,
    kPendingOrderKey = 0x100,
    kPendingWhenInactive = 0x200,
    kPendingRebuild = 0x400,
};

class CanvasRenderer : public Component
{
public:
    static constexpr int kClassId = 222;
    static const char* GetClassStringStatic() { return "CanvasRenderer"; }
    CanvasRenderer(MemoryLabel label, int mode);
    ~CanvasRenderer() override;

    void OnAfterLoad(int mode) override;
    void CheckConsistency() override;
    int GetClassIdOfInstance() const override { return kClassId; }
    void WillDestroyComponent() override;
    DECLARE_OBJECT_SERIALIZE()
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Component::Transfer(transfer);
    }

    void SetVertices(const UIVertex* source, int count);
    void SetColor(const ColorRGBAf& color);
    const ColorRGBAf& GetColor() const { return m_Color; }
    void SetMaterial(Material* material, Object* texture);
    void SetIsMask(bool mask);
    bool GetIsMask() const { return m_IsMask != 0; }
    void Clear();
    int GetAbsoluteDepth() const { return m_Primary.IsRegistered() ? m_Primary.absoluteDepth : -1; }

    Canvas* RegisterWithCanvas(Canvas* canvas, int which);
    void SyncToCanvas();
    void OnTransformChanged(int flags);
    void OnCanvasGroupChanged();

    // Masks: stencil-writing and stencil-clearing copies of the material.
    void CreateStencilMaterials();
    void DestroyStencilMaterials();

    int GetVertexCount() const { return m_VertexCount; }
    const UIVertex* GetVertices() const { return m_Vertices; }
    int32_t GetMaterialID() const { return m_Material; }
    int32_t GetMaskMaterialID() const { return m_MaskMaterial; }
    int32_t GetUnmaskMaterialID() const { return m_UnmaskMaterial; }
    int32_t GetTextureID() const { return m_Texture; }
    uint16_t GetPending() const { return m_Pending; }
    // Held by instance ID: a canvas destroyed first reads as none.
    Canvas* GetCanvas() const;
    void SetCanvasMoved() { m_CanvasMoved = 1; }
    CanvasItemRef& GetPrimary() { return m_Primary; }
    CanvasItemRef& GetPop() { return m_Pop; }

private:
    void Queue();
    void SetCanvas(Canvas* canvas);
    void UnregisterAll();

    ColorRGBAf m_Color;
    UIVertex* m_Vertices;
    int32_t m_VertexCount;
    int32_t m_Material;
    int32_t m_MaskMaterial;
    int32_t m_UnmaskMaterial;
    int32_t m_Texture;
    uint16_t m_Pending;
    uint8_t m_IsMask;
    int32_t m_CanvasID;
    uint8_t m_CanvasMoved;
    CanvasItemRef m_Primary;
    CanvasItemRef m_Pop;
};

// The nearest canvas on the game object or above it, added or not; null when none.
Canvas* FindCanvasInParents(GameObject* gameObject);
} // namespace UI
