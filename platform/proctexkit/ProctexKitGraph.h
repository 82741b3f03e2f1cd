#pragma once
// The stand-in kit's inner records: parsed packages and linked bytes, and the pattern generators.
#include <cstdint>
#include <string>
#include <vector>

namespace proctexkit
{
struct PackageInput
{
    uint32_t uid = 0;
    std::string name;
    int type = 0;
    float values[4] = {0, 0, 0, 0};
};

struct PackageOutput
{
    uint32_t uid = 0;
    std::string generator;
    std::string tint;  // input name or empty
    std::string param; // input name or empty
};

struct PackageGraph
{
    std::string name;
    std::vector<PackageInput> inputs;
    std::vector<PackageOutput> outputs;
};

// False when the bytes are not a package of this kit or a record does not fit.
bool ParsePackage(const void* bytes, size_t length, std::vector<PackageGraph>& out);

struct LinkedInput
{
    uint32_t uid = 0;
    int type = 0;
    float values[4] = {0, 0, 0, 0};
    bool constant = false;
};

// A graph output with its inputs resolved to UIDs (0: none).
struct LinkedSource
{
    uint32_t uid = 0;
    int generator = 0;
    uint32_t tint = 0, param = 0, size = 0, seed = 0, time = 0;
};

struct ShuffleChannel
{
    int32_t source = 0;
    int32_t channel = 0;
    float levels[2] = {0, 1};
};

struct LinkedOutput
{
    uint32_t uid = 0;
    int pixelFormat = 0;
    int mipmaps = 0;
    ShuffleChannel channels[4];
    int32_t useLevels = 0;
};

struct LinkedGraph
{
    std::vector<LinkedInput> inputs;
    std::vector<LinkedSource> sources;
    std::vector<LinkedOutput> outputs;
};

enum Generator
{
    kGeneratorChecker = 1,
    kGeneratorBricks,
    kGeneratorGradient,
    kGeneratorNoise,
    kGeneratorImage,
};
int GeneratorFromName(const std::string& name); // 0 when unknown

std::string WriteLinked(const LinkedGraph& graph);
bool ParseLinked(const void* bytes, size_t length, LinkedGraph& out);

// What a generator reads at one computation.
struct PatternInputs
{
    float tint[4] = {1, 1, 1, 1};
    float param = -1; // < 0: the generator's default
    uint32_t seed = 0;
    float time = 0;
    // Image generator: 8-bit RGBA rows, top row first, of the given size (null: transparent black).
    const uint8_t* image = nullptr;
    int imageWidth = 0, imageHeight = 0;
};

// Linear RGBA in [0, 1] for every pixel of width x height, row 0 at the top.
void GeneratePattern(int generator, const PatternInputs& inputs, int width, int height, std::vector<float>& out);
}
