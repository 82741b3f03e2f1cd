/*
 * Registers the canvas classes, routes engine messages to them and draws canvases through one
 * global manager. Starting the Canvas class creates the manager and installs player-loop hooks
 * that forward to its methods. Drawing goes from the canvas list through PrepareTraced() to either
 * DrawOverlay(), which draws at once, or SubmitToCameras(), which leaves intermediate renderers
 * for the cameras. Both recurse into nested canvases at placeholder runs, so nested content keeps
 * its place among the parent's runs. Renderers waiting for a sync are kept apart from the canvas
 * list, in one set per canvas.
 */
#include "Runtime/CanvasUI/CanvasManager.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraTypes.h"
#include "Runtime/Camera/ImmediateDrawing.h"
#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/CanvasUI/Canvas.h"
#include "Runtime/CanvasUI/CanvasGroup.h"
#include "Runtime/CanvasUI/CanvasManagedCalls.h"
#include "Runtime/CanvasUI/CanvasRenderer.h"
#include "Runtime/CanvasUI/RectTransform.h"
#include "Runtime/Core/ColorSpace.h"
#include "Runtime/Core/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Input/ScreenManager.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Player/GarbageCollector.h"
#include "Runtime/Player/PlayerModuleHooks.h"
#include "Runtime/Scene/TagManager.h"
#include "Runtime/Scene/Transform.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/PropertyBlock.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/Shader.h"

