#include "data/demo/scripts/DemoBeacon.h"

#include <string>

#include "base/FormatString.h"
#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/Animation/Animation.h"
#include "scripting-api/MovraEngine/Core/PlatformFacades.h"
#include "scripting-api/MovraEngine/Scripting/GameObject.h"
#include "scripting-api/MovraEngine/Scripting/Transform.h"
#include "scripting-api/MovraEngine/Scripting/ScriptingObjects.h"

namespace Demo
{
namespace
{
// The beacon's clip turns, bobs and tints it; this behaviour receives the clip's events.
struct DemoBeacon : MovraEngine::MovraBehaviour
{
    void OnBeaconEvent(tressel::String* name)
    {
        const std::string text = name != nullptr ? tressel::StringToUtf8(name) : std::string();
        MovraEngine::Debug::Log(tressel::NewString(
            FormatString("beacon event %s frame=%d", text.c_str(), MovraEngine::Time::get_frameCount()).c_str()));
    }
};

// The twin beacon: each frame its game object is posed from its Animation's clip (which does
// not play) at half the clip's speed, half a second behind; logs its height once at frame 60.
struct DemoBeaconPose : MovraEngine::MovraBehaviour
{
    void Update()
    {
        MovraEngine::Animation* animation = get_gameObject()->GetComponent<MovraEngine::Animation>();
        MovraEngine::AnimationClip* clip = animation != nullptr ? animation->get_clip() : nullptr;
        if (clip == nullptr)
            return;
        get_gameObject()->SampleAnimation(clip, MovraEngine::Time::get_time() * 0.5f - 0.5f);
        if (MovraEngine::Time::get_frameCount() == 60)
            MovraEngine::Debug::Log(tressel::NewString(
                FormatString("beacon posed y=%.2f", static_cast<double>(get_transform()->get_localPosition().y)).c_str()));
    }
};

tressel::ClassDef<DemoBeaconPose, MovraEngine::MovraBehaviour> s_DemoBeaconPose(
    "Game.dll", "Demo", "DemoBeaconPose",
    [](tressel::ClassBuilder<DemoBeaconPose>& c) { c.Method<&DemoBeaconPose::Update>("Update"); });

tressel::ClassDef<DemoBeacon, MovraEngine::MovraBehaviour> s_DemoBeacon(
    "Game.dll", "Demo", "DemoBeacon",
    [](tressel::ClassBuilder<DemoBeacon>& c)
    {
        c.Method<&DemoBeacon::OnBeaconEvent>("OnBeaconEvent");
    });
} // namespace
} // namespace Demo

void RegisterDemoBeacon() {}
