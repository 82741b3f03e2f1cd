#pragma once
// The kit's cloth: a position-based solver over the triangles of a cooked cloth mesh. Each step
// integrates the particles, then relaxes stretching (edge lengths) and bending (the distance
// across each pair of neighbouring triangles) constraints, holds a closed cloth's volume under
// pressure, keeps attached particles on their shapes, pushes particles out of the collision
// scene's shapes (and, two-way, pushes dynamic bodies back), keeps particles apart from each
// other (self-collision), keeps skinned particles near their constraint positions, and tears
// over-stretched edges by splitting a vertex. Results go straight into the receive buffers the
// owner hands over, with their counts; every vertex created by tearing gets its parent index.
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/physicskit/PhysicsKitScene.h"

namespace physicskit
{
// Cloth flags.
enum KitClothFlag : uint32_t
{
    kKitClothPressure = 1,
    kKitClothStatic = 2,
    kKitClothDisableCollision = 4,
    kKitClothSelfCollision = 8,
    kKitClothGravity = 0x20,
    kKitClothBending = 0x40,
    kKitClothDamping = 0x100,
    kKitClothTwoWay = 0x200,
    kKitClothTearable = 0x1000,
};

enum KitClothAttachFlag : uint32_t
{
    kKitClothAttachTwoWay = 1,
    kKitClothAttachTearable = 2,
};

enum KitClothMeshFlag : uint32_t
{
    kKitClothMesh16BitIndices = 2,
    kKitClothMeshTearable = 0x100,
};

// What cooking reads: points (three floats each) and triangles (three indices each, 16-bit with
// kKitClothMesh16BitIndices, else 32-bit) at their strides.
struct KitClothMeshDesc
{
    uint32_t numVertices = 0;
    uint32_t numTriangles = 0;
    uint32_t pointStride = 12;
    uint32_t triangleStride = 6;
    const void* points = nullptr;
    const void* triangles = nullptr;
    uint32_t flags = kKitClothMesh16BitIndices;
};

// Appends the cooked form of the mesh to out; false (out unchanged) for no triangles, an index
// out of range, a point that is not finite or a stride too small for its element.
bool CookClothMesh(const KitClothMeshDesc& desc, std::vector<uint8_t>& out);

// A cooked cloth mesh, shared by the cloths made from it.
class KitClothMesh
{
public:
    // Null for bytes that are not a whole cooked mesh.
    static std::shared_ptr<KitClothMesh> Create(const uint8_t* data, size_t size);
    const std::vector<KitVec3>& Points() const { return m_Points; }
    const std::vector<uint32_t>& Indices() const { return m_Indices; }
    bool IsTearable() const { return m_Tearable; }

private:
    std::vector<KitVec3> m_Points;
    std::vector<uint32_t> m_Indices;
    bool m_Tearable = false;
};

// The owner's buffers that each step writes into; counts are written when their pointers are set.
struct KitClothMeshData
{
    KitVec3* positions = nullptr;
    KitVec3* normals = nullptr;
    uint32_t maxVertices = 0;
    uint32_t* numVertices = nullptr;
    uint16_t* indices = nullptr;
    uint32_t maxIndices = 0;
    uint32_t* numIndices = nullptr;
    uint16_t* parentIndices = nullptr;
    uint32_t maxParentIndices = 0;
    uint32_t* numParentIndices = nullptr;
};

struct KitClothDesc
{
    // The mesh's points are placed by this pose.
    KitVec3 position;
    KitQuat rotation;
    std::shared_ptr<KitClothMesh> mesh;
    KitClothMeshData meshData;
    float thickness = 0.01f;
    float selfCollisionThickness = 0.01f;
    float density = 1.0f;
    float bendingStiffness = 1.0f;
    float stretchingStiffness = 1.0f;
    float dampingCoefficient = 0.5f;
    float friction = 0.5f;
    float pressure = 1.0f;
    float tearFactor = 1.5f;
    float collisionResponseCoefficient = 0.2f;
    float attachmentResponseCoefficient = 0.2f;
    float attachmentTearFactor = 1.5f;
    float hardStretchLimitationFactor = 1.0f;
    float toFluidResponseCoefficient = 1.0f;
    float fromFluidResponseCoefficient = 1.0f;
    float minAdhereVelocity = 1.0f;
    uint32_t solverIterations = 5;
    uint32_t hierarchicalSolverIterations = 2;
    KitVec3 externalAcceleration;
    KitVec3 windAcceleration;
    float wakeUpCounter = 0.4f;
    float sleepLinearVelocity = -1.0f;
    bool validBounds = false;
    float relativeGridSpacing = 0.25f;
    uint32_t flags = kKitClothGravity;
    int collisionGroup = 0;
    int64_t userData = 0;
};

// Per particle of a skinned cloth: how far it may stray from its constraint position, a shift
// of that sphere along the constraint normal (as a fraction of the distance), and a backstop
// sphere of the radius behind the skin (its surface the distance behind the constraint
// position) that the particle stays out of; a radius of 0 switches the backstop off.
struct KitClothConstrainCoefficients
{
    float maxDistance = 0.0f;
    float maxDistanceBias = 0.0f;
    float collisionSphereRadius = 0.0f;
    float collisionSphereDistance = 0.0f;
};

class KitClothScene;

class KitCloth
{
public:
    ~KitCloth();
    KitCloth(const KitCloth&) = delete;
    KitCloth& operator=(const KitCloth&) = delete;

