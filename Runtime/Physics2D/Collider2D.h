#pragma once
// The 2D colliders. Collider2D owns a collider's Box2D fixtures and puts them on the body of
// the nearest active Rigidbody2D on its game object or above it, else on the world's static
// ground body, expressed in that body's frame; it re-creates them whenever something they
// depend on changes. BoxCollider2D, CircleCollider2D and EdgeCollider2D supply one box, one
// circle or one open chain; the polygon colliders are in PolygonCollider2D.h.
#include <cstdint>
#include <vector>

#include "Runtime/Maths/Matrix4x4.h"
#include "Runtime/Maths/Vector2.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Scene/Behaviour.h"

class b2Body;
class b2Fixture;
class b2Shape;
struct b2FixtureDef;
class Rigidbody2D;

class Collider2D : public Behaviour
{
public:
    static constexpr int kClassId = 53;
    static const char* GetClassStringStatic() { return "Collider2D"; }
    Collider2D(MemoryLabel label, int mode) : Behaviour(label, mode) {}
    ~Collider2D() override;
    void OnAfterLoad(int mode) override;
    void SetDefaultValues() override;
    void Deactivate(int mode) override;
    void AddToManager() override;
    void RemoveFromManager() override;
    int GetClassIdOfInstance() const override { return kClassId; }
    DECLARE_OBJECT_SERIALIZE()

    // Builds the collider's shapes in the frame of the body GetBodyAndShapeMatrix chooses and
    // hands them to CreateFixtures; the ignored rigid body must not receive them.
    virtual void CreateShapes(Rigidbody2D* ignoredBody) = 0;

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Behaviour::Transfer(transfer);
        transfer.Transfer(m_Material, "m_Material");
        transfer.Transfer(m_IsTrigger, "m_IsTrigger");
        transfer.Align();
    }

    bool GetIsTrigger() const { return m_IsTrigger; }
    void SetIsTrigger(bool trigger);
    int32_t GetMaterialReference() const { return m_Material.instanceID; }
    void SetMaterialReference(int32_t instanceID) { m_Material.instanceID = instanceID; }
    // The rigid body whose (non-static) body carries the fixtures, or null.
    Rigidbody2D* GetAttachedRigidbody() const;

    void Recreate(bool keepContacts, Rigidbody2D* ignoredBody);
    void DestroyFixtures(bool keepContacts);
    // The body to build on and the matrix from the collider's local space into its frame.
    b2Body* GetBodyAndShapeMatrix(Rigidbody2D* ignoredBody, Matrix4x4f& matrix);
    // Without shapes, one fixture from the definition's own shape; else one per shape.
    void CreateFixtures(b2FixtureDef& definition, b2Body* body, const std::vector<b2Shape*>* shapes);
    bool OverlapPoint(const Vector2f& point) const;

    void OnTransformChanged(int flags);
    void OnLayersChanged();

    const std::vector<b2Fixture*>& GetFixtures() const { return m_Fixtures; }
    // Box2D destroyed the fixture along with its body.
    void ForgetFixture(b2Fixture* fixture);
    // The world z of the collider's transform: its depth for queries.
    float GetDepth();

protected:
    // Whether the game object exists and is active.
    bool HasActiveGameObject();

private:
    PhysicsMaterial2DRef m_Material;
    bool m_IsTrigger = false;
    std::vector<b2Fixture*> m_Fixtures;
    // The world the fixtures were made in (a replaced world took them along).
    uint32_t m_FixturesWorld = 0;
};

void RegisterCollider2DMessageHandlers();

// Maps a point of the collider's local plane by the shape matrix.
Vector3f MapShapePoint(const Matrix4x4f& matrix, float x, float y);

class BoxCollider2D : public Collider2D
{
public:
    static constexpr int kClassId = 61;
    static const char* GetClassStringStatic() { return "BoxCollider2D"; }
    BoxCollider2D(MemoryLabel label, int mode) : Collider2D(label, mode) {}
    void SetDefaultValues() override;
    void CheckConsistency() override;
    void Reset() override;
    int GetClassIdOfInstance() const override { return kClassId; }
    void CreateShapes(Rigidbody2D* ignoredBody) override;
    DECLARE_OBJECT_SERIALIZE()

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Collider2D::Transfer(transfer);
        transfer.Transfer(m_Size, "m_Size", 0x200000);
        transfer.Transfer(m_Center, "m_Center", 0x200000);
    }

    Vector2f GetSize() const { return m_Size.Get(); }
    Vector2f GetCenter() const { return m_Center.Get(); }
    // Each component at least 0.0001 (NaN too); re-creates the fixtures unless nothing changed.
    void SetSize(const Vector2f& size);
    void SetCenter(const Vector2f& center);

private:
    StoredVector2f m_Size;
    StoredVector2f m_Center;
};

class CircleCollider2D : public Collider2D
{
public:
    static constexpr int kClassId = 58;
    static const char* GetClassStringStatic() { return "CircleCollider2D"; }
    CircleCollider2D(MemoryLabel label, int mode) : Collider2D(label, mode) {}
    void SetDefaultValues() override;
    void CheckConsistency() override;
    void Reset() override;
    int GetClassIdOfInstance() const override { return kClassId; }
    void CreateShapes(Rigidbody2D* ignoredBody) override;
    DECLARE_OBJECT_SERIALIZE()

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Collider2D::Transfer(transfer);
        transfer.Transfer(m_Radius, "m_Radius");
        transfer.Transfer(m_Center, "m_Center", 0x200000);
    }

    float GetRadius() const { return m_Radius; }
    Vector2f GetCenter() const { return m_Center.Get(); }
    // Clamped to 0.0001 .. 1,000,000; both re-create the fixtures when the value changed.
    void SetRadius(float radius);
    void SetCenter(const Vector2f& center);

private:
    float m_Radius = 0.5f;
    StoredVector2f m_Center;
};

class EdgeCollider2D : public Collider2D
{
public:
    static constexpr int kClassId = 68;
    static const char* GetClassStringStatic() { return "EdgeCollider2D"; }
    EdgeCollider2D(MemoryLabel label, int mode) : Collider2D(label, mode) {}
    void SetDefaultValues() override;
    void Reset() override;
    int GetClassIdOfInstance() const override { return kClassId; }
    void CreateShapes(Rigidbody2D* ignoredBody) override;
    DECLARE_OBJECT_SERIALIZE()

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Collider2D::Transfer(transfer);
        transfer.Transfer(m_Points, "m_Points");
    }

    const std::vector<StoredVector2f>& GetPoints() const { return m_Points; }
    // Fewer than 2 points: false, nothing changes.
    bool SetPoints(const Vector2f* points, int count);
    // Maps the points by the matrix, dropping each that lies within 0.00005025 (squared) of
    // the last one kept; returns the number kept.
    static int TransformPoints(const Matrix4x4f& matrix, const StoredVector2f* points, int count, Vector2f* out);

private:
    std::vector<StoredVector2f> m_Points;
};
