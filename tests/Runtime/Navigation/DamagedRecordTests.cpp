// Navigation agent and navigation mesh records with one damaged value, loaded from a level
// file: the value outside what the record allows is named in one line (file, object, field,
// value, what happens instead), the agent's replaced and the mesh refused, and the load goes
// on; values the records allow load without a word.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "Runtime/Navigation/NavigationClasses.h"
#include "Runtime/Navigation/NavMeshTypes.h"
#include "Runtime/Navigation/TileSetBuilder.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Scene/AddComponent.h"
#include "Runtime/Scene/DestroyObject.h"
#include "tests/Runtime/Serialize/DamagedRecordSupport.h"
#include "tests/TestTempDir.h"

namespace NavigationDamagedRecordTests
{
using namespace DamagedRecordSupport;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInfinity = std::numeric_limits<float>::infinity();

// Tells whether the loaded float is the expected one. The byte comparison lets a NaN equal a NaN
// of the same bits, which == never does, and == lets 0 equal -0, whose bytes differ.
bool Same(float a, float b)
{
    return std::memcmp(&a, &b, sizeof(a)) == 0 || a == b;
}

// Puts a layers manager in the manager table for the length of each test and names one level file
// in a temporary folder, which the tests write and then load.
class NavigationDamagedTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Layers = static_cast<NavMeshLayers*>(ProduceObject(NavMeshLayers::kClassId, 0, 40, kCreateObjectDefault));
        SetManagerInTable(kNavMeshLayers, m_Layers);
    }
    void TearDown() override
    {
        // The table entry is cleared before the object goes, so the table never points at a
        // destroyed manager.
        SetManagerInTable(kNavMeshLayers, nullptr);
        DestroyObjectNoChecks(m_Layers);
    }
    std::string LevelPath() const { return (m_Folder.Path() / "level3").string(); }

    NavMeshLayers* m_Layers = nullptr;
    TestTempDir m_Folder{"movra-navigation-damaged"};
};

// One value written into one agent field, with what the load must say and what the field must hold
// afterwards.
struct AgentCase
{
    // Serves both as the key FieldOf looks the member up by and as the name expected in the
    // console line, so it must match the serialized name exactly.
    const char* field;
    bool integer; // an int32 field (else a float)
    // Carries integer values too, as whole numbers that a float holds exactly: 150.0f becomes the
    // int32 150. NaN and infinity may stand only in float rows, because casting them to an integer
    // is undefined.
    float damaged;
    const char* message; // after "<field> is "; empty: allowed, nothing is said
    // The replacement for a damaged value; for an allowed value the same number as damaged, since
    // it must come through unchanged.
    float loaded;
};

class AgentDamagedTest : public NavigationDamagedTest, public ::testing::WithParamInterface<AgentCase>
{
};

// Writes a game object, its Transform and the altered agent to a level file, destroys them, loads
// the file again and checks the console line and the field. A row with an empty message expects
// silence instead.
TEST_P(AgentDamagedTest, OneLineNamesTheDamagedFieldAndTheLoadGoesOn)
{
    const AgentCase& c = GetParam();
    GameObject* gameObject = CreateGameObject("Damaged", "Transform", nullptr);
    std::string error;
    Component* agent = AddComponentToGameObject(*gameObject, NavMeshAgent::kClassId, nullptr, &error);
    ASSERT_NE(agent, nullptr) << error;
    // The value goes straight into the member, not through a setter, and the type has to match the
    // field: writing a float's bits into an int32 field would store another number altogether.
    if (c.integer)
        *FieldOf<int32_t>(*agent, c.field) = static_cast<int32_t>(c.damaged);
    else
        *FieldOf<float>(*agent, c.field) = c.damaged;
    // The order of this list gives the identifiers used after the load: 1 is the game object, 2
    // its Transform and 3 the agent.
    ASSERT_TRUE(WriteObjectsFile(LevelPath(), {gameObject, gameObject->GetComponentAtIndex(0), agent}));
    DestroyObjectImmediately(gameObject);

    FileLoad load(LevelPath());
    auto* loaded = load.Loaded<NavMeshAgent>(3);
    ASSERT_NE(loaded, nullptr) << load.Console();
    // Replacing the value must not cost the agent its place: it still belongs to the game object
    // from the same file.
    EXPECT_EQ(loaded->GetGameObject(), load.Loaded<GameObject>(1));
    if (c.message[0] == '\0')
    {
        EXPECT_EQ(load.DamagedLines(), 0) << load.Console();
    }
    else
    {
        // The count and the text are checked separately, so a second line about the same value
        // fails the test even when the expected one is there.
        EXPECT_EQ(load.DamagedLines(), 1) << load.Console();
        const std::string line = DamagedLineStart("NavMeshAgent", "Damaged", LevelPath(), c.field) + c.message;
        EXPECT_NE(load.Console().find(line), std::string::npos) << "expected: " << line << "\nconsole:\n"
                                                              << load.Console();
    }
    if (c.integer)
        EXPECT_EQ(*FieldOf<int32_t>(*loaded, c.field), static_cast<int32_t>(c.loaded));
    else
        EXPECT_TRUE(Same(*FieldOf<float>(*loaded, c.field), c.loaded)) << *FieldOf<float>(*loaded, c.field);
}

