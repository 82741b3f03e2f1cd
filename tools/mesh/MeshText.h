#pragma once
// The text form of a mesh (see MeshTool.cpp for its lines): parsed and built into a Mesh.
// movra-mesh writes records from it; movra-gfxcheck builds the demo meshes from it.
#include <string>

class Mesh;

namespace mesh_text
{
// Fills an empty mesh from the text file; false with a message naming the line otherwise.
bool BuildMeshFromText(const std::string& path, Mesh& mesh, std::string& error);
}
