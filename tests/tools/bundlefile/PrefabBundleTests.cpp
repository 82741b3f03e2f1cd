// The bundle of one prefab file: its objects copied as stored, the bundle object at path 1
// naming the root, so that the engine loads the tree back by the asset's name; files that
// are no prefab files are refused with the reason.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "base/Logging.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Player/EngineInitialization.h"
#include "Runtime/Player/Web/AssetBundle.h"
#include "Runtime/Scene/AddComponent.h"
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/Scene/Transform.h"
#include "Runtime/Serialize/BinaryTransfer.h"
#include "Runtime/Serialize/CacheReaderBase.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/SerializedFileWriter.h"
#include "tools/bundlefile/PrefabBundle.h"
#include "tests/TestTempDir.h"

namespace
{
int QuietConsole(int, const char*, va_list) { return 0; }

class PrefabBundleEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        SetConsoleOutputHook(QuietConsole);
        RegisterAssetBundleModule();
        InitializeEngine();
        CreatePersistentManager();
        SetConsoleOutputHook(nullptr);
    }
};
::testing::Environment* const g_PrefabBundleEnvironment =
    ::testing::AddGlobalTestEnvironment(new PrefabBundleEnvironment);

// Writes objects into one file at the given path identifiers, references between them local.
class PrefabFileManager : public IPersistentManager
{
public:
    std::map<int32_t, int32_t> pathIds;
    Object* ReadObject(int32_t) override { return nullptr; }
    Object* LoadObjectFromAnyThread(int32_t) override { return nullptr; }
    bool IsObjectAvailable(int32_t) override { return false; }
    void UnloadObject(int32_t, bool) override {}
    bool InstanceIdToLocalIdentifier(int32_t instanceID, int32_t& fileID, int32_t& pathID) override
    {
        fileID = 0;
        auto found = pathIds.find(instanceID);
        pathID = found != pathIds.end() ? found->second : 0;
        return found != pathIds.end();
    }
    int32_t LocalIdentifierToInstanceId(int32_t, int32_t) override { return 0; }
    void ReserveLowInstanceIds() override {}
    void CollectGlobalManagers(const char*, std::vector<std::pair<int32_t, int32_t>>&) override {}
};

std::vector<uint8_t> Stored(Object& object)
{
    MemoryStreamBytes bytes;
    MemoryCacheWriter sink(bytes);
    BinaryWriteTransfer transfer(kTransferNeedsInstanceIdRemapping);
    transfer.GetWriter().InitWrite(sink);
    object.VirtualWrite(transfer);
    transfer.GetWriter().Finish();
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

class PrefabBundleTest : public ::testing::Test
{
protected:
    // A tree "Spark" > "Glow" with their transforms, the root at `rootPath` and the rest after
    // it; `extraAtOne` puts another object at path 1.
    std::string WritePrefabFile(int32_t rootPath, bool extraAtOne = false)
    {
        GameObject* spark = CreateGameObject("Spark", "Transform", nullptr);
        GameObject* glow = CreateGameObject("Glow", "Transform", nullptr);
        Transform* sparkTransform = static_cast<Transform*>(spark->GetTransform());
        Transform* glowTransform = static_cast<Transform*>(glow->GetTransform());
        glowTransform->SetParent(sparkTransform);
        glowTransform->SetLocalPosition(Vector3f(0, 2, 0));
        std::vector<Object*> objects{spark, sparkTransform, glow, glowTransform};
        PrefabFileManager manager;
        for (size_t i = 0; i < objects.size(); ++i)
            manager.pathIds[objects[i]->GetInstanceID()] = rootPath + static_cast<int32_t>(i);
        IPersistentManager* previous = GetPersistentManagerPtr();
        SetPersistentManager(&manager);
        SerializedFileWriter writer;
        for (Object* object : objects)
            writer.AddObject(manager.pathIds[object->GetInstanceID()], object->GetClassIdOfInstance(), Stored(*object));
        if (extraAtOne)
            writer.AddObject(1, glowTransform->GetClassIdOfInstance(), Stored(*glowTransform));
        SetPersistentManager(previous);
        DestroyObjectImmediately(spark); // its child with it
        const std::string path = (m_Folder.Path() / "Spark.prefab").string();
        EXPECT_TRUE(writer.WriteToFile(path));
        return path;
    }

    TestTempDir m_Folder{"movra-prefab-bundle"};
};
} // namespace

