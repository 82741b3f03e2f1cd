/*
 * Steers an Animator by frame number and reports its state changes. In each update it notes the
 * starting position if that is still missing, sets a parameter if the frame is one of three, then
 * compares the base layer's state with the one logged last. The fields carry the start and the
 * last state from one update to the next.
 */
#include "data/demo/scripts/DemoDancer.h"

#include <cmath>
#include <string>

#include "base/FormatString.h"
#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/Animation/Animator.h"
#include "scripting-api/MovraEngine/Core/PlatformFacades.h"
#include "scripting-api/MovraEngine/Scripting/GameObject.h"
#include "scripting-api/MovraEngine/Scripting/ScriptingObjects.h"
#include "scripting-api/MovraEngine/Scripting/Transform.h"

namespace Demo
{
namespace
{
// Engine frame numbers, compared for equality: the dancer walks for 90 frames and waves 30 frames
// after the stop.
constexpr int32_t kDancerWalkFrame = 30;
constexpr int32_t kDancerStopFrame = 120;
constexpr int32_t kDancerWaveFrame = 150;

void LogDancer(const std::string& text) { MovraEngine::Debug::Log(tressel::NewString(text.c_str())); }

struct DemoDancer : MovraEngine::MovraBehaviour
{
    // Hash of the state logged last. It starts at zero, so the first state seen is logged as a
    // change.
    int32_t lastState;
    int32_t started;
    float startX;
    float startZ;

    MovraEngine::Animator* Body() { return get_gameObject()->GetComponent<MovraEngine::Animator>(); }

    // The state's name among the controller's base-layer states, else its hash.
    static std::string StateName(MovraEngine::AnimatorStateInfo& info)
    {
        // A hash cannot be turned back into a name, so the known names are tried in turn. A state
        // added to the controller shows up as a number until it is listed here.
        for (const char* name : {"Locomotion", "Wave"})
            if (info.MatchesName(tressel::NewString(name)))
                return name;
        return FormatString("%d", info.get_nameHash());
    }

    void Update()
    {
        MovraEngine::Animator* animator = Body();
        if (animator == nullptr)
            return;
        const int32_t frame = MovraEngine::Time::get_frameCount();
        const MovraEngine::Vector3 position = get_transform()->get_position();
        // The start is taken at the first update that has an animator, before the frame tests that
        // use it.
        if (!started)
        {
            started = 1;
            startX = position.x;
            startZ = position.z;
        }
        if (frame == kDancerWalkFrame)
            animator->SetFloat(tressel::NewString("Speed"), 1.0f);
        else if (frame == kDancerStopFrame)
            animator->SetFloat(tressel::NewString("Speed"), 0.0f);
        else if (frame == kDancerWaveFrame)
        {
            animator->SetTrigger(tressel::NewString("Wave"));
            // Ground distance only, with height left out: 3 along x and 4 along z logs 5.00.
            LogDancer(FormatString("dancer moved %.2f", static_cast<double>(std::hypot(position.x - startX,
                                                                                      position.z - startZ))));
        }
        MovraEngine::AnimatorStateInfo info = animator->GetCurrentAnimatorStateInfo(0);
        if (info.get_nameHash() != lastState)
        {
            lastState = info.get_nameHash();
            LogDancer(FormatString("dancer state %s frame=%d", StateName(info).c_str(), frame));
        }
    }
};

tressel::ClassDef<DemoDancer, MovraEngine::MovraBehaviour> s_DemoDancer(
    "Game.dll", "Demo", "DemoDancer",
    [](tressel::ClassBuilder<DemoDancer>& c)
    {
        c.Field("lastState", &DemoDancer::lastState, tressel::kFieldPrivate);
        c.Field("started", &DemoDancer::started, tressel::kFieldPrivate);
        c.Field("startX", &DemoDancer::startX, tressel::kFieldPrivate);
        c.Field("startZ", &DemoDancer::startZ, tressel::kFieldPrivate);
        c.Method<&DemoDancer::Update>("Update");
    });
} // namespace
} // namespace Demo

// Empty: a call to it keeps this unit, and so the static definition above, in the program.
void RegisterDemoDancer() {}
