#pragma once
// Transform: a game object's place in space and in the scene hierarchy. Local pose,
// parent and ordered children, world-space queries, the cached local-to-world matrix,
// change notification through the hierarchy, reparenting and path lookup.
#include <cstdint>
#include <vector>

#include "Runtime/Maths/Matrix3x3.h"
#include "Runtime/Maths/Matrix4x4.h"
#include "Runtime/Maths/Quaternion.h"
#include "Runtime/Maths/Vector3.h"
#include "Runtime/Memory/STLAllocator.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/SceneGeneration.h"

template <>
struct SerializeTraits<Vector3f>
{
    static const char* GetTypeString() { return "Vector3f"; }
    static constexpr bool kAlignAfter = false;
    static constexpr size_t kMinStreamSize = 12;
    template <class TransferFunction>
    static void Transfer(Vector3f& data, TransferFunction& transfer)
    {
        transfer.Transfer(data.x, "x");
        transfer.Transfer(data.y, "y");
        transfer.Transfer(data.z, "z");
    }
};

template <>
struct SerializeTraits<Quaternionf>
{
    static const char* GetTypeString() { return "Quaternionf"; }
    static constexpr bool kAlignAfter = false;
    static constexpr size_t kMinStreamSize = 16;
    template <class TransferFunction>
    static void Transfer(Quaternionf& data, TransferFunction& transfer)
    {
        transfer.Transfer(data.x, "x");
        transfer.Transfer(data.y, "y");
        transfer.Transfer(data.z, "z");
        transfer.Transfer(data.w, "w");
    }
};

// Scale kinds of one transform and of a chain (the odd-negative bit is 4).
enum TransformScaleKind
{
    kNoScaleTransform = 0,
    kUniformScaleTransform = 1,
    kNonUniformScaleTransform = 2,
    kOddNegativeScaleTransform = 4,
    kNegativeScaleTransform = 6,
};

// Bits of the change mask handed to SendTransformChanged.
enum TransformChangeFlags
{
    kPositionChanged = 0x01,
    kRotationChanged = 0x02,
    kScaleChanged = 0x08,
    kParentChanged = 0x20,
    kReloaded = 0x40,
    kSiblingOrderChanged = 0x80,
    kChangedThroughParent = 0x100,
};

// Options of SetParent.
enum
{
    kWorldPositionStays = 1,
    kLocalPositionStays = 2,
};

// Combines two scale kinds: uniform and non-uniform are OR-ed, the odd-negative bit XOR-ed.
inline int CombineScaleKinds(int a, int b)
{
    int kind = ((a | b) & 3) | ((a ^ b) & 4);
    if (kind & kNonUniformScaleTransform)
        kind &= ~kUniformScaleTransform;
    return kind;
}

Vector3f RotateVectorByQuat(const Quaternionf& q, const Vector3f& v);
// Unit quaternion, or the identity when the length is below 1e-5.
Quaternionf NormalizeSafe(const Quaternionf& q);

class Transform : public Component
{
public:
    static constexpr int kClassId = 4;
    static const char* GetClassStringStatic() { return "Transform"; }
    typedef std::vector<ImmediatePtr<Transform>, STLAllocator<ImmediatePtr<Transform>>> TransformList;

    Transform(MemoryLabel label, int mode);
    ~Transform() override;

    void OnAfterLoad(int mode) override;
    void CheckConsistency() override;
    void SetDefaultValues() override;
    int GetClassIdOfInstance() const override { return kClassId; }
    uint32_t GetSupportedMessages() override;
    void SupportedMessagesDidChange(uint32_t mask) override;
    DECLARE_OBJECT_SERIALIZE()

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Local values.
    const Vector3f& GetLocalPosition() const { return m_LocalPosition; }
    const Quaternionf& GetLocalRotation() const { return m_LocalRotation; }
    const Vector3f& GetLocalScale() const { return m_LocalScale; }
    void SetLocalPosition(const Vector3f& v);
    void SetLocalRotation(const Quaternionf& q);
    void SetLocalEulerAngles(const Vector3f& degrees);
    Vector3f GetLocalEulerAngles() const;
    void SetLocalScale(const Vector3f& v);
    void SetLocalTRS(const Vector3f& p, const Quaternionf& q, const Vector3f& s);
    // Stores alone, as a load does: no notice and no scale kind; OnAfterLoad follows.
    void StoreLocalPosition(const Vector3f& v) { m_LocalPosition = v; }
    void StoreLocalRotation(const Quaternionf& q) { m_LocalRotation = q; }
    void StoreLocalScale(const Vector3f& v) { m_LocalScale = v; }

    // World values.
    void SetPosition(const Vector3f& v);
    void SetPositionWithoutNotification(const Vector3f& v);
    void SetRotation(const Quaternionf& q);
    void SetRotationVariant(const Quaternionf& q);
    void SetRotationWithoutNotification(const Quaternionf& q);
    void SetPositionAndRotation(const Vector3f& p, const Quaternionf& q);
    void SetPositionAndRotationWithoutNotification(const Vector3f& p, const Quaternionf& q);
    void RotateAroundLocal(const Vector3f& worldAxis, float radians);
    void MoveLocalPointTo(const Vector3f& target, const Vector3f& localPoint);
    Vector3f CalculateMoveLocalPointTo(const Vector3f& target, const Vector3f& localPoint) const;

