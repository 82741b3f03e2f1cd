#pragma once
// Uniforms of a linked GLSL ES program as the engine's program parameters, and their upload
// before a draw: vector values that did not change since the last upload to the same
// location make no API call (the per-program value cache); matrices are always sent.
#include <cstdint>
#include <string>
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

// What registering a linked program's uniforms learns from GL, in registration order. Applied
// to fresh parameters it gives the parameters the registration would, without GL: a program
// from the binary cache keeps it beside its binary and links only when it is first drawn.
struct UniformLayout
{
    enum Kind : uint8_t
    {
        kBlock,        // name, a = data size; the block's binding point is its position
        kSampler,      // location, name, a = texture unit, b = dimension
        kValue,        // location, name, a = kind, b = dimension | value type << 8, block (-1: none)
        kArrayTooLong, // the registration's error for an array of more than 99 items
    };
    struct Entry
    {
        uint8_t kind = kValue;
        int32_t location = -1;
        int32_t a = 0;
        int32_t b = 0;
        int32_t block = -1;
        std::string name;
        bool operator==(const Entry&) const = default;
    };
    std::vector<Entry> entries;
    bool operator==(const UniformLayout&) const = default;

    void Serialize(std::vector<uint8_t>& out) const;
    // False for anything that is not a whole layout; the layout is then empty.
    bool Deserialize(const uint8_t* data, size_t size);
};

// Asks GL for the program's uniforms; binds its blocks (block i at point i) and, with
// assignSamplers, sets its samplers' units, so the program must be current.
UniformLayout CollectGLSLUniforms(GLuint program, bool assignSamplers);
void ApplyUniformLayout(const UniformLayout& layout, GpuProgramParameters& parameters, PropertyNamesSet* names);
// The GL state of a layout for a program linked from its binary: block bindings and sampler
// units. The program must be current.
void BindUniformLayout(GLuint program, const UniformLayout& layout);
void AllocateUniformValueCache(UniformValueCache& cache, GpuProgramParameters& parameters, int extraA, int extraB);
// Uploads the parameters' values: from the packed stream (PrepareValues' layout) when given,
// else from the device's built-in values.
void UploadGLSLParameterValues(UniformValueCache& cache, GpuProgramParameters& parameters,
                               const BuiltinShaderParamValues* builtins, const uint8_t* packed);
void SetUniformVector(UniformValueCache& cache, int components, bool isInteger, int location, const float* values);
