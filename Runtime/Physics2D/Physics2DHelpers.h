#pragma once
// Small helpers shared by the 2D physics units: the angle about Z of a world rotation, the
// rotation about Z by an angle, a component's transform, and the transform change flags.
#include <cmath>

#include "Runtime/Maths/Quaternion.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Scene/Transform.h"

enum Physics2DTransformFlags
{
    kPhysics2DMoved = 1,
    kPhysics2DTurned = 2,
    kPhysics2DScaled = 8,
    kPhysics2DParentChanged = 0x20,
};

inline float Physics2DZAngle(const Quaternionf& q) { return 2.0f * std::atan2(q.z, q.w); }

inline Quaternionf Physics2DZRotation(float angle)
{
    return Quaternionf(0.0f, 0.0f, std::sin(angle * 0.5f), std::cos(angle * 0.5f));
}

inline Transform* Physics2DTransformOf(Component& component)
{
    GameObject* owner = component.GetGameObject();
    return owner != nullptr ? dynamic_cast<Transform*>(owner->GetTransform()) : nullptr;
}
