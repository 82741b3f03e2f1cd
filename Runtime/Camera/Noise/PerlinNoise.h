#pragma once
// Two-dimensional gradient noise (the z = 0 layer of improved noise), about -1 to 1, 0 at
// whole coordinates and the same for (x, y) and (-x, -y); terrain detail reads it.
float PerlinNoise2D(float x, float y);
