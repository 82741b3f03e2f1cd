#pragma once
// The one record that knows which cameras exist and in which order they render, which
// camera renders now and the window's size. Cameras add and remove themselves as they are
// enabled and disabled; changes made while a camera loop runs are queued and applied when
// the loop ends. Each frame the player runs the off-screen loop, then the on-screen loop;
// each culls its cameras one after the other and hands them to the render step.
#include <cstdint>
#include <list>
#include <map>

#include "Runtime/Camera/CameraTypes.h"

class Camera;
struct CullResults;

// An extra drawable hooked into the render queues (halos, projectors).
class CameraRenderable
{
public:
    virtual ~CameraRenderable() {}
    virtual void RenderRenderable(const CullResults& results) = 0;
};

// Called for each camera after it was culled (and before its render step).
typedef void (*CameraCulledCallback)(Camera& camera, const CullResults& results);
// Renders a culled camera; installed by the rendering code.
typedef void (*CameraRenderFunction)(Camera& camera, CullResults& results, int renderFlags);
// Culls and renders an on-screen camera once per eye; InstallCameraRendering installs it
// (the player calls that at start-up, and --list-seams shows it).
typedef void (*CameraStereoRenderFunction)(Camera& camera, int renderFlags);

class RenderManager
{
public:
    typedef std::list<int32_t> CameraList;
    typedef std::multimap<int, CameraRenderable*> Renderables;

    RenderManager() = default;
    RenderManager(const RenderManager&) = delete;
    RenderManager& operator=(const RenderManager&) = delete;

    void AddCamera(Camera* camera);
    void RemoveCamera(Camera* camera);
    void RenderOffscreenCameras();
    void RenderCameras();
    void SetWindowRect(const Rectf& rect);
    const Rectf& GetWindowRect() const { return m_WindowRect; }
    const RectInt32& GetCurrentViewport() const { return m_CurrentViewport; }
    void SetCurrentViewport(const RectInt32& viewport) { m_CurrentViewport = viewport; }

    void AddCameraRenderable(CameraRenderable* renderable, int queue);
    void RemoveCameraRenderable(CameraRenderable* renderable);
    const Renderables& GetRenderables() const { return m_Renderables; }

    Camera* GetCurrentCamera() const;
    void SetCurrentCamera(Camera* camera);
    const CameraList& GetOnscreenCameras() const { return m_Cameras; }
    const CameraList& GetOffscreenCameras() const { return m_OffscreenCameras; }
    bool IsRendering() const { return m_InsideRenderOrCull; }

    void SetCameraCulledCallback(CameraCulledCallback callback) { m_CulledCallback = callback; }
    void SetCameraRenderFunction(CameraRenderFunction function) { m_RenderFunction = function; }
    CameraRenderFunction GetCameraRenderFunction() const { return m_RenderFunction; }
    void SetCameraStereoRenderFunction(CameraStereoRenderFunction function) { m_StereoRenderFunction = function; }
    CameraStereoRenderFunction GetCameraStereoRenderFunction() const { return m_StereoRenderFunction; }

    // The pre-render step: pending particle work, then the pending scene registrations.
    static void UpdateAllRenderers();

private:
    void ApplyQueuedChanges();
    void CullAndRender(Camera* camera);

    int32_t m_CurrentCameraID = 0;
    CameraList m_Cameras;
    CameraList m_OffscreenCameras;
    CameraList m_CamerasToAdd;
    CameraList m_CamerasToRemove;
    bool m_InsideRenderOrCull = false;
    Rectf m_WindowRect = Rectf(0.0f, 0.0f, 128.0f, 128.0f);
    RectInt32 m_CurrentViewport = {0, 0, 128, 128};
    Renderables m_Renderables;
    CameraCulledCallback m_CulledCallback = nullptr;
    CameraRenderFunction m_RenderFunction = nullptr;
    CameraStereoRenderFunction m_StereoRenderFunction = nullptr;
};

RenderManager& GetRenderManager();
void CreateRenderManager();
void DestroyRenderManager();

// The number of displays a camera may target; the shell installs its query (1 without). A
// camera whose target display is not below it disables itself when it is enabled.
void SetCameraDisplayCountQuery(int (*query)());
bool HasCameraDisplayCountQuery();
// Whether render textures may be created now (the device's support and the render-texture
// switch); the render-texture module installs it (true without). Deferred lighting needs them.
void SetCameraRenderTexturesQuery(bool (*query)());
bool HasCameraRenderTexturesQuery();

// Pending particle-system work to complete before renderers are registered; the particle
// module installs it.
void SetParticleSyncJobsFunction(void (*function)());
bool HasParticleSyncJobsFunction();
