#pragma once
// Object references. PPtr holds an instance identifier and resolves it at each use;
// ImmediatePtr caches the pointer once resolved (the word holds the identifier with
// its low bit set until then). In files a reference is (m_FileID, m_PathID).
#include <cstdint>
#include <string>

#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Serialize/PersistentManagerInterface.h"
#include "Runtime/Serialize/SerializeTraits.h"

// The object for an identifier: the loaded one, else read through the persistent manager.
Object* PPtrResolve(int32_t instanceID);
inline Object* PPtrDereference(int32_t instanceID)
{
    return PPtrResolve(instanceID);
}

// The object when its class derives from the given class, else null.
inline Object* ObjectIfDerived(Object* object, int classId)
{
    return object != nullptr && IsDerivedFrom(object->GetClassID(), classId) ? object : nullptr;
}

// "PPtr<" + class name + ">", composed once per referenced class.
template <class T>
const char* PPtrTypeString()
{
    static const std::string name = std::string("PPtr<") + T::GetClassStringStatic() + ">";
    return name.c_str();
}

// The four transfers of one reference held as an instance identifier; answers true
// when the identifier was replaced (read or remap written back).
template <class TransferFunction>
bool TransferPPtrInstanceId(int32_t& instanceID, TransferFunction& transfer)
{
    if constexpr (TransferFunction::kIsTypeTree)
    {
        int32_t fileID = 0;
        int32_t pathID = 0;
        transfer.Transfer(fileID, "m_FileID", 1);
        transfer.Transfer(pathID, "m_PathID", 1);
        return false;
    }
    else if constexpr (TransferFunction::kIsWriting)
    {
        int32_t fileID = instanceID;
        int32_t pathID = 0;
        if (transfer.NeedsInstanceIdRemapping())
            InstanceIdToLocalIdentifier(instanceID, fileID, pathID);
        transfer.TransferBasicData(fileID);
        transfer.TransferBasicData(pathID);
        return false;
    }
    else if constexpr (TransferFunction::kIsReading)
    {
        int32_t fileID = 0;
        int32_t pathID = 0;
        transfer.TransferBasicData(fileID);
        transfer.TransferBasicData(pathID);
        if (transfer.NeedsInstanceIdRemapping())
            instanceID = pathID == 0 ? 0 : LocalIdentifierToInstanceId(fileID, pathID);
        else
            instanceID = fileID;
        return true;
    }
    else
    {
        const int32_t answer = transfer.RemapInstanceId(instanceID);
        if (!transfer.IsWritingPPtrs())
            return false;
        instanceID = answer;
        return true;
    }
}

template <class T>
class PPtr
{
public:
    PPtr() = default;
    explicit PPtr(int32_t instanceID) : m_InstanceID(instanceID) {}
    PPtr(const T* object) : m_InstanceID(object ? object->GetInstanceID() : 0) {}

    int32_t GetInstanceID() const { return m_InstanceID; }
    void SetInstanceID(int32_t id) { m_InstanceID = id; }
    bool IsNull() const { return m_InstanceID == 0; }

    T* Get() const { return static_cast<T*>(ObjectIfDerived(PPtrResolve(m_InstanceID), T::kClassId)); }
    operator T*() const { return Get(); }
    T* operator->() const { return Get(); }

    static const char* GetTypeString() { return PPtrTypeString<T>(); }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferPPtrInstanceId(m_InstanceID, transfer);
    }

    bool operator==(const PPtr& other) const { return m_InstanceID == other.m_InstanceID; }

private:
    int32_t m_InstanceID = 0;
};

// Cached form: a pointer (low bit clear) or an identifier with its low bit set.
template <class T>
class ImmediatePtr
{
public:
    ImmediatePtr() = default;
    ImmediatePtr(T* object) : m_Word(reinterpret_cast<uintptr_t>(object)) {}

    static ImmediatePtr FromInstanceID(int32_t id)
    {
        ImmediatePtr ptr;
        ptr.SetInstanceID(id);
        return ptr;
    }

    int32_t GetInstanceID() const
    {
        if (m_Word == 0 || (m_Word & 1))
            return static_cast<int32_t>(static_cast<intptr_t>(m_Word) & ~static_cast<intptr_t>(1));
        return reinterpret_cast<T*>(m_Word)->GetInstanceID();
    }
    void SetInstanceID(int32_t id)
    {
        m_Word = id == 0 ? 0 : static_cast<uintptr_t>(static_cast<intptr_t>(id) | 1);
    }
    bool IsResolved() const { return (m_Word & 1) == 0; }
    bool IsNull() const { return m_Word == 0; }
    uintptr_t GetWord() const { return m_Word; }

    // Resolves on first use and stores the pointer back.
    T* Get()
    {
        if (m_Word & 1)
        {
            T* object = static_cast<T*>(ObjectIfDerived(PPtrResolve(GetInstanceID()), T::kClassId));
            if (object == nullptr)
                return nullptr;
            m_Word = reinterpret_cast<uintptr_t>(object);
        }
        return reinterpret_cast<T*>(m_Word);
    }
    operator T*() { return Get(); }
    T* operator->() { return Get(); }
    ImmediatePtr& operator=(T* object)
    {
        m_Word = reinterpret_cast<uintptr_t>(object);
        return *this;
    }

    static const char* GetTypeString() { return PPtrTypeString<T>(); }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        int32_t id = 0;
        if constexpr (!TransferFunction::kIsReading && !TransferFunction::kIsTypeTree)
            id = GetInstanceID();
        if (TransferPPtrInstanceId(id, transfer))
            SetInstanceID(id);
    }

private:
    uintptr_t m_Word = 0;
};

template <class T>
struct SerializeTraits<PPtr<T>>
{
    static const char* GetTypeString() { return PPtrTypeString<T>(); }
    static constexpr bool kAlignAfter = false;
    static constexpr size_t kMinStreamSize = 8;
    template <class TransferFunction>
    static void Transfer(PPtr<T>& data, TransferFunction& transfer)
    {
        data.Transfer(transfer);
    }
};

template <class T>
struct SerializeTraits<ImmediatePtr<T>>
{
    static const char* GetTypeString() { return PPtrTypeString<T>(); }
    static constexpr bool kAlignAfter = false;
    static constexpr size_t kMinStreamSize = 8;
    template <class TransferFunction>
    static void Transfer(ImmediatePtr<T>& data, TransferFunction& transfer)
    {
        data.Transfer(transfer);
    }
};