// A value that is not finite gives way to a fixed number of the field's own, such as 3.5 for
// m_Speed. A finite value out of range moves to the nearest bound: a speed of -4 becomes 0, a
// priority of 150 becomes 99. The allowed rows include the bounds themselves, 0 and 1e15 for
// m_Speed.
const AgentCase kAgentCases[] = {
    {"m_Speed", false, kNaN, "nan, where it must be a finite number; 3.5 is used instead.", 3.5f},
    {"m_Speed", false, -4.0f, "-4, where it must lie between 0 and 1e+15; 0 is used instead.", 0.0f},
    {"m_Acceleration", false, kInfinity, "inf, where it must be a finite number; 8 is used instead.", 8.0f},
    {"m_AngularSpeed", false, -1.0f, "-1, where it must be at least 0; 0 is used instead.", 0.0f},
    {"m_StoppingDistance", false, kNaN, "nan, where it must be a finite number; 0 is used instead.", 0.0f},
    {"m_Radius", false, -0.5f, "-0.5, where it must be at least 1e-05; 1e-05 is used instead.", 0.00001f},
    {"m_Height", false, kInfinity, "inf, where it must be a finite number; 2 is used instead.", 2.0f},
    {"m_BaseOffset", false, kNaN, "nan, where it must be a finite number; 0 is used instead.", 0.0f},
    {"avoidancePriority", true, 150.0f, "150, where it must lie between 0 and 99; 99 is used instead.", 99.0f},
    {"m_ObstacleAvoidanceType", true, 9.0f, "9, where it must lie between 0 and 4; 4 is used instead.", 4.0f},
    // Values the agent allows.
    {"m_Speed", false, 0.0f, "", 0.0f},
    {"m_Speed", false, 1e15f, "", 1e15f},
    {"m_StoppingDistance", false, 0.0f, "", 0.0f},
    {"m_BaseOffset", false, -3.0f, "", -3.0f},
    {"avoidancePriority", true, 0.0f, "", 0.0f},
    {"m_ObstacleAvoidanceType", true, 0.0f, "", 0.0f},
};

INSTANTIATE_TEST_SUITE_P(Fields, AgentDamagedTest, ::testing::ValuesIn(kAgentCases),
                         [](const ::testing::TestParamInfo<AgentCase>& info) {
                             // The index keeps the names apart, as Google Test demands: m_Speed
                             // alone has four rows.
                             return CaseName(info.param.field, info.index);
                         });

// The tile set of one square tile; the first tile's data follows the set header and its
// handle and size words.
std::vector<uint8_t> ArenaSet()
{
    nmBuildDesc desc;
    std::string error;
    std::vector<uint8_t> set;
    // The floor is 30 x 30 and the tiles are 10 wide, so the set holds a grid of 3 x 3 tiles.
    EXPECT_TRUE(nmParseBuildDesc("tile 10 10\nagent 2 0.5 0.4\npoly 0  0 0 0  30 0 0  30 0 30  0 0 30\n", desc, error))
        << error;
    EXPECT_TRUE(nmBuildTileSet(desc, set, error)) << error;
    return set;
}
// Offsets built on this constant reach into tile 0 only; the later tiles keep their values.
constexpr size_t kFirstTile = sizeof(nmTileSetHeader) + 8;

