#pragma once
// Native bodies of the managed 2D physics classes Physics2D, Collider2D and BoxCollider2D, and
// the managed Collision2D built for the receivers of 2D collision messages.

// Keeps the unit with these bodies in the program and installs the collision maker; call
// before the run time registers its calls.
void RegisterPhysics2DBindings();
