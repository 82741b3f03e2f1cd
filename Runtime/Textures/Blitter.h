#pragma once
// The conversion engine behind every CPU image operation: BlitImageData copies one BlitSurface
// into another, converting pixel formats and scaling; a per-call Blitter record picks a row
// routine for the pair of formats. Also flipping, clearing, rectangle blits and mip chains,
// and the floating-point path with its half-precision conversion. No state between calls; any
// thread.
#include <cstdint>

#include "Runtime/Textures/ImageReference.h"

// Operation kinds (bit set).
enum : uint32_t
{
    kBlitScale = 1,
    kBlitConvert = 2,
    kBlitBilinear = 4,
};

struct Blitter;

struct BlitRow
{
    uint8_t* destination = nullptr;
    const uint8_t* source = nullptr;
    const uint8_t* nextSource = nullptr;
    int32_t count = 0;
    uint32_t xStart = 0; // 16.16 fixed point, source pixels
    uint32_t xStep = 0;
    uint32_t yFraction = 0; // weight of the next source row, 0 to 0xFFFF
    int32_t sourceWidth = 0; // bilinear samples pair the last column with itself
};

typedef void (*BlitRowRoutine)(const Blitter& blitter, const BlitRow& row);

struct BlitChannel
{
    int32_t leftShift = 0;
    int32_t rightShift = 0;
    uint32_t mask = 0;
};

struct Blitter
{
    BlitChannel red;
    BlitChannel green;
    BlitChannel blue;
    BlitChannel alpha;
    BlitChannel luminance;
    uint32_t alphaFill = 0;
    PixelFormatDescription destination;
    PixelFormatDescription source;
    uint32_t kind = 0;
    BlitRowRoutine rowRoutine = nullptr;
};

void BlitImageData(const BlitSurface& destination, const BlitSurface& source, ImageBlitMode mode);
Blitter BuildBlitter(const PixelFormatDescription& destination, const PixelFormatDescription& source, uint32_t kind);

// Luminance weights of a channel value: red, green, blue.
const uint8_t* GetLuminanceWeights(int value);

void FlipImageDataY(const BlitSurface& surface);
// Colour word alpha << 24 | red << 16 | green << 8 | blue; flags bit 0 colour, bit 1 alpha.
void ClearImageData(const BlitSurface& surface, uint32_t color, int clearFlags);
bool IntersectRectInt(const RectInt& a, const RectInt& b, RectInt& overlap);
void BlitImageDataAt(const BlitSurface& destination, int x, int y, const BlitSurface& source);
// Fills levels 1 and up of a chain laid out level after level (2D with depth 1, else 3D).
void GenerateMipChain(uint8_t* data, int width, int height, int depth, int format);

// The floating-point path, reached through BlitImageData.
void BlitFloatImageData(const BlitSurface& destination, const BlitSurface& source, ImageBlitMode mode);
void ConvertIntegerToFloatImage(const BlitSurface& destination, const BlitSurface& source);
void ConvertFloatToIntegerImage(const BlitSurface& destination, const BlitSurface& source);
void BlitBilinearFloat(const BlitSurface& destination, const BlitSurface& source);
void ReportFloatScaleUnsupported(const BlitSurface& destination, const BlitSurface& source);
void ConvertFloatChannels(const BlitSurface& destination, const BlitSurface& source);

// Half precision: exact widening by table; narrowing by the fast rule (round half up on the
// magnitude) with the full routine for values outside the normal half range.
void InitHalfLookupTables();
float ConvertHalfToFloat(uint16_t half);
uint16_t ConvertFloatToHalf(float value);
uint16_t ConvertFloatToHalfSlow(uint32_t floatBits);