// One float overwritten at a byte offset of the built set, with the line the load must print about
// it.
struct MeshCase
{
    // The field as the console line names it, and also the source of the test's name; the allowed
    // row leaves it empty.
    const char* what;
    size_t offset; // of the float changed in the set
    float damaged;
    const char* message; // after the field's name; empty: allowed
};

class NavMeshDamagedTest : public NavigationDamagedTest, public ::testing::WithParamInterface<MeshCase>
{
};

// Damages one float in a good set, sends the mesh through a level file and expects either a
// runtime mesh and no message, or one message and no runtime mesh. The NavMesh object itself loads
// in both cases.
TEST_P(NavMeshDamagedTest, TheMeshIsRefusedInOneLineAndTheLoadGoesOn)
{
    const MeshCase& c = GetParam();
    auto* mesh = static_cast<NavMesh*>(ProduceObject(NavMesh::kClassId, 0, 40, kCreateObjectDefault));
    mesh->SetName("Damaged");
    std::vector<uint8_t> set = ArenaSet();
    // Keeps the copy below inside the buffer. A failed build that left the set empty ends the test
    // here as well.
    ASSERT_LT(c.offset + sizeof(float), set.size());
    std::memcpy(&set[c.offset], &c.damaged, sizeof(float));
    mesh->SetMeshData(set);
    // The mesh is the only object written, so it is identifier 1 in the load.
    ASSERT_TRUE(WriteObjectsFile(LevelPath(), {mesh}));
    DestroyObjectNoChecks(mesh);

    FileLoad load(LevelPath());
    NavMesh* loaded = load.Loaded<NavMesh>(1);
    ASSERT_NE(loaded, nullptr) << load.Console();
    if (c.message[0] == '\0')
    {
        EXPECT_EQ(load.DamagedLines(), 0) << load.Console();
        // Silence alone is not enough for an allowed value: the mesh must really have been made.
        EXPECT_NE(loaded->GetRuntimeMesh(), nullptr);
        return;
    }
    EXPECT_EQ(load.DamagedLines(), 1) << load.Console();
    const std::string line = DamagedLineStart("NavMesh", "Damaged", LevelPath(), c.what) + c.message;
    EXPECT_NE(load.Console().find(line), std::string::npos) << "expected: " << line << "\nconsole:\n"
                                                          << load.Console();
    EXPECT_EQ(loaded->GetRuntimeMesh(), nullptr);
    // Refused once: building it again (as the scene's settings do) says nothing more.
    TestConsoleText().clear();
    // With the text cleared first and the hook set only around CreateNavMesh, anything captured
    // here comes from the second attempt.
    SetConsoleOutputHook(CaptureTestConsole);
    loaded->CreateNavMesh();
    SetConsoleOutputHook(nullptr);
    EXPECT_EQ(TestConsoleText(), "");
    EXPECT_EQ(loaded->GetRuntimeMesh(), nullptr);
}

// The vertices follow the tile header as three floats each, so 4 bytes further on is the y of
// vertex 0. The message shows x and z untouched: (10, inf, 10). The grid origin's first float is
// its x, hence (nan, 0, 0).
const MeshCase kMeshCases[] = {
    {"m_MeshData's tile 0 walkableClimb", kFirstTile + offsetof(nmTileHeader, walkableClimb), kNaN,
     "nan, where it must be a finite number of at least 0; the NavMesh is not made."},
    {"m_MeshData's tile 0 walkableRadius", kFirstTile + offsetof(nmTileHeader, walkableRadius), -0.5f,
     "-0.5, where it must be a finite number of at least 0; the NavMesh is not made."},
    {"m_MeshData's tile 0 walkableHeight", kFirstTile + offsetof(nmTileHeader, walkableHeight), kInfinity,
     "inf, where it must be a finite number of at least 0; the NavMesh is not made."},
    {"m_MeshData's tile 0 vertex 0", kFirstTile + sizeof(nmTileHeader) + 4, kInfinity,
     "(10, inf, 10), where it must be finite; the NavMesh is not made."},
    {"m_MeshData's grid origin", offsetof(nmTileSetHeader, params) + offsetof(nmMeshGridParams, orig), kNaN,
     "(nan, 0, 0), where it must be finite; the NavMesh is not made."},
    // A climb of 0 is a mesh the agents cannot step up in.
    {"", kFirstTile + offsetof(nmTileHeader, walkableClimb), 0.0f, ""},
};

