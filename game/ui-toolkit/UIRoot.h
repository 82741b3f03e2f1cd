#pragma once
// The top of a UI hierarchy: scales it so that a chosen layout height spans two world
// units whatever the screen's pixel height, answers the factor that turns screen pixels
// into layout units, records the kit's last-resort UI camera and broadcasts messages
// through every root's hierarchy.
#include <cstdint>

#include "game/ui-toolkit/GrowList.h"
#include "scripting-api/MovraEngine/Rendering/Camera.h"
#include "scripting-api/MovraEngine/Scripting/Behaviour.h"
#include "scripting-api/MovraEngine/Scripting/Transform.h"

namespace XUI
{
struct UIRoot : MovraEngine::MovraBehaviour
{
    enum ScalingMode : int32_t
    {
        ScreenHeight = 0,
        ManualHeight = 1,
        ManualHeightOnDevices = 2,
    };

    int32_t scalingMode;
    int32_t fixedHeight;
    int32_t minHeight;
    int32_t maxHeight;
    bool dpiAdjust;
    bool portraitShrink;
    MovraEngine::Transform* cachedTransform;

    static GrowList<UIRoot*>* list;
    static MovraEngine::Camera* uiCamera;
    // Component types the start step looks for below the root; set by the widget layer
    // that defines them (none until then).
    static tressel::TypeObject* (*eventCameraType)();
    static tressel::TypeObject* (*orthographicCameraType)();

    void Ctor();
    int32_t get_layoutHeight();
    // The layout height for a screen of that size (no density adjustment).
    int32_t LayoutHeightFor(float width, float height);
    float get_pixelSizeAdjustment();
    float GetPixelSizeAdjustment(int32_t height);
    static float GetPixelSizeAdjustment(MovraEngine::GameObject* gameObject);
    static MovraEngine::Camera* get_uiCamera() { return uiCamera; }

    void Awake();
    void OnEnable();
    void OnDisable();
    void Start();
    void Update();
    // The form without a parameter sends none (a refresh request such as a language change).
    static void Broadcast(tressel::String* functionName);
    // A null parameter is refused with an error and nothing is sent.
    static void Broadcast(tressel::String* functionName, tressel::Object* parameter);
    static GrowList<UIRoot*>* Roots();
};

inline constexpr const char* kUIRootOrthographicCameraWarning =
    "UIRoot: an orthographic camera component below the root is switched off; the root scales the UI";
inline constexpr const char* kUIRootNullParameterError = "UIRoot.Broadcast: the parameter is null; nothing is sent";
} // namespace XUI
