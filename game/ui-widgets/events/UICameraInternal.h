#pragma once
// What the event camera's sources share: the selection generation, key and pointer numbers,
// and the small tests and boxes its events use.
#include <cstdint>

#include "game/ui-toolkit/UIRealTimeClock.h"
#include "game/ui-widgets/events/UICamera.h"
#include "platform/tressel/Runtime.h"
#include "scripting-api/MovraEngine/Core/Input.h"

namespace XUI
{
// Selections requested before this number were overtaken by a release that selected at once.

extern int32_t g_SelectionGeneration;

namespace
{
using MovraEngine::GameObject;
using MovraEngine::Vector2;
using MovraEngine::Vector3;

constexpr int32_t kMouseButtonKey = 323;
constexpr int32_t kControllerPointerId = -100;
constexpr int32_t kPinchSlots = 10;

inline bool EventAlive(MovraEngine::Object* object) { return MovraEngine::Object::op_Implicit(object); }
inline bool EventSame(MovraEngine::Object* a, MovraEngine::Object* b) { return MovraEngine::Object::op_Equality(a, b); }
inline float EventNow() { return UIRealTimeClock::get_time(); }
inline tressel::Object* EventBoxBool(bool value) { return tressel::Box(tressel::ClassOf<bool>(), &value); }
inline bool EventKeyDown(int32_t key) { return key != 0 && MovraEngine::Input::GetKeyDown(key); }
inline bool EventHasText(tressel::String* text) { return text != nullptr && text->length > 0; }
} // namespace
} // namespace XUI
