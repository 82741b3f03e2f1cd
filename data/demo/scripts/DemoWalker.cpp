// The demo level's walker: sends the NavMeshAgent of its game object to the target point in
// its serialised fields when it starts, and logs its way there and its arrival. The World
// level's DemoDetour does the same on a way that a carving obstacle cuts, and tells on arrival
// how far it strayed from the straight line.
#include "data/demo/scripts/DemoWalker.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "Runtime/Navigation/NavigationClasses.h"
#include "Runtime/Objects/GameObject.h"
#include "base/FormatString.h"
#include "platform/tressel/Registration.h"
#include "platform/tressel/Text.h"
#include "scripting-api/MovraEngine/Scripting/ScriptingObjects.h"

namespace Demo
{
namespace
{
// The engine log takes the runtime's own string type, so each text is converted before it is
// handed over.
void LogWalker(const std::string& text) { MovraEngine::Debug::Log(tressel::NewString(text.c_str())); }

// The agent on the behaviour's own game object.
NavMeshAgent* AgentOf(void* cachedPtr)
{
    ::Component* self = static_cast<::Component*>(static_cast<::Object*>(cachedPtr));
    // A null cached pointer gives a null game object here, which keeps the loop below from running
    // and ends in a null result.
    GameObject* gameObject = self != nullptr ? self->GetGameObject() : nullptr;
    for (int i = 0; gameObject != nullptr && i < gameObject->GetComponentCount(); ++i)
    {
        // The cast also accepts classes derived from NavMeshAgent, and with several agents on one
        // object the first in component order wins.
        if (NavMeshAgent* agent = dynamic_cast<NavMeshAgent*>(gameObject->GetComponentAtIndex(i)))
            return agent;
    }
    return nullptr;
}

// Start sends the agent off once, then Update measures the distance left on each frame until
// arrived is set. The target comes from the serialised fields, so it has to be filled in before
// Start runs.
struct DemoWalker : MovraEngine::MovraBehaviour
{
    float targetX;
    float targetY;
    float targetZ;
    int32_t frames;
    int32_t arrived;

    NavMeshAgent* Agent() { return AgentOf(m_CachedPtr); }

    void Start()
    {
        NavMeshAgent* agent = Agent();
        // SetDestination is not called without an agent, so the log reads "cannot walk to" both
        // for a missing agent and for a refused destination.
        const bool sent = agent != nullptr && agent->SetDestination(Vector3f(targetX, targetY, targetZ));
        LogWalker(FormatString("DemoWalker: %s (%g, %g, %g)", sent ? "walking to" : "cannot walk to",
                               static_cast<double>(targetX), static_cast<double>(targetY),
                               static_cast<double>(targetZ)));
    }

    void Update()
    {
        // The count goes up before the early return, so the number logged on arrival includes
        // frames spent waiting for the agent to join the crowd.
        ++frames;
        NavMeshAgent* agent = Agent();
        // The agent is looked up again on each frame and may be absent or outside the crowd for a
        // while. Once arrived is set nothing more is measured or logged.
        if (agent == nullptr || !agent->IsInCrowd() || arrived)
            return;
        const ::Component* self = static_cast<::Component*>(static_cast<::Object*>(m_CachedPtr));
        const Vector3f p = GetTransformOf(const_cast<::Component*>(self)->GetGameObject())->GetPosition();
        // The distance is taken on the ground plane and leaves out height. From (3, 1, 4) to a
        // target at (0, 0, 0) it is 5.
        const float left = std::hypot(p.x - targetX, p.z - targetZ);
        // The floor of 0.1 keeps a stopping distance of zero from demanding an exact hit: an agent
        // that halts 0.05 away still counts as arrived. Short of that, the position is logged on
        // every 60th frame only.
        if (left <= std::max(agent->m_StoppingDistance, 0.1f))
        {
            arrived = 1;
            LogWalker(FormatString("DemoWalker: arrived at (%.2f, %.2f, %.2f) after %d frames",
                                   static_cast<double>(p.x), static_cast<double>(p.y), static_cast<double>(p.z), frames));
        }
        else if (frames % 60 == 0)
            LogWalker(FormatString("DemoWalker: at (%.2f, %.2f), %.2f to go", static_cast<double>(p.x),
                                   static_cast<double>(p.z), static_cast<double>(left)));
    }
};

// Adds two measurements to the walk: the length of the way, read once, and the largest sideways
// distance from the straight line, gathered on each frame until arrival. Both the start point and
// the target are needed for the second one.
struct DemoDetour : MovraEngine::MovraBehaviour
{
    float targetX;
    float targetY;
    float targetZ;
    int32_t frames;
    int32_t arrived;
    float startX;
    float startZ;
    float strayed;
    // Set once the length of the way has been logged, so that line appears a single time.
    int32_t measured;