INSTANTIATE_TEST_SUITE_P(Values, NavMeshDamagedTest, ::testing::ValuesIn(kMeshCases),
                         [](const ::testing::TestParamInfo<MeshCase>& info) {
                             // The allowed row has no field name to build on, so it gets a word of
                             // its own.
                             return CaseName(info.param.what[0] != 0 ? info.param.what : "allowed", info.index);
                         });
// A count of 0 tiles (which loads as a mesh without tiles) over a set that still holds its tile:
// the bytes past the entries are named and the mesh is refused.
TEST_F(NavigationDamagedTest, ASetWithBytesPastItsEntriesIsRefusedInOneLine)
{
    auto* mesh = static_cast<NavMesh*>(ProduceObject(NavMesh::kClassId, 0, 40, kCreateObjectDefault));
    mesh->SetName("Damaged");
    std::vector<uint8_t> set = ArenaSet();
    const int32_t none = 0;
    // Only the count changes. The tile bytes stay behind it, so the set is longer than its header
    // says.
    std::memcpy(&set[offsetof(nmTileSetHeader, tileCount)], &none, sizeof(none));
    mesh->SetMeshData(set);
    ASSERT_TRUE(WriteObjectsFile(LevelPath(), {mesh}));
    DestroyObjectNoChecks(mesh);

    FileLoad load(LevelPath());
    NavMesh* loaded = load.Loaded<NavMesh>(1);
    ASSERT_NE(loaded, nullptr) << load.Console();
    EXPECT_EQ(load.DamagedLines(), 1) << load.Console();
    // With 0 entries the set should end right after its header, so the line gives the full size of
    // the set and then the header's size.
    const std::string line = DamagedLineStart("NavMesh", "Damaged", LevelPath(), "m_MeshData") +
                             std::to_string(set.size()) + " bytes, where it must end with its 0 tile entries, after " +
                             std::to_string(sizeof(nmTileSetHeader)) + " bytes; the NavMesh is not made.";
    EXPECT_NE(load.Console().find(line), std::string::npos) << "expected: " << line << "\nconsole:\n"
                                                          << load.Console();
    EXPECT_EQ(loaded->GetRuntimeMesh(), nullptr);
}

// A set of no tiles at all is a mesh without tiles, loaded without a word.
TEST_F(NavigationDamagedTest, ASetOfNoTilesLoadsWithoutAWord)
{
    auto* mesh = static_cast<NavMesh*>(ProduceObject(NavMesh::kClassId, 0, 40, kCreateObjectDefault));
    mesh->SetName("Empty");
    std::vector<uint8_t> set = ArenaSet();
    // Cut to the bare header, the set ends exactly where 0 entries end. The count must be zeroed
    // too, or it would still promise tiles that are gone.
    set.resize(sizeof(nmTileSetHeader));
    const int32_t none = 0;
    std::memcpy(&set[offsetof(nmTileSetHeader, tileCount)], &none, sizeof(none));
    mesh->SetMeshData(set);
    ASSERT_TRUE(WriteObjectsFile(LevelPath(), {mesh}));
    DestroyObjectNoChecks(mesh);

    FileLoad load(LevelPath());
    ASSERT_NE(load.Loaded<NavMesh>(1), nullptr);
    // Stricter than counting damage lines: the load may print nothing at all.
    EXPECT_EQ(load.Console(), "");
}
} // namespace NavigationDamagedRecordTests
