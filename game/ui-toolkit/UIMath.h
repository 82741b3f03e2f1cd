#pragma once
// The toolkit's value maths: interpolation and index wrapping, hexadecimal and packed
// colours for the text colour markup, pixel and texture-coordinate rectangles for atlases,
// frame-rate independent springs, distances for touch hit-testing, pivots and screen
// density. No state.
#include <cstdint>
#include <string>

#include "scripting-api/MovraEngine/Maths/Color.h"
#include "scripting-api/MovraEngine/Maths/Quaternion.h"
#include "scripting-api/MovraEngine/Maths/Vector.h"

namespace MovraEngine
{
struct Camera;
}

namespace XUI
{
// Pivot codes: rows top, centre, bottom; columns left, centre, right.
enum class Pivot : int32_t
{
    TopLeft = 0,
    Top = 1,
    TopRight = 2,
    Left = 3,
    Center = 4,
    Right = 5,
    BottomLeft = 6,
    Bottom = 7,
    BottomRight = 8,
};

// Written before the digits of bits 23, 15 and 7 by ToBinaryText.
inline constexpr const char* kBinaryGroupSeparator = " ";

struct UIMath
{
    static float Lerp(float from, float to, float factor);
    static int32_t ClampIndex(int32_t value, int32_t count);
    static int32_t WrapIndex(int32_t value, int32_t count);
    static float WrapAngle(float degrees);
    static float WrapUnit(float value);
    static float RotateTowards(float from, float to, float maxStep);

    static int32_t HexDigitValue(char16_t character);
    static char16_t HexDigitChar(int32_t value);
    static std::string ToHex8(int32_t value);
    static std::string ToHex24(int32_t value);
    static std::string ToHex32(int32_t value);
    static int32_t PackColor(MovraEngine::Color colour);
    static MovraEngine::Color UnpackColor(int32_t packed);
    static MovraEngine::Color UnpackColorUnsigned(uint32_t packed);
    static std::string ToBinaryText(int32_t value, int32_t bitCount);

    static MovraEngine::Rect PixelsToUV(MovraEngine::Rect rect, int32_t width, int32_t height);
    static MovraEngine::Rect UVToPixels(MovraEngine::Rect rect, int32_t width, int32_t height, bool round);
    static MovraEngine::Rect RoundRect(MovraEngine::Rect rect);
    static MovraEngine::Rect SnapUVRect(MovraEngine::Rect rect, int32_t width, int32_t height);
    static MovraEngine::Vector2 KeepRectInside(MovraEngine::Vector2 minRect, MovraEngine::Vector2 maxRect,
                                               MovraEngine::Vector2 minArea, MovraEngine::Vector2 maxArea);
    static MovraEngine::Vector2 KeepRectInsideAligned(MovraEngine::Vector2 minRect, MovraEngine::Vector2 maxRect,
                                                      MovraEngine::Vector2 minArea, MovraEngine::Vector2 maxArea,
                                                      int32_t alignX, int32_t alignY);

    static float SpringFactor(float strength, float deltaTime);
    static float SpringLerp(float from, float to, float strength, float deltaTime);
    static MovraEngine::Vector2 SpringLerp(MovraEngine::Vector2 from, MovraEngine::Vector2 to, float strength,
                                           float deltaTime);
    static MovraEngine::Vector3 SpringLerp(MovraEngine::Vector3 from, MovraEngine::Vector3 to, float strength,
                                           float deltaTime);
    static MovraEngine::Quaternion SpringLerp(MovraEngine::Quaternion from, MovraEngine::Quaternion to, float strength,
                                              float deltaTime);
    static MovraEngine::Vector2 SpringDamp(MovraEngine::Vector2& velocity, float strength, float deltaTime);
    static MovraEngine::Vector3 SpringDamp(MovraEngine::Vector3& velocity, float strength, float deltaTime);

    static float DistanceToSegment(MovraEngine::Vector2 point, MovraEngine::Vector2 a, MovraEngine::Vector2 b);
    // Corners in order; only the first four are used.
    static float DistanceToQuad(const MovraEngine::Vector2* screenCorners, MovraEngine::Vector2 point);
    static float DistanceToQuad(const MovraEngine::Vector3* worldCorners, MovraEngine::Vector2 point,
                                MovraEngine::Camera* camera);
    static MovraEngine::Vector2 PivotOffset(int32_t pivot);
    static int32_t PivotFromOffset(MovraEngine::Vector2 offset);
    // The screen's reported density and the platform code decide.
    static int32_t AdjustForDpi(int32_t height);
    static int32_t AdjustForDpi(int32_t height, float dpi, int32_t platform);

    // Whole milliseconds of a step: capped at 1 s, rounded half to even.
    static int32_t StepMilliseconds(float deltaTime);
};
} // namespace XUI
