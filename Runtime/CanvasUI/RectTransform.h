#pragma once
// RectTransform: the transform of a canvas-UI item. It places the item as a rectangle relative
// to its parent's rectangle (anchors, anchored position, size delta, pivot) and keeps the
// rectangle, the local position and its rect-transform children up to date.
#include "Runtime/Maths/Rect.h"
#include "Runtime/Maths/Vector2.h"
#include "Runtime/Scene/Transform.h"

template <>
struct SerializeTraits<Vector2f>
{
    static const char* GetTypeString() { return "Vector2f"; }
    static constexpr bool kAlignAfter = false;
    static constexpr size_t kMinStreamSize = 8;
    template <class TransferFunction>
    static void Transfer(Vector2f& data, TransferFunction& transfer)
    {
        transfer.Transfer(data.x, "x");
        transfer.Transfer(data.y, "y");
    }
};

class Sprite;

namespace UI
{
class RectTransform : public Transform
{
public:
    static constexpr int kClassId = 224;
    static const char* GetClassStringStatic() { return "RectTransform"; }

    // Result bits of UpdateRect.
    enum
    {
        kPositionMoved = 1,
        kRectChanged = 2,
    };

    RectTransform(MemoryLabel label, int mode);

    void OnAfterLoad(int mode) override;
    void SetDefaultValues() override;
    void Reset() override;
    int GetClassIdOfInstance() const override { return kClassId; }
    void SupportedMessagesDidChange(uint32_t mask) override;
    void Deactivate(int operation) override;
    DECLARE_OBJECT_SERIALIZE()

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Computes the rectangle first when it is still (0, 0, 0, 0).
    const Rectf& GetRect();
    const Vector2f& GetAnchorMin() const { return m_AnchorMin; }
    const Vector2f& GetAnchorMax() const { return m_AnchorMax; }
    const Vector2f& GetAnchoredPosition() const { return m_AnchoredPosition; }
    const Vector2f& GetSizeDelta() const { return m_SizeDelta; }
    const Vector2f& GetPivot() const { return m_Pivot; }
    void SetAnchorMin(const Vector2f& value);
    void SetAnchorMax(const Vector2f& value);
    void SetAnchoredPosition(const Vector2f& value);
    void SetSizeDelta(const Vector2f& value);
    void SetPivot(const Vector2f& value);

    // (xMin, yMin, width, height) of the rectangle in the parent's space.
    Rectf GetRectInParentSpace();
    int UpdateRect();
    void UpdateIfDirty();
    void OnTransformChanged(int flags);
    void SendReapplyDrivenProperties();

    // Re-parenting that keeps the world position: the state before, and its application after.
    void GetWorldCornersInput(Rectf& rect, Vector3f& worldPosition);
    void ApplyDrivenPosition(const Vector3f& oldWorldPosition, const Rectf& oldRect);
    // The SetParent hook: phase 0 keeps the state before, phase 1 applies it.
    static void OnParentChanging(Transform& transform, int phase);

    // The size (and pivot) a sprite gives; no sprite, or one whose pixels-to-units is not a
    // usable divisor, sets the size delta to (1, 1).
    void ApplySpriteSize(const Sprite* sprite);

    // Tolerance of the setters: |b - a| < max(1e-6 * max(|a|, |b|), 8e-5).
    static bool ApproximatelyEqual(float a, float b);

private:
    void UpdateChildRects();
    bool SetIfDifferent(Vector2f& stored, const Vector2f& value);

    Rectf m_Rect;
    Vector2f m_AnchorMin;
    Vector2f m_AnchorMax;
    Vector2f m_AnchoredPosition;
    Vector2f m_SizeDelta;
    Vector2f m_Pivot;
    // State kept across a SetParent that keeps the world position.
    Rectf m_ReparentRect;
    Vector3f m_ReparentWorldPosition;
};

template <class TransferFunction>
void RectTransform::Transfer(TransferFunction& transfer)
{
    Transform::Transfer(transfer);
    transfer.Transfer(m_AnchorMin, "m_AnchorMin", 0x200000);
    transfer.Transfer(m_AnchorMax, "m_AnchorMax", 0x200000);
    transfer.Transfer(m_AnchoredPosition, "m_AnchoredPosition", 0x200000);
    transfer.Transfer(m_SizeDelta, "m_SizeDelta", 0x200000);
    transfer.Transfer(m_Pivot, "m_Pivot", 0x200000);
}
} // namespace UI
