/*
 * Holds a node's local position, rotation and scale, its parent link and its ordered child list,
 * and derives world values from them. Point, rotation and scale queries walk the parent chain over
 * local values, while CalculateLocalToWorldMatrix caches a matrix per node. Setters write the
 * local values and call SendTransformChanged, which clears that cache through the subtree and
 * notifies game objects; the deferred setters collect flags until SendPendingChanges. Parent link
 * and child list must agree, which SetParent, CheckConsistency and the destructor look after.
 * Hooks for game objects and lookup by path complete it.
 */
#include "Runtime/Scene/Transform.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <typeinfo>

#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Scene/AddComponent.h"
#include "Runtime/Serialize/BinaryTransfer.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/TypeTree.h"
#include "base/Logging.h"

using Movra::ActiveGameObjectLists;
using Movra::ActiveListNode;
using Movra::GetActiveGameObjectLists;

namespace
{
enum
{
    kLabelDynamicArray = 58,
    kMaxPathDepth = 2000,
};

const float kDegToRad = 0.017453294f;
const float kRadToDeg = 57.295776f;

// Nesting level of running FindByPath calls, raised and lowered by PathDepthGuard and checked
// against kMaxPathDepth.
int g_FindByPathDepth = 0;

bool IsWithin(float a, float b, float epsilon)
{
    return std::fabs(a - b) <= epsilon;
}

// An axis scaled to almost nothing has no inverse; it yields 0 instead of infinity, so inverse
// transforms put such an axis at 0. A scale of 2 gives 0.5.
float SafeReciprocal(float s)
{
    return std::fabs(s) > 1e-5f ? 1.0f / s : 0.0f;
}

Vector3f ScaleInverse(const Vector3f& v, const Vector3f& scale)
{
    return Vector3f(v.x * SafeReciprocal(scale.x), v.y * SafeReciprocal(scale.y), v.z * SafeReciprocal(scale.z));
}

Vector3f ScaleBy(const Vector3f& v, const Vector3f& scale)
{
    return Vector3f(v.x * scale.x, v.y * scale.y, v.z * scale.z);
}

// Infinity and NaN are the floats whose exponent bits are all set. Testing the bits does not
// depend on how the compiler treats floating-point comparisons.
bool IsFiniteBits(float value)
{
    uint32_t bits;
    memcpy(&bits, &value, 4);
    return (bits & 0x7F800000u) != 0x7F800000u;
}

Matrix3x3f RotationMatrix(const Quaternionf& q)
{
    Matrix3x3f m;
    q.ToMatrix3x3(m);
    return m;
}

Matrix3x3f Multiply3x3(const Matrix3x3f& a, const Matrix3x3f& b)
{
    Matrix3x3f result = a;
    result.MultiplyInPlace(b);
    return result;
}

Matrix4x4f Multiply4x4(const Matrix4x4f& a, const Matrix4x4f& b)
{
    Matrix4x4f result;
    MultiplyMatrices3x4(a, b, result);
    return result;
}

// A transform without a game object has no receiver, and the message is dropped.
void SendToGameObject(Transform& transform, const MessageIdentifier& message)
{
    if (GameObject* gameObject = transform.GetGameObject())
    {
        MessageData none;
        gameObject->SendMessage(message, none);
    }
}

Transform* TransformOfComponent(Component* component)
{
    // Nearly every game object's transform is a plain one: the exact type check spares the
    // hierarchy walk of the cast, which still answers for derived kinds.
    if (component != nullptr && typeid(*component) == typeid(Transform))
        return static_cast<Transform*>(component);
    return dynamic_cast<Transform*>(component);
}

// Null covers three cases: the component is no transform, it is a root, or its parent has no game
// object.
GameObject* HookParentGameObject(Component* component)
{
    Transform* transform = TransformOfComponent(component);
    Transform* parent = transform ? transform->GetParent() : nullptr;
    return parent ? parent->GetGameObject() : nullptr;
}

// Appends to out without clearing it, in child order; links that give no transform are skipped.
void HookChildGameObjects(Component* component, std::vector<GameObject*>& out)
{
    Transform* transform = TransformOfComponent(component);
    if (transform == nullptr)
        return;
    for (int i = 0; i < transform->GetChildCount(); ++i)
    {
        if (Transform* child = transform->GetChild(i))
            out.push_back(child->GetGameObject());
    }
}

// Moves A's place, children and (optionally) values into B; A is then destroyed by the caller.
void MergeTransformInto(Transform& a, Transform& b, bool withValues)
{
    b.SetNotifyFlag(a.GetNotifyFlag());
    if (Transform* parent = a.GetParent())
    {
        Transform::TransformList& siblings = parent->GetChildrenInternal();
        auto it = std::find_if(siblings.begin(), siblings.end(),
                               [&](ImmediatePtr<Transform>& entry) { return entry.Get() == &a; });
        // When b has no parent yet it takes over a's slot, which keeps the sibling order. When b
        // already has a parent it stays there and a's entry is just removed.
        if (b.GetParent() == nullptr && it != siblings.end())
        {
            *it = &b;
            b.SetParentInternal(parent);
        }
        else if (it != siblings.end())
        {
            siblings.erase(it);
        }
        // With a detached here, its destructor has no parent list to search.
        a.SetParentInternal(nullptr);
    }
    Transform::TransformList& children = a.GetChildrenInternal();
    for (ImmediatePtr<Transform>& entry : children)
    {
        Transform* child = entry.Get();
        if (child == nullptr)
            continue;
        // The same child may be listed under both transforms, so it is added just once. The linear
        // search runs for every child moved.
        Transform::TransformList& own = b.GetChildrenInternal();
        const bool already = std::any_of(own.begin(), own.end(),
                                         [&](ImmediatePtr<Transform>& e) { return e.Get() == child; });
        if (!already)
        {
            child->SetParentInternal(&b);
            own.push_back(child);
        }
    }
    // Emptied after the children point at b, so a's destructor finds nothing to unlink.
    children.clear();
    if (withValues)
    {
        b.SetLocalTRS(a.GetLocalPosition(), a.GetLocalRotation(), a.GetLocalScale());
    }
}

// Reduces the transform components (class 4 or 224) to one and moves it to index 0. Two of the
// same class merge into the earlier one without its values changing. For a mixed pair the class
// 224 component survives, unless it comes first and preferLater is set; the survivor then takes
// over the local values of the other.
void HookEnsureUniqueTransform(GameObject& gameObject, bool preferLater, bool alsoPersistent)
{
    int keptIndex = -1;
    bool mixedResolved = false;
    for (int i = 0; i < gameObject.GetComponentCount();)
    {
        const int classId = gameObject.GetComponentList()[static_cast<size_t>(i)].first;
        if (classId != 4 && classId != 224)
        {
            ++i;
            continue;
        }
        if (keptIndex < 0)
        {
            keptIndex = i;
            ++i;
            continue;
        }
        // What a file holds is left as read, the kept transform's place included.
        if (gameObject.IsPersistent() && !alsoPersistent)
            return;
        const int keptClass = gameObject.GetComponentList()[static_cast<size_t>(keptIndex)].first;
        Transform* kept = TransformOfComponent(gameObject.GetComponentAtIndex(keptIndex));
        Transform* later = TransformOfComponent(gameObject.GetComponentAtIndex(i));
        if (kept == nullptr || later == nullptr)
        {
            ++i;
            continue;
        }
        // Once a mixed pair has been settled, further transforms give up their children and place
        // but not their values.
        if (keptClass == classId || mixedResolved)
        {
            MergeTransformInto(*later, *kept, false);
            // The index is not advanced after a removal, because the next component has moved into
            // this slot.
            gameObject.RemoveComponentAtIndex(i);
            DestroyObjectNoChecks(later);
            continue;
        }
        mixedResolved = true;
        if (keptClass == 224 && !preferLater)
        {
            MergeTransformInto(*later, *kept, true);
            gameObject.RemoveComponentAtIndex(i);
            DestroyObjectNoChecks(later);
            continue;
        }
        MergeTransformInto(*kept, *later, true);
        gameObject.RemoveComponentAtIndex(keptIndex);
        DestroyObjectNoChecks(kept);
        // Removing the earlier component shifted the later one down by one. For a list of 4 then
        // 224, i is 1 and the survivor is now at 0, while i already points at the following
        // component.
        keptIndex = i - 1;
    }
    if (keptIndex < 0)
    {
        ErrorStringObject("Transform component could not be found on game object. Adding one!",
                          gameObject.GetInstanceID());
        std::string error;
        AddComponentToGameObject(gameObject, Transform::kClassId, nullptr, &error);
        // The list is searched again because the new component's index is not handed back; if
        // adding failed, keptIndex stays negative and no swap follows.
        for (int i = 0; i < gameObject.GetComponentCount(); ++i)
        {
            const int classId = gameObject.GetComponentList()[static_cast<size_t>(i)].first;
            if (classId == 4 || classId == 224)
            {
                keptIndex = i;
                break;
            }
        }
    }
    if (keptIndex > 0)
        gameObject.SwapComponents(keptIndex, 0);
}

const Movra::GameObjectTransformHooks g_Hooks = {&HookParentGameObject, &HookChildGameObjects, &HookEnsureUniqueTransform};

void RegisterTransform()
{
    EnsureClassRegistered(Component::kClassId);
    RegisterClass(Transform::kClassId, Component::kClassId, "Transform", sizeof(Transform),
                  &ProduceObjectOf<Transform>, false);
}
}

