#pragma once
// The camera-facing triangle strip of the line and trail renderers: two vertices per point,
// offset sideways in camera space by half the interpolated width, coloured from the two end
// colours or a five-colour gradient.
#include <cstdint>

#include "Runtime/Maths/ColorRGBA32.h"

struct LineStripVertex
{
    float position[3];
    uint32_t color;
    float uv[2];
};

struct LineParameters
{
    LineStripVertex* vertexOutput = nullptr;
    // min x, y, z then max x, y, z
    float* boundsOutput = nullptr;
    const uint32_t* gradientColors = nullptr;
    ColorRGBA32 m_StartColor;
    ColorRGBA32 m_EndColor;
    // Column-major 4 x 4; only the upper three rows are used.
    float cameraMatrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    float startWidth = 1.0f;
    float endWidth = 1.0f;
};

// count is at least 2; points holds 3 floats per point.
void BuildLineStrip(const LineParameters& parameters, const float* points, int count);
uint32_t LerpPackedColorTable(const uint32_t* table, uint32_t position);
