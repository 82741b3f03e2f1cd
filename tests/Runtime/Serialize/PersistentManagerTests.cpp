/*
 * Tests the manager that maps file objects to instance IDs, reads them from serialized files and
 * hands objects loaded on another thread to the main thread. The first fixture writes small asset
 * files and covers identifiers, references, damaged files, unloading and path remaps. The threaded
 * fixture adds a fake clock and follows objects from pending, where lookup by ID does not find
 * them, to integrated, where they are registered and woken. The last tests run a real loading
 * thread and check its waits and progress reports.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Concurrency/Thread.h"
#include "Runtime/Serialize/LoadAwakeQueue.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "base/FileUtilities.h"
#include "tests/Runtime/Serialize/SerializeTestSupport.h"

using namespace SerializeTestSupport;
using ObjectTestSupport::CountOccurrences;

namespace
{
class PersistentManagerFilesTest : public PersistentManagerTest
{
protected:
    // Objects 1 to count, each referring to (refFile, refPath) and named "o<path ID>".
    std::string MakeAssetFile(const std::string& name, int count, int32_t refFile = 0, int32_t refPath = 0,
                              std::vector<std::string> externals = {})
    {
        // The object at path ID i also gets the value i, which later tests rely on when they check
        // what was read from disk.
        SerializedFileWriter writer;
        for (int i = 1; i <= count; ++i)
        {
            // This name hides the parameter inside the loop; the call to WriteFile after the loops
            // uses the file's name again.
            std::string name = "o";
            name += std::to_string(i);
            writer.AddObject(i, SerializeTestAsset::kClassId, AssetBytes(name, i, refFile, refPath));
        }
        // The order matters: a file ID of 1 in a reference means the first external, 2 the second,
        // and 0 the file itself.
        for (const std::string& path : externals)
        {
            ExternalFileRef ref;
            ref.path = path;
            writer.externals.push_back(ref);
        }
        return WriteFile(name, writer);
    }
    // The cast is unchecked, so use this just for identifiers whose stored object is a
    // SerializeTestAsset. A null result passes through.
    SerializeTestAsset* Read(int32_t id) { return static_cast<SerializeTestAsset*>(m_Manager->ReadObject(id)); }
};

TEST_F(PersistentManagerFilesTest, InstanceIdsAreStablePerKeyAndPathsIgnoreCase)
{
    const int32_t first = m_Manager->GetInstanceIdForPath("sharedassets0.assets", 1);
    EXPECT_EQ(first, 2);
    EXPECT_EQ(m_Manager->GetInstanceIdForPath("sharedassets0.assets", 1), 2);
    // Identifiers are handed out in steps of two, 2, 4, 6, in the order keys are first asked for.
    // The other spelling still finds file 0, so this is a new path ID in a known file.
    EXPECT_EQ(m_Manager->GetInstanceIdForPath("SharedAssets0.ASSETS", 2), 4);
    EXPECT_EQ(m_Manager->GetInstanceIdForPath("other.assets", 1), 6);
    EXPECT_EQ(m_Manager->FindOrAddPath("SHAREDASSETS0.assets", false), 0);
    EXPECT_EQ(m_Manager->FileIndexToPath(0), "sharedassets0.assets");
    // After the low identifiers are reserved, the next new key gets 10002 instead of 8; the keys
    // made before keep theirs.
    m_Manager->ReserveLowInstanceIds();
    EXPECT_EQ(m_Manager->GetInstanceIdForPath("other.assets", 2), 10002);
    FileObjectKey key;
    ASSERT_TRUE(m_Manager->GetRemapper().Lookup(4, key));
    EXPECT_EQ(key.serializedFileIndex, 0);
    EXPECT_EQ(key.pathID, 2);
}

TEST_F(PersistentManagerFilesTest, ReferencesResolveThroughTheFilesExternals)
{
    const std::string shared = MakeAssetFile("shared.assets", 9);
    // Both objects refer to file 1, path 9: object 9 of shared.assets, the first external. The
    // second external does not exist on disk, which must not disturb the load.
    const std::string main = MakeAssetFile("main.assets", 2, 1, 9, {shared, "missing.assets"});
    SerializeTestAsset* asset = Read(m_Manager->GetInstanceIdForPath(main, 1));
    ASSERT_NE(asset, nullptr);
    EXPECT_STREQ(asset->GetName(), "o1");
    EXPECT_EQ(asset->reference.GetInstanceID(), m_Manager->GetInstanceIdForPath(shared, 9));
    // The test itself reads nothing from shared.assets; following the reference is enough to reach
    // object 9.
    ASSERT_NE(asset->reference.Get(), nullptr);
    EXPECT_STREQ(asset->reference->GetName(), "o9");

    const int index = m_Manager->FindOrAddPath(main, false);
    m_Manager->Lock();
    // Local identifiers mean something only relative to the active file, so it is pushed under the
    // lock and popped again before the lock is released.
    m_Manager->PushActiveFile(index);
    EXPECT_EQ(m_Manager->LocalIdentifierToInstanceId(3, 7), 0); // only two externals
    EXPECT_EQ(m_Manager->LocalIdentifierToInstanceId(0, 0), 0);
    // Path ID 0 is the null reference, so it resolves to 0 even when the file ID names no
    // external.
    EXPECT_EQ(m_Manager->LocalIdentifierToInstanceId(5, 0), 0);
    EXPECT_EQ(m_Manager->LocalIdentifierToInstanceId(0, 7), m_Manager->GetInstanceIdForPath(main, 7));
    // A reference into a file that is not yet an external is appended as the next one.
    const int32_t foreign = m_Manager->GetInstanceIdForPath("elsewhere.assets", 4);
    int32_t fileID = -1;
    int32_t pathID = -1;
    // Two externals exist, so the new one is stored at index 2 and written as file ID 3. The
    // reverse call below must lead back to the same instance ID.
    EXPECT_TRUE(m_Manager->InstanceIdToLocalIdentifier(foreign, fileID, pathID));
    EXPECT_EQ(fileID, 3);
    EXPECT_EQ(pathID, 4);
    EXPECT_EQ(m_Manager->GetStream(index)->GetExternal(2).path, "elsewhere.assets");
    EXPECT_EQ(m_Manager->LocalIdentifierToInstanceId(3, 4), foreign);
    // A file that is already an external keeps its number, 1, and is not appended again.
    EXPECT_TRUE(m_Manager->InstanceIdToLocalIdentifier(m_Manager->GetInstanceIdForPath(shared, 9), fileID, pathID));
    EXPECT_EQ(fileID, 1);
    // An identifier without a stored key fails, and the outputs do not keep the values of the call
    // before.
    EXPECT_FALSE(m_Manager->InstanceIdToLocalIdentifier(-40, fileID, pathID));
    EXPECT_EQ(fileID, 0);
    m_Manager->PopActiveFile();
    m_Manager->Unlock();
    EXPECT_EQ(Output(), "");
}

TEST_F(PersistentManagerFilesTest, ACraftedFileCannotGrowTheRemapperWithoutBound)
{
    const std::string path = MakeAssetFile("many.assets", 1);
    const int index = m_Manager->FindOrAddPath(path, true);
    ASSERT_NE(m_Manager->GetStream(index), nullptr);
    // The limit depends on the object count of the file, here one. The loop uses it up with path
    // IDs from 100 on, none of which the file contains.
    const size_t cap = PersistentManager::MaxReferenceKeysForFile(1);
    m_Manager->PushActiveFile(index);
    for (size_t i = 0; i < cap; ++i)
        ASSERT_NE(m_Manager->LocalIdentifierToInstanceId(0, static_cast<int32_t>(i + 100)), 0);
    EXPECT_EQ(m_Manager->LocalIdentifierToInstanceId(0, 1), m_Manager->LocalIdentifierToInstanceId(0, 1));
    // The count is taken once the limit is reached, so the two refused lookups that follow must
    // leave it as it is.
    const size_t count = m_Manager->GetRemapper().Count();
    EXPECT_EQ(m_Manager->LocalIdentifierToInstanceId(0, -5), 0);
    EXPECT_EQ(m_Manager->LocalIdentifierToInstanceId(0, -6), 0);
    // Keys that exist still resolve.
    EXPECT_NE(m_Manager->LocalIdentifierToInstanceId(0, 100), 0);
    m_Manager->PopActiveFile();
    EXPECT_EQ(m_Manager->GetRemapper().Count(), count);
    // More than one lookup was refused, but the file is reported a single time.
    EXPECT_EQ(CountOccurrences(Output(), "refers to more objects than it can hold"), 1);
}

// While a scene loads with preallocated identifiers, a path ID read from the file (a
// reference in a transform, say) may lie anywhere: outside the range it resolves to no object
// and the file is reported as corrupted, with no arithmetic past the integer range.
TEST_F(PersistentManagerFilesTest, PathIdsOutsideThePreallocatedRangeResolveToNone)
{
    const std::string path = MakeAssetFile("scene.assets", 1);
    const int index = m_Manager->FindOrAddPath(path, true);
    ASSERT_NE(m_Manager->GetStream(index), nullptr);
    InstanceIdRemapper& remapper = m_Manager->GetRemapper();
    // An identifier in the range is begin plus twice the path ID: path 5 gives 1000 + 10 = 1010,
    // the last one allowed, and path 3 gives 1006.
    remapper.range.begin = 1000;
    remapper.range.end = 1010;
    remapper.range.fileIndex = index;
    remapper.highest = 1010;

    int32_t id = -1;
    ASSERT_TRUE(remapper.Find(FileObjectKey{index, 5}, id));
    EXPECT_EQ(id, 1010);
    // Path 6 would give 1012, just past the end. Doubling 0x40000000 gives 2147483648, one more
    // than a 32-bit signed integer holds, so the range test has to come before the arithmetic.
    for (int32_t pathID : {6, -1, INT32_MAX, INT32_MIN, 0x40000000})
    {
        SCOPED_TRACE(pathID);
        EXPECT_TRUE(remapper.IsOutsideRange(FileObjectKey{index, pathID}));
        // Find returns true with ID 0: the key is settled as referring to nothing. GetOrCreate
        // must agree and not give it a fresh identifier.
        ASSERT_TRUE(remapper.Find(FileObjectKey{index, pathID}, id));
        EXPECT_EQ(id, 0);
        EXPECT_EQ(remapper.GetOrCreate(FileObjectKey{index, pathID}), 0);
    }
    // The range binds only the file it was set up for; the same path ID in another file is not
    // judged by it.
    EXPECT_FALSE(remapper.IsOutsideRange(FileObjectKey{index + 1, INT32_MAX}));

    m_Manager->Lock();
    m_Manager->PushActiveFile(index);
    EXPECT_EQ(m_Manager->LocalIdentifierToInstanceId(0, 3), 1006);
    EXPECT_EQ(Output(), "");
    EXPECT_EQ(m_Manager->LocalIdentifierToInstanceId(0, INT32_MAX), 0);
    EXPECT_NE(Output().find("is corrupted! Remove it and launch movra again!"), std::string::npos) << Output();
    EXPECT_NE(Output().find("[Path ID 2147483647 out of the instance ID range of its file]"), std::string::npos);
    EXPECT_EQ(m_Manager->LocalIdentifierToInstanceId(0, -3), 0);
    m_Manager->PopActiveFile();
    m_Manager->Unlock();
    // The test filled in the range by hand, so it also puts the empty one back before the fixture
    // goes on.
    remapper.range = InstanceIdRemapper::Range();
}

TEST_F(PersistentManagerFilesTest, UnusedFilesCloseAndReopenWithTheSameIds)
{
    const std::string a = MakeAssetFile("a.assets", 1);
    const std::string b = MakeAssetFile("b.assets", 1);
    const std::string c = MakeAssetFile("c.assets", 1);
    std::vector<uint8_t> bytes;
    SerializedFileWriter memoryWriter;
    memoryWriter.AddObject(1, SerializeTestAsset::kClassId, AssetBytes("m", 1));
    ASSERT_TRUE(memoryWriter.Write(bytes));
    // The file in memory is passed as an array of block pointers; one block holds all of it here.
    uint8_t* blocks[1] = {bytes.data()};
    ASSERT_TRUE(m_Manager->AddSerializedFileFromMemory("memory.assets", blocks, 0, bytes.size()));
    EXPECT_TRUE(m_Manager->IsStreamedFile("memory.assets"));
    const int32_t idA = m_Manager->GetInstanceIdForPath(a, 1);
    for (const std::string& path : {a, b, c})
        ASSERT_NE(m_Manager->GetSerializedFileForPath(path), nullptr);
    EXPECT_TRUE(m_Manager->IsFileLoaded(b));

    // Four files are loaded and three are closed. The one in memory stays, since there is no file
    // on disk to open it from again.
    m_Manager->UnloadUnusedSerializedFiles();
    EXPECT_NE(Output().find("Unloading 3 Unused Serialized files (Serialized files now loaded: 1 / Dirty serialized "
                            "files: 0)\n"),
              std::string::npos);
    EXPECT_FALSE(m_Manager->IsFileLoaded(a));
    EXPECT_TRUE(m_Manager->IsFileLoaded("memory.assets"));
    // The ID was given out before the file closed. Closing keeps the key, so reading by that ID
    // opens the file again and finds the same object.
    SerializeTestAsset* asset = Read(idA);
    ASSERT_NE(asset, nullptr);
    EXPECT_EQ(m_Manager->GetInstanceIdForPath(a, 1), idA);
    EXPECT_TRUE(m_Manager->IsFileLoaded(a));

    m_Manager->UnloadSerializedFile("memory.assets");
    EXPECT_FALSE(m_Manager->IsStreamedFile("memory.assets"));
    EXPECT_FALSE(m_Manager->IsFileLoaded("memory.assets"));
}

TEST_F(PersistentManagerFilesTest, MissingFilesAnswerNoneSilently)
{
    const std::string path = MakeAssetFile("gone.assets", 2);
    const int32_t id = m_Manager->GetInstanceIdForPath(path, 1);
    // The file goes away after an ID was given out for it but before it was ever opened, so the
    // key exists and its data does not.
    DeletePathRecursive(path);
    EXPECT_EQ(m_Manager->ReadObject(id), nullptr);
    EXPECT_FALSE(m_Manager->IsObjectAvailable(id));
    EXPECT_EQ(m_Manager->ClassIdForPathAndPathId(path, 1), -1);
    EXPECT_EQ(m_Manager->ReadObject(987654), nullptr);
    EXPECT_EQ(Output(), "");
}

TEST_F(PersistentManagerFilesTest, ACutFileIsNamedOnceWithWhatIsWrong)
{
    const std::string path = MakeAssetFile("cut.assets", 3);
    // The identifiers are fetched while the file is still whole, so each failure below comes from
    // reading and not from a missing key.
    const int32_t ids[] = {m_Manager->GetInstanceIdForPath(path, 1), m_Manager->GetInstanceIdForPath(path, 2),
                           m_Manager->GetInstanceIdForPath(path, 3)};
    std::string whole;
    ASSERT_TRUE(ReadWholeFile(whole, path));
    // The stream is a temporary that closes at the end of the statement, so the bytes are on disk
    // before the manager looks at the file again.
    auto write = [&](const std::string& bytes) { std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes; };
    write(whole.substr(0, whole.size() / 2));
    // Two rounds over three objects with two calls each make twelve attempts on the cut file, and
    // they must yield one message.
    for (int round = 0; round < 2; ++round)
    {
        for (int32_t id : ids)
        {
            EXPECT_EQ(m_Manager->ReadObject(id), nullptr);
            EXPECT_FALSE(m_Manager->IsObjectAvailable(id));
        }
    }
    EXPECT_TRUE(m_Manager->IsFileRefused(path));
    EXPECT_EQ(CountOccurrences(Output(), "could not be read"), 1) << Output();
    EXPECT_NE(Output().find("cut.assets' could not be read: the header's file size " + std::to_string(whole.size()) +
                            " runs past the end of the data; its objects are not loaded."),
              std::string::npos)
        << Output();

    // Mended, the file opens again and is no longer refused.
    write(whole);
    EXPECT_NE(Read(ids[0]), nullptr);
    EXPECT_FALSE(m_Manager->IsFileRefused(path));
    EXPECT_FALSE(m_Manager->IsFileRefused(MakeAssetFile("good.assets", 1)));
}

TEST_F(PersistentManagerFilesTest, ReadingAwakesWithModeOneAndUnloadingMarksDestroyed)
{
    const std::string path = MakeAssetFile("objects.assets", 2);
    const int32_t id = m_Manager->GetInstanceIdForPath(path, 1);
    EXPECT_TRUE(m_Manager->IsObjectAvailable(id));
    EXPECT_EQ(m_Manager->ClassIdForPathAndPathId(path, 2), SerializeTestAsset::kClassId);
    SerializeTestAsset* asset = Read(id);
    ASSERT_NE(asset, nullptr);
    EXPECT_EQ(FindObjectByInstanceId(id), asset);
    EXPECT_EQ(SerializeTestAsset::AfterLoadLog(), (std::vector<std::pair<int32_t, int>>{{id, 1}}));

    // The changed value shows that the reload really reads the record again: object 1 was stored
    // with the value 1.
    asset->value = 99;
    EXPECT_TRUE(m_Manager->ReloadFromDisk(asset));
    EXPECT_EQ(asset->value, 1);

    // A run-time object is not the manager's business.
    SerializeTestAsset* runtime = Make<SerializeTestAsset>(SerializeTestAsset::kClassId);
    const size_t keys = m_Manager->GetRemapper().Count();
    m_Manager->UnloadObject(runtime->GetInstanceID(), true);
    EXPECT_EQ(m_Manager->GetRemapper().Count(), keys);
    EXPECT_FALSE(m_Manager->ReloadFromDisk(runtime));
    EXPECT_NE(Output().find("Trying to reload asset from disk that is not stored on disk"), std::string::npos);

    // Destroying a persistent object also removes it from its open file and drops its key, so the
    // old ID no longer leads to anything on disk.
    DestroyObjectNoChecks(asset);
    EXPECT_FALSE(m_Manager->GetStream(m_Manager->FindOrAddPath(path, false))->HasObject(1));
    FileObjectKey key;
    EXPECT_FALSE(m_Manager->GetRemapper().Lookup(id, key));
}

TEST_F(PersistentManagerFilesTest, PathRemapKeepsTheFirstTarget)
{
    const std::string real = MakeAssetFile("real.assets", 1);
    const std::string other = MakeAssetFile("other.assets", 1);
    m_Manager->SetPathRemap("Library/Built In", real);
    // The same path in other letter case is the same key, so this second target is ignored and the
    // first one stays.
    m_Manager->SetPathRemap("library/built in", other);
    EXPECT_EQ(m_Manager->RemapPath("LIBRARY/BUILT IN"), real);
    ASSERT_NE(m_Manager->GetSerializedFileForPath("library/built in"), nullptr);
    m_Manager->SetPathRemap("library/built in", "");
    EXPECT_EQ(m_Manager->RemapPath("library/built in"), MakeAbsolutePath("library/built in"));
}

TEST_F(PersistentManagerFilesTest, GlobalManagersOfAFileAreListed)
{
    SerializedFileWriter writer;
    // The record can be empty because listing goes by the stored class and does not read the
    // object.
    writer.AddObject(1, 47, {}); // QualitySettings
    writer.AddObject(2, SerializeTestAsset::kClassId, AssetBytes("asset", 1));
    writer.AddObject(3, 9, {});  // GameManager: abstract, never listed
    const std::string path = WriteFile("globals.assets", writer);
    std::vector<std::pair<int32_t, int32_t>> managers;
    m_Manager->CollectGlobalManagers(path.c_str(), managers);
    ASSERT_EQ(managers.size(), 1u);
    // Each pair holds the class identifier first and the instance ID second.
    EXPECT_EQ(managers[0].first, 47);
    EXPECT_EQ(managers[0].second, m_Manager->GetInstanceIdForPath(path, 1));
}

// Threaded loading and integration.

class ThreadedLoadingTest : public PersistentManagerFilesTest
{
protected:
    void SetUp() override
    {
        PersistentManagerFilesTest::SetUp();
        // Budgets are measured on a clock that moves only when read, so the number of objects per
        // call does not depend on the machine's speed.
        FakeClockNow() = 0.0;
        m_Manager->SetTimeFunction(FakeClock);
    }
    // Walks the even identifiers from 2 up to the highest given out, so the result is in ascending
    // order. Pending records with an ID above that are not found.
    std::vector<int32_t> PendingIds()
    {
        std::vector<int32_t> ids;
        for (int32_t id = 2; id <= m_Manager->GetRemapper().highest; id += 2)
        {
            if (m_Manager->FindPendingObject(id) != nullptr)
                ids.push_back(id);
        }
        return ids;
    }
};

TEST_F(ThreadedLoadingTest, ObjectsAppearOnlyAfterIntegrationWithinTheBudget)
{
    const std::string path = MakeAssetFile("level.assets", 7);
    LoadProgress progress;
    float reported = -1.0f;
    progress.destination = &reported;
    // With no path ID list and a count of -1, every object of the file is loaded.
    m_Manager->LoadFileCompletelyThreaded(path, nullptr, nullptr, -1, false, &progress);
    EXPECT_FLOAT_EQ(reported, 1.0f);
    const std::vector<int32_t> ids = PendingIds();
    ASSERT_EQ(ids.size(), 7u);
    // Pending objects have been read and have had their threaded step, but lookup by ID must not
    // find them before the main thread integrates them.
    for (int32_t id : ids)
    {
        EXPECT_EQ(FindObjectByInstanceId(id), nullptr);
        EXPECT_TRUE(m_Manager->IsPendingOrLoading(id));
        EXPECT_EQ(static_cast<SerializeTestAsset*>(m_Manager->FindPendingObject(id))->threadedCalls, 1);
    }

    // The switch is off until the loading thread waits for integration.
    m_Manager->IntegrateThreadedObjects(1.0);
    EXPECT_EQ(FindObjectByInstanceId(ids[0]), nullptr);

    m_Manager->SetIntegrationAllowed(true);
    // Every clock reading is 1 ms later: a 2.5 ms budget admits three objects per frame.
    m_Manager->IntegrateThreadedObjects(0.0025);
    EXPECT_NE(FindObjectByInstanceId(ids[2]), nullptr);
    EXPECT_EQ(FindObjectByInstanceId(ids[3]), nullptr);
    // A budget of 0 still integrates one object.
    m_Manager->IntegrateThreadedObjects(0.0);
    EXPECT_NE(FindObjectByInstanceId(ids[3]), nullptr);
    EXPECT_EQ(FindObjectByInstanceId(ids[4]), nullptr);
    m_Manager->IntegrateThreadedObjects(1.0);
    EXPECT_FALSE(m_Manager->HasThreadedObjectsToIntegrate());
    // Each object woke once, in ascending ID order and with mode 3, although integration was
    // spread over several calls.
    ASSERT_EQ(SerializeTestAsset::AfterLoadLog().size(), 7u);
    for (size_t i = 0; i < ids.size(); ++i)
        EXPECT_EQ(SerializeTestAsset::AfterLoadLog()[i], std::make_pair(ids[i], 3));
}

TEST_F(ThreadedLoadingTest, AnUnfinishedFirstRecordStallsIntegration)
{
    // This is a record without an object, as it stands while a load is still under way. It blocks
    // the list: integration stops at it and the list stays non-empty.
    m_Manager->AddPendingRecord(500);
    m_Manager->SetIntegrationAllowed(true);
    m_Manager->IntegrateThreadedObjects(1.0);
    EXPECT_NE(Output().find("Stalling Integration because ThreadAwake for object is not completed"), std::string::npos);
    EXPECT_TRUE(m_Manager->HasThreadedObjectsToIntegrate());
    EXPECT_EQ(m_Manager->IntegratePendingNow(500), nullptr);
    EXPECT_NE(Output().find("Internal thread activation error. Activating object that has not been fully thread "
                            "loaded."),
              std::string::npos);
    // Setting null completes the record as a load that gave no object. Integration can then remove
    // it and move on.
    m_Manager->SetPendingObject(500, nullptr);
    m_Manager->IntegrateThreadedObjects(1.0);
    EXPECT_FALSE(m_Manager->HasThreadedObjectsToIntegrate());
}

TEST_F(ThreadedLoadingTest, LoadingOneObjectTwiceReadsItOnceAndReadObjectIntegratesIt)
{
    const std::string path = MakeAssetFile("single.assets", 2);
    const int32_t id = m_Manager->GetInstanceIdForPath(path, 2);
    Object* first = m_Manager->LoadObjectFromAnyThread(id);
    ASSERT_NE(first, nullptr);
    // The second request finds the pending object and returns the same pointer, so the threaded
    // step still ran just once.
    EXPECT_EQ(m_Manager->LoadObjectFromAnyThread(id), first);
    EXPECT_EQ(static_cast<SerializeTestAsset*>(first)->threadedCalls, 1);
    EXPECT_EQ(FindObjectByInstanceId(id), nullptr);
    EXPECT_TRUE(m_Manager->IsObjectAvailable(id));
    // The main thread asking for it integrates it at once.
    EXPECT_EQ(m_Manager->ReadObject(id), first);
    EXPECT_EQ(FindObjectByInstanceId(id), first);
    // The object wakes with mode 3, as integrated objects do, and not with the mode 1 that
    // ReadObject uses for an object it reads itself.
    EXPECT_EQ(SerializeTestAsset::AfterLoadLog(), (std::vector<std::pair<int32_t, int>>{{id, 3}}));
}

TEST_F(ThreadedLoadingTest, ListsTickForEverySkippedObject)
{
    const std::string path = MakeAssetFile("list.assets", 3);
    SerializeTestAsset* alive = static_cast<SerializeTestAsset*>(m_Manager->ReadObject(m_Manager->GetInstanceIdForPath(path, 1)));
    ASSERT_NE(alive, nullptr);
    const int32_t loadable = m_Manager->GetInstanceIdForPath(path, 3);
    // The entries are no object, an object already alive, an unknown identifier and one that can
    // be loaded. Only the last becomes pending, but all four must tick or progress would stop
    // short of its total.
    const int32_t ids[4] = {0, alive->GetInstanceID(), 777777, loadable};
    LoadProgress progress;
    progress.total = 4;
    m_Manager->LoadObjectsThreaded(ids, 4, &progress);
    EXPECT_FLOAT_EQ(progress.done, 4.0f);
    EXPECT_EQ(PendingIds(), std::vector<int32_t>({loadable}));

    LoadProgress empty;
    float reported = -1.0f;
    empty.destination = &reported;
    // No total was set, so there is nothing to divide by; one tick reports completion as 1.0.
    empty.Tick();
    EXPECT_FLOAT_EQ(reported, 1.0f);
}

TEST_F(ThreadedLoadingTest, PreallocatedScenesTakeARangeThatIsForgottenAfterwards)
{
    const std::string path = MakeAssetFile("scene.assets", 5);
    // The new range starts above this mark. With a start of 102 plus twice the path ID, paths 1, 2
    // and 5 become 104, 106 and 112, and 112 is the new highest.
    m_Manager->GetRemapper().highest = 100;
    const int32_t pathIDs[3] = {1, 2, 5};
    int32_t ids[3] = {0, 0, 0};
    m_Manager->LoadFileCompletelyThreaded(path, pathIDs, ids, 3, true, nullptr);
    EXPECT_EQ(std::vector<int32_t>(ids, ids + 3), std::vector<int32_t>({104, 106, 112}));
    EXPECT_EQ(m_Manager->GetRemapper().highest, 112);
    FileObjectKey key;
    // Once the load is over the range is dropped, so the scene's objects have no key and do not
    // count as persistent.
    EXPECT_FALSE(m_Manager->GetRemapper().Lookup(104, key));
    ASSERT_NE(m_Manager->FindPendingObject(104), nullptr);
    EXPECT_FALSE(m_Manager->FindPendingObject(104)->IsPersistent());

    // Path IDs too large for the identifier range refuse the load.
    const int32_t huge[1] = {0x40000000};
    m_Manager->LoadFileCompletelyThreaded(path, huge, nullptr, 1, true, nullptr);
    EXPECT_NE(Output().find("path IDs are too large"), std::string::npos);
    // The refusal happens before any identifier is taken, so the highest one has not moved.
    EXPECT_EQ(m_Manager->GetRemapper().highest, 112);
}

TEST_F(ThreadedLoadingTest, IntegrateAllRegistersAndAwakesInIdOrder)
{
    const std::string path = MakeAssetFile("bundle.assets", 3);
    m_Manager->LoadFileCompletelyThreaded(path, nullptr, nullptr, -1, false, nullptr);
    const std::vector<int32_t> ids = PendingIds();
    // This call takes the whole list without a budget and works although the integration switch
    // was never turned on.
    m_Manager->IntegrateAllThreadedObjects();
    EXPECT_FALSE(m_Manager->HasThreadedObjectsToIntegrate());
    ASSERT_EQ(SerializeTestAsset::AfterLoadLog().size(), 3u);
    for (size_t i = 0; i < ids.size(); ++i)
    {
        EXPECT_NE(FindObjectByInstanceId(ids[i]), nullptr);
        EXPECT_EQ(SerializeTestAsset::AfterLoadLog()[i], std::make_pair(ids[i], 3));
    }
}

// Both threads use this through a plain pointer to the test's local variable, so the thread must
// have ended before the job goes out of scope. The flag is atomic because the main thread reads it
// while the loader runs.
struct LoaderJob
{
    PersistentManager* manager;
    std::string path;
    std::atomic<bool> loaded{false};
    std::thread::id thread; // the loading thread, read after it has ended
};

void* LoaderMain(void* data)
{
    LoaderJob* job = static_cast<LoaderJob*>(data);
    job->thread = std::this_thread::get_id();
    job->manager->LoadFileCompletelyThreaded(job->path, nullptr, nullptr, -1, false, nullptr);
    // The flag is set before WaitForIntegration opens the switch, so a main thread that sees
    // integration allowed also sees loaded as true.
    job->loaded = true;
    // This returns after the main thread has emptied the list, and leaves the switch off again, as
    // the tests check once the thread has ended.
    job->manager->WaitForIntegration();
    return nullptr;
}

// What the threads guarantee, whatever their timing: every object is read on the loading thread
// and integrated once, in the order it was read, on the main thread, no call integrating more
// than its budget; how many calls that takes depends on when the loading thread looks at the
// queue (a call whose try-lock meets it stops early: the main thread never waits for that lock).
TEST_F(ThreadedLoadingTest, ThePreloadThreadReadsAndTheMainThreadIntegrates)
{
    const std::string path = MakeAssetFile("threaded.assets", 20);
    m_Manager->SetWaitInterval(0.001);
    LoaderJob job;
    job.manager = m_Manager;
    job.path = path;
    Thread thread;
    thread.SetName("MovraPreload");
    ASSERT_TRUE(thread.Run(LoaderMain, &job, 512 * 1024));
    // The loading thread opens integration once it has read everything; that is reported.
    for (;;)
    {
        // The count is taken before the switch is looked at. If the switch goes on in between, the
        // count has already moved and the wait returns at once; in the other order that report
        // could be missed.
        const uint64_t seen = m_Manager->GetLoadingProgressCount();
        if (m_Manager->IsIntegrationAllowed())
            break;
        m_Manager->WaitForLoadingProgress(seen, 1.0);
    }
    ASSERT_TRUE(job.loaded);
    const std::vector<int32_t> ids = PendingIds();
    ASSERT_EQ(ids.size(), 20u);
    for (int32_t id : ids)
        EXPECT_EQ(FindObjectByInstanceId(id), nullptr);
    // Each call's budget (2.5 ms of a clock that moves 1 ms a look) takes at most three objects.
    while (m_Manager->HasThreadedObjectsToIntegrate())
    {
        const size_t before = SerializeTestAsset::AfterLoadLog().size();
        // Starting each call from zero keeps the small clock steps exact, so the limit of three
        // objects holds for every call.
        FakeClockNow() = 0.0;
        m_Manager->IntegrateThreadedObjects(0.0025);
        EXPECT_LE(SerializeTestAsset::AfterLoadLog().size() - before, 3u);
    }
    // The loader must have ended before job.thread is compared, since that field is not atomic.
    thread.WaitForExit();
    ASSERT_EQ(SerializeTestAsset::AfterLoadLog().size(), ids.size());
    for (size_t i = 0; i < ids.size(); ++i)
    {
        EXPECT_EQ(SerializeTestAsset::AfterLoadLog()[i], std::make_pair(ids[i], 3)) << "integration " << i;
        EXPECT_EQ(SerializeTestAsset::AfterLoadThreads()[i], std::this_thread::get_id()) << "integration " << i;
        auto* asset = dynamic_cast<SerializeTestAsset*>(FindObjectByInstanceId(ids[i]));
        ASSERT_NE(asset, nullptr);
        EXPECT_EQ(asset->threadedCalls, 1);
        // The threaded step ran on the loader, while the after-load step checked above ran on the
        // main thread.
        EXPECT_EQ(asset->threadedOn, job.thread);
    }
    EXPECT_NE(job.thread, std::this_thread::get_id());
    EXPECT_FALSE(m_Manager->IsIntegrationAllowed());
}

TEST_F(ThreadedLoadingTest, LoadingProgressRisesAtEveryHandOver)
{
    const std::string path = MakeAssetFile("progress.assets", 4);
    uint64_t count = m_Manager->GetLoadingProgressCount();
    // Each call moves the remembered count forward, so it answers only for what happened since the
    // call before.
    const auto risen = [&] {
        const uint64_t now = m_Manager->GetLoadingProgressCount();
        const bool rose = now > count;
        count = now;
        return rose;
    };
    m_Manager->NotifyLoadingProgress();
    EXPECT_TRUE(risen());
    // Reading objects does not raise the count by itself, which is why the check after the idle
    // integration call can expect no rise.
    m_Manager->LoadFileCompletelyThreaded(path, nullptr, nullptr, -1, false, nullptr);
    const std::vector<int32_t> ids = PendingIds();
    ASSERT_EQ(ids.size(), 4u);

    // Nothing is integrated while the switch is off, and nothing is reported.
    m_Manager->IntegrateThreadedObjects(1.0);
    EXPECT_FALSE(risen());
    m_Manager->SetIntegrationAllowed(true);
    EXPECT_TRUE(risen());
    // Integration reports the list emptied, not each object.
    EXPECT_NE(m_Manager->IntegratePendingNow(ids[0]), nullptr);
    EXPECT_FALSE(risen());
    FakeClockNow() = 0.0;
    m_Manager->IntegrateThreadedObjects(1.0);
    EXPECT_TRUE(risen());
    m_Manager->LoadFileCompletelyThreaded(MakeAssetFile("one.assets", 1), nullptr, nullptr, -1, false, nullptr);
    const std::vector<int32_t> last = PendingIds();
    ASSERT_EQ(last.size(), 1u);
    // This is the only pending object, so integrating it directly empties the list and must be
    // reported just as a budgeted call would.
    EXPECT_NE(m_Manager->IntegratePendingNow(last[0]), nullptr);
    EXPECT_TRUE(risen());
    EXPECT_FALSE(m_Manager->HasThreadedObjectsToIntegrate());
    m_Manager->SetIntegrationAllowed(false);
    EXPECT_TRUE(risen());

    LoadAwakeQueue queue(79);  // the temporary allocations' label
    // Nothing is pending at this point; taking over the queue counts as a hand-over even so.
    m_Manager->ExtractAwakeQueue(queue);
    EXPECT_TRUE(risen());

    // A wait whose count has already moved on returns at once, whatever its limit.
    m_Manager->WaitForLoadingProgress(count - 1, 3600.0);
    // The count is current here, so the wait could last, but a limit of 0 makes it return. Neither
    // wait changes the count.
    m_Manager->WaitForLoadingProgress(count, 0.0);
    EXPECT_EQ(m_Manager->GetLoadingProgressCount(), count);
}

// The loading thread's wait for integration ends when the main thread has integrated the
// last object, not at its next look: with an hour between looks this finishes only so.
TEST_F(ThreadedLoadingTest, WaitForIntegrationWakesWhenTheLastObjectIsIntegrated)
{
    const std::string path = MakeAssetFile("wake.assets", 5);
    m_Manager->SetWaitInterval(3600.0);
    LoaderJob job;
    job.manager = m_Manager;
    job.path = path;
    Thread thread;
    thread.SetName("MovraPreload");
    const uint64_t before = m_Manager->GetLoadingProgressCount();
    ASSERT_TRUE(thread.Run(LoaderMain, &job, 512 * 1024));
    // The switch going on is itself reported: the main thread waits for that, not polls.
    for (int i = 0; i < 100 && !(job.loaded && m_Manager->IsIntegrationAllowed()); ++i)
        m_Manager->WaitForLoadingProgress(m_Manager->GetLoadingProgressCount(), 0.05);
    ASSERT_TRUE(job.loaded);
    ASSERT_TRUE(m_Manager->IsIntegrationAllowed());
    EXPECT_GT(m_Manager->GetLoadingProgressCount(), before);
    // The budget covers all five objects, but a call can stop early when the loader holds the
    // lock, so it is repeated until the list is empty.
    while (m_Manager->HasThreadedObjectsToIntegrate())
    {
        FakeClockNow() = 0.0;
        m_Manager->IntegrateThreadedObjects(1.0);
    }
    // If emptying the list did not wake the loader, this would block for the hour set as the wait
    // interval.
    thread.WaitForExit();
    EXPECT_FALSE(m_Manager->IsIntegrationAllowed());
}

// This test uses no fixture, because it creates and destroys the global manager itself and checks
// that both ways of getting it agree.
TEST(PersistentManagerGlobal, CreateInstallsAndDestroyRemoves)
{
    CreatePersistentManager();
    EXPECT_EQ(GetPersistentManagerPtr(), GetPersistentManagerIfExists());
    EXPECT_NE(GetPersistentManagerIfExists(), nullptr);
    DestroyPersistentManager();
    EXPECT_EQ(GetPersistentManagerPtr(), nullptr);
    // Time values are already counted in nanoseconds, so the conversion returns the number
    // unchanged.
    EXPECT_EQ(TimeToNanoseconds(1234), 1234u);
}
}
