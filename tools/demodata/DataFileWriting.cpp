// Writing the placed objects as serialized files, references as file and path identifiers.
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Serialize/BinaryTransfer.h"
#include "Runtime/Serialize/CacheReaderBase.h"
#include "Runtime/Serialize/PersistentManagerInterface.h"
#include "Runtime/Serialize/SerializedFileWriter.h"
#include "base/FileUtilities.h"
#include "base/PathUtilities.h"
#include "tools/demodata/DemoDataBuilder.h"

namespace demodata
{
namespace
{
// Converts references while one file is written: the file itself is 0, others are its externals.
class WritingPersistentManager : public IPersistentManager
{
public:
    explicit WritingPersistentManager(Builder& builder) : m_Builder(builder) {}
    // Must run before the first object of each file: external numbers count within one file's own
    // list, so names left from the previous file would shift them.
    void Begin(size_t file)
    {
        m_File = file;
        m_Externals.clear();
    }
    const std::vector<std::string>& Externals() const { return m_Externals; }

    // Writing needs only the reference conversion below; the objects are already in memory, so the
    // loading calls answer with nothing.
    Object* ReadObject(int32_t) override { return nullptr; }
    Object* LoadObjectFromAnyThread(int32_t) override { return nullptr; }
    bool IsObjectAvailable(int32_t) override { return false; }
    void UnloadObject(int32_t, bool) override {}
    // Looks the object up by instance ID. Say file 0 is being written and refers to objects in
    // file 2, then file 1, then file 2 again: the externals become the names of file 2 and file 1,
    // and the file identifiers are 1, 2 and 1. An object that was never placed gives false with
    // both identifiers 0.
    bool InstanceIdToLocalIdentifier(int32_t instanceID, int32_t& fileID, int32_t& pathID) override
    {
        fileID = 0;
        pathID = 0;
        auto found = m_Builder.location.find(instanceID);
        if (found == m_Builder.location.end())
            return false;
        pathID = found->second.second;
        if (found->second.first == m_File)
            return true;
        const std::string& name = m_Builder.files[found->second.first].name;
        size_t index = 0;
        while (index < m_Externals.size() && m_Externals[index] != name)
            ++index;
        if (index == m_Externals.size())
            m_Externals.push_back(name);
        // Numbers start at 1 because 0 means the file being written. They are positions in
        // m_Externals, so WriteFiles has to copy the names in the same order.
        fileID = static_cast<int32_t>(index + 1);
        return true;
    }
    int32_t LocalIdentifierToInstanceId(int32_t, int32_t) override { return 0; }
    void ReserveLowInstanceIds() override {}
    void CollectGlobalManagers(const char*, std::vector<std::pair<int32_t, int32_t>>&) override {}

private:
    Builder& m_Builder;
    size_t m_File = 0;
    std::vector<std::string> m_Externals;
};
} // namespace

// A component that is in no file would be written as a null reference, and the player
// would drop it with an error at every load: refuse to write such data.
bool CheckComponentsPlaced(const Builder& builder)
{
    for (const DataFile& file : builder.files)
    {
        for (const PlacedObject& placed : file.objects)
        {
            GameObject* gameObject = dynamic_cast<GameObject*>(placed.object);
            if (gameObject == nullptr)
                continue;
            for (auto& entry : gameObject->GetComponentList())
            {
                // This is the table that InstanceIdToLocalIdentifier searches, so a component
                // missing here is one it would answer false for.
                if (builder.location.count(entry.second.GetInstanceID()) == 0)
                    return Fail(0, std::string("game object ") + gameObject->GetName() + " in " + file.name + ": its " +
                                       ClassIdToName(entry.first) + " is in no file");
            }
        }
    }
    return true;
}

// Files are written in the builder's order, and the first failure ends the loop with the earlier
// files already on disk.
bool WriteFiles(Builder& builder, const std::string& outputFolder)
{
    if (!CreateDirectoryRecursive(outputFolder))
        return Fail(0, "cannot create " + outputFolder);
    WritingPersistentManager persistence(builder);
    SetPersistentManager(&persistence);
    bool ok = true;
    for (size_t index = 0; index < builder.files.size() && ok; ++index)
    {
        persistence.Begin(index);
        SerializedFileWriter writer;
        for (const PlacedObject& placed : builder.files[index].objects)
        {
            // Each object gets its own buffer and transfer, so the bytes added to the writer hold
            // that object alone.
            MemoryStreamBytes bytes;
            MemoryCacheWriter sink(bytes);
            BinaryWriteTransfer transfer(kTransferNeedsInstanceIdRemapping);
            transfer.GetWriter().InitWrite(sink);
            placed.object->VirtualWrite(transfer);
            transfer.GetWriter().Finish();
            // The player's data carries no type trees: its layouts are the ones the player was built with.
            const int classID = placed.object->GetClassIdOfInstance();
            writer.AddObject(placed.pathID, classID, std::vector<uint8_t>(bytes.begin(), bytes.end()));
        }
        // Only now is the list complete: names are added while the objects above are being
        // written.
        for (const std::string& external : persistence.Externals())
        {
            ExternalFileRef ref;
            ref.path = external;
            writer.externals.push_back(ref);
        }
        const std::string path = AppendPathName(outputFolder, builder.files[index].name);
        ok = writer.WriteToFile(path);
        if (!ok)
            Fail(0, "cannot write " + path);
    }
    // The manager is a local object, so the global pointer to it is cleared before it goes out of
    // scope, after a failed write too.
    SetPersistentManager(nullptr);
    return ok;
}
} // namespace demodata