namespace UI
{
namespace
{
// Set by CreateCanvasManager() and deleted by DestroyCanvasManager(); it is null outside that
// span, which is why each hook tests it.
CanvasManager* g_CanvasManager = nullptr;
bool g_CanvasTrace = false;
unsigned (*g_CanvasTraceFrame)() = nullptr;
float g_ZTestMode = 0.0f;

// Writes the value to the global shader property and to a local copy, which is what
// GetCanvasZTestMode() returns. Change the mode only through here, or the two drift apart.
void SetZTestMode(float value)
{
    g_ZTestMode = value;
    static FastPropertyName s_ZTest("movra_GUIZTestMode");
    Prismel::GetGlobalProperties().SetFloat(s_ZTest.index, value);
}

// Mode 0 canvases sorted among themselves, mode 1 among themselves; mode 2 keeps its order.
// Canvases of different modes are never compared, so each mode is a stable partition of its own.
void StableSortCanvases(std::vector<Canvas*>& list)
{
    // Sorting indices by a mode list read up front groups the canvases by mode without disturbing
    // the order inside a mode. Modes 2, 0, 1, 0 give the index order 1, 3, 2, 0.
    std::vector<int> modes(list.size());
    for (size_t i = 0; i < list.size(); ++i)
        modes[i] = list[i]->GetRenderMode();
    std::vector<size_t> order(list.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return modes[a] < modes[b]; });
    std::vector<Canvas*> sorted;
    sorted.reserve(list.size());
    for (size_t i : order)
        sorted.push_back(list[i]);
    auto begin = sorted.begin();
    // Each turn handles one stretch of equal modes. Overlays go by rising sorting order, so the
    // highest is drawn last and lands on top; camera canvases go by falling plane distance, so the
    // farthest comes first. Equal keys keep their list order.
    while (begin != sorted.end())
    {
        const int mode = (*begin)->GetRenderMode();
        auto end = std::find_if(begin, sorted.end(), [&](Canvas* c) { return c->GetRenderMode() != mode; });
        if (mode == kScreenSpaceOverlay)
            std::stable_sort(begin, end, [](Canvas* a, Canvas* b) { return a->GetSortingOrder() < b->GetSortingOrder(); });
        else if (mode == kScreenSpaceCamera)
            std::stable_sort(begin, end, [](Canvas* a, Canvas* b) { return a->GetPlaneDistance() > b->GetPlaneDistance(); });
        begin = end;
    }
    list.swap(sorted);
}

void TraceRuns(Canvas& canvas)
{
    if (!g_CanvasTrace)
        return;
    GameObject* go = canvas.GetGameObject();
    if (g_CanvasTraceFrame != nullptr)
        std::printf("frame %u: ", g_CanvasTraceFrame());
    std::printf("canvas '%s' rebuilt\n", go != nullptr ? go->GetName() : "");
    for (auto& entry : canvas.GetBatch().GetMeshRecords())
    {
        BatchedMeshRecord& record = entry.second;
        for (int r = 0; r < record.GetRunCount(); ++r)
        {
            if (record.runPlaceholder[static_cast<size_t>(r)])
            {
                std::printf("  mesh %d run %d: nested canvas\n", entry.first, r);
                continue;
            }
            Material* material = dynamic_cast<Material*>(PPtrResolve(record.runMaterials[static_cast<size_t>(r)]));
            const int vertices = record.mesh != nullptr && r < record.mesh->GetSubMeshCount()
                                     ? static_cast<int>(record.mesh->GetSubMesh(r).vertexCount)
                                     : 0;
            static FastPropertyName s_MainTex("_MainTex");
            // Stays 0 in the printed line when the run has no property block or the block holds no
            // such texture.
            uint32_t texture = 0;
            if (const PropertyBlock* block = record.runProperties[static_cast<size_t>(r)].get())
                block->FindTexture(s_MainTex.index, texture);
            std::printf("  mesh %d run %d: material '%s' texture %u vertices %d mesh %d\n", entry.first, r,
                        material != nullptr ? material->GetName() : "", texture, vertices,
                        record.mesh != nullptr ? record.mesh->GetInstanceID() : 0);
        }
    }
    std::fflush(stdout);
}

bool PrepareTraced(Canvas& canvas)
{
    // Read before Prepare(), so that the trace reports the canvases that were dirty when the call
    // began, whatever the call does to the flags.
    const bool rebuilds = canvas.GetBatch().itemsDirty || canvas.GetBatch().hierarchyDirty;
    const bool result = canvas.Prepare();
    if (rebuilds)
        TraceRuns(canvas);
    return result;
}

// Message handlers.
void RectTransformChanged(void* receiver, int, MessageData& data)
{
    // The receiver arrives untyped, so this cast holds only because the handler is registered
    // under RectTransform's own class ID. The same goes for the handlers below: registering one
    // for another class would make its cast invalid.
    static_cast<RectTransform*>(receiver)->OnTransformChanged(data.data.intValue);
}
void RendererTransformChanged(void* receiver, int, MessageData& data)
{
    static_cast<CanvasRenderer*>(receiver)->OnTransformChanged(data.data.intValue);
}
void RendererGroupChanged(void* receiver, int, MessageData&)
{
    static_cast<CanvasRenderer*>(receiver)->OnCanvasGroupChanged();
}
void CanvasTransformChanged(void* receiver, int, MessageData& data)
{
    static_cast<Canvas*>(receiver)->OnTransformChanged(data.data.intValue);
}
void CanvasHierarchyChanged(void* receiver, int, MessageData&)
{
    Canvas* canvas = static_cast<Canvas*>(receiver);
    // A canvas that is not added to the manager ignores the message, so its parent link is left as
    // it was.
    if (canvas->IsAddedToManager())
        canvas->UpdateParentCanvas();
}
void GroupParentChanged(void* receiver, int, MessageData&)
{
    // Moving a group changes which objects inherit its alpha and which groups lie above it, so
    // everything below is told to work its alpha out again.
    static_cast<CanvasGroup*>(receiver)->NotifyChanged();
}

// Player-loop hooks.
void HookLayout()
{
    if (g_CanvasManager)
        g_CanvasManager->UpdateCanvasRectTransforms();
}
void HookCameraPlacement()
{
    if (g_CanvasManager)
        g_CanvasManager->UpdateCameraCanvases();
}
void HookWillRender()
{
    if (g_CanvasManager)
        g_CanvasManager->SendWillRenderCanvases();
}
void HookWorldSpace()
{
    if (g_CanvasManager)
        g_CanvasManager->SubmitWorldSpaceCanvases();
}
void HookCameraSpace()
{
    if (g_CanvasManager)
        g_CanvasManager->SubmitCameraSpaceCanvases();
}
void HookOverlays()
{
    if (g_CanvasManager)
        g_CanvasManager->RenderOverlays();
}
// A camera rendered on request places camera canvases, lets managed code update, and gets the
// canvases it sees.
void HookStandaloneRender(Camera& camera)
{
    if (g_CanvasManager == nullptr)
        return;
    // The order matters: managed code runs against canvases already placed for their cameras, and
    // the submit comes last so that it picks up what managed code changed.
    g_CanvasManager->UpdateCameraCanvases();
    g_CanvasManager->SendWillRenderCanvases();
    g_CanvasManager->RenderForCamera(&camera);
}

template <class T>
void RegisterCanvasRecord(int baseClassId)
{
    // The base class needs a record before a derived class can name it, so it is registered on
    // demand; this keeps the canvas classes independent of when their bases were registered.
    if (FindClassRecord(baseClassId) == nullptr)
        EnsureClassRegistered(baseClassId);
    RegisterClass(T::kClassId, baseClassId, T::GetClassStringStatic(), sizeof(T), &ProduceObjectOf<T>, false);
}

void RegisterRendererRecord()
{
    RegisterCanvasRecord<CanvasRenderer>(Component::kClassId);
}
void RegisterGroupRecord()
{
    RegisterCanvasRecord<CanvasGroup>(Behaviour::kClassId);
}
void RegisterRectTransformRecord()
{
    RegisterCanvasRecord<RectTransform>(Transform::kClassId);
}
void RegisterCanvasRecordOnly()
{
    RegisterCanvasRecord<Canvas>(Behaviour::kClassId);
}

// What a renderer draws with is set at run time and never stored: nothing else may hold it,
// so the unused-asset unload follows it from the renderer.
void ReportRendererReferences(Object* object, GenerateIDFunctor& functor)
{
    const CanvasRenderer& renderer = static_cast<const CanvasRenderer&>(*object);
    // An ID of 0 means that nothing is set and is skipped. The mask and unmask copies are listed
    // as well, since the renderer holds them only by ID.
    for (int32_t id : {renderer.GetMaterialID(), renderer.GetMaskMaterialID(), renderer.GetUnmaskMaterialID(),
                       renderer.GetTextureID()})
        if (id != 0)
            functor.GenerateInstanceID(id, 0);
}

void InitRenderer()
{
    // Handlers that read data.data.intValue are registered with the int parameter type; those that
    // ignore the message data pass 0. The two have to agree when a handler is changed.
    RegisterMessageHandler(CanvasRenderer::kClassId, kTransformChanged, &RendererTransformChanged, kMessageParameterInt);
    RegisterMessageHandler(CanvasRenderer::kClassId, kCanvasGroupChanged, &RendererGroupChanged, 0);
    RegisterCollectorReferences(CanvasRenderer::kClassId, &ReportRendererReferences);
}
void InitGroup()
{
    RegisterMessageHandler(CanvasGroup::kClassId, kTransformParentChanged, &GroupParentChanged, 0);
}
void InitRectTransform()
{
    RegisterRenamedField("RectTransform", "m_Position", "m_AnchoredPosition");
    RegisterMessageHandler(RectTransform::kClassId, kTransformChanged, &RectTransformChanged, kMessageParameterInt);
    // Parent changes reach rect transforms through this hook, apart from the transform-changed
    // message registered above.
    SetRectTransformParentHook(&RectTransform::OnParentChanging);
}
void InitCanvas()
{
    RegisterMessageHandler(Canvas::kClassId, kTransformChanged, &CanvasTransformChanged, kMessageParameterInt);
    RegisterMessageHandler(Canvas::kClassId, kCanvasHierarchyChanged, &CanvasHierarchyChanged, 0);
    CreateCanvasManager();
}
void CleanupCanvas()
{
    DestroyCanvasManager();
}
} // namespace

