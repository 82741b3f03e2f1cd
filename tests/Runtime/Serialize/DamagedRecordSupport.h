#pragma once
// Damaged stored records loaded as a level loads them. The objects of a test (a game object
// with its components, or an asset) are written into a serialized file by the project's own
// writer, after one field of one object was changed in its memory (found by its name in the
// class's type tree); a persistent manager of the test's own then reads the file completely
// and wakes what it read (consistency step, then after-load step), and the console text of
// that load is kept. Every loaded object is destroyed when the load is let go.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/Serialize/BinaryTransfer.h"
#include "Runtime/Serialize/CacheReaderBase.h"
#include "Runtime/Serialize/LoadAwakeQueue.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/PersistentManagerInterface.h"
#include "Runtime/Serialize/SerializedFileWriter.h"
#include "Runtime/Serialize/TypeTree.h"
#include "base/Logging.h"
#include "tests/Runtime/Objects/ClassSystemStart.h"

namespace DamagedRecordSupport
{
// The memory of a field of a live object, by its dotted path in the class's type tree; null
// when there is no such field or it is not a T.
template <class T>
T* FieldOf(Object& object, const char* path)
{
    TypeTreeNode root;
    GenerateTypeTree(object, root, 0);
    const TypeTreeNode* node = root.FindChildByPath(path);
    if (node == nullptr || node->m_DirectPtr == nullptr || node->m_ByteSize != static_cast<int32_t>(sizeof(T)))
        return nullptr;
    return static_cast<T*>(node->m_DirectPtr);
}

// While objects are written, references between them are stored as path identifiers of the
// one file.
class WritingManager : public IPersistentManager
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

inline std::vector<uint8_t> StoredBytes(Object& object)
{
    MemoryStreamBytes bytes;
    MemoryCacheWriter sink(bytes);
    BinaryWriteTransfer transfer(kTransferNeedsInstanceIdRemapping);
    transfer.GetWriter().InitWrite(sink);
    object.VirtualWrite(transfer);
    transfer.GetWriter().Finish();
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// Writes the objects into the file at `path`, at path identifiers 1, 2, ... in their order.
inline bool WriteObjectsFile(const std::string& path, const std::vector<Object*>& objects)
{
    WritingManager writing;
    for (size_t i = 0; i < objects.size(); ++i)
        writing.pathIds[objects[i]->GetInstanceID()] = static_cast<int32_t>(i + 1);
    IPersistentManager* previous = GetPersistentManagerPtr();
    SetPersistentManager(&writing);
    SerializedFileWriter writer;
    for (size_t i = 0; i < objects.size(); ++i)
        writer.AddObject(static_cast<int64_t>(i + 1), objects[i]->GetClassIdOfInstance(), StoredBytes(*objects[i]));
    SetPersistentManager(previous);
    return writer.WriteToFile(path);
}

// One complete load of a file, as a level loads: every object read, then all of them woken.
class FileLoad
{
public:
    explicit FileLoad(const std::string& path)
        : m_Path(path), m_Manager(std::make_unique<PathNamePersistentManager>(0, 2))
    {
        m_Previous = GetPersistentManagerPtr();
        SetPersistentManager(m_Manager.get());
        TestConsoleText().clear();
        SetConsoleOutputHook(CaptureTestConsole);
        m_Manager->LoadFileCompletelyThreaded(path, nullptr, nullptr, -1, false, nullptr);
        m_Manager->IntegrateAllThreadedObjects();
        m_Console = TestConsoleText();
        SetConsoleOutputHook(nullptr);
    }
    ~FileLoad()
    {
        // Game objects take their components with them; the rest goes alone.
        std::vector<int32_t> rest;
        for (int32_t pathID = 1;; ++pathID)
        {
            if (m_Manager->ClassIdForPathAndPathId(m_Path, pathID) < 0)
                break;
            const int32_t id = m_Manager->GetInstanceIdForPath(m_Path, pathID);
            if (Object* object = FindObjectByInstanceId(id))
            {
                if (auto* gameObject = dynamic_cast<GameObject*>(object))
                    DestroyObjectImmediately(gameObject);
                else
                    rest.push_back(id);
            }
        }
        for (int32_t id : rest)
            if (Object* object = FindObjectByInstanceId(id))
                DestroyObjectNoChecks(object);
        SetPersistentManager(m_Previous);
    }
    FileLoad(const FileLoad&) = delete;
    FileLoad& operator=(const FileLoad&) = delete;

    // The loaded object stored at the path identifier, or null.
    template <class T>
    T* Loaded(int32_t pathID) const
    {
        return dynamic_cast<T*>(FindObjectByInstanceId(m_Manager->GetInstanceIdForPath(m_Path, pathID)));
    }
    const std::string& Console() const { return m_Console; }
    // How many lines of the load report a damaged value.
    int DamagedLines() const
    {
        int count = 0;
        for (size_t at = m_Console.find("Damaged "); at != std::string::npos; at = m_Console.find("Damaged ", at + 1))
            ++count;
        return count;
    }

private:
    std::string m_Path;
    std::unique_ptr<PathNamePersistentManager> m_Manager;
    IPersistentManager* m_Previous = nullptr;
    std::string m_Console;
};

// A test name for a case of a table: its field's letters and digits, then its row.
inline std::string CaseName(const std::string& field, size_t row)
{
    std::string name;
    for (char c : field)
        name += (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ? c : '_';
    return name + "_" + std::to_string(row);
}

// The start of the one line a damaged value gets: the object, its file and the field.
inline std::string DamagedLineStart(const char* className, const char* name, const std::string& path,
                                    const std::string& field)
{
    return std::string("Damaged ") + className + " \"" + name + "\" in '" + path + "': " + field + " is ";
}
} // namespace DamagedRecordSupport
