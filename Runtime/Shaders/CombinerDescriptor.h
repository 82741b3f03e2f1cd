#pragma once
// The 32-bit word a texture-combiner stage of a fixed-function pass compiles to: an
// operation with two arguments (A, B) or, with bit 15, a three-argument operation with T.
// Arguments are a source (previous, texture, constant, primary colour) and an operand
// (colour, alpha, one minus colour, one minus alpha); bits 24-31 hold the scale.
#include <cstdint>

namespace Prismel
{
enum CombinerSource
{
    kCombinerSourcePrevious = 0,
    kCombinerSourceTexture = 1,
    kCombinerSourceConstant = 2,
    kCombinerSourcePrimary = 3,
};

enum CombinerOperand
{
    kCombinerOperandColor = 0,
    kCombinerOperandAlpha = 1,
    kCombinerOperandOneMinusColor = 2,
    kCombinerOperandOneMinusAlpha = 3,
};

enum CombinerOperation
{
    kCombinerReplace = 0,
    kCombinerModulate = 1,
    kCombinerAdd = 2,
    kCombinerAddSigned = 3,
    kCombinerSubtract = 4,
    kCombinerLerp = 5,
    kCombinerDot3 = 6,
    kCombinerDot3RGBA = 7,
};

// A two-argument stage: operation(A, B) x scale.
constexpr uint32_t MakeCombinerDescriptor(int operation, int sourceA, int operandA, int sourceB, int operandB,
                                          int scale = 1)
{
    return static_cast<uint32_t>(sourceB & 3) | (static_cast<uint32_t>(operandB & 0x3F) << 2) |
           (static_cast<uint32_t>(operation & 0x7F) << 8) | (static_cast<uint32_t>(sourceA & 3) << 16) |
           (static_cast<uint32_t>(operandA & 0x3F) << 18) | (static_cast<uint32_t>(scale & 0xFF) << 24);
}

// A three-argument stage: kind 0 lerp(B, A, T), 1 A x T + B, 3 A x T - B; T takes alpha
// (operand 1) or one minus alpha (operand 3).
constexpr uint32_t MakeCombinerDescriptor3(int kind, int sourceA, int operandA, int sourceB, int operandB,
                                           int sourceT, bool oneMinusAlphaT, int scale = 1)
{
    return static_cast<uint32_t>(sourceB & 3) | (static_cast<uint32_t>(operandB & 0x3F) << 2) |
           static_cast<uint32_t>(sourceT & 3) << 8 | (oneMinusAlphaT ? 1u << 11 : 0u) |
           (static_cast<uint32_t>(kind & 3) << 13) | 0x8000u | (static_cast<uint32_t>(sourceA & 3) << 16) |
           (static_cast<uint32_t>(operandA & 0x3F) << 18) | (static_cast<uint32_t>(scale & 0xFF) << 24);
}

// texture x previous: what a stage without its own combine command does.
constexpr uint32_t kCombinerTextureTimesPrevious =
    MakeCombinerDescriptor(kCombinerModulate, kCombinerSourceTexture, kCombinerOperandColor, kCombinerSourcePrevious,
                           kCombinerOperandColor);
}
