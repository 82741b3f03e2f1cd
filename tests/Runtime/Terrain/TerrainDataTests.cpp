// The terrain asset's stored form, its users and "OnTerrainChanged", the refusal of
// inconsistent heights, the height-field collider on the kit (rays, materials, release on
// destruction) and the render host and manager.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "base/Logging.h"
#include "Runtime/Core/ModuleInterfaces.h"
#include "Runtime/Meshes/Primitives.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Physics/PhysicMaterial.h"
#include "Runtime/Physics/PhysicsHeightField.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/PhysicsModule.h"
#include "Runtime/Physics/PhysicsQueries.h"
#include "Runtime/Physics/PrimitiveColliders.h"
#include "Runtime/Scene/AddComponent.h"
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/Scene/SceneClasses.h"
#include "Runtime/Scene/Transform.h"
#include "Runtime/Serialize/CopySerializedData.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Terrain/TerrainCollider.h"
#include "Runtime/Textures/Objects/Texture.h"
#include "Runtime/Textures/Objects/Texture2D.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TerrainManager.h"
#include "platform/physicskit/PhysicsKitHeightField.h"
#include "platform/physicskit/PhysicsKitScene.h"
#include "tests/Runtime/Objects/ClassSystemStart.h"
#include "tests/TextCount.h"

namespace TerrainDataTests
{
// Registers the class families the tests produce objects from, once for the whole program. Google
// Test runs a global environment's SetUp before the first test and takes ownership of the object,
// so nothing here deletes it.
class TerrainEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        // ProduceObject and CreateGameObject are given class ids and names, so the terrain tests
        // depend on these registrations having run. A test that needs another family of classes
        // has to add its registration here.
        StartClassSystemForTests([] {
            RegisterSceneClasses();
            RegisterMeshClasses();
            RegisterTextureClasses();
            PhysicsModule::RegisterClasses();
            RegisterTerrainClasses();
        });
    }
};
::testing::Environment* const g_Environment = ::testing::AddGlobalTestEnvironment(new TerrainEnvironment);

// Little-endian bytes as the stream writes them.
struct Bytes
{
    // The expected record, grown in stream order by the two append calls below.
    std::vector<uint8_t> data;
    // Appends the value's four bytes as they lie in memory, which gives the stream's byte order on
    // a little-endian machine. Returning the object lets a run of fields be written as one chain.
    Bytes& Int(int32_t v)
    {
        const uint8_t* p = reinterpret_cast<const uint8_t*>(&v);
        data.insert(data.end(), p, p + 4);
        return *this;
    }
    // Appends the float's bit pattern, so a comparison with the stream is exact and allows no
    // rounding difference.
    Bytes& Float(float v)
    {
        const uint8_t* p = reinterpret_cast<const uint8_t*>(&v);
        data.insert(data.end(), p, p + 4);
        return *this;
    }
};

// Fixture that makes objects, remembers their instance ids for clean-up and captures console text,
// which many of the tests search for messages.
class TerrainTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The captured text outlives a single test, so it is emptied before capturing starts and a
        // search cannot match an earlier test's message.
        TestConsoleText().clear();
        SetConsoleOutputHook(CaptureTestConsole);
    }
    void TearDown() override
    {
        // Objects go in reverse order of making: a game object made after its terrain data is
        // destroyed first, and its collider with it. Each id is looked up again, so whatever a
        // test has already destroyed is passed over. Game objects take the path that also handles
        // their components; plain assets take the direct one.
        for (auto it = m_Made.rbegin(); it != m_Made.rend(); ++it)
            if (Object* object = FindObjectByInstanceId(*it))
                object->GetClassID() == Movra::GameObject::kClassId ? DestroyObjectImmediately(object)
                                                                   : DestroyObjectNoChecks(object);
        // The hook comes off last, so anything printed during the destruction above still goes to
        // the captured text.
        SetConsoleOutputHook(nullptr);
    }
    // Makes an empty terrain asset and records it for TearDown; a test may destroy it earlier,
    // since the record is an id.
    TerrainData* NewTerrainData()
    {
        auto* data = static_cast<TerrainData*>(ProduceObject(TerrainData::kClassId, 0, 40, kCreateObjectDefault));
        m_Made.push_back(data->GetInstanceID());
        return data;
    }
    // Rolling hills over (levels) with the scale.
    TerrainData* NewHills(int levels, const Vector3f& scale)
    {
        TerrainData* data = NewTerrainData();
        Heightmap& map = data->GetHeightmap();
        // The resolution has to be set first, because the loops below take their bounds from it.
        // The samples then stay between 12000 - 9000 = 3000 and 12000 + 9000 = 21000, well inside
        // int16_t and above zero.
        map.SetResolution(levels, scale);
        for (int x = 0; x < map.GetWidth(); ++x)
            for (int y = 0; y < map.GetHeightCount(); ++y)
                map.SetSample(x, y, static_cast<int16_t>(12000 + 9000 * std::sin(x * 0.21) * std::cos(y * 0.17)));
        // SetSample changes single heights; the per-patch values derived from them are brought up
        // to date once, after the last one.
        map.RecomputeAllPatches();
        return data;
    }
    // The game object is made with a Transform, which is what lets tests cast GetTransform() and
    // set a position.
    Movra::GameObject* NewGameObject(const char* name)
    {
        Movra::GameObject* gameObject = CreateGameObject(name, "Transform", nullptr);
        m_Made.push_back(gameObject->GetInstanceID());
        return gameObject;
    }
    // Adds the collider the way the engine adds any component and expects no error text. A failed
    // cast returns null, so a caller that dereferences the result checks it first or relies on the
    // component having been added. The collider is not put in m_Made: it goes with its game
    // object.
    TerrainCollider* AddCollider(Movra::GameObject& gameObject)
    {
        std::string error;
        auto* collider = dynamic_cast<TerrainCollider*>(
            AddComponentToGameObject(gameObject, TerrainCollider::kClassId, nullptr, &error));
        EXPECT_EQ(error, "");
        return collider;
    }
    // Instance ids, not pointers, in order of making. An id whose object is gone resolves to null,
    // where a kept pointer would dangle.
    std::vector<int32_t> m_Made;
};
} // namespace TerrainDataTests

using namespace TerrainDataTests;

// Pins the whole stored form of an untouched asset: 31 four-byte values, 124 bytes. A field added,
// dropped, moved or given a new default makes the comparison fail.
TEST_F(TerrainTest, FreshDataWritesItsDefaults)
{
    TerrainData* data = NewTerrainData();
    MemoryStreamBytes bytes;
    WriteObjectToMemory(*data, bytes, 0);
    Bytes expected;
    expected.Int(0);                         // m_Name
    // An empty array is stored as its count alone, so each zero for an array here stands for a
    // complete, empty array.
    expected.Int(0).Int(0).Int(512).Int(512); // splats, alpha textures, resolutions
    expected.Int(0).Int(0).Int(0).Int(8).Int(0); // patches, prototypes, patch count, samples, rotations
    expected.Float(0.7f).Float(0.6f).Float(0.5f).Float(0.0f);
    expected.Float(0.5f).Float(0.5f).Float(0.5f);
    expected.Int(0).Int(0).Int(0);           // tree instances, tree prototypes, atlas textures
    expected.Int(0).Int(0).Int(0);           // heights, errors, ranges
    // An object reference takes two integers, both zero when it refers to nothing.
    expected.Int(0).Int(0);                  // default physic material
    // These three and the scale after them end the record. StoredWithSizes relies on that when it
    // patches the sizes counted back from the end.
    expected.Int(0).Int(0).Int(0);           // width, height, levels
    expected.Float(1.0f).Float(1.0f).Float(1.0f);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.end()), expected.data);
}

