// C++ game scripts of the test image: markers to search for, and a walker that finds
// components, moves its transform, runs a coroutine and listens to the engine's log.
#pragma once
#include <string>
#include <vector>

#include "scripting-api/MovraEngine/Core/Application.h"
#include "scripting-api/MovraEngine/Scripting/ScriptingObjects.h"

namespace GameTestScripts
{
struct Marker : MovraEngine::MovraBehaviour
{
};
struct OtherMarker : MovraEngine::MovraBehaviour
{
};
// A marker that derives from another marker (searches by the base find it).
struct DerivedMarker : Marker
{
};

struct Walker;

// Moves the walker one unit along x per step, `limit` steps, yielding null between.
struct WalkRoutine : tressel::IEnumerator
{
    Walker* owner;
    int32_t step;
    int32_t limit;

    bool MoveNext();
    tressel::Object* get_Current() { return nullptr; }
    void Reset() { step = 0; }
};

struct Walker : MovraEngine::MovraBehaviour
{
    Marker* found;
    int32_t greeted;

    static inline std::vector<std::string> s_Logs;
    static inline std::vector<int32_t> s_LogTypes;

    void Begin(int32_t steps);
    void Greet() { ++greeted; }
    static void OnLog(tressel::String* condition, tressel::String* stackTrace, int32_t type);
    // Registers OnLog as the application's log callback.
    static void Listen();
};

// The delegate of a static method of the test image (no target).
template <class D>
D* StaticDelegate(tressel::Class* owner, const char* method, int parameters)
{
    tressel::MethodHandle handle = tressel::FindMethod(owner, method, parameters);
    return static_cast<D*>(tressel::CreateDelegate(tressel::ClassOf<D>(), nullptr, handle.method));
}
} // namespace GameTestScripts
