/*
 * Registers the occlusion classes and keeps the renderer scene in step with them. Portals push
 * their open state to the scene through the index they were given, and SceneSettings asks for a
 * rebuild when its data set is loaded, replaced or destroyed. The renderer scene itself is created
 * and destroyed by the callbacks registered with SceneSettings.
 */
#include "Runtime/Camera/OcclusionClasses.h"

#include "Runtime/Camera/Renderer.h"
#include "Runtime/Camera/RendererScene.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Serialize/BinaryTransfer.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/TypeTree.h"
#include "base/Logging.h"

IMPLEMENT_OBJECT_SERIALIZE(OcclusionArea)
IMPLEMENT_OBJECT_SERIALIZE(OcclusionPortal)
IMPLEMENT_OBJECT_SERIALIZE(SceneSettings)

namespace OcclusionClassesUnit
{
void RegisterSceneSettingsRecord()
{
    // The base class record has to exist before a class that names it as its base is registered.
    if (FindClassRecord(LevelGameManager::kClassId) == nullptr)
        EnsureClassRegistered(LevelGameManager::kClassId);
    RegisterClass(SceneSettings::kClassId, LevelGameManager::kClassId, SceneSettings::GetClassStringStatic(),
                  sizeof(SceneSettings), &ProduceObjectOf<SceneSettings>, false);
}

void RegisterOcclusionPortalRecord()
{
    if (FindClassRecord(Component::kClassId) == nullptr)
        EnsureClassRegistered(Component::kClassId);
    RegisterClass(OcclusionPortal::kClassId, Component::kClassId, OcclusionPortal::GetClassStringStatic(),
                  sizeof(OcclusionPortal), &ProduceObjectOf<OcclusionPortal>, false);
}

void RegisterOcclusionAreaRecord()
{
    if (FindClassRecord(Component::kClassId) == nullptr)
        EnsureClassRegistered(Component::kClassId);
    RegisterClass(OcclusionArea::kClassId, Component::kClassId, OcclusionArea::GetClassStringStatic(),
                  sizeof(OcclusionArea), &ProduceObjectOf<OcclusionArea>, false);
}

void InitializeSceneSettingsClass()
{
    CreateRendererScene();
}

void CleanupSceneSettingsClass()
{
    DestroyRendererScene();
}
} // namespace OcclusionClassesUnit

void OcclusionArea::SetDefaultValues()
{
    m_Size = Vector3f(1.0f, 1.0f, 1.0f);
    m_Center = Vector3f(0.0f, 0.0f, 0.0f);
    m_IsViewVolume = true;
}

bool OcclusionPortal::IsOpenForCulling()
{
    GameObject* gameObject = GetGameObject();
    // A portal without a game object, or on an inactive one, counts as open whatever m_Open says.
    return gameObject == nullptr || !gameObject->IsActive() || m_Open;
}

void OcclusionPortal::SetOpen(bool open)
{
    m_Open = open;
    // An index of -1 means the portal has no gate in the scene, so only m_Open changes.
    // SetPortalIndex stores the index without pushing any state.
    if (m_PortalIndex != -1)
        GetRendererScene().SetPortalOpen(m_PortalIndex, IsOpenForCulling());
}

void OcclusionPortal::OnAfterLoad(int mode)
{
    Component::OnAfterLoad(mode);
    // The loaded m_Open replaces whatever state the gate had before.
    if (m_PortalIndex != -1)
        GetRendererScene().SetPortalOpen(m_PortalIndex, IsOpenForCulling());
}

void OcclusionPortal::Deactivate(int operation)
{
    Component::Deactivate(operation);
    // A deactivated portal never blocks visibility.
    if (m_PortalIndex != -1)
        GetRendererScene().SetPortalOpen(m_PortalIndex, true);
}

SceneSettings::~SceneSettings()
{
    // The body runs while m_OcclusionData is still alive, so the pointers can be compared. The
    // second test matters because two null pointers would also compare equal.
    if (GetRendererScene().GetOcclusionData() == m_OcclusionData.get() && m_OcclusionData)
        GetRendererScene().RequestRebuild();
}

void SceneSettings::OnAfterLoad(int mode)
{
    LevelGameManager::OnAfterLoad(mode);
    GetRendererScene().RequestRebuild();
}

void SceneSettings::SetOcclusionBytes(const std::vector<uint8_t>& bytes)
{
    // The comparison has to come before the reset, which would lose the pointer that tells whether
    // the scene is using this data.
    if (GetRendererScene().GetOcclusionData() == m_OcclusionData.get() && m_OcclusionData)
        GetRendererScene().RequestRebuild();
    m_OcclusionData.reset();
    // An empty blob means a scene without occlusion data and logs nothing.
    if (bytes.empty())
        return;
    const occlusionkit::LoadResult result = occlusionkit::Load(bytes.data(), bytes.size(), m_OcclusionData);
    if (result == occlusionkit::kOutdated)
        WarningString("Loading deprecated Occlusion Culling is not supported. Please rebake the occlusion culling data.");
    else if (result == occlusionkit::kInvalid)
        ErrorString("The scene's occlusion culling data is damaged; the scene is culled without it.");
}

SceneSettings* GetSceneSettings()
{
    // Gives null when the manager slot is empty or holds another type.
    return dynamic_cast<SceneSettings*>(GetManagerFromTable(kSceneSettings));
}

void RegisterOcclusionClasses()
{
    AddClassRegistration(SceneSettings::kClassId, &OcclusionClassesUnit::RegisterSceneSettingsRecord,
                         &OcclusionClassesUnit::InitializeSceneSettingsClass, nullptr,
                         &OcclusionClassesUnit::CleanupSceneSettingsClass);
    AddClassRegistration(OcclusionPortal::kClassId, &OcclusionClassesUnit::RegisterOcclusionPortalRecord);
    AddClassRegistration(OcclusionArea::kClassId, &OcclusionClassesUnit::RegisterOcclusionAreaRecord);
}
