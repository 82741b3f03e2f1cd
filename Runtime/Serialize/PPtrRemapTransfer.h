/*
 * Carries a functor through a walk over an object's fields so that it sees the references and may
 * replace them. Transfer hands a value to SerializeTraits and TransferSTLArray repeats that for
 * elements, while plain data, strings and alignment are ignored. RemapInstanceId is where a
 * reference meets the functor, together with the meta flags gathered on the way down. The
 * constructor's writeBack decides whether the functor's answers are stored or the walk merely
 * looks.
 */
#pragma once
// The reference-remap transfer: a class walk shows every object reference to a functor,
// which may answer a replacement instance identifier.
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Serialize/SerializeTraits.h"

class GenerateIDFunctor
{
public:
    virtual int32_t GenerateInstanceID(int32_t instanceID, uint32_t metaFlags) = 0;
    virtual ~GenerateIDFunctor() {}
};

class PPtrRemapTransfer
{
public:
    static constexpr bool kIsReading = false;
    static constexpr bool kIsWriting = false;
    static constexpr bool kIsRemap = true;
    static constexpr bool kIsTypeTree = false;

    PPtrRemapTransfer(int flags, bool writeBack) : m_Flags(flags), m_ReadPPtrs(writeBack)
    {
        m_MetaFlags.reserve(4);
        m_MetaFlags.push_back(0);
    }

    int GetFlags() const { return m_Flags; }
    bool NeedsInstanceIdRemapping() const { return (m_Flags & kTransferNeedsInstanceIdRemapping) != 0; }
    void SetVersion(int) {}
    void SetGenerateIDFunctor(GenerateIDFunctor* functor) { m_Functor = functor; }
    GenerateIDFunctor* GetGenerateIDFunctor() const { return m_Functor; }
    bool IsWritingPPtrs() const { return m_ReadPPtrs; }
    uint32_t GetMetaFlags() const { return m_CurrentMetaFlags; }
    void* m_UserData = nullptr;

    void PushMetaFlags(uint32_t flags)
    {
        // Flags add up on the way down: pushing 4 below 1 makes 5 current, so a nested field keeps
        // the flags of the fields around it.
        m_MetaFlags.push_back(flags | m_MetaFlags.back());
        m_CurrentMetaFlags = m_MetaFlags.back();
    }
    void PopMetaFlags()
    {
        // The bottom entry, 0, is never popped, so back() has something to read.
        if (m_MetaFlags.size() > 1)
            m_MetaFlags.pop_back();
        m_CurrentMetaFlags = m_MetaFlags.back();
    }

    // Asks the functor about one reference; answers the identifier to store (the old
    // one when nothing is to be written back).
    int32_t RemapInstanceId(int32_t instanceID)
    {
        if (m_Functor == nullptr)
            return instanceID;
        const int32_t answer = m_Functor->GenerateInstanceID(instanceID, m_CurrentMetaFlags);
        // The functor has been asked in either case, so a functor that just collects references
        // works without writeBack.
        return m_ReadPPtrs ? answer : instanceID;
    }

    template <class T>
    void Transfer(T& data, const char*, uint32_t metaFlags = 0)
    {
        if (metaFlags != 0)
            PushMetaFlags(metaFlags);
        SerializeTraits<T>::Transfer(data, *this);
        if (metaFlags != 0)
            PopMetaFlags();
    }

    template <class T>
    void TransferBasicData(T&) {}
    void TransferString(std::string&) {}
    void Align() {}

    template <class Container>
    void TransferSTLArray(Container& data)
    {
        for (auto& item : data)
            Transfer(item, "data");
    }

private:
    int m_Flags;
    GenerateIDFunctor* m_Functor = nullptr;
    std::vector<uint32_t> m_MetaFlags;
    uint32_t m_CurrentMetaFlags = 0;
    bool m_ReadPPtrs;
};
