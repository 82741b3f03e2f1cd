#pragma once
// Native bodies of the managed terrain classes: the terrain component's record (its settings,
// heights, trees, neighbours, enabling and the active terrains), the terrain data's user test
// and the terrain collider's data setter. Every call on a record checks its address: zero
// raises the managed null-reference exception.

// Keeps the unit with these bodies in the program; call before the run time registers its calls.
void RegisterTerrainBindings();
