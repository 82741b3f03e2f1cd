#pragma once
// Native bodies of the ray queries of Physics and Physics2D. The 3D cast goes through the
// raycast module interface (a miss when none is installed); there is no 2D world, so the
// 2D queries find nothing and leave the caller's hits as they were.

// Keeps the unit with these bodies in the program; call before the run time registers its calls.
void RegisterPhysicsBindings();
