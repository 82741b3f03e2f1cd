// The event camera against its floor (reported ratio): one frame of the first event camera
// with 10 touches held over 500 widgets with box colliders (the input step, then the camera's
// touch processing: a hit test per finger, the pointer rules, the messages) against the 10
// physics RaycastAll queries of the same finger rays alone.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Core/ModuleInterfaces.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/InputScript.h"
#include "Runtime/Input/ScreenManager.h"
#include "Runtime/Input/TouchInput.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Scene/TimeManager.h"
#include "Runtime/ScriptingBindings/Physics/PhysicsBindings.h"
#include "game/ui-widgets/events/UICamera.h"
#include "game/ui-widgets/panels/UIPanel.h"
#include "game/ui-widgets/root/UIWidgetTools.h"
#include "game/ui-widgets/widgets/UITexture.h"
#include "platform/uikit/MovraView.h"
#include "scripting-api/MovraEngine/Rendering/Camera.h"
#include "scripting-api/MovraEngine/Scripting/GameObject.h"
#include "tests/game/ui-widgets/WidgetsEngine.h"

namespace
{
using MovraEngine::Vector3;

constexpr float kBenchScreenWidth = 1136.0f;
constexpr float kBenchScreenHeight = 640.0f;
constexpr int kFingers = 10;
constexpr int kColumns = 25;
constexpr int kRows = 20;

// Sets up the whole engine state the camera needs and already runs the frame in which the touches
// begin. The engine is handed the addresses of the screen and view members, so this object has to
// outlive every later frame; World() keeps it in a static.
struct EventCameraBenchWorld
{
    ScreenManager screen;
    InputManager* input = nullptr;
    TimeManager* time = nullptr;
    std::unique_ptr<MovraView> view;
    InputScript script;
    unsigned frame = 0;
    XUI::UICamera* events = nullptr;
    MovraEngine::Camera* camera = nullptr;
    std::vector<MovraEngine::Ray> fingerRays;
    int32_t widgets = 0;

    EventCameraBenchWorld()
    {
        RegisterPhysicsBindings();
        std::string error;
        if (!WidgetTests::StartWidgetsEngine(error))
        {
            std::fprintf(stderr, "event camera bench: %s\n", error.c_str());
            std::exit(1);
        }
        SetScreenManager(&screen);
        // The screen size and the render window use the same 1136 x 640 values, so touch positions
        // and camera rays refer to the same pixels.
        screen.SetScreenSize(kBenchScreenWidth, kBenchScreenHeight);
        GetRenderManager().SetWindowRect(Rectf(0.0f, 0.0f, kBenchScreenWidth, kBenchScreenHeight));
        input = static_cast<InputManager*>(ProduceObject(InputManager::kClassId, 0, 40, kCreateObjectDefault));
        input->SetDefaultValues();
        SetManagerInTable(kInputManager, input);
        InitializeTouchInput();
        view = std::make_unique<MovraView>(CGRectMake(0, 0, kBenchScreenWidth, kBenchScreenHeight));
        SetMainMovraView(view.get());
        time = static_cast<TimeManager*>(GetManagerFromTable(kTimeManager));
        XUI::UICamera::ResetState();
        XUI::UICamera::platformCode = [] { return 8; };

        MovraEngine::GameObject* cameraObject = MovraEngine::GameObject::New("BenchEventCamera");
        cameraObject->get_transform()->set_position(Vector3(0.0f, 0.0f, -100.0f));
        camera = cameraObject->AddComponent<MovraEngine::Camera>();
        camera->set_orthographic(true);
        // The orthographic size is half the visible height, so 320 makes one world unit equal one
        // pixel. The view spans -320 to 320 vertically and -568 to 568 horizontally.
        camera->set_orthographicSize(kBenchScreenHeight / 2.0f);
        // The camera stands at z = -100 and the widgets at z = 0, a distance of 100 that lies well
        // inside the 0.3 to 1000 clip range.
        camera->set_nearClipPlane(0.3f);
        camera->set_farClipPlane(1000.0f);
        events = cameraObject->AddComponent<XUI::UICamera>();
        events->Start();

        // 500 widgets of 40 x 28 units in a grid over the screen, each with its collider.
        MovraEngine::GameObject* root = MovraEngine::GameObject::New("BenchEventRoot");
        MovraEngine::GameObject* panelObject = MovraEngine::GameObject::New("BenchEventPanel");
        panelObject->get_transform()->set_parent(root->get_transform());
        panelObject->AddComponent<XUI::UIPanel>();
        for (int row = 0; row < kRows; ++row)
            for (int column = 0; column < kColumns; ++column)
            {
                MovraEngine::GameObject* object = MovraEngine::GameObject::New("BenchWidget");
                object->get_transform()->set_parent(panelObject->get_transform());
                // Columns run from -540 to 540 in steps of 45 and rows from -300 to 289 in steps
                // of 31. With 40 x 28 boxes that leaves gaps of 5 and 3 units, so neighbours do
                // not overlap and a finger ray meets at most one widget.
                object->get_transform()->set_localPosition(
                    Vector3(-540.0f + 45.0f * static_cast<float>(column), -300.0f + 31.0f * static_cast<float>(row), 0.0f));
                auto* widget = object->AddComponent<XUI::UITexture>();
                widget->set_width(40);
                widget->set_height(28);
                // Gives each widget its own depth from 0 to 499; row 2, column 3 gets 53. No two
                // widgets tie when hits are ordered by depth.
                widget->set_depth(row * kColumns + column);
                // Added after width and height are set, so the widget already has its final size
                // when it gets its collider.
                XUI::UIWidgetTools::AddWidgetCollider(object);
                ++widgets;
            }
        XUI::UIWidgetTools::RunTreeMessages(root);

        // Ten fingers go down in the first frame and stay, spread over the grid.
        std::string lines;
        for (int finger = 0; finger < kFingers; ++finger)
        {
            // Fingers go from (80, 100) to (980, 460). With boxes centred on their objects, finger
            // 0 lands at world (-488, 220), inside the box at column 1, row 17, whose centre is
            // (-495, 227). Changing the grid or these steps can drop a finger into a gap.
            const float x = 80.0f + 100.0f * static_cast<float>(finger);
            const float y = 100.0f + 40.0f * static_cast<float>(finger);
            // The leading 1 is the frame number. It matches the first call of Frame(), which
            // raises the counter from 0 to 1 before applying the script.
            lines += "1 touch began " + std::to_string(finger) + " " + std::to_string(x) + " " + std::to_string(y) + "\n";
            // Touch lines count y from the top of the screen, screen points from the bottom, hence
            // the flip: y = 100 becomes 540. Without it the physics benchmark would cast different
            // rays from those of the camera.
            fingerRays.push_back(camera->ScreenPointToRay(Vector3(x, kBenchScreenHeight - y, 0.0f)));
        }
        if (!script.Parse(lines, error))
        {
            std::fprintf(stderr, "event camera bench: %s\n", error.c_str());
            std::exit(1);
        }
        // Consumes the touch-began frame during setup, so the timed frames contain only held
        // fingers.
        Frame();
    }