// Checks the flag bit 0x200000 on Vector3f nodes in two positions, as an element inside an array
// and as a plain field, and its absence on the array's container.
TEST_F(TerrainTest, VectorNodesOfTheLayoutCarryTheVectorFlag)
{
    TerrainData* data = NewTerrainData();
    TypeTreeNode root;
    GenerateTypeTree(*data, root, 0);
    for (const char* path : {"m_DetailDatabase.m_RandomRotations.Array.data", "m_Heightmap.m_Scale"})
    {
        // The path goes down through the array's own nodes, so the element is named by
        // "Array.data". The assertion after it stops the test before a null node is read.
        const TypeTreeNode* node = root.FindChildByPath(path);
        ASSERT_NE(node, nullptr) << path;
        EXPECT_EQ(node->m_Type, "Vector3f") << path;
        EXPECT_EQ(node->m_MetaFlag & 0x200000u, 0x200000u) << path;
    }
    const TypeTreeNode* rotations = root.FindChildByPath("m_DetailDatabase.m_RandomRotations");
    ASSERT_NE(rotations, nullptr);
    EXPECT_EQ(rotations->m_MetaFlag & 0x200000u, 0u) << "the vector itself is not vector-like";
}

TEST_F(TerrainTest, OddHeightArraysArePaddedAndReadBack)
{
    TerrainData* data = NewTerrainData();
    // The arrays are set directly while width and height keep their stored default of zero. This
    // test is about the byte layout and does not run the after-load step that judges whether sizes
    // and arrays agree.
    data->GetHeightmap().GetHeights() = {1, -2, 3};
    data->GetHeightmap().GetPrecomputedError() = {2.5f};
    TreeInstance tree;
    tree.position = Vector3f(0.25f, 0.5f, 0.75f);
    tree.widthScale = 2.0f;
    // Four different bytes, so that channels swapped on the way out or in would show in the value
    // read back.
    tree.color.rgba = 0x11223344u;
    tree.index = 0;
    // The tree's index 0 needs a prototype to refer to.
    data->GetTreeDatabase().GetPrototypes().resize(1);
    data->GetTreeDatabase().GetInstances().push_back(tree);
    MemoryStreamBytes bytes;
    WriteObjectToMemory(*data, bytes, 0);
    // The heights' 6 bytes are followed by 2 padding bytes, then the one error.
    const std::vector<uint8_t> heights = {3, 0, 0, 0, 1, 0, 0xfe, 0xff, 3, 0, 0, 0, 1, 0, 0, 0};
    const std::vector<uint8_t> all(bytes.begin(), bytes.end());
    // The place is searched for because fields of varying length come before it. The pattern is 16
    // bytes: the count 3, the heights 1, -2 (fe ff) and 3, two padding bytes, and the error
    // array's count 1.
    auto found = std::search(all.begin(), all.end(), heights.begin(), heights.end());
    ASSERT_NE(found, all.end());
    float error = 0.0f;
    // The error's float starts right after the 16 matched bytes. It is copied out with memcpy
    // because a byte position in the vector need not be a valid float address.
    std::memcpy(&error, &*(found + 16), 4);
    EXPECT_EQ(error, 2.5f);
    // Reading back into a fresh object shows that the reader skips the same padding the writer
    // added; otherwise the fields after the heights, such as the trees, would be read from the
    // wrong place.
    TerrainData* copy = NewTerrainData();
    ReadObjectFromMemory(*copy, bytes, 0);
    EXPECT_EQ(copy->GetHeightmap().GetHeights(), (std::vector<int16_t>{1, -2, 3}));
    ASSERT_EQ(copy->GetTreeDatabase().GetInstances().size(), 1u);
    EXPECT_EQ(copy->GetTreeDatabase().GetInstances()[0].color.rgba, 0x11223344u);
    EXPECT_EQ(copy->GetTreeDatabase().GetInstances()[0].position, tree.position);
}

TEST_F(TerrainTest, GrownRecordsTakeTheirDefaults)
{
    // Default construction is what resize() gives new elements of these arrays, so these values
    // are what a freshly grown record starts with.
    const DetailPrototype detail;
    EXPECT_EQ(detail.noiseSpread, 10.0f);
    EXPECT_EQ(detail.renderMode, 2);
    EXPECT_FLOAT_EQ(detail.healthyColor.g, 249.0f / 255.0f);
    const SplatPrototype splat;
    EXPECT_EQ(splat.tileSize.x, 15.0f);
    EXPECT_EQ(splat.tileSize.y, 15.0f);
    // A DetailPatch pads each of its byte arrays.
    TerrainData* data = NewTerrainData();
    // Arrays of 1 and 2 bytes, neither a multiple of four, so each needs padding before the next
    // count can be read.
    DetailPatch patch;
    patch.layerIndices = {7};
    patch.numberOfObjects = {1, 2};
    data->GetDetailDatabase().GetPatches().push_back(patch);
    MemoryStreamBytes bytes;
    WriteObjectToMemory(*data, bytes, 0);
    TerrainData* copy = NewTerrainData();
    ReadObjectFromMemory(*copy, bytes, 0);
    ASSERT_EQ(copy->GetDetailDatabase().GetPatches().size(), 1u);
    EXPECT_EQ(copy->GetDetailDatabase().GetPatches()[0].numberOfObjects, (std::vector<uint8_t>{1, 2}));
    // The sample count is stored after the patches. Reading 8 here shows that the stream position
    // was still right once both padded arrays had been passed.
    EXPECT_EQ(copy->GetDetailDatabase().GetPatchSamples(), 8);
}

// Adding a user twice and removing it once leaves none, so the data keeps no count of how often an
// object was added. Null is accepted as a user like any other and has to be removed again.
TEST_F(TerrainTest, UsersAreASetOfInstanceIDs)
{
    TerrainData* data = NewTerrainData();
    Movra::GameObject* user = NewGameObject("User");
    data->AddUser(user);
    data->AddUser(user);
    data->RemoveUser(user);
    EXPECT_FALSE(data->HasUser(user));
    EXPECT_FALSE(data->HasUser(nullptr));
    data->AddUser(nullptr);
    EXPECT_TRUE(data->HasUser(nullptr));
    data->RemoveUser(nullptr);
    // A user destroyed since is skipped and stays in the set.
    Movra::GameObject* gone = NewGameObject("Gone");
    data->AddUser(gone);
    // The id is taken while the object still lives; after the destruction below the pointer must
    // not be read.
    const int32_t goneID = gone->GetInstanceID();
    DestroyObjectImmediately(gone);
    data->NotifyUsers(kTerrainFlushEverything);
    EXPECT_EQ(data->GetUsers().count(goneID), 1u);
}

