// Shared set-up of the object-model tests: the engine's class registry, message ids and
// manager table built once per process, console capture, byte-stream helpers and a
// stand-in persistent manager.
#pragma once
#include <gtest/gtest.h>

#include <cstdarg>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Serialize/BinaryTransfer.h"
#include "Runtime/Serialize/CacheReaderBase.h"
#include "Runtime/Serialize/PersistentManagerInterface.h"
#include "Runtime/Serialize/TypeTree.h"
#include "base/Logging.h"
#include "tests/Runtime/Objects/ClassSystemStart.h"

namespace ObjectTestSupport
{
// A text asset with code of its own, as a later unit brings it: the classes registered
// below it without code (a shader) must be built on it.
class TestTextAsset : public NamedObject
{
public:
    static constexpr int kClassId = 49;
    TestTextAsset(MemoryLabel label, int mode) : NamedObject(label, mode) {}
    int GetClassIdOfInstance() const override { return kClassId; }
    std::string script = "text";
};

// The base class has to be registered first, because the registration of the text asset names it
// as its parent.
inline void RegisterTestTextAsset()
{
    EnsureClassRegistered(NamedObject::kClassId);
    RegisterClass(TestTextAsset::kClassId, NamedObject::kClassId, "TextAsset", sizeof(TestTextAsset),
                  &ProduceObjectOf<TestTextAsset>, false);
}

class ObjectEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        // The callback hands over both the registration function and the base for placeholder
        // classes below the text asset, so that they are made with its size and code.
        StartClassSystemForTests([] {
            AddClassRegistration(TestTextAsset::kClassId, &RegisterTestTextAsset);
            SetPlaceholderBase<TestTextAsset>(TestTextAsset::kClassId);
        });
    }
};

// GoogleTest takes ownership of the environment and calls its SetUp before the first test. As an
// inline variable it is registered once per program, however many test sources include this
// header.
inline ::testing::Environment* const g_Environment = ::testing::AddGlobalTestEnvironment(new ObjectEnvironment);

// Created on first use and shared by all test sources, so a hook called early still finds a valid
// string.
inline std::string& Captured()
{
    static std::string text;
    return text;
}

inline int CaptureConsole(int, const char* format, va_list args)
{
    Captured() += VFormatString(format, args);
    return 0;
}

// The search resumes one character after each match, so overlapping matches count: "aa" occurs
// twice in "aaa".
inline int CountOccurrences(const std::string& text, const std::string& part)
{
    int count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// Console capture, and every object a test makes destroyed at its end.
class ObjectTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Captured().clear();
        SetConsoleOutputHook(CaptureConsole);
    }
    void TearDown() override
    {
        // Destroys in reverse order of creation. Looking each object up by its identifier skips
        // those a test has already destroyed, which a stored pointer could not reveal.
        for (auto it = m_Made.rbegin(); it != m_Made.rend(); ++it)
        {
            if (Object* object = FindObjectByInstanceId(*it))
                DestroyObjectNoChecks(object);
        }
        SetConsoleOutputHook(nullptr);
        SetPersistentManager(nullptr);
    }

    // The cast is unchecked, so T must fit the class number. A class that cannot be produced gives
    // null, and nothing is recorded for it.
    template <class T = Object>
    T* Make(int classId)
    {
        Object* object = ProduceObject(classId, 0, 40, kCreateObjectDefault);
        if (object)
            m_Made.push_back(object->GetInstanceID());
        return static_cast<T*>(object);
    }
    // For objects not made through Make. The instance identifier must already be allocated,
    // because that is what gets stored.
    void Track(Object* object) { m_Made.push_back(object->GetInstanceID()); }

    std::string Output() const { return Captured(); }

    std::vector<int32_t> m_Made;
};

