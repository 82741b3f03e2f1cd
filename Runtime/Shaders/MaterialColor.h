#pragma once
// Colours of materials and property blocks: authored and saved in gamma (sRGB) space, handed
// to shaders in the active colour space. Only r, g and b are converted; alpha never is.
namespace Prismel
{
class PropertySheet;
}

// A colour with four float channels.
struct MaterialColor
{
    float r = 0.0f, g = 0.0f, b = 0.0f, a = 0.0f;
    bool operator==(const MaterialColor&) const = default;
};

// One channel, in 32-bit float arithmetic. Values of 1 and above are raised to the power
// without the offset of the curve's lower part.
float GammaToLinearSpace(float value);
// The exponent is 0.41666, as stored colours were made with it, not exactly 1/2.4.
float LinearToGammaSpace(float value);

// The active colour space is linear (1).
bool IsLinearColorSpaceActive();
// r, g and b through GammaToLinearSpace (or LinearToGammaSpace) when the active colour space
// is linear; unchanged otherwise.
MaterialColor ColorToActiveSpace(const MaterialColor& color);
MaterialColor ColorFromActiveSpace(const MaterialColor& color);
// One component of a colour going into the active space: every index is converted, alpha too.
float ColorComponentToActiveSpace(int index, float value);
