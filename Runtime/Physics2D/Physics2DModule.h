#pragma once
// The 2D physics module's class registrations.
class Physics2DModule
{
public:
    // Adds the class registrations of the 2D colliders.
    static void RegisterClasses();
    // Hands RegisterClasses to the engine's class registration.
    static void Register();
};
