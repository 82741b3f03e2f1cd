#pragma once
// The toolkit's event system: the first active event camera polls touches, the mouse and
// the keys each frame, hit-tests every pointer through all event cameras and turns what the
// pointer does into named messages (press, click, double click, long press, drags, drop,
// hover, select, scroll, key, tooltip) for the object concerned, an observer and the game's
// hook. All event cameras share one class-wide state. Main thread only.
#include <cstdint>
#include <vector>

#include "game/ui-toolkit/GrowList.h"
#include "scripting-api/MovraEngine/Maths/Bounds.h"
#include "platform/tressel/Delegate.h"
#include "scripting-api/MovraEngine/Maths/Vector.h"
#include "scripting-api/MovraEngine/Physics/Physics.h"
#include "scripting-api/MovraEngine/Rendering/Camera.h"
#include "scripting-api/MovraEngine/Scripting/Behaviour.h"

namespace XUI
{
// Message names: the same in the event camera, in every component that answers them and in
// the game's scripts that see them through the hook.
inline constexpr const char* kOnPress = "OnPress";
inline constexpr const char* kOnClick = "OnClick";
inline constexpr const char* kOnDoubleClick = "OnDoubleClick";
inline constexpr const char* kOnLongPress = "OnLongPress";
inline constexpr const char* kOnHover = "OnHover";
inline constexpr const char* kOnSelect = "OnSelect";
inline constexpr const char* kOnDragStart = "OnDragStart";
inline constexpr const char* kOnDragOver = "OnDragOver";
inline constexpr const char* kOnDragOut = "OnDragOut";
inline constexpr const char* kOnDrag = "OnDrag";
inline constexpr const char* kOnDragEnd = "OnDragEnd";
inline constexpr const char* kOnDrop = "OnDrop";
inline constexpr const char* kOnScroll = "OnScroll";
inline constexpr const char* kOnKey = "OnKey";
inline constexpr const char* kOnTooltip = "OnTooltip";
inline constexpr const char* kOnSubmit = "OnSubmit";
inline constexpr const char* kUpdateAnchors = "UpdateAnchors";

struct UICamera : MovraEngine::MovraBehaviour
{
    enum InputMode : int32_t
    {
        Mouse = 0,
        Touch = 1,
        Controller = 2,
    };
    enum ClickRule : int32_t
    {
        Never = 0,
        Always = 1,
        UnlessMoved = 2,
    };
    enum RayMode : int32_t
    {
        World3D = 0,
        UI3D = 1,
        World2D = 2,
        UI2D = 3,
    };

    // One mouse button, touch or the controller pointer.
    struct PointerState : tressel::Object
    {
        MovraEngine::Vector2 position;
        MovraEngine::Vector2 delta;
        MovraEngine::Vector2 totalDelta;
        MovraEngine::Camera* pressedCamera;
        MovraEngine::GameObject* previous;
        MovraEngine::GameObject* current;
        MovraEngine::GameObject* pressed;
        MovraEngine::GameObject* dragged;
        float pressTime;
        float clickTime;
        int32_t clickRule;
        bool pressStarted;
        bool dragStarted;
        bool holdReported;
        bool longPressReported;

        static PointerState* New();
    };

    // A physics hit in the layout of the engine's hit record.
    struct RaycastHit
    {
        MovraEngine::Vector3 point;
        MovraEngine::Vector3 normal;
        int32_t faceID;
        float distance;
        MovraEngine::Vector2 uv;
        MovraEngine::Object* collider;
    };

    struct HitCandidate
    {
        int32_t depth;
        RaycastHit hit;
        MovraEngine::Vector3 point;
        MovraEngine::GameObject* target;
    };

    // The physics queries the hit test runs; the defaults call the engine's physics (tests put
    // their own in). Each answers hits with their game objects; order as the engine returns them.
    struct PhysicsQueries
    {
        bool (*raycast)(MovraEngine::Ray ray, float length, int32_t mask, RaycastHit& hit,
                        MovraEngine::GameObject*& target);
        void (*raycastAll)(MovraEngine::Ray ray, float length, int32_t mask, std::vector<RaycastHit>& hits,
                           std::vector<MovraEngine::GameObject*>& targets);
        MovraEngine::GameObject* (*overlapPoint)(MovraEngine::Vector2 point, int32_t mask);
        void (*overlapPointAll)(MovraEngine::Vector2 point, int32_t mask,
                                std::vector<MovraEngine::GameObject*>& targets);
    };
    static PhysicsQueries physics;
    // The engine's platform code (a test hook; the player reports 8, touches only).
    static int32_t (*platformCode)();

    using ScreenResizeHandler = void (*)();
    using CustomInputHandler = void (*)();
    using PinchHandler = void (*)(float change);
    using EventHook = void (*)(MovraEngine::GameObject* target, tressel::String* message, tressel::Object* argument);
    // The same callbacks as the scripts add them; each runs after the native handlers.
    struct ScreenResizeDelegate : tressel::MulticastDelegate
    {
    };
    struct CustomInputDelegate : tressel::MulticastDelegate
    {
    };
    // (GameObject target, string message, object argument).
    struct EventHookDelegate : tressel::MulticastDelegate
    {
    };

    // Settings.
    int32_t rayMode;
    int32_t eventLayers;
    bool debugHits;
    bool mouseEnabled;
    bool touchEnabled;
    bool multiTouchEnabled;
    bool keyboardEnabled;
    bool controllerEnabled;
    bool tooltipSticky;
    float tooltipDelay;
    float mouseDragDistance;
    float mouseClickDistance;
    float touchDragDistance;
    float touchClickDistance;
    float rayLength;
    tressel::String* scrollAxisName;
    tressel::String* verticalAxisName;
    tressel::String* horizontalAxisName;
    int32_t submitKey;
    int32_t submitKeyAlt;
    int32_t cancelKey;
    int32_t cancelKeyAlt;