    NavMeshAgent* Agent() { return AgentOf(m_CachedPtr); }

    Vector3f Position()
    {
        ::Component* self = static_cast<::Component*>(static_cast<::Object*>(m_CachedPtr));
        return GetTransformOf(self->GetGameObject())->GetPosition();
    }

    void Start()
    {
        NavMeshAgent* agent = Agent();
        const bool sent = agent != nullptr && agent->SetDestination(Vector3f(targetX, targetY, targetZ));
        // The start point is stored even when the destination was refused, because Update draws
        // its line from it.
        const Vector3f start = Position();
        startX = start.x;
        startZ = start.z;
        strayed = 0.0f;
        LogWalker(FormatString("DemoDetour: %s (%g, %g, %g)", sent ? "walking to" : "cannot walk to",
                               static_cast<double>(targetX), static_cast<double>(targetY),
                               static_cast<double>(targetZ)));
    }

    void Update()
    {
        ++frames;
        NavMeshAgent* agent = Agent();
        if (agent == nullptr || !agent->IsInCrowd() || arrived)
            return;
        const Vector3f p = Position();
        // The path may not exist yet right after Start, so the length is read on the first frame
        // that has one, when nearly the whole way is still ahead.
        if (!measured && agent->HasPath())
        {
            measured = 1;
            LogWalker(FormatString("DemoDetour: the way is %.2f m long",
                                   static_cast<double>(agent->GetRemainingDistance())));
        }
        // The distance from the line through the start and the target.
        const float lineX = targetX - startX;
        const float lineZ = targetZ - startZ;
        const float length = std::hypot(lineX, lineZ);
        // The cross product of the two offsets divided by the line's length is the perpendicular
        // distance. With the start at (0, 0), the target at (10, 0) and the walker at (4, 3) it is
        // |4 * 0 - 3 * 10| / 10 = 3. The test avoids a division by zero when start and target
        // coincide.
        if (length > 0.0f)
            strayed = std::max(strayed, std::fabs((p.x - startX) * lineZ - (p.z - startZ) * lineX) / length);
        // The stray is updated before this test, so the arrival frame is included in the logged
        // maximum.
        if (std::hypot(p.x - targetX, p.z - targetZ) > std::max(agent->m_StoppingDistance, 0.1f))
            return;
        arrived = 1;
        LogWalker(FormatString("DemoDetour: arrived at (%.2f, %.2f, %.2f) after %d frames, %.2f m off the straight "
                               "line",
                               static_cast<double>(p.x), static_cast<double>(p.y), static_cast<double>(p.z), frames,
                               static_cast<double>(strayed)));
    }
};

// The targets are registered with the default flags and the bookkeeping fields as private. The
// names given here are what the runtime knows the members by, so a renamed member needs its string
// checked too.
tressel::ClassDef<DemoDetour, MovraEngine::MovraBehaviour> s_DemoDetour("Game.dll", "Demo", "DemoDetour",
                                                                        [](tressel::ClassBuilder<DemoDetour>& c) {
    c.Field("targetX", &DemoDetour::targetX);
    c.Field("targetY", &DemoDetour::targetY);
    c.Field("targetZ", &DemoDetour::targetZ);
    c.Field("frames", &DemoDetour::frames, tressel::kFieldPrivate);
    c.Field("arrived", &DemoDetour::arrived, tressel::kFieldPrivate);
    c.Field("startX", &DemoDetour::startX, tressel::kFieldPrivate);
    c.Field("startZ", &DemoDetour::startZ, tressel::kFieldPrivate);
    c.Field("strayed", &DemoDetour::strayed, tressel::kFieldPrivate);
    c.Field("measured", &DemoDetour::measured, tressel::kFieldPrivate);
    c.Method<&DemoDetour::Start>("Start");
    c.Method<&DemoDetour::Update>("Update");
});

tressel::ClassDef<DemoWalker, MovraEngine::MovraBehaviour> s_DemoWalker("Game.dll", "Demo", "DemoWalker",
                                                                        [](tressel::ClassBuilder<DemoWalker>& c) {
    c.Field("targetX", &DemoWalker::targetX);
    c.Field("targetY", &DemoWalker::targetY);
    c.Field("targetZ", &DemoWalker::targetZ);
    c.Field("frames", &DemoWalker::frames, tressel::kFieldPrivate);
    c.Field("arrived", &DemoWalker::arrived, tressel::kFieldPrivate);
    c.Method<&DemoWalker::Start>("Start");
    c.Method<&DemoWalker::Update>("Update");
});
} // namespace
} // namespace Demo

// The empty body is enough: a call to it makes the linker keep this object file, and with it the
// static class definitions above.
void RegisterDemoWalker() {}