// The loading thread blends the base map only from textures already in memory: resolving
// one that is not would load it on that thread, where its upload finds no graphics context
// and the splat pass samples nothing. The main thread's after-load step builds it instead.
TEST_F(TerrainTest, BaseMapOnTheLoadingThreadWaitsForTexturesNotInMemory)
{
    // Makes a 4 x 4 texture with one grey in every texel, so a blend gives the same result
    // wherever it samples. The texture is recorded for TearDown.
    auto newTexture = [this](uint8_t grey) {
        auto* texture = static_cast<Texture2D*>(ProduceObject(Texture2D::kClassId, 0, 40, kCreateObjectDefault));
        m_Made.push_back(texture->GetInstanceID());
        texture->InitTexture(4, 4, kTexFormatRGBA32, 0, 1, 0);
        const std::vector<ColorRGBA32> texels(16, ColorRGBA32(grey, grey, grey, 255));
        texture->SetPixels32(0, texels.data(), 16);
        return texture;
    };
    struct Case
    {
        // Which of the two source textures are live, and whether the base map is expected after
        // the loading thread's step alone.
        bool splatInMemory, alphamapInMemory, builtOnTheLoadingThread;
    };
    // One missing texture of either kind is enough to hold the build back, so each is taken away
    // in turn.
    for (const Case& c : {Case{true, true, true}, Case{false, true, false}, Case{true, false, false}})
    {
        TerrainData* data = NewHills(0, Vector3f(8.0f, 1.0f, 8.0f));
        SplatDatabase& splats = data->GetSplatDatabase();
        // A base map of 4 x 4 has the 16 pixels that the buffers below are sized for.
        splats.SetBaseMapResolution(4);
        splats.SetAlphamapResolution(4);
        // A texture that is not in memory: its identifier names no live object.
        auto absent = [&newTexture]() {
            // Making a texture and destroying it yields an id that was really given out and now
            // finds nothing. The id also stays in m_Made, where TearDown passes over it.
            Texture2D* gone = newTexture(0);
            const int32_t id = gone->GetInstanceID();
            DestroyObjectNoChecks(gone);
            return id;
        };
        SplatPrototype prototype;
        prototype.texture = c.splatInMemory ? PPtr<Texture2D>(newTexture(200)) : PPtr<Texture2D>(absent());
        prototype.tileSize = {8.0f, 8.0f};
        splats.GetSplatPrototypes().push_back(prototype);
        // Made in each case, also where the list gets the absent one. Its channels are all 255,
        // which gives the single splat full weight.
        Texture2D* alphamap = newTexture(255);
        splats.GetAlphaTextures().push_back(c.alphamapInMemory ? PPtr<Texture2D>(alphamap)
                                                               : PPtr<Texture2D>(absent()));
        // The query the loading step depends on must itself tell the cases apart without loading
        // anything.
        EXPECT_EQ(splats.AreSourceTexturesLoaded(), c.builtOnTheLoadingThread);
        // Emptied right before the call, so the check for silence below covers the loading step
        // and not the set-up.
        TestConsoleText().clear();
        // The loading thread's step is called directly on the test's thread; what is tested is
        // what it does, not real concurrency.
        data->OnAfterLoadThreaded();
        // A build that was put off leaves the dirty mark standing, and that mark is how the main
        // thread's step knows there is still work.
        EXPECT_EQ(splats.IsBaseMapDirty(), !c.builtOnTheLoadingThread) << c.splatInMemory << c.alphamapInMemory;
        EXPECT_EQ(splats.GetBaseMap() != nullptr, c.builtOnTheLoadingThread);
        // Nothing was resolved on the way: no missing splat or alphamap is reported.
        EXPECT_EQ(TestConsoleText(), "");
        if (c.builtOnTheLoadingThread)
        {
            Texture2D* baseMap = splats.GetBaseMap();
            std::vector<ColorRGBA32> pixels(16);
            ASSERT_TRUE(baseMap->GetPixels32(0, pixels.data()));
            // The product is taken before the shift: 200 * 255 = 51000, and 51000 >> 8 = 199. Full
            // weight therefore gives one less than the splat's own 200.
            EXPECT_EQ(pixels[5].r, 200 * 255 >> 8);
            // Made on the loading thread, the map stays out of the object map (where the main
            // thread finds objects) until the main thread's after-load step registers it.
            ASSERT_NE(baseMap->GetInstanceID(), 0);
            EXPECT_EQ(FindObjectByInstanceId(baseMap->GetInstanceID()), nullptr);
            // The main thread's step keeps the finished map, as the unchanged pointer shows, and
            // makes it findable by its id.
            data->OnAfterLoad(3);
            EXPECT_EQ(splats.GetBaseMap(), baseMap);
            EXPECT_EQ(FindObjectByInstanceId(baseMap->GetInstanceID()), baseMap);
        }
    }
    // Once the textures are in memory the main thread's step builds the map it was left.
    TerrainData* data = NewHills(0, Vector3f(8.0f, 1.0f, 8.0f));
    SplatDatabase& splats = data->GetSplatDatabase();
    splats.SetBaseMapResolution(4);
    splats.SetAlphamapResolution(4);
    SplatPrototype prototype;
    prototype.texture = PPtr<Texture2D>(newTexture(100));
    prototype.tileSize = {8.0f, 8.0f};
    splats.GetSplatPrototypes().push_back(prototype);
    splats.GetAlphaTextures().push_back(PPtr<Texture2D>(newTexture(255)));
    // A fresh database with its settings and textures in place is still unbuilt, so the step below
    // has something to do.
    ASSERT_TRUE(splats.IsBaseMapDirty());
    // The loading thread's step is left out here, which leaves the whole build to this call.
    data->OnAfterLoad(2);
    EXPECT_FALSE(splats.IsBaseMapDirty());
    ASSERT_NE(splats.GetBaseMap(), nullptr);
    std::vector<ColorRGBA32> pixels(16);
    ASSERT_TRUE(splats.GetBaseMap()->GetPixels32(0, pixels.data()));
    // The same arithmetic as above: 100 * 255 = 25500, and 25500 >> 8 = 99.
    EXPECT_EQ(pixels[5].r, 100 * 255 >> 8);
}

TEST_F(TerrainTest, InconsistentHeightsAreRefusedAtLoad)
{
    TerrainData* data = NewTerrainData();
    Heightmap& map = data->GetHeightmap();
    map.SetResolution(1, Vector3f(1, 1, 1));
    // Only the array changes; width, height and levels keep describing the grid set above, and 100
    // samples do not fill it.
    map.GetHeights().resize(100);
    data->OnAfterLoad(0);
    EXPECT_TRUE(data->IsHeightmapRefused());
    EXPECT_NE(TestConsoleText().find("do not fit together"), std::string::npos) << TestConsoleText();
    // A refused heightmap stays usable to callers: it answers a height of zero and offers no
    // height field, and does not index into the mismatched array.
    EXPECT_EQ(map.GetInterpolatedHeight(0.5f, 0.5f), 0.0f);
    EXPECT_EQ(map.GetHeightField(), nullptr);
}

// A stored record whose last fields (width, height, levels, then the scale) are given, its
// arrays as the data holds them.
MemoryStreamBytes StoredWithSizes(TerrainData& data, int32_t width, int32_t height, int32_t levels)
{
    MemoryStreamBytes bytes;
    WriteObjectToMemory(data, bytes, 0);
    const int32_t sizes[3] = {width, height, levels};
    // The last 24 bytes are three integers and the three floats of the scale. Writing 12 bytes
    // from there replaces width, height and levels and leaves the scale alone. This holds as long
    // as the heightmap's fields end the record.
    std::memcpy(bytes.data() + bytes.size() - 24, sizes, sizeof(sizes));
    return bytes;
}

