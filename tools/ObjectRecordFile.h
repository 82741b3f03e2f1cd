#pragma once
// An object's stored form written alone to a file, as the record tools write mesh and texture
// records for the demo data builder to place into serialized files.
#include <cstdio>
#include <string>

#include "Runtime/Objects/Object.h"
#include "Runtime/Serialize/BinaryTransfer.h"
#include "Runtime/Serialize/CacheReaderBase.h"

// False when the file cannot be written whole.
inline bool WriteObjectRecordFile(Object& object, const std::string& path)
{
    MemoryStreamBytes bytes;
    MemoryCacheWriter sink(bytes);
    BinaryWriteTransfer transfer(0);
    transfer.GetWriter().InitWrite(sink);
    object.VirtualWrite(transfer);
    transfer.GetWriter().Finish();
    FILE* file = fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    const bool written = fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return fclose(file) == 0 && written;
}
