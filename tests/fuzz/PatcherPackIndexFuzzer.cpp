// The patcher's pack index: the input is an update pack's file list, every line after the
// header a "+MD5 PATH" addition or a "-PATH" removal whose path fields are decoded (folder
// prefixes carried from line to line) and entered into the list map, as an install does.
#include <cstring>
#include <string>

#include "QuarnEngine/Quarn/Patcher/Patcher.h"
#include "QuarnEngine/Quarn/Patcher/UpdateListMap.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace PatcherSpace;
    const std::string text(reinterpret_cast<const char*>(data), size);
    UpdateListMap map;
    std::string prefix;
    size_t start = 0;
    while (start < text.size())
    {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;
        std::string md5;
        std::string field;
        if (line[0] == '+')
        {
            const size_t space = line.find(' ');
            if (space == std::string::npos)
                continue;
            md5 = line.substr(1, space - 1);
            field = line.substr(space + 1);
        }
        else if (line[0] == '-')
        {
            const size_t path = line.find_first_not_of(' ', 1);
            field = path == std::string::npos ? std::string() : line.substr(path);
        }
        else
            continue;
        WString decoded;
        std::string key;
        if (!DecodeListPath(field, prefix, decoded, key))
            continue;
        if (!md5.empty())
            map.Insert(key, md5, decoded);
        map.Find(key);
    }
    for (const UpdateListEntry* entry : map.InOrder())
        map.Find(entry->path);
    return 0;
}
