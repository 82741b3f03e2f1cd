#pragma once
// The rendering module: camera rendering installed as the render manager's render step, its
// classes (render settings, graphics settings), keywords and the hooks lights take from it.
#include <string>

class Camera;
struct CullResults;

// Registers RenderSettings (104) and GraphicsSettings (30); before RegisterAllClasses.
void RegisterCameraRenderingClasses();
// The render manager's render step, the light hooks, the keywords of the loops. Once, at start.
void InstallCameraRendering();

// Renders one culled camera (what the render manager calls for each camera).
void RenderCulledCamera(Camera& camera, CullResults& results, int renderFlags);

// The per-camera render-trace lines of the last render of the camera: path, visible lights
// (main light first), passes per loop, draw calls and batches.
std::string DescribeCameraRender(Camera& camera, const CullResults& results);

// Points the passes' built-in value lookups (fog, light model) at the current device's values.
void BindBuiltinValuesForPasses();

// The skybox step of a camera (the skybox module installs it); nothing without one.
void SetSkyboxRenderFunction(void (*function)(Camera& camera));
bool HasSkyboxRenderFunction();
// The screen GUI step after a camera rendered (the GUI layer module installs it).
void SetGUILayerRenderFunction(void (*function)(Camera& camera));
bool HasGUILayerRenderFunction();