CanvasManager* GetCanvasManager()
{
    return g_CanvasManager;
}

void CreateCanvasManager()
{
    // A second call keeps the existing manager together with its canvas list and its dirty sets.
    if (g_CanvasManager != nullptr)
        return;
    g_CanvasManager = new CanvasManager();
    PlayerLoopModuleHooks& hooks = GetPlayerLoopModuleHooks();
    hooks.canvasPreInputUpdate = &HookLayout;
    hooks.canvasUpdate1 = &HookCameraPlacement;
    hooks.canvasUpdate2 = &HookWillRender;
    hooks.canvasUpdate3 = &HookWorldSpace;
    hooks.canvasUpdate4 = &HookCameraSpace;
    hooks.canvasRenderOverlays = &HookOverlays;
    SetStandaloneRenderHook(&HookStandaloneRender);
}

void DestroyCanvasManager()
{
    // The hooks are cleared before the manager is deleted, so the player loop has no way left to
    // call into it. Calling this without a manager only clears hooks, since deleting null does
    // nothing.
    PlayerLoopModuleHooks& hooks = GetPlayerLoopModuleHooks();
    hooks.canvasPreInputUpdate = hooks.canvasUpdate1 = hooks.canvasUpdate2 = nullptr;
    hooks.canvasUpdate3 = hooks.canvasUpdate4 = hooks.canvasRenderOverlays = nullptr;
    // Cleared only while it is still this module's function, so a hook installed later by other
    // code stays in place.
    if (GetStandaloneRenderHook() == &HookStandaloneRender)
        SetStandaloneRenderHook(nullptr);
    delete g_CanvasManager;
    g_CanvasManager = nullptr;
}

