#pragma once
// Native bodies of the managed physics classes: the ray queries of Physics through the
// raycast module interface (a miss when none is installed), capsule casts, a collider's own
// ray, bounds, closest point and materials, texture coordinates of hits, the box collider's
// centre and size, the managed argument of "OnControllerColliderHit". The 2D classes' bodies
// are in Physics2DBindings.h.

// Keeps the unit with these bodies in the program; call before the run time registers its calls.
void RegisterPhysicsBindings();