    // One frame of the player's order for the event camera: the input step, the camera's update.
    void Frame()
    {
        // Raised before use, so the script's frames count from 1.
        ++frame;
        script.ApplyFrame(frame);
        UpdateTouchFrame();
        // Touches have to be in place before the input step, and that step before the camera's
        // update. EndFrame comes last so that it closes the frame's input only after the camera
        // has read it.
        input->ProcessInput();
        time->Update();
        events->Update();
        input->EndFrame();
    }
};

EventCameraBenchWorld& World()
{
    static EventCameraBenchWorld world;
    return world;
}

void BM_EventCameraTenTouches500Widgets(benchmark::State& state)
{
    EventCameraBenchWorld& world = World();
    for (auto _ : state)
        world.Frame();
    // Checked once after the loop: the touches must still be held and the last ray must have found
    // an object. Otherwise the timing would describe a frame with less work, and the result is
    // marked as an error.
    if (XUI::UICamera::get_touchCount() != kFingers)
        state.SkipWithError("the event camera does not hold the ten fingers");
    else if (!MovraEngine::Object::op_Implicit(XUI::UICamera::rayTarget))
        state.SkipWithError("the last finger hit no widget");
    state.counters["widgets"] = static_cast<double>(world.widgets);
}
BENCHMARK(BM_EventCameraTenTouches500Widgets)->Unit(benchmark::kMicrosecond);

void BM_TenRaycastAll500Colliders(benchmark::State& state)
{
    EventCameraBenchWorld& world = World();
    IRaycast* raycast = GetRaycastInterface();
    // SkipWithError does not leave the function, so the return is needed to keep the null
    // interface from being used below.
    if (raycast == nullptr)
    {
        state.SkipWithError("no physics ray queries");
        return;
    }
    std::vector<::RaycastHit> hits;
    size_t found = 0;
    // 1000 - 0.3 = 999.7, the depth between the clip planes, so the plain queries search the same
    // stretch as the camera's view.
    const float length = world.camera->get_farClipPlane() - world.camera->get_nearClipPlane();
    for (auto _ : state)
        for (const MovraEngine::Ray& ray : world.fingerRays)
        {
            // Clearing keeps the capacity, so the buffer is soon large enough, and found adds up
            // one ray's hits at a time.
            hits.clear();
            const Vector3 o = ray.get_origin();
            const Vector3 d = ray.get_direction();
            raycast->RaycastAll(Vector3f(o.x, o.y, o.z), Vector3f(d.x, d.y, d.z), length, 0xFFFFFFFFu, hits);
            found += hits.size();
            benchmark::DoNotOptimize(hits.data());
        }
    if (found == 0)
        state.SkipWithError("the rays hit nothing");
}
BENCHMARK(BM_TenRaycastAll500Colliders)->Unit(benchmark::kMicrosecond);
} // namespace
