/*
 * Turns the kit's two text formats into records and back, and computes the pixels of one pattern.
 * ParsePackage checks package text strictly and yields graphs whose outputs refer to inputs by
 * name; the linker resolves those names to UIDs and hands the result to WriteLinked. ParseLinked
 * reads that text back, so the two must agree on field order. GeneratePattern knows nothing of
 * either format: it takes a generator number and values already looked up, and fills a float
 * image. The functions keep no state between calls.
 */
#include "platform/proctexkit/ProctexKitGraph.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <sstream>

namespace proctexkit
{
namespace
{
// Names in records are one word: no spaces, at most 64 characters.
bool ValidWord(const std::string& word)
{
    // Only emptiness and length need testing, because the callers read words with >>, which
    // already stops at white space.
    return !word.empty() && word.size() <= 64;
}

// A record can't hold an empty field, since >> would skip to the next word, so "-" stands for no
// input.
std::string OptionalName(const std::string& word)
{
    return word == "-" ? std::string() : word;
}

// Uses floor rather than truncation so that negative values wrap upward too: -0.25 gives 0.75.
float Fract(float x)
{
    return x - std::floor(x);
}

// The arithmetic is unsigned on purpose: overflow wraps by definition, and the right shifts bring
// in zeros. The same cell and seed therefore give the same value on each run.
uint32_t HashCell(int x, int y, uint32_t seed)
{
    uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return h ^ (h >> 16);
}

// Lattice value in 0 to 1 for a cell corner, repeating every cells steps in both directions. cells
// must be above 0.
float CellValue(int x, int y, int cells, uint32_t seed)
{
    // The second modulo brings negative remainders back into range: with 8 cells, -1 becomes 7,
    // and 8 becomes 0. The right edge thus reuses the left edge's values and the noise tiles.
    x = ((x % cells) + cells) % cells;
    y = ((y % cells) + cells) % cells;
    return static_cast<float>(HashCell(x, y, seed) & 0xFFFFu) / 65535.0f;
}

// Eases the blend weight so that its slope is zero at 0 and 1, which hides creases along cell
// borders. For example, 0.25 becomes 0.15625, while 0.5 stays 0.5.
float Smooth(float t)
{
    return t * t * (3.0f - 2.0f * t);
}
}

// The position in the table plus one must equal the Generator enum value, so "noise" at index 3
// gives 4. Add new names in enum order and raise the loop bound with them.
int GeneratorFromName(const std::string& name)
{
    static const char* const kNames[] = {"checker", "bricks", "gradient", "noise", "image"};
    for (int i = 0; i < 5; ++i)
        if (name == kNames[i])
            return i + 1;
    return 0;
}

// On failure out may hold the graphs read so far, so callers must drop it when the result is
// false.
bool ParsePackage(const void* bytes, size_t length, std::vector<PackageGraph>& out)
{
    out.clear();
    if (bytes == nullptr || length < 17 || std::memcmp(bytes, "proctex-package 1", 17) != 0)
        return false;
    std::istringstream text(std::string(static_cast<const char*>(bytes), length));
    std::string line;
    std::getline(text, line);
    PackageGraph* graph = nullptr;
    // Each line is parsed by its own stream, so a record with too few fields fails instead of
    // taking words from the next line. Words after the expected fields are ignored.
    while (std::getline(text, line))
    {
        std::istringstream fields(line);
        std::string kind;
        if (!(fields >> kind) || kind[0] == '#')
            continue;
        if (kind == "graph")
        {
            std::string name;
            if (graph != nullptr || !(fields >> name) || !ValidWord(name))
                return false;
            // The pointer into the vector stays valid because another graph can't be appended
            // until "end" has cleared it.
            out.emplace_back();
            graph = &out.back();
            graph->name = name;
        }
        else if (kind == "end")
        {
            if (graph == nullptr)
                return false;
            graph = nullptr;
        }
        else if (kind == "input" && graph != nullptr)
        {
            // UID 0 is refused here and for outputs because linked records use 0 to mean "no
            // input".
            PackageInput input;
            if (!(fields >> input.uid >> input.name >> input.type >> input.values[0] >> input.values[1] >>
                  input.values[2] >> input.values[3]) ||
                !ValidWord(input.name) || input.uid == 0 || input.type < 0 || input.type > 10)
                return false;
            graph->inputs.push_back(input);
        }
        else if (kind == "output" && graph != nullptr)
        {
            PackageOutput output;
            std::string tint, param;
            if (!(fields >> output.uid >> output.generator >> tint >> param) || output.uid == 0 ||
                GeneratorFromName(output.generator) == 0 || !ValidWord(tint) || !ValidWord(param))
                return false;
            output.tint = OptionalName(tint);
            output.param = OptionalName(param);
            graph->outputs.push_back(output);
        }
        else
            return false;
    }
    // A package that stops before "end", or holds no graph, is refused.
    return graph == nullptr && !out.empty();
}

std::string WriteLinked(const LinkedGraph& graph)
{
    std::ostringstream text;
    // Nine significant digits bring a finite float back exactly; the default of six would turn
    // 0.123456789 into 0.123457.
    text.precision(9);
    text << "proctex-linked 1\n";
    for (const LinkedInput& input : graph.inputs)
        text << "input " << input.uid << ' ' << input.type << ' ' << input.values[0] << ' ' << input.values[1] << ' '
             << input.values[2] << ' ' << input.values[3] << ' ' << (input.constant ? 1 : 0) << '\n';
    for (const LinkedSource& source : graph.sources)
        text << "source " << source.uid << ' ' << source.generator << ' ' << source.tint << ' ' << source.param << ' '
             << source.size << ' ' << source.seed << ' ' << source.time << '\n';
    for (const LinkedOutput& output : graph.outputs)
    {
        // After the keyword come 20 fields: three for the output, four for each of the four
        // channels, then useLevels. ParseLinked reads them in this order.
        text << "output " << output.uid << ' ' << output.pixelFormat << ' ' << output.mipmaps;
        for (const ShuffleChannel& channel : output.channels)
            text << ' ' << channel.source << ' ' << channel.channel << ' ' << channel.levels[0] << ' '
                 << channel.levels[1];
        text << ' ' << output.useLevels << '\n';
    }
    return text.str();
}

// Checks the form of the records but not that the UIDs they mention exist. A header with no
// records is accepted and gives an empty graph.
bool ParseLinked(const void* bytes, size_t length, LinkedGraph& out)
{
    out = LinkedGraph();
    if (bytes == nullptr || length < 16 || std::memcmp(bytes, "proctex-linked 1", 16) != 0)
        return false;
    std::istringstream text(std::string(static_cast<const char*>(bytes), length));
    std::string line;
    std::getline(text, line);
    while (std::getline(text, line))
    {
        std::istringstream fields(line);
        std::string kind;
        if (!(fields >> kind))
            continue;
        if (kind == "input")
        {
            LinkedInput input;
            int constant = 0;
            if (!(fields >> input.uid >> input.type >> input.values[0] >> input.values[1] >> input.values[2] >>
                  input.values[3] >> constant))
                return false;
            input.constant = constant != 0;
            out.inputs.push_back(input);
        }
        else if (kind == "source")
        {
            LinkedSource source;
            if (!(fields >> source.uid >> source.generator >> source.tint >> source.param >> source.size >>
                  source.seed >> source.time))
                return false;
            out.sources.push_back(source);
        }
        else if (kind == "output")
        {
            LinkedOutput output;
            if (!(fields >> output.uid >> output.pixelFormat >> output.mipmaps))
                return false;
            // The channel number picks one of four colour components, so anything outside 0 to 3
            // rejects the whole text.
            for (ShuffleChannel& channel : output.channels)
                if (!(fields >> channel.source >> channel.channel >> channel.levels[0] >> channel.levels[1]) ||
                    channel.channel < 0 || channel.channel > 3)
                    return false;
            if (!(fields >> output.useLevels))
                return false;
            out.outputs.push_back(output);
        }
        else
            return false;
    }
    return true;
}

void GeneratePattern(int generator, const PatternInputs& inputs, int width, int height, std::vector<float>& out)
{
    // Sizes are widened before multiplying so that the product isn't computed in int.
    out.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 0.0f);
    const float* tint = inputs.tint;
    for (int y = 0; y < height; ++y)
    {
        for (int x = 0; x < width; ++x)
        {
            // Samples at pixel centres: at width 4 the first pixel has u = 0.125. A time of 5
            // shifts that by half the width to 0.625, and a time of 10 brings the pattern back to
            // its start.
            const float u = Fract((static_cast<float>(x) + 0.5f) / static_cast<float>(width) + inputs.time * 0.1f);
            const float v = (static_cast<float>(y) + 0.5f) / static_cast<float>(height);
            float rgba[4] = {0, 0, 0, 1};
            float p = 0.0f;
            // p blends from this background (0) to the full tint (1); a quarter of the tint is
            // used unless the generator sets its own.
            float background[3] = {tint[0] * 0.25f, tint[1] * 0.25f, tint[2] * 0.25f};
            switch (generator)
            {
            case kGeneratorChecker:
            {
                // The bound of 1 also catches the negative "use the default" value and fractions
                // that would truncate to zero cells.
                const int cells = inputs.param >= 1 ? static_cast<int>(inputs.param) : 8;
                // The parity of column plus row picks the colour: with 8 cells, u = 0.3 and v =
                // 0.1 give 2 + 0, which is even, so the background shows.
                p = static_cast<float>((static_cast<int>(u * static_cast<float>(cells)) +
                                        static_cast<int>(v * static_cast<float>(cells))) &
                                       1);
                break;
            }
            case kGeneratorBricks:
            {
                // Eight rows of four bricks, every other row shifted by half a brick.
                const float mortar = (inputs.param >= 0 ? inputs.param : 6.0f) / 100.0f;
                const float row = v * 8.0f;
                const int rowIndex = static_cast<int>(row);
                const float column = u * 4.0f + ((rowIndex & 1) != 0 ? 0.5f : 0.0f);
                const float inRow = Fract(row), inColumn = Fract(column);
                // Halving keeps joints equally thick on a square image: at the default 6, 0.06 of
                // a 1/8 row and 0.03 of a 1/4 column are both 0.0075.
                const float mortarU = mortar * 0.5f; // bricks are twice as wide as high
                p = (inRow > mortar && inColumn > mortarU) ? 1.0f : 0.0f;
                background[0] = 0.80f;
                background[1] = 0.78f;
                background[2] = 0.74f;
                break;
            }
            case kGeneratorGradient:
                // Row 0 is the top, so the tint is strongest there: with height 4 the first row
                // gets 0.875.
                p = 1.0f - v;
                break;
            case kGeneratorNoise:
            {
                const int cells = inputs.param >= 1 ? static_cast<int>(inputs.param) : 8;
                const float fx = u * static_cast<float>(cells), fy = v * static_cast<float>(cells);
                const int ix = static_cast<int>(std::floor(fx)), iy = static_cast<int>(std::floor(fy));
                const float tx = Smooth(fx - static_cast<float>(ix)), ty = Smooth(fy - static_cast<float>(iy));
                const float a = CellValue(ix, iy, cells, inputs.seed), b = CellValue(ix + 1, iy, cells, inputs.seed);
                const float c = CellValue(ix, iy + 1, cells, inputs.seed);
                const float d = CellValue(ix + 1, iy + 1, cells, inputs.seed);
                // Blends the two upper corners and the two lower ones along x, then blends those
                // results along y.
                p = (a + (b - a) * tx) + ((c + (d - c) * tx) - (a + (b - a) * tx)) * ty;
                break;
            }
            case kGeneratorImage:
            {
                if (inputs.image != nullptr && inputs.imageWidth > 0 && inputs.imageHeight > 0)
                {
                    // Takes the nearest texel without filtering. The clamp keeps the index inside
                    // the row if the product rounds up to the full width.
                    const int sx = std::min(static_cast<int>(u * static_cast<float>(inputs.imageWidth)),
                                            inputs.imageWidth - 1);
                    const int sy = std::min(static_cast<int>(v * static_cast<float>(inputs.imageHeight)),
                                            inputs.imageHeight - 1);
                    const uint8_t* texel =
                        inputs.image + (static_cast<size_t>(sy) * static_cast<size_t>(inputs.imageWidth) +
                                        static_cast<size_t>(sx)) *
                                           4;
                    for (int c = 0; c < 4; ++c)
                        rgba[c] = static_cast<float>(texel[c]) / 255.0f;
                }
                else
                    rgba[3] = 0.0f;
                float* pixel = &out[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4];
                for (int c = 0; c < 4; ++c)
                    pixel[c] = rgba[c] * (c < 3 ? tint[c] : 1.0f);
                // Skips the shared blend below, which would overwrite the picture's alpha with 1.
                continue;
            }
            default:
                break;
            }
            float* pixel = &out[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4];
            for (int c = 0; c < 3; ++c)
                pixel[c] = background[c] + (tint[c] - background[c]) * p;
            pixel[3] = 1.0f;
        }
    }
}
}
