/*
 * Hooks GraphicsSettings into the class registry: RegisterGraphicsSettingsClass hands over one
 * callback that records the class, one that creates the render manager and one that destroys it.
 */
#include "Runtime/Camera/Rendering/GraphicsSettings.h"

#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Serialize/BinaryTransfer.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/TypeTree.h"

IMPLEMENT_OBJECT_SERIALIZE(GraphicsSettings)

namespace GraphicsSettingsUnit
{
void RegisterRecord()
{
    // RegisterClass names GlobalGameManager as the parent, so its record is ensured first.
    EnsureClassRegistered(GlobalGameManager::kClassId);
    RegisterClass(GraphicsSettings::kClassId, GlobalGameManager::kClassId, GraphicsSettings::GetClassStringStatic(),
                  sizeof(GraphicsSettings), &ProduceObjectOf<GraphicsSettings>, false);
}

void Initialize()
{
    CreateRenderManager();
}

void Cleanup()
{
    DestroyRenderManager();
}
} // namespace GraphicsSettingsUnit

void RegisterGraphicsSettingsClass()
{
    AddClassRegistration(GraphicsSettings::kClassId, &GraphicsSettingsUnit::RegisterRecord,
                         &GraphicsSettingsUnit::Initialize, nullptr, &GraphicsSettingsUnit::Cleanup);
}
