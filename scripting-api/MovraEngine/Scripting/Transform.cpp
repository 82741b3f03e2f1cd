/*
 * Carries the managed transform and light members over to the engine, which holds the actual
 * placement, parent links and colour. Plain properties go through a slot with a pointer to the
 * value. Euler angles, axis directions, translation and rotation are computed here from those
 * properties and written back through them, so the order of reads and writes within a method
 * counts. Children are walked by an enumerator that asks the transform again at every step.
 */
#include "scripting-api/MovraEngine/Scripting/Transform.h"

#include "platform/tressel/Class.h"
#include "scripting-api/MovraEngine/Scripting/ScriptingObjects.h"

namespace MovraEngine
{
using tressel::ClassBuilder;
using tressel::ClassDef;
using tressel::String;

namespace detail
{
// A reference to this symbol pulls the unit in from a static library, and with it the class
// definitions for Space, Transform, the enumerator and Light.
void LinkTransform() {}
} // namespace detail

namespace
{
// Works by joining literals, so the argument has to be a string literal: "get_root()" becomes
// "MovraEngine.Transform::get_root()".
#define TRANSFORM_CALL(name) "MovraEngine.Transform::" name

// Getters and setters have the same C++ type, a transform and a pointer to the value. The
// signature check at lookup therefore cannot tell a get from a set; only the name in each slot
// does.
template <class Value>
using Accessor = ScriptingCallSlot<void (*)(Transform*, Value*)>;

// The value is passed by reference, so the & belongs to the lookup name.
Accessor<Vector3> s_GetPosition(TRANSFORM_CALL("INTERNAL_get_position(MovraEngine.Vector3&)"));
Accessor<Vector3> s_SetPosition(TRANSFORM_CALL("INTERNAL_set_position(MovraEngine.Vector3&)"));
Accessor<Vector3> s_GetLocalPosition(TRANSFORM_CALL("INTERNAL_get_localPosition(MovraEngine.Vector3&)"));
Accessor<Vector3> s_SetLocalPosition(TRANSFORM_CALL("INTERNAL_set_localPosition(MovraEngine.Vector3&)"));
Accessor<Quaternion> s_GetRotation(TRANSFORM_CALL("INTERNAL_get_rotation(MovraEngine.Quaternion&)"));
Accessor<Quaternion> s_SetRotation(TRANSFORM_CALL("INTERNAL_set_rotation(MovraEngine.Quaternion&)"));
Accessor<Quaternion> s_GetLocalRotation(TRANSFORM_CALL("INTERNAL_get_localRotation(MovraEngine.Quaternion&)"));
Accessor<Quaternion> s_SetLocalRotation(TRANSFORM_CALL("INTERNAL_set_localRotation(MovraEngine.Quaternion&)"));
Accessor<Vector3> s_GetLocalEulerAngles(TRANSFORM_CALL("INTERNAL_get_localEulerAngles(MovraEngine.Vector3&)"));
Accessor<Vector3> s_SetLocalEulerAngles(TRANSFORM_CALL("INTERNAL_set_localEulerAngles(MovraEngine.Vector3&)"));
Accessor<Vector3> s_GetLocalScale(TRANSFORM_CALL("INTERNAL_get_localScale(MovraEngine.Vector3&)"));
Accessor<Vector3> s_SetLocalScale(TRANSFORM_CALL("INTERNAL_set_localScale(MovraEngine.Vector3&)"));
// Lossy scale and the two matrices have only a getter slot.
Accessor<Vector3> s_GetLossyScale(TRANSFORM_CALL("INTERNAL_get_lossyScale(MovraEngine.Vector3&)"));
Accessor<Matrix4x4> s_GetWorldToLocal(TRANSFORM_CALL("INTERNAL_get_worldToLocalMatrix(MovraEngine.Matrix4x4&)"));
Accessor<Matrix4x4> s_GetLocalToWorld(TRANSFORM_CALL("INTERNAL_get_localToWorldMatrix(MovraEngine.Matrix4x4&)"));
// For these calls the name lists the transform as first parameter, since the managed functions are
// static. The instance calls above leave it out of the name, although the C++ type starts with the
// transform in both cases. They also return the vector instead of writing through a pointer.
ScriptingCallSlot<Vector3 (*)(Transform*, Vector3*)> s_TransformDirection(
    TRANSFORM_CALL("INTERNAL_CALL_TransformDirection(MovraEngine.Transform,MovraEngine.Vector3&)"));
ScriptingCallSlot<Vector3 (*)(Transform*, Vector3*)> s_InverseTransformDirection(
    TRANSFORM_CALL("INTERNAL_CALL_InverseTransformDirection(MovraEngine.Transform,MovraEngine.Vector3&)"));
ScriptingCallSlot<Vector3 (*)(Transform*, Vector3*)> s_TransformPoint(
    TRANSFORM_CALL("INTERNAL_CALL_TransformPoint(MovraEngine.Transform,MovraEngine.Vector3&)"));
ScriptingCallSlot<Vector3 (*)(Transform*, Vector3*)> s_InverseTransformPoint(
    TRANSFORM_CALL("INTERNAL_CALL_InverseTransformPoint(MovraEngine.Transform,MovraEngine.Vector3&)"));
ScriptingCallSlot<void (*)(Transform*, Vector3*, Vector3*)> s_LookAt(
    TRANSFORM_CALL("INTERNAL_CALL_LookAt(MovraEngine.Transform,MovraEngine.Vector3&,MovraEngine.Vector3&)"));
// Receives the angle that RotateAround has already multiplied by kDeg2Rad.
ScriptingCallSlot<void (*)(Transform*, Vector3*, float)> s_RotateAroundInternal(
    TRANSFORM_CALL("INTERNAL_CALL_RotateAroundInternal(MovraEngine.Transform,MovraEngine.Vector3&,System.Single)"));
ScriptingCallSlot<Transform* (*)(Transform*)> s_GetParent(TRANSFORM_CALL("get_parentInternal()"));
// Two ways to set a parent: this one backs the parent property, the next one also takes the flag
// that says whether the world placement is kept.
ScriptingCallSlot<void (*)(Transform*, Transform*)> s_SetParentInternal(
    TRANSFORM_CALL("set_parentInternal(MovraEngine.Transform)"));
ScriptingCallSlot<void (*)(Transform*, Transform*, bool)> s_SetParent(
    TRANSFORM_CALL("SetParent(MovraEngine.Transform,System.Boolean)"));
ScriptingCallSlot<Transform* (*)(Transform*)> s_GetRoot(TRANSFORM_CALL("get_root()"));
ScriptingCallSlot<int32_t (*)(Transform*)> s_GetChildCount(TRANSFORM_CALL("get_childCount()"));
ScriptingCallSlot<Transform* (*)(Transform*, int32_t)> s_GetChild(TRANSFORM_CALL("GetChild(System.Int32)"));
ScriptingCallSlot<void (*)(Transform*)> s_DetachChildren(TRANSFORM_CALL("DetachChildren()"));
ScriptingCallSlot<void (*)(Transform*)> s_SetAsFirstSibling(TRANSFORM_CALL("SetAsFirstSibling()"));
ScriptingCallSlot<Transform* (*)(Transform*, String*)> s_FindChild(TRANSFORM_CALL("Find(System.String)"));
ScriptingCallSlot<bool (*)(Transform*, Transform*)> s_IsChildOf(TRANSFORM_CALL("IsChildOf(MovraEngine.Transform)"));
ScriptingCallSlot<bool (*)(Transform*)> s_GetHasChanged(TRANSFORM_CALL("get_hasChanged()"));
ScriptingCallSlot<void (*)(Transform*, bool)> s_SetHasChanged(TRANSFORM_CALL("set_hasChanged(System.Boolean)"));
// Spelled out in full because the macro would put the Transform class in front.
ScriptingCallSlot<void (*)(Light*, Color*)> s_GetLightColor("MovraEngine.Light::INTERNAL_get_color(MovraEngine.Color&)");
ScriptingCallSlot<void (*)(Light*, Color*)> s_SetLightColor("MovraEngine.Light::INTERNAL_set_color(MovraEngine.Color&)");

ClassDef<Space> s_Space(kEngineImageName, "MovraEngine", "Space");

// The casts choose one overload each for SetParent, Translate, Rotate, LookAt and TransformPoint;
// a changed parameter list has to be changed here too or the cast no longer compiles.
ClassDef<Transform, Component> s_Transform(kEngineImageName, "MovraEngine", "Transform", [](ClassBuilder<Transform>& c) {
    c.Method<&Transform::get_position>("get_position");
    c.Method<&Transform::set_position>("set_position");
    c.Method<&Transform::get_localPosition>("get_localPosition");
    c.Method<&Transform::set_localPosition>("set_localPosition");
    c.Method<&Transform::get_rotation>("get_rotation");
    c.Method<&Transform::set_rotation>("set_rotation");
    c.Method<&Transform::get_localRotation>("get_localRotation");
    c.Method<&Transform::set_localRotation>("set_localRotation");
    c.Method<&Transform::get_eulerAngles>("get_eulerAngles");
    c.Method<&Transform::set_eulerAngles>("set_eulerAngles");
    c.Method<&Transform::get_localEulerAngles>("get_localEulerAngles");
    c.Method<&Transform::set_localEulerAngles>("set_localEulerAngles");
    c.Method<&Transform::get_localScale>("get_localScale");
    c.Method<&Transform::set_localScale>("set_localScale");
    c.Method<&Transform::get_lossyScale>("get_lossyScale");
    c.Method<&Transform::get_worldToLocalMatrix>("get_worldToLocalMatrix");
    c.Method<&Transform::get_localToWorldMatrix>("get_localToWorldMatrix");
    c.Method<&Transform::get_right>("get_right");
    c.Method<&Transform::set_right>("set_right");
    c.Method<&Transform::get_up>("get_up");
    c.Method<&Transform::set_up>("set_up");
    c.Method<&Transform::get_forward>("get_forward");
    c.Method<&Transform::set_forward>("set_forward");
    c.Method<&Transform::get_parent>("get_parent");
    c.Method<&Transform::set_parent>("set_parent");
    c.Method<&Transform::get_parentInternal>("get_parentInternal", kPrivateMethod);
    c.Method<&Transform::set_parentInternal>("set_parentInternal", kPrivateMethod);
    c.Method<static_cast<void (Transform::*)(Transform*)>(&Transform::SetParent)>("SetParent");
    c.Method<static_cast<void (Transform::*)(Transform*, bool)>(&Transform::SetParent)>("SetParent");
    c.Method<&Transform::get_root>("get_root");
    c.Method<&Transform::get_childCount>("get_childCount");
    c.Method<&Transform::GetChild>("GetChild");
    c.Method<&Transform::DetachChildren>("DetachChildren");
    c.Method<&Transform::SetAsFirstSibling>("SetAsFirstSibling");
    c.Method<&Transform::Find>("Find");
    c.Method<&Transform::FindAlias>("FindAlias");
    c.Method<&Transform::IsChildOf>("IsChildOf");
    c.Method<&Transform::get_hasChanged>("get_hasChanged");
    c.Method<&Transform::set_hasChanged>("set_hasChanged");
    c.Method<&Transform::GetEnumerator>("GetEnumerator");
    c.Method<static_cast<void (Transform::*)(Vector3)>(&Transform::Translate)>("Translate");
    c.Method<static_cast<void (Transform::*)(Vector3, int32_t)>(&Transform::Translate)>("Translate");
    c.Method<static_cast<void (Transform::*)(Vector3)>(&Transform::Rotate)>("Rotate");
    c.Method<static_cast<void (Transform::*)(Vector3, int32_t)>(&Transform::Rotate)>("Rotate");
    c.Method<&Transform::RotateAround>("RotateAround");
    c.Method<&Transform::RotateAroundInternal>("RotateAroundInternal", kPrivateMethod);
    c.Method<static_cast<void (Transform::*)(Transform*, Vector3)>(&Transform::LookAt)>("LookAt");
    c.Method<static_cast<void (Transform::*)(Vector3, Vector3)>(&Transform::LookAt)>("LookAt");
    c.Method<static_cast<void (Transform::*)(Vector3)>(&Transform::LookAt)>("LookAt");
    c.Method<&Transform::TransformDirection>("TransformDirection");
    c.Method<&Transform::InverseTransformDirection>("InverseTransformDirection");
    c.Method<static_cast<Vector3 (Transform::*)(Vector3)>(&Transform::TransformPoint)>("TransformPoint");
    c.Method<static_cast<Vector3 (Transform::*)(float, float, float)>(&Transform::TransformPoint)>("TransformPoint");
    c.Method<&Transform::InverseTransformPoint>("InverseTransformPoint");
    // From here on come the private by-reference forms. They are registered under names of their
    // own and reach the same slots as the public members.
    c.Method<&Transform::INTERNAL_get_position>("INTERNAL_get_position", kPrivateMethod);
    c.Method<&Transform::INTERNAL_set_position>("INTERNAL_set_position", kPrivateMethod);
    c.Method<&Transform::INTERNAL_get_localPosition>("INTERNAL_get_localPosition", kPrivateMethod);
    c.Method<&Transform::INTERNAL_set_localPosition>("INTERNAL_set_localPosition", kPrivateMethod);
    c.Method<&Transform::INTERNAL_get_rotation>("INTERNAL_get_rotation", kPrivateMethod);
    c.Method<&Transform::INTERNAL_set_rotation>("INTERNAL_set_rotation", kPrivateMethod);
    c.Method<&Transform::INTERNAL_get_localRotation>("INTERNAL_get_localRotation", kPrivateMethod);
    c.Method<&Transform::INTERNAL_set_localRotation>("INTERNAL_set_localRotation", kPrivateMethod);
    c.Method<&Transform::INTERNAL_get_localEulerAngles>("INTERNAL_get_localEulerAngles", kPrivateMethod);
    c.Method<&Transform::INTERNAL_set_localEulerAngles>("INTERNAL_set_localEulerAngles", kPrivateMethod);
    c.Method<&Transform::INTERNAL_get_localScale>("INTERNAL_get_localScale", kPrivateMethod);
    c.Method<&Transform::INTERNAL_set_localScale>("INTERNAL_set_localScale", kPrivateMethod);
    c.Method<&Transform::INTERNAL_get_lossyScale>("INTERNAL_get_lossyScale", kPrivateMethod);
    c.Method<&Transform::INTERNAL_get_worldToLocalMatrix>("INTERNAL_get_worldToLocalMatrix", kPrivateMethod);
    c.Method<&Transform::INTERNAL_get_localToWorldMatrix>("INTERNAL_get_localToWorldMatrix", kPrivateMethod);
    c.Method<&Transform::INTERNAL_CALL_TransformDirection>("INTERNAL_CALL_TransformDirection", kPrivateMethod);
    c.Method<&Transform::INTERNAL_CALL_InverseTransformDirection>("INTERNAL_CALL_InverseTransformDirection",
                                                                  kPrivateMethod);
    c.Method<&Transform::INTERNAL_CALL_TransformPoint>("INTERNAL_CALL_TransformPoint", kPrivateMethod);
    c.Method<&Transform::INTERNAL_CALL_InverseTransformPoint>("INTERNAL_CALL_InverseTransformPoint", kPrivateMethod);
    c.Method<&Transform::INTERNAL_CALL_LookAt>("INTERNAL_CALL_LookAt", kPrivateMethod);
    c.Method<&Transform::INTERNAL_CALL_RotateAroundInternal>("INTERNAL_CALL_RotateAroundInternal", kPrivateMethod);
});

// The slash in the name marks a type nested in Transform. The type is sealed but not public, so
// callers see it as the IEnumerator returned by GetEnumerator.
ClassDef<Transform::ChildEnumerator> s_ChildEnumerator(kEngineImageName, "MovraEngine", "Transform/ChildEnumerator",
                                                      [](ClassBuilder<Transform::ChildEnumerator>& c) {
    c.Implements<tressel::IEnumerator>();
    // The enumerator's whole state: the transform being walked and the position in its child list.
    c.Field("outer", &Transform::ChildEnumerator::outer, tressel::kFieldPrivate);
    c.Field("currentIndex", &Transform::ChildEnumerator::currentIndex, tressel::kFieldPrivate);
    c.Constructor<&Transform::ChildEnumerator::Construct>();
    c.Virtual<&Transform::ChildEnumerator::MoveNext>("MoveNext");
    c.Virtual<&Transform::ChildEnumerator::get_Current>("get_Current");
    c.Virtual<&Transform::ChildEnumerator::Reset>("Reset");
}, tressel::kTypeSealed);

ClassDef<Light, Behaviour> s_Light(kEngineImageName, "MovraEngine", "Light", [](ClassBuilder<Light>& c) {
    c.Method<&Light::get_color>("get_color");
    c.Method<&Light::set_color>("set_color");
    c.Method<&Light::INTERNAL_get_color>("INTERNAL_get_color", kPrivateMethod);
    c.Method<&Light::INTERNAL_set_color>("INTERNAL_set_color", kPrivateMethod);
}, tressel::kTypePublic | tressel::kTypeSealed);

template <class Value>
Value Read(Accessor<Value>& slot, Transform* self)
{
    // Starts from a zeroed value, so the result is defined even if the call writes nothing. The
    // slot fills it through the pointer.
    Value value{};
    slot.Get()(self, &value);
    return value;
}

template <class Value>
void Write(Accessor<Value>& slot, Transform* self, Value value)
{
    // The value was taken by copy, so the engine works on this frame's copy and the caller's
    // variable stays as it was.
    slot.Get()(self, &value);
}

// The rectangle-transform class, found once by name (null while no library has it).
tressel::Class* RectTransformClass()
{
    // The static keeps the result of the first lookup, null included, so the class has to be
    // registered before the first use of set_parent.
    static tressel::Class* const klass = tressel::FindClassByTypeName("MovraEngine.RectTransform");
    return klass;
}
} // namespace

Vector3 Transform::get_position() { return Read(s_GetPosition, this); }
void Transform::set_position(Vector3 value) { Write(s_SetPosition, this, value); }
Vector3 Transform::get_localPosition() { return Read(s_GetLocalPosition, this); }
void Transform::set_localPosition(Vector3 value) { Write(s_SetLocalPosition, this, value); }
Quaternion Transform::get_rotation() { return Read(s_GetRotation, this); }
void Transform::set_rotation(Quaternion value) { Write(s_SetRotation, this, value); }
Quaternion Transform::get_localRotation() { return Read(s_GetLocalRotation, this); }
void Transform::set_localRotation(Quaternion value) { Write(s_SetLocalRotation, this, value); }
// Computed from the world rotation, without a call of its own; the local angles below have their
// own slots. Angles written here can come back as other numbers for the same rotation: 370 degrees
// about one axis is the same turn as 10.
Vector3 Transform::get_eulerAngles() { return get_rotation().get_eulerAngles(); }
void Transform::set_eulerAngles(Vector3 value) { set_rotation(Quaternion::Euler(value)); }
Vector3 Transform::get_localEulerAngles() { return Read(s_GetLocalEulerAngles, this); }
void Transform::set_localEulerAngles(Vector3 value) { Write(s_SetLocalEulerAngles, this, value); }
Vector3 Transform::get_localScale() { return Read(s_GetLocalScale, this); }
void Transform::set_localScale(Vector3 value) { Write(s_SetLocalScale, this, value); }
Vector3 Transform::get_lossyScale() { return Read(s_GetLossyScale, this); }
Matrix4x4 Transform::get_worldToLocalMatrix() { return Read(s_GetWorldToLocal, this); }
Matrix4x4 Transform::get_localToWorldMatrix() { return Read(s_GetLocalToWorld, this); }

// The axis getters turn a unit vector by the world rotation: x for right, y for up, z for forward.
// With no rotation they return the unit vector itself.
Vector3 Transform::get_right() { return Quaternion::RotateVector(get_rotation(), Vector3(1.0f, 0.0f, 0.0f)); }
Vector3 Transform::get_up() { return Quaternion::RotateVector(get_rotation(), Vector3(0.0f, 1.0f, 0.0f)); }
Vector3 Transform::get_forward() { return Quaternion::RotateVector(get_rotation(), Vector3(0.0f, 0.0f, 1.0f)); }
// Replaces the whole rotation with one that takes the x axis to the given direction. The previous
// rotation is not read, so any roll about that axis is not carried over; set_up does the same for
// y.
void Transform::set_right(Vector3 value) { set_rotation(Quaternion::FromToRotation(Vector3(1.0f, 0.0f, 0.0f), value)); }
void Transform::set_up(Vector3 value) { set_rotation(Quaternion::FromToRotation(Vector3(0.0f, 1.0f, 0.0f), value)); }
// Differs from the other two: the direction alone leaves the roll open, and the fixed up vector
// (0, 1, 0) settles it.
void Transform::set_forward(Vector3 value) { set_rotation(Quaternion::LookRotation(value, Vector3(0.0f, 1.0f, 0.0f))); }

// Sets the parent in every case; the warning for rectangle transforms only informs and does not
// stop the change.
void Transform::set_parent(Transform* parent)
{
    tressel::Class* rect = RectTransformClass();
    // Compares the exact class, so a class derived from the rectangle transform would not warn.
    // The null test keeps the comparison from running when no such class was found.
    if (rect != nullptr && klass == rect)
        Debug::LogWarning(tressel::NewString("A rectangle transform's parent was set through the parent property; "
                                             "SetParent(parent, false) keeps its local layout instead of its world "
                                             "placement."),
                          this);
    set_parentInternal(parent);
}

Transform* Transform::get_parentInternal() { return s_GetParent.Get()(this); }
// The raw setter behind the property, without the rectangle check.
void Transform::set_parentInternal(Transform* parent) { s_SetParentInternal.Get()(this, parent); }
void Transform::SetParent(Transform* parent, bool worldPositionStays) { s_SetParent.Get()(this, parent, worldPositionStays); }
Transform* Transform::get_root() { return s_GetRoot.Get()(this); }
int32_t Transform::get_childCount() { return s_GetChildCount.Get()(this); }
// The index goes to the engine as given; there is no range check on this side.
Transform* Transform::GetChild(int32_t index) { return s_GetChild.Get()(this, index); }
void Transform::DetachChildren() { s_DetachChildren.Get()(this); }
void Transform::SetAsFirstSibling() { s_SetAsFirstSibling.Get()(this); }
Transform* Transform::Find(String* name) { return s_FindChild.Get()(this, name); }
bool Transform::IsChildOf(Transform* parent) { return s_IsChildOf.Get()(this, parent); }
bool Transform::get_hasChanged() { return s_GetHasChanged.Get()(this); }
void Transform::set_hasChanged(bool value) { s_SetHasChanged.Get()(this, value); }

// Makes a new enumerator for each call, so nested or repeated loops over one transform do not
// share a position.
tressel::IEnumerator* Transform::GetEnumerator()
{
    auto* enumerator = static_cast<ChildEnumerator*>(tressel::NewObject(tressel::ClassOf<ChildEnumerator>()));
    // Ties the fresh object to this transform. MoveNext and get_Current raise when they find no
    // transform in outer.
    enumerator->Construct(this);
    return enumerator;
}

bool Transform::ChildEnumerator::MoveNext()
{
    if (outer == nullptr)
        tressel::RaiseNullReferenceEmpty();
    // The count is read again at each step, so children added or removed during the loop change
    // where it ends.
    const int32_t count = outer->get_childCount();
    // Steps first and compares afterwards. With two children, going from index 0 to 1 gives true
    // and from 1 to 2 gives false. The index keeps growing if MoveNext is called after the end.
    ++currentIndex;
    return currentIndex < count;
}

tressel::Object* Transform::ChildEnumerator::get_Current()
{
    if (outer == nullptr)
        tressel::RaiseNullReferenceEmpty();
    // Fetches the child anew on each call and does not check the index, so it belongs after a
    // MoveNext that returned true.
    return outer->GetChild(currentIndex);
}

// Moves by a vector given in world axes when relativeTo is 0, and in the transform's own axes for
// any other value.
void Transform::Translate(Vector3 translation, int32_t relativeTo)
{
    const Vector3 position = get_position();
    // The sum below is made in world space, so an own-axes vector has to be converted first. For 0
    // it is added as it stands: from (5, 0, 0) a translation of (0, 0, 2) leads to (5, 0, 2).
    if (relativeTo != 0)
        translation = TransformDirection(translation);
    set_position(Vector3::Add(position, translation));
}

// Turns by Euler angles, either about the transform's own axes (relativeTo 1) or about the world
// axes (any other value).
void Transform::Rotate(Vector3 eulerAngles, int32_t relativeTo)
{
    const Quaternion turn = Quaternion::Euler(eulerAngles);
    if (relativeTo == 1)
    {
        // The turn stands on the right of the product, so it is applied before the existing local
        // rotation and thus about the transform's own axes. Swapping the factors would turn about
        // the parent's axes.
        set_localRotation(Quaternion::Multiply(get_localRotation(), turn));
        return;
    }
    // World space: R * ((R^-1 * E) * R), each R read from the native side.
    const Quaternion inner = Quaternion::Multiply(Quaternion::Multiply(Quaternion::Inverse(get_rotation()), turn),
                                                  get_rotation());
    // R and its inverse cancel, which leaves E * R: the turn is applied after the current
    // rotation, so about the world axes. All reads of R come before this write and see the same
    // rotation. For a transform with no rotation the result is simply E.
    set_rotation(Quaternion::Multiply(get_rotation(), inner));
}

// Carries the transform around a world point and turns it by the same angle, so it keeps its side
// towards the point.
void Transform::RotateAround(Vector3 point, Vector3 axis, float angle)
{
    // Read before anything is written, because the offset from the point has to be the old one.
    const Vector3 position = get_position();
    const Quaternion turn = Quaternion::AngleAxis(angle, axis);
    // Rotates the offset from the point and adds the point back. Around (1, 0, 0) with the y axis
    // and 180 degrees, position (3, 0, 0) has offset (2, 0, 0), which becomes (-2, 0, 0), so the
    // new position is (-1, 0, 0).
    set_position(Vector3::Add(point, Quaternion::RotateVector(turn, Vector3::Subtract(position, point))));
    // The step above moves the transform without turning it; this turns it. The unit changes here:
    // AngleAxis got the angle as given, while this call takes it in radians, so 180 becomes about
    // 3.14.
    RotateAroundInternal(axis, angle * kDeg2Rad);
}

// Takes radians, unlike RotateAround, and changes no position on this side.
void Transform::RotateAroundInternal(Vector3 axis, float angle) { s_RotateAroundInternal.Get()(this, &axis, angle); }

void Transform::LookAt(Transform* target, Vector3 worldUp)
{
    // A null target or one whose native object is gone is skipped silently and the rotation stays.
    // Without the test, get_position would be called on such a handle.
    if (Object::op_Implicit(target))
        LookAt(target->get_position(), worldUp);
}

// The form the target overload ends in; it takes a world position, so the target's own rotation
// plays no part.
void Transform::LookAt(Vector3 worldPosition, Vector3 worldUp) { s_LookAt.Get()(this, &worldPosition, &worldUp); }
// Direction and point conversions have separate slots: a direction has no position, whereas a
// point does, so the two are not interchangeable.
Vector3 Transform::TransformDirection(Vector3 direction) { return s_TransformDirection.Get()(this, &direction); }
Vector3 Transform::InverseTransformDirection(Vector3 direction) { return s_InverseTransformDirection.Get()(this, &direction); }
Vector3 Transform::TransformPoint(Vector3 position) { return s_TransformPoint.Get()(this, &position); }
Vector3 Transform::InverseTransformPoint(Vector3 position) { return s_InverseTransformPoint.Get()(this, &position); }

// The by-reference forms hand the caller's own variable to the engine. A getter writes straight
// into it, with no zeroed start value as in Read.
void Transform::INTERNAL_get_position(Vector3& value) { s_GetPosition.Get()(this, &value); }
// The setter also passes the caller's variable itself, where set_position passes the address of a
// copy.
void Transform::INTERNAL_set_position(Vector3& value) { s_SetPosition.Get()(this, &value); }
void Transform::INTERNAL_get_localPosition(Vector3& value) { s_GetLocalPosition.Get()(this, &value); }
void Transform::INTERNAL_set_localPosition(Vector3& value) { s_SetLocalPosition.Get()(this, &value); }
void Transform::INTERNAL_get_rotation(Quaternion& value) { s_GetRotation.Get()(this, &value); }
void Transform::INTERNAL_set_rotation(Quaternion& value) { s_SetRotation.Get()(this, &value); }
void Transform::INTERNAL_get_localRotation(Quaternion& value) { s_GetLocalRotation.Get()(this, &value); }
void Transform::INTERNAL_set_localRotation(Quaternion& value) { s_SetLocalRotation.Get()(this, &value); }
void Transform::INTERNAL_get_localEulerAngles(Vector3& value) { s_GetLocalEulerAngles.Get()(this, &value); }
void Transform::INTERNAL_set_localEulerAngles(Vector3& value) { s_SetLocalEulerAngles.Get()(this, &value); }
void Transform::INTERNAL_get_localScale(Vector3& value) { s_GetLocalScale.Get()(this, &value); }
void Transform::INTERNAL_set_localScale(Vector3& value) { s_SetLocalScale.Get()(this, &value); }
void Transform::INTERNAL_get_lossyScale(Vector3& value) { s_GetLossyScale.Get()(this, &value); }
void Transform::INTERNAL_get_worldToLocalMatrix(Matrix4x4& value) { s_GetWorldToLocal.Get()(this, &value); }
void Transform::INTERNAL_get_localToWorldMatrix(Matrix4x4& value) { s_GetLocalToWorld.Get()(this, &value); }
// The static forms take the transform as an argument and pass it on unchecked, null included. They
// share their slots with the instance members, so both give the same result.
Vector3 Transform::INTERNAL_CALL_TransformDirection(Transform* self, Vector3& direction)
{
    return s_TransformDirection.Get()(self, &direction);
}
Vector3 Transform::INTERNAL_CALL_InverseTransformDirection(Transform* self, Vector3& direction)
{
    return s_InverseTransformDirection.Get()(self, &direction);
}
Vector3 Transform::INTERNAL_CALL_TransformPoint(Transform* self, Vector3& position)
{
    return s_TransformPoint.Get()(self, &position);
}
Vector3 Transform::INTERNAL_CALL_InverseTransformPoint(Transform* self, Vector3& position)
{
    return s_InverseTransformPoint.Get()(self, &position);
}
// Corresponds to the LookAt overload with a position; the check for a live target exists only in
// the overload that takes a transform.
void Transform::INTERNAL_CALL_LookAt(Transform* self, Vector3& worldPosition, Vector3& worldUp)
{
    s_LookAt.Get()(self, &worldPosition, &worldUp);
}
// The angle is passed on unchanged, so callers supply radians here as well.
void Transform::INTERNAL_CALL_RotateAroundInternal(Transform* self, Vector3& axis, float angle)
{
    s_RotateAroundInternal.Get()(self, &axis, angle);
}

Color Light::get_color()
{
    // Same pattern as Read, written out because that helper accepts only slots whose first
    // argument is a Transform.
    Color value{};
    s_GetLightColor.Get()(this, &value);
    return value;
}
// Passes the address of the parameter copy; the INTERNAL_ form below passes the caller's colour
// directly.
void Light::set_color(Color value) { s_SetLightColor.Get()(this, &value); }
void Light::INTERNAL_get_color(Color& value) { s_GetLightColor.Get()(this, &value); }
void Light::INTERNAL_set_color(Color& value) { s_SetLightColor.Get()(this, &value); }
} // namespace MovraEngine
