/*
 * Passes the bodies that the binding units add from their static initialisers on to the internal
 * call registry, and offers one start-up function that refers to those units, then installs
 * capture authorisation and, after it, the consent mode read from the environment.
 */
#include "Runtime/ScriptingBindings/Engine/EngineBindings.h"

#include "Runtime/Input/CaptureAuthorization.h"
#include "Runtime/Scripting/InternalCallRegistry.h"
#include "platform/media/CaptureConsent.h"

namespace EngineBindings
{
void AddBody(const std::string& name, tressel::InternalCall body) { InternalCallBody(name.c_str(), body); }
} // namespace EngineBindings

void RegisterEngineBindings()
{
    EngineBindings::LinkObjectBindings();
    EngineBindings::LinkTimeBindings();
    EngineBindings::LinkSettingsBindings();
    EngineBindings::LinkApplicationBindings();
    EngineBindings::LinkAssetBindings();
    EngineBindings::LinkDeviceBindings();
    EngineBindings::LinkLightBindings();
    EngineBindings::LinkPrimitiveBindings();
    InstallCaptureAuthorization();
    EngineBindings::InstallCaptureConsent(CaptureConsent::AskModeFromEnvironment());
}
