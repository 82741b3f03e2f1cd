#pragma once
// TerrainData: the terrain asset. Heights, splats, details and trees in one object, the set of
// game objects that use it, and "OnTerrainChanged" sent to them on every change.
#include <cstdint>
#include <set>

#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Terrain/Heightmap.h"
#include "Runtime/Terrain/SplatDatabase.h"
#include "Runtime/Terrain/TerrainDatabases.h"

namespace Movra
{
class GameObject;
}

// Values of "OnTerrainChanged".
enum TerrainChangedFlags
{
    kTerrainHeightmap = 1,
    kTerrainTreeInstances = 2,
    kTerrainDelayedHeightmapUpdate = 4,
    kTerrainFlushEverything = 8,
    kTerrainRemoveDirtyDetailsImmediately = 16,
    kTerrainWillBeDestroyed = 256,
};

class TerrainData : public NamedObject
{
public:
    static constexpr int kClassId = 156;
    static const char* GetClassStringStatic() { return "TerrainData"; }
    TerrainData(MemoryLabel label, int mode);
    ~TerrainData() override;
    int GetClassIdOfInstance() const override { return kClassId; }
    void OnAfterLoad(int mode) override;
    void OnAfterLoadThreaded() override;
    void CheckConsistency() override;
    DECLARE_OBJECT_SERIALIZE()

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        NamedObject::Transfer(transfer);
        transfer.Transfer(m_SplatDatabase, "m_SplatDatabase", 1);
        transfer.Transfer(m_DetailDatabase, "m_DetailDatabase", 1);
        transfer.Transfer(m_Heightmap, "m_Heightmap", 1);
    }

    void AddUser(Movra::GameObject* user);
    void RemoveUser(Movra::GameObject* user);
    bool HasUser(Movra::GameObject* user) const;
    void NotifyUsers(int flags);
    const std::set<int32_t>& GetUsers() const { return m_Users; }

    Heightmap& GetHeightmap() { return m_Heightmap; }
    SplatDatabase& GetSplatDatabase() { return m_SplatDatabase; }
    DetailDatabase& GetDetailDatabase() { return m_DetailDatabase; }
    TreeDatabase& GetTreeDatabase() { return m_TreeDatabase; }
    // Whether the loaded heights were refused as inconsistent.
    bool IsHeightmapRefused() const { return m_HeightmapRefused; }

private:
    // Refuses stored sizes that cannot be used: heights that do not fit together, alphamap and
    // base map resolutions past their largest. Both load steps run it before anything reads
    // them; once applied, nothing is left for it to refuse.
    void RefuseDamagedSizes();

    SplatDatabase m_SplatDatabase;
    TreeDatabase m_TreeDatabase;
    DetailDatabase m_DetailDatabase;
    Heightmap m_Heightmap;
    std::set<int32_t> m_Users;
    bool m_HeightmapRefused = false;
};

// The terrain module's class registration (TerrainData, Tree, TerrainCollider) and its manager.
void RegisterTerrainClasses();
