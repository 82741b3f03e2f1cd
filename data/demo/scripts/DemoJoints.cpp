#include "data/demo/scripts/DemoJoints.h"

#include <string>

#include "Runtime/Core/FormatString.h"
#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/Core/PlatformFacades.h"
#include "scripting-api/MovraEngine/Scripting/GameObject.h"
#include "scripting-api/MovraEngine/Scripting/ScriptingObjects.h"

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

tressel::ClassDef<DemoJoints, MovraEngine::MovraBehaviour> s_DemoJoints(
    "Game.dll", "Demo", "DemoJoints",
    [](tressel::ClassBuilder<DemoJoints>& c) { c.Method<&DemoJoints::OnJointBreak>("OnJointBreak"); });
} // namespace
} // namespace Demo

void RegisterDemoJoints() {}