float GetCanvasZTestMode()
{
    return g_ZTestMode;
}

void SetCanvasTrace(bool enabled, unsigned (*frameSource)())
{
    g_CanvasTrace = enabled;
    g_CanvasTraceFrame = frameSource;
}

void RegisterCanvasClasses()
{
    AddClassRegistration(CanvasRenderer::kClassId, &RegisterRendererRecord, &InitRenderer);
    AddClassRegistration(CanvasGroup::kClassId, &RegisterGroupRecord, &InitGroup);
    AddClassRegistration(RectTransform::kClassId, &RegisterRectTransformRecord, &InitRectTransform);
    // Only this entry has a cleanup function: the manager is created when the Canvas class starts
    // and destroyed when it is cleaned up.
    AddClassRegistration(Canvas::kClassId, &RegisterCanvasRecordOnly, &InitCanvas, nullptr, &CleanupCanvas);
}

void CanvasManager::AddCanvas(Canvas* canvas)
{
    // Null and duplicates are ignored, so a canvas appears at most once and is not drawn twice
    // from this list.
    if (canvas == nullptr || std::find(m_Canvases.begin(), m_Canvases.end(), canvas) != m_Canvases.end())
        return;
    if (canvas->GetRenderMode() == kScreenSpaceOverlay)
    {
        // An overlay goes in front of the first canvas with a greater sorting order, and behind
        // those with an equal one. With orders 0, 2, 5 in the list, a new 2 lands between the old
        // 2 and the 5. Other modes are appended and get their place from SortCanvases().
        auto it = std::find_if(m_Canvases.begin(), m_Canvases.end(), [&](Canvas* c) {
            return c->GetSortingOrder() > canvas->GetSortingOrder();
        });
        m_Canvases.insert(it, canvas);
        return;
    }
    m_Canvases.push_back(canvas);
}

void CanvasManager::RemoveCanvas(Canvas* canvas)
{
    auto it = std::find(m_Canvases.begin(), m_Canvases.end(), canvas);
    if (it != m_Canvases.end())
        m_Canvases.erase(it);
    // Runs even when the canvas was not in the list, because MarkRendererDirty() accepts canvases
    // that are not. The map is keyed by raw pointer, so an entry must not outlive its canvas.
    m_DirtyRenderers.erase(canvas);
}

void CanvasManager::ForgetCanvas(Canvas* canvas)
{
    RemoveCanvas(canvas);
}

void CanvasManager::SortCanvases()
{
    StableSortCanvases(m_Canvases);
}

