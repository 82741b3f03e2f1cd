#pragma once
// MovraEngine physics classes: the rigid body, the collider components (Collider, BoxCollider,
// SphereCollider, CapsuleCollider, MeshCollider, CharacterController, WheelCollider; Collider2D, BoxCollider2D), the hit records RaycastHit
// and RaycastHit2D, and the ray and point queries of Physics and Physics2D. Every member
// ends in an internal call found once by name.
#include <cstdint>

#include "platform/tressel/CoreLibrary.h"
#include "scripting-api/MovraEngine/Maths/Bounds.h"
#include "scripting-api/MovraEngine/Maths/Quaternion.h"
#include "scripting-api/MovraEngine/Maths/Vector.h"
#include "scripting-api/MovraEngine/Scripting/Behaviour.h"
#include "scripting-api/MovraEngine/Scripting/GameObject.h"

namespace MovraEngine
{
struct RaycastHit;

// The asset that sets friction and bounciness; reached only as an engine object.
struct PhysicMaterial : Object
{
};

// A simulated body; moves through its physics actor rather than its transform.
struct Rigidbody : Component
{
    void set_useGravity(bool value);
    void set_isKinematic(bool value);
    // True while the body's actor rests (simulation skips it until something wakes it).
    bool IsSleeping();
    // A kinematic body is moved there over the next step; a dynamic one is placed.
    void MovePosition(Vector3 position);
    void MoveRotation(Quaternion rotation);
};

struct Collider : Component
{
    bool get_enabled();
    void set_enabled(bool value);
    bool get_isTrigger();
    void set_isTrigger(bool value);
    // The rigid body the collider's shape hangs on, or null.
    Component* get_attachedRigidbody();
    // The collider's own material: a shared one is copied into an instance on first read.
    PhysicMaterial* get_material();
    void set_material(PhysicMaterial* value);
    PhysicMaterial* get_sharedMaterial();
    void set_sharedMaterial(PhysicMaterial* value);
    Bounds get_bounds();
    Vector3 ClosestPointOnBounds(Vector3 position);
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
    // The texture coordinate at the hit: a mesh collider's first UV set, else (0, 0).
    Vector2 get_textureCoord();
    // (1 - (u + v), u, v) from the barycentric coordinate.
    Vector3 get_barycentricWeights() { return Vector3(1.0f - (m_UV.x + m_UV.y), m_UV.x, m_UV.y); }
    Collider* get_collider() { return m_Collider; }
    // Null when the collider is null or destroyed, else its attached rigid body.
    Component* get_rigidbody();
    // The rigid body's transform when it is alive, else the collider's, else null.
    Transform* get_transform();
};

// One point of a collision as its receiver sees it: "this" collider is the receiver's.
struct ContactPoint
{
    Vector3 m_Point;
    Vector3 m_Normal;
    Collider* m_ThisCollider;
    Collider* m_OtherCollider;

    Vector3 get_point() { return m_Point; }
    Vector3 get_normal() { return m_Normal; }
    Collider* get_thisCollider() { return m_ThisCollider; }
    Collider* get_otherCollider() { return m_OtherCollider; }
};

// The argument of "OnCollisionEnter", "OnCollisionStay" and "OnCollisionExit": the other side
// of the touch and the contact points, built by the engine for each receiver.
struct Collision : tressel::Object
{
    Vector3 m_RelativeVelocity;
    Rigidbody* m_Rigidbody;
    Collider* m_Collider;
    tressel::ArrayOf<ContactPoint>* m_Contacts;

