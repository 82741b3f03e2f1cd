#pragma once
// Geometry of the three built-in light-volume meshes, made in code: an icosahedron and a twice
// subdivided icosphere whose faces all lie at least 1 from the centre (so a point light of
// range r is enclosed once scaled by r), and a pyramid with its apex at the origin and its
// square base (x, y in -1 ... 1) at z = 1, enclosing a spot light's cone once scaled by
// (range / cot(half angle), range / cot(half angle), range). Positions only, outward faces.
#include <string>

class Mesh;

enum LightVolumeMeshType
{
    kLightVolumeIcosphere = 0,
    kLightVolumeIcosahedron = 1,
    kLightVolumePyramid = 2,
};

// The built-in resource name of a light-volume mesh (0 to 2), or null outside that range.
const char* GetLightVolumeMeshName(int type);
// The light-volume type whose built-in mesh has that name, -1 for any other name.
int FindLightVolumeMeshType(const std::string& name);
// Replaces the mesh's vertices and indices; false for a type outside 0 to 2.
bool BuildLightVolumeMesh(int type, Mesh& mesh);
