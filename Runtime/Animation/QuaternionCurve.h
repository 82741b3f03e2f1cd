#pragma once
// A rotation curve of an animation clip: quaternion keys with their in- and out-slopes, the
// wrap modes before the first and after the last key, and the path of the animated transform.
#include <string>
#include <vector>

#include "Runtime/Maths/Quaternion.h"

struct QuaternionKeyframe
{
    float time = 0.0f;
    Quaternionf value;
    Quaternionf inSlope{0.0f, 0.0f, 0.0f, 0.0f};
    Quaternionf outSlope{0.0f, 0.0f, 0.0f, 0.0f};
};

struct QuaternionAnimationCurve
{
    std::vector<QuaternionKeyframe> keys;
    int preInfinity = 2;
    int postInfinity = 2;
    // Evaluation cache: the key span last looked up; -1 when nothing is cached.
    int cacheIndex = -1;
    void ResetCache() { cacheIndex = -1; }
};

struct QuaternionCurve
{
    std::string path;
    QuaternionAnimationCurve curve;
};