    // Run-time state of this camera.
    MovraEngine::GameObject* tooltipTarget;
    MovraEngine::Camera* cachedCamera;
    float tooltipDueTime;
    float nextMouseRayTime;
    bool pinchEnabled;
    tressel::ArrayOf<MovraEngine::Vector2>* pinchPoints;
    tressel::ArrayOf<bool>* pinchPointSet;
    float lastPinchDistance;
    bool hasLastPinchDistance;
    bool pinching;
    PinchHandler onPinch;

    // Class-wide state.
    static GrowList<UICamera*>* cameras;
    static std::vector<ScreenResizeHandler> onScreenSizeChanged;
    static std::vector<EventHook> eventHook;
    static std::vector<CustomInputHandler> customInputHook;
    static ScreenResizeDelegate* onScreenSizeChangedScripts;
    static EventHookDelegate* eventHookScripts;
    static CustomInputDelegate* customInputHookScripts;
    static bool tooltipsEnabled;
    static MovraEngine::Vector2 lastPointerPosition;
    static MovraEngine::Vector3 lastHitPoint;
    static MovraEngine::RaycastHit lastHit;
    static UICamera* activeCamera;
    static MovraEngine::Camera* eventCamera;
    static int32_t inputMode;
    static int32_t pointerId;
    static int32_t eventKey;
    static PointerState* pointer;
    static bool textInputFocused;
    static MovraEngine::GameObject* eventObserver;
    static MovraEngine::GameObject* fallbackTarget;
    static MovraEngine::GameObject* selection;
    static MovraEngine::GameObject* pendingSelection;
    static int32_t pendingSelectionMode;
    static tressel::ArrayOf<PointerState*>* mouseButtons;
    static MovraEngine::GameObject* hoverTarget;
    static PointerState* controllerPointer;
    static float nextAxisRepeatTime;
    static GrowList<int32_t>* touchIds;
    static GrowList<PointerState*>* touchRecords;
    static GrowList<int32_t>* uiTouchIds;
    static int32_t lastScreenWidth;
    static int32_t lastScreenHeight;
    static bool inDragNotify;
    static MovraEngine::GameObject* rayTarget;
    static bool notifying;
    // Whether the selection carries a text input field (set by the input-field layer).
    static bool (*hasTextInput)(MovraEngine::GameObject* gameObject);

    void Ctor();
    // The wake-up step (screen size, input switches for the platform, mouse records); run
    // at the start of Start.
    void Awake();
    void OnEnable();
    void OnDisable();
    void Start();
    void Update();
    void LateUpdate();
    void OnApplicationPause(bool paused);

    static void SendEvent(MovraEngine::GameObject* target, const char* message, tressel::Object* argument,
                          bool force = false);
    // SendEvent as scripts call it, with the message name as a string.
    static void SendEventNamed(MovraEngine::GameObject* target, tressel::String* message, tressel::Object* argument,
                               bool force);
    static void SendEventToHook(MovraEngine::GameObject* target, tressel::String* message, tressel::Object* argument);
    static MovraEngine::GameObject* get_controllerTarget();
    static void set_controllerTarget(MovraEngine::GameObject* value);
    static void RequestSelection(MovraEngine::GameObject* gameObject, int32_t mode);
    // The selection step the coroutine runs after its frame wait.
    void ApplyPendingSelection();
    static UICamera* get_firstActive();
    static MovraEngine::Camera* get_firstActiveCamera();
    static UICamera* FindForLayer(int32_t layer);
    static bool IsPointedAt(MovraEngine::GameObject* gameObject);
    static bool IsPressed(MovraEngine::GameObject* gameObject);
    static int32_t get_pressCount();
    static int32_t get_dragCount();
    static MovraEngine::Ray get_pointerRay();
    // Obsolete: drags have their own events now.
    static bool get_pressIsSticky() { return true; }
    static PointerState* GetMouseButtonPointer(int32_t button);
    static PointerState* GetPointer(int32_t id);
    static void RemovePointer(int32_t id);
    static int32_t get_touchCount() { return touchIds->count; }
    static bool CastRay(MovraEngine::Vector3 screenPoint);
    static bool IsUITouch(int32_t id);
    static bool IsPointVisible(MovraEngine::Vector3 worldPoint, MovraEngine::GameObject* gameObject);
    static bool IsCandidateVisible(const HitCandidate& candidate);
    static int32_t GetKeyDirection(int32_t upKey, int32_t downKey);
    static int32_t GetKeyDirection(int32_t upKey1, int32_t upKey2, int32_t downKey1, int32_t downKey2);
    static int32_t GetAxisDirection(tressel::String* axisName);
    // Forgets every pointer, the selection and the hooks (start of a test or a new session).
    static void ResetState();

    MovraEngine::Camera* get_cameraCached();
    bool get_isFirstActive() { return get_firstActive() == this; }
    void ShowTooltip(bool show);
    void ProcessTouches();
    void ProcessMouse();
    bool ProcessPointer(bool pressed, bool released, bool held);
    void ProcessMouseAsTouch();
    void ProcessNavigation();
    void UpdatePinchState(bool pressing);
    void TrackPinch();

    static void EnsureState();
    // Runs the screen-size and custom-input callbacks: native handlers, then the scripts'.
    static void InvokeScreenSizeChanged();
    static void InvokeCustomInput();
    static MovraEngine::RaycastHit ToEngineHit(const RaycastHit& hit);
};

namespace detail
{
void LinkUICamera();
}
} // namespace XUI
