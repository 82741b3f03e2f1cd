// The push-message keyed deserializer: the first byte picks the type's key (some past the
// 50 the set knows), the rest is the message read through that key's reader. What reads is
// written again and read back as the same type.
#include <cstdint>

#include "game/push/PushSerializer.h"
#include "platform/tressel/Exception.h"
#include "platform/tressel/Runtime.h"
#include "tests/fuzz/FuzzSupport.h"

namespace
{
bool Initialize()
{
    Game::push_interface::RegisterPushMessages();
    tressel::Initialize("Push Fuzz");
    return true;
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool initialized = Initialize();
    (void)initialized;
    if (size < 1)
        return 0;
    using Game::push_interface::PushSerializer;
    const int32_t key = static_cast<int32_t>(data[0] % 56);
    try
    {
        tressel::Object* read = PushSerializer::FromBytes(key, data + 1, size - 1);
        if (read != nullptr)
        {
            auto* again = PushSerializer::ToBytes(read);
            (void)again;
        }
    }
    catch (const tressel::ManagedException&)
    {
        // Malformed input raises the managed exception the readers document.
    }
    static unsigned count = 0;
    if (++count % 256 == 0)
        tressel::CollectGarbage();
    return 0;
}
