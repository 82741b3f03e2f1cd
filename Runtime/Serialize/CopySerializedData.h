#pragma once
// Object state through memory instead of files: writing an object's stored form into a
// byte array and reading it back, copying one object's state into another of the same
// class, and collecting everything an object keeps alive through its strong references.
#include <cstdint>
#include <set>

#include "Runtime/Serialize/CacheReaderBase.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"

class Object;

void WriteObjectToMemory(Object& object, MemoryStreamBytes& bytes, int transferFlags);
void ReadObjectFromMemory(Object& object, const MemoryStreamBytes& bytes, int transferFlags);
void CopySerializedData(Object& source, Object& destination);

// Follows references whose meta flags carry the strong bit; each object is walked once.
class IDCollectorFunctor : public GenerateIDFunctor
{
public:
    explicit IDCollectorFunctor(std::set<int32_t>& ids) : m_IDs(ids) {}
    int32_t GenerateInstanceID(int32_t instanceID, uint32_t metaFlags) override;

private:
    std::set<int32_t>& m_IDs;
};

void CollectStrongReferences(Object& object, std::set<int32_t>& ids);
