// Internal calls of Light: its colour, copied through the managed Color's four floats.
#include "Runtime/ScriptingBindings/Engine/EngineBindings.h"

#include "Runtime/Camera/Light.h"
#include "Runtime/Scripting/InternalCallRegistry.h"

namespace EngineBindings
{
namespace
{
// Strict this: a null, dead or non-light object raises System.NullReferenceException.
Light& ThisLight(ScriptingObjectPtr self)
{
    Light* light = dynamic_cast<Light*>(ScriptApi::ObjectFromManagedChecked<::Object>(self));
    if (light == nullptr)
        ScriptApi::RaiseNullReferenceEmpty();
    return *light;
}
} // namespace

void Light_INTERNAL_get_color(ScriptingObjectPtr self, ColorRGBAf* color)
{
    const ColorRGBAf& value = ThisLight(self).GetColor();
    if (color == nullptr)
        ScriptApi::RaiseNullReference("(null)");
    *color = value;
}

void Light_INTERNAL_set_color(ScriptingObjectPtr self, const ColorRGBAf* color)
{
    Light& light = ThisLight(self);
    if (color == nullptr)
        ScriptApi::RaiseNullReference("(null)");
    light.SetColor(*color);
}

namespace
{
const bool s_LightBodiesRegistered = [] {
    AddBody("MovraEngine.Light::INTERNAL_get_color", tressel::InternalCallOf<&Light_INTERNAL_get_color>());
    AddBody("MovraEngine.Light::INTERNAL_set_color", tressel::InternalCallOf<&Light_INTERNAL_set_color>());
    return true;
}();
} // namespace

void LinkLightBindings() {}
} // namespace EngineBindings