// Computes v + 2w(u x v) + 2u x (u x v) without building a matrix; q must have unit length. For a
// quarter turn about z and v = (1, 0, 0), t is (0, 1.414, 0), the two added terms are (0, 1, 0)
// and (-1, 0, 0), and the result is (0, 1, 0).
Vector3f RotateVectorByQuat(const Quaternionf& q, const Vector3f& v)
{
    const Vector3f u(q.x, q.y, q.z);
    const Vector3f t = Cross(u, v) * 2.0f;
    return v + t * q.w + Cross(u, t);
}

Quaternionf NormalizeSafe(const Quaternionf& q)
{
    const float length = Magnitude(q);
    // The negated test also catches a NaN length. The all-zero rotation set by the constructor
    // becomes the identity here instead of dividing by zero.
    if (!(length >= 1e-5f))
        return Quaternionf::Identity();
    return q / length;
}

const Movra::GameObjectTransformHooks* GetTransformHooks()
{
    return &g_Hooks;
}

void RegisterTransformClass()
{
    // A rect transform without its own code is still a transform.
    SetPlaceholderBase<Transform>(Transform::kClassId);
    AddClassRegistration(Transform::kClassId, &RegisterTransform);
}

Transform* GetTransformOf(GameObject* gameObject)
{
    return gameObject ? TransformOfComponent(gameObject->GetTransform()) : nullptr;
}

IMPLEMENT_OBJECT_SERIALIZE(Transform)

Transform::Transform(MemoryLabel label, int mode)
    : Component(label, mode), m_LocalRotation(0.0f, 0.0f, 0.0f, 0.0f), m_LocalPosition(), m_LocalScale(0.0f, 0.0f, 0.0f),
      m_MatrixKind(0), m_CacheValid(0), m_HasChanged(0), m_PendingFlags(11), m_ScaleKind(0), m_NotifyFlag(0),
      m_Children(STLAllocator<ImmediatePtr<Transform>>(kLabelDynamicArray))
{
}

Transform::~Transform()
{
    // A transform freed without its game object's hierarchy pass must leave no link to itself
    // behind. Only resolved links are followed: nothing is loaded during destruction.
    if (!m_Father.IsNull() && m_Father.IsResolved())
    {
        // The raw words are used in place of Get, which could load an object. A resolved link's
        // word is the pointer itself.
        TransformList& siblings = reinterpret_cast<Transform*>(m_Father.GetWord())->m_Children;
        for (size_t i = siblings.size(); i-- > 0;)
        {
            if (siblings[i].IsResolved() && siblings[i].GetWord() == reinterpret_cast<uintptr_t>(this))
            {
                siblings.erase(siblings.begin() + static_cast<std::ptrdiff_t>(i));
                break;
            }
        }
    }
    for (ImmediatePtr<Transform>& entry : m_Children)
    {
        if (entry.IsNull() || !entry.IsResolved())
            continue;
        Transform* child = reinterpret_cast<Transform*>(entry.GetWord());
        // A child that has since been given another parent keeps that link.
        if (child->m_Father.IsResolved() && child->m_Father.GetWord() == reinterpret_cast<uintptr_t>(this))
        {
            child->m_Father = nullptr;
            NoteSceneChanged();
        }
    }
}

void Transform::SetDefaultValues()
{
    m_LocalRotation = Quaternionf::Identity();
    m_LocalPosition = Vector3f();
    m_LocalScale = Vector3f(1.0f, 1.0f, 1.0f);
    // m_ScaleKind must follow every write to m_LocalScale, since the matrix and inverse functions
    // choose their path by it.
    UpdateScaleKind();
    m_CacheValid = 0;
    m_HasChanged = 1;
    if (GetGameObject() != nullptr)
        SendTransformChanged(kPositionChanged | kRotationChanged | kScaleChanged);
}

