/*
 * Turns a tree of UI renderers into ordered, batched meshes and keeps a canvas tied to its parent,
 * screen or camera. Enable and transform events update the parent link and set dirty flags;
 * Prepare acts on them later, gathering and numbering items if the hierarchy changed, then
 * rebuilding meshes if items changed. An enabled canvas is listed by its parent, or by the
 * CanvasManager when it is a root or overrides sorting, so code that moves it must read the old
 * parent link before replacing it. Scale factor and render mode are answered by the root.
 */
#include "Runtime/CanvasUI/Canvas.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Runtime/Camera/Camera.h"
#include "Runtime/CanvasUI/CanvasGroup.h"
#include "Runtime/CanvasUI/CanvasManager.h"
#include "Runtime/CanvasUI/CanvasRenderer.h"
#include "Runtime/CanvasUI/RectTransform.h"
#include "Runtime/Input/ScreenManager.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Scene/TagManager.h"
#include "Runtime/Scene/Transform.h"
#include "Runtime/Serialize/BinaryTransfer.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"

IMPLEMENT_OBJECT_SERIALIZE(UI::Canvas)

namespace UI
{
namespace
{
constexpr float kCanvasInf = std::numeric_limits<float>::infinity();

// Walks depth first, parent before children and siblings in order, which gives the base drawing
// order. It does not stop at nested canvases: CollectItems needs to meet their renderers to find
// where those canvases sit among its own items.
void GatherRenderers(Transform& t, std::vector<CanvasRenderer*>& out)
{
    if (GameObject* go = t.GetGameObject())
    {
        for (int i = 0; i < go->GetComponentCount(); ++i)
        {
            if (CanvasRenderer* r = dynamic_cast<CanvasRenderer*>(go->GetComponentAtIndex(i)))
                out.push_back(r);
        }
    }
    for (int i = 0; i < t.GetChildCount(); ++i)
    {
        if (Transform* child = t.GetChild(i))
            GatherRenderers(*child, out);
    }
}

void MarkRenderersMoved(Transform& t, Canvas& owner)
{
    GameObject* go = t.GetGameObject();
    if (go != nullptr)
    {
        // Another canvas on the way down owns everything below it, so the walk stops there. The
        // owner itself passes the test, because the walk starts on its own object.
        Component* other = go->FindComponentExact(Canvas::kClassId);
        if (other != nullptr && other != &owner)
            return;
        for (int i = 0; i < go->GetComponentCount(); ++i)
        {
            if (CanvasRenderer* r = dynamic_cast<CanvasRenderer*>(go->GetComponentAtIndex(i)))
                r->SetCanvasMoved();
        }
    }
    for (int i = 0; i < t.GetChildCount(); ++i)
    {
        if (Transform* child = t.GetChild(i))
            MarkRenderersMoved(*child, owner);
    }
}

bool IsProperAncestor(const Transform* ancestor, const Transform* t)
{
    // Starts at the parent, so a transform doesn't count as its own ancestor. A null transform
    // gives false.
    for (const Transform* p = t != nullptr ? t->GetParent() : nullptr; p != nullptr; p = p->GetParent())
    {
        if (p == ancestor)
            return true;
    }
    return false;
}

void BroadcastFrom(Transform* t, const MessageIdentifier& message)
{
    if (t == nullptr)
        return;
    MessageData none;
    t->BroadcastMessage(message, none);
}

Material* MakeDefaultMaterial(const char* shaderName, const char* materialName)
{
    ScriptMapper* mapper = GetScriptMapper();
    // Null is a normal result when the script mapper or the shader isn't available; the callers
    // then try again on their next call.
    Shader* shader = mapper != nullptr ? mapper->FindShader(shaderName) : nullptr;
    if (shader == nullptr)
        return nullptr;
    Material* material = Material::CreateMaterial(shader, 13);
    if (material != nullptr)
        material->SetName(materialName);
    return material;
}
} // namespace

// The bounds start inverted, minimum at plus infinity and maximum at minus infinity, so that the
// first box merged in replaces both.
Canvas::Canvas(MemoryLabel label, int mode)
    : Behaviour(label, mode), m_RenderMode(kWorldSpace), m_ParentCanvas(nullptr), m_NestedOrder(0),
      m_ScaleFactor(1), m_ReferencePixelsPerUnit(100), m_PixelPerfect(false), m_OverridePixelPerfect(false),
      m_ReceivesEvents(true), m_PlaneDistance(100), m_SortingLayerID(0), m_SortingOrder(0), m_OverrideSorting(false),
      m_BoundsMin(kCanvasInf, kCanvasInf, kCanvasInf), m_BoundsMax(-kCanvasInf, -kCanvasInf, -kCanvasInf),
      m_BoundsDirty(true), m_CachedSortingLayerValue(0)
{
}

Canvas::~Canvas()
{
    if (CanvasManager* manager = GetCanvasManager())
        manager->ForgetCanvas(this);
    // Parent and nested canvases refer to each other by raw pointer, so both directions are cut
    // here: this canvas leaves its parent's list, and the nested ones lose their parent link.
    if (m_ParentCanvas != nullptr)
    {
        auto& siblings = m_ParentCanvas->m_NestedCanvases;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    }
    for (Canvas* nested : m_NestedCanvases)
    {
        if (nested->m_ParentCanvas == this)
            nested->m_ParentCanvas = nullptr;
    }
    m_Batch.DestroyMeshes();
    m_Batch.Destroy();
}

Transform* Canvas::GetCanvasTransform()
{
    return GetTransformOf(GetGameObject());
}

RectTransform* Canvas::GetRectTransform()
{
    return dynamic_cast<RectTransform*>(GetCanvasTransform());
}

Canvas* Canvas::GetRootCanvas()
{
    Canvas* c = this;
    while (c->m_ParentCanvas != nullptr)
        c = c->m_ParentCanvas;
    return c;
}

Camera* Canvas::GetRootCamera()
{
    Camera* camera = GetRootCanvas()->m_Camera.Get();
    return camera;
}

void Canvas::SetCamera(Camera* camera)
{
    m_Camera = PPtr<Camera>(camera);
}

int Canvas::GetRenderMode()
{
    Canvas* root = GetRootCanvas();
    // A camera canvas without a camera has nothing to render through, so it is treated as an
    // overlay. Nested canvases follow the root, whatever their own mode says.
    if (root->m_RenderMode == kScreenSpaceCamera && root->m_Camera.Get() == nullptr)
        return kScreenSpaceOverlay;
    return root->m_RenderMode;
}

void Canvas::SetScaleFactor(float value)
{
    Canvas* root = GetRootCanvas();
    // Keeps the factor above zero, since UpdateCanvasRectTransform divides the screen size by it;
    // 0 becomes 0.0001. NaN fails this comparison and is rejected by the next test.
    if (value < 1e-4f)
        value = 1e-4f;
    if (std::isnan(value) || value == root->m_ScaleFactor)
        return;
    root->m_ScaleFactor = value;
    // The rect is resized before the message goes out, so that receivers read the new dimensions.
    UpdateCanvasRectTransform(*root, true);
    BroadcastFrom(root->GetCanvasTransform(), kRectTransformDimensionsChange);
}

void Canvas::SetReferencePixelsPerUnit(float value)
{
    Canvas* root = GetRootCanvas();
    if (value < 1e-4f)
        value = 1e-4f;
    if (std::isnan(value) || value == root->m_ReferencePixelsPerUnit)
        return;
    root->m_ReferencePixelsPerUnit = value;
    BroadcastFrom(root->GetCanvasTransform(), kRectTransformDimensionsChange);
}

bool Canvas::GetPixelPerfect()
{
    Canvas* c = this;
    // Climbs until a canvas overrides the setting or the root is reached; that canvas's flag
    // counts, even if this one has a different value.
    while (c->m_ParentCanvas != nullptr && !c->m_OverridePixelPerfect)
        c = c->m_ParentCanvas;
    return c->m_PixelPerfect;
}

int Canvas::GetRenderOrder()
{
    CanvasManager* manager = GetCanvasManager();
    return manager != nullptr ? manager->GetRenderOrder(this) : 0;
}

Material* Canvas::GetDefaultCanvasMaterial()
{
    static PPtr<Material> s_Material;
    // The material is shared by all callers and made on demand. Testing the pointer on each call
    // recreates it if the object has gone, and repeats the attempt if the shader was not found
    // earlier.
    if (s_Material.Get() == nullptr)
        s_Material = PPtr<Material>(MakeDefaultMaterial("UI/Default", "Default UI Material"));
    return s_Material.Get();
}

Material* Canvas::GetDefaultCanvasTextMaterial()
{
    static PPtr<Material> s_Material;
    if (s_Material.Get() == nullptr)
        s_Material = PPtr<Material>(MakeDefaultMaterial("UI/Default Font", "Default Text Material"));
    return s_Material.Get();
}

void Canvas::SetBoundsDirtyUp()
{
    // A canvas's bounds include those of its nested canvases, so a change below makes the cached
    // boxes of all ancestors stale.
    for (Canvas* c = this; c != nullptr; c = c->m_ParentCanvas)
        c->m_BoundsDirty = true;
}

void Canvas::UpdateParentCanvas()
{
    Canvas* found = nullptr;
    Transform* t = GetCanvasTransform();
    Transform* from = t != nullptr ? t->GetParent() : nullptr;
    // Looks for the nearest canvas above that is added to the manager. A disabled one is skipped
    // and the search resumes from its parent, so children of a disabled canvas attach to the next
    // enabled one, or become roots.
    while (from != nullptr)
    {
        Canvas* c = FindCanvasInParents(from->GetGameObject());
        if (c == nullptr)
            break;
        if (c->IsAddedToManager())
        {
            found = c;
            break;
        }
        Transform* ct = c->GetCanvasTransform();
        from = ct != nullptr ? ct->GetParent() : nullptr;
    }
    if (found == m_ParentCanvas)
        return;
    // m_ParentCanvas still holds the old parent here, so this marks the old chain; the call below
    // marks the new one.
    SetBoundsDirtyUp();
    if (found != nullptr)
        found->SetBoundsDirtyUp();
    CanvasManager* manager = GetCanvasManager();
    // Takes the canvas out of the place that currently lists it. The old parent link decides which
    // place that is, which is why m_ParentCanvas is assigned only at the end.
    if (m_ParentCanvas == nullptr || m_OverrideSorting)
    {
        if (manager != nullptr)
            manager->RemoveCanvas(this);
    }
    else
    {
        auto& list = m_ParentCanvas->m_NestedCanvases;
        auto it = std::find(list.begin(), list.end(), this);
        if (it != list.end())
            list.erase(it);
        m_ParentCanvas->m_Batch.hierarchyDirty = true;
    }
    // The same rule picks the new place. A canvas that overrides sorting keeps its parent link but
    // is listed by the manager, so it sorts apart from its parent's items.
    if (found == nullptr || m_OverrideSorting)
    {
        if (manager != nullptr)
            manager->AddCanvas(this);
    }
    else
    {
        found->m_NestedCanvases.push_back(this);
        found->m_Batch.hierarchyDirty = true;
    }
    m_ParentCanvas = found;
}

void Canvas::AddToManager()
{
    if (CanvasManager* manager = GetCanvasManager())
        manager->AddCanvas(this);
    BroadcastFrom(GetCanvasTransform(), kCanvasHierarchyChanged);
    StoreWorldToCanvasMatrix();
    // Forces a full gather and rebuild on the next Prepare, since the meshes were destroyed when
    // the canvas was disabled. A parent must gather again too, because its item order has to make
    // room for this canvas.
    m_Batch.itemsDirty = m_Batch.hierarchyDirty = true;
    if (m_ParentCanvas != nullptr)
        m_ParentCanvas->m_Batch.itemsDirty = m_ParentCanvas->m_Batch.hierarchyDirty = true;
}

void Canvas::RemoveFromManager()
{
    // Must run before m_ParentCanvas is cleared below: the link tells whether the manager or the
    // parent lists this canvas.
    if (m_ParentCanvas == nullptr || m_OverrideSorting)
    {
        if (CanvasManager* manager = GetCanvasManager())
            manager->RemoveCanvas(this);
    }
    else
    {
        auto& list = m_ParentCanvas->m_NestedCanvases;
        auto it = std::find(list.begin(), list.end(), this);
        if (it != list.end())
            list.erase(it);
        m_ParentCanvas->m_Batch.hierarchyDirty = true;
    }
    BroadcastFrom(GetCanvasTransform(), kCanvasHierarchyChanged);
    m_ParentCanvas = nullptr;
    // A disabled canvas keeps no meshes; AddToManager marks everything dirty so they are built
    // again.
    m_Batch.DestroyMeshes();
    m_Batch.Destroy();
}

void Canvas::OnAfterLoad(int mode)
{
    Behaviour::OnAfterLoad(mode);
    m_Batch.itemsDirty = m_Batch.hierarchyDirty = true;
    if (IsAddedToManager() && mode == 0)
    {
        UpdateCanvasRectTransform(*this, true);
        BroadcastFrom(GetCanvasTransform(), kRectTransformDimensionsChange);
    }
    // The layer value is looked up only when the load mode has one of the bits 1, 4 or 8 set. Mode
    // 0, which refreshes the rect above, leaves the cached value as it is.
    if (mode & 0xD)
        m_CachedSortingLayerValue = static_cast<int16_t>(SortingLayerIdToValue(m_SortingLayerID));
}

void Canvas::CheckConsistency()
{
    Behaviour::CheckConsistency();
    // Written as a negated test so that NaN is replaced too; a plain less-than would let it
    // through.
    if (!(m_ScaleFactor >= 0.001f))
        m_ScaleFactor = 0.001f;
    CanvasManager* manager = GetCanvasManager();
    if (m_ParentCanvas != nullptr)
    {
        auto& list = m_ParentCanvas->m_NestedCanvases;
        auto it = std::find(list.begin(), list.end(), this);
        // SetOverrideSorting only stores the flag, so list membership can disagree with it. These
        // two branches move the canvas to the parent's list or to the manager, and do nothing if
        // it is already in the right place.
        if (it == list.end() && !m_OverrideSorting)
        {
            list.push_back(this);
            m_ParentCanvas->m_Batch.hierarchyDirty = true;
            if (manager != nullptr)
                manager->RemoveCanvas(this);
        }
        else if (it != list.end() && m_OverrideSorting)
        {
            list.erase(it);
            m_ParentCanvas->m_Batch.hierarchyDirty = true;
            if (manager != nullptr)
                manager->AddCanvas(this);
        }
    }
    if (GetRenderMode() == kScreenSpaceOverlay && manager != nullptr)
        manager->SortCanvases();
}

void Canvas::OnTransformChanged(int flags)
{
    if (!IsAddedToManager())
        return;
    // The parent is updated first, so that a sibling change arriving with the same flags marks the
    // new parent and not the one just left.
    if (flags & kParentChanged)
        UpdateParentCanvas();
    if ((flags & kSiblingOrderChanged) && m_ParentCanvas != nullptr)
        m_ParentCanvas->m_Batch.hierarchyDirty = true;
    if (Transform* t = GetCanvasTransform())
        MarkRenderersMoved(*t, *this);
    StoreWorldToCanvasMatrix();
}

void Canvas::StoreWorldToCanvasMatrix()
{
    if (Transform* t = GetCanvasTransform())
        m_Batch.worldToCanvas = t->GetWorldToLocalMatrix();
}

void Canvas::MakePlaceholderItem(Canvas& nested)
{
    CanvasItem& item = m_Batch.AppendPlaceholder();
    Transform* t = nested.GetCanvasTransform();
    Matrix4x4f local = t != nullptr ? t->GetLocalToWorldMatrix() : Matrix4x4f();
    MultiplyMatrices3x4(nested.m_Batch.worldToCanvas, local, item.matrix);
    Rectf r(0, 0, 0, 0);
    if (RectTransform* rt = nested.GetRectTransform())
        r = rt->GetRect();
    // The rect may have a negative size, so the corners are ordered here: x 10 with width -4 gives
    // 6 to 10.
    item.boundsMin = Vector3f(std::min(r.x, r.x + r.width), std::min(r.y, r.y + r.height), 0);
    item.boundsMax = Vector3f(std::max(r.x, r.x + r.width), std::max(r.y, r.y + r.height), 0);
    item.canvasRect = TransformedBoundsRect(item);
}

void Canvas::CollectItems()
{
    std::vector<CanvasRenderer*> renderers;
    if (Transform* t = GetCanvasTransform())
        GatherRenderers(*t, renderers);
    m_Batch.ClearItems();
    // -1 means that no placeholder has been made yet. It limits a nested canvas to one
    // placeholder, however many of its renderers turn up below.
    for (Canvas* nested : m_NestedCanvases)
        nested->m_NestedOrder = -1;
    std::vector<CanvasRenderer*> masks;
    int placeholders = 0;
    for (CanvasRenderer* s : renderers)
    {
        Transform* st = GetTransformOf(s->GetGameObject());
        // Closes the masks whose subtree has been left before the next renderer registers. With
        // mask M, its child A and M's sibling B, the calls run M with 0, A with 0, M with 2, then
        // B with 0.
        while (!masks.empty() && masks.back() != s && !IsProperAncestor(GetTransformOf(masks.back()->GetGameObject()), st))
        {
            masks.back()->RegisterWithCanvas(this, 2);
            masks.pop_back();
        }
        if (s->GetIsMask())
            masks.push_back(s);
        Canvas* c = s->RegisterWithCanvas(this, 0);
        if (c != nullptr && c != this)
        {
            // The renderer may belong to a canvas several levels down. The climb finds the one
            // directly below this canvas, since deeper ones are handled by their own parent.
            Canvas* n = c;
            while (n->m_ParentCanvas != nullptr && n->m_ParentCanvas != this)
                n = n->m_ParentCanvas;
            // Only a nested canvas of this one gets a placeholder: one for a canvas outside the
            // nested list (a disabled one) would shift every later placeholder onto the wrong canvas.
            if (n->m_ParentCanvas == this && n->m_NestedOrder == -1)
            {
                MakePlaceholderItem(*n);
                n->m_NestedOrder = static_cast<float>(placeholders++);
            }
        }
    }
    // Masks whose subtree lasts to the end of the walk were never popped by the loop, so they are
    // closed here, innermost first.
    while (!masks.empty())
    {
        masks.back()->RegisterWithCanvas(this, 2);
        masks.pop_back();
    }
    // Sorting needs the nested orders set above, and the depth numbering that follows needs the
    // sorted list.
    std::sort(m_NestedCanvases.begin(), m_NestedCanvases.end(), &Canvas::CompareNested);
    AssignAbsoluteDepths();
    // New items call for new meshes, so Prepare goes on to rebuild in the same call.
    m_Batch.itemsDirty = true;
    m_Batch.hierarchyDirty = false;
}

bool Canvas::CompareNested(Canvas* a, Canvas* b)
{
    // The sorting layer is ignored for overlays. Checking one side is enough, because both
    // canvases take their mode from the same root.
    if (a->GetRenderMode() != kScreenSpaceOverlay && a->m_CachedSortingLayerValue != b->m_CachedSortingLayerValue)
        return a->m_CachedSortingLayerValue < b->m_CachedSortingLayerValue;
    if (a->m_SortingOrder != b->m_SortingOrder)
        return a->m_SortingOrder < b->m_SortingOrder;
    // Canvases without a placeholder go last, and two of them compare as equal, which std::sort
    // needs for a consistent order. Orders 1, -1, 0 become 0, 1, -1.
    if (a->m_NestedOrder == -1)
        return false;
    return a->m_NestedOrder < b->m_NestedOrder || b->m_NestedOrder == -1;
}

void Canvas::AssignAbsoluteDepths()
{
    Canvas* top = this;
    // Numbering restarts at the nearest root or sort-overriding canvas, because one counter runs
    // through everything below it. A change in one nested canvas can shift the depths of those
    // after it, so the whole tree is renumbered.
    while (top->m_ParentCanvas != nullptr && !top->m_OverrideSorting)
        top = top->m_ParentCanvas;
    int counter = 0;
    top->AssignDepthsRecursive(counter);
}

void Canvas::AssignDepthsRecursive(int& counter)
{
    int j = -1;
    size_t i = 0;
    for (CanvasItemRef* slot : m_Batch.GetSlots())
    {
        j += 1;
        // A jump in item index marks a placeholder, so the next nested canvas is numbered at that
        // point. With item indices 0 and 2 and a nested canvas of two renderers, the first slot
        // gets depth 0, the nested ones 1 and 2, the last slot 3.
        while (slot != nullptr && slot->itemIndex > j && i < m_NestedCanvases.size())
        {
            m_NestedCanvases[i++]->AssignDepthsRecursive(counter);
            j += 1;
        }
        if (slot != nullptr)
            slot->absoluteDepth = counter++;
    }
    // Nested canvases that no gap has used up are numbered after this canvas's last item.
    for (; i < m_NestedCanvases.size(); ++i)
        m_NestedCanvases[i]->AssignDepthsRecursive(counter);
}

float Canvas::GetAlpha()
{
    // The recursion carries the alpha down from the root, which starts at 1, so a nested canvas
    // also reflects the groups above its parent.
    if (m_ParentCanvas != nullptr)
        return CanvasGroup::GetInheritedAlpha(GetCanvasTransform(), m_ParentCanvas->GetCanvasTransform(),
                                              m_ParentCanvas->GetAlpha());
    return CanvasGroup::GetInheritedAlpha(GetCanvasTransform(), nullptr, 1.0f);
}

bool Canvas::Prepare()
{
    const float a = GetAlpha();
    // The order matters: gathering creates the items and marks them dirty, the sync then runs on
    // that item list, and the rebuild comes last. The result is false when there is nothing to
    // draw.
    if (m_Batch.hierarchyDirty)
        CollectItems();
    if (CanvasManager* manager = GetCanvasManager())
        manager->SyncDirtyRenderers(this);
    if (m_Batch.itemsDirty)
    {
        std::vector<CanvasItem>& items = m_Batch.GetItems();
        // A fully transparent canvas builds from zero items, so it yields no geometry while its
        // item list stays intact. The alpha read above is used only when a rebuild runs.
        m_Batch.RebuildMeshes(items.data(), a > 0.0f ? static_cast<int>(items.size()) : 0, a);
        m_Batch.itemsDirty = false;
        SetBoundsDirtyUp();
    }
    return m_Batch.CountRuns() > 0;
}

AABB Canvas::GetHierarchyBounds()
{
    if (m_BoundsDirty)
    {
        Vector3f mn(kCanvasInf, kCanvasInf, kCanvasInf), mx(-kCanvasInf, -kCanvasInf, -kCanvasInf);
        auto grow = [&](const Vector3f& lo, const Vector3f& hi) {
            mn = Vector3f(std::min(mn.x, lo.x), std::min(mn.y, lo.y), std::min(mn.z, lo.z));
            mx = Vector3f(std::max(mx.x, hi.x), std::max(mx.y, hi.y), std::max(mx.z, hi.z));
        };
        for (auto& entry : m_Batch.GetMeshRecords())
        {
            if (entry.second.mesh == nullptr)
            {
                // A record without a mesh still counts as a point at the origin, and so does a
                // nested canvas with nothing in it, which returns a zero box.
                grow(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
                continue;
            }
            const AABB& b = entry.second.mesh->GetLocalAABB();
            grow(b.m_Center - b.m_Extent, b.m_Center + b.m_Extent);
        }
        for (Canvas* nested : m_NestedCanvases)
        {
            const AABB b = nested->GetHierarchyBounds();
            grow(b.m_Center - b.m_Extent, b.m_Center + b.m_Extent);
        }
        m_BoundsMin = mn;
        m_BoundsMax = mx;
        m_BoundsDirty = false;
    }
    // Nothing added: the infinite empty box would give a NaN centre; it answers a zero box.
    if (!(m_BoundsMin.x <= m_BoundsMax.x))
        return AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    // Turns corners into centre and half size: a minimum of 0 and a maximum of 7 give centre 3.5
    // and extent 3.5.
    return AABB((m_BoundsMax + m_BoundsMin) * 0.5f, (m_BoundsMax - m_BoundsMin) * 0.5f);
}

void Canvas::UpdateCanvasRectTransform(Canvas& canvas, bool placeOnCamera)
{
    RectTransform* rt = canvas.GetRectTransform();
    // Only a root canvas with a screen-space mode is laid out here; a nested or world-space one
    // keeps its own rect. The test uses the stored mode, while the layout below uses the effective
    // one, so a camera canvas without a camera is laid out as an overlay.
    if (rt != nullptr && canvas.m_RenderMode != kWorldSpace && canvas.m_ParentCanvas == nullptr)
    {
        rt->SetAnchorMin(Vector2f(0, 0));
        rt->SetAnchorMax(Vector2f(0, 0));
        rt->SetPivot(Vector2f(0.5f, 0.5f));
        const float s = canvas.GetScaleFactor();
        const int mode = canvas.GetRenderMode();
        float w = 0, h = 0, k = s;
        if (mode == kScreenSpaceOverlay)
        {
            ScreenManager* screen = GetScreenManagerPtr();
            w = screen != nullptr ? static_cast<float>(screen->GetWidth()) : 0.0f;
            h = screen != nullptr ? static_cast<float>(screen->GetHeight()) : 0.0f;
        }
        else if (Camera* camera = canvas.GetRootCamera())
        {
            const Rectf r = camera->GetRenderTargetRect(true);
            w = r.width;
            h = r.height;
            // Units per pixel at the canvas plane: the visible height there divided by the pixel
            // height. An orthographic size of 5 on 1000 pixels gives 10 / 1000 = 0.01. A zero
            // height skips the division and leaves 1.
            double u = 1.0;
            if (h != 0.0f && !std::isnan(h))
            {
                if (camera->GetOrthographic())
                    u = 2.0 * camera->GetOrthographicSize();
                else
                {
                    // Half the vertical field of view in radians. At 90 degrees and plane distance
                    // 100 the visible height is 2 × 100 × tan(45°) = 200.
                    const float angle = camera->GetFov() * 0.5f / 360.0f * 2.0f * 3.1415927f;
                    u = 2.0 * canvas.m_PlaneDistance * std::tan(static_cast<double>(angle));
                }
                u /= h;
            }
            k = static_cast<float>(u * s);
        }
        // The size shrinks as the scale grows, so their product still covers the target: 1920 ×
        // 1080 with factor 2 gives a rect of 960 × 540 drawn at scale 2.
        const Vector2f size(w / s, h / s);
        if (!(rt->GetSizeDelta() == size))
            rt->SetSizeDelta(size);
        // Changes are collected in the flags and reported by one SendTransformChanged at the end;
        // if nothing differs, that call is not made.
        int flags = 0;
        const Vector3f scale(k, k, k);
        if (!(rt->GetLocalScale() == scale))
        {
            rt->SetLocalScaleDeferred(scale);
            rt->UpdateScaleKind();
            flags = kScaleChanged;
        }
        if (mode == kScreenSpaceOverlay)
        {
            // With the pivot in the middle, this puts the rect's lower left corner at the screen
            // origin: 1920 × 1080 gives (960, 540).
            rt->SetAnchoredPosition(Vector2f(w * 0.5f, h * 0.5f));
            const Quaternionf rotation = rt->GetRotation();
            if (!(rotation.x == 0 && rotation.y == 0 && rotation.z == 0 && rotation.w == 1))
            {
                rt->SetRotation(Quaternionf::Identity());
                flags |= kRotationChanged;
            }
        }
        else if (placeOnCamera)
        {
            PlaceInFrontOfCamera(canvas, flags);
        }
        if (flags != 0)
            rt->SendTransformChanged(flags);
    }
    for (Canvas* nested : canvas.m_NestedCanvases)
        UpdateCanvasRectTransform(*nested, true);
}

void Canvas::PlaceInFrontOfCamera(Canvas& canvas, int& flags)
{
    if (canvas.GetRenderMode() != kScreenSpaceCamera || canvas.m_ParentCanvas != nullptr)
        return;
    Camera* camera = canvas.GetRootCamera();
    Transform* ct = camera != nullptr ? GetTransformOf(camera->GetGameObject()) : nullptr;
    Transform* rt = canvas.GetCanvasTransform();
    // A camera below the canvas would move along with it, so each placement would shift its own
    // target; such a canvas is left where it is.
    if (ct == nullptr || rt == nullptr || IsProperAncestor(rt, ct))
        return;
    const Quaternionf rotation = ct->GetRotation();
    // The point lies along the camera's own Z axis: an unrotated camera at (0, 1, -10) with plane
    // distance 100 gives (0, 1, 90).
    const Vector3f target = ct->GetPosition() + RotateVectorByQuat(rotation, Vector3f(0, 0, canvas.m_PlaneDistance));
    if (!(rt->GetPosition() == target))
    {
        // No notification goes out here. The caller gets the change through the flags and sends it
        // together with its own.
        rt->SetPositionWithoutNotification(target);
        flags |= kPositionChanged;
    }
    const Quaternionf current = rt->GetRotation();
    if (!(current.x == rotation.x && current.y == rotation.y && current.z == rotation.z && current.w == rotation.w))
    {
        rt->SetRotation(rotation);
        flags |= kRotationChanged;
    }
}

// Follows the camera without recomputing size or scale. A camera that hasn't moved leaves the
// flags at 0, so no transform message is sent.
void Canvas::UpdateCameraPlacement()
{
    int flags = 0;
    PlaceInFrontOfCamera(*this, flags);
    if (flags != 0)
    {
        if (Transform* rt = GetCanvasTransform())
            rt->SendTransformChanged(flags);
    }
}
} // namespace UI
