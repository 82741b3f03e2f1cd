#include "Runtime/Physics2D/Collider2D.h"

#include <cmath>

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Serialize/BinaryTransfer.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/TypeTree.h"

IMPLEMENT_OBJECT_SERIALIZE(Collider2D)
IMPLEMENT_OBJECT_SERIALIZE(BoxCollider2D)

namespace
{
float RepairedSize(float value) { return std::isfinite(value) && value > 0.0f ? value : 0.0f; }
float RepairedCoordinate(float value) { return std::isfinite(value) ? value : 0.0f; }
} // namespace

void Collider2D::SetDefaultValues()
{
    Behaviour::SetDefaultValues();
    m_Material.instanceID = 0;
    m_IsTrigger = false;
}

bool Collider2D::TakesPartInQueries()
{
    if (!GetEnabled())
        return false;
    GameObject* owner = GetGameObject();
    return owner != nullptr && owner->IsActive();
}

void BoxCollider2D::SetDefaultValues()
{
    Collider2D::SetDefaultValues();
    m_Size = StoredVector2f{1.0f, 1.0f};
    m_Center = StoredVector2f{};
}

void BoxCollider2D::CheckConsistency()
{
    Collider2D::CheckConsistency();
    m_Size = StoredVector2f{RepairedSize(m_Size.x), RepairedSize(m_Size.y)};
    m_Center = StoredVector2f{RepairedCoordinate(m_Center.x), RepairedCoordinate(m_Center.y)};
}

void BoxCollider2D::SetSize(const Vector2f& size) { m_Size = StoredVector2f{RepairedSize(size.x), RepairedSize(size.y)}; }

void BoxCollider2D::SetCenter(const Vector2f& center)
{
    m_Center = StoredVector2f{RepairedCoordinate(center.x), RepairedCoordinate(center.y)};
}