void Transform::OnAfterLoad(int mode)
{
    Component::OnAfterLoad(mode);
    // The parent may have been read in place.
    NoteSceneChanged();
    // Reading wrote the local values directly, past the setters, so matrices cached here and below
    // no longer match.
    InvalidateSubtree();
    // With the lowest bit of mode set, the work ends before any message is sent.
    if (mode & 1)
        return;
    UpdateScaleKind();
    SendTransformChanged(0x4B);
}

uint32_t Transform::GetSupportedMessages()
{
    GameObject* gameObject = GetGameObject();
    return gameObject && gameObject->WillHandleMessage(kTransformChanged) ? 8u : 0u;
}

void Transform::SupportedMessagesDidChange(uint32_t mask)
{
    // Keeps the answer of GetSupportedMessages at hand, so SendTransformChanged can skip the game
    // object when nothing there handles the message.
    m_NotifyFlag = static_cast<uint8_t>(mask & 8);
}

namespace
{
// True when the parent chain starting at start meets target. The walk stops on a loop that
// does not pass through target (each transform of that loop repairs its own link).
bool ParentChainReaches(Transform* start, const Transform* target)
{
    // Two pointers climb at different speeds, fast by two links and slow by one. A chain that ends
    // makes fast null; a loop makes them meet. Every link fast takes is compared with target, and
    // by the time they meet fast has been round the whole loop, so a target on it has been seen.
    // Slow trails over links already followed and is never null.
    Transform* slow = start;
    Transform* fast = start;
    while (fast != nullptr)
    {
        if (fast == target)
            return true;
        fast = fast->GetParent();
        if (fast == nullptr)
            return false;
        if (fast == target)
            return true;
        fast = fast->GetParent();
        slow = slow->GetParent();
        if (fast == slow)
            return fast == target;
    }
    return false;
}
}

