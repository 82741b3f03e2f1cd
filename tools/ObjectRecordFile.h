#pragma once
// An object's stored form written alone to a file, as the record tools write mesh and texture
// records for the demo data builder to place into serialized files.
#include <cstdio>
#include <string>

#include "Runtime/Objects/Object.h"
#include "Runtime/Serialize/BinaryTransfer.h"
#include "Runtime/Serialize/CacheReaderBase.h"
#include "tools/ToolOutput.h"

// The reason in an engine message about a damaged record: the bracketed detail of "The file ... is
// corrupted!" messages, else the message's first line. The tools print it after their own one
// line instead of the engine's lines, which speak to a player's user.
inline std::string RecordErrorReason(const std::string& message)
{
    const size_t open = message.find('[');
    const size_t close = open == std::string::npos ? std::string::npos : message.find(']', open);
    if (close != std::string::npos)
        return message.substr(open + 1, close - open - 1);
    return message.substr(0, message.find('\n'));
}

// False when the file cannot be written whole.
inline bool WriteObjectRecordFile(Object& object, const std::string& path)
{
    MemoryStreamBytes bytes;
    MemoryCacheWriter sink(bytes);
    BinaryWriteTransfer transfer(0);
    transfer.GetWriter().InitWrite(sink);
    object.VirtualWrite(transfer);
    transfer.GetWriter().Finish();
    movra::tools::MakeOutputFolder(path);
    FILE* file = fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    const bool written = fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return fclose(file) == 0 && written;
}
