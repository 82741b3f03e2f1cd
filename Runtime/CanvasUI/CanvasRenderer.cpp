/*
 * Holds what one UI element draws with and copies it into items in its canvas's batch. Setters
 * store the value, add bits to m_Pending and queue the renderer with the CanvasManager;
 * SyncToCanvas() later applies those bits to the items in one go. There are up to two items, a
 * primary one and a pop one, which uses the unmask material. The items point straight at the
 * renderer's vertex array, so code that frees the array has to re-point or remove them first. The
 * canvas and the materials are held by instance ID and resolved at each use.
 */
#include "Runtime/CanvasUI/CanvasRenderer.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "Runtime/CanvasUI/Canvas.h"
#include "Runtime/CanvasUI/CanvasGroup.h"
#include "Runtime/CanvasUI/CanvasManager.h"
#include "Runtime/Core/FastPropertyName.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Scene/Transform.h"
#include "Runtime/Serialize/BinaryTransfer.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Shaders/Material.h"

IMPLEMENT_OBJECT_SERIALIZE(UI::CanvasRenderer)

namespace UI
{
namespace
{
// Starting value for min and max searches, so that the first point compared replaces it.
constexpr float kRendererInf = std::numeric_limits<float>::infinity();

// Uses the upper three rows only and does no divide by w, so it is right for affine matrices and
// not for projections.
Vector3f RendererAffinePoint(const Matrix4x4f& m, const Vector3f& p)
{
    return Vector3f(m.Get(0, 0) * p.x + m.Get(0, 1) * p.y + m.Get(0, 2) * p.z + m.Get(0, 3),
                    m.Get(1, 0) * p.x + m.Get(1, 1) * p.y + m.Get(1, 2) * p.z + m.Get(1, 3),
                    m.Get(2, 0) * p.x + m.Get(2, 1) * p.y + m.Get(2, 2) * p.z + m.Get(2, 3));
}

// Marks the canvas and its parents hierarchy dirty up to and including the first whose item
// list is not empty.
void MarkCanvasChainDirty(Canvas* canvas)
{
    for (Canvas* c = canvas; c != nullptr; c = c->GetParentCanvas())
    {
        c->GetBatch().hierarchyDirty = true;
        if (c->GetBatch().GetItemCount() != 0)
            break;
    }
}
} // namespace

Canvas* FindCanvasInParents(GameObject* gameObject)
{
    // The search begins at the object itself, so a canvas on the same object wins over one further
    // up. The loop does not test whether the canvas is enabled.
    for (Transform* t = GetTransformOf(gameObject); t != nullptr; t = t->GetParent())
    {
        GameObject* go = t->GetGameObject();
        if (go == nullptr)
            continue;
        if (Canvas* canvas = dynamic_cast<Canvas*>(go->FindComponentExact(Canvas::kClassId)))
            return canvas;
    }
    return nullptr;
}

CanvasRenderer::CanvasRenderer(MemoryLabel label, int mode)
    : Component(label, mode), m_Color{1, 1, 1, 1}, m_Vertices(nullptr), m_VertexCount(0), m_Material(0),
      m_MaskMaterial(0), m_UnmaskMaterial(0), m_Texture(0), m_Pending(0), m_IsMask(0), m_CanvasID(0),
      m_CanvasMoved(0)
{
}

Canvas* CanvasRenderer::GetCanvas() const
{
    return m_CanvasID != 0 ? dynamic_cast<Canvas*>(PPtrResolve(m_CanvasID)) : nullptr;
}

void CanvasRenderer::SetCanvas(Canvas* canvas)
{
    const int32_t id = canvas != nullptr ? canvas->GetInstanceID() : 0;
    // Changes queued under the old canvas follow the renderer to its new one.
    if (id != m_CanvasID && m_Pending != 0)
    {
        if (CanvasManager* manager = GetCanvasManager())
            manager->UnmarkRendererDirty(GetCanvas(), this);
    }
    m_CanvasID = id;
}

CanvasRenderer::~CanvasRenderer()
{
    // The items go before the vertex array does, because they point into it.
    UnregisterAll();
    DestroyStencilMaterials();
    delete[] m_Vertices;
    m_Vertices = nullptr;
    if (CanvasManager* manager = GetCanvasManager())
        manager->ForgetRenderer(this);
}

void CanvasRenderer::WillDestroyComponent()
{
    UnregisterAll();
    // Clear() queues the renderer again, so ForgetRenderer() has to come after it. Zeroing the
    // canvas ID last makes any later Queue() do nothing.
    Clear();
    if (CanvasManager* manager = GetCanvasManager())
        manager->ForgetRenderer(this);
    m_CanvasID = 0;
}

void CanvasRenderer::UnregisterAll()
{
    // Either item may be missing: the pop item is registered only when RegisterWithCanvas() is
    // called with 2.
    if (m_Primary.IsRegistered())
        m_Primary.list->RemoveItem(m_Primary);
    if (m_Pop.IsRegistered())
        m_Pop.list->RemoveItem(m_Pop);
}

void CanvasRenderer::Queue()
{
    Canvas* canvas = GetCanvas();
    // Without a canvas nothing is queued, but the bits stay in m_Pending and are applied once the
    // renderer has a canvas and is queued again.
    if (canvas == nullptr)
        return;
    if (CanvasManager* manager = GetCanvasManager())
        manager->MarkRendererDirty(canvas, this);
}

void CanvasRenderer::SetVertices(const UIVertex* source, int count)
{
    // A negative count or a null source counts as no vertices.
    if (count < 0 || source == nullptr)
        count = 0;
    // The array is replaced only when the count changes; an equal count is overwritten in place
    // and the items' pointers stay valid. The source must not lie in the renderer's own array,
    // which is freed here before the copy below.
    if (count != m_VertexCount)
    {
        delete[] m_Vertices;
        m_Vertices = count > 0 ? new UIVertex[static_cast<size_t>(count)] : nullptr;
        m_VertexCount = count;
        // Items point at the array: re-point them now, so a rebuild started before the next
        // sync (by another item, or while this one is inactive) never reads the freed array.
        for (CanvasItemRef* ref : {&m_Primary, &m_Pop})
        {
            if (!ref->IsRegistered())
                continue;
            CanvasItem& item = ref->list->GetItem(ref->itemIndex);
            item.vertices = m_Vertices;
            item.vertexCount = m_VertexCount;
            ref->list->itemsDirty = true;
        }
    }
    if (count > 0)
        std::memcpy(static_cast<void*>(m_Vertices), source, sizeof(UIVertex) * static_cast<size_t>(count));
    // New vertices change the bounds, and the canvas rectangle is derived from the bounds, so all
    // three are refreshed together.
    m_Pending |= kPendingVertices | kPendingBounds | kPendingCanvasRect | kPendingRebuild;
    Queue();
}

void CanvasRenderer::SetColor(const ColorRGBAf& color)
{
    if (color.r != m_Color.r || color.g != m_Color.g || color.b != m_Color.b || color.a != m_Color.a)
        m_Color = color;
    m_Pending |= kPendingColor | kPendingRebuild;
    Queue();
}

void CanvasRenderer::SetMaterial(Material* material, Object* texture)
{
    const int32_t materialID = material != nullptr ? material->GetInstanceID() : 0;
    const int32_t textureID = texture != nullptr ? texture->GetInstanceID() : 0;
    // Worked out before the fields are assigned, as the comparison would otherwise always find
    // them equal.
    const bool changed = materialID != m_Material || textureID != m_Texture;
    if (materialID != m_Material)
    {
        // The stencil copies are made from the material, so a new one makes them stale. A change
        // of texture alone keeps them.
        m_Material = materialID;
        DestroyStencilMaterials();
        if (m_IsMask)
            CreateStencilMaterials();
    }
    m_Texture = textureID;
    if (changed)
    {
        m_Pending |= kPendingMaterial | kPendingRebuild;
        Queue();
    }
}

void CanvasRenderer::SetIsMask(bool mask)
{
    if ((m_IsMask != 0) == mask)
        return;
    m_IsMask = mask ? 1 : 0;
    if (mask)
        CreateStencilMaterials();
    else
        DestroyStencilMaterials();
    // Marks the list's hierarchy dirty when the primary item is registered, since becoming a mask
    // or ceasing to be one alters more than the values of an existing item.
    OnTransformChanged(kSiblingOrderChanged);
    m_Pending |= kPendingMaterial | kPendingRebuild;
    Queue();
}

void CanvasRenderer::Clear()
{
    delete[] m_Vertices;
    m_Vertices = nullptr;
    m_VertexCount = 0;
    // The items stay registered, so they are emptied at once; a rebuild before the next sync would
    // otherwise read the freed array. The mask flag is not reset.
    for (CanvasItemRef* ref : {&m_Primary, &m_Pop})
    {
        if (!ref->IsRegistered())
            continue;
        CanvasItem& item = ref->list->GetItem(ref->itemIndex);
        item.vertices = nullptr;
        item.vertexCount = 0;
        ref->list->itemsDirty = true;
    }
    if (m_Color.r != 1.0f || m_Color.g != 1.0f || m_Color.b != 1.0f || m_Color.a != 1.0f)
        m_Color = ColorRGBAf{1, 1, 1, 1};
    if (m_Material != 0)
    {
        m_Material = 0;
        DestroyStencilMaterials();
    }
    m_Texture = 0;
    m_Pending |= 0x66D;
    Queue();
}

Canvas* CanvasRenderer::RegisterWithCanvas(Canvas* canvas, int which)
{
    Canvas* found = FindCanvasInParents(GetGameObject());
    SetCanvas(found);
    // An item is added only when the nearest canvas is the one asking. The renderer's own canvas
    // is updated either way, and the return value tells the caller which canvas was found.
    if (found != nullptr && found == canvas)
    {
        CanvasItemRef& ref = which == 2 ? m_Pop : m_Primary;
        canvas->GetBatch().AddItem(ref);
        m_Pending |= 0x5FF;
        Queue();
    }
    return found;
}

void CanvasRenderer::SyncToCanvas()
{
    if (m_Pending == 0 || (!m_Primary.IsRegistered() && !m_Pop.IsRegistered()))
        return;
    GameObject* go = GetGameObject();
    // An inactive object is skipped with its bits kept. If one of the kPendingWhenInactive bits is
    // set, the sync goes ahead and applies every pending bit, not just that one.
    if ((go == nullptr || !go->IsActive()) && (m_Pending & kPendingWhenInactive) == 0)
        return;
    Transform* transform = GetTransformOf(go);
    const bool rebuild = (m_Pending & kPendingRebuild) != 0;
    CanvasItemRef* refs[2] = {&m_Primary, &m_Pop};
    // Runs one step on each registered item and, when asked, marks its list dirty. The steps below
    // depend on their order: the rectangle needs the matrix and bounds, and the material needs the
    // stencil mode.
    auto each = [&](auto&& apply, bool marksDirty) {
        for (CanvasItemRef* ref : refs)
        {
            if (!ref->IsRegistered())
                continue;
            apply(*ref, ref->list->GetItem(ref->itemIndex));
            if (marksDirty)
                ref->list->itemsDirty = true;
        }
    };
    const uint16_t p = m_Pending;
    if (p & kPendingOrderKey)
        each(
            [&](CanvasItemRef& ref, CanvasItem& item) {
                // The pop item takes the primary's index as its key, which ties the two together:
                // with the primary at 3 and the pop at 7, both keys are 3. Without a primary the
                // key is -1.
                item.orderKey = &ref == &m_Primary ? ref.itemIndex
                                                  : (m_Primary.IsRegistered() ? m_Primary.itemIndex : -1);
            },
            true);
    if (p & kPendingMatrix)
        each(
            [&](CanvasItemRef& ref, CanvasItem& item) {
                // The matrix is stored relative to the canvas. The list is marked dirty only if a
                // rebuild was asked for, so a move made together with the canvas can refresh the
                // matrix without one.
                Matrix4x4f local = transform != nullptr ? transform->GetLocalToWorldMatrix() : Matrix4x4f();
                MultiplyMatrices3x4(ref.list->worldToCanvas, local, item.matrix);
            },
            rebuild);
    if (p & kPendingVertices)
        each(
            [&](CanvasItemRef&, CanvasItem& item) {
                item.vertices = m_Vertices;
                item.vertexCount = m_VertexCount;
            },
            true);
    if (p & kPendingBounds)
        each(
            [&](CanvasItemRef&, CanvasItem& item) {
                // With no vertices the box stays inverted, minimum above maximum, which is how
                // TransformedBoundsRect() recognises an empty item.
                Vector3f mn(kRendererInf, kRendererInf, kRendererInf), mx(-kRendererInf, -kRendererInf, -kRendererInf);
                for (int i = 0; i < m_VertexCount; ++i)
                {
                    const Vector3f& v = m_Vertices[i].position;
                    mn = Vector3f(std::min(mn.x, v.x), std::min(mn.y, v.y), std::min(mn.z, v.z));
                    mx = Vector3f(std::max(mx.x, v.x), std::max(mx.y, v.y), std::max(mx.z, v.z));
                }
                item.boundsMin = mn;
                item.boundsMax = mx;
            },
            true);
    if (p & kPendingCanvasRect)
        each([&](CanvasItemRef&, CanvasItem& item) { item.canvasRect = TransformedBoundsRect(item); }, rebuild);
    if (p & kPendingStencil)
        each(
            [&](CanvasItemRef& ref, CanvasItem& item) {
                item.stencilMode = &ref == &m_Pop ? kCanvasStencilPop : (m_IsMask ? kCanvasStencilMask : 0);
            },
            true);
    if (p & kPendingColor)
        each([&](CanvasItemRef&, CanvasItem& item) { item.color = m_Color; }, true);
    if (p & kPendingGroupAlpha)
    {
        Canvas* canvas = GetCanvas();
        // The walk stops before the canvas's own object, so groups on it or above it are not
        // counted here. Groups of 0.5 and 0.8 below it give an alpha of 0.4.
        Transform* stop = canvas != nullptr ? GetTransformOf(canvas->GetGameObject()) : nullptr;
        const float alpha = CanvasGroup::GetInheritedAlpha(transform, stop, 1.0f);
        each([&](CanvasItemRef&, CanvasItem& item) { item.alpha = alpha; }, true);
    }
    if (p & kPendingMaterial)
        each(
            [&](CanvasItemRef&, CanvasItem& item) {
                // Reads the stencil mode stored in the item, not m_IsMask, so the mode must
                // already be up to date.
                item.material = item.stencilMode == kCanvasStencilPop    ? m_UnmaskMaterial
                                : item.stencilMode == kCanvasStencilMask ? m_MaskMaterial
                                                                         : m_Material;
                item.texture = m_Texture;
            },
            true);
    m_Pending = 0;
}

Rectf TransformedBoundsRect(const CanvasItem& item)
{
    // Written as a negated comparison so that a NaN in x is caught along with the inverted box.
    if (!(item.boundsMin.x <= item.boundsMax.x))
    {
        // No vertices: the infinite empty box would give an infinite or NaN rectangle that
        // spoils every overlap test of its block; it maps to no area instead.
        return Rectf(0, 0, 0, 0);
    }
    float x0 = kRendererInf, y0 = kRendererInf, x1 = -kRendererInf, y1 = -kRendererInf;
    // The three bits of c pick minimum or maximum for each axis: c = 5 takes maximum x, minimum y
    // and maximum z. A box from (0,0,0) to (2,1,0) moved by (10,5,0) gives the rectangle x 10, y
    // 5, width 2, height 1. All eight corners are needed because a rotation can make any of them
    // the outermost.
    for (int c = 0; c < 8; ++c)
    {
        const Vector3f corner((c & 1) ? item.boundsMax.x : item.boundsMin.x, (c & 2) ? item.boundsMax.y : item.boundsMin.y,
                              (c & 4) ? item.boundsMax.z : item.boundsMin.z);
        const Vector3f p = RendererAffinePoint(item.matrix, corner);
        x0 = std::min(x0, p.x);
        y0 = std::min(y0, p.y);
        x1 = std::max(x1, p.x);
        y1 = std::max(y1, p.y);
    }
    return Rectf(x0, y0, x1 - x0, y1 - y0);
}

void CanvasRenderer::OnTransformChanged(int flags)
{
    Canvas* canvas = GetCanvas();
    const bool snapping = canvas != nullptr && canvas->GetRenderMode() != 2 && canvas->GetPixelPerfect();
    // The flag serves for one message only. When the move came through a parent and nothing snaps
    // to pixels, the matrix and rectangle are refreshed without asking for a rebuild.
    if (m_CanvasMoved)
    {
        m_CanvasMoved = 0;
        if ((flags & kChangedThroughParent) && !snapping)
        {
            m_Pending |= kPendingCanvasRect | kPendingMatrix;
            Queue();
            return;
        }
    }
    if (flags & kParentChanged)
    {
        // Done while GetCanvas() still gives the old canvas, so that its set does not keep this
        // renderer.
        if (CanvasManager* manager = GetCanvasManager())
            manager->UnmarkRendererDirty(GetCanvas(), this);
        canvas = FindCanvasInParents(GetGameObject());
        SetCanvas(canvas);
        if (canvas != nullptr)
        {
            MarkCanvasChainDirty(canvas);
            // If the item still sits in another canvas's list, that list has to be rebuilt as
            // well, or it would go on holding an item that has left.
            if (m_Primary.IsRegistered() && m_Primary.list != &canvas->GetBatch())
                m_Primary.list->hierarchyDirty = true;
        }
        else if (m_Primary.IsRegistered())
        {
            m_Primary.list->hierarchyDirty = true;
        }
    }
    if ((flags & kSiblingOrderChanged) && m_Primary.IsRegistered())
        m_Primary.list->hierarchyDirty = true;
    // Tested again because the parent change above may have moved the renderer to a canvas with
    // other settings.
    const bool snaps = canvas != nullptr && canvas->GetRenderMode() != 2 && canvas->GetPixelPerfect();
    if ((flags & (kPositionChanged | kRotationChanged | kScaleChanged)) && snaps)
    {
        if (GameObject* go = GetGameObject())
        {
            MessageData none;
            go->SendMessage(kRectTransformDimensionsChange, none);
        }
    }
    // Nothing is queued while the list waits for a hierarchy rebuild; RegisterWithCanvas() sets
    // its own pending bits when it adds an item.
    if (m_Primary.IsRegistered() && m_Primary.list->hierarchyDirty)
        return;
    m_Pending |= kPendingCanvasRect | kPendingMatrix | kPendingRebuild;
    Queue();
}

void CanvasRenderer::OnCanvasGroupChanged()
{
    // The alpha is worked out at the next sync, so several group changes before it cost a single
    // walk up the parents.
    m_Pending |= kPendingGroupAlpha | kPendingRebuild;
    Queue();
}

void CanvasRenderer::OnAfterLoad(int mode)
{
    Component::OnAfterLoad(mode);
    GameObject* go = GetGameObject();
    // No item is added here. Marking the canvas chain dirty leaves that to the hierarchy rebuild,
    // and a renderer that already has its primary item needs neither.
    if (go == nullptr || !go->IsActive() || m_Primary.IsRegistered() || (mode & 1) != 0)
        return;
    Canvas* canvas = FindCanvasInParents(go);
    SetCanvas(canvas);
    if (canvas != nullptr)
        MarkCanvasChainDirty(canvas);
}

void CanvasRenderer::CheckConsistency()
{
    Component::CheckConsistency();
    if (m_Primary.IsRegistered())
        m_Primary.list->hierarchyDirty = true;
}

void CanvasRenderer::CreateStencilMaterials()
{
    // The IDs below are overwritten without destroying what they named, so callers must have no
    // stencil copies left at this point. If the material does not resolve, none are made.
    Material* base = dynamic_cast<Material*>(PPtrResolve(m_Material));
    if (base == nullptr)
        return;
    static FastPropertyName s_Stencil("_Stencil");
    static FastPropertyName s_StencilOp("_StencilOp");
    static FastPropertyName s_ReadMask("_StencilReadMask");
    static FastPropertyName s_WriteMask("_StencilWriteMask");
    static FastPropertyName s_ColorMask("_ColorMask");
    const bool hasStencil = base->HasProperty(s_Stencil.index);
    const bool hasOp = base->HasProperty(s_StencilOp.index);
    const bool hasRead = base->HasProperty(s_ReadMask.index);
    const bool hasWrite = base->HasProperty(s_WriteMask.index);
    const float stencil = hasStencil ? base->GetFloat(s_Stencil.index) : 0.0f;
    const int s = static_cast<int>(stencil);
    // Joins the bits already in use with the next one. A stencil of 3 gives s + 1 = 4 and both =
    // 7; a stencil of 0 gives 1 and 1.
    const float both = static_cast<float>(s | (s + 1));

    Material* mask = Material::CreateMaterialCopy(*base, 13);
    if (mask != nullptr)
    {
        if (hasOp)
            mask->SetFloat(s_StencilOp.index, 2.0f);
        // For a base stencil of 3 the mask copy reads through 3, writes only bit 4 and has 7 as
        // its reference, so the lower bits set by outer masks are not written.
        if (hasRead && hasStencil)
            mask->SetFloat(s_ReadMask.index, stencil);
        if (hasWrite && hasStencil)
            mask->SetFloat(s_WriteMask.index, static_cast<float>(s + 1));
        if (hasStencil)
            mask->SetFloat(s_Stencil.index, both);
        m_MaskMaterial = mask->GetInstanceID();
    }
    Material* unmask = Material::CreateMaterialCopy(*base, 13);
    if (unmask != nullptr)
    {
        unmask->SetFloat(s_StencilOp.index, 1.0f);
        unmask->SetFloat(s_ColorMask.index, 0.0f);
        // The unmask copy differs in its read mask, which covers the new bit too: for a base
        // stencil of 3 it reads through 7 and again writes only bit 4.
        if (hasRead && hasStencil)
            unmask->SetFloat(s_ReadMask.index, both);
        if (hasWrite && hasStencil)
            unmask->SetFloat(s_WriteMask.index, static_cast<float>(s + 1));
        if (hasStencil)
            unmask->SetFloat(s_Stencil.index, both);
        m_UnmaskMaterial = unmask->GetInstanceID();
    }
}

void CanvasRenderer::DestroyStencilMaterials()
{
    for (int32_t* id : {&m_MaskMaterial, &m_UnmaskMaterial})
    {
        // The IDs are zeroed even when a material no longer resolves, so a second call finds
        // nothing left to destroy.
        if (Material* material = dynamic_cast<Material*>(PPtrResolve(*id)))
            DestroyObjectNoChecks(material);
        *id = 0;
    }
}
} // namespace UI
