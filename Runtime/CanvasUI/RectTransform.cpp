/*
 * Keeps a canvas item's rectangle, local position and child rectangles in step with its anchors,
 * anchored position, size delta and pivot. Those five fields are the input; m_Rect and the local
 * position are derived from them. A setter stores its value and calls UpdateIfDirty, which
 * recomputes through UpdateRect and, when the rectangle changed, walks the children and then sends
 * the dimensions message. Control also runs the other way: a move made through the transform
 * arrives at OnTransformChanged and is folded back into the anchored position.
 */
#include "Runtime/CanvasUI/RectTransform.h"

#include <algorithm>
#include <cmath>

#include "Runtime/CanvasUI/CanvasManagedCalls.h"
#include "Runtime/Meshes/SpriteRenderer.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Serialize/BinaryTransfer.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Textures/Objects/Sprite.h"

IMPLEMENT_OBJECT_SERIALIZE(UI::RectTransform)

namespace UI
{
// The zero m_Rect doubles as the not-yet-computed mark that GetRect tests.
RectTransform::RectTransform(MemoryLabel label, int mode)
    : Transform(label, mode), m_Rect(0, 0, 0, 0), m_AnchorMin(0.5f, 0.5f), m_AnchorMax(0.5f, 0.5f),
      m_AnchoredPosition(0, 0), m_SizeDelta(100, 100), m_Pivot(0.5f, 0.5f)
{
    SetNotifyFlag(true);
}

bool RectTransform::ApproximatelyEqual(float a, float b)
{
    // The fixed floor of 8e-5 rules up to magnitude 80; beyond that the relative part takes over,
    // so near 1000 values less than about 0.001 apart count as equal.
    const float limit = std::max(1e-6f * std::max(std::fabs(a), std::fabs(b)), 8e-5f);
    return std::fabs(b - a) < limit;
}

bool RectTransform::SetIfDifferent(Vector2f& stored, const Vector2f& value)
{
    // One component outside the tolerance is enough to store both. A skipped value triggers no
    // layout work.
    if (ApproximatelyEqual(stored.x, value.x) && ApproximatelyEqual(stored.y, value.y))
        return false;
    stored = value;
    UpdateIfDirty();
    return true;
}

void RectTransform::SetAnchorMin(const Vector2f& value)
{
    SetIfDifferent(m_AnchorMin, value);
}
void RectTransform::SetAnchorMax(const Vector2f& value)
{
    SetIfDifferent(m_AnchorMax, value);
}
void RectTransform::SetAnchoredPosition(const Vector2f& value)
{
    SetIfDifferent(m_AnchoredPosition, value);
}
void RectTransform::SetSizeDelta(const Vector2f& value)
{
    SetIfDifferent(m_SizeDelta, value);
}
void RectTransform::SetPivot(const Vector2f& value)
{
    SetIfDifferent(m_Pivot, value);
}

const Rectf& RectTransform::GetRect()
{
    // A rectangle of zero size also has its corner at zero, so it is recomputed on each call.
    // UpdateRect may move the local position and notify, but its result is dropped here: children
    // are not walked.
    if (m_Rect.x == 0.0f && m_Rect.y == 0.0f && m_Rect.width == 0.0f && m_Rect.height == 0.0f)
        UpdateRect();
    return m_Rect;
}

Rectf RectTransform::GetRectInParentSpace()
{
    Rectf parent(0, 0, 0, 0);
    if (RectTransform* father = dynamic_cast<RectTransform*>(GetParent()))
        parent = father->GetRect();
    // Example in x: parent x -400 and width 800, both anchors 0.5, anchored position 10, size
    // delta 100 and pivot 0.5 give w = 800 * 0 + 100 = 100 and xMin = -400 + 400 + 10 - 50 = -40.
    const float w = parent.width * (m_AnchorMax.x - m_AnchorMin.x) + m_SizeDelta.x;
    const float h = parent.height * (m_AnchorMax.y - m_AnchorMin.y) + m_SizeDelta.y;
    const float xMin = parent.x + parent.width * m_AnchorMin.x + m_AnchoredPosition.x - m_SizeDelta.x * m_Pivot.x;
    const float yMin = parent.y + parent.height * m_AnchorMin.y + m_AnchoredPosition.y - m_SizeDelta.y * m_Pivot.y;
    return Rectf(xMin, yMin, w, h);
}

int RectTransform::UpdateRect()
{
    const Rectf r = GetRectInParentSpace();
    // The pivot point in the parent's space becomes the local position. With xMin -40, width 100
    // and pivot 0.5, px is 10 and the stored x below is -40 - 10 = -50.
    const float px = r.x + r.width * m_Pivot.x;
    const float py = r.y + r.height * m_Pivot.y;
    int result = 0;
    const Vector3f& local = GetLocalPosition();
    if (local.x != px || local.y != py)
    {
        // Written without the transform's own setter: the change is the system's (0x40).
        SetLocalPositionDeferred(Vector3f(px, py, local.z));
        SendTransformChanged(kPositionChanged | kReloaded);
        result |= kPositionMoved;
    }
    // Stored relative to the pivot, so a pure move normally reports kPositionMoved without
    // kRectChanged.
    const Rectf rect(r.x - px, r.y - py, r.width, r.height);
    if (!(rect == m_Rect))
    {
        m_Rect = rect;
        result |= kRectChanged;
    }
    return result;
}

void RectTransform::UpdateChildRects()
{
    for (int i = 0; i < GetChildCount(); ++i)
    {
        RectTransform* child = dynamic_cast<RectTransform*>(GetChild(i));
        if (child == nullptr)
            continue;
        // Descent stops where a child's rectangle stayed the same, because its own children are
        // laid out from that rectangle. A child whose anchors coincide keeps its size when the
        // parent grows, so its branch ends here.
        if (child->UpdateRect() & kRectChanged)
        {
            child->UpdateChildRects();
            if (GameObject* go = child->GetGameObject())
            {
                MessageData none;
                go->SendMessage(kRectTransformDimensionsChange, none);
            }
        }
    }
}

void RectTransform::UpdateIfDirty()
{
    if ((UpdateRect() & kRectChanged) == 0)
        return;
    UpdateChildRects();
    if (GameObject* go = GetGameObject())
    {
        MessageData none;
        go->SendMessage(kRectTransformDimensionsChange, none);
    }
}

void RectTransform::OnTransformChanged(int flags)
{
    if (flags & kParentChanged)
    {
        UpdateIfDirty();
        return;
    }
    // Accepts the position bit without the other bits of 0xC1. The notice UpdateRect sends carries
    // kReloaded and must not be solved back into an anchored position.
    if ((flags & 0xC1) == kPositionChanged)
    {
        const Rectf r = GetRectInParentSpace();
        const float px = r.x + r.width * m_Pivot.x;
        const float py = r.y + r.height * m_Pivot.y;
        const Vector3f& local = GetLocalPosition();
        // The pivot point shifts one for one with the anchored position, so adding the gap makes
        // the layout land on the new local position. With anchored position 10, px 10 and local x
        // 25, the result is 25.
        SetAnchoredPosition(Vector2f(local.x + m_AnchoredPosition.x - px, local.y + m_AnchoredPosition.y - py));
    }
}

void RectTransform::SendReapplyDrivenProperties()
{
    CanvasManagedCalls::SendReapplyDrivenProperties(*this);
}

void RectTransform::GetWorldCornersInput(Rectf& rect, Vector3f& worldPosition)
{
    // Hands out the pivot-relative rectangle and the world position, not corners.
    rect = GetRect();
    worldPosition = GetPosition();
}

void RectTransform::ApplyDrivenPosition(const Vector3f& oldWorldPosition, const Rectf& oldRect)
{
    UpdateRect();
    // Width is a share of the parent plus the size delta, so adding the lost width restores it.
    // Stretched over a parent going from 800 to 600, the delta grows by 200.
    m_SizeDelta.x += oldRect.width - m_Rect.width;
    m_SizeDelta.y += oldRect.height - m_Rect.height;
    UpdateRect();
    const Vector3f d = oldWorldPosition - GetPosition();
    const Transform* parent = GetParent();
    const Matrix4x4f worldToLocal = parent != nullptr ? parent->GetWorldToLocalMatrix() : GetWorldToLocalMatrix();
    // The offset is a direction, so the matrix translation is left out; z is not corrected.
    const float dx = worldToLocal.Get(0, 0) * d.x + worldToLocal.Get(0, 1) * d.y + worldToLocal.Get(0, 2) * d.z;
    const float dy = worldToLocal.Get(1, 0) * d.x + worldToLocal.Get(1, 1) * d.y + worldToLocal.Get(1, 2) * d.z;
    m_AnchoredPosition.x += dx;
    m_AnchoredPosition.y += dy;
    UpdateIfDirty();
}

void RectTransform::OnParentChanging(Transform& transform, int phase)
{
    RectTransform* rt = dynamic_cast<RectTransform*>(&transform);
    if (rt == nullptr)
        return;
    // The saved state lives in the moved item itself, so phase 0 must have run on the same
    // transform, still under its old parent, before the other phase applies it.
    if (phase == 0)
        rt->GetWorldCornersInput(rt->m_ReparentRect, rt->m_ReparentWorldPosition);
    else
        rt->ApplyDrivenPosition(rt->m_ReparentWorldPosition, rt->m_ReparentRect);
}

void RectTransform::SetDefaultValues()
{
    Transform::SetDefaultValues();
    m_AnchorMin = Vector2f(0.5f, 0.5f);
    m_AnchorMax = Vector2f(0.5f, 0.5f);
    m_AnchoredPosition = Vector2f(0, 0);
    m_SizeDelta = Vector2f(100, 100);
    m_Pivot = Vector2f(0.5f, 0.5f);
}

void RectTransform::ApplySpriteSize(const Sprite* sprite)
{
    // A pixels-to-units of 0 (or not a number) would divide by zero: such a sprite counts as none.
    const float ptu = sprite != nullptr ? sprite->GetPixelsToUnits() : 0.0f;
    // A NaN passes the comparison with zero and is caught by isfinite.
    if (sprite == nullptr || !(ptu != 0.0f) || !std::isfinite(ptu))
    {
        SetSizeDelta(Vector2f(1, 1));
        return;
    }
    const Rectf& r = sprite->GetRect();
    const float w = r.width / ptu;
    const float h = r.height / ptu;
    SetSizeDelta(Vector2f(w, h));
    if (w != 0.0f && h != 0.0f)
    {
        const AABB bounds = sprite->CalculateBounds();
        // Places the pivot at the sprite's origin within its bounds: width 2, extent 1 and centre
        // 0 give 0.5, while centre 1 gives 0, the left edge. A zero width or height skips this
        // division.
        SetPivot(Vector2f((bounds.m_Extent.x - bounds.m_Center.x) / w, (bounds.m_Extent.y - bounds.m_Center.y) / h));
    }
}

void RectTransform::Reset()
{
    // Only an item with a sprite renderer takes its size (and pivot) from the renderer's sprite.
    GameObject* go = GetGameObject();
    Component* renderer = go != nullptr ? go->FindComponentExact(SpriteRenderer::kClassId) : nullptr;
    if (renderer != nullptr)
        ApplySpriteSize(static_cast<SpriteRenderer*>(renderer)->GetSprite());
}

void RectTransform::OnAfterLoad(int mode)
{
    Transform::OnAfterLoad(mode);
    // m_Rect is not serialized, so it is rebuilt from the loaded fields before managed code is
    // asked to reapply driven properties.
    UpdateIfDirty();
    SendReapplyDrivenProperties();
}

void RectTransform::SupportedMessagesDidChange(uint32_t)
{
    SetNotifyFlag(true);
}

void RectTransform::Deactivate(int operation)
{
    if (operation == 2)
    {
        MessageData none;
        BroadcastMessage(kRectTransformRemoved, none);
    }
    SendReapplyDrivenProperties();
}
} // namespace UI
