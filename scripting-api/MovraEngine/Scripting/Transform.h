/*
 * Declares handles that keep no state of their own: neither Transform nor Light has a data member
 * here, so a read or write of a property goes through a method call. Many properties come as a
 * by-value accessor with an INTERNAL_ partner that takes the same type by reference. The short
 * overloads are defined inline and forward to a fuller one with a default filled in.
 * ChildEnumerator is the one type with fields, holding the Transform it walks and its place in the
 * walk.
 */
#pragma once
// The managed handle of a game object's position, rotation, scale and place in the
// hierarchy, with the child enumerator every walk over children uses; and the light's
// colour accessors. Values travel to the native side by address.
#include <cstdint>

#include "platform/tressel/CoreLibrary.h"
#include "scripting-api/MovraEngine/Maths/Color.h"
#include "scripting-api/MovraEngine/Maths/Matrix4x4.h"
#include "scripting-api/MovraEngine/Maths/Quaternion.h"
#include "scripting-api/MovraEngine/Maths/Vector.h"
#include "scripting-api/MovraEngine/Scripting/Behaviour.h"
#include "scripting-api/MovraEngine/Scripting/GameObject.h"

namespace MovraEngine
{
// Translate and Rotate take this as a plain int32_t, so a caller has to cast the enumerator, as
// the inline overloads below do.
enum class Space : int32_t
{
    World = 0,
    Self = 1,
};

struct Transform : Component
{
    // Walks the children by index, reading the child count on every step.
    struct ChildEnumerator : tressel::IEnumerator
    {
        Transform* outer;
        // Starts at -1, one before the first child, so MoveNext has to run before get_Current has
        // a child to give.
        int32_t currentIndex;

        // Has to run before the first MoveNext, because the field declarations give neither field
        // a starting value.
        void Construct(Transform* transform)
        {
            outer = transform;
            currentIndex = -1;
        }
        bool MoveNext();
        tressel::Object* get_Current();
        void Reset() { currentIndex = -1; }
    };

    Vector3 get_position();
    void set_position(Vector3 value);
    Vector3 get_localPosition();
    void set_localPosition(Vector3 value);
    Quaternion get_rotation();
    void set_rotation(Quaternion value);
    Quaternion get_localRotation();
    void set_localRotation(Quaternion value);
    Vector3 get_eulerAngles();
    void set_eulerAngles(Vector3 value);
    Vector3 get_localEulerAngles();
    void set_localEulerAngles(Vector3 value);
    Vector3 get_localScale();
    void set_localScale(Vector3 value);
    Vector3 get_lossyScale();
    Matrix4x4 get_worldToLocalMatrix();
    Matrix4x4 get_localToWorldMatrix();
    Vector3 get_right();
    void set_right(Vector3 value);
    Vector3 get_up();
    void set_up(Vector3 value);
    Vector3 get_forward();
    void set_forward(Vector3 value);

    Transform* get_parent() { return get_parentInternal(); }
    void set_parent(Transform* parent);
    Transform* get_parentInternal();
    void set_parentInternal(Transform* parent);
    // Passes true for worldPositionStays, so a caller who wants false has to use the two-argument
    // overload.
    void SetParent(Transform* parent) { SetParent(parent, true); }
    void SetParent(Transform* parent, bool worldPositionStays);
    Transform* get_root();
    int32_t get_childCount();
    Transform* GetChild(int32_t index);
    void DetachChildren();
    void SetAsFirstSibling();
    Transform* Find(tressel::String* name);
    Transform* FindAlias(tressel::String* name) { return Find(name); }
    bool IsChildOf(Transform* parent);
    bool get_hasChanged();
    void set_hasChanged(bool value);
    tressel::IEnumerator* GetEnumerator();

    // Fills in Space::Self, so Translate(v) is the same call as Translate(v, 1). World space has
    // to be asked for explicitly.
    void Translate(Vector3 translation) { Translate(translation, static_cast<int32_t>(Space::Self)); }
    void Translate(Vector3 translation, int32_t relativeTo);
    void Rotate(Vector3 eulerAngles, int32_t relativeTo);
    void Rotate(Vector3 eulerAngles) { Rotate(eulerAngles, static_cast<int32_t>(Space::Self)); }
    void RotateAround(Vector3 point, Vector3 axis, float angle);
    void RotateAroundInternal(Vector3 axis, float angle);
    void LookAt(Transform* target, Vector3 worldUp);
    void LookAt(Vector3 worldPosition, Vector3 worldUp);
    // Uses Vector3::get_up() as the up direction. A Transform* target has no such short form and
    // needs worldUp spelled out.
    void LookAt(Vector3 worldPosition) { LookAt(worldPosition, Vector3::get_up()); }
    Vector3 TransformDirection(Vector3 direction);
    Vector3 InverseTransformDirection(Vector3 direction);
    Vector3 TransformPoint(Vector3 position);
    Vector3 TransformPoint(float x, float y, float z) { return TransformPoint(Vector3(x, y, z)); }
    Vector3 InverseTransformPoint(Vector3 position);

    // The internal calls' own members: the address passes through unchanged.
    void INTERNAL_get_position(Vector3& value);
    // The setters take a non-const reference too, so a temporary won't bind. A by-value parameter,
    // such as the one of set_position, is a named variable and will.
    void INTERNAL_set_position(Vector3& value);
    void INTERNAL_get_localPosition(Vector3& value);
    void INTERNAL_set_localPosition(Vector3& value);
    void INTERNAL_get_rotation(Quaternion& value);
    void INTERNAL_set_rotation(Quaternion& value);
    void INTERNAL_get_localRotation(Quaternion& value);
    void INTERNAL_set_localRotation(Quaternion& value);
    void INTERNAL_get_localEulerAngles(Vector3& value);
    void INTERNAL_set_localEulerAngles(Vector3& value);
    void INTERNAL_get_localScale(Vector3& value);
    void INTERNAL_set_localScale(Vector3& value);
    void INTERNAL_get_lossyScale(Vector3& value);
    void INTERNAL_get_worldToLocalMatrix(Matrix4x4& value);
    void INTERNAL_get_localToWorldMatrix(Matrix4x4& value);
    // Static, so the object travels as an explicit first argument instead of as this.
    static Vector3 INTERNAL_CALL_TransformDirection(Transform* self, Vector3& direction);
    static Vector3 INTERNAL_CALL_InverseTransformDirection(Transform* self, Vector3& direction);
    static Vector3 INTERNAL_CALL_TransformPoint(Transform* self, Vector3& position);
    static Vector3 INTERNAL_CALL_InverseTransformPoint(Transform* self, Vector3& position);
    static void INTERNAL_CALL_LookAt(Transform* self, Vector3& worldPosition, Vector3& worldUp);
    static void INTERNAL_CALL_RotateAroundInternal(Transform* self, Vector3& axis, float angle);
};

// The colour follows the same pattern as the Transform properties: a by-value accessor with a
// by-reference partner.
struct Light : Behaviour
{
    Color get_color();
    void set_color(Color value);
    void INTERNAL_get_color(Color& value);
    void INTERNAL_set_color(Color& value);
};
} // namespace MovraEngine