int CanvasManager::GetRenderOrder(Canvas* canvas) const
{
    // A canvas that is not listed gets the list's size: with three canvases in it, the answer is
    // 3, one past the last real position.
    auto it = std::find(m_Canvases.begin(), m_Canvases.end(), canvas);
    return static_cast<int>(it - m_Canvases.begin());
}

void CanvasManager::MarkRendererDirty(Canvas* canvas, CanvasRenderer* renderer)
{
    // The set is created on first use, and a renderer queued several times before a sync is held
    // once, so it syncs once.
    if (canvas != nullptr)
        m_DirtyRenderers[canvas].insert(renderer);
}

void CanvasManager::UnmarkRendererDirty(Canvas* canvas, CanvasRenderer* renderer)
{
    if (canvas == nullptr)
        return;
    // Uses find() rather than the index operator, so that asking about a canvas with nothing
    // queued does not create an empty set for it.
    auto it = m_DirtyRenderers.find(canvas);
    if (it != m_DirtyRenderers.end())
        it->second.erase(renderer);
}

void CanvasManager::ForgetRenderer(CanvasRenderer* renderer)
{
    // The sets hold raw pointers, so one left behind would be dereferenced by the next
    // SyncDirtyRenderers() of that canvas.
    for (auto& entry : m_DirtyRenderers)
        entry.second.erase(renderer);
}

void CanvasManager::SyncDirtyRenderers(Canvas* canvas)
{
    if (canvas == nullptr)
        return;
    auto it = m_DirtyRenderers.find(canvas);
    if (it == m_DirtyRenderers.end())
        return;
    // A sync may queue again; work on the set as it stands.
    std::set<CanvasRenderer*> renderers;
    renderers.swap(it->second);
    // A renderer that returns early from SyncToCanvas() keeps its pending bits but is no longer in
    // the set, so it takes another Queue() to bring it back.
    for (CanvasRenderer* r : renderers)
        r->SyncToCanvas();
}

void CanvasManager::UpdateCanvasRectTransforms()
{
    // Iterates over a copy, as the other loops over canvases do, so that adding or removing a
    // canvas on the way does not invalidate the iteration. The copy holds plain pointers and does
    // not keep a canvas alive.
    const std::vector<Canvas*> canvases = m_Canvases;
    for (Canvas* c : canvases)
        Canvas::UpdateCanvasRectTransform(*c, false);
}

void CanvasManager::UpdateCameraCanvases()
{
    const std::vector<Canvas*> canvases = m_Canvases;
    for (Canvas* c : canvases)
    {
        if (c->GetRenderMode() == kScreenSpaceCamera)
            c->UpdateCameraPlacement();
    }
}

void CanvasManager::SendWillRenderCanvases()
{
    CanvasManagedCalls::SendWillRenderCanvases();
}

void CanvasManager::SubmitWorldSpaceCanvases()
{
    // The property is global and RenderOverlays() sets it to 8, so each path that submits to
    // cameras sets its own value of 4 before it starts.
    SetZTestMode(4.0f);
    int counter = 0;
    const std::vector<Canvas*> canvases = m_Canvases;
    for (Canvas* c : canvases)
    {
        // A null camera ties the canvas to no particular one, unlike the camera-space path, which
        // passes the root camera.
        if (c->GetRenderMode() == kWorldSpace)
            SubmitToCameras(*c, nullptr, counter);
    }
}

void CanvasManager::SubmitCameraSpaceCanvases()
{
    SetZTestMode(4.0f);
    int counter = 0;
    const std::vector<Canvas*> canvases = m_Canvases;
    for (Canvas* c : canvases)
    {
        if (c->GetRenderMode() == kScreenSpaceCamera)
            SubmitToCameras(*c, c->GetRootCamera(), counter);
    }
}

