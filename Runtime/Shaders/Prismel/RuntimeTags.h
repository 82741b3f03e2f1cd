#pragma once
// The tag values the runtime side understands: pass light modes and render queue names.
#include <string>

namespace Prismel
{
enum PassLightMode
{
    kPassAlways = 0,
    kPassVertex = 1,
    kPassVertexLM = 2,
    kPassVertexLMRGBM = 3,
    kPassForwardBase = 4,
    kPassForwardAdd = 5,
    kPassPrePassBase = 6,
    kPassPrePassFinal = 7,
    kPassShadowCaster = 8,
    kPassShadowCollector = 9,
    kPassLightModeCount = 10,
};

// The upper-case name of a light mode, or null outside the table.
const char* GetPassLightModeName(int lightMode);
// The light mode whose name equals the text ignoring ASCII case; -1 when none does.
int FindPassLightMode(const std::string& text);

struct QueueName
{
    const char* name;
    int queue;
};
extern const QueueName QueueNameTable[5];

// A queue name, optionally followed by a signed offset ("Geometry+1", "AlphaTest 5").
// False leaves out untouched. Offsets saturate at the int range instead of wrapping.
bool ParseQueueTag(const std::string& text, int& out);
}
