/*
 * Keeps the cameras in depth order, on-screen and offscreen ones in separate lists, and drives the
 * culling and rendering of each. Lists hold instance ids that are resolved at each use, so a
 * camera that is gone is skipped instead of dereferenced. While a render loop runs, adding and
 * removing only fill two queues, which ApplyQueuedChanges empties once the loop has ended. The
 * actual drawing is done by functions installed from outside.
 */
#include "Runtime/Camera/RenderManager.h"

#include <algorithm>
#include <memory>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Culling.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Camera/RendererScene.h"
#include "Runtime/Objects/GameObject.h"

namespace RenderManagerUnit
{
std::unique_ptr<RenderManager> g_RenderManager;
// Kept outside the manager, so it survives DestroyRenderManager.
void (*g_ParticleSyncJobs)() = nullptr;

// Null for id 0 and for an object that isn't a Camera; callers must check the result.
Camera* Resolve(int32_t id)
{
    return id != 0 ? dynamic_cast<Camera*>(PPtrResolve(id)) : nullptr;
}

void Erase(RenderManager::CameraList& list, int32_t id)
{
    list.remove(id);
}
} // namespace RenderManagerUnit

RenderManager& GetRenderManager()
{
    // Created on first use, so a call after DestroyRenderManager makes a new manager with empty
    // lists.
    if (!RenderManagerUnit::g_RenderManager)
        RenderManagerUnit::g_RenderManager.reset(new RenderManager());
    return *RenderManagerUnit::g_RenderManager;
}

void CreateRenderManager()
{
    GetRenderManager();
}

void DestroyRenderManager()
{
    RenderManagerUnit::g_RenderManager.reset();
}

void SetParticleSyncJobsFunction(void (*function)())
{
    RenderManagerUnit::g_ParticleSyncJobs = function;
}

bool HasParticleSyncJobsFunction()
{
    return RenderManagerUnit::g_ParticleSyncJobs != nullptr;
}

// The particle hook runs first, so renderers it queues for registration are picked up by the same
// update.
void RenderManager::UpdateAllRenderers()
{
    if (RenderManagerUnit::g_ParticleSyncJobs != nullptr)
        RenderManagerUnit::g_ParticleSyncJobs();
    Renderer::ProcessPendingSceneRegistrations();
}

Camera* RenderManager::GetCurrentCamera() const
{
    return RenderManagerUnit::Resolve(m_CurrentCameraID);
}

void RenderManager::SetCurrentCamera(Camera* camera)
{
    m_CurrentCameraID = camera != nullptr ? camera->GetInstanceID() : 0;
}

void RenderManager::AddCamera(Camera* camera)
{
    if (camera == nullptr)
        return;
    const int32_t id = camera->GetInstanceID();
    // The last request in a frame wins: adding cancels a queued removal here, and RemoveCamera
    // cancels a queued addition.
    if (m_InsideRenderOrCull)
    {
        RenderManagerUnit::Erase(m_CamerasToRemove, id);
        m_CamerasToAdd.push_back(id);
        return;
    }
    // Erasing the id from all lists first lets a second call re-sort a camera after its depth or
    // target texture changed, without listing it twice.
    RenderManagerUnit::Erase(m_CamerasToAdd, id);
    RenderManagerUnit::Erase(m_CamerasToRemove, id);
    RenderManagerUnit::Erase(m_Cameras, id);
    RenderManagerUnit::Erase(m_OffscreenCameras, id);
    CameraList& list = camera->HasTargetTexture() ? m_OffscreenCameras : m_Cameras;
    const float depth = camera->GetDepth();
    CameraList::iterator it = list.begin();
    // Stops at the first greater depth, so equal depths keep the order of adding: a new 1 in 0, 1,
    // 2 gives 0, 1, 1, 2. Ids that no longer resolve are passed over.
    for (; it != list.end(); ++it)
    {
        Camera* other = RenderManagerUnit::Resolve(*it);
        if (other != nullptr && other->GetDepth() > depth)
            break;
    }
    list.insert(it, id);
}

void RenderManager::RemoveCamera(Camera* camera)
{
    if (camera == nullptr)
        return;
    const int32_t id = camera->GetInstanceID();
    RenderManagerUnit::Erase(m_CamerasToAdd, id);
    RenderManagerUnit::Erase(m_CamerasToRemove, id);
    if (m_InsideRenderOrCull)
        m_CamerasToRemove.push_back(id);
    else
    {
        RenderManagerUnit::Erase(m_Cameras, id);
        RenderManagerUnit::Erase(m_OffscreenCameras, id);
    }
    // The current camera falls back to the front of the on-screen list, the one with the lowest
    // depth, or to none.
    if (m_CurrentCameraID == id)
        m_CurrentCameraID = m_Cameras.empty() ? 0 : m_Cameras.front();
}