TEST_F(PrefabBundleTest, TheRootLoadsBackWithItsTreeByTheAssetName)
{
    const std::string file = WritePrefabFile(2);
    PrefabBundleOptions options;
    options.mainFileName = "CAB-spark";
    options.assetName = "Spark";
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(BuildPrefabBundle(file, options, bytes, error)) << error;
    AssetBundle* bundle = AssetBundleImpl::CreateFromMemoryImmediate(bytes.data(), bytes.size(), true);
    ASSERT_NE(bundle, nullptr);
    EXPECT_TRUE(AssetBundleImpl::Contains(*bundle, "spark"));
    EXPECT_TRUE(AssetBundleImpl::Contains(*bundle, "SPARK"));
    EXPECT_EQ(bundle->m_PreloadTable.size(), 4u);
    EXPECT_EQ(bundle->m_MainAsset.preloadSize, 4);
    Object* loaded = AssetBundleImpl::Load(*bundle, "spark", GameObject::kClassId);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetInstanceID(), bundle->m_MainAsset.asset.GetInstanceID());
    GameObject* root = static_cast<GameObject*>(loaded);
    EXPECT_STREQ(root->GetName(), "Spark");
    EXPECT_TRUE(root->IsPersistent()) << "an asset, not a scene object";
    Transform* transform = static_cast<Transform*>(root->GetTransform());
    ASSERT_NE(transform, nullptr);
    ASSERT_EQ(transform->GetChildCount(), 1);
    GameObject* child = transform->GetChild(0)->GetGameObject();
    ASSERT_NE(child, nullptr);
    EXPECT_STREQ(child->GetName(), "Glow");
    EXPECT_FLOAT_EQ(transform->GetChild(0)->GetLocalPosition().y, 2.0f);
    AssetBundleImpl::Unload(bundle, true);
}

TEST_F(PrefabBundleTest, FilesThatAreNoPrefabFilesAreRefused)
{
    std::vector<uint8_t> bytes;
    std::string error;
    PrefabBundleOptions options;

    EXPECT_FALSE(BuildPrefabBundle(WritePrefabFile(3), options, bytes, error));
    EXPECT_NE(error.find("path 2 holds no game object"), std::string::npos) << error;

    EXPECT_FALSE(BuildPrefabBundle(WritePrefabFile(2, true), options, bytes, error));
    EXPECT_NE(error.find("its path 1 is taken"), std::string::npos) << error;

    const std::string cut = (m_Folder.Path() / "cut.prefab").string();
    std::ofstream(cut, std::ios::binary) << "not a serialized file";
    EXPECT_FALSE(BuildPrefabBundle(cut, options, bytes, error));
    EXPECT_NE(error.find("is not a readable serialized file"), std::string::npos) << error;
    // A good prefab file cut short.
    const std::string whole = WritePrefabFile(2);
    std::filesystem::resize_file(whole, std::filesystem::file_size(whole) / 2);
    EXPECT_FALSE(BuildPrefabBundle(whole, options, bytes, error));
    EXPECT_NE(error.find("runs past the end"), std::string::npos) << error;
    EXPECT_FALSE(BuildPrefabBundle((m_Folder.Path() / "missing.prefab").string(), options, bytes, error));
    EXPECT_NE(error.find("is not a readable serialized file"), std::string::npos) << error;

    options.assetName.clear();
    EXPECT_FALSE(BuildPrefabBundle(WritePrefabFile(2), options, bytes, error));
    EXPECT_EQ(error, "the prefab needs an asset name");
}

TEST_F(PrefabBundleTest, ALoneAssetAtPath2IsBundledWhenAsked)
{
    // A file whose path 2 holds a transform alone: refused as a prefab, bundled as an asset.
    GameObject* holder = CreateGameObject("Holder", "Transform", nullptr);
    Transform* transform = static_cast<Transform*>(holder->GetTransform());
    transform->SetLocalPosition(Vector3f(0, 3, 0));
    SerializedFileWriter writer;
    writer.AddObject(2, transform->GetClassIdOfInstance(), Stored(*transform));
    DestroyObjectImmediately(holder);
    const std::string file = (m_Folder.Path() / "lone.asset").string();
    ASSERT_TRUE(writer.WriteToFile(file));

    PrefabBundleOptions options;
    options.assetName = "lone";
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_FALSE(BuildPrefabBundle(file, options, bytes, error));
    EXPECT_NE(error.find("path 2 holds no game object"), std::string::npos) << error;
    options.anyMainObject = true;
    ASSERT_TRUE(BuildPrefabBundle(file, options, bytes, error)) << error;
    AssetBundle* bundle = AssetBundleImpl::CreateFromMemoryImmediate(bytes.data(), bytes.size(), true);
    ASSERT_NE(bundle, nullptr);
    Object* loaded = AssetBundleImpl::Load(*bundle, "lone", Transform::kClassId);
    ASSERT_NE(loaded, nullptr);
    EXPECT_FLOAT_EQ(static_cast<Transform*>(loaded)->GetLocalPosition().y, 3.0f);
    AssetBundleImpl::Unload(bundle, true);

    EXPECT_FALSE(BuildPrefabBundle(WritePrefabFile(3), options, bytes, error));
    EXPECT_NE(error.find("holds nothing at path 2"), std::string::npos) << error;
}

