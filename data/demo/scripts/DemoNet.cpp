/*
 * Flattens the arguments of one remote call into a single log line; the static class definition
 * publishes the method by name and marks it as an RPC.
 */
#include "data/demo/scripts/DemoNet.h"

#include <string>

#include "Runtime/Network/NetworkScriptTypes.h"
#include "base/FormatString.h"
#include "platform/tressel/Registration.h"
#include "platform/tressel/Text.h"
#include "scripting-api/MovraEngine/Maths/Vector.h"
#include "scripting-api/MovraEngine/Scripting/ScriptingObjects.h"

namespace Demo
{
namespace
{
struct DemoNet : MovraEngine::MovraBehaviour
{
    void Greet(int32_t number, tressel::String* text, MovraEngine::Vector3 at, tressel::ArrayOf<int32_t>* items)
    {
        std::string list;
        // A null or empty list logs as [], and the comma goes before each item but the first: 4
        // and 7 give [4, 7].
        for (uint32_t n = 0; items != nullptr && n < items->length; ++n)
            list += (n > 0 ? ", " : "") + std::to_string(items->Items()[n]);
        const std::string words = text != nullptr ? tressel::StringToUtf8(text) : std::string();
        MovraEngine::Debug::Log(tressel::NewString(FormatString("net: Greet %d %s (%g, %g, %g) [%s]", number,
                                                                words.c_str(), at.x, at.y, at.z, list.c_str())
                                                       .c_str()));
    }
};

tressel::ClassDef<DemoNet, MovraEngine::MovraBehaviour> s_DemoNet(
    "Game.dll", "Demo", "DemoNet",
    [](tressel::ClassBuilder<DemoNet>& c) { c.Method<&DemoNet::Greet>("Greet").Attribute<MovraEngine::RPC>(); });
} // namespace
} // namespace Demo

// Empty because a call to it is enough: the reference makes the linker keep this object file,
// whose static definition does the registering.
void RegisterDemoNet() {}