// Must run with m_InsideRenderOrCull false, or RemoveCamera and AddCamera would just queue the
// same ids again.
void RenderManager::ApplyQueuedChanges()
{
    CameraList removals;
    // Swapped into a local list because RemoveCamera erases from m_CamerasToRemove, which would
    // invalidate a walk over it. The additions below need the same.
    removals.swap(m_CamerasToRemove);
    for (int32_t id : removals)
    {
        if (Camera* camera = RenderManagerUnit::Resolve(id))
            RemoveCamera(camera);
        else
        {
            // With no object left to pass to RemoveCamera, the id is erased directly.
            RenderManagerUnit::Erase(m_Cameras, id);
            RenderManagerUnit::Erase(m_OffscreenCameras, id);
        }
    }
    CameraList additions;
    additions.swap(m_CamerasToAdd);
    // An id that no longer resolves gives null, which AddCamera ignores.
    for (int32_t id : additions)
        AddCamera(RenderManagerUnit::Resolve(id));
}

// A disabled camera is neither culled nor rendered, but its intermediate renderers are still
// cleared so that they don't pile up.
void RenderManager::CullAndRender(Camera* camera)
{
    CullResults results;
    if (camera->GetEnabled())
    {
        camera->CullForRendering(results);
        if (m_CulledCallback != nullptr && results.valid)
            m_CulledCallback(*camera, results);
        // A pre-cull script may have disabled the camera: it is culled but not rendered.
        if (camera->GetEnabled() && m_RenderFunction != nullptr)
            m_RenderFunction(*camera, results, 2);
    }
    // The camera's own draw-now renderers last one render.
    camera->GetIntermediateRenderers().ClearFrom(0);
}

void RenderManager::RenderOffscreenCameras()
{
    m_InsideRenderOrCull = true;
    const RectInt32 viewport = m_CurrentViewport;
    // The walk uses a copy: removals during the loop are queued, and a removed camera still
    // renders this frame unless it was disabled.
    const CameraList cameras = m_OffscreenCameras;
    for (int32_t id : cameras)
    {
        Camera* camera = RenderManagerUnit::Resolve(id);
        m_CurrentCameraID = camera != nullptr ? id : 0;
        if (camera != nullptr)
            CullAndRender(camera);
    }
    // Puts back the viewport from before the loop, whatever the offscreen cameras left in it.
    m_CurrentViewport = viewport;
    m_InsideRenderOrCull = false;
    ApplyQueuedChanges();
}

void RenderManager::RenderCameras()
{
    m_InsideRenderOrCull = true;
    const CameraList cameras = m_Cameras;
    RendererScene& scene = GetRendererScene();
    for (int32_t id : cameras)
    {
        // Done per camera, since rendering the previous one may have changed the scene; removals
        // are likewise applied between cameras, not during one.
        scene.RebuildIfNeeded();
        Camera* camera = RenderManagerUnit::Resolve(id);
        m_CurrentCameraID = camera != nullptr ? id : 0;
        // Stereo cameras skip CullAndRender, so this branch clears the intermediate renderers
        // itself, even without a stereo function. A disabled stereo camera takes the other branch,
        // which only clears.
        if (camera != nullptr && camera->GetEnabled() && camera->IsStereoEnabled())
        {
            if (m_StereoRenderFunction != nullptr)
                m_StereoRenderFunction(*camera, 2);
            camera->GetIntermediateRenderers().ClearFrom(0);
        }
        else if (camera != nullptr)
            CullAndRender(camera);
        scene.ApplyPendingRemovals();
    }
    m_InsideRenderOrCull = false;
    ApplyQueuedChanges();
}

void RenderManager::SetWindowRect(const Rectf& rect)
{
    m_WindowRect = rect;
    // Only on-screen cameras are told; those with a target texture are in the other list.
    for (int32_t id : m_Cameras)
        if (Camera* camera = RenderManagerUnit::Resolve(id))
            camera->WindowSizeChanged();
}

void RenderManager::AddCameraRenderable(CameraRenderable* renderable, int queue)
{
    // A multimap keeps equal keys in insertion order.
    m_Renderables.insert(std::make_pair(queue, renderable));
}

void RenderManager::RemoveCameraRenderable(CameraRenderable* renderable)
{
    // Walks the whole map because the key is the queue, not the renderable, and one renderable may
    // be listed under several queues. erase returns the next valid iterator.
    for (Renderables::iterator it = m_Renderables.begin(); it != m_Renderables.end();)
    {
        if (it->second == renderable)
            it = m_Renderables.erase(it);
        else
            ++it;
    }
}
