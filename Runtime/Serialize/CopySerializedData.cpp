/*
 * Stores an object through a block writer into a byte array and reads it back through a block
 * reader, so copying state is a write followed by a read with the same transfer flags. Failures
 * are reported through ErrorString and not returned, so callers see no result code. The reference
 * collector is a remap pass that changes nothing: it hands every id back as it came and uses the
 * visit only to record and recurse.
 */
#include "Runtime/Serialize/CopySerializedData.h"

#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Serialize/BinaryTransfer.h"
#include "Runtime/Serialize/TypeTree.h"
#include "base/Logging.h"

void WriteObjectToMemory(Object& object, MemoryStreamBytes& bytes, int transferFlags)
{
    // Swapping with a temporary also frees the old capacity, which clear() would keep.
    MemoryStreamBytes().swap(bytes);
    MemoryCacheWriter sink(bytes);
    BinaryWriteTransfer transfer(transferFlags, -2);
    transfer.GetWriter().InitWrite(sink);
    object.VirtualWrite(transfer);
    const size_t position = transfer.GetWriter().GetPosition();
    // The position is taken before Finish, and Finish runs before the size is compared, so the
    // check sees the array in its final state.
    if (!transfer.GetWriter().Finish() || position != bytes.size())
        ErrorString("Error while writing serialized data.");
}

void ReadObjectFromMemory(Object& object, const MemoryStreamBytes& bytes, int transferFlags)
{
    MemoryCacheReader source(bytes);
    BinaryReadTransfer transfer(transferFlags);
    transfer.GetReader().InitRead(source, 0, bytes.size());
    object.VirtualRead(transfer);
    // Only an overrun is an error: with 100 bytes stored, an end of 96 passes and an end of 104 is
    // reported.
    const size_t end = transfer.GetReader().End();
    // A read past the end stops the position at the last good byte but marks the reader.
    if (bytes.size() < end || transfer.GetReader().IsOutOfRange())
        ErrorString("Error while reading serialized data.");
}

void CopySerializedData(Object& source, Object& destination)
{
    // Both type checks come before any write, so a mismatch leaves the destination untouched.
    if (source.GetClassIdOfInstance() != destination.GetClassIdOfInstance())
    {
        ErrorString("Source and Destination Types do not match");
        return;
    }
    // Only script components have a stored layout of their own (it depends on their script).
    if (source.IsScriptComponent())
    {
        TypeTreeNode sourceTree;
        TypeTreeNode destinationTree;
        GenerateTypeTree(source, sourceTree, kTransferIgnorePPtrs);
        GenerateTypeTree(destination, destinationTree, kTransferIgnorePPtrs);
        if (!TypeTreesEqual(sourceTree, destinationTree))
        {
            ErrorString("Source and Destination Types do not match");
            return;
        }
    }
    MemoryStreamBytes bytes;
    WriteObjectToMemory(source, bytes, kTransferIgnorePPtrs);
    ReadObjectFromMemory(destination, bytes, kTransferIgnorePPtrs);
    destination.OnAfterLoad(4);
}

int32_t IDCollectorFunctor::GenerateInstanceID(int32_t instanceID, uint32_t metaFlags)
{
    if ((metaFlags & kMetaFlagStrongPPtr) == 0)
        return instanceID;
    Object* object = PPtrResolve(instanceID);
    if (object == nullptr)
        return instanceID;
    // The id is recorded before the object is walked, which ends cycles: with A to B to A, the
    // second visit to A fails to insert and returns.
    if (!m_IDs.insert(instanceID).second)
        return instanceID;
    PPtrRemapTransfer transfer(0, false);
    transfer.SetGenerateIDFunctor(this);
    object->VirtualRemapPPtrs(transfer);
    return instanceID;
}

void CollectStrongReferences(Object& object, std::set<int32_t>& ids)
{
    // The starting object's own id ends up in the set too. Ids already present on entry count as
    // visited, so their references are not followed.
    IDCollectorFunctor collector(ids);
    collector.GenerateInstanceID(object.GetInstanceID(), kMetaFlagStrongPPtr);
}
