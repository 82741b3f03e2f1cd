/*
 * Checks the scripting manager that the test environment builds before the first test: its opened
 * images, class lookup, the mapping between native class IDs and managed classes, its stored form
 * and its script cache. The tests share that one manager through Manager(), so a test that changes
 * its scripts, names or cache entries has to put them back. Expected values follow from the
 * managed classes and the four assembly names set up in the test support code. Messages from
 * start-up are read with StartupSaid, while the fixture's console holds text written during the
 * running test.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Serialize/BinaryTransfer.h"
#include "Runtime/Serialize/CacheReaderBase.h"
#include "Runtime/Serialize/TypeTree.h"
#include "tests/Runtime/Scripting/ScriptingTestSupport.h"

using namespace ScriptingTests;

namespace
{
class ScriptingManagerTest : public ScriptingTest
{
protected:
    CommonScriptingClasses& Common() { return Manager()->GetCommonClasses(); }
    ScriptingClassPtr Find(const char* nameSpace, const char* name) { return ScriptApi::FindClass("", nameSpace, name); }
};

// Depth-first search that tests the node itself before its children and returns the first match,
// or null. The result points into the given tree, so the tree must outlive it.
const TypeTreeNode* FindNode(const TypeTreeNode& node, const std::string& name)
{
    if (node.m_Name == name)
        return &node;
    for (const TypeTreeNode& child : node.m_Children)
        if (const TypeTreeNode* found = FindNode(child, name))
            return found;
    return nullptr;
}

bool StartupSaid(const std::string& text) { return StartupOutput().find(text) != std::string::npos; }

// Release just sets a flag and frees nothing, so a test can keep the record on its stack and still
// inspect it after the manager has let go of it.
struct CountedRecord : ScriptCacheRecord
{
    int count = 1;
    bool released = false;
    int GetRefCount() const override { return count; }
    void Release() override { released = true; }
};
} // namespace

TEST_F(ScriptingManagerTest, StartUpOpensTheAssembliesAndResolvesTheCommonClasses)
{
    ASSERT_EQ(GetScriptingManager(), Manager());
    EXPECT_EQ(GetMovraManager(), Manager());
    EXPECT_EQ(CatcherRegistrations(), 1);

    // The four slots line up with the assembly names {engine, "", "Missing.dll", test image}. A
    // name that yields no image keeps a null slot, so slots 1 and 2 are null and the test image
    // stays at index 3.
    const std::vector<ScriptingImagePtr>& images = Manager()->GetImages();
    ASSERT_EQ(images.size(), 4u);
    ASSERT_NE(images[0], nullptr);
    EXPECT_EQ(images[0]->name, "MovraEngine.dll");
    EXPECT_EQ(images[1], nullptr);
    EXPECT_EQ(images[2], nullptr);
    EXPECT_EQ(Manager()->GetEngineImage(), images[0]);

    EXPECT_NE(Common().engineObject, nullptr);
    EXPECT_NE(Common().movraBehaviour, nullptr);
    EXPECT_NE(Common().scriptableObject, nullptr);
    EXPECT_TRUE(Common().extractStringFromExceptionInternal);
    EXPECT_TRUE(Common().postprocessStacktrace);
    EXPECT_EQ(Common().systemString, tressel::ClassOf<tressel::String>());
    ASSERT_NE(Common().floatSingleArray, nullptr);
    EXPECT_EQ(Common().floatSingleArray->elementClass, Common().floatSingle);

    // Required entries that this engine image lacks are reported; optional ones are not.
    EXPECT_TRUE(StartupSaid("Unable to find type [MovraEngine.dll]MovraEngine.Vector2")) << StartupOutput();
    EXPECT_TRUE(StartupSaid("Unable to find type [MovraEngine.dll]MovraEngine.SocialPlatforms.GameCenter.GcScoreData"));
    EXPECT_TRUE(StartupSaid("Unable to find method InvokeTextureRebuilt_Internal in [MovraEngine.dll]MovraEngine.Font"));
    EXPECT_TRUE(StartupSaid("Managed Class SerializePrivateVariables couldn't be found! This might lead to random "
                            "crashes later on!"));
    EXPECT_FALSE(StartupSaid("RaycastHit"));
    EXPECT_FALSE(StartupSaid("FormerlySerializedAsAttribute"));
    EXPECT_FALSE(StartupSaid("FireBannerWasClicked"));
    EXPECT_FALSE(StartupSaid("System.String"));
}

TEST_F(ScriptingManagerTest, ClassSearchGoesCoreLibraryFirstThenImagesInOrder)
{
    // The image name given does not limit the search: String turns up although the engine image is
    // named, and Scripted, which lives in the test image, turns up under the core library's name.
    EXPECT_EQ(ScriptApi::FindClass("MovraEngine.dll", "System", "String"), tressel::ClassOf<tressel::String>());
    ScriptingClassPtr scripted = ScriptApi::FindClass("mscorlib.dll", "Tests", "Scripted");
    ASSERT_NE(scripted, nullptr);
    EXPECT_STREQ(ScriptApi::ClassName(scripted), "Scripted");
    EXPECT_EQ(ScriptApi::FindClass("", "Tests", "Nothing"), nullptr);

    // The engine-assembly search looks at the engine image only.
    EXPECT_EQ(ScriptApi::FindClassInEngineAssembly("Scripted", "Tests", true), nullptr);
    EXPECT_EQ(Console(), "");
    // The last argument decides whether a miss is silent: the same lookup with true left the
    // console empty, with false it writes the message. The silent call has to come first for the
    // empty-console check to hold.
    EXPECT_EQ(ScriptApi::FindClassInEngineAssembly("Scripted", "Tests", false), nullptr);
    EXPECT_TRUE(ConsoleContains("Managed Class Scripted couldn't be found!"));
    EXPECT_EQ(ScriptApi::FindClassInEngineAssembly("GameObject"), Find("MovraEngine", "GameObject"));
}

TEST_F(ScriptingManagerTest, ClassIDTableMapsNativeClassesToTheirNearestManagedClass)
{
    ScriptingManager& manager = *Manager();
    ScriptingClassPtr engineObject = Common().engineObject;
    ScriptingClassPtr component = Find("MovraEngine", "Component");
    ScriptingClassPtr audioClip = Find("MovraEngine.Audio", "AudioClip");
    ScriptingClassPtr audioMesh = Find("MovraEngine.Audio", "Mesh");
    struct Case
    {
        int classID;
        ScriptingClassPtr klass;
    } cases[] = {
        {1, Find("MovraEngine", "GameObject")},
        {2, component},
        {4, component},   // Transform: nearest base with a managed class
        {114, Common().movraBehaviour},
        {49, Find("MovraEngine", "TextAsset")},
        {116, engineObject}, // a manager: at worst MovraEngine.Object
        {83, audioClip},  // found in the audio namespace
        {43, engineObject}, // "MovraEngine.Mesh" is no engine object and is not replaced
        {0, engineObject},
    };
    // The streamed ID names the failing row, since the loop reports the same source position for
    // each case.
    for (const Case& c : cases)
        EXPECT_EQ(manager.ClassForClassID(c.classID), c.klass) << c.classID;
    // IDs outside the table give null, unlike a known ID without a managed class of its own, which
    // falls back to a base.
    EXPECT_EQ(manager.ClassForClassID(-1), nullptr);
    EXPECT_EQ(manager.ClassForClassID(100000), nullptr);

    // The reverse lookup has to pick one ID where several share a class. IDs 2 and 4 both map to
    // Component, and the answer is 2; IDs 0, 43 and 116 map to Object, and the answer is 0.
    EXPECT_EQ(manager.ClassIDForClass(component), 2);
    EXPECT_EQ(manager.ClassIDForClass(audioClip), 83);
    EXPECT_EQ(manager.ClassIDForClass(engineObject), 0);
    // The audio Mesh is an engine object, yet ID 43 did not take it, because the unsuitable
    // MovraEngine.Mesh is not replaced by a class from the audio namespace. With no ID mapped to
    // it, the result is -1.
    EXPECT_EQ(manager.ClassIDForClass(audioMesh), -1);
    EXPECT_EQ(manager.ClassIDForClass(ScriptApi::FindClass("", "Tests", "Script")), -1);

    // A new wrapper takes the class of the ID or of its nearest base.
    ScriptingObjectPtr wrapper = ScriptApi::NewWrapperForClassID(4);
    ASSERT_NE(wrapper, nullptr);
    EXPECT_EQ(ScriptApi::ObjectClass(wrapper), component);
    EXPECT_EQ(ScriptApi::GetInstanceID(wrapper), 0);
}

TEST_F(ScriptingManagerTest, NativeClassIDForUserAndEngineClasses)
{
    ScriptingManager& manager = *Manager();
    // The base class decides here, not the name: Script and Camera derive from MovraBehaviour and
    // UserAsset from ScriptableObject, and these give 114. Scripted derives from neither and is no
    // engine object, so it gives -1, as null does.
    EXPECT_EQ(manager.NativeClassIDFor(ScriptApi::FindClass("", "Tests", "Script")), 114);
    EXPECT_EQ(manager.NativeClassIDFor(ScriptApi::FindClass("", "Tests", "Camera")), 114);
    EXPECT_EQ(manager.NativeClassIDFor(ScriptApi::FindClass("", "Tests", "UserAsset")), 114);
    EXPECT_EQ(manager.NativeClassIDFor(Common().scriptableObject), 114);
    EXPECT_EQ(manager.NativeClassIDFor(Find("MovraEngine", "GameObject")), 1);
    EXPECT_EQ(manager.NativeClassIDFor(Find("MovraEngine.Audio", "AudioClip")), 83);
    EXPECT_EQ(manager.NativeClassIDFor(Common().engineObject), 0);
    EXPECT_EQ(manager.NativeClassIDFor(ScriptApi::FindClass("", "Tests", "Scripted")), -1);
    EXPECT_EQ(manager.NativeClassIDFor(nullptr), -1);
}

TEST_F(ScriptingManagerTest, StoredFormRoundTripsScriptsAndAssemblyNames)
{
    MovraManager& manager = *Manager();
    // The scripts are held in a std::set, so 12 and -4 come out as -4, 12 whatever order they are
    // given in.
    manager.GetScripts() = {12, -4};
    MemoryStreamBytes bytes;
    {
        MemoryCacheWriter sink(bytes);
        BinaryWriteTransfer transfer(0);
        transfer.GetWriter().InitWrite(sink);
        manager.VirtualWrite(transfer);
        // Finish has to run before the bytes are examined, as it completes the writer's output to
        // the sink.
        transfer.GetWriter().Finish();
    }
    // Count, then (instance ID, 0) per script in ascending order, then the names.
    const int32_t* words = reinterpret_cast<const int32_t*>(bytes.data());
    // The script part takes 4 bytes for the count and 2 * 8 for the pairs, 20 in all. So word 5 is
    // the number of names, word 6 the length of the first name (15 characters) and its text starts
    // at word 7, byte 28.
    ASSERT_GE(bytes.size(), 24u);
    EXPECT_EQ(words[0], 2);
    EXPECT_EQ(words[1], -4);
    EXPECT_EQ(words[2], 0);
    EXPECT_EQ(words[3], 12);
    EXPECT_EQ(words[4], 0);
    EXPECT_EQ(words[5], 4);
    EXPECT_EQ(words[6], 15);
    EXPECT_EQ(std::memcmp(&words[7], "MovraEngine.dll", 15), 0);

    std::vector<std::string> names = manager.GetAssemblyNames();
    // Different contents are put in before reading. The read must replace them: had it added to
    // the set, 99 would still be there in the comparison below.
    manager.GetScripts() = {99};
    manager.GetAssemblyNames().clear();
    {
        MemoryCacheReader source(bytes);
        BinaryReadTransfer transfer(0);
        transfer.GetReader().InitRead(source, 0, bytes.size());
        manager.VirtualRead(transfer);
        EXPECT_FALSE(transfer.GetReader().IsOutOfRange());
        transfer.GetReader().End();
    }
    EXPECT_EQ(manager.GetScripts(), (std::set<int32_t>{-4, 12}));
    EXPECT_EQ(manager.GetAssemblyNames(), names);
    // The manager outlives this test, so the made-up script IDs are taken out again.
    manager.GetScripts().clear();
}

TEST_F(ScriptingManagerTest, TypeTreeDescribesTheScriptSetAndTheAssemblyNames)
{
    TypeTreeNode root;
    TypeTreeBuildTransfer transfer(0, root, Manager(), sizeof(MovraManager));
    Manager()->VirtualBuildTypeTree(transfer);
    const TypeTreeNode* base = FindNode(root, "Base");
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(base->m_Type, "MovraManager");
    EXPECT_EQ(base->m_Version, 2);
    // Each further search starts from the node just found, so a node with the same name elsewhere
    // in the tree, such as another container's "data", cannot match by accident.
    const TypeTreeNode* scripts = FindNode(*base, "m_Scripts");
    ASSERT_NE(scripts, nullptr);
    EXPECT_EQ(scripts->m_Type, "set");
    const TypeTreeNode* data = FindNode(*scripts, "data");
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->m_Type, "PPtr<MovraScript>");
    // These two fields are the pair of words that the stored form holds for a script.
    EXPECT_NE(FindNode(*data, "m_FileID"), nullptr);
    EXPECT_NE(FindNode(*data, "m_PathID"), nullptr);
    const TypeTreeNode* names = FindNode(*base, "m_AssemblyNames");
    ASSERT_NE(names, nullptr);
    EXPECT_EQ(names->m_Type, "vector");
}

TEST_F(ScriptingManagerTest, ScriptCacheMapKeepsLiveRecordsAndReleasesOnlyUnshared)
{
    ScriptingManager& manager = *Manager();
    CountedRecord first, second;
    manager.InsertScriptCache(77, &first);
    // A second insert under a key in use changes nothing: the lookup still gives the first record.
    manager.InsertScriptCache(77, &second);
    EXPECT_EQ(manager.FindScriptCache(77), &first);
    EXPECT_EQ(manager.FindScriptCache(78), nullptr);

    // A count of 2 stands for another user of the record, so the release leaves the entry in
    // place. At 1 the manager is the last holder, and the entry is removed and the record
    // released. This also keeps the shared manager from holding the address of a local variable
    // after the test.
    first.count = 2;
    manager.ReleaseScriptCache(77);
    EXPECT_EQ(manager.FindScriptCache(77), &first);
    EXPECT_FALSE(first.released);
    first.count = 1;
    manager.ReleaseScriptCache(77);
    EXPECT_EQ(manager.FindScriptCache(77), nullptr);
    EXPECT_TRUE(first.released);
}
