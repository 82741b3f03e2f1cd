#include "tests/Runtime/Serialize/SerializeTestSupport.h"

#include "Runtime/Objects/ClassRegistry.h"

namespace SerializeTestSupport
{
IMPLEMENT_OBJECT_SERIALIZE(SerializeTestAsset)

// Registered on first use rather than at start-up, so that the registry the object-model
// tests count stays the built-in one.
void RegisterSerializeTestAsset()
{
    if (FindClassRecord(SerializeTestAsset::kClassId) != nullptr)
        return;
    RegisterClass(SerializeTestAsset::kClassId, NamedObject::kClassId, "SerializeTestAsset", sizeof(SerializeTestAsset),
                  &ProduceObjectOf<SerializeTestAsset>, false);
    InitializeClasses();
}
}
