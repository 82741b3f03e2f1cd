#pragma once
// Geometry of the six built-in primitive meshes, made in code: positions, normals and one
// UV set, one triangle sub-mesh. Sizes: sphere of radius 0.5; capsule and cylinder of
// radius 0.5 and height 2 along y; unit cube; a 10 x 10 plane facing +y; a unit quad in
// the xy plane facing -z.
#include <string>

class Mesh;

// The built-in resource name of a primitive type (0 to 5), or null outside that range.
const char* GetPrimitiveMeshName(int type);
// The primitive type whose built-in mesh has that name, -1 for any other name.
int FindPrimitiveMeshType(const std::string& name);
// Replaces the mesh's vertices and indices by the primitive's; false for a type outside 0 to 5.
bool BuildPrimitiveMesh(int type, Mesh& mesh);
