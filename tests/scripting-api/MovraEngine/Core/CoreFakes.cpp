/*
 * Stands in for a set of the engine's internal calls with small native bodies that record their
 * arguments and answer from plain data. The bodies share the one State behind Fakes(): a test
 * fills its inputs, calls the scripting API, then reads back what arrived. A static initialiser
 * passes the name-to-body table to InstallBodiesBeforeStart, so the request is made during program
 * start-up. Nothing here resets the state, so records and counters carry over between tests in one
 * process unless a test clears them.
 */
#include "tests/scripting-api/MovraEngine/Core/CoreFakes.h"

#include "Runtime/Player/PlayerPrefs.h"
#include "tests/scripting-api/MovraEngine/Scripting/EngineApiTestSupport.h"

namespace CoreFakes
{
State& Fakes()
{
    // Built on the first call, so it is usable even from another file's static initialiser.
    static State state;
    return state;
}

namespace
{
using MovraEngine::AccelerationEvent;
using MovraEngine::AsyncOperation;
using MovraEngine::Touch;
using tressel::String;

AsyncOperation* LoadLevelAsync(String* name, int32_t index, bool additive, bool mustCompleteNextFrame)
{
    Fakes().levelLoads.push_back({tressel::StringToUtf8(name), index, additive, mustCompleteNextFrame});
    // No operation object is made; the record is the whole result, and callers get null.
    return nullptr;
}
void CaptureScreenshot(String* name, int32_t superSize)
{
    Fakes().screenshots.emplace_back(tressel::StringToUtf8(name), superSize);
}
int32_t Platform() { return Fakes().platform; }
// Answers 1 on the first read and 2 on the second, so an index held by a gyroscope also tells
// which read produced it.
int32_t MainGyroIndex() { return ++Fakes().gyroIndexReads; }
int32_t TouchCount()
{
    // Counted so a test can show that a property answered without asking for touches.
    ++Fakes().touchCountReads;
    return static_cast<int32_t>(Fakes().touches.size());
}
// at() throws for an index outside the list; a negative index becomes a huge size_t and throws
// too.
Touch GetTouch(int32_t index) { return Fakes().touches.at(static_cast<size_t>(index)); }
int32_t AccelerationCount() { return static_cast<int32_t>(Fakes().accelerations.size()); }
AccelerationEvent GetAcceleration(int32_t index) { return Fakes().accelerations.at(static_cast<size_t>(index)); }
// Adds to the x that came in, so the result is 10 only when the caller passed a zeroed vector; an
// incoming 5 would give 15.
void MousePosition(MovraEngine::Vector3* out) { *out = MovraEngine::Vector3(out->x + 10.0f, 20.0f, 0.0f); }

void KeyboardConstruct(MovraEngine::TouchScreenKeyboard* self,
                       MovraEngine::TouchScreenKeyboard_InternalConstructorHelperArguments* arguments, String*,
                       String* placeholder)
{
    // Copies the record, since the pointer is the caller's. The placeholder pushed next shares its
    // index.
    Fakes().keyboards.push_back(*arguments);
    Fakes().placeholders.push_back(tressel::StringToUtf8(placeholder));
    // Only a non-null handle is needed. It points at the shared state, which KeyboardDestroy does
    // not free.
    self->m_Ptr = &Fakes();
}
void KeyboardDestroy(MovraEngine::TouchScreenKeyboard*)
{
    // Counted before the raise, so a failing destroy still shows up as a call.
    ++Fakes().keyboardDestroys;
    if (Fakes().keyboardDestroyRaises)
        tressel::RaiseArgumentException("keyboard gone");
}
bool PlayMovie(String*, MovraEngine::Color* background, int32_t control, int32_t)
{
    Fakes().movieBackground = *background;
    Fakes().movieControl = control;
    return true;
}

// Displays: the handle's value is the width, twice it the height.
void RenderingExt(void* handle, int32_t* width, int32_t* height)
{
    *width = static_cast<int32_t>(reinterpret_cast<intptr_t>(handle));
    *height = *width * 2;
}
void SystemExt(void* handle, int32_t* width, int32_t* height)
{
    // Handle 640 gives 640 by 1280 here and then 641 by 1280: the height is derived before the
    // width grows, so only the width tells the two sizes apart.
    RenderingExt(handle, width, height);
    *width += 1;
}
void RenderingBuffers(void* handle, MovraEngine::RenderBuffer* color, MovraEngine::RenderBuffer* depth)
{
    // The ids 1 and 2 reveal swapped colour and depth outputs.
    color->m_RenderTextureInstanceID = 1;
    color->m_BufferPtr = handle;
    depth->m_RenderTextureInstanceID = 2;
}
void ActivateDisplay(void* handle) { Fakes().activatedDisplays.push_back(handle); }
void SetRenderingResolution(void*, int32_t, int32_t) {}

// Refuses the value "refuse", stores everything else in the real preferences.
bool TrySetString(String* key, String* value)
{
    // A refused write returns before the store is touched, so whatever the key held stays as it
    // was.
    const std::string text = tressel::StringToUtf8(value);
    if (text == "refuse")
        return false;
    return PlayerPrefs::SetString(tressel::StringToUtf8(key), text);
}

// The value is not what matters: initialising it runs the lambda during static initialisation.
const bool s_Installed = [] {
    EngineApiTests::InstallBodiesBeforeStart({
        {"MovraEngine.Application::LoadLevelAsync", tressel::InternalCallOf<&LoadLevelAsync>()},
        {"MovraEngine.Application::CaptureScreenshot", tressel::InternalCallOf<&CaptureScreenshot>()},
        {"MovraEngine.Application::get_platform", tressel::InternalCallOf<&Platform>()},
        {"MovraEngine.Input::mainGyroIndex_Internal", tressel::InternalCallOf<&MainGyroIndex>()},
        {"MovraEngine.Input::get_touchCount", tressel::InternalCallOf<&TouchCount>()},
        {"MovraEngine.Input::GetTouch", tressel::InternalCallOf<&GetTouch>()},
        {"MovraEngine.Input::get_accelerationEventCount", tressel::InternalCallOf<&AccelerationCount>()},
        {"MovraEngine.Input::GetAccelerationEvent", tressel::InternalCallOf<&GetAcceleration>()},
        {"MovraEngine.Input::INTERNAL_get_mousePosition", tressel::InternalCallOf<&MousePosition>()},
        {"MovraEngine.TouchScreenKeyboard::TouchScreenKeyboard_InternalConstructorHelper",
         tressel::InternalCallOf<&KeyboardConstruct>()},
        {"MovraEngine.TouchScreenKeyboard::Destroy", tressel::InternalCallOf<&KeyboardDestroy>()},
        {"MovraEngine.Handheld::INTERNAL_CALL_PlayFullScreenMovie", tressel::InternalCallOf<&PlayMovie>()},
        {"MovraEngine.Display::GetRenderingExtImpl", tressel::InternalCallOf<&RenderingExt>()},
        {"MovraEngine.Display::GetSystemExtImpl", tressel::InternalCallOf<&SystemExt>()},
        {"MovraEngine.Display::GetRenderingBuffersImpl", tressel::InternalCallOf<&RenderingBuffers>()},
        {"MovraEngine.Display::ActivateDisplayImpl", tressel::InternalCallOf<&ActivateDisplay>()},
        {"MovraEngine.Display::SetRenderingResolutionImpl", tressel::InternalCallOf<&SetRenderingResolution>()},
        {"MovraEngine.PlayerPrefs::TrySetSetString", tressel::InternalCallOf<&TrySetString>()},
    });
    return true;
}();
} // namespace
} // namespace CoreFakes