// A width of zero makes width times height zero, which agrees with an empty height array whatever
// the height says. These records would pass a check of that product alone, so each further value
// has to be zero as well.
TEST_F(TerrainTest, HeightmapsWithoutSamplesAreRefusedUnlessTheyAreEmptyThroughout)
{
    struct Case
    {
        // The sizes patched into the record; the errors are real array entries, because the
        // array's length is part of the stored form.
        int32_t width, height, levels;
        size_t errors;
        bool refused;
    };
    // The first row is the plain empty heightmap and the one row accepted. Each other row departs
    // from it in a single value: a height that is positive, the smallest or the largest an int32_t
    // holds, levels without samples, or an error without patches.
    const Case cases[] = {
        {0, 0, 0, 0, false},
        {0, 5, 0, 0, true},
        {0, std::numeric_limits<int32_t>::min(), 0, 0, true},
        {0, std::numeric_limits<int32_t>::max(), 0, 0, true},
        {0, 0, 3, 0, true},
        {0, 0, 0, 1, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << ", " << c.levels << " levels, "
                                        << c.errors << " errors");
        TestConsoleText().clear();
        TerrainData* written = NewTerrainData();
        // For a count of 0 this leaves the array empty, as in a fresh asset.
        written->GetHeightmap().GetPrecomputedError().assign(c.errors, 1.0f);
        TerrainData* data = NewTerrainData();
        ReadObjectFromMemory(*data, StoredWithSizes(*written, c.width, c.height, c.levels), 0);
        // The loading thread sees the record first.
        data->OnAfterLoadThreaded();
        // The main thread's step follows the loading thread's, the order of a real load. The
        // message is looked for after both.
        data->OnAfterLoad(0);
        EXPECT_EQ(data->IsHeightmapRefused(), c.refused);
        EXPECT_EQ(TestConsoleText().find("do not fit together") != std::string::npos, c.refused) << TestConsoleText();
        const Heightmap& map = data->GetHeightmap();
        // Refused or empty, the heightmap ends with the same zero sizes, so later code meets no
        // leftover height or level count.
        EXPECT_EQ(map.GetHeightCount(), 0);
        EXPECT_EQ(map.GetLevels(), 0);
        // With no samples the extent across is (0 - 1) * 1 = -1 on both ground axes; the y value
        // is the scale's own 1.
        EXPECT_EQ(map.GetSize(), Vector3f(-1.0f, 1.0f, -1.0f));
    }
}

// Stored resolutions go through a write, a read and both loading steps. Values above the limit are
// lowered with a message, and values at or below it, negative ones included, stay as they were
// stored.
TEST_F(TerrainTest, ResolutionsPastTheLargestAreToldAndBroughtDown)
{
    // One limit serves both kinds of map, and the assertion keeps the table below valid if the
    // constants ever part.
    const int largest = SplatDatabase::kMaxBaseMapResolution;
    ASSERT_EQ(SplatDatabase::kMaxAlphamapResolution, largest);
    struct Case
    {
        int32_t alphamap, baseMap;
        size_t splats;
        int32_t alphamapUsed, baseMapUsed;
        // A piece of the expected message, or null where no message about a resolution may appear.
        const char* told;
    };
    // The rows cover a negative value, the limit itself, one past it and the largest int32_t, for
    // either map. The last row has a splat, so that an alphamap is really made at the lowered
    // size.
    const Case cases[] = {
        {-3, -3, 0, -3, -3, nullptr},
        {largest, largest, 0, largest, largest, nullptr},
        {64, largest + 1, 0, 64, largest, "a base map resolution of 2049, more than 2048; 2048 is used"},
        {64, std::numeric_limits<int32_t>::max(), 0, 64, largest, "a base map resolution of 2147483647"},
        {std::numeric_limits<int32_t>::max(), 16, 0, largest, 16, "an alphamap resolution of 2147483647"},
        {largest + 1, 16, 1, largest, 16, "an alphamap resolution of 2049, more than 2048; 2048 is used"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.alphamap << ", " << c.baseMap << ", " << c.splats << " splats");
        TestConsoleText().clear();
        TerrainData* written = NewTerrainData();
        // The setters take the value as given, so an oversized number reaches the stored record
        // and is met again at load.
        written->GetSplatDatabase().SetAlphamapResolution(c.alphamap);
        written->GetSplatDatabase().SetBaseMapResolution(c.baseMap);
        written->GetSplatDatabase().GetSplatPrototypes().resize(c.splats);
        MemoryStreamBytes bytes;
        WriteObjectToMemory(*written, bytes, 0);
        TerrainData* data = NewTerrainData();
        ReadObjectFromMemory(*data, bytes, 0);
        data->OnAfterLoadThreaded();
        data->OnAfterLoad(0);
        SplatDatabase& splats = data->GetSplatDatabase();
        EXPECT_EQ(splats.GetAlphamapResolution(), c.alphamapUsed);
        EXPECT_EQ(splats.GetBaseMapResolution(), c.baseMapUsed);
        if (c.told != nullptr)
            EXPECT_NE(TestConsoleText().find(c.told), std::string::npos) << TestConsoleText();
        else
            EXPECT_EQ(TestConsoleText().find("resolution of"), std::string::npos) << TestConsoleText();
        ASSERT_NE(splats.GetBaseMap(), nullptr);
        // A base map is at least one texel wide: the stored -3 is still reported as the
        // resolution, but the texture gets width 1.
        EXPECT_EQ(splats.GetBaseMap()->GetDataWidth(), std::max(1, c.baseMapUsed));
        if (c.splats != 0)
        {
            // Asking for alphamap 0 gives a texture at the lowered resolution. It is recorded
            // afterwards so that TearDown destroys it.
            Texture2D* alphamap = splats.GetAlphamapTexture(0);
            ASSERT_NE(alphamap, nullptr);
            m_Made.push_back(alphamap->GetInstanceID());
            EXPECT_EQ(alphamap->GetDataWidth(), c.alphamapUsed);
        }
    }
}

TEST_F(TerrainTest, EveryAlphamapIsCheckedAlsoPastTheSplatsItServes)
{
    // One splat needs alphamap 0 only; a missing alphamap 1 is still told, as null and as invalid.
    TerrainData* data = NewTerrainData();
    SplatDatabase& splats = data->GetSplatDatabase();
    splats.SetAlphamapResolution(4);
    splats.GetSplatPrototypes().resize(1);
    // Red alone is set to one. Red carries the first splat's weight, so that splat covers the
    // whole map.
    Texture2D* first = splats.CreateAlphamapTexture(ColorRGBAf(1.0f, 0.0f, 0.0f, 0.0f));
    ASSERT_NE(first, nullptr);
    m_Made.push_back(first->GetInstanceID());
    // The second entry is null, one more alphamap than a single splat needs.
    splats.GetAlphaTextures() = {PPtr<Texture2D>(first), PPtr<Texture2D>()};
    TestConsoleText().clear();
    std::vector<uint8_t> weights;
    // The call returns the map's side of 4, and the weights hold one byte for each texel and
    // splat: 4 * 4 * 1 = 16.
    EXPECT_EQ(splats.GetAlphamapBytes(weights), 4);
    ASSERT_EQ(weights.size(), 16u);
    for (uint8_t w : weights)
        EXPECT_EQ(w, 255);
    EXPECT_NE(TestConsoleText().find("splatdatabase alphamap 1 is null"), std::string::npos) << TestConsoleText();
    EXPECT_NE(TestConsoleText().find("splatdatabase alphamap 1 is invalid"), std::string::npos) << TestConsoleText();
    // The sound alphamap must not be mentioned, which shows that the messages come from checking
    // each entry and not from a general failure.
    EXPECT_EQ(TestConsoleText().find("alphamap 0"), std::string::npos) << TestConsoleText();
}

