/*
 * Bends a bone by script while an animation clip drives a blend shape on the same limb. Update is
 * a small state machine held in stage: the first pass starts the clip, later passes set the bone's
 * angle from game time, and the last pass logs and stops the work. The two motions share only
 * their duration, so the end is reached when both have finished.
 */
#include "data/demo/scripts/DemoSkin.h"

#include <algorithm>
#include <string>

#include "base/FormatString.h"
#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/Animation/Animation.h"
#include "scripting-api/MovraEngine/Core/PlatformFacades.h"
#include "scripting-api/MovraEngine/Rendering/Renderer.h"
#include "scripting-api/MovraEngine/Scripting/GameObject.h"
#include "scripting-api/MovraEngine/Scripting/ScriptingObjects.h"
#include "scripting-api/MovraEngine/Scripting/Transform.h"

namespace Demo
{
namespace
{
// Used for both the bend and the clip's curve, so changing it keeps the two the same length.
constexpr float kBendSeconds = 2.0f;
constexpr float kBendDegrees = 60.0f;

void LogSkin(const std::string& text) { MovraEngine::Debug::Log(tressel::NewString(text.c_str())); }

struct DemoSkin : MovraEngine::MovraBehaviour
{
    // 0: not begun, 1: bending, 2: done.
    int32_t stage;

    // The bulge is a legacy clip on the cylinder: "blendShape.bulge" from 0 to 100 over the
    // bend, played once.
    static void StartBulge(MovraEngine::GameObject* limb)
    {
        using namespace MovraEngine;
        AnimationClip* clip = AnimationClip::New();
        clip->set_wrapMode(WrapMode::Once);
        // The weight rises evenly with clip time: 0 at the start, 50 after one second, 100 after
        // two.
        clip->SetCurve(tressel::NewString(""), TypeOfClass<SkinnedMeshRenderer>(), tressel::NewString("blendShape.bulge"),
                       AnimationCurve::Linear(0.0f, 0.0f, kBendSeconds, 100.0f));
        Animation* animation = limb->AddComponent<Animation>();
        if (animation == nullptr)
        {
            LogSkin("DemoSkin: no Animation component for the bulge");
            return;
        }
        // Play finds the clip by the name given here, so the two strings must match.
        animation->AddClip(clip, tressel::NewString("Bulge"));
        animation->Play(tressel::NewString("Bulge"));
    }

    void Update()
    {
        using namespace MovraEngine;
        if (stage == 2)
            return;
        GameObject* limb = GameObject::Find(tressel::NewString("DemoCylinder"));
        GameObject* bone = GameObject::Find(tressel::NewString("DemoCylinderBone1"));
        // Moving to stage 2 makes this message appear once instead of every frame.
        if (limb == nullptr || bone == nullptr)
        {
            LogSkin("DemoSkin: the cylinder or its upper bone is missing");
            stage = 2;
            return;
        }
        auto* skinned =
            static_cast<SkinnedMeshRenderer*>(limb->GetComponentByName(tressel::NewString("SkinnedMeshRenderer")));
        auto* animation = static_cast<Animation*>(limb->GetComponentByName(tressel::NewString("Animation")));
        if (stage == 0)
        {
            StartBulge(limb);
            // The lookup above ran before StartBulge added the component, so it is repeated; it
            // stays null if adding failed, and then the bend alone decides when to finish.
            animation = static_cast<Animation*>(limb->GetComponentByName(tressel::NewString("Animation")));
        }
        // The share of the bend done, capped at 1. At 0.5 seconds it is 0.25, giving 15 degrees;
        // from 2 seconds on it stays at 60 degrees. It follows the game clock, not this script's
        // first Update, so a late start begins partway through.
        const float k = std::min(Time::get_time() / kBendSeconds, 1.0f);
        bone->get_transform()->set_localEulerAngles(Vector3(0.0f, 0.0f, kBendDegrees * k));
        // Done when the bend is complete and the clip has played out.
        const bool done = k >= 1.0f && (animation == nullptr || !animation->get_isPlaying());
        // Logs on the first pass and on the last, with one line if they coincide. A bulge of -1
        // means no skinned renderer was found.
        if (stage == 0 || done)
            LogSkin(FormatString("DemoSkin: upper bone at %g degrees, bulge %g", static_cast<double>(kBendDegrees * k),
                                 skinned != nullptr ? static_cast<double>(skinned->GetBlendShapeWeight(0)) : -1.0));
        stage = done ? 2 : 1;
    }
};

tressel::ClassDef<DemoSkin, MovraEngine::MovraBehaviour> s_DemoSkin("Game.dll", "Demo", "DemoSkin",
                                                                    [](tressel::ClassBuilder<DemoSkin>& c) {
    c.Field("stage", &DemoSkin::stage, tressel::kFieldPrivate);
    c.Method<&DemoSkin::Update>("Update");
});
} // namespace
} // namespace Demo

// Empty because the call itself is what matters: it keeps this file's static class definition
// linked in.
void RegisterDemoSkin() {}
