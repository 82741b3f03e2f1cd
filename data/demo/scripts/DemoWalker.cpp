// The demo level's walker: sends the NavMeshAgent of its game object to the target point in
// its serialised fields when it starts, and logs its way there and its arrival.
#include "data/demo/scripts/DemoWalker.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "Runtime/Core/FormatString.h"
#include "Runtime/Navigation/NavigationClasses.h"
#include "Runtime/Objects/GameObject.h"
#include "platform/tressel/Registration.h"
#include "platform/tressel/Text.h"
#include "scripting-api/MovraEngine/Scripting/ScriptingObjects.h"

namespace Demo
{
namespace
{
void LogWalker(const std::string& text) { MovraEngine::Debug::Log(tressel::NewString(text.c_str())); }

struct DemoWalker : MovraEngine::MovraBehaviour
{
    float targetX;
    float targetY;
    float targetZ;
    int32_t frames;
    int32_t arrived;

    NavMeshAgent* Agent()
    {
        ::Component* self = static_cast<::Component*>(static_cast<::Object*>(m_CachedPtr));
        GameObject* gameObject = self != nullptr ? self->GetGameObject() : nullptr;
        for (int i = 0; gameObject != nullptr && i < gameObject->GetComponentCount(); ++i)
        {
            if (NavMeshAgent* agent = dynamic_cast<NavMeshAgent*>(gameObject->GetComponentAtIndex(i)))
                return agent;
        }
        return nullptr;
    }

    void Start()
    {
        NavMeshAgent* agent = Agent();
        const bool sent = agent != nullptr && agent->SetDestination(Vector3f(targetX, targetY, targetZ));
        LogWalker(FormatString("DemoWalker: %s (%g, %g, %g)", sent ? "walking to" : "cannot walk to",
                               static_cast<double>(targetX), static_cast<double>(targetY),
                               static_cast<double>(targetZ)));
    }

    void Update()
    {
        ++frames;
        NavMeshAgent* agent = Agent();
        if (agent == nullptr || !agent->IsInCrowd() || arrived)
            return;
        const ::Component* self = static_cast<::Component*>(static_cast<::Object*>(m_CachedPtr));
        const Vector3f p = GetTransformOf(const_cast<::Component*>(self)->GetGameObject())->GetPosition();
        const float left = std::hypot(p.x - targetX, p.z - targetZ);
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

void RegisterDemoWalker() {}
