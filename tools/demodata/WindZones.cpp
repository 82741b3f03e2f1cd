// Wind zones:
//   gameobject ... components=WindZone [wind="mode:N;radius:R;main:M;turbulence:T"]
#include "Runtime/Camera/WindZone.h"
#include "Runtime/Objects/GameObject.h"
#include "tools/demodata/DemoKindRegistry.h"

namespace demodata
{
namespace
{
// Applies the wind= settings of a game object line to its WindZone, which must already be among
// the components. Settings are applied one by one in the order they are split, and the first bad
// number or unknown name stops the line with an error.
bool ApplyWind(GameObjectLine& line)
{
    WindZone* zone = dynamic_cast<WindZone*>(line.gameObject.FindComponentExact(WindZone::kClassId));
    if (zone == nullptr)
        return Fail(line.lineNumber, "wind= needs a WindZone component");
    for (const auto& entry : SplitSettings(line.fields["wind"]))
    {
        // Each setting takes exactly one number.
        float v[1] = {0};
        if (!ParseReals(entry.second, 1, v))
            return Fail(line.lineNumber, "bad wind value " + entry.first);
        // The mode is parsed as a real and cut to an integer, so 1.9 gives mode 1.
        if (entry.first == "mode")
            zone->SetMode(static_cast<int>(v[0]));
        else if (entry.first == "radius")
            zone->SetRadius(v[0]);
        else if (entry.first == "main")
            zone->SetWindMain(v[0]);
        else if (entry.first == "turbulence")
            zone->SetWindTurbulence(v[0]);
        else
            return Fail(line.lineNumber, "unknown wind value " + entry.first);
    }
    return true;
}

[[maybe_unused]] const bool s_WindZonesRegistered = RegisterGameObjectFields({"wind"}, GameObjectStage::kPlaced, ApplyWind);
} // namespace
} // namespace demodata
