#pragma once
// An object's stored form written alone to a file, as the record tools write mesh and texture
// records for the demo data builder to place into serialized files.
#include <cstdarg>
#include <cstdio>
#include <string>
#include <utility>

#include "Runtime/Objects/Object.h"
#include "Runtime/Serialize/BinaryTransfer.h"
#include "Runtime/Serialize/CacheReaderBase.h"
#include "base/FormatString.h"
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

// The engine's messages as a record tool takes them, through its console hook: each is counted,
// and while a record is read the first is kept for the tool's one line instead of printed.
class RecordMessages
{
public:
    static int Hook(int, const char* format, va_list args)
    {
        std::string text = VFormatString(format, args);
        State& state = Get();
        ++state.count;
        if (!state.reading)
            fputs(text.c_str(), stderr);
        else if (state.first.empty())
            state.first = std::move(text);
        return 0;
    }
    // From here the count starts at 0 and the first message is kept.
    static void BeginRecord()
    {
        State& state = Get();
        state.reading = true;
        state.count = 0;
        state.first.clear();
    }
    static void EndRecord() { Get().reading = false; }
    static int Count() { return Get().count; }
    static void ResetCount() { Get().count = 0; }
    // " (reason)" of the first message kept while the record was read, or empty.
    static std::string Reason()
    {
        const std::string& first = Get().first;
        return first.empty() ? std::string() : " (" + RecordErrorReason(first) + ")";
    }

private:
    struct State
    {
        bool reading = false;
        int count = 0;
        std::string first;
    };
    static State& Get()
    {
        static State state;
        return state;
    }
};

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