// Casts 200 rays straight down and compares where they meet the collider with the heightmap's own
// interpolation, so the two must split and blend a cell in the same way.
TEST_F(TerrainTest, ColliderRaysMeetTheInterpolatedHeights)
{
    TerrainData* data = NewHills(2, Vector3f(1.5f, 40.0f, 2.0f));
    Movra::GameObject* owner = NewGameObject("Terrain");
    // An offset on each axis, so a hit that leaves out the terrain's position on one of them
    // cannot match.
    static_cast<Transform*>(owner->GetTransform())->SetPosition(Vector3f(-10.0f, 3.0f, 5.0f));
    TerrainCollider* collider = AddCollider(*owner);
    ASSERT_NE(collider, nullptr);
    // The data is handed over by instance id. Setting it builds the shape and enters the collider
    // in the heightmap's list, which is checked next.
    collider->SetTerrainData(data->GetInstanceID());
    ASSERT_TRUE(collider->HasShape());
    EXPECT_EQ(data->GetHeightmap().GetColliders(), std::vector<TerrainCollider*>{collider});
    const Vector3f size = data->GetHeightmap().GetSize();
    EXPECT_FLOAT_EQ(collider->GetInverseTerrainSize().x, 1.0f / size.x);
    IRaycast* raycast = GetRaycastInterface();
    ASSERT_NE(raycast, nullptr);
    // A fixed seed makes the 200 places the same in each run, and a failure prints u and v. The
    // unsigned arithmetic wraps by definition.
    uint32_t seed = 99;
    for (int k = 0; k < 200; ++k)
    {
        seed = seed * 1664525u + 1013904223u;
        // The shift leaves 24 bits, and dividing by 2^24 = 16777216 gives a value from 0 up to 1.
        // Scaled, the place runs from 0.01 to about 0.99, which keeps the rays off the terrain's
        // rim.
        const float u = 0.01f + 0.98f * static_cast<float>(seed >> 8) / 16777216.0f;
        seed = seed * 1664525u + 1013904223u;
        const float v = 0.01f + 0.98f * static_cast<float>(seed >> 8) / 16777216.0f;
        // The start height of 100 is above the whole terrain: the highest sample of 21000 stands
        // at about 40 * 21000 / 32766 = 25.6, plus the owner's 3.
        const Vector3f above(-10.0f + u * size.x, 100.0f, 5.0f + v * size.z);
        RaycastHit hit;
        ASSERT_TRUE(raycast->Raycast(above, Vector3f(0, -1, 0), 1000.0f, ~0u, hit)) << u << " " << v;
        // The interpolated height is measured from the terrain's base, so the owner's y of 3 is
        // added to compare it in world space.
        const float expected = 3.0f + data->GetHeightmap().GetInterpolatedHeight(u, v);
        EXPECT_NEAR(hit.point.y, expected, 2e-3f) << u << " " << v;
        EXPECT_EQ(hit.colliderInstanceID, collider->GetInstanceID());
        EXPECT_GT(hit.normal.y, 0.0f);
        // The hit's texture coordinate is its place over the terrain.
        const Vector2f uv = PhysicsQueries::CalculateTexCoord(collider, Vector2f(0.3f, 0.3f), hit.point, 0, 0);
        EXPECT_NEAR(uv.x, u, 1e-4f);
        EXPECT_NEAR(uv.y, v, 1e-4f);
    }
    // Setting the same data again keeps the shape; null releases it.
    const int32_t shape = collider->GetShapeHandle();
    collider->SetTerrainData(data->GetInstanceID());
    EXPECT_EQ(collider->GetShapeHandle(), shape);
    // An id of 0 stands for no terrain: it drops the shape and takes the collider off the
    // heightmap's list, so later height changes do not reach it.
    collider->SetTerrainData(0);
    EXPECT_FALSE(collider->HasShape());
    EXPECT_TRUE(data->GetHeightmap().GetColliders().empty());
}

