// The managed terrain over table-driven bodies: defaults before any native record, the
// record made and configured on first use, getters that undo changes made behind the
// component, neighbours, and a release that happens once.
#include <map>
#include <string>
#include <vector>

#include "platform/tressel/GCHandle.h"
#include "scripting-api/MovraEngine/Rendering/Material.h"
#include "scripting-api/MovraEngine/Terrain/Terrain.h"
#include "tests/scripting-api/MovraEngine/Scripting/EngineApiTestSupport.h"

namespace TerrainTests
{
using MovraEngine::Terrain;

int g_StandIn = 0;

struct TerrainFakes
{
    int32_t constructs = 0;
    std::vector<void*> cleanups;
    std::vector<void*> disables;
    std::vector<std::string> pushes;
    // Native values by setting name, as the last push left them.
    std::map<std::string, float> native;
    std::vector<std::vector<void*>> neighbours;
};
TerrainFakes& Fakes()
{
    static TerrainFakes fakes;
    return fakes;
}

void* Construct(Terrain*)
{
    // Each record its own address.
    static int records[64];
    return &records[Fakes().constructs++ % 64];
}
void Cleanup(void* host) { Fakes().cleanups.push_back(host); }
void Disable(void* host) { Fakes().disables.push_back(host); }
void Nothing(tressel::Object*) {}
bool Alive(MovraEngine::Object* lhs, MovraEngine::Object* rhs)
{
    const bool lhsNull = lhs == nullptr || lhs->m_CachedPtr == nullptr;
    const bool rhsNull = rhs == nullptr || rhs->m_CachedPtr == nullptr;
    return lhsNull || rhsNull ? lhsNull && rhsNull : lhs == rhs;
}
void SetNeighbors(void* host, void* left, void* top, void* right, void* bottom)
{
    Fakes().neighbours.push_back({host, left, top, right, bottom});
}

template <const char* Name, class Value>
struct SettingFake
{
    static void Set(void*, Value value)
    {
        Fakes().pushes.push_back(Name);
        if constexpr (std::is_pointer_v<Value>)
            Fakes().native[Name] = value != nullptr ? 1.0f : 0.0f;
        else
            Fakes().native[Name] = static_cast<float>(value);
    }
    static Value Get(void*)
    {
        if constexpr (std::is_pointer_v<Value>)
            return nullptr;
        else
            return static_cast<Value>(Fakes().native[Name]);
    }
};

#define SETTING(name, type)                                                                                  \
    constexpr char k##name[] = #name;                                                                        \
    using name##Fake = SettingFake<k##name, type>;
SETTING(TerrainData, MovraEngine::TerrainData*)
SETTING(TreeDistance, float)
SETTING(TreeBillboardDistance, float)
SETTING(TreeCrossFadeLength, float)
SETTING(TreeMaximumFullLODCount, int32_t)
SETTING(DetailObjectDistance, float)
SETTING(DetailObjectDensity, float)
SETTING(HeightmapPixelError, float)
SETTING(BasemapDistance, float)
SETTING(HeightmapMaximumLOD, int32_t)
SETTING(CastShadows, bool)
SETTING(LightmapIndex, int32_t)
SETTING(LightmapSize, int32_t)
SETTING(DrawTreesAndFoliage, bool)
SETTING(CollectDetailPatches, bool)
SETTING(MaterialTemplate, MovraEngine::Material*)
#undef SETTING

#define BODIES(name)                                                                                          \
    {"MovraEngine.Terrain::Internal_Set" #name, tressel::InternalCallOf<&name##Fake::Set>()},             \
        {"MovraEngine.Terrain::Internal_Get" #name, tressel::InternalCallOf<&name##Fake::Get>()}
const bool s_Installed = [] {
    EngineApiTests::InstallBodiesBeforeStart({
        {"MovraEngine.Object::CompareBaseObjectsInternal", tressel::InternalCallOf<&Alive>()},
        {"MovraEngine.MovraBehaviour::.ctor", tressel::InternalCallOf<&Nothing>()},
        {"MovraEngine.Terrain::MakeSureObjectIsAlive", tressel::InternalCallOf<&Nothing>()},
        {"MovraEngine.Terrain::Construct", tressel::InternalCallOf<&Construct>()},
        {"MovraEngine.Terrain::Cleanup", tressel::InternalCallOf<&Cleanup>()},
        {"MovraEngine.Terrain::Internal_OnDisable", tressel::InternalCallOf<&Disable>()},
        {"MovraEngine.Terrain::Internal_SetNeighbors", tressel::InternalCallOf<&SetNeighbors>()},
        BODIES(TerrainData), BODIES(TreeDistance), BODIES(TreeBillboardDistance), BODIES(TreeCrossFadeLength),
        BODIES(TreeMaximumFullLODCount), BODIES(DetailObjectDistance), BODIES(DetailObjectDensity),
        BODIES(HeightmapPixelError), BODIES(BasemapDistance), BODIES(HeightmapMaximumLOD), BODIES(CastShadows),
        BODIES(LightmapIndex), BODIES(LightmapSize), BODIES(DrawTreesAndFoliage), BODIES(CollectDetailPatches),
        BODIES(MaterialTemplate),
    });
    return true;
}();
#undef BODIES

class TerrainTest : public EngineApiTest
{
protected:
    void SetUp() override
    {
        EngineApiTest::SetUp();
        Fakes() = TerrainFakes();
    }
    static Terrain* NewTerrain(bool alive = true)
    {
        auto* terrain = static_cast<Terrain*>(tressel::NewObject(tressel::ClassOf<Terrain>()));
        tressel::NewGCHandle(terrain);
        terrain->Construct();
        terrain->m_CachedPtr = alive ? &g_StandIn : nullptr;
        return terrain;
    }
};

TEST_F(TerrainTest, DefaultsStandBeforeTheRecordIsMade)
{
    Terrain* terrain = NewTerrain();
    EXPECT_EQ(terrain->m_TreeDistance, 5000.0f);
    EXPECT_EQ(terrain->m_LightmapIndex, -1);
    EXPECT_EQ(terrain->m_LightmapSize, 1024);
    EXPECT_TRUE(terrain->m_CastShadows);
    EXPECT_EQ(Fakes().constructs, 0);

    EXPECT_EQ(terrain->get_treeDistance(), 5000.0f);
    EXPECT_EQ(Fakes().constructs, 1);
    const std::vector<std::string> order = {"TerrainData", "TreeDistance", "TreeBillboardDistance",
                                            "TreeCrossFadeLength", "TreeMaximumFullLODCount", "DetailObjectDistance",
                                            "DetailObjectDensity", "HeightmapPixelError", "BasemapDistance",
                                            "HeightmapMaximumLOD", "CastShadows", "LightmapIndex", "LightmapSize",
                                            "DrawTreesAndFoliage", "CollectDetailPatches", "MaterialTemplate"};
    EXPECT_EQ(Fakes().pushes, order);
    EXPECT_EQ(terrain->get_lightmapIndex(), -1);
    EXPECT_EQ(Fakes().constructs, 1);
}

TEST_F(TerrainTest, GettersUndoNativeChanges)
{
    Terrain* terrain = NewTerrain();
    terrain->GetNativeTerrain();
    Fakes().pushes.clear();
    EXPECT_EQ(terrain->get_detailObjectDensity(), 1.0f);
    EXPECT_TRUE(Fakes().pushes.empty());

    Fakes().native["DetailObjectDensity"] = 0.25f;
    EXPECT_EQ(terrain->get_detailObjectDensity(), 1.0f);
    EXPECT_EQ(Fakes().pushes, std::vector<std::string>{"DetailObjectDensity"});
    EXPECT_EQ(Fakes().native["DetailObjectDensity"], 1.0f);

    terrain->set_lightmapIndex(3);
    terrain->ShiftLightmapIndex(2);
    EXPECT_EQ(terrain->m_LightmapIndex, 5);
    EXPECT_EQ(Fakes().native["LightmapIndex"], 5.0f);
}

TEST_F(TerrainTest, NeighboursGiveZeroForMissingOrDestroyedTerrains)
{
    Terrain* self = NewTerrain();
    Terrain* left = NewTerrain();
    Terrain* gone = NewTerrain(false);
    self->SetNeighbors(left, nullptr, gone, self);
    ASSERT_EQ(Fakes().neighbours.size(), 1u);
    const std::vector<void*>& call = Fakes().neighbours[0];
    EXPECT_EQ(call[0], self->m_TerrainInstance);
    EXPECT_EQ(call[1], left->m_TerrainInstance);
    EXPECT_NE(call[1], nullptr);
    EXPECT_EQ(call[2], nullptr);
    EXPECT_EQ(call[3], nullptr);
    EXPECT_EQ(call[4], self->m_TerrainInstance);
}

TEST_F(TerrainTest, ReleaseDisablesAndFreesTheRecordItObtainsLikeEveryMember)
{
    Terrain* terrain = NewTerrain();
    void* first = terrain->GetNativeTerrain();
    terrain->ReleaseNativeTerrain();
    EXPECT_EQ(Fakes().disables, (std::vector<void*>{first}));
    EXPECT_EQ(Fakes().cleanups, (std::vector<void*>{first}));
    EXPECT_EQ(terrain->m_TerrainInstance, nullptr);
    EXPECT_EQ(Fakes().constructs, 1);

    // Without a record the release makes and configures one, then disables and frees it.
    terrain->ReleaseNativeTerrain();
    EXPECT_EQ(Fakes().constructs, 2);
    ASSERT_EQ(Fakes().cleanups.size(), 2u);
    EXPECT_NE(Fakes().cleanups[1], first);
    EXPECT_EQ(Fakes().disables, Fakes().cleanups);
    EXPECT_EQ(terrain->m_TerrainInstance, nullptr);
}
} // namespace TerrainTests
