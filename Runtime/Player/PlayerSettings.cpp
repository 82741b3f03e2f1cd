/*
 * Turns the stored player options into answers for the rest of the engine and registers their
 * class. The Transfer template fills the fields, CheckConsistency clamps two of them, and readers
 * then reach the object through the manager table, where it can be absent. Registration hands over
 * callbacks that describe the class, map former field names and apply the cursor when settings are
 * present.
 */
#include "Runtime/Player/PlayerSettings.h"

#include <algorithm>

#include "Runtime/Core/ColorSpace.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Player/PlayerModuleHooks.h"
#include "Runtime/Serialize/BinaryTransfer.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/TypeTree.h"
#include "base/Logging.h"

IMPLEMENT_OBJECT_SERIALIZE(PlayerSettings)

PlayerSettings::PlayerSettings(MemoryLabel label, int mode)
    : GlobalGameManager(label, mode), iPhoneBundleIdentifier("com.Company.ProductName")
{
}

void PlayerSettings::OnAfterLoad(int mode)
{
    // Without a graphics device, or in another mode, the cursor is left untouched here;
    // PostInitializePlayerSettingsClass applies it without this test.
    if ((mode == 1 || mode == 2) && IsGfxDeviceCreated())
        ApplyDefaultCursor();
}

void PlayerSettings::CheckConsistency()
{
    // Out-of-range data moves to the nearest end: a rendering path of 5 becomes 2 and -1 becomes
    // 0.
    m_RenderingPath = std::clamp(m_RenderingPath, 0, 2);
    m_ActiveColorSpace = std::clamp(m_ActiveColorSpace, 0, 1);
}

bool PlayerSettings::IsOrientationAllowed(unsigned orientation) const
{
    // The index is unsigned, so a caller's -1 arrives as a huge number and takes the default
    // branch.
    switch (orientation)
    {
    case 0: return allowedAutorotateToPortrait;
    case 1: return allowedAutorotateToPortraitUpsideDown;
    case 2: return allowedAutorotateToLandscapeRight;
    case 3: return allowedAutorotateToLandscapeLeft;
    default:
        ErrorString("orientation out of range");
        return false;
    }
}

int PlayerSettings::GetSupportedColorSpace() const
{
    const EngineModuleHooks& hooks = GetEngineModuleHooks();
    // A hook that is not installed counts as no support, so a stored 1 is answered with 0 until
    // the hook exists and returns true.
    const bool linearSupported = hooks.graphicsCapsHasSRGB != nullptr && hooks.graphicsCapsHasSRGB();
    return linearSupported ? m_ActiveColorSpace : 0;
}

int PlayerSettings::GetAudioCategory() const
{
    // Recording is tested first, so it wins with 4 even when overrideIPodMusic is set too.
    if (prepareIOSForRecording)
        return 4;
    return overrideIPodMusic ? 2 : 1;
}

void PlayerSettings::ApplyDefaultCursor()
{
    // Resolving loads the texture when it is not in memory yet; no texture leaves the cursor alone.
    Object* texture = ObjectIfDerived(PPtrResolve(defaultCursor.GetInstanceID()), 28);
    SetDefaultCursor(texture, cursorHotspot.x, cursorHotspot.y);
}

PlayerSettings* GetPlayerSettingsIfLoaded()
{
    // The cast gives null both for an empty slot and for an object of another type.
    return dynamic_cast<PlayerSettings*>(GetManagerFromTable(kPlayerSettings));
}

PlayerSettings* GetPlayerSettings()
{
    return GetPlayerSettingsIfLoaded();
}

namespace
{
bool QueryStoredColorSpace(int& colorSpace)
{
    const PlayerSettings* settings = GetPlayerSettingsIfLoaded();
    // On false the output keeps the value the caller gave it.
    if (settings == nullptr)
        return false;
    colorSpace = settings->GetSupportedColorSpace();
    return true;
}
} // namespace

namespace
{
void RegisterPlayerSettings()
{
    EnsureClassRegistered(GlobalGameManager::kClassId);
    RegisterClass(PlayerSettings::kClassId, GlobalGameManager::kClassId, "PlayerSettings", sizeof(PlayerSettings),
                  &ProduceObjectOf<PlayerSettings>, false);
}

void InitializePlayerSettingsClass()
{
    // Older data still names these fields by their former names.
    RegisterRenamedField("PlayerSettings", "defaultWebScreenWidth", "defaultScreenWidthWeb");
    RegisterRenamedField("PlayerSettings", "defaultWebScreenHeight", "defaultScreenHeightWeb");
}

void PostInitializePlayerSettingsClass()
{
    if (PlayerSettings* settings = GetPlayerSettingsIfLoaded())
        settings->ApplyDefaultCursor();
}
}

void RegisterPlayerSettingsClass()
{
    // The engine-wide colour space answers from the loaded settings.
    SetPlayerSettingsColorSpaceQuery(&QueryStoredColorSpace);
    // The query above is set on each call, while the class is added once.
    if (HasClassRegistration(PlayerSettings::kClassId))
        return;
    AddClassRegistration(PlayerSettings::kClassId, &RegisterPlayerSettings, &InitializePlayerSettingsClass,
                         &PostInitializePlayerSettingsClass, nullptr);
}
