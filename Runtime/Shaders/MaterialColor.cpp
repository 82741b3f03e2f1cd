/*
 * Converts colours between gamma and the active colour space, asking which space is active on each
 * call and returning the input unchanged when it is not linear.
 */
#include "Runtime/Shaders/MaterialColor.h"

#include <cmath>

#include "Runtime/Core/ColorSpace.h"

float GammaToLinearSpace(float value)
{
    // Negative values also take this straight segment, so pow never gets a negative base, which
    // would give NaN with this exponent.
    if (value <= 0.04045f)
        return value / 12.92f;
    if (value < 1.0f)
        return std::pow((value + 0.055f) / 1.055f, 2.4f);
    return std::pow(value, 2.4f);
}

float LinearToGammaSpace(float value)
{
    if (value <= 0.0f)
        return 0.0f;
    if (value <= 0.0031308f)
        return value * 12.92f;
    // For example 0.214 is raised to about 0.526, and 0.526 * 1.055 - 0.055 gives back about 0.5.
    const float raised = std::pow(value, 0.41666f);
    if (value <= 1.0f)
        return raised * 1.055f - 0.055f;
    return raised;
}

bool IsLinearColorSpaceActive()
{
    return GetActiveColorSpace() == kLinearColorSpace;
}

MaterialColor ColorToActiveSpace(const MaterialColor& color)
{
    if (!IsLinearColorSpaceActive())
        return color;
    return MaterialColor{GammaToLinearSpace(color.r), GammaToLinearSpace(color.g), GammaToLinearSpace(color.b),
                         color.a};
}

MaterialColor ColorFromActiveSpace(const MaterialColor& color)
{
    if (!IsLinearColorSpaceActive())
        return color;
    return MaterialColor{LinearToGammaSpace(color.r), LinearToGammaSpace(color.g), LinearToGammaSpace(color.b),
                         color.a};
}

float ColorComponentToActiveSpace(int index, float value)
{
    // Unlike a whole-colour set, a single component is converted whatever its index: an
    // animated alpha of 0.5 lands as about 0.214.
    (void)index;
    if (!IsLinearColorSpaceActive())
        return value;
    return GammaToLinearSpace(value);
}