void CanvasManager::RenderForCamera(Camera* camera)
{
    SetZTestMode(4.0f);
    int counter = 0;
    const std::vector<Canvas*> canvases = m_Canvases;
    for (Canvas* c : canvases)
    {
        const int mode = c->GetRenderMode();
        // World-space canvases go to any requested camera, camera-space ones only to their own.
        // They share one counter, so their runs are numbered in list order across both modes.
        if (mode == kWorldSpace || (mode == kScreenSpaceCamera && c->GetRootCamera() == camera))
            SubmitToCameras(*c, camera, counter);
    }
}

void CanvasManager::RenderOverlays()
{
    GfxDevice& device = GetGfxDevice();
    // Whole pixels, in the orientation of the surface the device draws into.
    const RectInt32 viewport =
        FlipRectForDevice(device, RectfToRectInt(GetRenderManager().GetWindowRect()));
    device.SetViewport(viewport.x, viewport.y, viewport.width, viewport.height);
    SetZTestMode(8.0f);
    const std::vector<Canvas*> canvases = m_Canvases;
    for (Canvas* c : canvases)
    {
        if (c->GetRenderMode() == kScreenSpaceOverlay)
            DrawOverlay(*c);
    }
}

void CanvasManager::SetupOverlayMatrices(Canvas& canvas)
{
    ScreenManager* screen = GetScreenManagerPtr();
    const float w = screen != nullptr ? static_cast<float>(screen->GetWidth()) : 0.0f;
    const float h = screen != nullptr ? static_cast<float>(screen->GetHeight()) : 0.0f;
    Matrix4x4f& overlay = canvas.GetOverlayMatrix();
    // Maps one unit to one screen pixel with the origin at a corner: on a 1920 by 1080 screen, x
    // runs from 0 to 1920 and y from 0 to 1080. Depth is kept from -1000 to 1000.
    overlay.SetOrthoLike(0, w, 0, h, -1000, 1000);
    if (Transform* t = canvas.GetCanvasTransform())
        overlay.Multiply(t->GetLocalToWorldMatrix());
    GfxDevice& device = GetGfxDevice();
    // The canvas's own transform is already multiplied into the projection, so view and world are
    // set to default matrices; passing it again as the world matrix would apply it twice.
    device.SetProjectionMatrix(overlay);
    device.SetViewMatrix(Matrix4x4f());
    device.SetWorldMatrix(Matrix4x4f());
}

void CanvasManager::DrawRun(BatchedMeshRecord& record, int run)
{
    Material* material = dynamic_cast<Material*>(PPtrResolve(record.runMaterials[static_cast<size_t>(run)]));
    // The run number doubles as the submesh index, so a run beyond the mesh's submeshes draws
    // nothing, as does one whose material no longer resolves.
    if (material == nullptr || record.mesh == nullptr || run >= record.mesh->GetSubMeshCount())
        return;
    const int passes = material->GetPassCount();
    for (int pass = 0; pass < passes; ++pass)
    {
        const ShaderChannelBindings* bindings = material->SetPass(pass);
        if (bindings == nullptr)
            continue;
        // Goes in after SetPass() and before the draw, once for each pass, so that the run's own
        // values apply on top of what the pass has set.
        if (const PropertyBlock* block = record.runProperties[static_cast<size_t>(run)].get())
            GetGfxDevice().SetMaterialProperties(*block);
        DrawMeshSubset(*bindings, *record.mesh, run);
    }
}

void CanvasManager::DrawOverlay(Canvas& canvas)
{
    const bool p = PrepareTraced(canvas);
    std::vector<Canvas*>& nested = canvas.GetNestedCanvases();
    // A failed Prepare() ends the work only when there are no nested canvases; otherwise the
    // nested ones still get their turn.
    if (!p && nested.empty())
        return;
    GfxDevice& device = GetGfxDevice();
    device.SetSRGBWrite(GetActiveColorSpace() == 1);
    if (nested.empty() || canvas.GetBatch().CountRuns() > 0)
    {
        size_t next = 0;
        for (auto& entry : canvas.GetBatch().GetMeshRecords())
        {
            BatchedMeshRecord& record = entry.second;
            for (int r = 0; r < record.GetRunCount(); ++r)
            {
                if (!record.runPlaceholder[static_cast<size_t>(r)] || next >= nested.size())
                {
                    // Set again for every run, because a nested canvas drawn in between leaves its
                    // own matrices on the device.
                    SetupOverlayMatrices(canvas);
                    DrawRun(record, r);
                }
                else
                {
                    // The nth placeholder stands for the nth nested canvas, so the nested list has
                    // to be in the same order as the placeholders.
                    DrawOverlay(*nested[next++]);
                }
            }
        }
    }
    else
    {
        // A canvas without runs has no placeholders to mark positions, so its nested canvases are
        // drawn directly in list order.
        for (Canvas* n : nested)
            DrawOverlay(*n);
    }
    device.SetSRGBWrite(false);
}

