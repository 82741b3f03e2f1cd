#pragma once
// Native bodies of the managed physics classes: the ray queries of Physics through the
// raycast module interface (a miss when none is installed), capsule casts, a collider's own
// ray, bounds, closest point and materials, texture coordinates of hits, the box collider's
// centre and size, and the ray and point queries of Physics2D over the 2D world. Rays from
// 3D into the 2D world find nothing yet.

// Keeps the unit with these bodies in the program; call before the run time registers its calls.
void RegisterPhysicsBindings();
