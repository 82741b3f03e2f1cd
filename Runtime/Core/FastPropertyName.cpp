/*
 * Interns property names in a map from text to index, asking the built-in tables before handing
 * out a running number. Init fills the map, while GetName and FindByHash walk it. The map pointer
 * doubles as the started flag: the first Init, or the first after Cleanup, sets up the built-in
 * lookups and creates the map.
 */
#include "Runtime/Core/FastPropertyName.h"

#include <cstring>
#include <map>

#include "Runtime/Core/BuiltinShaderParams.h"
#include "base/Logging.h"

namespace
{
struct Crc32Table
{
    uint32_t entries[256];
    Crc32Table()
    {
        for (uint32_t i = 0; i < 256; ++i)
        {
            // Runs one byte value through eight CRC steps, low bit first. For 128, seven plain
            // shifts leave 1 and the eighth step gives 0xEDB88320.
            uint32_t c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? (0xEDB88320u ^ (c >> 1)) : (c >> 1);
            entries[i] = c;
        }
    }
};
const Crc32Table kCrc32Table;

struct PropertyNameLess
{
    // Compares the text; the default order for pointers would compare addresses and miss equal
    // names held in different buffers.
    bool operator()(const char* a, const char* b) const { return std::strcmp(a, b) < 0; }
};
typedef std::map<const char*, int32_t, PropertyNameLess> NameMap;

NameMap* g_Names = nullptr;
// Never reset, so numbers handed out before a clean-up are not reused after it.
int32_t g_NextNumber = 0;

const char kNonInit[] = "<noninit>";
}

uint32_t Crc32OfString(const char* text)
{
    if (!text)
        text = "";
    uint32_t crc = 0xFFFFFFFFu;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p)
        crc = kCrc32Table.entries[(crc ^ *p) & 0xFF] ^ (crc >> 8);
    return ~crc & 0x0FFFFFFFu;
}

void FastPropertyName::Init(const char* name)
{
    if (!name)
    {
        ErrorString("FastPropertyName: a property name must not be null");
        index = -1;
        return;
    }
    if (!g_Names)
    {
        BuiltinShaderParams::Initialize();
        g_Names = new NameMap;
    }

    NameMap::const_iterator found = g_Names->find(name);
    if (found != g_Names->end())
    {
        index = found->second;
        return;
    }

    // A name found in two tables takes the first kind asked. Vector number 5 becomes 0x40000005.
    int number = 0;
    if (BuiltinShaderParams::Find(name, number))
        index = static_cast<int32_t>(kBuiltinVectorTag | static_cast<uint32_t>(number));
    else if (BuiltinShaderParams::FindMatrix(name, number))
        index = static_cast<int32_t>(kBuiltinMatrixTag | static_cast<uint32_t>(number));
    else if (BuiltinShaderParams::FindTexture(name, number))
        index = static_cast<int32_t>(kBuiltinTextureTag | static_cast<uint32_t>(number));
    else
        index = g_NextNumber++;

    // The map stores only the pointer, so the key needs its own copy, which Cleanup releases with
    // delete[].
    const size_t length = std::strlen(name);
    char* copy = new char[length + 1];
    std::memcpy(copy, name, length + 1);
    g_Names->emplace(copy, index);
}

const char* FastPropertyName::GetName() const
{
    // Must precede the tag test: -1 has every bit set and would pass for a texture parameter.
    if (index == -1)
        return kNonInit;
    const uint32_t tag = static_cast<uint32_t>(index) & kTagMask;
    const int number = static_cast<int>(static_cast<uint32_t>(index) & kNumberMask);
    const char* name = nullptr;
    if (tag == kBuiltinMatrixTag)
        name = GetBuiltinMatrixParamName(number);
    else if (tag == kBuiltinTextureTag)
        name = GetBuiltinTexEnvParamName(number);
    else if (tag == kBuiltinVectorTag)
        name = GetBuiltinVectorParamName(number);
    else if (g_Names)
    {
        // The map is ordered by name, so an index takes a linear walk. The returned text belongs
        // to the map and lasts until Cleanup.
        for (NameMap::const_iterator it = g_Names->begin(); it != g_Names->end(); ++it)
        {
            if (it->second == index)
                return it->first;
        }
    }
    return name ? name : kNonInit;
}

int32_t FastPropertyName::FindByHash(uint32_t hash)
{
    if (!g_Names)
        return -1;
    int32_t result = -1;
    for (NameMap::const_iterator it = g_Names->begin(); it != g_Names->end(); ++it)
    {
        // A hash with any of its top four bits set matches nothing, as Crc32OfString masks them
        // off.
        if (Crc32OfString(it->first) == hash)
            result = it->second;
    }
    return result;
}

void FastPropertyName::Cleanup()
{
    if (g_Names)
    {
        for (NameMap::iterator it = g_Names->begin(); it != g_Names->end(); ++it)
            delete[] it->first;
        delete g_Names;
        g_Names = nullptr;
    }
    BuiltinShaderParams::Cleanup();
}