void CanvasManager::SubmitToCameras(Canvas& canvas, Camera* camera, int& counter)
{
    // Skips a camera that is set but not added to the manager. Null passes the test, since it
    // stands for no particular camera.
    if (camera != nullptr && !camera->IsAddedToManager())
        return;
    const bool p = PrepareTraced(canvas);
    std::vector<Canvas*>& nested = canvas.GetNestedCanvases();
    if (!p && nested.empty())
        return;
    // Without runs there are no placeholders either, so the nested canvases are submitted directly
    // and continue the same counter.
    if (!nested.empty() && canvas.GetBatch().CountRuns() == 0)
    {
        for (Canvas* n : nested)
            SubmitToCameras(*n, camera, counter);
        return;
    }
    Transform* t = canvas.GetCanvasTransform();
    const Matrix4x4f matrix = t != nullptr ? t->GetLocalToWorldMatrix() : Matrix4x4f();
    GameObject* go = canvas.GetGameObject();
    const int layer = go != nullptr ? static_cast<int>(go->GetLayer()) : 0;
    // Every run gets the bounds of the whole root hierarchy, not its own, so all runs below one
    // root canvas share the same box.
    const AABB bounds = canvas.GetRootCanvas()->GetHierarchyBounds();
    // Runs sort by the canvas that sorts as a root: the first one up that overrides sorting.
    Canvas* sorting = &canvas;
    while (!sorting->GetOverrideSorting() && sorting->GetParentCanvas() != nullptr)
        sorting = sorting->GetParentCanvas();
    // The sorting order fills the upper 16 bits and the sorting layer's value the lower 16: order
    // 2 on layer value 1 gives 0x00020001. The order passes through uint16_t first, so a negative
    // one such as -1 becomes 0xFFFF and does not spill into the layer half.
    const uint32_t sortingData =
        (static_cast<uint32_t>(static_cast<uint16_t>(sorting->GetSortingOrder())) << 16) |
        (static_cast<uint32_t>(SortingLayerIdToValue(sorting->GetSortingLayerID())) & 0xFFFFu);
    size_t next = 0;
    for (auto& entry : canvas.GetBatch().GetMeshRecords())
    {
        BatchedMeshRecord& record = entry.second;
        for (int r = 0; r < record.GetRunCount(); ++r)
        {
            if (record.runPlaceholder[static_cast<size_t>(r)] && next < nested.size())
            {
                SubmitToCameras(*nested[next++], camera, counter);
                continue;
            }
            if (record.runPlaceholder[static_cast<size_t>(r)] || record.mesh == nullptr)
                continue;
            // The counter is shared by reference with nested canvases, which numbers runs in
            // drawing order. A parent with run A, a placeholder and run B around a nested canvas
            // with one run gives A 1, the nested run 2 and B 3. Skipped runs use up no number.
            counter += 1;
            MeshIntermediateRenderer* renderer = AddMeshIntermediateRendererWithSortingOrder(
                matrix, record.mesh, static_cast<int16_t>(counter), bounds, record.runMaterials[static_cast<size_t>(r)],
                layer, false, false, r, camera);
            if (const PropertyBlock* block = record.runProperties[static_cast<size_t>(r)].get())
                renderer->SetCustomProperties(*block);
            renderer->SetSortingData(sortingData);
        }
    }
}
} // namespace UI