TEST_F(TerrainTest, TreesWithACapsulePrefabStandAsCapsulesOfTheTerrainCollider)
{
    TerrainData* data = NewHills(0, Vector3f(1, 10, 1));
    const Vector3f size = data->GetHeightmap().GetSize();
    // The prefab stands far below, on a layer of its own: only the trees' capsules are cast at.
    Movra::GameObject* pine = NewGameObject("Pine");
    pine->SetLayer(5);
    static_cast<Transform*>(pine->GetTransform())->SetPosition(Vector3f(0, -500, 0));
    std::string error;
    auto* capsule = dynamic_cast<CapsuleCollider*>(
        AddComponentToGameObject(*pine, CapsuleCollider::kClassId, nullptr, &error));
    ASSERT_NE(capsule, nullptr) << error;
    // Radius, height and centre differ from one another, and the centre's x and z differ too, so
    // mixed-up axes or scales show in the bounds.
    capsule->SetRadius(0.5f);
    capsule->SetHeight(2.0f);
    capsule->SetCenter(Vector3f(0.2f, 1.0f, 0.3f));
    Movra::GameObject* bush = NewGameObject("Bush");
    TreeDatabase& trees = data->GetTreeDatabase();
    trees.GetPrototypes().resize(2);
    trees.GetPrototypes()[0].prefab = PPtr<Movra::GameObject>(pine);
    trees.GetPrototypes()[1].prefab = PPtr<Movra::GameObject>(bush);
    struct Tree
    {
        Vector3f position;
        float width, height;
        int index;
    };
    // An ordinary tree, one whose prefab has no capsule, one of zero height and one mirrored by a
    // negative width. The last two test the lower limit on the length and the use of absolute
    // values for the size.
    const Tree planted[] = {{{0.5f, 0.2f, 0.5f}, 2, 3, 0},
                            {{0.2f, 0.1f, 0.2f}, 1, 1, 1},
                            {{0.8f, 0.1f, 0.2f}, 1, 0, 0},
                            {{0.2f, 0.1f, 0.8f}, -1, 1, 0}};
    for (const Tree& t : planted)
    {
        TreeInstance instance;
        instance.position = t.position;
        instance.widthScale = t.width;
        instance.heightScale = t.height;
        instance.index = t.index;
        trees.GetInstances().push_back(instance);
    }
    Movra::GameObject* owner = NewGameObject("Terrain");
    const Vector3f corner(-10.0f, 3.0f, 5.0f);
    static_cast<Transform*>(owner->GetTransform())->SetPosition(corner);
    TerrainCollider* collider = AddCollider(*owner);
    physicskit::PhysicsKitScene* scene = GetPhysicsKitScene();
    ASSERT_NE(scene, nullptr);
    // Counted before the terrain is set, so that the later counts can be checked as differences
    // whatever else stands in the scene.
    const int before = scene->GetShapeCount();
    collider->SetTerrainData(data->GetInstanceID());
    ASSERT_TRUE(collider->HasShape());
    const std::vector<int32_t>& shapes = collider->GetTreeShapes();
    ASSERT_EQ(shapes.size(), 3u) << "the bush has no capsule";
    // One height field and three capsules.
    EXPECT_EQ(scene->GetShapeCount(), before + 4);

    struct Expected
    {
        // The tree's place is its fraction of the terrain's size, to which the scaled centre of
        // the prefab's capsule is added. For the first tree, 0.2 * 2 = 0.4, 1 * 3 = 3 and 0.3 * 2
        // = 0.6. The mirrored tree gets -0.2 and -0.3 across, as its width keeps its sign there.
        Vector3f center;
        // Half sizes of the bounding box. The first tree has radius 2 * 0.5 = 1 and height 3 * 2 =
        // 6, so 4 between the caps and a half height of 4 / 2 + 1 = 3. The tree of height 0
        // shrinks to nearly a sphere, with 0.5 on each axis.
        Vector3f extents;
    };
    // Radius |w| r; the length between the caps |h| height - 2 radius, at least 1e-5; the
    // centre offset scaled by w across and h up.
    const Expected expected[] = {
        {corner + Vector3f(size.x * 0.5f + 0.4f, size.y * 0.2f + 3.0f, size.z * 0.5f + 0.6f), {1, 3, 1}},
        {corner + Vector3f(size.x * 0.8f + 0.2f, size.y * 0.1f, size.z * 0.2f + 0.3f), {0.5f, 0.5f, 0.5f}},
        {corner + Vector3f(size.x * 0.2f - 0.2f, size.y * 0.1f + 1.0f, size.z * 0.8f - 0.3f), {0.5f, 1, 0.5f}}};
    // The shapes come in planting order with the bush left out, so index 1 is the tree of zero
    // height.
    for (size_t i = 0; i < 3; ++i)
    {
        physicskit::KitBounds box;
        ASSERT_TRUE(scene->GetShapeWorldBounds(shapes[i], box));
        const Vector3f lo(box.min.x, box.min.y, box.min.z);
        const Vector3f hi(box.max.x, box.max.y, box.max.z);
        const Vector3f center = (lo + hi) * 0.5f;
        const Vector3f extents = (hi - lo) * 0.5f;
        for (int k = 0; k < 3; ++k)
        {
            EXPECT_NEAR(center[k], expected[i].center[k], 1e-3f) << i << " " << k;
            // The half sizes are allowed more slack than the centres, since the kit's bounds may
            // enclose the capsule loosely.
            EXPECT_NEAR(extents[k], expected[i].extents[k], 0.02f) << i << " " << k;
        }
        // Each capsule carries the terrain collider's id, and this is how a hit on a tree is
        // reported as a hit on the terrain.
        EXPECT_EQ(scene->GetShapeUserData(shapes[i]), collider->GetInstanceID());
    }

    // A ray across the big tree's trunk, on the prefab's layer, hits the terrain collider.
    IRaycast* raycast = GetRaycastInterface();
    ASSERT_NE(raycast, nullptr);
    RaycastHit hit;
    const Vector3f trunk = expected[0].center;
    // The mask holds layer 5 alone. The owner was not put on that layer, so its height field
    // cannot answer in the capsule's place.
    ASSERT_TRUE(raycast->Raycast(trunk - Vector3f(5, 0, 0), Vector3f(1, 0, 0), 10.0f, 1u << 5, hit));
    EXPECT_EQ(hit.colliderInstanceID, collider->GetInstanceID());
    // The ray meets the side of the trunk one radius before its centre, and the scaled radius is
    // 1.
    EXPECT_NEAR(hit.point.x, trunk.x - 1.0f, 1e-3f);

    // A moved terrain takes its trees along.
    static_cast<Transform*>(owner->GetTransform())->SetPosition(corner + Vector3f(0, 0, 40));
    ASSERT_EQ(collider->GetTreeShapes().size(), 3u);
    {
        physicskit::KitBounds box;
        // The handle is read again after the move instead of being kept from before, so the check
        // holds even if the capsules were rebuilt.
        ASSERT_TRUE(scene->GetShapeWorldBounds(collider->GetTreeShapes()[0], box));
        EXPECT_NEAR((box.min.z + box.max.z) * 0.5f, expected[0].center.z + 40.0f, 1e-3f);
    }
    // The same count as before the move, so no capsule was left behind at the old place.
    EXPECT_EQ(scene->GetShapeCount(), before + 4);
    static_cast<Transform*>(owner->GetTransform())->SetPosition(corner);

    // 2 (trees changed) keeps them; 256 releases every shape.
    collider->OnTerrainChanged(kTerrainTreeInstances);
    EXPECT_EQ(collider->GetTreeShapes().size(), 3u);
    collider->OnTerrainChanged(kTerrainWillBeDestroyed);
    EXPECT_TRUE(collider->GetTreeShapes().empty());
    EXPECT_EQ(scene->GetShapeCount(), before);

    // With room for one capsule only, none stays and the height field keeps its shape.
    scene->SetActorLimit(scene->GetActorCount() + 2);
    collider->Create();
    EXPECT_TRUE(collider->HasShape());
    EXPECT_TRUE(collider->GetTreeShapes().empty());
    // The message appears once for the whole terrain and is not repeated for each tree that found
    // no room.
    EXPECT_EQ(CountOf(TestConsoleText(), "Could not create tree colliders. Maybe there are more Trees then the physics kit "
                                         "can handle?"),
              1u)
        << TestConsoleText();
    // Just the height field remains; the capsule that did fit was taken out again.
    EXPECT_EQ(scene->GetShapeCount(), before + 1);
    // A limit of 0 means none: the three capsules are created again further down.
    scene->SetActorLimit(0);

    // Without tree colliders only the height field stands; a collider removed while it has
    // trees takes them along.
    collider->SetCreateTreeColliders(false);
    // The setting is followed by Create, which rebuilds the shapes according to it.
    collider->Create();
    EXPECT_TRUE(collider->GetTreeShapes().empty());
    collider->SetCreateTreeColliders(true);
    collider->Create();
    EXPECT_EQ(collider->GetTreeShapes().size(), 3u);
    // Only the component is destroyed and its game object stays, so the shapes have to be released
    // by the collider itself.
    DestroyObjectImmediately(collider);
    EXPECT_EQ(scene->GetShapeCount(), before) << "the height field's shape and the trees' capsules";
}

namespace TerrainDataTests
{
// The module's own height fields, counted.
class CountingPhysics : public PhysicsModule
{
public:
    // Counts the call and leaves the work to the real module, so the fields behave as they
    // normally would.
    PhysicsHeightField* CreateHeightField(const PhysicsHeightFieldDesc& desc) override
    {
        ++created;
        return PhysicsModule::CreateHeightField(desc);
    }
    // A release of null is passed on but not counted, which keeps the number comparable with that
    // of the fields created.
    void ReleaseHeightField(PhysicsHeightField* field) override
    {
        released += field != nullptr ? 1 : 0;
        PhysicsModule::ReleaseHeightField(field);
    }
    int created = 0;
    int released = 0;
};
} // namespace TerrainDataTests

