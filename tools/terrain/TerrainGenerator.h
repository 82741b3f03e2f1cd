#pragma once
// Terrain assets from a text description: seeded fractal heights, splats placed by height and
// slope, and splat textures of seeded noise. Shared by movra-terrain and the demo data builder.
//
// The description holds one setting per line ("key=value", '#' starts a comment):
//   levels=L                     heightmap of 16 * 2^L + 1 samples a side
//   size=x,y,z                   world size (y is the height of the highest sample)
//   seed=N octaves=N roughness=r frequency=f   the fractal (value noise, octaves halving)
//   floor=h                      heights below h (0..1) are pressed flat towards 0
//   edge=e                       heights fall to 0 over the fraction e of the -z side
//   alphamap=N basemap=N texture=N   alphamap, base map and splat texture resolutions
//   splat name=<n> color=r,g,b noise=a tile=t height=lo,hi slope=lo,hi   (slope in degrees)
#include <cstdint>
#include <string>
#include <vector>

class TerrainData;
class Texture2D;

namespace terraingen
{
struct SplatDescription
{
    std::string name;
    float color[3] = {0.5f, 0.5f, 0.5f};
    float noise = 0.1f;
    float tile = 10.0f;
    float heightRange[2] = {0.0f, 1.0f};
    float slopeRange[2] = {0.0f, 90.0f};
};

struct TerrainDescription
{
    int levels = 4;
    float size[3] = {200.0f, 30.0f, 200.0f};
    uint32_t seed = 1;
    int octaves = 5;
    float roughness = 0.5f;
    float frequency = 3.0f;
    float floorHeight = 0.0f;
    float edge = 0.0f;
    int alphamapResolution = 128;
    int baseMapResolution = 256;
    int textureResolution = 64;
    std::vector<SplatDescription> splats;
};

// False with the reason (and line) for a description it cannot read.
bool ParseTerrainDescription(const std::string& text, TerrainDescription& desc, std::string& error);

// The heights (0..1) of the description, sample (x, y) at x * side + y.
std::vector<float> GenerateHeights(const TerrainDescription& desc);

// What Build made besides the data: the splat textures, then the alphamaps.
struct BuiltTerrain
{
    std::vector<Texture2D*> textures;
};

// Fills the terrain data (heights, patch errors, splats, alphamaps) from the description; the new
// textures are named "<name> splat <i>" and "<name> alpha <i>".
bool BuildTerrain(const TerrainDescription& desc, const std::string& name, TerrainData& data, BuiltTerrain& built,
                  std::string& error);
} // namespace terraingen
