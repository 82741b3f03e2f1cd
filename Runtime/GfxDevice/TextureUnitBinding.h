#pragma once
// One fixed-function texture unit as the pass code prepares it and ApplyTextureUnitBinding
// applies it on the render-thread device.
#include <cstddef>
#include <cstdint>

#include "Runtime/Maths/Matrix4x4.h"

// A texture ID: a process-wide 64-bit number from GfxDevice::CreateTextureID.
typedef uint64_t TextureID;

enum TextureDimension
{
    kTexDimNone = 0,
    kTexDim2D = 2,
    kTexDim3D = 3,
    kTexDimCube = 4,
};

struct TextureUnitBinding
{
    TextureID textureID = 0;
    int32_t unused = 0;
    float mipBias = 0.0f;
    uint16_t flags = 0; // bits 0-3 dimension, 4-7 texgen mode, 8 identity matrix
    // The two reserved fields fill what would be padding, so that it is zeroed: bindings are
    // copied, streamed and compared as bytes, and padding would carry whatever the stack held.
    uint16_t reserved = 0;
    Matrix4x4f matrix;
    uint32_t reservedTail = 0;

    int GetDimension() const { return flags & 0xF; }
    int GetTexGen() const { return (flags >> 4) & 0xF; }
    bool IsIdentity() const { return (flags & 0x100) != 0; }
    static uint16_t MakeFlags(int dimension, int texGen, bool identity)
    {
        return static_cast<uint16_t>((dimension & 0xF) | ((texGen & 0xF) << 4) | (identity ? 0x100 : 0));
    }
};
static_assert(sizeof(TextureUnitBinding) == 88 && offsetof(TextureUnitBinding, matrix) == 20,
              "bindings keep their stored layout: no padding left unnamed");
