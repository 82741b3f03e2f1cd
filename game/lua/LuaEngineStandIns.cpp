/*
 * Forwards device queries and backup-flag changes to the platform layer, turning native identifier
 * strings into managed ones on the way out and managed paths into UTF-8 on the way in.
 */
#include "game/lua/LuaEngineStandIns.h"

#include "Runtime/Platform/PlatformUtilities.h"
#include "Runtime/Platform/ShellGlue.h"

namespace Game::EngineStandIn
{
int32_t iPhone::get_generation() { return GetDeviceGeneration(); }

tressel::String* iPhone::get_vendorIdentifier() { return tressel::NewString(iPhoneImpl::get_vendorIdentifier()); }

tressel::String* iPhone::get_advertisingIdentifier()
{
    return tressel::NewString(iPhoneImpl::get_advertisingIdentifier());
}

bool iPhone::get_advertisingTrackingEnabled() { return iPhoneImpl::get_advertisingTrackingEnabled(); }

void iPhone::SetNoBackupFlag(tressel::String* path)
{
    // The test comes first because the conversion needs a real string.
    if (path != nullptr)
        SetNoBackupAttribute(tressel::StringToUtf8(path));
}

void iPhone::ResetNoBackupFlag(tressel::String* path)
{
    if (path != nullptr)
        iPhoneImpl::ResetNoBackupFlag(tressel::StringToUtf8(path));
}
} // namespace Game::EngineStandIn