// Returns the exact bytes the object writes under the given flags. The writer is finished before
// the result is returned, since it works on the local buffer.
inline MemoryStreamBytes WriteObject(Object& object, int flags)
{
    MemoryStreamBytes bytes;
    MemoryCacheWriter sink(bytes);
    BinaryWriteTransfer transfer(flags);
    transfer.GetWriter().InitWrite(sink);
    object.VirtualWrite(transfer);
    transfer.GetWriter().Finish();
    return bytes;
}

// Answers true when the read stayed inside the stream.
inline bool ReadObject(Object& object, const MemoryStreamBytes& bytes, int flags)
{
    MemoryCacheReader source(bytes);
    BinaryReadTransfer transfer(flags);
    transfer.GetReader().InitRead(source, 0, bytes.size());
    object.VirtualRead(transfer);
    // Covers only the bounds of the stream. A reference that could not be converted still gives
    // true, so tests check the object as well.
    const bool ok = !transfer.GetReader().IsOutOfRange();
    transfer.GetReader().End();
    return ok;
}

// The type decides the width: with uint16_t the value 3 adds two bytes. The bytes are copied as
// they lie in memory, so T must be a plain value type.
template <class T>
void Append(MemoryStreamBytes& bytes, T value)
{
    const uint8_t* p = reinterpret_cast<const uint8_t*>(&value);
    bytes.insert(bytes.end(), p, p + sizeof(T));
}

inline void AppendText(MemoryStreamBytes& bytes, const std::string& text, bool align = true)
{
    Append<int32_t>(bytes, static_cast<int32_t>(text.size()));
    bytes.insert(bytes.end(), text.begin(), text.end());
    // Pads the size of the whole stream, not of the text alone. After a 4-byte layer, "Clone" ends
    // at byte 13 and is filled up to 16.
    while (align && bytes.size() % 4 != 0)
        bytes.push_back(0);
}

// A persistent manager that knows a fixed set of (file, path) <-> instance identifier pairs.
class FakePersistentManager : public IPersistentManager
{
public:
    // Loading is not imitated; both read calls answer null.
    Object* ReadObject(int32_t) override { return nullptr; }
    Object* LoadObjectFromAnyThread(int32_t) override { return nullptr; }
    bool IsObjectAvailable(int32_t id) override { return available.count(id) != 0; }
    void UnloadObject(int32_t id, bool destroying) override { unloaded.push_back(std::make_pair(id, destroying)); }
    // Searches the map by value. When the identifier is unknown it returns false and leaves both
    // outputs untouched.
    bool InstanceIdToLocalIdentifier(int32_t id, int32_t& fileID, int32_t& pathID) override
    {
        for (const auto& entry : mapping)
        {
            if (entry.second == id)
            {
                fileID = entry.first.first;
                pathID = entry.first.second;
                return true;
            }
        }
        return false;
    }
    // An unknown pair is given a new identifier and remembered, so asking again returns the same
    // number. Steps of 2 from 100 keep these numbers even, which leaves the lowest bit free for
    // the mark of an unresolved reference.
    int32_t LocalIdentifierToInstanceId(int32_t fileID, int32_t pathID) override
    {
        auto found = mapping.find(std::make_pair(fileID, pathID));
        if (found != mapping.end())
            return found->second;
        nextId += 2;
        mapping[std::make_pair(fileID, pathID)] = nextId;
        return nextId;
    }
    void ReserveLowInstanceIds() override { reserved = true; }
    // Replaces the contents of the output list with the prepared one.
    void CollectGlobalManagers(const char*, std::vector<std::pair<int32_t, int32_t>>& out) override { out = managers; }

    // The key is the pair of file and path identifier, the value an instance identifier. Tests may
    // fill it in advance, and lookups add to it.
    std::map<std::pair<int32_t, int32_t>, int32_t> mapping;
    std::map<int32_t, bool> available;
    std::vector<std::pair<int32_t, bool>> unloaded;
    std::vector<std::pair<int32_t, int32_t>> managers;
    int32_t nextId = 100;
    bool reserved = false;
};
}
