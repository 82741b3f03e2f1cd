/*
 * Computes repeatable gradient noise from a fixed permutation table. The whole part of each
 * coordinate picks a lattice cell, the table hashes its four corners to gradients, and the
 * fractional part blends the four results.
 */
#include "Runtime/Camera/Noise/PerlinNoise.h"

#include <algorithm>
#include <cmath>

namespace
{
// The reference permutation, twice in a row so that indices up to 511 need no wrap.
struct NoisePermutation
{
    int values[512];
    NoisePermutation()
    {
        static const unsigned char base[256] = {
            151, 160, 137, 91,  90,  15,  131, 13,  201, 95,  96,  53,  194, 233, 7,   225, 140, 36,  103, 30,  69,
            142, 8,   99,  37,  240, 21,  10,  23,  190, 6,   148, 247, 120, 234, 75,  0,   26,  197, 62,  94,  252,
            219, 203, 117, 35,  11,  32,  57,  177, 33,  88,  237, 149, 56,  87,  174, 20,  125, 136, 171, 168, 68,
            175, 74,  165, 71,  134, 139, 48,  27,  166, 77,  146, 158, 231, 83,  111, 229, 122, 60,  211, 133, 230,
            220, 105, 92,  41,  55,  46,  245, 40,  244, 102, 143, 54,  65,  25,  63,  161, 1,   216, 80,  73,  209,
            76,  132, 187, 208, 89,  18,  169, 200, 196, 135, 130, 116, 188, 159, 86,  164, 100, 109, 198, 173, 186,
            3,   64,  52,  217, 226, 250, 124, 123, 5,   202, 38,  147, 118, 126, 255, 82,  85,  212, 207, 206, 59,
            227, 47,  16,  58,  17,  182, 189, 28,  42,  223, 183, 170, 213, 119, 248, 152, 2,   44,  154, 163, 70,
            221, 153, 101, 155, 167, 43,  172, 9,   129, 22,  39,  253, 19,  98,  108, 110, 79,  113, 224, 232, 178,
            185, 112, 104, 218, 246, 97,  228, 251, 34,  242, 193, 238, 210, 144, 12,  191, 179, 162, 241, 81,  51,
            145, 235, 249, 14,  239, 107, 49,  192, 214, 31,  181, 199, 106, 157, 184, 84,  204, 176, 115, 121, 50,
            45,  127, 4,   150, 254, 138, 236, 205, 93,  222, 114, 67,  29,  24,  72,  243, 141, 128, 195, 78,  66,
            215, 61,  156, 180};
        // Corner lookups reach index 511: perm[X] + Y is at most 255 + 255, and the next row adds
        // 1.
        for (int i = 0; i < 256; ++i)
            values[i] = values[i + 256] = base[i];
    }
};

const NoisePermutation& Permutation()
{
    static const NoisePermutation table;
    return table;
}

float NoiseFade(float t)
{
    // Eases the blend so that it runs flat at 0 and 1, which hides the cell borders; 0.25 gives
    // about 0.104 and 0.5 gives 0.5.
    return t * t * t * (t * (t * 6 - 15) + 10);
}

float NoiseLerp(float t, float p, float q)
{
    return p + t * (q - p);
}

float NoiseGrad(int hash, float x, float y)
{
    // The low four hash bits choose the gradient. Hash 0 gives x + y, 5 gives -x and 8 gives y,
    // the last two having lost their z term.
    const int h = hash & 15;
    const float a = h < 8 ? x : y;
    const float b = h < 4 ? y : (h == 12 || h == 14 ? x : 0.0f);
    return ((h & 1) ? -a : a) + ((h & 2) ? -b : b);
}
}

float PerlinNoise2D(float x, float y)
{
    // Non-finite or huge coordinates have no fractional part to speak of.
    if (!std::isfinite(x) || !std::isfinite(y))
        return 0.0f;
    // Folding both axes mirrors the noise around zero, so truncation is a floor from here on.
    x = std::fabs(x);
    y = std::fabs(y);
    const float tx = std::trunc(x), ty = std::trunc(y);
    // The wrap to 0..255 happens in floating point, because a huge coordinate would not fit an
    // int. 300.25 gives cell 44 and fraction 0.25, so the pattern repeats every 256 units.
    const int X = static_cast<int>(std::fmod(tx, 256.0f)) & 255, Y = static_cast<int>(std::fmod(ty, 256.0f)) & 255;
    const float fx = std::min(x - tx, 1.0f), fy = std::min(y - ty, 1.0f);
    const float u = NoiseFade(fx), v = NoiseFade(fy);
    const int* perm = Permutation().values;
    const int A = perm[X] + Y, B = perm[X + 1] + Y;
    const int aa = perm[perm[A]], ba = perm[perm[B]], ab = perm[perm[A + 1]], bb = perm[perm[B + 1]];
    return NoiseLerp(v, NoiseLerp(u, NoiseGrad(aa, fx, fy), NoiseGrad(ba, fx - 1, fy)),
                     NoiseLerp(u, NoiseGrad(ab, fx, fy - 1), NoiseGrad(bb, fx - 1, fy - 1)));
}