TEST_F(TerrainTest, TheHeightmapMakesAndReleasesItsHeightFieldThroughThePhysicsModule)
{
    IPhysics* installed = GetPhysicsInterface();
    ASSERT_NE(installed, nullptr);
    CountingPhysics counting;
    // Installed before the terrain is made, so that any field made for it is counted.
    SetPhysicsInterface(&counting);
    TerrainData* data = NewHills(0, Vector3f(1, 10, 1));
    Heightmap& map = data->GetHeightmap();
    ASSERT_NE(map.GetHeightField(), nullptr);
    // The field is made on request and then kept; the second request must return it without
    // raising the count.
    ASSERT_NE(map.GetHeightField(), nullptr) << "made once";
    EXPECT_EQ(counting.created, 1);
    const auto* field = static_cast<PhysicsHeightField*>(map.GetHeightField());
    // The field's rows run along the heightmap's x, which is why the sample at (3, 4) is read from
    // the kit with the same indices further down.
    EXPECT_EQ(field->kit->GetRows(), map.GetWidth());
    // Updating reloads the same field with the new heights.
    map.SetSample(3, 4, 777);
    // SetSample changes the heightmap alone. The physics copy follows with this call, keeping its
    // address so that shapes built on it stay valid.
    map.CreateOrUpdateHeightField();
    EXPECT_EQ(map.GetHeightField(), field) << "reloaded in place";
    EXPECT_EQ(counting.created, 1);
    EXPECT_EQ(counting.released, 0);
    EXPECT_EQ(field->kit->GetHeight(3, 4), 777);
    map.ReleaseHeightField();
    EXPECT_EQ(counting.released, 1);
    // After a release the next request makes a new field, the second one counted.
    EXPECT_EQ(map.GetHeightField() != nullptr, true);
    // The asset's destruction has to release that second field. It comes before the installed
    // module is put back, so the release still reaches the counting one.
    DestroyObjectNoChecks(data);
    // The asset was the last object made, so its id is the last entry.
    m_Made.pop_back();
    EXPECT_EQ(counting.released, counting.created);
    // The counting module lives on this test's stack, so the pointer to it must be gone before the
    // test returns.
    SetPhysicsInterface(installed);
}

// Rebuilding the physics reloads the one height field, and the colliders' new shapes stand on
// the new heights.
TEST_F(TerrainTest, RebuiltCollidersStandOnTheReloadedHeights)
{
    TerrainData* data = NewHills(0, Vector3f(1, 10, 1));
    Movra::GameObject* owner = NewGameObject("Terrain");
    TerrainCollider* collider = AddCollider(*owner);
    collider->SetTerrainData(data->GetInstanceID());
    ASSERT_TRUE(collider->HasShape());
    Heightmap& map = data->GetHeightmap();
    // Kept to show that the rebuild reloads the field and does not replace it.
    void* field = map.GetHeightField();
    ASSERT_NE(field, nullptr);
    // One height everywhere, different from the hills, so a shape still standing on the old
    // samples would give another hit.
    for (int x = 0; x < map.GetWidth(); ++x)
        for (int y = 0; y < map.GetHeightCount(); ++y)
            map.SetSample(x, y, 16383);
    map.RebuildPhysics();
    EXPECT_EQ(map.GetHeightField(), field);
    IRaycast* raycast = GetRaycastInterface();
    ASSERT_NE(raycast, nullptr);
    RaycastHit hit;
    const Vector3f size = map.GetSize();
    ASSERT_TRUE(raycast->Raycast(Vector3f(size.x * 0.4f, 100.0f, size.z * 0.6f), Vector3f(0, -1, 0), 1000.0f, ~0u, hit));
    EXPECT_NEAR(hit.point.y, map.GetInterpolatedHeight(0.4f, 0.6f), 2e-3f);
    // 16383 is half of 32766, so the flat terrain stands at 10 * 0.5 = 5. The owner was left
    // unmoved, so no offset is added.
    EXPECT_NEAR(hit.point.y, 10.0f * 16383.0f / 32766.0f, 2e-3f);
}

TEST_F(TerrainTest, DestroyingTheDataReleasesTheCollider)
{
    TerrainData* data = NewHills(0, Vector3f(1, 10, 1));
    Movra::GameObject* owner = NewGameObject("Terrain");
    TerrainCollider* collider = AddCollider(*owner);
    collider->SetTerrainData(data->GetInstanceID());
    ASSERT_TRUE(collider->HasShape());
    // The owner joins as a user, so the notifications below also go to an object other than the
    // collider.
    data->AddUser(owner);
    // 8 and 2 leave the shape; 256, sent by the destructor, releases it.
    data->NotifyUsers(kTerrainFlushEverything);
    data->NotifyUsers(kTerrainTreeInstances);
    EXPECT_TRUE(collider->HasShape());
    DestroyObjectNoChecks(data);
    // The collider itself lives on with its game object; what it gives up is the shape, whose
    // heights belonged to the destroyed asset.
    EXPECT_FALSE(collider->HasShape());
}

TEST_F(TerrainTest, MaterialIndexGoesIntoTheSamplesAndHighBits)
{
    TerrainData* data = NewHills(0, Vector3f(1, 10, 1));
    auto* material = static_cast<PhysicMaterial*>(ProduceObject(PhysicMaterial::kClassId, 0, 40, kCreateObjectDefault));
    m_Made.push_back(material->GetInstanceID());
    // 130 does not fit into 7 bits: 130 = 1 * 128 + 2, so the low part is 2 and one bit is left
    // over.
    material->SetKitMaterial(130, true);
    data->GetHeightmap().GetDefaultPhysicMaterial() = PPtr<PhysicMaterial>(material);
    EXPECT_EQ(data->GetHeightmap().GetMaterialIndex(), 130);
    std::vector<uint32_t> samples;
    data->GetHeightmap().BuildHeightFieldSamples(samples);
    // A sample has two 7-bit places for the material, from bit 16 and from bit 24, and both get
    // the low part, 2.
    EXPECT_EQ((samples[0] >> 16) & 0x7fu, 2u);
    EXPECT_EQ((samples[0] >> 24) & 0x7fu, 2u);
    EXPECT_EQ((samples[0] >> 23) & 1u, 1u);
    // What the samples cannot hold is taken from the full index: 130 >> 7 = 1.
    EXPECT_EQ(GetTerrainManagerInterface()->GetMaterialIndex(data) >> 7, 1);
    // The material is changed in place and not assigned again; the next build of the samples reads
    // its new index.
    material->SetKitMaterial(5, true);
    data->GetHeightmap().BuildHeightFieldSamples(samples);
    // The mask leaves out bit 23, which is not part of either material place. An index of 5 fits
    // whole, giving 05 in both bytes.
    EXPECT_EQ(samples[7] & 0xff7f0000u, 0x05050000u);
}

