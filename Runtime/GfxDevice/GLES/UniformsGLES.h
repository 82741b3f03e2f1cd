#pragma once
// Uniforms of a linked GLSL ES program as the engine's program parameters, and their upload
// before a draw: vector values that did not change since the last upload to the same
// location make no API call (the per-program value cache); matrices are always sent.
#include <cstdint>
#include <vector>

#include "Runtime/GfxDevice/GLES/ApiGLES.h"

class GpuProgramParameters;
class BuiltinShaderParamValues;
struct PropertyNamesSet;

// One float4 slot per uniform location; every byte starts as 0xFF so the first upload to
// any location happens.
struct UniformValueCache
{
    std::vector<float> slots;
    int Count() const { return static_cast<int>(slots.size() / 4); }
};

// The engine property name of a built-in GLSL name, or null.
const char* MapBuiltinUniformName(const char* glslName);

void RegisterGLSLUniforms(GLuint program, GpuProgramParameters& parameters, PropertyNamesSet* names,
                          bool assignSamplers);
void AllocateUniformValueCache(UniformValueCache& cache, GpuProgramParameters& parameters, int extraA, int extraB);
// Uploads the parameters' values: from the packed stream (PrepareValues' layout) when given,
// else from the device's built-in values.
void UploadGLSLParameterValues(UniformValueCache& cache, GpuProgramParameters& parameters,
                               const BuiltinShaderParamValues* builtins, const uint8_t* packed);
void SetUniformVector(UniformValueCache& cache, int components, bool isInteger, int location, const float* values);
