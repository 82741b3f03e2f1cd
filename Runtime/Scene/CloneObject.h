#pragma once
// Object cloning: a game object with its whole subtree and all components, or one
// non-hierarchical object, copied through the write and read transfers; references into
// the copied set are redirected to the copies, the copy is named "(Clone)" and woken.
#include <cstdint>
#include <utility>
#include <vector>

#include "Runtime/Maths/Quaternion.h"
#include "Runtime/Maths/Vector3.h"
#include "Runtime/Memory/STLAllocator.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"

// (source instance ID, copy instance ID), sorted by source, no duplicate sources.
class TempRemapTable
{
public:
    typedef std::pair<int32_t, int32_t> Pair;
    typedef std::vector<Pair, STLAllocator<Pair>> Container;

    TempRemapTable();
    void Reserve(size_t count) { m_Pairs.reserve(count); }
    // Keeps the existing pair when the source is present already.
    void Insert(int32_t source, int32_t copy);
    // The copy's ID, or 0 when the source is not in the table.
    int32_t Find(int32_t source) const;
    const Container& GetPairs() const { return m_Pairs; }
    size_t Size() const { return m_Pairs.size(); }
    void Clear() { m_Pairs.clear(); }

private:
    Container m_Pairs;
};

class RemapFunctorTempRemapTable : public GenerateIDFunctor
{
public:
    explicit RemapFunctorTempRemapTable(const TempRemapTable& table) : m_Table(table) {}
    int32_t GenerateInstanceID(int32_t instanceID, uint32_t metaFlags) override;

private:
    const TempRemapTable& m_Table;
};

// The transfers run with this option while cloning.
enum { kCloningTransferOption = 0x4000 };

Object* CloneObject(Object& source);
Object* InstantiateObject(Object& source, const Vector3f& position, const Quaternionf& rotation);
Object* CloneObjectImpl(Object& source, TempRemapTable& table);
Object* InstantiateObjectNoAwake(Object& source, const Vector3f& position, const Quaternionf& rotation,
                                 TempRemapTable& table);
void AwakeClonedObjects(TempRemapTable& table);
