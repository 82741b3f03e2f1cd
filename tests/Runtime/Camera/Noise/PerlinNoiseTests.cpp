// Gradient noise against an independent Python implementation of the same formula over a
// grid, zero at whole coordinates and symmetric through the origin.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Runtime/Camera/Noise/PerlinNoise.h"

namespace
{
// Written independently of the C++ unit: the reference permutation and the improved-noise
// gradient choice, in double precision.
const char* kNoiseScript = R"PY(
import math
p = [151,160,137,91,90,15,131,13,201,95,96,53,194,233,7,225,140,36,103,30,69,142,8,99,37,240,21,10,
23,190,6,148,247,120,234,75,0,26,197,62,94,252,219,203,117,35,11,32,57,177,33,88,237,149,56,87,174,
20,125,136,171,168,68,175,74,165,71,134,139,48,27,166,77,146,158,231,83,111,229,122,60,211,133,230,
220,105,92,41,55,46,245,40,244,102,143,54,65,25,63,161,1,216,80,73,209,76,132,187,208,89,18,169,200,
196,135,130,116,188,159,86,164,100,109,198,173,186,3,64,52,217,226,250,124,123,5,202,38,147,118,126,
255,82,85,212,207,206,59,227,47,16,58,17,182,189,28,42,223,183,170,213,119,248,152,2,44,154,163,70,
221,153,101,155,167,43,172,9,129,22,39,253,19,98,108,110,79,113,224,232,178,185,112,104,218,246,97,
228,251,34,242,193,238,210,144,12,191,179,162,241,81,51,145,235,249,14,239,107,49,192,214,31,181,
199,106,157,184,84,204,176,115,121,50,45,127,4,150,254,138,236,205,93,222,114,67,29,24,72,243,141,
128,195,78,66,215,61,156,180]
assert sorted(p) == list(range(256))
p = p + p
def fade(t): return t*t*t*(t*(t*6-15)+10)
def lerp(t, a, b): return a + t*(b-a)
def grad(h, x, y, z=0.0):
    h &= 15
    u = x if h < 8 else y
    v = y if h < 4 else (x if h in (12, 14) else z)
    return (u if h & 1 == 0 else -u) + (v if h & 2 == 0 else -v)
def noise(x, y):
    x, y = abs(x), abs(y)
    X, Y = int(math.floor(x)) & 255, int(math.floor(y)) & 255
    x -= math.floor(x); y -= math.floor(y)
    u, v = fade(x), fade(y)
    A = p[X] + Y; B = p[X+1] + Y
    return lerp(v, lerp(u, grad(p[p[A]], x, y), grad(p[p[B]], x-1, y)),
                   lerp(u, grad(p[p[A+1]], x, y-1), grad(p[p[B+1]], x-1, y-1)))
for j in range(-12, 13):
    for i in range(-12, 13):
        x, y = i * 0.37 + 0.05, j * 0.29 + 300.0
        print(repr(x), repr(y), repr(noise(x, y)))
)PY";
}

// Runs the reference script in a child python3 process and compares its printed triples of x, y
// and noise with PerlinNoise2D.
TEST(PerlinNoise, MatchesAnIndependentImplementationOverAGrid)
{
    // The process ID in the name keeps test processes running side by side from overwriting each
    // other's script.
    const std::string script = "/tmp/movra-noise-" + std::to_string(getpid()) + ".py";
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before python3 opens it.
    std::ofstream(script) << kNoiseScript;
    FILE* pipe = popen(("python3 " + script).c_str(), "r");
    ASSERT_NE(pipe, nullptr) << "python3 is needed";
    std::string text;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof(buffer), pipe)) > 0)
        text.append(buffer, n);
    // popen succeeds once a shell starts, so a missing python3 or a failed assert in the script
    // shows up here as a nonzero exit status.
    ASSERT_EQ(pclose(pipe), 0) << "the reference script failed (python3 is needed)";
    std::remove(script.c_str());
    std::istringstream lines(text);
    double x, y, expected;
    int count = 0;
    while (lines >> x >> y >> expected)
    {
        // y runs from 296.52 to 303.48, where neighbouring floats are about 3e-5 apart, so the
        // tolerance has to absorb the rounding of the cast. These rows also exercise the wrap at
        // 256: cell 300 uses table entry 300 & 255 = 44.
        EXPECT_NEAR(PerlinNoise2D(static_cast<float>(x), static_cast<float>(y)), expected, 2e-4) << x << ", " << y;
        ++count;
    }
    // Without this count, empty or cut-off output would end the loop early and pass with few or no
    // comparisons.
    EXPECT_EQ(count, 25 * 25);
}

TEST(PerlinNoise, ZeroAtWholeCoordinatesAndSymmetric)
{
    // At whole coordinates both fractions are 0, so the gradient products vanish and an exact
    // comparison is possible. x passes 256 in both directions, which covers the table wrap.
    for (int y = -20; y <= 20; y += 3)
        for (int x = -300; x <= 300; x += 7)
            EXPECT_EQ(PerlinNoise2D(float(x), float(y)), 0.0f) << x << ", " << y;
    float largest = 0;
    for (float y = 0.1f; y < 6; y += 0.43f)
        for (float x = 0.05f; x < 6; x += 0.31f)
        {
            // Together with the next check this asks for mirroring in each axis, as the reference
            // gets by taking absolute values first.
            EXPECT_EQ(PerlinNoise2D(-x, -y), PerlinNoise2D(x, y));
            EXPECT_EQ(PerlinNoise2D(-x, y), PerlinNoise2D(x, y));
            largest = std::max(largest, std::fabs(PerlinNoise2D(x, y)));
        }
    // A function returning 0 everywhere would pass the symmetry checks, so some sample has to be
    // clearly nonzero.
    EXPECT_GT(largest, 0.1f);
    EXPECT_LE(largest, 1.0f);
    // Coordinates that are not finite must give 0 rather than spread NaN to the caller.
    EXPECT_EQ(PerlinNoise2D(NAN, 1.5f), 0.0f);
    EXPECT_EQ(PerlinNoise2D(INFINITY, 1.5f), 0.0f);
}
