// One frame of input work (events for 10 touches, the touch frame step with the simulated
// mouse, ProcessInput over the 18 default axes, EndFrame) beside the player's empty-scene
// frame, so the two can be compared in one run.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "Runtime/Input/InputEventQueue.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/ScreenManager.h"
#include "Runtime/Input/TouchInput.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Player/EngineInitialization.h"
#include "Runtime/Player/Player.h"
#include "Runtime/Player/PlayerLoop.h"
#include "base/Logging.h"
#include "platform/uikit/MovraView.h"

namespace
{
// Returns 0 without formatting or printing, so console output doesn't add to the timings.
int Quiet(int, const char*, va_list)
{
    return 0;
}

// The library calls a benchmark function several times and both benchmarks start here, so the
// static flag lets only the first call build the engine.
void StartEngine()
{
    static bool started = false;
    if (started)
        return;
    started = true;
    SetConsoleOutputHook(Quiet);
    RecordMainThreadAndArgs();
    RegisterInputManagerClass();
    InitializeEngine();
    CallClassPostInitCallbacks();
    BuildMessageDispatchTables();
    for (const char* name : {"TimeManager", "DelayedCallManager", "InputManager"})
    {
        const int classId = ClassNameToId(name);
        Object* manager = ProduceObject(classId, 0, 40, kCreateObjectDefault);
        manager->SetDefaultValues();
        manager->OnAfterLoad(0);
        // Finds the manager's place by class id rather than by a fixed slot number, so the loop
        // doesn't depend on the table's order.
        for (int slot = 0; slot < kManagerCount; ++slot)
            if (GetManagerTable().classIds[slot] == classId)
                SetManagerInTable(slot, manager);
    }
    CreateScreenManager();
    // The view made below is 320 by 568, half of this screen in each direction.
    UpdateScreenState(640, 1136, 1);
    InitializeTouchInput();
}

void BM_EmptySceneFrame(benchmark::State& state)
{
    StartEngine();
    for (auto _ : state)
        benchmark::DoNotOptimize(PlayerLoop(false, true, nullptr));
}
BENCHMARK(BM_EmptySceneFrame)->Unit(benchmark::kMicrosecond);

void BM_InputFrameTenTouches(benchmark::State& state)
{
    StartEngine();
    MovraView view(CGRectMake(0, 0, 320, 568));
    SetMainMovraView(&view);
    std::vector<UITouch> touches(10);
    // Holds pointers into touches, which is sized up front and must not grow afterwards.
    std::vector<UITouch*> all;
    for (size_t i = 0; i < touches.size(); ++i)
    {
        touches[i].view = &view;
        touches[i].location.x = 20.0 * i;
        touches[i].location.y = 100.0;
        touches[i].previousLocation = touches[i].location;
        // Each touch begins once before timing starts, so the timed loop sends moves only.
        touches[i].phase = UITouchPhaseBegan;
        all.push_back(&touches[i]);
        view.touchesBegan({&touches[i]}, all);
    }
    InputManager& input = GetInputManager();
    double timestamp = 1.0;
    for (auto _ : state)
    {
        timestamp += 1.0 / 60;
        for (UITouch& touch : touches)
        {
            // Has to be copied before the location changes, or the move would have no distance.
            touch.previousLocation = touch.location;
            // Climbs one unit a frame from 100 to 401, then starts again at 100, which keeps the
            // touch inside the view.
            touch.location.y = touch.location.y > 400.0 ? 100.0 : touch.location.y + 1.0;
            touch.phase = UITouchPhaseMoved;
            touch.timestamp = timestamp;
            UITouch* changed = &touch;
            view.touchesMoved({changed}, all);
        }
        // Touches are stepped before ProcessInput, the axis is read after it, and EndFrame closes
        // the frame.
        UpdateTouchFrame();
        input.ProcessInput();
        benchmark::DoNotOptimize(input.GetAxis("Horizontal"));
        input.EndFrame();
        // Keeps events from piling up from one iteration to the next.
        GetInputEventQueue().Clear();
    }
    // The view is a local, so the global pointer to it is cleared before it goes out of scope.
    SetMainMovraView(nullptr);
}
BENCHMARK(BM_InputFrameTenTouches)->Unit(benchmark::kMicrosecond);
}
