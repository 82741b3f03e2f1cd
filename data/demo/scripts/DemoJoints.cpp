/*
 * Two independent scripts that turn physics callbacks into log lines, one for a broken joint and
 * one for a character controller's contact. The second also drives that controller: each frame it
 * fills a root-motion record and passes it to the native component, and the contacts this motion
 * causes come back through OnControllerColliderHit. Both classes reach the engine through the
 * static ClassDef objects at the end, which bind the callbacks by name.
 */
#include "data/demo/scripts/DemoJoints.h"

#include <string>

#include "Runtime/Objects/Object.h"
#include "Runtime/Physics/CharacterController.h"
#include "base/FormatString.h"
#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/Core/PlatformFacades.h"
#include "scripting-api/MovraEngine/Physics/Physics.h"
#include "scripting-api/MovraEngine/Scripting/GameObject.h"
#include "scripting-api/MovraEngine/Scripting/ScriptingObjects.h"
#include "scripting-api/MovraEngine/Scripting/Transform.h"

namespace Demo
{
namespace
{
struct DemoJoints : MovraEngine::MovraBehaviour
{
    void OnJointBreak(float impulse)
    {
        const std::string text = "DemoJoints: OnJointBreak " + tressel::StringToUtf8(get_gameObject()->get_name()) +
                                 FormatString(" (impulse %.1f)", static_cast<double>(impulse));
        MovraEngine::Debug::Log(tressel::NewString(text.c_str()));
    }
};

// The climber's root motion, until an animator sends it: each frame a record of a walk along
// +x at this speed (units a second) that stops where the step's top ends, with full gravity,
// handed to the character controller's root-motion entry as the animator's message would.
constexpr float kClimberWalkSpeed = 0.8f;
constexpr float kClimberStopX = -8.3f;

struct DemoClimber : MovraEngine::MovraBehaviour
{
    // Set at the first contact with the step, so that the contacts which follow while the
    // controller walks on log nothing.
    bool m_ToldStep;

    void Update()
    {
        // The script side holds a managed wrapper, while ApplyRootMotion belongs to the native
        // object. The instance id links the two, and the dynamic_cast gives null if the id finds
        // nothing or another type; the frame is then skipped.
        auto* controller = get_gameObject()->GetComponent<MovraEngine::CharacterController>();
        auto* native = MovraEngine::Object::IsAlive(controller)
                           ? dynamic_cast<::CharacterController*>(FindObjectByInstanceId(controller->GetInstanceID()))
                           : nullptr;
        if (native == nullptr)
            return;
        const float dt = MovraEngine::Time::get_deltaTime();
        AnimatorMoveArgs record;
        // Speed times frame time keeps the walk independent of the frame rate: a frame of 0.05 s
        // moves 0.8 * 0.05 = 0.04 units. From x = -8.3 on the step is zero, but the record is
        // still sent, so gravity goes on acting.
        record.deltaPosition =
            Vector3f(get_transform()->get_position().x < kClimberStopX ? kClimberWalkSpeed * dt : 0.0f, 0.0f, 0.0f);
        // The identity rotation: the climber is given no turn.
        record.targetRotation = Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
        record.gravityWeight = 1.0f;
        native->ApplyRootMotion(record);
    }

    void OnControllerColliderHit(MovraEngine::ControllerColliderHit* hit)
    {
        MovraEngine::GameObject* other = hit != nullptr ? hit->get_gameObject() : nullptr;
        // The flag comes first, so the name is converted and compared only until the step has been
        // reported.
        if (m_ToldStep || !MovraEngine::Object::IsAlive(other) || tressel::StringToUtf8(other->get_name()) != "Step")
            return;
        m_ToldStep = true;
        MovraEngine::Debug::Log(tressel::NewString("DemoJoints: OnControllerColliderHit Step"));
    }
};

tressel::ClassDef<DemoClimber, MovraEngine::MovraBehaviour> s_DemoClimber(
    "Game.dll", "Demo", "DemoClimber", [](tressel::ClassBuilder<DemoClimber>& c) {
        c.Field("m_ToldStep", &DemoClimber::m_ToldStep, tressel::kFieldPrivate);
        c.Method<&DemoClimber::Update>("Update");
        c.Method<&DemoClimber::OnControllerColliderHit>("OnControllerColliderHit");
    });

tressel::ClassDef<DemoJoints, MovraEngine::MovraBehaviour> s_DemoJoints(
    "Game.dll", "Demo", "DemoJoints",
    [](tressel::ClassBuilder<DemoJoints>& c) { c.Method<&DemoJoints::OnJointBreak>("OnJointBreak"); });
} // namespace
} // namespace Demo

void RegisterDemoJoints() {}
