/*
 * Keeps widget quads in pooled game objects and turns their vertex lists into engine meshes.
 * Create takes a draw call from the inactive list or makes one, and Destroy parks it there again
 * while the application plays, so one live draw call belongs on one of the two static lists at a
 * time. Between those calls the owner fills verts, uvs and cols with matching counts and calls
 * UpdateGeometry, which uploads them, makes sure a filter and a renderer exist, runs
 * UpdateMaterials and empties the lists. Property setters either write straight to the live
 * material or raise rebuildMaterial, which the next UpdateMaterials acts on.
 */
#include "game/ui-widgets/draw/UIDrawCall.h"

#include <climits>

#include "game/ui-toolkit/ToolkitImage.h"
#include "game/ui-toolkit/XUITools.h"
#include "game/ui-widgets/draw/PanelRendererGroup.h"
#include "game/ui-widgets/panels/UIPanel.h"
#include "platform/tressel/Text.h"
#include "scripting-api/MovraEngine/Core/Application.h"
#include "scripting-api/MovraEngine/Scripting/EngineHelpers.h"
#include "scripting-api/MovraEngine/Scripting/ScriptingObjects.h"

namespace XUI
{
// Null until get_activeList or get_inactiveList is first called, so code here reaches both lists
// through those accessors and not through the pointers.
GrowList<UIDrawCall*>* UIDrawCall::activeList = nullptr;
GrowList<UIDrawCall*>* UIDrawCall::inactiveList = nullptr;
GrowList<tressel::ArrayOf<int32_t>*>* UIDrawCall::indexCache = nullptr;

namespace
{
using MovraEngine::Object;

// Registers the class with the script runtime during static initialisation. The registered names
// are separate from the C++ ones ("mMaterial" is baseMaterial, "mTrans" is cachedTransform), so
// renaming a member here must leave its string alone. The public fields are flagged as not
// serialized; the private ones carry kFieldPrivate alone.
tressel::ClassDef<UIDrawCall, MovraEngine::MovraBehaviour> s_UIDrawCall(
    kToolkitImage, kToolkitNamespace, "UIDrawCall",
    [](tressel::ClassBuilder<UIDrawCall>& c)
    {
        // Requests the list classes for the element types that the list fields below use, ahead of
        // registering those fields.
        GrowList<UIDrawCall*>::ListClass();
        GrowList<MovraEngine::Vector3>::ListClass();
        GrowList<MovraEngine::Vector4>::ListClass();
        GrowList<MovraEngine::Vector2>::ListClass();
        GrowList<MovraEngine::Color32>::ListClass();
        c.Field("depthStart", &UIDrawCall::depthStart, tressel::kFieldPublic | tressel::kFieldNotSerialized);
        c.Field("depthEnd", &UIDrawCall::depthEnd, tressel::kFieldPublic | tressel::kFieldNotSerialized);
        c.Field("manager", &UIDrawCall::manager, tressel::kFieldPublic | tressel::kFieldNotSerialized);
        c.Field("panel", &UIDrawCall::panel, tressel::kFieldPublic | tressel::kFieldNotSerialized);
        c.Field("alwaysOnScreen", &UIDrawCall::alwaysOnScreen, tressel::kFieldPublic | tressel::kFieldNotSerialized);
        c.Field("verts", &UIDrawCall::verts, tressel::kFieldPublic | tressel::kFieldNotSerialized);
        c.Field("norms", &UIDrawCall::norms, tressel::kFieldPublic | tressel::kFieldNotSerialized);
        c.Field("tans", &UIDrawCall::tans, tressel::kFieldPublic | tressel::kFieldNotSerialized);
        c.Field("uvs", &UIDrawCall::uvs, tressel::kFieldPublic | tressel::kFieldNotSerialized);
        c.Field("cols", &UIDrawCall::cols, tressel::kFieldPublic | tressel::kFieldNotSerialized);
        c.Field("mMaterial", &UIDrawCall::baseMaterial, tressel::kFieldPrivate);
        c.Field("mTexture", &UIDrawCall::mainTexture, tressel::kFieldPrivate);
        c.Field("mShader", &UIDrawCall::shader, tressel::kFieldPrivate);
        c.Field("mClipCount", &UIDrawCall::clipCount, tressel::kFieldPrivate);
        c.Field("mTrans", &UIDrawCall::cachedTransform, tressel::kFieldPrivate);
        c.Field("mMesh", &UIDrawCall::mesh, tressel::kFieldPrivate);
        c.Field("mFilter", &UIDrawCall::meshFilter, tressel::kFieldPrivate);
        c.Field("mRenderer", &UIDrawCall::meshRenderer, tressel::kFieldPrivate);
        c.Field("mDynamicMat", &UIDrawCall::dynamicMaterial, tressel::kFieldPrivate);
        c.Field("mIndices", &UIDrawCall::indices, tressel::kFieldPrivate);
        c.Field("mRebuildMat", &UIDrawCall::rebuildMaterial, tressel::kFieldPrivate);
        c.Field("mLegacyShader", &UIDrawCall::legacyShader, tressel::kFieldPrivate);
        c.Field("mRenderQueue", &UIDrawCall::renderQueue, tressel::kFieldPrivate);
        c.Field("mTriangles", &UIDrawCall::triangles, tressel::kFieldPrivate);
        c.Field("isDirty", &UIDrawCall::isDirty, tressel::kFieldPublic | tressel::kFieldNotSerialized);
        c.Field("rendererGroup", &UIDrawCall::rendererGroup, tressel::kFieldPublic | tressel::kFieldNotSerialized);
        c.StaticField("mActiveList", &UIDrawCall::activeList, tressel::kFieldPrivate);
        c.StaticField("mInactiveList", &UIDrawCall::inactiveList, tressel::kFieldPrivate);
        c.Constructor<&UIDrawCall::Ctor>();
        c.Method<&UIDrawCall::get_renderQueue>("get_renderQueue");
        c.Method<&UIDrawCall::set_renderQueue>("set_renderQueue");
        c.Method<&UIDrawCall::get_sortingOrder>("get_sortingOrder");
        c.Method<&UIDrawCall::set_sortingOrder>("set_sortingOrder");
        c.Method<&UIDrawCall::get_finalRenderQueue>("get_finalRenderQueue");
        c.Method<&UIDrawCall::get_cachedTransform>("get_cachedTransform");
        c.Method<&UIDrawCall::get_baseMaterial>("get_baseMaterial");
        c.Method<&UIDrawCall::set_baseMaterial>("set_baseMaterial");
        c.Method<&UIDrawCall::get_mainTexture>("get_mainTexture");
        c.Method<&UIDrawCall::set_mainTexture>("set_mainTexture");
        c.Method<&UIDrawCall::get_shader>("get_shader");
        c.Method<&UIDrawCall::set_shader>("set_shader");
        c.Method<&UIDrawCall::get_dynamicMaterial>("get_dynamicMaterial");
        c.Method<&UIDrawCall::get_triangles>("get_triangles");
        c.Method<&UIDrawCall::get_isClipped>("get_isClipped");
        c.Method<&UIDrawCall::get_activeList>("get_activeList");
        c.Method<&UIDrawCall::get_inactiveList>("get_inactiveList");
        c.Method<&UIDrawCall::get_list>("get_list");
        MovraEngine::DeclareObsolete(c.GetClass(), "list", "Use UIDrawCall.activeList");
        // Three overloads share the registered name "Create", so each cast picks one by its exact
        // signature. The name-only overload, which does the pooling, is registered as private.
        c.Method<static_cast<UIDrawCall* (*)(tressel::String*, UIPanel*, MovraEngine::Material*,
                                             MovraEngine::Texture*, MovraEngine::Shader*)>(&UIDrawCall::Create)>(
            "Create");
        c.Method<static_cast<UIDrawCall* (*)(UIPanel*, MovraEngine::Material*, MovraEngine::Texture*,
                                             MovraEngine::Shader*)>(&UIDrawCall::Create)>("Create");
        c.Method<static_cast<UIDrawCall* (*)(tressel::String*)>(&UIDrawCall::Create)>("Create",
                                                                                      MovraEngine::kPrivateMethod);
        c.Method<&UIDrawCall::Destroy>("Destroy");
        c.Method<&UIDrawCall::ClearAll>("ClearAll");
        c.Method<&UIDrawCall::ReleaseAll>("ReleaseAll");
        c.Method<&UIDrawCall::ReleaseInactive>("ReleaseInactive");
        c.Method<&UIDrawCall::Count>("Count");
        c.Method<&UIDrawCall::GetQuadIndexBuffer>("GetQuadIndexBuffer", MovraEngine::kPrivateMethod);
        c.Method<&UIDrawCall::UpdateGeometry>("UpdateGeometry");
        c.Method<&UIDrawCall::UpdateMaterials>("UpdateMaterials", MovraEngine::kPrivateMethod);
        c.Method<&UIDrawCall::RebuildMaterial>("RebuildMaterial", MovraEngine::kPrivateMethod);
        c.Method<&UIDrawCall::CreateMaterial>("CreateMaterial", MovraEngine::kPrivateMethod);
        c.Method<&UIDrawCall::SetClipping>("SetClipping", MovraEngine::kPrivateMethod);
        c.Method<&UIDrawCall::OnEnable>("OnEnable", MovraEngine::kPrivateMethod);
        c.Method<&UIDrawCall::OnDisable>("OnDisable", MovraEngine::kPrivateMethod);
        c.Method<&UIDrawCall::OnDestroy>("OnDestroy", MovraEngine::kPrivateMethod);
        c.Method<&UIDrawCall::OnWillRenderObject>("OnWillRenderObject", MovraEngine::kPrivateMethod);
    });

// Asks the engine whether the object still exists. A pointer can be non-null and yet refer to a
// destroyed object, so a plain null test is not enough before calling into it.
bool DrawCallAlive(Object* object) { return Object::op_Implicit(object); }

void LogDrawCallError(const std::string& text) { MovraEngine::Debug::LogError(tressel::NewString(text.c_str())); }

// Hands out the whole backing array, including the slots past count. The caller must limit what is
// drawn by other means, as UpdateGeometry does through the index array.
template <class T> tressel::ArrayOf<T>* ArrayOrNull(GrowList<T>* list)
{
    return list != nullptr ? list->items : nullptr;
}
} // namespace

void UIDrawCall::Ctor()
{
    // The inverted pair is an empty depth range: taking the minimum and maximum with a first depth
    // of 5 gives 5 and 5. OnDisable restores the same pair.
    depthStart = INT_MAX;
    depthEnd = INT_MIN;
    verts = GrowList<MovraEngine::Vector3>::New();
    norms = GrowList<MovraEngine::Vector3>::New();
    tans = GrowList<MovraEngine::Vector4>::New();
    uvs = GrowList<MovraEngine::Vector2>::New();
    cols = GrowList<MovraEngine::Color32>::New();
    // Starts raised so that the first UpdateMaterials builds a material.
    rebuildMaterial = true;
    renderQueue = 3000;
}

GrowList<UIDrawCall*>* UIDrawCall::get_activeList()
{
    if (activeList == nullptr)
        activeList = GrowList<UIDrawCall*>::New();
    return activeList;
}

GrowList<UIDrawCall*>* UIDrawCall::get_inactiveList()
{
    if (inactiveList == nullptr)
        inactiveList = GrowList<UIDrawCall*>::New();
    return inactiveList;
}

// With a renderer group the value is stored and passed on even when unchanged, and this object's
// own material is left to the group. Without one, an unchanged value ends the call early. If there
// is no material yet the value waits in renderQueue, and RebuildMaterial applies it.
void UIDrawCall::set_renderQueue(int32_t value)
{
    if (rendererGroup != nullptr)
    {
        renderQueue = value;
        rendererGroup->SetRenderQueue(value);
        return;
    }
    if (renderQueue == value)
        return;
    renderQueue = value;
    if (DrawCallAlive(dynamicMaterial))
        dynamicMaterial->set_renderQueue(value);
}

// The order is held by the renderer alone. Until UpdateGeometry has attached one, this reports 0
// and the setter has no effect.
int32_t UIDrawCall::get_sortingOrder() { return DrawCallAlive(meshRenderer) ? meshRenderer->get_sortingOrder() : 0; }

void UIDrawCall::set_sortingOrder(int32_t value)
{
    if (DrawCallAlive(meshRenderer) && meshRenderer->get_sortingOrder() != value)
        meshRenderer->set_sortingOrder(value);
}

// Reads the queue back from the live material, which may have been given a different value than
// the renderQueue field; the field answers only when there is no material.
int32_t UIDrawCall::get_finalRenderQueue()
{
    return DrawCallAlive(dynamicMaterial) ? dynamicMaterial->get_renderQueue() : renderQueue;
}

MovraEngine::Transform* UIDrawCall::get_cachedTransform()
{
    // Fetched again when the cached transform is missing or destroyed, not just on first use.
    if (!DrawCallAlive(cachedTransform))
        cachedTransform = get_transform();
    return cachedTransform;
}

// Only marks the material as stale. The new one is built at the next UpdateMaterials, so setting
// both material and shader in a row costs one rebuild.
void UIDrawCall::set_baseMaterial(MovraEngine::Material* value)
{
    if (Object::op_Inequality(baseMaterial, value))
    {
        baseMaterial = value;
        rebuildMaterial = true;
    }
}

// A texture change needs no rebuild, because it is written to the live material at once. The field
// is kept so that RebuildMaterial can apply it again to a later material.
void UIDrawCall::set_mainTexture(MovraEngine::Texture* value)
{
    mainTexture = value;
    if (DrawCallAlive(dynamicMaterial))
        dynamicMaterial->set_mainTexture(value);
}

void UIDrawCall::set_shader(MovraEngine::Shader* value)
{
    // CreateMaterial also calls this setter with the variant it picked, which raises the flag in
    // the middle of a rebuild; UpdateMaterials lowers it afterwards.
    if (Object::op_Inequality(shader, value))
    {
        shader = value;
        rebuildMaterial = true;
    }
}

int32_t UIDrawCall::get_triangles() { return DrawCallAlive(mesh) ? triangles : 0; }

// Reuses the most recently parked draw call that is still alive, or else makes a new game object
// for one. A null name leaves a reused object with the name it had before.
UIDrawCall* UIDrawCall::Create(tressel::String* name)
{
    GrowList<UIDrawCall*>* pool = get_inactiveList();
    // Pooled entries destroyed behind the pool's back (a scene tear-down) are skipped.
    while (pool->count > 0)
    {
        UIDrawCall* pooled = pool->Pop();
        if (!DrawCallAlive(pooled))
            continue;
        // Listed before its object is switched on, so whatever activation triggers already finds
        // it among the active ones.
        get_activeList()->Add(pooled);
        if (name != nullptr)
            pooled->get_gameObject()->set_name(name);
        XUITools::SetActiveTree(pooled->get_gameObject(), true);
        return pooled;
    }
    MovraEngine::GameObject* gameObject = MovraEngine::GameObject::New(nullptr);
    if (name != nullptr)
        gameObject->set_name(name);
    // The static lists outlive a single scene, so the objects they hold are kept across scene
    // loads as well.
    Object::DontDestroyOnLoad(gameObject);
    UIDrawCall* made = gameObject->AddComponent<UIDrawCall>();
    get_activeList()->Add(made);
    return made;
}

UIDrawCall* UIDrawCall::Create(tressel::String* name, UIPanel* panel, MovraEngine::Material* material,
                               MovraEngine::Texture* texture, MovraEngine::Shader* shader)
{
    UIDrawCall* drawCall = Create(name);
    if (drawCall == nullptr)
        return nullptr;
    if (DrawCallAlive(panel))
        drawCall->get_gameObject()->set_layer(panel->get_gameObject()->get_layer());
    drawCall->set_baseMaterial(material);
    drawCall->set_mainTexture(texture);
    drawCall->set_shader(shader);
    // Must come before set_renderQueue below. With a group left from an earlier use, the setter
    // would forward the panel's queue to that group instead of to this draw call's own material.
    drawCall->rendererGroup = nullptr;
    if (panel != nullptr)
    {
        drawCall->set_renderQueue(panel->firstRenderQueue);
        drawCall->set_sortingOrder(panel->get_sortingOrder());
    }
    drawCall->manager = panel;
    return drawCall;
}

// Retires a draw call: parked for reuse while the application plays, destroyed for good otherwise.
// A dead or null argument is ignored.
void UIDrawCall::Destroy(UIDrawCall* drawCall)
{
    if (!DrawCallAlive(drawCall))
        return;
    if (MovraEngine::Application::get_isPlaying())
    {
        // Being on the active list is what permits parking. Without this test a second Destroy of
        // the same draw call would add it to the pool twice, and two later Create calls would hand
        // the same object to two owners.
        if (!get_activeList()->Remove(drawCall))
            return;
        XUITools::SetActiveTree(drawCall->get_gameObject(), false);
        get_inactiveList()->Add(drawCall);
    }
    else
    {
        get_activeList()->Remove(drawCall);
        XUITools::DestroyObject(drawCall->get_gameObject());
    }
    // Runs after both branches, but not after the early return above. The link is dropped so that
    // a parked draw call does not keep its old group.
    if (drawCall->rendererGroup != nullptr)
    {
        drawCall->rendererGroup->ClearMaterials();
        drawCall->rendererGroup = nullptr;
    }
}

void UIDrawCall::ClearAll()
{
    const bool playing = MovraEngine::Application::get_isPlaying();
    GrowList<UIDrawCall*>* active = get_activeList();
    for (int32_t i = active->count - 1; i >= 0; --i)
    {
        UIDrawCall* drawCall = active->items->Items()[i];
        if (!DrawCallAlive(drawCall))
            continue;
        if (playing)
            XUITools::SetActiveTree(drawCall->get_gameObject(), false);
        else
            XUITools::DestroyObject(drawCall->get_gameObject());
    }
    // Entries stay in place during the walk and are dropped together here, including the dead ones
    // that the loop skipped.
    active->Clear();
}

void UIDrawCall::ReleaseAll()
{
    ClearAll();
    ReleaseInactive(0);
}

// Shrinks the pool to its first keep entries, with a negative keep counting as 0. With 10 parked
// and keep 3, indices 9 down to 3 are destroyed and count becomes 3. Dead entries among the first
// ones still count towards keep.
void UIDrawCall::ReleaseInactive(int32_t keep)
{
    if (keep < 0)
        keep = 0;
    GrowList<UIDrawCall*>* pool = get_inactiveList();
    if (pool->count <= keep)
        return;
    for (int32_t i = pool->count - 1; i >= keep; --i)
    {
        UIDrawCall* drawCall = pool->items->Items()[i];
        if (DrawCallAlive(drawCall))
            XUITools::DestroyObject(drawCall->get_gameObject());
        // Cleared by hand because count is lowered directly below; otherwise the backing array
        // would go on referring to the destroyed draw calls.
        pool->items->Items()[i] = nullptr;
    }
    pool->count = keep;
}

// Matches on manager, which Create sets, and not on the panel field, which is separate.
int32_t UIDrawCall::Count(UIPanel* panel)
{
    GrowList<UIDrawCall*>* active = get_activeList();
    int32_t count = 0;
    for (int32_t i = 0; i < active->count; ++i)
    {
        UIDrawCall* drawCall = active->items->Items()[i];
        // A draw call destroyed behind the list's back is no longer one the panel draws with.
        if (DrawCallAlive(drawCall) && Object::op_Equality(drawCall->manager, panel))
            ++count;
    }
    return count;
}

// Returns the index array for a run of quads, shared between draw calls, so callers must treat it
// as read-only. A cached array is matched on indexCount alone; the two arguments therefore have to
// agree at six indices for four vertices.
tressel::ArrayOf<int32_t>* UIDrawCall::GetQuadIndexBuffer(int32_t vertexCount, int32_t indexCount)
{
    if (indexCache == nullptr)
        indexCache = GrowList<tressel::ArrayOf<int32_t>*>::New();
    for (int32_t i = 0; i < indexCache->count; ++i)
    {
        tressel::ArrayOf<int32_t>* cached = indexCache->items->Items()[i];
        if (cached != nullptr && static_cast<int32_t>(cached->length) == indexCount)
            return cached;
    }
    tressel::ArrayOf<int32_t>* built =
        tressel::NewArrayOf<int32_t>(tressel::ClassOf<int32_t>(), indexCount < 0 ? 0 : indexCount);
    int32_t* out = built->Items();
    int32_t written = 0;
    // Whole quads only, and never past the array: a vertex count that disagrees with the
    // index count cannot write out of bounds.
    for (int32_t i = 0; i + 3 < vertexCount && written + 6 <= indexCount; i += 4)
    {
        // Two triangles per quad that share the diagonal from corner 0 to corner 2. For 8 vertices
        // and 12 indices the result is 0 1 2 2 3 0, then 4 5 6 6 7 4.
        out[written++] = i;
        out[written++] = i + 1;
        out[written++] = i + 2;
        out[written++] = i + 2;
        out[written++] = i + 3;
        out[written++] = i;
    }
    // Evicts by age of creation, since a hit does not move an entry. Draw calls that still hold an
    // evicted array in indices keep using it; the next request for that length builds another.
    if (indexCache->count >= kIndexCacheSize)
        indexCache->RemoveAt(0);
    indexCache->Add(built);
    return built;
}

// Turns the filled lists into the mesh and then empties them on every path. The owner must refill
// them before the next call, because a second call in a row would find n at 0 and take the error
// branch.
void UIDrawCall::UpdateGeometry()
{
    const int32_t n = verts->count;
    // The three required lists must have equal, non-zero lengths that are a multiple of four: 8
    // passes, while 10 leaves 2 in the low bits and is refused. Normals and tangents are optional
    // and are not part of this test.
    if (n <= 0 || uvs->count != n || cols->count != n || (n & 3) != 0)
    {
        // The filter may not exist yet here, as it is only attached in the other branch.
        if (DrawCallAlive(meshFilter) && DrawCallAlive(meshFilter->get_sharedMesh()))
            meshFilter->get_sharedMesh()->Clear();
        LogDrawCallError(std::string(kUIBadGeometryError) + std::to_string(n));
    }
    else
    {
        if (!DrawCallAlive(meshFilter))
        {
            meshFilter = get_gameObject()->GetComponent<MovraEngine::MeshFilter>();
            if (!DrawCallAlive(meshFilter))
                meshFilter = get_gameObject()->AddComponent<MovraEngine::MeshFilter>();
        }
        // As n is a multiple of four, the largest batch accepted is 64996. A refused batch has its
        // old mesh contents cleared, so stale quads are not left on screen.
        if (n >= kMaxVertices)
        {
            triangles = 0;
            if (DrawCallAlive(meshFilter->get_sharedMesh()))
                meshFilter->get_sharedMesh()->Clear();
            LogDrawCallError(std::string(kUITooManyVerticesError) + std::to_string(n));
        }
        else
        {
            // Four vertices give six indices and two triangles: n = 8 yields 12 indices here and 4
            // for triangles below.
            const int32_t indexCount = n / 2 * 3;
            bool setIndices = indices == nullptr || static_cast<int32_t>(indices->length) != indexCount;
            if (!DrawCallAlive(mesh))
            {
                mesh = MovraEngine::Mesh::New();
                mesh->set_hideFlags(4);
                mesh->set_name(DrawCallAlive(baseMaterial) ? baseMaterial->get_name()
                                                           : tressel::NewString(kUIDefaultMeshName));
                mesh->MarkDynamic();
                setIndices = true;
            }
            // From here on length is the capacity of verts, not the number of vertices in use.
            // Passing the backing arrays straight to the mesh avoids a copy, but works only if all
            // of them have the same capacity; any mismatch forces the trimmed upload.
            const int32_t length = verts->Capacity();
            bool trim = uvs->Capacity() != length || cols->Capacity() != length ||
                        (norms->items != nullptr && norms->Capacity() != length) ||
                        (tans->items != nullptr && tans->Capacity() != length);
            if (!trim && DrawCallAlive(panel) && panel->renderQueueMode != UIPanel::RenderQueueMode::Automatic)
                trim = mesh->get_vertexCount() != length;
            // Too much spare room also forces trimming. With n = 40 and a capacity of 128, 80 is
            // below 128 and the lists are trimmed; with n = 100 the whole arrays go up, and the 28
            // spare vertices are never drawn because the indices stop at 99.
            if (!trim && 2 * n < length)
                trim = true;
            triangles = n / 2;
            // Capacity can pass the limit while n does not: 40000 vertices in room for 65536 are
            // not sparse enough to trim by the test above, yet the full arrays would be too large
            // for the mesh.
            if (trim || length > kMaxVertices)
            {
                if (trim || mesh->get_vertexCount() != n)
                {
                    // The old triangles and channels belong to another vertex count, so they go
                    // before the new arrays arrive. The triangles must then be assigned again even
                    // if the index array itself would be the same.
                    mesh->Clear();
                    setIndices = true;
                }
                mesh->set_vertices(verts->ToArray());
                mesh->set_uv(uvs->ToArray());
                mesh->set_colors32(cols->ToArray());
                if (tressel::ArrayOf<MovraEngine::Vector3>* normals = norms->ToArray())
                    mesh->set_normals(normals);
                if (tressel::ArrayOf<MovraEngine::Vector4>* tangents = tans->ToArray())
                    mesh->set_tangents(tangents);
            }
            else
            {
                if (mesh->get_vertexCount() != length)
                {
                    mesh->Clear();
                    setIndices = true;
                }
                mesh->set_vertices(ArrayOrNull(verts));
                mesh->set_uv(ArrayOrNull(uvs));
                mesh->set_colors32(ArrayOrNull(cols));
                if (norms->items != nullptr)
                    mesh->set_normals(norms->items);
                if (tans->items != nullptr)
                    mesh->set_tangents(tans->items);
            }
            if (setIndices)
            {
                // Built from n and not from the capacity, which is what keeps spare vertices out
                // of the picture in the untrimmed case.
                indices = GetQuadIndexBuffer(n, indexCount);
                mesh->set_triangles(indices);
            }
            // Bounds are skipped only for an untrimmed upload of a draw call marked
            // alwaysOnScreen.
            if (trim || !alwaysOnScreen)
                mesh->RecalculateBounds();
            meshFilter->set_sharedMesh(mesh);
        }
        if (!DrawCallAlive(meshRenderer))
        {
            MovraEngine::Component* found = get_gameObject()->GetComponentByName(tressel::NewString("MeshRenderer"));
            if (!DrawCallAlive(found))
                found = get_gameObject()->AddComponent(tressel::NewString("MeshRenderer"));
            meshRenderer = MovraEngine::AsInstance<MovraEngine::Renderer>(found);
        }
        // Runs after the renderer has been found or added, so that the material can be attached to
        // it in the same pass. It also runs when the batch was refused for its size.
        UpdateMaterials();
    }
    verts->Clear();
    uvs->Clear();
    cols->Clear();
    norms->Clear();
    tans->Clear();
}

void UIDrawCall::OnEnable() { rebuildMaterial = true; }

// Drops everything tied to the current owner but keeps the mesh, filter and renderer, so a reused
// draw call does not need to create them again. OnEnable raises rebuildMaterial to replace the
// material destroyed here.
void UIDrawCall::OnDisable()
{
    depthStart = INT_MAX;
    depthEnd = INT_MIN;
    manager = nullptr;
    panel = nullptr;
    baseMaterial = nullptr;
    mainTexture = nullptr;
    XUITools::DestroyObject(dynamicMaterial);
    dynamicMaterial = nullptr;
    // Leaves the renderer with an empty material array, so it does not go on referring to the
    // destroyed material.
    if (DrawCallAlive(meshRenderer))
        meshRenderer->set_sharedMaterials(
            tressel::NewArrayOf<MovraEngine::Material*>(tressel::ClassOf<MovraEngine::Material>(), 0));
}

// The mesh was created by UpdateGeometry and belongs to this draw call, so it has to be destroyed
// explicitly along with it.
void UIDrawCall::OnDestroy() { XUITools::DestroyObject(mesh); }

// Does nothing when called. A reference to it makes the linker take in this object file, and with
// it the static registration in s_UIDrawCall.
void detail::LinkUIDrawCall() {}
} // namespace XUI
