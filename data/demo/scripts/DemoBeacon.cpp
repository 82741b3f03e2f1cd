#include "data/demo/scripts/DemoBeacon.h"

#include <string>

#include "Runtime/Core/FormatString.h"
#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/Core/PlatformFacades.h"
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

tressel::ClassDef<DemoBeacon, MovraEngine::MovraBehaviour> s_DemoBeacon(
    "Game.dll", "Demo", "DemoBeacon",
    [](tressel::ClassBuilder<DemoBeacon>& c)
    {
        c.Method<&DemoBeacon::OnBeaconEvent>("OnBeaconEvent");
    });
} // namespace
} // namespace Demo

void RegisterDemoBeacon() {}