TEST_F(TerrainTest, HostDefaultsSettersAndSampleHeight)
{
    TerrainData* data = NewHills(1, Vector3f(2, 30, 2));
    Movra::GameObject* owner = NewGameObject("Terrain");
    static_cast<Transform*>(owner->GetTransform())->SetPosition(Vector3f(4.0f, 7.0f, -6.0f));
    TerrainRenderHost host(owner);
    EXPECT_EQ(host.treeDistance, 5000.0f);
    EXPECT_EQ(host.treeBillboardDistance, 50.0f);
    EXPECT_EQ(host.heightmapPixelError, 5.0f);
    EXPECT_EQ(host.basemapDistance, 1000.0f);
    EXPECT_EQ(host.lightmapIndex, -1);
    EXPECT_EQ(host.lightmapSize, 1024);
    EXPECT_EQ(host.editorRenderFlags, 7);
    // A density above one is brought down to 1.
    host.SetDetailObjectDensity(1.5f);
    EXPECT_EQ(host.detailObjectDensity, 1.0f);
    // A size of 7 is not taken over, and the lightmap size stays at 1024.
    host.SetLightmapSize(7);
    EXPECT_EQ(host.lightmapSize, 1024);
    host.terrainData = data->GetInstanceID();
    // The terrain's own corner answers the first sample, without the terrain's y.
    EXPECT_FLOAT_EQ(host.SampleHeight(Vector3f(4.0f, 0.0f, -6.0f)), data->GetHeightmap().GetHeight(0, 0));
    // The samples of this terrain are 2 apart, so an offset of 32 from the corner is sample 32 / 2
    // = 16 on each axis.
    EXPECT_FLOAT_EQ(host.SampleHeight(Vector3f(4.0f + 32.0f, 0.0f, -6.0f + 32.0f)),
                    data->GetHeightmap().GetHeight(16, 16));
    float height = 0.0f;
    ITerrainManager* manager = GetTerrainManagerInterface();
    EXPECT_TRUE(manager->GetInterpolatedHeight(data, Vector3f(4, 7, -6), Vector3f(4, 0, -6), height));
    // Unlike SampleHeight, the manager adds the terrain's own y, here 7.
    EXPECT_FLOAT_EQ(height, 7.0f + data->GetHeightmap().GetHeight(0, 0));
    // x = 3 lies one unit outside the corner at x = 4, and a place off the terrain gives false
    // instead of a height from the edge.
    EXPECT_FALSE(manager->GetInterpolatedHeight(data, Vector3f(4, 7, -6), Vector3f(3, 0, -6), height));
    // The first argument may be an object of another class; a game object is turned down although
    // the place lies over the terrain.
    EXPECT_FALSE(manager->GetInterpolatedHeight(owner, Vector3f(4, 7, -6), Vector3f(5, 0, -5), height));
    host.OnEnable();
    // Enabling enters the host's game object among the data's users and disabling takes it out, so
    // change notices reach it just in between.
    EXPECT_TRUE(data->HasUser(owner));
    host.OnDisable();
    EXPECT_FALSE(data->HasUser(owner));
}

TEST_F(TerrainTest, ManagerKeepsTheActiveTerrain)
{
    TerrainManager* manager = GetTerrainManager();
    ASSERT_NE(manager, nullptr);
    TerrainRenderHost first(nullptr);
    TerrainRenderHost second(nullptr);
    manager->RegisterTerrain(&first);
    manager->RegisterTerrain(&second);
    // Registering a terrain again adds no second entry; the list keeps two.
    manager->RegisterTerrain(&second);
    EXPECT_EQ(manager->GetActiveTerrain(), &second);
    EXPECT_EQ(manager->GetActiveTerrains().size(), 2u);
    manager->UnregisterTerrain(&second);
    // Removing the active terrain does not promote another one: none is active, though the first
    // is still registered.
    EXPECT_EQ(manager->GetActiveTerrain(), nullptr);
    EXPECT_EQ(manager->GetActiveTerrains(), std::vector<TerrainRenderHost*>{&first});
    // Registering a terrain that is already in the list makes it the active one.
    manager->RegisterTerrain(&first);
    EXPECT_EQ(manager->GetActiveTerrain(), &first);
    // The manager keeps plain pointers and outlives the test, so a host on the stack has to leave
    // the list before it goes out of scope.
    manager->UnregisterTerrain(&first);
}

TEST_F(TerrainTest, ANeighbourOnALayerTheCameraLeavesOutIsNotLinked)
{
    TerrainManager* manager = GetTerrainManager();
    ASSERT_NE(manager, nullptr);
    TerrainData* data = NewHills(2, Vector3f(1, 20, 1));
    Movra::GameObject* westObject = NewGameObject("West");
    Movra::GameObject* eastObject = NewGameObject("East");
    // The west terrain keeps its layer, so a mask without layer 8 leaves out the east one alone.
    eastObject->SetLayer(8);
    TerrainRenderHost west(westObject);
    TerrainRenderHost east(eastObject);
    west.terrainData = east.terrainData = data->GetInstanceID();
    west.editorRenderFlags = east.editorRenderFlags = 1;
    // The links are set from both sides: the third argument is the neighbour on the right and the
    // first the one on the left.
    west.SetNeighbors(nullptr, nullptr, &east, nullptr);
    east.SetNeighbors(&west, nullptr, nullptr, nullptr);
    manager->RegisterTerrain(&west);
    manager->RegisterTerrain(&east);
    TerrainCameraView view;
    // The first cull, with all layers in the mask, makes a renderer for both terrains and links
    // them. The second cull needs that state to start from.
    manager->CullTerrainsForCamera(nullptr, 11, view, ~0u, 1);
    ASSERT_NE(west.GetPatchRenderer(11), nullptr);
    EXPECT_EQ(west.GetPatchRenderer(11)->GetNeighbour(TerrainPatchRenderer::kRight), east.GetPatchRenderer(11));

    // The east terrain's set outlives a mask that leaves out its layer: it is not linked.
    manager->CullTerrainsForCamera(nullptr, 11, view, ~(1u << 8), 2);
    ASSERT_NE(east.GetPatchRenderer(11), nullptr);
    // The lookup by mask turns the east terrain down although its renderer still exists, and a
    // mask with its layer finds that same renderer again.
    EXPECT_EQ(east.GetPatchRendererForCurrentCamera(11, ~(1u << 8)), nullptr);
    EXPECT_EQ(east.GetPatchRendererForCurrentCamera(11, 1u << 8), east.GetPatchRenderer(11));
    ASSERT_NE(west.GetPatchRenderer(11), nullptr);
    // The link made by the first cull must be cleared; simply not setting it again would leave the
    // west terrain fitting its edge to a neighbour that is not drawn.
    EXPECT_EQ(west.GetPatchRenderer(11)->GetNeighbour(TerrainPatchRenderer::kRight), nullptr);
    manager->UnregisterTerrain(&east);
    manager->UnregisterTerrain(&west);
}

TEST_F(TerrainTest, RendererSetsPerCameraAndTheirCollection)
{
    TerrainData* data = NewHills(2, Vector3f(1, 20, 1));
    Movra::GameObject* owner = NewGameObject("Terrain");
    TerrainRenderHost host(owner);
    host.terrainData = data->GetInstanceID();
    // A camera whose mask leaves out the terrain's layer gets no set.
    EXPECT_EQ(host.GetRenderersForCamera(11, 0u, 1), nullptr);
    // Each camera id gets a set of its own, so two cameras can look at one terrain with different
    // renderers.
    ASSERT_NE(host.GetRenderersForCamera(11, ~0u, 1), nullptr);
    ASSERT_NE(host.GetRenderersForCamera(12, ~0u, 1), nullptr);
    EXPECT_EQ(host.GetRendererSets().size(), 2u);
    EXPECT_NE(host.GetPatchRenderer(11), host.GetPatchRenderer(12));
    // The cameras here are not live objects: their sets go at the next collection, as a
    // destroyed camera's would.
    host.CollectUnusedRenderers(2);
    EXPECT_TRUE(host.GetRendererSets().empty());
    // Flag 8 drops every set at once; the others wait for the next cull.
    host.GetRenderersForCamera(11, ~0u, 1);
    // The full flush takes the height change along with it: once the sets are gone there is
    // nothing to update, so no flag stays pending.
    host.OnTerrainChanged(kTerrainFlushEverything | kTerrainHeightmap);
    EXPECT_TRUE(host.GetRendererSets().empty());
    EXPECT_EQ(host.pendingChangeFlags, 0);
    host.OnTerrainChanged(kTerrainHeightmap | kTerrainRemoveDirtyDetailsImmediately);
    // Pending changes collect as bits, 1 for the heightmap and 16 for the details, which makes 17.
    EXPECT_EQ(host.pendingChangeFlags, 17);
    host.ApplyPendingChanges();
    EXPECT_EQ(host.pendingChangeFlags, 0);
}
