#pragma once
// A component that stands in for a script handling the Animator's messages to scripts: it
// records every "OnAnimatorMove" and "OnAnimatorIK" its game object receives, in order, and
// apart from them the masks of the transform changes its game object hears of.
#include <string>
#include <vector>

#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/MessageIdentifier.h"

namespace AnimatorMessageTests
{
class AnimatorMessageProbe : public Component
{
public:
    // A class identifier no engine class uses (identifiers stay below the registry's 236).
    static constexpr int kClassId = 227;
    static const char* GetClassStringStatic() { return "AnimatorMessageProbe"; }
    AnimatorMessageProbe(MemoryLabel label, int mode) : Component(label, mode) {}
    int GetClassIdOfInstance() const override { return kClassId; }
};

// "move" for each "OnAnimatorMove", "ik <layer>" for each "OnAnimatorIK".
inline std::vector<std::string>& AnimatorMessagesHeard()
{
    static std::vector<std::string> heard;
    return heard;
}

inline void RecordAnimatorMove(void*, int, MessageData&) { AnimatorMessagesHeard().push_back("move"); }
inline void RecordAnimatorIK(void*, int, MessageData& data)
{
    AnimatorMessagesHeard().push_back("ik " + std::to_string(data.data.intValue));
}

inline std::vector<int>& TransformChangesHeard()
{
    static std::vector<int> heard;
    return heard;
}

inline void RecordTransformChange(void*, int, MessageData& data) { TransformChangesHeard().push_back(data.data.intValue); }

// Called among the class registrations of the animator tests' start-up.
inline void RegisterAnimatorMessageProbe()
{
    AddClassRegistration(
        AnimatorMessageProbe::kClassId,
        [] {
            EnsureClassRegistered(Component::kClassId);
            RegisterClass(AnimatorMessageProbe::kClassId, Component::kClassId,
                          AnimatorMessageProbe::GetClassStringStatic(), sizeof(AnimatorMessageProbe),
                          &ProduceObjectOf<AnimatorMessageProbe>, false);
        },
        [] {
            RegisterMessageHandler(AnimatorMessageProbe::kClassId, kAnimatorMove, &RecordAnimatorMove, 0);
            RegisterMessageHandler(AnimatorMessageProbe::kClassId, kAnimatorIK, &RecordAnimatorIK,
                                   kMessageParameterInt);
            RegisterMessageHandler(AnimatorMessageProbe::kClassId, kTransformChanged, &RecordTransformChange,
                                   kMessageParameterInt);
        });
}
} // namespace AnimatorMessageTests
