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
//   basin=u,v,inner,outer,keep   a square hollow around (u, v) (0..1 across the terrain): within
//                                inner of it (along either axis) heights keep the fraction
//                                keep, rising smoothly to their whole at outer
//   alphamap=N basemap=N texture=N   alphamap, base map and splat texture resolutions
//   splat name=<n> color=r,g,b noise=a tile=t height=lo,hi slope=lo,hi   (slope in degrees)
//   details=N,S                  detail patches per side and cells per patch side
//   detail=<n> mode=0|2 color=r,g,b dry=r,g,b width=lo,hi height=lo,hi noise=s count=c
//          band=z0,z1 slope=lo,hi   a grass layer of a made blade texture, c per cell of the
//                                band of normalised z (the -z side is the front) not steeper than hi
//   tree=<prefab game object> kind=pine|broadleaf count=N height=lo,hi slope=lo,hi scale=lo,hi
//          bend=b                trees of a made trunk-and-crown mesh with bark and leaf textures,
//                                on normalised heights lo..hi and slopes lo..hi
#include <cstdint>
#include <string>
#include <vector>

class TerrainData;
class Texture2D;
class Mesh;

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

struct DetailDescription
{
    std::string name;
    int mode = 2;
    float healthy[3] = {0.45f, 0.75f, 0.3f};
    float dry[3] = {0.75f, 0.7f, 0.35f};
    float width[2] = {1.0f, 1.5f};
    float height[2] = {0.8f, 1.2f};
    float noise = 0.1f;
    int count = 2;
    float band[2] = {0.0f, 0.1f};
    float slopeRange[2] = {0.0f, 35.0f};
};

struct TreeDescription
{
    std::string prefab;
    std::string kind = "pine";
    int count = 100;
    float heightRange[2] = {0.0f, 1.0f};
    float slopeRange[2] = {0.0f, 30.0f};
    float scale[2] = {0.8f, 1.2f};
    float bend = 1.0f;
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
    // No hollow while outer is 0.
    float basin[5] = {0.5f, 0.5f, 0.0f, 0.0f, 1.0f};
    int alphamapResolution = 128;
    int baseMapResolution = 256;
    int textureResolution = 64;
    std::vector<SplatDescription> splats;
    int detailPatches = 0;
    int detailSamples = 8;
    std::vector<DetailDescription> details;
    std::vector<TreeDescription> trees;
};

// False with the reason (and line) for a description it cannot read.
bool ParseTerrainDescription(const std::string& text, TerrainDescription& desc, std::string& error);

// The heights (0..1) of the description, sample (x, y) at x * side + y.
std::vector<float> GenerateHeights(const TerrainDescription& desc);

// What Build made besides the data: the splat textures, then the alphamaps, then the grass
// textures ("<name>Grass<i>") and each tree's bark and leaves ("<name>Bark<i>",
// "<name>Leaves<i>"); the tree meshes ("<name>Tree<i>", trunk then crown sub-mesh); the
// prefab named by each tree prototype, in prototype order (the caller links them).
struct BuiltTerrain
{
    std::vector<Texture2D*> textures;
    std::vector<Mesh*> meshes;
    std::vector<std::string> treePrefabs;
};

// Fills the terrain data (heights, patch errors, splats, alphamaps, details and trees) from the
// description; the new textures are named "<name> splat <i>" and "<name> alpha <i>".
bool BuildTerrain(const TerrainDescription& desc, const std::string& name, TerrainData& data, BuiltTerrain& built,
                  std::string& error);
// The grass layers and trees of the description (part of BuildTerrain, after the heights).
bool BuildVegetation(const TerrainDescription& desc, const std::string& name, TerrainData& data, BuiltTerrain& built,
                     std::string& error);
} // namespace terraingen
