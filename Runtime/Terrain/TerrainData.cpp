#include "Runtime/Terrain/TerrainData.h"

#include <algorithm>
#include <cstdio>

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Physics/PhysicMaterial.h"
#include "Runtime/Serialize/BinaryTransfer.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/TypeTree.h"
#include "base/Logging.h"

IMPLEMENT_OBJECT_SERIALIZE(TerrainData)

TerrainData::TerrainData(MemoryLabel label, int mode)
    : NamedObject(label, mode), m_SplatDatabase(this), m_TreeDatabase(this), m_DetailDatabase(this, &m_TreeDatabase),
      m_Heightmap(this)
{
}

TerrainData::~TerrainData()
{
    NotifyUsers(kTerrainWillBeDestroyed);
    m_Users.clear();
}

namespace
{
int32_t UserID(Movra::GameObject* user) { return user != nullptr ? user->GetInstanceID() : 0; }
} // namespace

void TerrainData::AddUser(Movra::GameObject* user) { m_Users.insert(UserID(user)); }
void TerrainData::RemoveUser(Movra::GameObject* user) { m_Users.erase(UserID(user)); }
bool TerrainData::HasUser(Movra::GameObject* user) const { return m_Users.count(UserID(user)) != 0; }

void TerrainData::NotifyUsers(int flags)
{
    // A copy: a receiver may add or remove users while it handles the message.
    const std::set<int32_t> users = m_Users;
    for (int32_t id : users)
    {
        auto* gameObject = static_cast<Movra::GameObject*>(
            ObjectIfDerived(InstanceIdToObject(id), Movra::GameObject::kClassId));
        if (gameObject == nullptr)
            continue;
        MessageData data = MessageData::Int(flags);
        gameObject->SendMessage(kTerrainChanged, data);
    }
}

void TerrainData::RefuseDamagedSizes()
{
    // Stored heights are trusted by every query and draw: a record whose sizes and arrays do
    // not fit together is refused whole rather than read out of bounds.
    if (!m_Heightmap.IsConsistent() && !m_Heightmap.IsEmpty())
    {
        char message[256];
        std::snprintf(message, sizeof(message),
                      "Terrain data \"%s\" has a heightmap of %d x %d samples, %d levels and %zu samples that do "
                      "not fit together; its heights are ignored.",
                      GetName(), m_Heightmap.GetWidth(), m_Heightmap.GetHeightCount(), m_Heightmap.GetLevels(),
                      m_Heightmap.GetHeights().size());
        ErrorStringObject(message, GetInstanceID());
        m_Heightmap.Clear();
        m_HeightmapRefused = true;
    }
    m_SplatDatabase.LimitResolutions();
}

void TerrainData::OnAfterLoad(int mode)
{
    NamedObject::OnAfterLoad(mode);
    RefuseDamagedSizes();
    m_SplatDatabase.CreateMissingAlphamaps(mode);
    m_DetailDatabase.ValidatePatches();
    m_DetailDatabase.SetDirty();
    if ((mode & 2) != 0)
    {
        m_DetailDatabase.UpdateIfDirty();
        m_TreeDatabase.RefreshPrototypes();
        NotifyUsers(kTerrainFlushEverything);
        m_Heightmap.RebuildPhysics();
        // The loading thread leaves the base map to this thread when its textures were not in
        // memory yet.
        if (!m_SplatDatabase.UpdateBaseMapIfDirty())
            m_SplatDatabase.RegisterBaseMap();
    }
    else
    {
        m_TreeDatabase.RefreshPrototypes();
        NotifyUsers(kTerrainFlushEverything);
        m_Heightmap.RebuildPhysics();
        m_SplatDatabase.UpdateBaseMapIfDirty();
    }
}

void TerrainData::OnAfterLoadThreaded()
{
    // The loading thread builds the base map before the main thread wakes the data.
    RefuseDamagedSizes();
    if (m_SplatDatabase.AreSourceTexturesLoaded())
        m_SplatDatabase.RecalculateBaseMap(false);
    m_DetailDatabase.SetDirty();
    m_DetailDatabase.BuildAtlasOnLoad();
}

void TerrainData::CheckConsistency() { m_TreeDatabase.ValidateTrees(); }