    uint32_t GetFlags() const;
    void SetFlags(uint32_t flags);
    void SetThickness(float value);
    float GetThickness() const;
    void SetSelfCollisionThickness(float value);
    void SetBendingStiffness(float value);
    float GetBendingStiffness() const;
    void SetStretchingStiffness(float value);
    float GetStretchingStiffness() const;
    void SetDampingCoefficient(float value);
    float GetDampingCoefficient() const;
    void SetFriction(float value);
    float GetFriction() const;
    void SetPressure(float value);
    float GetPressure() const;
    void SetTearFactor(float value);
    float GetTearFactor() const;
    void SetCollisionResponseCoefficient(float value);
    void SetAttachmentResponseCoefficient(float value);
    void SetAttachmentTearFactor(float value);
    float GetAttachmentTearFactor() const;
    float GetDensity() const;
    void SetExternalAcceleration(const KitVec3& value);
    KitVec3 GetExternalAcceleration() const;
    int64_t GetUserData() const;
    const std::shared_ptr<KitClothMesh>& GetClothMesh() const;

    // Particles that lie within the thickness of the shape follow it from now on; flags
    // KitClothAttachFlag.
    void AttachToShape(const PhysicsKitScene& scene, KitShapeHandle shape, uint32_t flags);
    int GetAttachedParticleCount() const;
    void PutToSleep();
    void WakeUp(float wakeCounter);
    bool IsSleeping() const;

    uint32_t GetParticleCount() const;
    // Moves the particles (and stops them); count entries at the stride, at most the particles.
    void SetPositions(const void* positions, uint32_t stride, uint32_t count);
    void GetPositions(std::vector<KitVec3>& out) const;
    // A skinned cloth's targets; the coefficients are copied.
    void SetConstrainPositions(const void* positions, uint32_t stride, uint32_t count);
    void SetConstrainNormals(const void* normals, uint32_t stride, uint32_t count);
    void SetConstrainCoefficients(const KitClothConstrainCoefficients* coefficients, uint32_t count);

private:
    friend class KitClothScene;
    struct Impl;
    explicit KitCloth(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> m_Impl;
};

// Cloths stepped together. The collision scene, when given, provides the shapes particles
// collide with and attach to; it must outlive this scene.
class KitClothScene
{
public:
    explicit KitClothScene(PhysicsKitScene* collision = nullptr);
    ~KitClothScene();
    KitClothScene(const KitClothScene&) = delete;
    KitClothScene& operator=(const KitClothScene&) = delete;

    // Null when the descriptor is refused (no mesh, receive buffers too small, bad numbers); the
    // reason goes to the kit's output stream.
    KitCloth* CreateCloth(const KitClothDesc& desc);
    void ReleaseCloth(KitCloth* cloth);
    const std::vector<KitCloth*>& GetCloths() const { return m_Cloths; }
    uint32_t GetParticleCount() const;
    void SetGravity(const KitVec3& gravity);
    KitVec3 GetGravity() const;
    // Steps every cloth by dt (substeps of at most 1/60 s) and writes the receive buffers.
    void Simulate(float dt);

private:
    PhysicsKitScene* m_Collision;
    std::vector<KitCloth*> m_Cloths;
    KitVec3 m_Gravity{0.0f, -9.81f, 0.0f};
};
} // namespace physicskit