namespace
{
// A script asset's stored form: name, execution order, layout hash, class, namespace, assembly,
// the editor flag (texts as a length, the bytes and padding to four).
std::vector<uint8_t> StoredScript(const std::string& className, uint32_t hash)
{
    std::vector<uint8_t> out;
    auto word = [&out](uint32_t value)
    {
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<uint8_t>(value >> (8 * i)));
    };
    auto text = [&](const std::string& value)
    {
        word(static_cast<uint32_t>(value.size()));
        out.insert(out.end(), value.begin(), value.end());
        while (out.size() % 4 != 0)
            out.push_back(0);
    };
    text(className + "Script");
    word(0);
    word(hash);
    text(className);
    text("Demo");
    text("Game.dll");
    out.push_back(0);
    return out;
}

// The root game object alone at path 2, then script assets at 3, 4, ...
std::string WriteFileWithScripts(const std::filesystem::path& folder, const std::vector<std::vector<uint8_t>>& scripts)
{
    GameObject* root = CreateGameObject("Spark", "Transform", nullptr);
    Transform* transform = static_cast<Transform*>(root->GetTransform());
    PrefabFileManager manager;
    manager.pathIds[root->GetInstanceID()] = 2;
    manager.pathIds[transform->GetInstanceID()] = 3;
    IPersistentManager* previous = GetPersistentManagerPtr();
    SetPersistentManager(&manager);
    SerializedFileWriter writer;
    writer.AddObject(2, root->GetClassIdOfInstance(), Stored(*root));
    writer.AddObject(3, transform->GetClassIdOfInstance(), Stored(*transform));
    SetPersistentManager(previous);
    DestroyObjectImmediately(root);
    int32_t path = 4;
    for (const std::vector<uint8_t>& script : scripts)
        writer.AddObject(path++, 115, script);
    const std::string file = (folder / "scripted.prefab").string();
    EXPECT_TRUE(writer.WriteToFile(file));
    return file;
}

uint32_t g_LoadedHash = 0;
bool LoadedDemoScript(const std::string& className, const std::string&, const std::string&, uint32_t& hash,
                      std::string& fullName)
{
    hash = g_LoadedHash;
    fullName = "Demo." + className;
    return true;
}
} // namespace

// The bundle records each script class of the prefab's file once with its layout hash, so that
// a loader whose script of that class has another layout refuses the bundle; a script asset
// cut short refuses the prefab.
TEST_F(PrefabBundleTest, ScriptAssetsOfTheFileBecomeCompatibilityRecords)
{
    const std::string file = WriteFileWithScripts(
        m_Folder.Path(),
        {StoredScript("DemoPrefab", 0x1234abcd), StoredScript("DemoLabel", 7), StoredScript("DemoPrefab", 0x1234abcd)});
    PrefabBundleOptions options;
    options.assetName = "scripted";
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(BuildPrefabBundle(file, options, bytes, error)) << error;
    AssetBundle* bundle = AssetBundleImpl::CreateFromMemoryImmediate(bytes.data(), bytes.size(), true);
    ASSERT_NE(bundle, nullptr);
    ASSERT_EQ(bundle->m_ScriptCompatibility.size(), 2u);
    EXPECT_EQ(bundle->m_ScriptCompatibility[0].className, "DemoPrefab");
    EXPECT_EQ(bundle->m_ScriptCompatibility[0].nameSpace, "Demo");
    EXPECT_EQ(bundle->m_ScriptCompatibility[0].assemblyName, "Game.dll");
    EXPECT_EQ(bundle->m_ScriptCompatibility[0].hash, 0x1234abcdu);
    EXPECT_EQ(bundle->m_ScriptCompatibility[1].className, "DemoLabel");
    EXPECT_EQ(bundle->m_ScriptCompatibility[1].hash, 7u);
    AssetBundleImpl::Unload(bundle, true);

    // Another layout of a loaded script: the loader refuses the bundle.
    SetAssetBundleScriptLookup(&LoadedDemoScript);
    g_LoadedHash = 99;
    SetConsoleOutputHook(QuietConsole);
    EXPECT_EQ(AssetBundleImpl::CreateFromMemoryImmediate(bytes.data(), bytes.size(), true), nullptr);
    SetConsoleOutputHook(nullptr);
    SetAssetBundleScriptLookup(nullptr);

    std::vector<uint8_t> cut = StoredScript("DemoPrefab", 1);
    cut.resize(cut.size() - 12);
    EXPECT_FALSE(BuildPrefabBundle(WriteFileWithScripts(m_Folder.Path(), {cut}), options, bytes, error));
    EXPECT_NE(error.find("the script asset at path 4 is cut short"), std::string::npos) << error;
}
