#pragma once
// CanvasManager: the one registry of the canvas UI. It keeps the canvases that draw on their
// own in draw order and, per canvas, the renderers waiting for a sync; its player-loop hooks lay
// out screen-space canvases, raise the managed will-render event, hand world- and camera-space
// canvases to the cameras and draw the overlay canvases over the frame.
#include <map>
#include <set>
#include <vector>

class Camera;

namespace UI
{
class Canvas;
class CanvasRenderer;
struct BatchedMeshRecord;

class CanvasManager
{
public:
    void AddCanvas(Canvas* canvas);
    void RemoveCanvas(Canvas* canvas);
    // Drops every reference to a canvas being destroyed.
    void ForgetCanvas(Canvas* canvas);
    void SortCanvases();
    int GetRenderOrder(Canvas* canvas) const;
    void MarkRendererDirty(Canvas* canvas, CanvasRenderer* renderer);
    void UnmarkRendererDirty(Canvas* canvas, CanvasRenderer* renderer);
    void SyncDirtyRenderers(Canvas* canvas);
    // Drops a renderer being destroyed from every canvas's set, whichever canvas queued it.
    void ForgetRenderer(CanvasRenderer* renderer);
    const std::vector<Canvas*>& GetCanvases() const { return m_Canvases; }

    void UpdateCanvasRectTransforms();
    void UpdateCameraCanvases();
    void SendWillRenderCanvases();
    void SubmitWorldSpaceCanvases();
    void SubmitCameraSpaceCanvases();
    void RenderForCamera(Camera* camera);
    void RenderOverlays();

    static void DrawOverlay(Canvas& canvas);
    static void SubmitToCameras(Canvas& canvas, Camera* camera, int& counter);
    static void DrawRun(BatchedMeshRecord& record, int run);
    static void SetupOverlayMatrices(Canvas& canvas);

private:
    std::vector<Canvas*> m_Canvases;
    std::map<Canvas*, std::set<CanvasRenderer*>> m_DirtyRenderers;
};

// Null before the canvas classes started.
CanvasManager* GetCanvasManager();
void CreateCanvasManager();
void DestroyCanvasManager();

// The depth-test index the canvas shaders read from "movra_GUIZTestMode".
float GetCanvasZTestMode();

// When set, every canvas that rebuilt its meshes prints its runs (material, texture, vertex
// count, mesh) to standard output, its first line after "frame F: " when a frame source is given.
void SetCanvasTrace(bool enabled, unsigned (*frameSource)() = nullptr);

// Registers the four canvas classes, in the order CanvasRenderer, CanvasGroup, RectTransform,
// Canvas; starting them creates the manager and installs the player-loop hooks.
void RegisterCanvasClasses();
} // namespace UI
