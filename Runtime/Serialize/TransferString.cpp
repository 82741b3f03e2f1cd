/*
 * Writes and reads texts and lists of texts in their binary stored form, and describes the list
 * form to the type-tree builder. The list functions call the single-text ones for each entry and
 * add the alignment themselves, so writer, reader and tree must change together. Both readers
 * first see whether a resource image request is pending, and otherwise check a stored count before
 * sizing memory by it.
 */
#include "Runtime/Serialize/TransferString.h"

#include <cstdint>

#include "Runtime/Serialize/BinaryTransfer.h"
#include "Runtime/Serialize/TypeTree.h"

void TransferWriteString(CachedBlockWriter& writer, const std::string& text)
{
    const int32_t length = static_cast<int32_t>(text.size());
    writer.Write(&length, 4);
    for (char c : text)
        writer.WriteByte(static_cast<uint8_t>(c));
}

bool TransferReadString(BinaryReadTransfer& transfer, std::string& text)
{
    // The stored value here is a size and an offset, in that order, not characters; `text` stays
    // as it was.
    if (transfer.TakeResourceImageRequest())
    {
        int32_t size = 0;
        int32_t offset = 0;
        transfer.ReadInt32(&size);
        transfer.ReadInt32(&offset);
        transfer.GetReader().FetchRange(static_cast<uint32_t>(offset), static_cast<uint32_t>(size));
        return true;
    }
    int32_t length = 0;
    transfer.ReadInt32(&length);
    if (!transfer.CheckStoredCount(length, 1))
    {
        text.clear();
        return false;
    }
    // A fresh buffer of our own: never write through storage another text shares.
    std::string fresh;
    fresh.resize(static_cast<size_t>(length));
    if (length > 0)
        transfer.GetReader().Read(fresh.data(), static_cast<size_t>(length));
    text.swap(fresh);
    return true;
}

void TransferWriteStringVector(CachedBlockWriter& writer, const std::vector<std::string>& list)
{
    const int32_t count = static_cast<int32_t>(list.size());
    writer.Write(&count, 4);
    for (const std::string& text : list)
    {
        TransferWriteString(writer, text);
        // Padding follows each entry: "abcde" takes 4 + 5 = 9 bytes, then 3 of padding. A lone
        // text gets none from TransferWriteString.
        writer.Align();
    }
}

bool TransferReadStringVector(BinaryReadTransfer& transfer, std::vector<std::string>& list)
{
    if (transfer.TakeResourceImageRequest())
    {
        int32_t size = 0;
        int32_t offset = 0;
        transfer.ReadInt32(&size);
        transfer.ReadInt32(&offset);
        transfer.GetReader().FetchRange(static_cast<uint32_t>(offset), static_cast<uint32_t>(size));
        return true;
    }
    int32_t count = 0;
    transfer.ReadInt32(&count);
    if (!transfer.CheckStoredCount(count, 4))
    {
        list.clear();
        return false;
    }
    list.resize(static_cast<size_t>(count));
    for (std::string& text : list)
    {
        // Stops at the first damaged text, because the position of the next is then unknown; the
        // list keeps its new size.
        if (!TransferReadString(transfer, text))
            return false;
        transfer.Align();
    }
    return true;
}

void TransferTypeTreeStringVector(TypeTreeBuildTransfer& transfer, std::vector<std::string>& list, const char* name,
                                  unsigned flags)
{
    transfer.BeginField(name, "vector", &list, flags);
    int32_t count = static_cast<int32_t>(list.size());
    transfer.BeginArrayField("Array", "Array", &count, 0);
    std::string item;
    transfer.Transfer(item, "data");
    transfer.EndArrayField();
    transfer.EndField();
}
