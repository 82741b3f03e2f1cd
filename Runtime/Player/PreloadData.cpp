/*
 * Registers the preload list as a class derived from NamedObject, so that stored lists can be
 * created by class identifier.
 */
#include "Runtime/Player/PreloadData.h"

#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Serialize/BinaryTransfer.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/TypeTree.h"

IMPLEMENT_OBJECT_SERIALIZE(PreloadData)

namespace
{
void RegisterPreloadData()
{
    // The parent has to be registered before the class that names it.
    EnsureClassRegistered(NamedObject::kClassId);
    RegisterClass(PreloadData::kClassId, NamedObject::kClassId, "PreloadData", sizeof(PreloadData),
                  &ProduceObjectOf<PreloadData>, false);
}
}

void RegisterPreloadDataClass()
{
    // A repeated call adds no second registration.
    if (HasClassRegistration(PreloadData::kClassId))
        return;
    AddClassRegistration(PreloadData::kClassId, &RegisterPreloadData);
}