    // The other side's velocity relative to the receiver's.
    Vector3 get_relativeVelocity() { return m_RelativeVelocity; }
    // The other side's body (null for a static collider) and collider.
    Rigidbody* get_rigidbody() { return m_Rigidbody; }
    Collider* get_collider() { return m_Collider; }
    // The other body's transform when it has one, else its collider's.
    Transform* get_transform();
    GameObject* get_gameObject();
    // Never null.
    tressel::ArrayOf<ContactPoint>* get_contacts() { return m_Contacts; }
};

// The capsule that a character moves with; its hits arrive as ControllerColliderHit.
struct CharacterController : Collider
{
};

// A vehicle wheel on its body's actor.
struct WheelCollider : Collider
{
};

// The argument of "OnControllerColliderHit": one shape a character controller's move touched,
// built by the engine for each hit.
struct ControllerColliderHit : tressel::Object
{
    CharacterController* m_Controller;
    Collider* m_Collider;
    Vector3 m_Point;
    Vector3 m_Normal;
    Vector3 m_MoveDirection;
    float m_MoveLength;
    int32_t m_Push;

    CharacterController* get_controller() { return m_Controller; }
    Collider* get_collider() { return m_Collider; }
    // The touched collider's body, or null when it has none (or is gone).
    Component* get_rigidbody();
    GameObject* get_gameObject();
    Transform* get_transform();
    Vector3 get_point() { return m_Point; }
    Vector3 get_normal() { return m_Normal; }
    Vector3 get_moveDirection() { return m_MoveDirection; }
    float get_moveLength() { return m_MoveLength; }
};

struct Physics : tressel::Object
{
    // Every layer except 2 ("Ignore Raycast").
    static constexpr int32_t kDefaultRaycastLayers = ~4;
    static bool Raycast(Vector3 origin, Vector3 direction, RaycastHit& hitInfo);
    static bool Raycast(Vector3 origin, Vector3 direction, RaycastHit& hitInfo, float distance, int32_t layerMask);
    static bool Raycast(Ray ray, RaycastHit& hitInfo);
    static bool Raycast(Ray ray, RaycastHit& hitInfo, float distance, int32_t layerMask);
    // Every hit along the ray, in the order the scene reports them (not sorted); never null.
    static tressel::ArrayOf<RaycastHit>* RaycastAll(Ray ray, float distance, int32_t layerMask);
    static tressel::ArrayOf<RaycastHit>* RaycastAll(Vector3 origin, Vector3 direction, float distance,
                                                    int32_t layerMask);
    // A capsule cast whose two end points are both the origin.
    static bool SphereCast(Vector3 origin, float radius, Vector3 direction, RaycastHit& hitInfo, float distance,
                           int32_t layerMask);
};

struct Rigidbody2D;

// Besides the attached body, the 2D colliders' properties are written, never read back, by
// managed code.
struct Collider2D : Behaviour
{
    void set_isTrigger(bool value);
    Rigidbody2D* get_attachedRigidbody();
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
    // The distance field has no getter: scripts read the fraction.
    float get_fraction() { return m_Fraction; }
    Collider2D* get_collider() { return m_Collider; }
    // Null when the collider is null or destroyed, else the collider's body.
    Rigidbody2D* get_rigidbody();
    // The body's transform when it is alive, else the collider's when it is, else null.
    Transform* get_transform();
};

struct Physics2D : tressel::Object
{
    static constexpr int32_t kDefaultRaycastLayers = ~4;
    // Made at class initialisation; nothing reads it.
    static tressel::Object* s_Unused;

    // The nearest hit; an all-zero hit (no collider) when there is none. Without depths the
    // query takes every depth.
    static RaycastHit2D Raycast(Vector2 origin, Vector2 direction, float distance, int32_t layerMask);
    static RaycastHit2D Raycast(Vector2 origin, Vector2 direction, float distance, int32_t layerMask, float minDepth,
                                float maxDepth);
    static tressel::ArrayOf<RaycastHit2D>* RaycastAll(Vector2 origin, Vector2 direction, float distance,
                                                      int32_t layerMask);
    // The hits of a 3D ray through the 2D world written into `results`; answers how many.
    static int32_t GetRayIntersectionNonAlloc(Ray ray, tressel::ArrayOf<RaycastHit2D>* results, float distance,
                                              int32_t layerMask);
    static Collider2D* OverlapPoint(Vector2 point, int32_t layerMask);
    static tressel::ArrayOf<Collider2D*>* OverlapPointAll(Vector2 point, int32_t layerMask);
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
