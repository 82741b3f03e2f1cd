/*
 * Turns key=value text into a TerrainDescription and builds from it a square heightmap, tiling
 * splat textures and the alphamaps that blend them, all stored in a TerrainData.
 * ParseTerrainDescription checks several ranges that the later steps use as divisors or array
 * sizes. GenerateHeights works from the description alone; BuildTerrain stores its result in the
 * heightmap, then reads heights and normals back from there to weigh the splats, so the heights
 * must be complete before the alphamaps. Terrain and texture noise share one seeded hash and no
 * other random source, so the same description repeats the same heights. BuildVegetation runs
 * last, on the finished terrain.
 */
#include "tools/terrain/TerrainGenerator.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Textures/Objects/Texture2D.h"
#include "Runtime/Textures/TextureFormat.h"

namespace terraingen
{
namespace
{
// Reads exactly count comma-separated finite numbers into out, which must have room for them.
// Values are stored as they are read, so a failure part way leaves the earlier ones in out.
bool ReadNumbers(const std::string& text, size_t count, float* out)
{
    std::stringstream stream(text);
    std::string item;
    size_t k = 0;
    while (std::getline(stream, item, ','))
    {
        // Tested before the write, so a surplus number is refused instead of landing past the end
        // of out.
        if (k >= count)
            return false;
        char* end = nullptr;
        out[k] = std::strtof(item.c_str(), &end);
        // An item fails if strtof used none of it, if something follows the number as in "1.5m",
        // or if it reads as infinity or NaN.
        if (end == item.c_str() || *end != '\0' || !std::isfinite(out[k]))
            return false;
        ++k;
    }
    return k == count;
}

// Accepts a decimal integer within lo..hi, both ends included, and leaves out unchanged on
// failure. Empty text and trailing characters are refused. strtol pins a number too large for a
// long to the limit of that type, which then fails the range test for the bounds used here.
bool ReadWhole(const std::string& text, int lo, int hi, int& out)
{
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (end == text.c_str() || *end != '\0' || value < lo || value > hi)
        return false;
    out = static_cast<int>(value);
    return true;
}

// Integer hash to 0..1.
float Hash(uint32_t seed, int x, int y)
{
    // The arithmetic is unsigned, so products wrap in a defined way and negative lattice
    // coordinates work too. Each input has its own odd multiplier, so swapping x and y gives a
    // different hash.
    uint32_t h = seed * 0x9E3779B1u ^ static_cast<uint32_t>(x) * 0x85EBCA77u ^ static_cast<uint32_t>(y) * 0xC2B2AE3Du;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    h *= 0x297A2D39u;
    h ^= h >> 15;
    // Keeps the low 24 bits, which a float holds exactly; the largest, 16777215, gives exactly 1.
    return static_cast<float>(h & 0xFFFFFFu) / 16777215.0f;
}

// Eases t from 0 to 1 with zero slope at both ends, so neighbouring noise cells join without a
// crease. For example 0.25 gives 0.0625 * 2.5 = 0.15625, and 0.5 stays 0.5.
float Smooth(float t) { return t * t * (3.0f - 2.0f * t); }

// Value noise over a lattice that repeats every `period` cells.
float ValueNoise(uint32_t seed, float x, float y)
{
    // floor rounds down for negatives as well, where a plain cast would round toward zero: -0.25
    // falls in cell -1 with fraction 0.75.
    const int x0 = static_cast<int>(std::floor(x));
    const int y0 = static_cast<int>(std::floor(y));
    const float fx = Smooth(x - static_cast<float>(x0));
    const float fy = Smooth(y - static_cast<float>(y0));
    const float a = Hash(seed, x0, y0);
    const float b = Hash(seed, x0 + 1, y0);
    const float c = Hash(seed, x0, y0 + 1);
    const float d = Hash(seed, x0 + 1, y0 + 1);
    // Blends the corners along x on the two y rows, then blends those two results along y. The
    // result stays between the smallest and largest corner, so within 0..1.
    return (a + (b - a) * fx) + ((c + (d - c) * fx) - (a + (b - a) * fx)) * fy;
}

// Sums octaves of ValueNoise, each at twice the frequency of the one before and roughness times
// its amplitude. Dividing by the summed amplitudes keeps the result in 0..1 for a roughness of
// zero or more: three octaves at 0.5 weigh 1, 0.5 and 0.25 and are divided by 1.75.
float Fractal(uint32_t seed, int octaves, float roughness, float x, float y)
{
    float sum = 0.0f;
    float amplitude = 1.0f;
    float total = 0.0f;
    float frequency = 1.0f;
    for (int o = 0; o < octaves; ++o)
    {
        // The seed moves by 101 per octave so that the octaves do not sample the same lattice
        // values.
        sum += amplitude * ValueNoise(seed + static_cast<uint32_t>(o) * 101u, x * frequency, y * frequency);
        total += amplitude;
        amplitude *= roughness;
        frequency *= 2.0f;
    }
    return total > 0.0f ? sum / total : 0.0f;
}

// Weight of a value against a band: 1 from lo to hi, falling in a straight line to 0 at a distance
// of soft outside it. With lo 0.3 and soft 0.08, the value 0.26 gives -0.5 + 1 = 0.5. soft must be
// above zero, as it is a divisor.
float Ramp(float value, float lo, float hi, float soft)
{
    const float below = std::clamp((value - lo) / soft + 1.0f, 0.0f, 1.0f);
    const float above = std::clamp((hi - value) / soft + 1.0f, 0.0f, 1.0f);
    return below * above;
}

// Makes a square texture set up with mip maps, or returns null if no Texture2D could be produced.
// Its pixels are still to be filled, and the caller must call RebuildMipMaps after writing the top
// level.
Texture2D* NewTexture(int size, int format, const std::string& name)
{
    auto* texture = dynamic_cast<Texture2D*>(ProduceObject(Texture2D::kClassId, 0, 40, kCreateObjectDefault));
    if (texture == nullptr)
        return nullptr;
    texture->InitTexture(size, size, format, kTextureInitMipMap, 1, 0);
    texture->SetName(name.c_str());
    return texture;
}
} // namespace

// Applies the words of each line from left to right. Settings that are not named keep the values
// desc came with, and splat, detail and tree entries are appended, so a second call on the same
// desc adds to them. The first bad word ends the parse with a 1-based line number in error, and
// what was read before it stays in desc.
bool ParseTerrainDescription(const std::string& text, TerrainDescription& desc, std::string& error)
{
    std::stringstream lines(text);
    std::string line;
    int number = 0;
    while (std::getline(lines, line))
    {
        ++number;
        // A "#" cuts the line wherever it stands, even inside a value.
        const size_t hash = line.find('#');
        if (hash != std::string::npos)
            line.resize(hash);
        std::stringstream words(line);
        std::string word;
        // These point at the entry opened on the current line and start as null on each line, so
        // an entry's settings must follow it on that same line. "splat=grass tile=4" sets the tile
        // size, while "tile=4" alone on a line is an unknown setting.
        SplatDescription* splat = nullptr;
        DetailDescription* detail = nullptr;
        TreeDescription* tree = nullptr;
        while (words >> word)
        {
            const size_t equals = word.find('=');
            if (equals == std::string::npos)
            {
                error = "line " + std::to_string(number) + ": expected key=value, got " + word;
                return false;
            }
            const std::string key = word.substr(0, equals);
            const std::string value = word.substr(equals + 1);
            bool ok = true;
            // The order of the tests decides who gets a key that several entries share, such as
            // height, slope or noise: an open detail comes first, then a tree, then a splat.
            if (key == "detail")
            {
                // emplace_back may move the existing elements, so the pointer is taken after it.
                desc.details.emplace_back();
                detail = &desc.details.back();
                detail->name = value;
            }
            else if (key == "tree")
            {
                desc.trees.emplace_back();
                tree = &desc.trees.back();
                tree->prefab = value;
                ok = !value.empty();
            }
            else if (detail != nullptr && key == "mode")
                ok = ReadWhole(value, 0, 2, detail->mode) && detail->mode != 1;
            else if (detail != nullptr && key == "color")
                ok = ReadNumbers(value, 3, detail->healthy);
            else if (detail != nullptr && key == "dry")
                ok = ReadNumbers(value, 3, detail->dry);
            else if (detail != nullptr && key == "width")
                ok = ReadNumbers(value, 2, detail->width) && detail->width[0] > 0.0f;
            else if (detail != nullptr && key == "height")
                ok = ReadNumbers(value, 2, detail->height) && detail->height[0] > 0.0f;
            else if (detail != nullptr && key == "noise")
                ok = ReadNumbers(value, 1, &detail->noise);
            else if (detail != nullptr && key == "count")
                ok = ReadWhole(value, 0, 255, detail->count);
            else if (detail != nullptr && key == "band")
                ok = ReadNumbers(value, 2, detail->band);
            else if (detail != nullptr && key == "slope")
                ok = ReadNumbers(value, 2, detail->slopeRange);
            else if (tree != nullptr && key == "kind")
                ok = (tree->kind = value) == "pine" || value == "broadleaf";
            else if (tree != nullptr && key == "count")
                ok = ReadWhole(value, 0, 100000, tree->count);
            else if (tree != nullptr && key == "height")
                ok = ReadNumbers(value, 2, tree->heightRange);
            else if (tree != nullptr && key == "slope")
                ok = ReadNumbers(value, 2, tree->slopeRange);
            else if (tree != nullptr && key == "scale")
                ok = ReadNumbers(value, 2, tree->scale) && tree->scale[0] > 0.0f;
            else if (tree != nullptr && key == "bend")
                ok = ReadNumbers(value, 1, &tree->bend);
            else if (key == "details")
            {
                float numbers[2] = {0.0f, 0.0f};
                ok = ReadNumbers(value, 2, numbers) && numbers[0] >= 0.0f && numbers[0] <= 256.0f &&
                     numbers[1] >= 1.0f && numbers[1] <= 64.0f;
                desc.detailPatches = static_cast<int>(numbers[0]);
                desc.detailSamples = static_cast<int>(numbers[1]);
            }
            else if (key == "splat")
            {
                desc.splats.emplace_back();
                splat = &desc.splats.back();
                splat->name = value;
            }
            else if (splat != nullptr && key == "name")
                splat->name = value;
            else if (splat != nullptr && key == "color")
                ok = ReadNumbers(value, 3, splat->color);
            else if (splat != nullptr && key == "noise")
                ok = ReadNumbers(value, 1, &splat->noise);
            else if (splat != nullptr && key == "tile")
                ok = ReadNumbers(value, 1, &splat->tile) && splat->tile > 0.0f;
            else if (splat != nullptr && key == "height")
                ok = ReadNumbers(value, 2, splat->heightRange);
            else if (splat != nullptr && key == "slope")
                ok = ReadNumbers(value, 2, splat->slopeRange);
            else if (key == "levels")
                ok = ReadWhole(value, 0, 7, desc.levels);
            else if (key == "size")
                ok = ReadNumbers(value, 3, desc.size) && desc.size[0] > 0 && desc.size[1] > 0 && desc.size[2] > 0;
            else if (key == "seed")
            {
                int seed = 0;
                ok = ReadWhole(value, 0, 1 << 30, seed);
                desc.seed = static_cast<uint32_t>(seed);
            }
            else if (key == "octaves")
                ok = ReadWhole(value, 1, 12, desc.octaves);
            else if (key == "roughness")
                ok = ReadNumbers(value, 1, &desc.roughness);
            else if (key == "frequency")
                ok = ReadNumbers(value, 1, &desc.frequency) && desc.frequency > 0.0f;
            else if (key == "floor")
                ok = ReadNumbers(value, 1, &desc.floorHeight);
            else if (key == "edge")
                ok = ReadNumbers(value, 1, &desc.edge);
            else if (key == "basin")
                ok = ReadNumbers(value, 5, desc.basin) && desc.basin[2] >= 0.0f && desc.basin[3] > desc.basin[2] &&
                     desc.basin[4] >= 0.0f && desc.basin[4] <= 1.0f;
            else if (key == "alphamap")
                ok = ReadWhole(value, 1, 2048, desc.alphamapResolution);
            else if (key == "basemap")
                ok = ReadWhole(value, 1, 2048, desc.baseMapResolution);
            else if (key == "texture")
                ok = ReadWhole(value, 1, 1024, desc.textureResolution);
            else
            {
                // Also reached by a known entry key when no entry of its kind is open on the line.
                error = "line " + std::to_string(number) + ": unknown setting " + key;
                return false;
            }
            if (!ok)
            {
                error = "line " + std::to_string(number) + ": bad value for " + key + ": " + value;
                return false;
            }
        }
    }
    return true;
}

// Returns side * side heights in 0..1, with y running fastest; BuildTerrain reads them with the
// same index. The shaping steps after the noise only multiply by factors from 0 to 1, so they can
// lower a height but not push it above 1.
std::vector<float> GenerateHeights(const TerrainDescription& desc)
{
    // Each level doubles the 16 cells, and the extra sample closes the far edge: levels 3 gives 16
    // * 8 + 1 = 129.
    const int side = 16 * (1 << desc.levels) + 1;
    std::vector<float> heights(static_cast<size_t>(side) * static_cast<size_t>(side));
    for (int x = 0; x < side; ++x)
        for (int y = 0; y < side; ++y)
        {
            // Dividing by side - 1 puts the first sample at 0 and the last at exactly 1.
            const float u = static_cast<float>(x) / static_cast<float>(side - 1);
            const float v = static_cast<float>(y) / static_cast<float>(side - 1);
            float h = Fractal(desc.seed, desc.octaves, desc.roughness, u * desc.frequency, v * desc.frequency);
            // Stretch to 0..1 around the middle, then press the low ground flat.
            h = std::clamp((h - 0.25f) * 1.8f, 0.0f, 1.0f);
            // Below the floor height h becomes h * h / floor, which meets the untouched ground
            // without a step at the floor itself. With a floor of 0.4, a height of 0.2 drops to
            // 0.1.
            if (desc.floorHeight > 0.0f && h < desc.floorHeight)
                h *= h / desc.floorHeight;
            // Fades the ground down to 0 at the v = 0 side; the other three sides are left as they
            // are.
            if (desc.edge > 0.0f && v < desc.edge)
                h *= Smooth(v / desc.edge);
            // The parser accepts a basin only if its outer distance is greater than its inner one
            // and the inner one is not negative. So a parsed basin passes this test, and the
            // division below is never by zero.
            if (desc.basin[3] > 0.0f)
            {
                // Taking the larger of the two axis distances makes the basin square rather than
                // round.
                const float d = std::max(std::fabs(u - desc.basin[0]), std::fabs(v - desc.basin[1]));
                const float rise = Smooth(std::clamp((d - desc.basin[2]) / (desc.basin[3] - desc.basin[2]), 0.0f, 1.0f));
                // Heights are scaled by basin[4] inside the inner distance and are unchanged
                // beyond the outer one. With distances 0.1 and 0.3 and a factor of 0.2, d = 0.2 is
                // half way, rise is 0.5 and h is multiplied by 0.2 + 0.8 * 0.5 = 0.6.
                h *= desc.basin[4] + (1.0f - desc.basin[4]) * rise;
            }
            heights[static_cast<size_t>(x) * static_cast<size_t>(side) + static_cast<size_t>(y)] = h;
        }
    return heights;
}

// Replaces the heights and splats of data and adds each finished splat texture and each alphamap
// to built. On failure it returns false with error set, and the changes made to data so far
// remain.
bool BuildTerrain(const TerrainDescription& desc, const std::string& name, TerrainData& data, BuiltTerrain& built,
                  std::string& error)
{
    const int side = 16 * (1 << desc.levels) + 1;
    const std::vector<float> heights = GenerateHeights(desc);
    Heightmap& map = data.GetHeightmap();
    // The horizontal scale is the distance between samples, so it divides by the number of cells,
    // not samples: a size of 256 at levels 3 gives 256 / 128 = 2.
    map.SetResolution(desc.levels, Vector3f(desc.size[0] / static_cast<float>(side - 1), desc.size[1],
                                            desc.size[2] / static_cast<float>(side - 1)));
    for (int x = 0; x < side; ++x)
        for (int y = 0; y < side; ++y)
            map.SetSample(x, y,
                          static_cast<int16_t>(std::lround(
                              heights[static_cast<size_t>(x) * static_cast<size_t>(side) + static_cast<size_t>(y)] *
                              Heightmap::kMaxHeight)));
    // Runs once all samples are set, and before the heights and normals are read back for the
    // splat weights.
    map.RecomputeAllPatches();

    SplatDatabase& splats = data.GetSplatDatabase();
    splats.SetAlphamapResolution(desc.alphamapResolution);
    splats.SetBaseMapResolution(desc.baseMapResolution);
    // Emptied first because the loops below append, and prototypes must line up by index with the
    // alphamap channels.
    splats.GetSplatPrototypes().clear();
    splats.GetAlphaTextures().clear();
    const int n = static_cast<int>(desc.splats.size());
    for (int i = 0; i < n; ++i)
    {
        const SplatDescription& s = desc.splats[static_cast<size_t>(i)];
        const int t = desc.textureResolution;
        Texture2D* texture = NewTexture(t, kTexFormatARGB32, name + " splat " + std::to_string(i));
        ImageReference image;
        if (texture == nullptr || !texture->GetWriteImageReference(image, 0, 0))
        {
            error = "cannot make the splat texture " + s.name;
            return false;
        }
        for (int y = 0; y < t; ++y)
        {
            uint8_t* row = image.GetRowPtr(y);
            for (int x = 0; x < t; ++x)
            {
                // Noise that tiles: the lattice wraps every 8 cells.
                const float fx = static_cast<float>(x) / static_cast<float>(t) * 8.0f;
                const float fy = static_cast<float>(y) / static_cast<float>(t) * 8.0f;
                float noise = 0.0f;
                float amplitude = 0.5f;
                for (int o = 0; o < 3; ++o)
                {
                    // The period doubles along with the frequency, so each octave still covers the
                    // texture a whole number of times. In octave 1 the last cell is 15, and its
                    // right neighbour 16 % 16 = 0 is the first column again, which hides the seam.
                    const int period = 8 << o;
                    const float px = fx * static_cast<float>(1 << o);
                    const float py = fy * static_cast<float>(1 << o);
                    const int x0 = static_cast<int>(px);
                    const int y0 = static_cast<int>(py);
                    const float ax = Smooth(px - static_cast<float>(x0));
                    const float ay = Smooth(py - static_cast<float>(y0));
                    // The octave number stays below 7, so no two pairs of splat and octave share a
                    // seed.
                    const uint32_t seed = desc.seed * 31u + static_cast<uint32_t>(i) * 7u + static_cast<uint32_t>(o);
                    const float a = Hash(seed, x0 % period, y0 % period);
                    const float b = Hash(seed, (x0 + 1) % period, y0 % period);
                    const float c = Hash(seed, x0 % period, (y0 + 1) % period);
                    const float d = Hash(seed, (x0 + 1) % period, (y0 + 1) % period);
                    // Taking away 0.5 centres each octave on zero, so noise varies the colour both
                    // ways without shifting its average level. The three octaves reach at most
                    // 0.25 + 0.125 + 0.0625 = 0.4375 either way.
                    noise += amplitude * ((a + (b - a) * ax) + ((c + (d - c) * ax) - (a + (b - a) * ax)) * ay - 0.5f);
                    amplitude *= 0.5f;
                }
                // Format 5 stores alpha, then red, green and blue.
                row[x * 4] = 255;
                for (int k = 0; k < 3; ++k)
                    row[x * 4 + 1 + k] = static_cast<uint8_t>(
                        std::clamp((s.color[k] + s.noise * 2.0f * noise) * 255.0f + 0.5f, 0.0f, 255.0f));
            }
        }
        // Must follow the pixel loop, since the smaller levels are made from the top one.
        texture->RebuildMipMaps();
        built.textures.push_back(texture);
        SplatPrototype prototype;
        prototype.texture = PPtr<Texture2D>(texture);
        prototype.tileSize = TerrainVector2{s.tile, s.tile};
        splats.GetSplatPrototypes().push_back(prototype);
    }
    // Weights by height and slope, normalised so each alphamap texel's weights sum to 255.
    const int r = desc.alphamapResolution;
    // One alphamap holds the weights of four splats, rounded up: 5 splats need 2, and none need 0.
    const int groups = (n + 3) / 4;
    std::vector<Texture2D*> alphamaps;
    for (int g = 0; g < groups; ++g)
    {
        Texture2D* alpha = NewTexture(r, kTexFormatARGB32, name + " alpha " + std::to_string(g));
        if (alpha == nullptr)
        {
            error = "cannot make an alphamap";
            return false;
        }
        alphamaps.push_back(alpha);
        built.textures.push_back(alpha);
        splats.GetAlphaTextures().push_back(PPtr<Texture2D>(alpha));
    }
    std::vector<float> weights(static_cast<size_t>(std::max(n, 1)));
    for (int py = 0; py < r; ++py)
        for (int px = 0; px < r; ++px)
        {
            // Alphamap x runs along the terrain's x, its rows along z.
            const float u = (static_cast<float>(px) + 0.5f) / static_cast<float>(r);
            // The half moves the sample to the middle of the texel: with 4 rows, v is 0.125,
            // 0.375, 0.625 and 0.875.
            const float v = (static_cast<float>(py) + 0.5f) / static_cast<float>(r);
            // Divided by the terrain's height so it compares with heightRange on a 0..1 scale.
            const float h = map.GetInterpolatedHeight(u, v) / desc.size[1];
            const Vector3f normal = map.GetInterpolatedNormal(u, v);
            // Angle between the normal and straight up, in degrees, so flat ground is 0. The clamp
            // matters because rounding can push normal.y just past 1, where acos gives NaN.
            const float slope = std::acos(std::clamp(normal.y, -1.0f, 1.0f)) * 57.29578f;
            float total = 0.0f;
            for (int i = 0; i < n; ++i)
            {
                const SplatDescription& s = desc.splats[static_cast<size_t>(i)];
                // The two weights are multiplied, so a splat must suit both height and slope.
                // Bands fade out over 0.08 of the height range and over 6 degrees.
                const float w = Ramp(h, s.heightRange[0], s.heightRange[1], 0.08f) *
                                Ramp(slope, s.slopeRange[0], s.slopeRange[1], 6.0f);
                weights[static_cast<size_t>(i)] = w;
                total += w;
            }
            // Where no splat's bands reach, the first one covers the ground in full; this also
            // keeps total from being zero in the division below.
            if (total <= 0.0f && n > 0)
            {
                weights[0] = 1.0f;
                total = 1.0f;
            }
            for (int g = 0; g < groups; ++g)
            {
                ImageReference image;
                if (!alphamaps[static_cast<size_t>(g)]->GetWriteImageReference(image, 0, 0))
                    continue;
                // Starts at zero so that channels past the last splat carry no weight. Weights of
                // 1 and 0.5 give 1 / 1.5 * 255 = 170 and 85.
                uint8_t channel[4] = {0, 0, 0, 0};
                for (int k = 0; k < 4 && g * 4 + k < n; ++k)
                    channel[k] = static_cast<uint8_t>(
                        std::lround(weights[static_cast<size_t>(g * 4 + k)] / total * 255.0f));
                // Format 5 stores alpha, red, green, blue.
                uint8_t* texel = image.GetRowPtr(py) + px * 4;
                // The first three splats of a group go to red, green and blue and the fourth to
                // alpha, so splat 5 is the green of alphamap 1.
                texel[0] = channel[3];
                texel[1] = channel[0];
                texel[2] = channel[1];
                texel[3] = channel[2];
            }
        }
    for (Texture2D* alpha : alphamaps)
        alpha->RebuildMipMaps();
    // Set after the prototypes and alphamaps are final.
    splats.SetBaseMapDirty();
    return BuildVegetation(desc, name, data, built, error);
}
} // namespace terraingen
