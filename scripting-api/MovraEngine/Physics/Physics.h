#pragma once
// MovraEngine physics classes: the collider components (Collider, BoxCollider,
// SphereCollider, CapsuleCollider, MeshCollider; Collider2D, BoxCollider2D), the hit records RaycastHit
// and RaycastHit2D, and the ray and point queries of Physics and Physics2D. Every member
// ends in an internal call found once by name.
#include <cstdint>

#include "platform/tressel/CoreLibrary.h"
#include "scripting-api/MovraEngine/Maths/Bounds.h"
#include "scripting-api/MovraEngine/Maths/Vector.h"
#include "scripting-api/MovraEngine/Scripting/Behaviour.h"
#include "scripting-api/MovraEngine/Scripting/GameObject.h"

namespace MovraEngine
{
struct RaycastHit;

struct Collider : Component
{
    bool get_enabled();
    void set_enabled(bool value);
    bool get_isTrigger();
    void set_isTrigger(bool value);
    // The ray against this collider alone; a mesh collider's hit carries its texture coordinate.
    bool Raycast(Ray ray, RaycastHit& hitInfo, float distance);
};

struct BoxCollider : Collider
{
    Vector3 get_center();
    void set_center(Vector3 value);
    Vector3 get_size();
    void set_size(Vector3 value);
};

// The sphere and capsule reach the engine only as colliders.
struct SphereCollider : Collider
{
};

struct CapsuleCollider : Collider
{
};

// Reaches the engine only as a collider (its mesh is taken from the object's mesh filter).
struct MeshCollider : Collider
{
};

// One 3D ray hit; the layout the native queries fill.
struct RaycastHit
{
    Vector3 m_Point;
    Vector3 m_Normal;
    int32_t m_FaceID;
    float m_Distance;
    Vector2 m_UV;
    Collider* m_Collider;

    Vector3 get_point() { return m_Point; }
    Vector3 get_normal() { return m_Normal; }
    float get_distance() { return m_Distance; }
    Vector2 get_textureCoord() { return m_UV; }
    Collider* get_collider() { return m_Collider; }
    Transform* get_transform();
};

struct Physics : tressel::Object
{
    static constexpr int32_t kDefaultRaycastLayers = ~4;
    static bool Raycast(Ray ray, RaycastHit& hitInfo, float distance, int32_t layerMask);
    static bool Raycast(Vector3 origin, Vector3 direction, RaycastHit& hitInfo, float distance, int32_t layerMask);
    // Every hit along the ray, in the order the scene reports them (not sorted).
    static tressel::ArrayOf<RaycastHit>* RaycastAll(Ray ray, float distance, int32_t layerMask);
};

// The 2D colliders' properties are written, never read back, by managed code.
struct Collider2D : Behaviour
{
    void set_isTrigger(bool value);
};

struct BoxCollider2D : Collider2D
{
    void set_size(Vector2 value);
    void set_center(Vector2 value);
};

// One 2D ray hit; the layout the native queries fill.
struct RaycastHit2D
{
    Vector2 m_Centroid;
    Vector2 m_Point;
    Vector2 m_Normal;
    float m_Distance;
    float m_Fraction;
    Collider2D* m_Collider;

    Vector2 get_point() { return m_Point; }
    Vector2 get_normal() { return m_Normal; }
    float get_distance() { return m_Distance; }
    float get_fraction() { return m_Fraction; }
    Collider2D* get_collider() { return m_Collider; }
    Transform* get_transform();
};

struct Physics2D : tressel::Object
{
    static constexpr int32_t kDefaultRaycastLayers = ~4;
    // The nearest hit; an all-zero hit (no collider) when there is none.
    static RaycastHit2D Raycast(Vector2 origin, Vector2 direction, float distance, int32_t layerMask, float minDepth,
                                float maxDepth);
    // Every hit, sorted by fraction.
    static tressel::ArrayOf<RaycastHit2D>* RaycastAll(Vector2 origin, Vector2 direction, float distance,
                                                      int32_t layerMask, float minDepth, float maxDepth);
    static Collider2D* OverlapPoint(Vector2 point, int32_t layerMask, float minDepth, float maxDepth);
    static tressel::ArrayOf<Collider2D*>* OverlapPointAll(Vector2 point, int32_t layerMask, float minDepth,
                                                          float maxDepth);
};

// Keeps the unit with these classes in the program; call before the run time starts.
void RegisterMovraEnginePhysics();
} // namespace MovraEngine
