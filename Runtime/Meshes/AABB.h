#pragma once
// An axis-aligned box as centre and half size: the local bounds of meshes, renderers and
// the colliders fitted to them.
#include "Runtime/Maths/Vector3.h"

struct AABB
{
    Vector3f m_Center;
    Vector3f m_Extent;

    AABB() = default;
    AABB(const Vector3f& center, const Vector3f& extent) : m_Center(center), m_Extent(extent) {}

    const Vector3f& GetCenter() const { return m_Center; }
    const Vector3f& GetExtent() const { return m_Extent; }

    bool operator==(const AABB& other) const { return m_Center == other.m_Center && m_Extent == other.m_Extent; }
};

static_assert(sizeof(AABB) == 24, "AABB is six packed floats");
