#pragma once
// A component that stands in for a script listening to the player's broadcasts: it records the
// name of each game object that hears "OnApplicationPause" and, on the game object named
// "Waker", activates the game object kept in WokenByProbe() while the broadcast runs.
#include <string>
#include <vector>

#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageIdentifier.h"

namespace PlayerTestSupport
{
class PlayerMessageProbe : public Component
{
public:
    // A class identifier no engine class uses (identifiers stay below the registry's 236).
    static constexpr int kClassId = 227;
    static const char* GetClassStringStatic() { return "PlayerMessageProbe"; }
    PlayerMessageProbe(MemoryLabel label, int mode) : Component(label, mode) {}
    int GetClassIdOfInstance() const override { return kClassId; }
};

inline std::vector<std::string>& PauseHeardBy()
{
    static std::vector<std::string> heard;
    return heard;
}

inline GameObject*& WokenByProbe()
{
    static GameObject* woken = nullptr;
    return woken;
}

inline void RecordApplicationPause(void* receiver, int, MessageData&)
{
    GameObject* owner = static_cast<PlayerMessageProbe*>(receiver)->GetGameObject();
    const std::string name = owner != nullptr ? owner->GetName() : "";
    PauseHeardBy().push_back(name);
    if (name == "Waker" && WokenByProbe() != nullptr)
        WokenByProbe()->Activate();
}

inline void RegisterPlayerMessageProbe()
{
    AddClassRegistration(
        PlayerMessageProbe::kClassId,
        [] {
            EnsureClassRegistered(Component::kClassId);
            RegisterClass(PlayerMessageProbe::kClassId, Component::kClassId, PlayerMessageProbe::GetClassStringStatic(),
                          sizeof(PlayerMessageProbe), &ProduceObjectOf<PlayerMessageProbe>, false);
        },
        [] { RegisterMessageHandler(PlayerMessageProbe::kClassId, kApplicationPause, &RecordApplicationPause, 0); });
}
} // namespace PlayerTestSupport
