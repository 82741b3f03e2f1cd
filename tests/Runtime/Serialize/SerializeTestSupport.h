// Shared set-up of the serialized-file and persistent-manager tests: a test asset class
// with every common field shape, a temporary folder, and a persistent manager per test.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Serialize/BinaryTransfer.h"
#include "Runtime/Serialize/LoadAwakeQueue.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/SerializedFileWriter.h"
#include "Runtime/Serialize/TypeTree.h"
#include "base/FileUtilities.h"
#include "tests/Runtime/Objects/ObjectTestSupport.h"
#include "tests/TestTempDir.h"

namespace SerializeTestSupport
{
// A stored asset: a name, scalars, an aligned flag, a list and one strong reference.
class SerializeTestAsset : public NamedObject
{
public:
    static constexpr int kClassId = 63;
    static const char* GetClassStringStatic() { return "SerializeTestAsset"; }
    SerializeTestAsset(MemoryLabel label, int mode) : NamedObject(label, mode) {}
    int GetClassIdOfInstance() const override { return kClassId; }
    void OnAfterLoad(int mode) override
    {
        AfterLoadLog().push_back(std::make_pair(GetInstanceID(), mode));
        AfterLoadThreads().push_back(std::this_thread::get_id());
    }
    void OnAfterLoadThreaded() override
    {
        ++threadedCalls;
        threadedOn = std::this_thread::get_id();
    }
    DECLARE_OBJECT_SERIALIZE()

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        NamedObject::Transfer(transfer);
        transfer.Transfer(value, "m_Value");
        transfer.Transfer(scale, "m_Scale");
        transfer.Transfer(enabled, "m_Enabled");
        transfer.Align();
        transfer.Transfer(list, "m_List");
        transfer.Transfer(reference, "m_Reference", kMetaFlagStrongPPtr);
    }

    static std::vector<std::pair<int32_t, int>>& AfterLoadLog()
    {
        static std::vector<std::pair<int32_t, int>> log;
        return log;
    }
    // The thread of each entry of AfterLoadLog.
    static std::vector<std::thread::id>& AfterLoadThreads()
    {
        static std::vector<std::thread::id> threads;
        return threads;
    }

    int32_t value = 0;
    float scale = 0.0f;
    bool enabled = false;
    std::vector<int32_t> list;
    PPtr<Object> reference;
    int threadedCalls = 0;
    std::thread::id threadedOn;
};

void RegisterSerializeTestAsset();

// Bytes of one asset as a file stores it (references as file and path identifiers).
inline std::vector<uint8_t> AssetBytes(const std::string& name, int32_t value, int32_t refFile = 0, int32_t refPath = 0,
                                       std::vector<int32_t> list = {})
{
    MemoryStreamBytes bytes;
    ObjectTestSupport::AppendText(bytes, name);
    ObjectTestSupport::Append<int32_t>(bytes, value);
    ObjectTestSupport::Append<float>(bytes, 1.5f);
    bytes.push_back(1);
    bytes.resize(bytes.size() + 3, 0);
    ObjectTestSupport::Append<int32_t>(bytes, static_cast<int32_t>(list.size()));
    for (int32_t item : list)
        ObjectTestSupport::Append<int32_t>(bytes, item);
    ObjectTestSupport::Append<int32_t>(bytes, refFile);
    ObjectTestSupport::Append<int32_t>(bytes, refPath);
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

class TempFolder : public TestTempFolder
{
public:
    TempFolder() : TestTempFolder("movra-serialize") {}
};

// The persistent manager with its internal steps reachable by the tests.
class TestPersistentManager : public PathNamePersistentManager
{
public:
    TestPersistentManager() : PathNamePersistentManager(0, 2) {}
    using PersistentManager::AddPendingRecord;
    using PersistentManager::SetPendingObject;
};

// Counts calls of the clock: each call is one millisecond later than the one before.
inline double& FakeClockNow()
{
    static double now = 0.0;
    return now;
}
inline double FakeClock()
{
    FakeClockNow() += 0.001;
    return FakeClockNow();
}

// A fresh persistent manager installed for each test; every object it produced is
// destroyed afterwards, integrated or not.
class PersistentManagerTest : public ObjectTestSupport::ObjectTest
{
protected:
    void SetUp() override
    {
        ObjectTest::SetUp();
        RegisterSerializeTestAsset();
        SerializeTestAsset::AfterLoadLog().clear();
        SerializeTestAsset::AfterLoadThreads().clear();
        m_Manager = new TestPersistentManager();
        SetPersistentManager(m_Manager);
    }
    void TearDown() override
    {
        // Objects still pending were never registered: freed directly.
        LoadAwakeQueueDrain();
        std::vector<int32_t> assets;
        FindAllObjectIdsOfClass(SerializeTestAsset::kClassId, &assets, true);
        m_Tracked.insert(m_Tracked.end(), assets.begin(), assets.end());
        for (int32_t id : m_Tracked)
        {
            if (Object* object = FindObjectByInstanceId(id))
                DestroyObjectNoChecks(object);
        }
        ObjectTest::TearDown();
        delete m_Manager;
        m_Manager = nullptr;
    }

    void LoadAwakeQueueDrain()
    {
        LoadAwakeQueue queue(79);
        m_Manager->ExtractAwakeQueue(queue);
        for (int bucket = 0; bucket < LoadAwakeQueue::kBucketCount; ++bucket)
        {
            for (const LoadAwakeQueue::Item& item : queue.GetBucket(bucket))
            {
                if (FindObjectByInstanceId(item.instanceID) == item.object)
                    m_Tracked.push_back(item.instanceID);
                else
                    Object::DeleteUnregistered(item.object);
            }
        }
    }

    std::string WriteFile(const std::string& name, const SerializedFileWriter& writer)
    {
        const std::string path = m_Folder / name;
        EXPECT_TRUE(writer.WriteToFile(path));
        return path;
    }

    TempFolder m_Folder;
    TestPersistentManager* m_Manager = nullptr;
    std::vector<int32_t> m_Tracked;
};
}
