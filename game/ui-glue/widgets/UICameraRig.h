#pragma once
// The game's UI root, built on first use: a root object on the UI layer with a UIRoot and a
// panel, and below it an orthographic camera that renders only that layer and carries the
// toolkit's event camera. Every getter builds the rig when it is missing (or was destroyed).
#include "scripting-api/MovraEngine/Rendering/Camera.h"
#include "scripting-api/MovraEngine/Scripting/GameObject.h"

namespace XUI
{
struct UIRoot;
struct UICamera;

struct UICameraRig
{
    static constexpr const char* kLayerName = "UI";
    static constexpr const char* kRootName = "Game UI Root";
    static constexpr const char* kCameraName = "Game UI Camera";

    static MovraEngine::GameObject* rootObject;
    static UIRoot* uiRoot;
    static MovraEngine::GameObject* cameraObject;
    static MovraEngine::Camera* camera;
    static UICamera* uiCamera;

    static void EnsureCreated();
    static MovraEngine::GameObject* get_RootObject();
    static UIRoot* get_UIRoot();
    static MovraEngine::GameObject* get_CameraObject();
    // The name other subsystems use for the camera object.
    static MovraEngine::GameObject* get_Camera() { return get_CameraObject(); }
    static MovraEngine::Camera* get_CameraComponent();
    static UICamera* get_UICamera();
    // The game draws the rig over its scene cameras: the rig's own camera (depth 0, cleared to
    // black) would wipe the level's picture, so it is moved after them and clears depth only.
    // Over a level whose cameras see every layer (the boot flow's views in World), its root also
    // moves far above the level (`clearOfTheLevel`): at the origin those cameras would draw the
    // rig's widgets into the level too. The first level's HUD keeps the rig where it is: its
    // popups place their lists in the rig's space.
    static constexpr float kOverSceneDepth = 50.0f;
    static constexpr int32_t kClearDepthOnly = 3;
    static constexpr float kOverSceneHeight = 7000.0f;
    static void DrawOverScene(bool clearOfTheLevel = false);
    // The manual height for a screen of that aspect (width over height).
    static int ManualHeightFor(double aspect) { return aspect < 1.49 ? 768 : 640; }
};
} // namespace XUI
