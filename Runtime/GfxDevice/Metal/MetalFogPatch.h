#pragma once
// Fixed-function fog for cross-compiled Metal programs: the source is rewritten to read the
// device's fog constants (vertex buffer 6: fogParams; fragment buffer 1: fogColor) and to
// pass a fog factor from the vertex to the fragment function. Each step needs its anchor
// text; a missing one fails the patch, with the earlier steps' insertions left in place.
#include <string>

enum
{
    kMetalFogVertexBufferIndex = 6,
    kMetalFogFragmentBufferIndex = 1,
};

bool MetalPatchVertexShaderForFog(std::string& source, int fogMode);
bool MetalPatchFragmentShaderForFog(std::string& source);
