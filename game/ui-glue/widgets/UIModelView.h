#pragma once
// A render-target widget that renders its target with a camera of its own into the widget's
// screen rectangle, cut by the enclosing clipping panel. Each view takes a lane of world space,
// 100 units apart along x, so that no view's camera sees another view's model.
#include <cstdint>
#include <vector>

#include "game/ui-glue/widgets/UIRenderTargetWidget.h"

namespace MovraEngine
{
struct Camera;
struct RenderTexture;
} // namespace MovraEngine

namespace XUI
{
struct UIPanel;

struct UIModelView : UIRenderTargetWidget
{
    float verticalOffset;
    float horizontalOffset;
    float depthOffset;
    float fieldOfView;
    float farDistance;
    bool orthographic;
    MovraEngine::GameObject* companion;
    MovraEngine::Camera* camera;
    int32_t slot;

    static MovraEngine::GameObject* cameraRoot;
    static MovraEngine::Camera* uiCamera;
    static int32_t cameraDepth;
    // The lane table: entry i is i while lane i is in use, -1 when free.
    static std::vector<int32_t> slots;

    static const RectVirtuals kRectVirtuals;
    static const WidgetVirtuals kWidgetVirtuals;

    void Ctor();
    static int32_t get_cameraDepth() { return cameraDepth; }
    static void set_cameraDepth(int32_t value) { cameraDepth = value; }
    static MovraEngine::GameObject* GetCameraRoot();
    MovraEngine::RenderTexture* RenderToTexture();

    static int32_t AllocateSlot();
    static void ReleaseSlot(int32_t lane);
    // The clipping area above a panel: the first panel upward whose clipping mode is 3,
    // its world corners cut by its parent panel's; false when none clips.
    static bool GetClipCornersAbove(UIPanel* panel, MovraEngine::Vector3 corners[4]);

    // The per-frame placement of the camera and the model.
    void UpdateView();
    void OnDestroy();

    static void ViewOnInit(UIAnchoredRect* self);
    static void ViewOnStart(UIAnchoredRect* self);
    static void ViewOnUpdate(UIAnchoredRect* self);
    static void ViewOnEnable(UIAnchoredRect* self);
    static void ViewOnDisable(UIAnchoredRect* self);
    static bool NoPanelQueue(UIWidget*) { return false; }
};

// The name of the object all model-view cameras hang under.
inline constexpr const char* kModelViewCameraRootName = "Model View Cameras";
// The layer model views' targets are drawn on, and its culling mask.
inline constexpr int32_t kModelViewLayer = 19;
inline constexpr int32_t kModelViewCullingMask = 1 << kModelViewLayer;

namespace detail
{
void LinkUIModelView();
}
} // namespace XUI