void Transform::CheckConsistency()
{
    Component::CheckConsistency();
    float* values[10] = {&m_LocalRotation.x, &m_LocalRotation.y, &m_LocalRotation.z, &m_LocalRotation.w,
                         &m_LocalPosition.x, &m_LocalPosition.y, &m_LocalPosition.z,
                         &m_LocalScale.x,    &m_LocalScale.y,    &m_LocalScale.z};
    // Each bad component is zeroed by itself and the rest are kept. A rotation that loses all four
    // parts ends up as the identity in the normalization below.
    for (float* value : values)
    {
        if (!IsFiniteBits(*value))
            *value = 0.0f;
    }
    m_LocalRotation = NormalizeSafe(m_LocalRotation);

    // A parent link that cannot be followed safely is dropped before anything walks it: the
    // transform becomes a root and leaves the parent's list, so no list keeps a link to it
    // that its own destruction would not remove.
    if (!m_Father.IsNull())
    {
        Transform* parent = GetParent();
        if (parent == nullptr)
        {
            ErrorStringObject("CheckConsistency: Transform parent can't be loaded or is not a transform; the "
                              "transform becomes a root",
                              GetInstanceID());
            m_Father = nullptr;
            NoteSceneChanged();
        }
        else if (ParentChainReaches(parent, this))
        {
            ErrorStringObject("CheckConsistency: Transform parent link forms a cycle; the transform becomes a root",
                              GetInstanceID());
            // Entries are matched by instance ID, so no sibling has to be resolved, and duplicates
            // go in the same pass.
            TransformList& siblings = parent->m_Children;
            const int32_t id = GetInstanceID();
            siblings.erase(std::remove_if(siblings.begin(), siblings.end(),
                                          [id](ImmediatePtr<Transform>& entry) { return entry.GetInstanceID() == id; }),
                           siblings.end());
            m_Father = nullptr;
            NoteSceneChanged();
        }
    }

    if (Transform* parent = GetParent())
    {
        TransformList& siblings = parent->m_Children;
        const bool listed = std::any_of(siblings.begin(), siblings.end(),
                                        [&](ImmediatePtr<Transform>& entry) { return entry.Get() == this; });
        // The child's own parent link wins over a list that lacks it; the child joins at the end.
        if (!listed)
            siblings.push_back(this);
    }

    for (size_t i = 0; i < m_Children.size();)
    {
        Transform* child = m_Children[i].Get();
        if (child == nullptr)
        {
            ErrorStringObject("CheckConsistency: Transform child can't be loaded", GetInstanceID());
            m_Children.erase(m_Children.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        // Only an empty link is no parent; one that does not resolve still names another.
        const bool childHasNoParent = child->m_Father.IsNull();
        if (!childHasNoParent && child->GetParent() != this)
        {
            ErrorStringObject("CheckConsistency: Transform child has another parent", child->GetInstanceID());
            // The child keeps the parent it names, and only the entry in this list goes. The index
            // stays, as the next entry moves into its place.
            m_Children.erase(m_Children.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        if (childHasNoParent)
        {
            // A listed child without a parent link stays listed and takes this transform as its
            // parent: a child that thinks it is a root would not leave this list when destroyed.
            // Under one of its own descendants it would close a loop, so there it leaves the list.
            if (ParentChainReaches(this, child))
            {
                ErrorStringObject("CheckConsistency: Transform child is an ancestor of its parent; removed from "
                                  "parent",
                                  child->GetInstanceID());
                m_Children.erase(m_Children.begin() + static_cast<std::ptrdiff_t>(i));
                continue;
            }
            child->SetParentInternal(this);
        }
        // Keeps the first entry and drops later ones with the same ID, so A, B, A becomes A, B and
        // the order of the rest holds.
        bool removed = false;
        for (size_t j = i + 1; j < m_Children.size();)
        {
            if (m_Children[j].GetInstanceID() == child->GetInstanceID())
            {
                m_Children.erase(m_Children.begin() + static_cast<std::ptrdiff_t>(j));
                removed = true;
                continue;
            }
            ++j;
        }
        if (removed)
        {
            ErrorStringObject("CheckConsistency: Transform child is linked multiple times to parent; removed "
                              "extraneous links from parent",
                              child->GetInstanceID());
        }
        ++i;
    }
}

// Local setters.

void Transform::SetLocalPosition(const Vector3f& v)
{
    m_LocalPosition = v;
    SendTransformChanged(kPositionChanged);
}

void Transform::SetLocalRotation(const Quaternionf& q)
{
    // Normalizing here lets other code use the conjugate as the inverse; a zero quaternion is
    // stored as the identity.
    m_LocalRotation = NormalizeSafe(q);
    SendTransformChanged(kRotationChanged);
}

void Transform::SetLocalEulerAngles(const Vector3f& degrees)
{
    SetLocalRotation(Quaternionf::FromEulerRad(degrees * kDegToRad));
}

Vector3f Transform::GetLocalEulerAngles() const
{
    return NormalizeSafe(m_LocalRotation).ToEuler() * kRadToDeg;
}

void Transform::SetLocalScale(const Vector3f& v)
{
    m_LocalScale = v;
    // Must precede the notification, because a receiver may ask for a matrix, and GetLocalMatrix
    // picks its form by the scale kind.
    UpdateScaleKind();
    SendTransformChanged(kPositionChanged | kRotationChanged | kScaleChanged);
}

// Writes three values with one notification, where separate setters would walk the subtree three
// times.
void Transform::SetLocalTRS(const Vector3f& p, const Quaternionf& q, const Vector3f& s)
{
    m_LocalPosition = p;
    m_LocalRotation = NormalizeSafe(q);
    m_LocalScale = s;
    UpdateScaleKind();
    SendTransformChanged(kPositionChanged | kRotationChanged | kScaleChanged);
}

// World setters.

void Transform::SetPositionWithoutNotification(const Vector3f& v)
{
    Transform* parent = GetParent();
    // The parent's inverse works on local values, not on cached matrices, so it is right even
    // while a parent has pending changes. The cache of this transform is left as it was;
    // SetPosition adds the notification that clears it.
    m_LocalPosition = parent ? parent->InverseTransformPoint(v) : v;
}

void Transform::SetPosition(const Vector3f& v)
{
    SetPositionWithoutNotification(v);
    SendTransformChanged(kPositionChanged);
}

void Transform::SetRotationWithoutNotification(const Quaternionf& q)
{
    Transform* parent = GetParent();
    // Stores the result as it comes, without the normalization that SetRotation applies.
    m_LocalRotation = parent ? Conjugate(parent->GetRotation()) * q : q;
}

void Transform::SetRotationVariant(const Quaternionf& q)
{
    SetRotationWithoutNotification(q);
    SendTransformChanged(kRotationChanged);
}

void Transform::SetRotation(const Quaternionf& q)
{
    Transform* parent = GetParent();
    // GetRotation composes parent * local, so the local part is the parent's inverse times the
    // wanted rotation. If parent and target are the same quarter turn, the local rotation is the
    // identity.
    m_LocalRotation = NormalizeSafe(parent ? Conjugate(parent->GetRotation()) * q : q);
    SendTransformChanged(kRotationChanged);
}

void Transform::SetPositionAndRotationWithoutNotification(const Vector3f& p, const Quaternionf& q)
{
    Transform* parent = GetParent();
    if (parent)
    {
        m_LocalPosition = parent->InverseTransformPoint(p);
        m_LocalRotation = NormalizeSafe(Conjugate(parent->GetRotation()) * q);
    }
    else
    {
        m_LocalPosition = p;
        m_LocalRotation = NormalizeSafe(q);
    }
}

void Transform::SetPositionAndRotation(const Vector3f& p, const Quaternionf& q)
{
    SetPositionAndRotationWithoutNotification(p, q);
    SendTransformChanged(kPositionChanged | kRotationChanged);
}

void Transform::RotateAroundLocal(const Vector3f& worldAxis, float radians)
{
    // The world axis is turned into local space and the rotation is applied on the right, which
    // amounts to turning about the world axis on the left of the world rotation.
    const Vector3f axis = InverseTransformDirection(worldAxis);
    const float squared = SqrMagnitude(axis);
    // An axis shorter than about 0.003 (the test is on the squared length), or a NaN one, leaves
    // the rotation untouched.
    if (!(squared > 1e-5f))
        return;
    const Vector3f unit = axis / std::sqrt(squared);
    const float half = radians * 0.5f;
    const float s = std::sin(half);
    const Quaternionf rotation(unit.x * s, unit.y * s, unit.z * s, std::cos(half));
    m_LocalRotation = NormalizeSafe(m_LocalRotation * rotation);
    SendTransformChanged(kRotationChanged);
}

Vector3f Transform::CalculateMoveLocalPointTo(const Vector3f& target, const Vector3f& localPoint) const
{
    // Shifts the position by the gap between the target and where the point is now. On one axis,
    // with position 1, the point at 3 and target 5, the new position is 3. Rotation and scale do
    // not change, so the point lands on the target.
    return target - TransformPointFrom(localPoint) + GetPosition();
}

void Transform::MoveLocalPointTo(const Vector3f& target, const Vector3f& localPoint)
{
    SetPosition(CalculateMoveLocalPointTo(target, localPoint));
}

// Deferred setters.

void Transform::SetLocalPositionDeferred(const Vector3f& v)
{
    // Moves under 1e-5 units are ignored, so they set no flag. The negation lets a NaN value
    // through to the store.
    if (!(SqrMagnitude(v - m_LocalPosition) < 1e-10f))
        StoreLocalPositionDeferred(v);
}

void Transform::SetLocalRotationDeferred(const Quaternionf& q)
{
    // q and -q describe the same rotation, so closeness to either counts as no change.
    const Quaternionf d = q - m_LocalRotation;
    const Quaternionf n = q + m_LocalRotation;
    if (!(Dot(d, d) < 1e-10f || Dot(n, n) < 1e-10f))
        StoreLocalRotationDeferred(q);
}

void Transform::SetLocalScaleDeferred(const Vector3f& v)
{
    if (!(SqrMagnitude(v - m_LocalScale) < 1e-10f))
        StoreLocalScaleDeferred(v);
}

void Transform::StoreLocalPositionDeferred(const Vector3f& v)
{
    m_LocalPosition = v;
    // From here until SendPendingChanges or another notification, listeners have not been told and
    // a cached matrix still shows the old value.
    m_PendingFlags |= kPositionChanged;
}

void Transform::StoreLocalRotationDeferred(const Quaternionf& q)
{
    m_LocalRotation = q;
    m_PendingFlags |= kRotationChanged;
    // Uses the scale kind from the last matrix computation. Under an odd number of mirrored
    // scales, a rotation is reported as a scale change too.
    if (m_MatrixKind & kOddNegativeScaleTransform)
        m_PendingFlags |= kScaleChanged;
}

void Transform::StoreLocalScaleDeferred(const Vector3f& v)
{
    m_LocalScale = v;
    m_PendingFlags |= kScaleChanged;
    UpdateScaleKind();
}

void Transform::SendPendingChanges()
{
    if (m_PendingFlags != 0)
    {
        // This call covers the whole subtree and takes in the pending flags of every descendant,
        // so the search need not go deeper here. Below a transform without flags it continues.
        SendTransformChanged(m_PendingFlags);
        return;
    }
    for (size_t i = 0; i < m_Children.size(); ++i)
    {
        if (Transform* child = m_Children[i].Get())
            child->SendPendingChanges();
    }
}

// Notification.

void Transform::SendTransformChanged(int mask)
{
    const int m = m_PendingFlags | mask;
    // A transform with pending changes of its own is not reported as moved by its parent alone, so
    // that bit is taken out.
    const int selfFlags = m_PendingFlags != 0 ? (m & ~kChangedThroughParent) : m;
    // A change above moves the children whatever its kind, so they are told of a position change
    // that came through the parent. The other bits travel on as well, including a changed parent.
    const int childFlags = m | kPositionChanged | kChangedThroughParent;
    // The state is cleared before any message goes out: a receiver that reads this matrix gets a
    // fresh one, and one that stores deferred values does not lose their flags.
    m_PendingFlags = 0;
    m_CacheValid = 0;
    m_HasChanged = 1;
    // A changed parent goes through even when nothing listens for transform changes, because the
    // game object itself has to be told.
    if (m_NotifyFlag || (selfFlags & kParentChanged))
    {
        if (GameObject* gameObject = GetGameObject())
        {
            if (m_NotifyFlag)
            {
                MessageData data = MessageData::Int(selfFlags);
                gameObject->SendMessage(kTransformChanged, data);
            }
            if (selfFlags & (kParentChanged | kSiblingOrderChanged))
            {
                gameObject->TransformParentHasChanged();
                MessageData none;
                gameObject->SendMessage(kTransformParentChanged, none);
            }
        }
    }
    // The size is read anew on each pass, as receivers of the messages may have changed the list.
    for (size_t i = 0; i < m_Children.size(); ++i)
    {
        if (Transform* child = m_Children[i].Get())
            child->SendTransformChanged(childFlags);
    }
}

// Like SendTransformChanged without the messages; pending flags stay for a later notification.
void Transform::InvalidateSubtree()
{
    m_CacheValid = 0;
    m_HasChanged = 1;
    for (size_t i = 0; i < m_Children.size(); ++i)
    {
        if (Transform* child = m_Children[i].Get())
            child->InvalidateSubtree();
    }
}

void Transform::UpdateScaleKind()
{
    const Vector3f& s = m_LocalScale;
    // Axes within 1e-4 of each other count as equal: (1, 1, 1) has no scale, (2, 2, 2) is uniform
    // and (-1, -1, -1) negative. For unequal axes the sign of the product decides: (1, 2, -1) is
    // negative, while (-1, -2, 1) is non-uniform, as two mirrored axes amount to a turn.
    if (IsWithin(s.x, s.y, 1e-4f) && IsWithin(s.y, s.z, 1e-4f))
    {
        int kind = IsWithin(s.x, 1.0f, 1e-4f) ? kNoScaleTransform : kUniformScaleTransform;
        if (s.x < 0.0f)
            kind = kNegativeScaleTransform;
        m_ScaleKind = static_cast<uint8_t>(kind);
        return;
    }
    m_ScaleKind = static_cast<uint8_t>(s.x * s.y * s.z < 0.0f ? kNegativeScaleTransform : kNonUniformScaleTransform);
}

// World-space queries.

Vector3f Transform::GetPosition() const
{
    Vector3f position = m_LocalPosition;
    // Climbs to the root, applying each parent's scale, rotation and offset in that order. A local
    // x of 1 under an unrotated parent at 10 with scale 2 gives 12. No cache is read, so deferred
    // changes count at once.
    for (const Transform* parent = GetParent(); parent != nullptr; parent = parent->GetParent())
        position = RotateVectorByQuat(parent->m_LocalRotation, ScaleBy(position, parent->m_LocalScale)) +
                   parent->m_LocalPosition;
    return position;
}

Quaternionf Transform::GetRotation() const
{
    Quaternionf rotation = m_LocalRotation;
    // Parents multiply from the left; scale, mirrored or not, plays no part.
    for (const Transform* parent = GetParent(); parent != nullptr; parent = parent->GetParent())
        rotation = parent->m_LocalRotation * rotation;
    return rotation;
}

void Transform::GetPositionAndRotation(Vector3f& position, Quaternionf& rotation) const
{
    position = m_LocalPosition;
    rotation = m_LocalRotation;
    // One climb yields both values and saves the second walk that separate calls would need.
    for (const Transform* parent = GetParent(); parent != nullptr; parent = parent->GetParent())
    {
        position = RotateVectorByQuat(parent->m_LocalRotation, ScaleBy(position, parent->m_LocalScale)) +
                   parent->m_LocalPosition;
        rotation = parent->m_LocalRotation * rotation;
    }
}

int Transform::GetPositionRotationAndScaleKind(Vector3f& position, Quaternionf& rotation) const
{
    GetPositionAndRotation(position, rotation);
    return ComputeChainScaleKind();
}

int Transform::ComputeChainScaleKind() const
{
    // Folds the local kinds rather than reading m_MatrixKind, which is current only while the
    // cached matrix is valid.
    int kind = m_ScaleKind;
    for (const Transform* parent = GetParent(); parent != nullptr; parent = parent->GetParent())
        kind = CombineScaleKinds(kind, parent->m_ScaleKind);
    return kind;
}

Vector3f Transform::TransformPointFrom(const Vector3f& p) const
{
    Vector3f point = RotateVectorByQuat(m_LocalRotation, ScaleBy(p, m_LocalScale)) + m_LocalPosition;
    for (const Transform* parent = GetParent(); parent != nullptr; parent = parent->GetParent())
        point = RotateVectorByQuat(parent->m_LocalRotation, ScaleBy(point, parent->m_LocalScale)) +
                parent->m_LocalPosition;
    return point;
}

Vector3f Transform::InverseTransformPoint(const Vector3f& p) const
{
    Vector3f point = p;
    // The recursion undoes the outermost ancestor first. Each level then reverses its own steps in
    // the order offset, rotation, scale: with position 10 and scale 2, a point at 12 becomes 2 and
    // then 1.
    if (const Transform* parent = GetParent())
        point = parent->InverseTransformPoint(point);
    point = RotateVectorByQuat(Conjugate(m_LocalRotation), point - m_LocalPosition);
    if (m_ScaleKind != kNoScaleTransform)
        point = ScaleInverse(point, m_LocalScale);
    return point;
}

Vector3f Transform::TransformDirection(const Vector3f& d) const
{
    // Rotation alone is applied, so a direction keeps its length whatever the scale of the chain.
    return RotateVectorByQuat(GetRotation(), d);
}

Vector3f Transform::InverseTransformDirection(const Vector3f& d) const
{
    return RotateVectorByQuat(Conjugate(GetRotation()), d);
}

// A matrix rather than a scale vector, because a rotated child under an unevenly scaled parent is
// sheared, which three factors cannot express.
Matrix3x3f Transform::GetWorldRotationAndScale() const
{
    Matrix3x3f scale;
    scale.SetScale(m_LocalScale);
    Matrix3x3f local = Multiply3x3(RotationMatrix(m_LocalRotation), scale);
    if (const Transform* parent = GetParent())
        return Multiply3x3(parent->GetWorldRotationAndScale(), local);
    return local;
}

Vector3f Transform::GetWorldScaleLossy() const
{
    Matrix3x3f inverseRotation = RotationMatrix(GetRotation());
    inverseRotation.Transpose();
    const Matrix3x3f m = Multiply3x3(inverseRotation, GetWorldRotationAndScale());
    // With the world rotation taken out, the diagonal holds the scale along the transform's own
    // axes. Scale 3 under a parent with scale 2 gives 6; shear sits off the diagonal and is lost.
    return Vector3f(m.Get(0, 0), m.Get(1, 1), m.Get(2, 2));
}

// Matrices.

Matrix4x4f Transform::GetLocalMatrix() const
{
    Matrix4x4f m;
    // A scale within 1e-4 of 1 is left out of the matrix altogether.
    if (m_ScaleKind == kNoScaleTransform)
        m.SetTR(m_LocalPosition, m_LocalRotation);
    else
        m.SetTRS(m_LocalPosition, m_LocalRotation, m_LocalScale);
    return m;
}

// Fills the cache for this transform and its uncached ancestors, then copies the result out and
// returns the combined scale kind. It relies on every change clearing the cache of the whole
// subtree, since a valid entry is used without looking further up.
int Transform::CalculateLocalToWorldMatrix(Matrix4x4f& out)
{
    if (!m_CacheValid)
    {
        enum { kMaxChain = 31 };
        Transform* chain[kMaxChain];
        int count = 0;
        Transform* walk = this;
        // Collects transforms from here upwards until one has a valid matrix, the root is passed
        // or the array is full.
        while (walk != nullptr && !walk->m_CacheValid && count < kMaxChain)
        {
            chain[count++] = walk;
            walk = walk->GetParent();
        }
        if (walk != nullptr && !walk->m_CacheValid)
        {
            // A very deep uncached chain: the next ancestor is computed by an iterative walk.
            Matrix4x4f matrix = walk->GetLocalMatrix();
            // With 40 uncached levels, the array takes 31 and this walk folds the 32nd with the
            // eight above it. Those eight stay uncached.
            int kind = walk->m_ScaleKind;
            for (Transform* up = walk->GetParent(); up != nullptr; up = up->GetParent())
            {
                if (up->m_CacheValid)
                {
                    // A cached matrix already includes everything above it, so the climb ends
                    // here.
                    matrix = Multiply4x4(up->m_CachedMatrix, matrix);
                    kind = CombineScaleKinds(kind, up->m_MatrixKind);
                    break;
                }
                matrix = Multiply4x4(up->GetLocalMatrix(), matrix);
                kind = CombineScaleKinds(kind, up->m_ScaleKind);
            }
            // Storing the result gives the loop below a topmost parent with a valid matrix.
            walk->m_CachedMatrix = matrix;
            walk->m_MatrixKind = static_cast<uint8_t>(kind);
            walk->m_CacheValid = 1;
        }
        // Runs from the highest ancestor down, so a parent's matrix is finished before its child
        // multiplies with it.
        for (int i = count - 1; i >= 0; --i)
        {
            Transform& t = *chain[i];
            Transform* parent = t.GetParent();
            if (parent != nullptr)
            {
                t.m_CachedMatrix = Multiply4x4(parent->m_CachedMatrix, t.GetLocalMatrix());
                t.m_MatrixKind = static_cast<uint8_t>(CombineScaleKinds(t.m_ScaleKind, parent->m_MatrixKind));
            }
            else
            {
                t.m_CachedMatrix = t.GetLocalMatrix();
                t.m_MatrixKind = static_cast<uint8_t>(CombineScaleKinds(t.m_ScaleKind, 0));
            }
            t.m_CacheValid = 1;
        }
    }
    out = m_CachedMatrix;
    return m_MatrixKind;
}

Matrix4x4f Transform::GetLocalToWorldMatrix()
{
    Matrix4x4f m;
    CalculateLocalToWorldMatrix(m);
    return m;
}

Matrix4x4f Transform::GetWorldToLocalMatrix() const
{
    Matrix4x4f m;
    // Inverts in reverse order: own offset and rotation, then own scale, with the parent's inverse
    // on the right so that it applies to a point first. Nothing is cached, so each call recomputes
    // the chain.
    m.SetTRInverse(m_LocalPosition, m_LocalRotation);
    if (m_ScaleKind != kNoScaleTransform)
    {
        Matrix4x4f scale;
        scale.SetScale(ScaleInverse(Vector3f(1.0f, 1.0f, 1.0f), m_LocalScale));
        m = Multiply4x4(scale, m);
    }
    if (const Transform* parent = GetParent())
        m = Multiply4x4(m, parent->GetWorldToLocalMatrix());
    return m;
}

Matrix4x4f Transform::GetLocalToWorldMatrixNoScale() const
{
    Vector3f position;
    Quaternionf rotation;
    GetPositionAndRotation(position, rotation);
    Matrix4x4f m;
    // World position and rotation alone give a rigid matrix, even below scaled parents.
    m.SetTR(position, rotation);
    return m;
}

Matrix4x4f Transform::GetWorldToLocalMatrixNoScale() const
{
    Vector3f position;
    Quaternionf rotation;
    GetPositionAndRotation(position, rotation);
    Matrix4x4f m;
    m.SetTRInverse(position, rotation);
    return m;
}

int Transform::CalculateWorldScaleMatrix(Matrix4x4f& out)
{
    Matrix4x4f localToWorld;
    const int kind = CalculateLocalToWorldMatrix(localToWorld);
    if ((kind & (kUniformScaleTransform | kNonUniformScaleTransform)) == 0)
    {
        out.SetIdentity();
        return kind;
    }
    // Removing the rigid world part from the full matrix leaves scale and shear. The offsets
    // cancel in theory; clearing that column drops what rounding leaves.
    out = Multiply4x4(GetWorldToLocalMatrixNoScale(), localToWorld);
    out.Get(0, 3) = out.Get(1, 3) = out.Get(2, 3) = 0.0f;
    return kind;
}

// Splits the world transform for callers that treat uneven scale apart. Without it, matrix holds
// the whole transform, scaleMatrix is the identity and uniformScale is the product of the x
// scales, 2 and 3 giving 6. With it, matrix becomes rigid, scaleMatrix takes the scale and
// uniformScale is 1.
int Transform::CalculateMatrixAndScale(Matrix4x4f& matrix, Matrix4x4f& scaleMatrix, float& uniformScale) const
{
    matrix = GetLocalMatrix();
    uniformScale = m_LocalScale.x;
    int kind = m_ScaleKind;
    for (const Transform* parent = GetParent(); parent != nullptr; parent = parent->GetParent())
    {
        matrix = Multiply4x4(parent->GetLocalMatrix(), matrix);
        uniformScale *= parent->m_LocalScale.x;
        // The low two bits accumulate along the chain, while the bit of value 4 toggles, so two
        // mirrored levels cancel out.
        kind = ((kind | parent->m_ScaleKind) & 3) | ((kind ^ parent->m_ScaleKind) & 4);
    }
    if (kind & kNonUniformScaleTransform)
    {
        scaleMatrix = Multiply4x4(GetWorldToLocalMatrixNoScale(), matrix);
        scaleMatrix.Get(0, 3) = scaleMatrix.Get(1, 3) = scaleMatrix.Get(2, 3) = 0.0f;
        matrix = GetLocalToWorldMatrixNoScale();
        uniformScale = 1.0f;
        // Leaves the result marked as non-uniform alone, even if some level was uniform.
        kind &= ~kUniformScaleTransform;
    }
    else
    {
        scaleMatrix.SetIdentity();
    }
    return kind;
}

// Hierarchy.

Transform* Transform::GetParent() const
{
    // Get may resolve the link on first use and so needs a non-const pointer, even in this const
    // query.
    return const_cast<ImmediatePtr<Transform>&>(m_Father).Get();
}

Transform* Transform::GetChild(int index) const
{
    if (index < 0 || index >= GetChildCount())
        return nullptr;
    return const_cast<ImmediatePtr<Transform>&>(m_Children[static_cast<size_t>(index)]).Get();
}

// Runs while the old links still stand, parent before children, so receivers see the hierarchy as
// it was.
void Transform::SendBeforeParentChangedThroughSubtree()
{
    SendToGameObject(*this, kBeforeTransformParentChanged);
    for (size_t i = 0; i < m_Children.size(); ++i)
    {
        if (Transform* child = m_Children[i].Get())
            child->SendBeforeParentChangedThroughSubtree();
    }
}

namespace
{
// Null until one is installed. SetParent calls it with 0 before the links change and with 1 after
// the world values are restored.
RectTransformParentHook g_RectTransformParentHook = nullptr;
}

void SetRectTransformParentHook(RectTransformParentHook hook)
{
    g_RectTransformParentHook = hook;
}

RectTransformParentHook GetRectTransformParentHook()
{
    return g_RectTransformParentHook;
}

// Moves this transform under parent, or makes it a root when parent is null. The checks come
// first, so a refused move sends no message and changes no link. Moving to the present parent is
// accepted and puts the transform at the end of the list.
bool Transform::SetParent(Transform* parent, int options)
{
    GameObject* gameObject = GetGameObject();
    GameObject* newParentObject = parent ? parent->GetGameObject() : nullptr;
    if ((gameObject && gameObject->IsDestroying()) || (newParentObject && newParentObject->IsDestroying()))
        return false;
    Transform* oldParent = GetParent();
    GameObject* oldParentObject = oldParent ? oldParent->GetGameObject() : nullptr;
    if ((oldParentObject && oldParentObject->IsActivating()) || (newParentObject && newParentObject->IsActivating()))
    {
        ErrorStringObject("Cannot change GameObject hierarchy while activating or deactivating the parent.",
                          GetInstanceID());
        return false;
    }
    // Refuses the transform itself or one of its descendants as the parent, which would close a
    // loop that the upward walks never leave.
    for (Transform* walk = parent; walk != nullptr; walk = walk->GetParent())
    {
        if (walk == this)
            return false;
    }

    SendBeforeParentChangedThroughSubtree();

    // Taken before the links change, as these values depend on the old parent.
    Vector3f worldPosition;
    Quaternionf worldRotation;
    GetPositionAndRotation(worldPosition, worldRotation);
    const Matrix3x3f worldRotationAndScale = GetWorldRotationAndScale();
    const bool rectHook = g_RectTransformParentHook != nullptr && GetClassIdOfInstance() == 224;
    if (rectHook)
        g_RectTransformParentHook(*this, 0);

    if (oldParent)
    {
        TransformList& siblings = oldParent->m_Children;
        auto it = std::find_if(siblings.begin(), siblings.end(),
                               [&](ImmediatePtr<Transform>& entry) { return entry.Get() == this; });
        if (it != siblings.end())
            siblings.erase(it);
    }
    if (parent)
        parent->m_Children.push_back(this);
    m_Father = parent;
    NoteSceneChanged();

    int mask = kParentChanged | kPositionChanged | kRotationChanged | kScaleChanged;
    // Without this option the local values stay as they are, and the transform moves in the world
    // with its new parent.
    if (options & kWorldPositionStays)
    {
        m_LocalPosition = parent ? parent->InverseTransformPoint(worldPosition) : worldPosition;
        m_LocalRotation = NormalizeSafe(parent ? Conjugate(parent->GetRotation()) * worldRotation : worldRotation);
        // With a scale of 1, the world matrix holds just the parent's part and the new rotation.
        // Its inverse times the old world matrix leaves the needed local scale: world scale 6
        // under a parent of scale 2 gives 3. Shear cannot be kept, since the diagonal alone is
        // read.
        m_LocalScale = Vector3f(1.0f, 1.0f, 1.0f);
        Matrix3x3f inverse = GetWorldRotationAndScale();
        inverse.Invert();
        const Matrix3x3f scale = Multiply3x3(inverse, worldRotationAndScale);
        m_LocalScale = Vector3f(scale.Get(0, 0), scale.Get(1, 1), scale.Get(2, 2));
        UpdateScaleKind();
        if (rectHook)
            g_RectTransformParentHook(*this, 1);
        // The world placement is meant to be the same as before, so just the new parent is
        // reported.
        mask = kParentChanged;
    }

    SendTransformChanged(mask);
    if (oldParent)
        SendToGameObject(*oldParent, kTransformChildrenChanged);
    if (parent)
        SendToGameObject(*parent, kTransformChildrenChanged);
    // Receivers of the messages above may have computed matrices in between; these are marked
    // stale again.
    InvalidateSubtree();
    return true;
}

void Transform::RemoveFromParent(bool notify)
{
    Transform* parent = GetParent();
    if (parent == nullptr)
        return;
    const bool hasGameObject = GetGameObject() != nullptr;
    if (notify && hasGameObject)
        SendBeforeParentChangedThroughSubtree();
    TransformList& siblings = parent->m_Children;
    // Checking the last entry first makes removing children from the back cheap. Instance IDs are
    // compared, so no sibling is resolved.
    if (!siblings.empty() && siblings.back().GetInstanceID() == GetInstanceID())
    {
        siblings.pop_back();
    }
    else
    {
        auto it = std::find_if(siblings.begin(), siblings.end(),
                               [&](ImmediatePtr<Transform>& entry) { return entry.GetInstanceID() == GetInstanceID(); });
        if (it != siblings.end())
            siblings.erase(it);
    }
    if (notify && hasGameObject)
    {
        SendTransformChanged(kParentChanged);
        SendToGameObject(*parent, kTransformChildrenChanged);
    }
}

void Transform::SetAsFirstSibling()
{
    Transform* parent = GetParent();
    if (parent == nullptr || parent->m_Children.size() <= 1 || parent->m_Children[0].Get() == this)
        return;
    TransformList& siblings = parent->m_Children;
    auto it = std::find_if(siblings.begin(), siblings.end(),
                           [&](ImmediatePtr<Transform>& entry) { return entry.Get() == this; });
    if (it == siblings.end())
        return;
    // Erasing before inserting keeps one entry and the order of the others: for A, B, C and this
    // being C, the list becomes C, A, B.
    siblings.erase(it);
    siblings.insert(siblings.begin(), ImmediatePtr<Transform>(this));
    SendTransformChanged(kSiblingOrderChanged);
}

Transform* Transform::GetRoot()
{
    Transform* root = this;
    while (Transform* parent = root->GetParent())
        root = parent;
    return root;
}

bool Transform::IsChildOf(const Transform* other) const
{
    // Starts at the transform itself, so a transform counts as its own child.
    for (const Transform* walk = this; walk != nullptr; walk = walk->GetParent())
    {
        if (walk == other)
            return true;
    }
    return false;
}

int Transform::CountParents() const
{
    // Starts at the parent, so a root gives 0.
    int count = 0;
    for (const Transform* walk = GetParent(); walk != nullptr; walk = walk->GetParent())
        ++count;
    return count;
}

// The own game object comes first, then each child's subtree in turn, and all receivers share the
// same data object.
void Transform::BroadcastMessage(const MessageIdentifier& message, MessageData& data)
{
    if (GameObject* gameObject = GetGameObject())
        gameObject->SendMessage(message, data);
    for (size_t i = 0; i < m_Children.size(); ++i)
    {
        if (Transform* child = m_Children[i].Get())
            child->BroadcastMessage(message, data);
    }
}

// Path lookup.

namespace
{
// The destructor lowers the count on every way out of FindByPath, early returns included.
struct PathDepthGuard
{
    PathDepthGuard() { ++g_FindByPathDepth; }
    ~PathDepthGuard() { --g_FindByPathDepth; }
};
}

// Resolves one segment per call and leaves the rest to the recursion. An empty path means this
// transform, so "Arm/" finds the same child as "Arm"; a path nested beyond the depth limit finds
// nothing.
Transform* Transform::FindByPath(const char* path)
{
    PathDepthGuard guard;
    if (g_FindByPathDepth > kMaxPathDepth || path == nullptr)
        return nullptr;
    if (*path == '\0')
        return this;
    // The third character is checked so that a name that merely begins with two dots is still
    // looked up as a child.
    if (path[0] == '.' && path[1] == '.' && (path[2] == '\0' || path[2] == '/'))
    {
        Transform* parent = GetParent();
        if (parent == nullptr || path[2] == '\0')
            return parent;
        // Skips the two dots and the slash.
        return parent->FindByPath(path + 3);
    }
    // A leading slash leaves this hierarchy and starts from the active root objects.
    if (path[0] == '/')
        return FindGameObjectByPath(path);

    const char* slash = strchr(path, '/');
    const size_t length = slash ? static_cast<size_t>(slash - path) : strlen(path);
    for (size_t i = 0; i < m_Children.size(); ++i)
    {
        Transform* child = m_Children[i].Get();
        GameObject* gameObject = child ? child->GetGameObject() : nullptr;
        if (gameObject == nullptr)
            continue;
        const char* name = gameObject->GetName();
        // Comparing lengths first keeps "Ab" from matching a child named "Abc".
        if (strlen(name) != length || strncmp(name, path, length) != 0)
            continue;
        if (slash == nullptr)
            return child;
        // Siblings may share a name, so a failed search below one of them goes on with the next.
        if (Transform* found = child->FindByPath(slash + 1))
            return found;
    }
    return nullptr;
}

Transform* FindGameObjectByPath(const char* path)
{
    if (path == nullptr)
        return nullptr;
    bool rootOnly = false;
    if (*path == '/')
    {
        // With a leading slash the first name must belong to a root; without it, any listed game
        // object may start the path.
        rootOnly = true;
        ++path;
    }
    if (*path == '\0')
        return nullptr;
    ActiveGameObjectLists& lists = GetActiveGameObjectLists();
    // Tagged objects are searched first and win over untagged ones with the same name.
    for (ActiveListNode* head : {&lists.tagged, &lists.untagged})
    {
        // The list is circular and its head carries no object, so reaching the head again ends the
        // walk.
        for (ActiveListNode* node = head->next; node != head; node = node->next)
        {
            GameObject* gameObject = node->owner;
            Transform* transform = GetTransformOf(gameObject);
            if (gameObject == nullptr || transform == nullptr)
                continue;
            if (rootOnly && transform->GetParent() != nullptr)
                continue;
            const char* name = gameObject->GetName();
            const size_t length = strlen(name);
            // The name is compared over its own length only: "Ab" also starts "Abc/x", with rest "c/x".
            if (strncmp(name, path, length) != 0)
                continue;
            // For the object "Arm" and the path "Arm/Hand", rest is "/Hand" and then "Hand", which
            // is looked up below that object.
            const char* rest = path + length;
            if (*rest == '/')
                ++rest;
            if (*rest == '\0')
            {
                if (gameObject->IsActive())
                    return transform;
                continue;
            }
            Transform* found = transform->FindByPath(rest);
            // FindByPath also returns inactive transforms; such a hit is passed over and the
            // search goes on with the next object.
            if (found && found->GetGameObject() && found->GetGameObject()->IsActive())
                return found;
        }
    }
    return nullptr;
}
