#pragma once
// The physics module's entry: the class registrations of the colliders that have code and
// the module interface through which the rest of the engine reaches physics.
#include "Runtime/Core/ModuleInterfaces.h"

class PhysicsModule : public IPhysics
{
public:
    void SetCapsuleHeight(Movra::Component& collider, float height) override;

    // Adds the class registrations; the module interface is installed when the classes
    // initialise and removed when they are cleaned up.
    static void RegisterClasses();
    // Hands RegisterClasses to the engine's class registration.
    static void Register();
};
