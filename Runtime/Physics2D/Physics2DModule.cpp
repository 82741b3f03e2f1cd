/*
 * Registers the abstract Collider2D and the concrete BoxCollider2D with the engine's class
 * registry. Register hands over RegisterClasses, which queues one registration function per class;
 * each of these makes sure its base has a record first.
 */
#include "Runtime/Physics2D/Physics2DModule.h"

#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/Physics2DQueries.h"
#include "Runtime/Player/EngineInitialization.h"

namespace Physics2DModuleUnit
{
void RegisterCollider2DBase()
{
    // The record of the base has to exist before a class can name it as its parent.
    if (FindClassRecord(Behaviour::kClassId) == nullptr)
        EnsureClassRegistered(Behaviour::kClassId);
    RegisterClass(Collider2D::kClassId, Behaviour::kClassId, Collider2D::GetClassStringStatic(), sizeof(Collider2D),
                  nullptr, true);
}

void RegisterBoxCollider2D()
{
    if (FindClassRecord(Collider2D::kClassId) == nullptr)
        EnsureClassRegistered(Collider2D::kClassId);
    RegisterClass(BoxCollider2D::kClassId, Collider2D::kClassId, BoxCollider2D::GetClassStringStatic(),
                  sizeof(BoxCollider2D), &ProduceObjectOf<BoxCollider2D>, false);
}

// Wraps the query unit's release in a plain function that the Collider2D registration can hold as
// a pointer.
void ReleaseWorld2D() { Physics2DQueries::ReleaseWorld(); }
} // namespace Physics2DModuleUnit

void Physics2DModule::RegisterClasses()
{
    using namespace Physics2DModuleUnit;
    AddClassRegistration(Collider2D::kClassId, &RegisterCollider2DBase, nullptr, nullptr, &ReleaseWorld2D);
    AddClassRegistration(BoxCollider2D::kClassId, &RegisterBoxCollider2D);
}

void Physics2DModule::Register() { AddNativeClassRegistrar(&Physics2DModule::RegisterClasses); }
