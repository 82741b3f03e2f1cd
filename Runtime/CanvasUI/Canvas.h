/*
 * Many setters here only store a value, so its effect appears when a later step reads it, such as
 * CheckConsistency, UpdateCanvasRectTransform or Prepare. Parent and nested canvases are linked by
 * raw pointers that the enable, disable, reparent and destroy paths keep in step.
 */
#pragma once
// Canvas: the root of a canvas-UI hierarchy. It decides how its items reach the screen (render
// mode, camera, plane distance), their size (scale factor, pixel snapping) and the draw order of
// canvases; it collects the canvas renderers below it into its item list, numbers them, places
// its own rect transform for the screen-space modes and prepares its batched meshes.
#include <cstdint>
#include <vector>

#include "Runtime/CanvasUI/CanvasBatch.h"
#include "Runtime/Meshes/AABB.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Scene/Behaviour.h"

class Camera;
class Material;
class Transform;

namespace UI
{
class CanvasRenderer;
class RectTransform;

enum CanvasRenderMode
{
    kScreenSpaceOverlay = 0,
    kScreenSpaceCamera = 1,
    kWorldSpace = 2,
};

class Canvas : public Behaviour
{
public:
    static constexpr int kClassId = 223;
    static const char* GetClassStringStatic() { return "Canvas"; }
    Canvas(MemoryLabel label, int mode);
    ~Canvas() override;

    void OnAfterLoad(int mode) override;
    void CheckConsistency() override;
    int GetClassIdOfInstance() const override { return kClassId; }
    void AddToManager() override;
    void RemoveFromManager() override;
    DECLARE_OBJECT_SERIALIZE()
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // Names and order define the serialized layout, base class first. The scale factor and
        // reference pixels per unit are not transferred, so a newly built canvas starts with the
        // constructor's 1 and 100.
        Behaviour::Transfer(transfer);
        transfer.SetVersion(2);
        transfer.Transfer(m_RenderMode, "m_RenderMode");
        transfer.Transfer(m_Camera, "m_Camera", 0x800);
        transfer.Transfer(m_PlaneDistance, "m_PlaneDistance");
        transfer.Transfer(m_PixelPerfect, "m_PixelPerfect");
        transfer.Transfer(m_ReceivesEvents, "m_ReceivesEvents");
        transfer.Transfer(m_OverrideSorting, "m_OverrideSorting");
        transfer.Transfer(m_OverridePixelPerfect, "m_OverridePixelPerfect");
        // Pads after the four single-byte flags, so that the 32-bit layer ID starts on an aligned
        // position.
        transfer.Align();
        transfer.Transfer(m_SortingLayerID, "m_SortingLayerID", 1);
        transfer.Transfer(m_SortingOrder, "m_SortingOrder", 1);
    }

    Canvas* GetRootCanvas();
    Canvas* GetParentCanvas() const { return m_ParentCanvas; }
    bool IsRootCanvas() const { return m_ParentCanvas == nullptr; }
    int GetRenderMode();
    // The stored mode, which can differ from GetRenderMode: that one asks the root and falls back
    // to overlay when the camera is missing.
    int GetOwnRenderMode() const { return m_RenderMode; }
    void SetRenderMode(int mode) { m_RenderMode = mode; }
    Camera* GetRootCamera();
    void SetCamera(Camera* camera);
    // Read from the root, so a nested canvas's own copy has no effect.
    float GetScaleFactor() { return GetRootCanvas()->m_ScaleFactor; }
    void SetScaleFactor(float value);
    float GetReferencePixelsPerUnit() { return GetRootCanvas()->m_ReferencePixelsPerUnit; }
    void SetReferencePixelsPerUnit(float value);
    bool GetPixelPerfect();
    void SetPixelPerfect(bool value) { m_PixelPerfect = value; }
    void SetOverridePixelPerfect(bool value) { m_OverridePixelPerfect = value; }
    float GetPlaneDistance() const { return m_PlaneDistance; }
    void SetPlaneDistance(float value) { m_PlaneDistance = value; }
    int GetRenderOrder();
    int GetSortingOrder() const { return m_SortingOrder; }
    // Keeps only the low 16 bits, so orders outside -32768 to 32767 wrap: 40000 becomes -25536.
    void SetSortingOrder(int order) { m_SortingOrder = static_cast<int16_t>(order); }
    int GetCachedSortingLayerValue() const { return m_CachedSortingLayerValue; }
    uint32_t GetSortingLayerID() const { return m_SortingLayerID; }
    bool GetOverrideSorting() const { return m_OverrideSorting; }
    void SetOverrideSorting(bool value) { m_OverrideSorting = value; }
    static Material* GetDefaultCanvasMaterial();
    static Material* GetDefaultCanvasTextMaterial();

    CanvasBatch& GetBatch() { return m_Batch; }
    std::vector<Canvas*>& GetNestedCanvases() { return m_NestedCanvases; }
    float GetNestedOrder() const { return m_NestedOrder; }
    Matrix4x4f& GetOverlayMatrix() { return m_OverlayMatrix; }

    void UpdateParentCanvas();
    void OnTransformChanged(int flags);
    void CollectItems();
    void AssignAbsoluteDepths();
    float GetAlpha();
    bool Prepare();
    AABB GetHierarchyBounds();
    void SetBoundsDirtyUp();
    static void UpdateCanvasRectTransform(Canvas& canvas, bool placeOnCamera);
    static void PlaceInFrontOfCamera(Canvas& canvas, int& flags);
    void UpdateCameraPlacement();
    void StoreWorldToCanvasMatrix();
    static bool CompareNested(Canvas* a, Canvas* b);
    RectTransform* GetRectTransform();
    Transform* GetCanvasTransform();

private:
    void AssignDepthsRecursive(int& counter);
    void MakePlaceholderItem(Canvas& nested);

    int32_t m_RenderMode;
    PPtr<Camera> m_Camera;
    Matrix4x4f m_OverlayMatrix;
    CanvasBatch m_Batch;
    // Nearest enabled canvas above, not owned. Null for a root and after the canvas has been
    // disabled.
    Canvas* m_ParentCanvas;
    // Position among the parent's placeholders, counted from 0, or -1 if the last gather found
    // none for this canvas.
    float m_NestedOrder;
    float m_ScaleFactor;
    float m_ReferencePixelsPerUnit;
    bool m_PixelPerfect;
    bool m_OverridePixelPerfect;
    bool m_ReceivesEvents;
    float m_PlaneDistance;
    uint32_t m_SortingLayerID;
    int16_t m_SortingOrder;
    bool m_OverrideSorting;
    // Cached by GetHierarchyBounds and valid only while m_BoundsDirty is false. When nothing was
    // merged, the minimum stays above the maximum, which marks the box as empty.
    Vector3f m_BoundsMin;
    Vector3f m_BoundsMax;
    bool m_BoundsDirty;
    // Layer value looked up from m_SortingLayerID and narrowed to 16 bits. CompareNested reads
    // this copy instead of repeating the lookup for each comparison.
    int16_t m_CachedSortingLayerValue;
    // Nested canvases drawn as part of this one, not owned. Those that override sorting are left
    // out, although their parent link points here. CollectItems sorts the list, and depth
    // numbering relies on that order.
    std::vector<Canvas*> m_NestedCanvases;
};
} // namespace UI