    // Deferred setters: flags are collected and sent by SendPendingChanges.
    void SetLocalPositionDeferred(const Vector3f& v);
    void SetLocalRotationDeferred(const Quaternionf& q);
    void SetLocalScaleDeferred(const Vector3f& v);
    // Stores that always raise their change bits, also for a value equal to the current one.
    void StoreLocalPositionDeferred(const Vector3f& v);
    void StoreLocalRotationDeferred(const Quaternionf& q);
    void StoreLocalScaleDeferred(const Vector3f& v);
    void SendPendingChanges();

    Vector3f GetPosition() const;
    Quaternionf GetRotation() const;
    void GetPositionAndRotation(Vector3f& position, Quaternionf& rotation) const;
    int GetPositionRotationAndScaleKind(Vector3f& position, Quaternionf& rotation) const;
    Vector3f TransformPointFrom(const Vector3f& p) const;
    Vector3f InverseTransformPoint(const Vector3f& p) const;
    Vector3f TransformDirection(const Vector3f& d) const;
    Vector3f InverseTransformDirection(const Vector3f& d) const;
    Matrix3x3f GetWorldRotationAndScale() const;
    Vector3f GetWorldScaleLossy() const;

    // Matrices.
    int CalculateLocalToWorldMatrix(Matrix4x4f& out);
    Matrix4x4f GetLocalToWorldMatrix();
    Matrix4x4f GetWorldToLocalMatrix() const;
    Matrix4x4f GetLocalToWorldMatrixNoScale() const;
    Matrix4x4f GetWorldToLocalMatrixNoScale() const;
    int CalculateWorldScaleMatrix(Matrix4x4f& out);
    int CalculateMatrixAndScale(Matrix4x4f& matrix, Matrix4x4f& scaleMatrix, float& uniformScale) const;
    // The local TRS (or TR for an unscaled transform).
    Matrix4x4f GetLocalMatrix() const;

    // Hierarchy.
    Transform* GetParent() const;
    int GetChildCount() const { return static_cast<int>(m_Children.size()); }
    Transform* GetChild(int index) const;
    TransformList& GetChildrenInternal() { return m_Children; }
    void SetParentInternal(Transform* parent)
    {
        m_Father = parent;
        NoteSceneChanged();
    }
    bool SetParent(Transform* parent, int options = kWorldPositionStays);
    void RemoveFromParent(bool notify);
    void SetAsFirstSibling();
    Transform* GetRoot();
    bool IsChildOf(const Transform* other) const;
    int CountParents() const;
    Transform* FindByPath(const char* path);
    void BroadcastMessage(const MessageIdentifier& message, MessageData& data);

    // Notification.
    void SendTransformChanged(int mask);
    void UpdateScaleKind();
    int GetScaleKind() const { return m_ScaleKind; }
    bool IsCacheValid() const { return m_CacheValid != 0; }
    bool GetHasChanged() const { return m_HasChanged != 0; }
    void SetHasChanged(bool changed) { m_HasChanged = changed ? 1 : 0; }
    int GetPendingFlags() const { return m_PendingFlags; }
    bool GetNotifyFlag() const { return m_NotifyFlag != 0; }
    void SetNotifyFlag(bool notify) { m_NotifyFlag = notify ? 1 : 0; }
    // Clears the cache-valid flag and sets has-changed on this transform and every descendant.
    void InvalidateSubtree();

private:
    void SendBeforeParentChangedThroughSubtree();
    int ComputeChainScaleKind() const;

    Quaternionf m_LocalRotation;
    Vector3f m_LocalPosition;
    Vector3f m_LocalScale;
    Matrix4x4f m_CachedMatrix;
    uint8_t m_MatrixKind;
    uint8_t m_CacheValid;
    uint8_t m_HasChanged;
    uint8_t m_PendingFlags;
    uint8_t m_ScaleKind;
    uint8_t m_NotifyFlag;
    TransformList m_Children;
    ImmediatePtr<Transform> m_Father;
};

template <class TransferFunction>
void Transform::Transfer(TransferFunction& transfer)
{
    Component::Transfer(transfer);
    transfer.Transfer(m_LocalRotation, "m_LocalRotation", 0x200800);
    transfer.Transfer(m_LocalPosition, "m_LocalPosition", 0x200800);
    transfer.Transfer(m_LocalScale, "m_LocalScale", 0x200800);
    if ((transfer.GetFlags() & kTransferIgnorePPtrs) == 0)
    {
        transfer.Transfer(m_Children, "m_Children", 0x10041);
        transfer.Transfer(m_Father, "m_Father", 0x10001);
    }
    if constexpr (TransferFunction::kIsReading)
        UpdateScaleKind();
}

// The transform of a game object (class 4 or a class derived from it), or null.
Transform* GetTransformOf(GameObject* gameObject);
// The game object whose path matches, tried from the active game objects.
Transform* FindGameObjectByPath(const char* path);
// The transform unit's hooks into the game object; installed by RegisterSceneClasses.
const Movra::GameObjectTransformHooks* GetTransformHooks();
// Called by SetParent for rect transforms (class 224) when installed: phase 0 before the parent
// changes, phase 1 once the kept world pose is set and before the change is sent (only when the
// world position stays). The canvas module installs it.
typedef void (*RectTransformParentHook)(Transform& transform, int phase);
void SetRectTransformParentHook(RectTransformParentHook hook);
RectTransformParentHook GetRectTransformParentHook();
// Adds the class registration of Transform (class ID 4).
void RegisterTransformClass();
