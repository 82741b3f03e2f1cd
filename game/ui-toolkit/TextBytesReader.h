#pragma once
// Reads UTF-8 text out of a byte buffer: line by line, as "key = value" lines, or as rows
// of comma-separated values with quoting (fields may span lines inside quotes).
#include <cstdint>
#include <string>
#include <unordered_map>

#include "game/ui-toolkit/GrowList.h"
#include "platform/tressel/Object.h"

namespace MovraEngine
{
struct TextAsset;
}

namespace XUI
{
struct TextBytesReader : tressel::Object
{
    using Dictionary = std::unordered_map<std::string, std::string>;

    tressel::ArrayOf<uint8_t>* buffer;
    int32_t offset;

    static TextBytesReader* New(tressel::ArrayOf<uint8_t>* bytes);
    static TextBytesReader* New(MovraEngine::TextAsset* asset);
    // The whole file (read to its end); a missing or unreadable file raises the file error.
    static TextBytesReader* Open(tressel::String* path);
    // As Open, for scripts: only files under the data folder or the persistent folder.
    static TextBytesReader* OpenForScript(tressel::String* path);

    bool CanRead();
    static tressel::String* DecodeLine(tressel::ArrayOf<uint8_t>* bytes, int32_t start, int32_t count);
    tressel::String* ReadLine() { return ReadLine(true); }
    tressel::String* ReadLine(bool skipEmptyLines);
    Dictionary ReadDictionary();
    // The shared row list (valid until the next row is read by any reader), or null.
    GrowList<tressel::String*>* ReadCsvRow();

    static GrowList<tressel::String*>* RowBuffer();
};

// The fixed texts of the formats.
inline constexpr const char* kTextCommentPrefix = "//";
inline constexpr const char* kTextLineBreakEscape = "\\n";
} // namespace XUI
