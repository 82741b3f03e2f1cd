// Internal calls of Object, Component, GameObject and Transform: argument conversion,
// the engine operation, result conversion. A failed conversion raises before any
// engine state changes.
#include "Runtime/ScriptingBindings/Engine/EngineBindings.h"

#include <cmath>
#include <string>
#include <vector>

#include "Runtime/Maths/Matrix3x3.h"
#include "Runtime/Player/Player.h"
#include "Runtime/Scene/AddComponent.h"
#include "Runtime/Scene/CloneObject.h"
#include "Runtime/Scene/GameObjectLookups.h"
#include "Runtime/Scene/TagManager.h"
#include "Runtime/Scene/Transform.h"
#include "Runtime/Scripting/ComponentSearch.h"
#include "Runtime/Scripting/InternalCallRegistry.h"
#include "Runtime/Scripting/MovraBehaviour.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/ScriptingWrapper.h"
#include "base/FormatString.h"
#include "base/Logging.h"

namespace EngineBindings
{
namespace
{
// Null passes through, so a lookup that found nothing can be wrapped directly and reaches script
// as null.
ScriptingObjectPtr Wrap(::Object* object) { return object ? GetScriptingWrapper(object) : nullptr; }

std::string ObjectUtf8(ScriptingStringPtr text) { return ScriptApi::StringFieldToUtf8(&text); }

// The checked conversion raises for a null or destroyed object, so the dereference is reached with
// a live component.
Component& ThisComponent(ScriptingObjectPtr self) { return *ScriptApi::ObjectFromManagedChecked<Component>(self); }

// The component's game object; a component without one cannot answer for it.
GameObject& RequiredGameObject(ScriptingObjectPtr self)
{
    // Two failures are kept apart: a null or destroyed component raises in ThisComponent, while a
    // live one without a game object raises here with its own message. Callers can use the
    // returned reference without a test.
    GameObject* gameObject = ThisComponent(self).GetGameObject();
    if (gameObject == nullptr)
        ScriptApi::RaiseMovraException("The component is not attached to any game object!");
    return *gameObject;
}

GameObject& ThisGameObject(ScriptingObjectPtr self) { return *ScriptApi::ObjectFromManagedChecked<GameObject>(self); }

Transform& ThisTransform(ScriptingObjectPtr self) { return *ScriptApi::ObjectFromManagedChecked<Transform>(self); }

// The tag number of a name, raising for a name no tag has.
int TagIdOrRaise(const std::string& name)
{
    // -1 is the lookup's answer for an unknown name. The raise leaves the function, so a caller
    // that computes the tag as an argument of SetTag does not get as far as SetTag, and the object
    // keeps its old tag.
    const int tag = LookupTagId(name);
    if (tag == -1)
        ScriptApi::RaiseMovraException("Tag: %s is not defined!", name.c_str());
    return tag;
}

ScriptingStringPtr TagNameOf(GameObject& gameObject)
{
    // A tag number without a name raises instead of giving script an empty string.
    const std::string& name = TagIdToName(gameObject.GetTag());
    if (name.empty())
        ScriptApi::RaiseMovraException("GameObject has undefined tag!");
    return ScriptApi::NewString(name.c_str());
}

ScriptingObjectPtr Shortcut(GameObject& gameObject, int classId, bool exact)
{
    // An exact entry matches the class with that ID alone; the others match derived classes too,
    // so "collider" (56, not exact) also finds components whose class derives from class 56. No
    // match gives null.
    return Wrap(exact ? gameObject.FindComponentExact(classId) : gameObject.FindComponentDerived(classId));
}

std::string TypeNameOf(::Object& object)
{
    // Script components report their script class, read from the managed wrapper. Native objects,
    // and a script component that yields no wrapper, fall through to the last line and get
    // "MovraEngine." plus the native class name.
    ScriptingObjectPtr wrapper = object.IsScriptComponent() ? GetScriptingWrapper(&object) : nullptr;
    if (wrapper != nullptr)
    {
        ScriptingClassPtr klass = ScriptApi::ObjectClass(wrapper);
        const char* space = ScriptApi::ClassNamespace(klass);
        // A class outside any namespace is reported by its bare name: "Door" in namespace "Game"
        // gives "Game.Door", and without a namespace "Door" instead of ".Door".
        if (space != nullptr && space[0] != '\0')
            return FormatString("%s.%s", space, ScriptApi::ClassName(klass));
        return ScriptApi::ClassName(klass);
    }
    return std::string("MovraEngine.") + object.GetClassName();
}
} // namespace

// The typed shortcut properties: class ID and whether only that class matches.
const ShortcutClass kShortcutClasses[kShortcutCount] = {
    {"rigidbody", 54, false},       {"rigidbody2D", 50, true},    {"camera", 20, true},
    {"light", 108, true},           {"animation", 111, true},     {"constantForce", 75, false},
    {"renderer", 25, false},        {"audio", 82, false},         {"guiText", 132, false},
    {"guiTexture", 131, false},     {"collider", 56, false},      {"collider2D", 53, false},
    {"hingeJoint", 59, false},      {"particleEmitter", 88, false}, {"particleSystem", 198, false},
};

// --- Object ---

bool Object_CompareBaseObjectsInternal(ScriptingObjectPtr lhs, ScriptingObjectPtr rhs)
{
    // No checked conversion here: null and destroyed wrappers go to CompareBaseObjects as they
    // are, so comparing them does not raise at this point.
    return CompareBaseObjects(lhs, rhs);
}

ScriptingObjectPtr Object_Internal_CloneSingle(ScriptingObjectPtr source)
{
    ::Object& object = *ScriptApi::ObjectFromManagedChecked<::Object>(source);
    return Wrap(CloneObject(object));
}

ScriptingObjectPtr Object_Internal_InstantiateSingle(ScriptingObjectPtr source, const Vector3f* position,
                                                     const Quaternionf* rotation)
{
    ::Object& object = *ScriptApi::ObjectFromManagedChecked<::Object>(source);
    return Wrap(InstantiateObject(object, *position, *rotation));
}

// The delayed destroy is given an instance ID instead of a pointer, so no pointer has to stay
// valid until the delay has passed.
void Object_Destroy(ScriptingObjectPtr object, float delay) { DestroyObjectDelayed(ScriptApi::GetInstanceID(object), delay); }

void Object_DestroyImmediate(ScriptingObjectPtr object, bool)
{
    // The unchecked conversion gives null for a null or already destroyed object, so destroying
    // one twice is silently ignored instead of raising. The bool parameter is not read.
    if (::Object* native = ScriptApi::ObjectFromManaged<::Object>(object))
        DestroyObjectNow(native);
}

ScriptingArrayPtr Object_FindObjectsOfType(ScriptingObjectPtr type) { return FindAllObjectsOfType(type, 1); }

ScriptingStringPtr Object_get_name(ScriptingObjectPtr self)
{
    return ScriptApi::NewString(ScriptApi::ObjectFromManagedChecked<::Object>(self)->GetName());
}

void Object_set_name(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    ::Object& object = *ScriptApi::ObjectFromManagedChecked<::Object>(self);
    object.SetName(ObjectUtf8(name).c_str());
}

void Object_DontDestroyOnLoad(ScriptingObjectPtr target)
{
    // A null or destroyed target is skipped without an exception, as in Object_DestroyImmediate.
    if (::Object* native = ScriptApi::ObjectFromManaged<::Object>(target))
        ObjectImpl::DontDestroyOnLoad(native);
}

int32_t Object_get_hideFlags(ScriptingObjectPtr self)
{
    return ScriptApi::ObjectFromManagedChecked<::Object>(self)->GetHideFlags();
}

void Object_set_hideFlags(ScriptingObjectPtr self, int32_t flags)
{
    ScriptApi::ObjectFromManagedChecked<::Object>(self)->SetHideFlags(flags);
}

ScriptingStringPtr Object_ToString(ScriptingObjectPtr self)
{
    ::Object* object = ScriptApi::ObjectFromManaged<::Object>(self);
    // The conversion above is the unchecked one, so printing a destroyed object answers "null"
    // instead of raising. A live object named "Exit" with the script class Game.Door prints as
    // "Exit (Game.Door)".
    if (object == nullptr)
        return ScriptApi::NewString("null");
    return ScriptApi::NewString(FormatString("%s (%s)", object->GetName(), TypeNameOf(*object).c_str()).c_str());
}

// --- Component ---

ScriptingObjectPtr Component_InternalGetTransform(ScriptingObjectPtr self)
{
    // A component without a game object raises here, whereas Component_InternalGetGameObject
    // answers null for it.
    return Wrap(RequiredGameObject(self).GetTransform());
}

ScriptingObjectPtr Component_InternalGetGameObject(ScriptingObjectPtr self)
{
    return Wrap(ThisComponent(self).GetGameObject());
}

ScriptingObjectPtr Component_Shortcut(ScriptingObjectPtr self, int index)
{
    // The registered callers pass a template argument between 0 and kShortcutCount - 1, which is
    // why the index is not tested.
    const ShortcutClass& entry = kShortcutClasses[index];
    return Shortcut(RequiredGameObject(self), entry.classId, entry.exact);
}

ScriptingObjectPtr Component_GetComponent(ScriptingObjectPtr self, ScriptingObjectPtr type)
{
    return GetComponentOfType(RequiredGameObject(self), type);
}

ScriptingArrayPtr Component_GetComponents(ScriptingObjectPtr self, ScriptingObjectPtr type)
{
    // The flags stand for typed, recursive, includeInactive and parents, in the order
    // GameObject_GetComponentsInternal names them. This call therefore asks for an untyped result
    // from this one game object, inactive components included; the variant with the correct return
    // type differs in the first flag alone.
    return GetComponentsOfType(RequiredGameObject(self), type, false, false, true, false);
}

ScriptingArrayPtr Component_GetComponentsWithCorrectReturnType(ScriptingObjectPtr self, ScriptingObjectPtr type)
{
    return GetComponentsOfType(RequiredGameObject(self), type, true, false, true, false);
}

void Component_GetComponentsForListInternal(ScriptingObjectPtr self, ScriptingObjectPtr searchType,
                                            ScriptingObjectPtr itemType, bool recursive, bool includeInactive,
                                            ScriptingObjectPtr list)
{
    GameObject& gameObject = RequiredGameObject(self);
    // A null item type is handed on as a null class instead of being converted.
    ScriptingClassPtr itemClass = itemType ? ScriptApi::ClassFromSystemType(itemType) : nullptr;
    GetComponentsIntoList(gameObject, searchType, itemClass, recursive, includeInactive, false, list);
}

ScriptingStringPtr Component_get_tag(ScriptingObjectPtr self) { return TagNameOf(RequiredGameObject(self)); }

void Component_set_tag(ScriptingObjectPtr self, ScriptingStringPtr tag)
{
    // The game object is resolved first, so if both the component and the tag are bad, the
    // component's error is the one raised.
    GameObject& gameObject = RequiredGameObject(self);
    gameObject.SetTag(static_cast<uint16_t>(TagIdOrRaise(ObjectUtf8(tag))));
}

bool Component_CompareTag(ScriptingObjectPtr self, ScriptingStringPtr tag)
{
    GameObject& gameObject = RequiredGameObject(self);
    // An undefined name raises instead of comparing as false, so a misspelt tag does not pass for
    // a plain mismatch.
    return TagIdOrRaise(ObjectUtf8(tag)) == gameObject.GetTag();
}

void Component_SendMessage(ScriptingObjectPtr self, ScriptingStringPtr method, ScriptingObjectPtr value, int32_t)
{
    // The trailing integer parameter is not read. The message goes to this one game object, while
    // Component_BroadcastMessage below sends it through the hierarchy.
    GameObject& gameObject = RequiredGameObject(self);
    SendMessageToGameObject(gameObject, ObjectUtf8(method).c_str(), value);
}

void Component_BroadcastMessage(ScriptingObjectPtr self, ScriptingStringPtr method, ScriptingObjectPtr value, int32_t)
{
    GameObject& gameObject = RequiredGameObject(self);
    BroadcastMessageToHierarchy(gameObject, ObjectUtf8(method).c_str(), value);
}

// --- GameObject ---

void GameObject_Internal_CreateGameObject(ScriptingObjectPtr managed, ScriptingStringPtr name)
{
    // A null name gets the default, but an empty string is a name of its own and stays empty.
    const std::string text = name ? ScriptApi::StringToUtf8(name) : std::string("New Game Object");
    GameObject* gameObject = CreateGameObject(text, "Transform", nullptr);
    // The managed object is already there when this call runs, so the new native object is bound
    // to it. Going through Wrap would ask for a wrapper without regard to the one script is
    // holding.
    if (gameObject != nullptr && managed != nullptr)
        BindScriptingWrapper(managed, gameObject);
}

namespace
{
// The add may run scripts that destroy the game object: the context is its ID while it lives.
ScriptingObjectPtr AddedOrLogged(int32_t gameObjectID, Component* component, const std::string& error)
{
    // Logs when there is both no component and a reason; a null component with an empty error is
    // returned silently. If the game object is gone by now, the message is logged with context 0
    // instead of an ID that resolves to nothing.
    if (component == nullptr && !error.empty())
        MOVRA_REPORT(error.c_str(), kLogModeLog, PPtrResolve(gameObjectID) != nullptr ? gameObjectID : 0);
    return Wrap(component);
}
} // namespace

ScriptingObjectPtr GameObject_AddComponent(ScriptingObjectPtr self, ScriptingStringPtr className)
{
    GameObject& gameObject = ThisGameObject(self);
    // The ID is read before the add because scripts run by the add can destroy the game object,
    // after which the reference can no longer be used. An ID can still be looked up, which
    // AddedOrLogged does.
    const int32_t id = gameObject.GetInstanceID();
    std::string error;
    Component* component = AddComponentByClassName(gameObject, ObjectUtf8(className).c_str(), &error);
    return AddedOrLogged(id, component, error);
}

ScriptingObjectPtr GameObject_Internal_AddComponentWithType(ScriptingObjectPtr self, ScriptingObjectPtr type)
{
    GameObject& gameObject = ThisGameObject(self);
    // A missing type, or one without a class, gives null with nothing logged; a bad game object
    // has already raised above.
    if (type == nullptr)
        return nullptr;
    ScriptingClassPtr klass = ScriptApi::ClassFromSystemType(type);
    if (klass == nullptr)
        return nullptr;
    const int32_t id = gameObject.GetInstanceID();
    ScriptingManager* manager = GetScriptingManager();
    ScriptingClassPtr behaviourClass = manager ? manager->GetCommonClasses().movraBehaviour : nullptr;
    std::string error;
    Component* component = nullptr;
    // Classes derived from the behaviour class are added under the one native class ID with the
    // managed class alongside, since they have no native class of their own. The behaviour class
    // itself and the remaining classes are looked up by name, without their namespace. For
    // example, a script class Player takes the first route and Light takes the second with the
    // name "Light".
    if (klass != nullptr && klass != behaviourClass && ScriptApi::IsSubclassOf(klass, behaviourClass))
        component = AddComponentToGameObject(gameObject, MovraBehaviour::kClassId, klass, &error);
    else
        component = AddComponentByClassName(gameObject, ScriptApi::ClassName(klass), &error);
    return AddedOrLogged(id, component, error);
}

ScriptingObjectPtr GameObject_GetComponent(ScriptingObjectPtr self, ScriptingObjectPtr type)
{
    return GetComponentOfType(ThisGameObject(self), type);
}

ScriptingObjectPtr GameObject_GetComponentByName(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    GameObject& gameObject = ThisGameObject(self);
    return GetComponentByName(gameObject, ObjectUtf8(name).c_str());
}

ScriptingArrayPtr GameObject_GetComponentsInternal(ScriptingObjectPtr self, ScriptingObjectPtr type, bool typed,
                                                   bool recursive, bool includeInactive, bool parents)
{
    // The four flags come straight from script here, where the Component calls fix some or all of
    // them.
    return GetComponentsOfType(ThisGameObject(self), type, typed, recursive, includeInactive, parents);
}

void GameObject_GetComponentsForListInternal(ScriptingObjectPtr self, ScriptingObjectPtr searchType,
                                             ScriptingObjectPtr itemType, bool recursive, bool includeInactive,
                                             bool parents, ScriptingObjectPtr list)
{
    GameObject& gameObject = ThisGameObject(self);
    ScriptingClassPtr itemClass = itemType ? ScriptApi::ClassFromSystemType(itemType) : nullptr;
    GetComponentsIntoList(gameObject, searchType, itemClass, recursive, includeInactive, parents, list);
}

ScriptingObjectPtr GameObject_get_transform(ScriptingObjectPtr self) { return Wrap(ThisGameObject(self).GetTransform()); }

ScriptingObjectPtr GameObject_Shortcut(ScriptingObjectPtr self, int index)
{
    const ShortcutClass& entry = kShortcutClasses[index];
    return Shortcut(ThisGameObject(self), entry.classId, entry.exact);
}

int32_t GameObject_get_layer(ScriptingObjectPtr self) { return static_cast<int32_t>(ThisGameObject(self).GetLayer()); }

void GameObject_set_layer(ScriptingObjectPtr self, int32_t layer)
{
    // A negative layer wraps in the cast: -1 reaches SetLayer as 4294967295.
    ThisGameObject(self).SetLayer(static_cast<uint32_t>(layer));
}

void GameObject_SetActive(ScriptingObjectPtr self, bool value) { ThisGameObject(self).SetActivation(value); }

bool GameObject_get_activeSelf(ScriptingObjectPtr self) { return ThisGameObject(self).IsSelfActive(); }

bool GameObject_get_activeInHierarchy(ScriptingObjectPtr self) { return ThisGameObject(self).IsActive(); }

bool GameObject_get_isStatic(ScriptingObjectPtr self)
{
    // Called for its check alone: a null or destroyed object raises, although the answer for a
    // live one is false in any case. The isStatic setter does the same and drops its value, so
    // reading the property after setting it to true still gives false.
    ThisGameObject(self);
    return false;
}

void GameObject_set_isStatic(ScriptingObjectPtr self, bool) { ThisGameObject(self); }

bool GameObject_get_isStaticBatchable(ScriptingObjectPtr self)
{
    ThisGameObject(self);
    return false;
}

ScriptingStringPtr GameObject_get_tag(ScriptingObjectPtr self) { return TagNameOf(ThisGameObject(self)); }

void GameObject_set_tag(ScriptingObjectPtr self, ScriptingStringPtr tag)
{
    GameObject& gameObject = ThisGameObject(self);
    gameObject.SetTag(static_cast<uint16_t>(TagIdOrRaise(ObjectUtf8(tag))));
}

bool GameObject_CompareTag(ScriptingObjectPtr self, ScriptingStringPtr tag)
{
    GameObject& gameObject = ThisGameObject(self);
    return TagIdOrRaise(ObjectUtf8(tag)) == gameObject.GetTag();
}

ScriptingObjectPtr GameObject_FindGameObjectWithTag(ScriptingStringPtr tag)
{
    // Two kinds of nothing: a name no tag has raises, while a defined tag that no object carries
    // gives null.
    return Wrap(FindGameObjectWithTag(TagIdOrRaise(ObjectUtf8(tag))));
}

ScriptingArrayPtr GameObject_FindGameObjectsWithTag(ScriptingStringPtr tag)
{
    // One list for the process, emptied by every call (main thread only).
    static std::vector<GameObject*> s_Found;
    // The lookup can raise, so it comes before the shared list is touched. Clearing the list keeps
    // its capacity, which spares later calls the allocation.
    const int id = TagIdOrRaise(ObjectUtf8(tag));
    s_Found.clear();
    FindGameObjectsWithTag(id, s_Found);
    // This wrapper is made just to read the managed GameObject class from it, which gives the
    // array its element type. It is needed even when nothing was found, because the result is then
    // an array of length 0 and not null.
    ScriptingObjectPtr probe = ScriptApi::NewWrapperForClassID(GameObject::kClassId);
    ScriptingArrayPtr array = ScriptApi::NewArray(ScriptApi::ObjectClass(probe), static_cast<int>(s_Found.size()));
    for (size_t i = 0; i < s_Found.size(); ++i)
        ScriptApi::SetArrayElementRef(array, static_cast<int>(i), Wrap(s_Found[i]));
    return array;
}

ScriptingObjectPtr GameObject_Find(ScriptingStringPtr path)
{
    // The search gives a Transform, so one more step leads to the game object script asked for; a
    // path that matches nothing gives null.
    Transform* found = FindGameObjectByPath(ObjectUtf8(path).c_str());
    return found ? Wrap(found->GetGameObject()) : nullptr;
}

void GameObject_SendMessage(ScriptingObjectPtr self, ScriptingStringPtr method, ScriptingObjectPtr value, int32_t)
{
    GameObject& gameObject = ThisGameObject(self);
    SendMessageToGameObject(gameObject, ObjectUtf8(method).c_str(), value);
}

// --- Transform ---

void Transform_get_position(ScriptingObjectPtr self, Vector3f* out) { *out = ThisTransform(self).GetPosition(); }
void Transform_set_position(ScriptingObjectPtr self, const Vector3f* value) { ThisTransform(self).SetPosition(*value); }
void Transform_get_localPosition(ScriptingObjectPtr self, Vector3f* out) { *out = ThisTransform(self).GetLocalPosition(); }
void Transform_set_localPosition(ScriptingObjectPtr self, const Vector3f* value)
{
    ThisTransform(self).SetLocalPosition(*value);
}
void Transform_get_localEulerAngles(ScriptingObjectPtr self, Vector3f* out) { *out = ThisTransform(self).GetLocalEulerAngles(); }
void Transform_set_localEulerAngles(ScriptingObjectPtr self, const Vector3f* value)
{
    ThisTransform(self).SetLocalEulerAngles(*value);
}
void Transform_get_rotation(ScriptingObjectPtr self, Quaternionf* out) { *out = ThisTransform(self).GetRotation(); }
void Transform_set_rotation(ScriptingObjectPtr self, const Quaternionf* value) { ThisTransform(self).SetRotation(*value); }
void Transform_get_localRotation(ScriptingObjectPtr self, Quaternionf* out) { *out = ThisTransform(self).GetLocalRotation(); }
void Transform_set_localRotation(ScriptingObjectPtr self, const Quaternionf* value)
{
    // Script can pass a quaternion of any length, so it is scaled to unit length before it is
    // stored: (0, 0, 0, 2) becomes (0, 0, 0, 1), the same rotation. Transform_set_rotation hands
    // its value on unchanged.
    ThisTransform(self).SetLocalRotation(NormalizeSafe(*value));
}
void Transform_get_localScale(ScriptingObjectPtr self, Vector3f* out) { *out = ThisTransform(self).GetLocalScale(); }
void Transform_set_localScale(ScriptingObjectPtr self, const Vector3f* value) { ThisTransform(self).SetLocalScale(*value); }
void Transform_get_lossyScale(ScriptingObjectPtr self, Vector3f* out)
{
    const Matrix3x3f m = ThisTransform(self).GetWorldRotationAndScale();
    *out = Vector3f(m.Get(0, 0), m.Get(1, 1), m.Get(2, 2));
}
void Transform_get_worldToLocalMatrix(ScriptingObjectPtr self, Matrix4x4f* out)
{
    *out = ThisTransform(self).GetWorldToLocalMatrix();
}
void Transform_get_localToWorldMatrix(ScriptingObjectPtr self, Matrix4x4f* out)
{
    *out = ThisTransform(self).GetLocalToWorldMatrix();
}
Vector3f Transform_TransformDirection(ScriptingObjectPtr self, const Vector3f* v) { return ThisTransform(self).TransformDirection(*v); }
Vector3f Transform_InverseTransformDirection(ScriptingObjectPtr self, const Vector3f* v)
{
    return ThisTransform(self).InverseTransformDirection(*v);
}
Vector3f Transform_TransformPoint(ScriptingObjectPtr self, const Vector3f* v) { return ThisTransform(self).TransformPointFrom(*v); }
Vector3f Transform_InverseTransformPoint(ScriptingObjectPtr self, const Vector3f* v)
{
    return ThisTransform(self).InverseTransformPoint(*v);
}

void Transform_RotateAroundInternal(ScriptingObjectPtr self, const Vector3f* axis, float angle)
{
    ThisTransform(self).RotateAroundLocal(*axis, angle);
}

void Transform_LookAt(ScriptingObjectPtr self, const Vector3f* target, const Vector3f* up)
{
    Transform& transform = ThisTransform(self);
    // Both points are in world space, and the difference keeps its length, which the fallback
    // below measures.
    const Vector3f direction = *target - transform.GetPosition();
    Quaternionf rotation = Quaternionf::Identity();
    // LookRotation reports false when it can't build a rotation from the direction and the up
    // vector. The fallback then does without up, so the roll around the viewing direction is no
    // longer under the caller's control.
    if (!Quaternionf::LookRotation(direction, *up, rotation))
    {
        const float length = Magnitude(direction);
        // A target at the transform's own position gives no direction, so the rotation stays as it
        // was. The negated comparison also returns for a NaN length, which "length <= 0.00001f"
        // would let through.
        if (!(length > 0.00001f))
            return;
        Matrix3x3f m;
        // Turns the forward axis +Z onto the direction, which has to be of unit length. If the
        // target is 5 units straight above, direction is (0, 5, 0), length is 5 and the quotient
        // (0, 1, 0), so +Z ends up pointing along +Y.
        m.SetFromToRotation(Vector3f(0.0f, 0.0f, 1.0f), direction / length);
        rotation = m.ToQuaternion();
    }
    transform.SetRotation(rotation);
}

ScriptingObjectPtr Transform_get_parentInternal(ScriptingObjectPtr self) { return Wrap(ThisTransform(self).GetParent()); }

void Transform_set_parentInternal(ScriptingObjectPtr self, ScriptingObjectPtr parent)
{
    Transform& transform = ThisTransform(self);
    // The parent goes through the unchecked conversion on purpose: null is a valid value that
    // makes the transform a root. A destroyed parent converts to null as well and has the same
    // effect.
    transform.SetParent(ScriptApi::ObjectFromManaged<Transform>(parent), kWorldPositionStays);
}

void Transform_SetParent(ScriptingObjectPtr self, ScriptingObjectPtr parent, bool worldPositionStays)
{
    // With worldPositionStays true this does the same as Transform_set_parentInternal; with false
    // the local position is kept instead, so the object can move in the world.
    Transform& transform = ThisTransform(self);
    transform.SetParent(ScriptApi::ObjectFromManaged<Transform>(parent),
                        worldPositionStays ? kWorldPositionStays : kLocalPositionStays);
}

ScriptingObjectPtr Transform_get_root(ScriptingObjectPtr self) { return Wrap(ThisTransform(self).GetRoot()); }

int32_t Transform_get_childCount(ScriptingObjectPtr self) { return ThisTransform(self).GetChildCount(); }

ScriptingObjectPtr Transform_GetChild(ScriptingObjectPtr self, int32_t index)
{
    Transform& transform = ThisTransform(self);
    // Valid indices run from 0 to the child count less one: with 3 children, 0 to 2 pass while -1
    // and 3 raise. Without children every index raises.
    if (index < 0 || index >= transform.GetChildCount())
        ScriptApi::RaiseMovraException("Transform child out of bounds");
    return Wrap(transform.GetChild(index));
}

void Transform_DetachChildren(ScriptingObjectPtr self)
{
    Transform& transform = ThisTransform(self);
    // A child that SetParent refuses stays; moving on to the next keeps this from
    // spinning forever on the first one.
    int kept = 0;
    // A detached child leaves the list and the next one moves into its index, so kept advances
    // past a child that stays and not otherwise. With children A, B, C and B refusing: A goes, B
    // raises kept to 1, C now stands at index 1 and goes, and the loop ends with one child and
    // kept at 1.
    while (transform.GetChildCount() > kept)
    {
        Transform* child = transform.GetChild(kept);
        if (child == nullptr || !child->SetParent(nullptr, kWorldPositionStays))
            ++kept;
    }
}

void Transform_SetAsFirstSibling(ScriptingObjectPtr self) { ThisTransform(self).SetAsFirstSibling(); }

ScriptingObjectPtr Transform_Find(ScriptingObjectPtr self, ScriptingStringPtr path)
{
    Transform& transform = ThisTransform(self);
    return Wrap(transform.FindByPath(ObjectUtf8(path).c_str()));
}

bool Transform_IsChildOf(ScriptingObjectPtr self, ScriptingObjectPtr parent)
{
    Transform& transform = ThisTransform(self);
    // The parent is checked as strictly as the object itself: null or a destroyed transform raises
    // instead of answering false.
    return transform.IsChildOf(ScriptApi::ObjectFromManagedChecked<Transform>(parent));
}

bool Transform_get_hasChanged(ScriptingObjectPtr self) { return ThisTransform(self).GetHasChanged(); }
void Transform_set_hasChanged(ScriptingObjectPtr self, bool value) { ThisTransform(self).SetHasChanged(value); }

namespace
{
// An internal call receives the object but not the name of the property that was read. Each index
// therefore gets a function of its own, with its position in kShortcutClasses fixed at compile
// time, and all of them share Component_Shortcut.
template <int Index>
ScriptingObjectPtr ComponentShortcut(ScriptingObjectPtr self)
{
    return Component_Shortcut(self, Index);
}
template <int Index>
ScriptingObjectPtr GameObjectShortcut(ScriptingObjectPtr self)
{
    return GameObject_Shortcut(self, Index);
}

// Expands to one AddBody call per index, first for the Component properties and then for the
// GameObject ones. Index 2, for example, registers "MovraEngine.Component::get_camera" and
// "MovraEngine.GameObject::get_camera", both looking for class 20.
template <int... Index>
void AddShortcutBodies(std::integer_sequence<int, Index...>)
{
    (AddBody(FormatString("MovraEngine.Component::get_%s", kShortcutClasses[Index].property),
             tressel::InternalCallOf<&ComponentShortcut<Index>>()),
     ...);
    (AddBody(FormatString("MovraEngine.GameObject::get_%s", kShortcutClasses[Index].property),
             tressel::InternalCallOf<&GameObjectShortcut<Index>>()),
     ...);
}

#define BODY(name, function) AddBody("MovraEngine." name, tressel::InternalCallOf<&function>())
// Runs during static initialisation, where the order between units is not fixed, so nothing here
// may rely on another unit's initialiser having run. The shortcut table can be read at this point
// because it is made of constants and needs no code to set it up.
const bool s_ObjectBodiesRegistered = [] {
    BODY("Object::CompareBaseObjectsInternal", Object_CompareBaseObjectsInternal);
    BODY("Object::Internal_CloneSingle", Object_Internal_CloneSingle);
    BODY("Object::INTERNAL_CALL_Internal_InstantiateSingle", Object_Internal_InstantiateSingle);
    BODY("Object::Destroy", Object_Destroy);
    BODY("Object::DestroyImmediate", Object_DestroyImmediate);
    BODY("Object::FindObjectsOfType", Object_FindObjectsOfType);
    BODY("Object::get_name", Object_get_name);
    BODY("Object::set_name", Object_set_name);
    BODY("Object::DontDestroyOnLoad", Object_DontDestroyOnLoad);
    BODY("Object::get_hideFlags", Object_get_hideFlags);
    BODY("Object::set_hideFlags", Object_set_hideFlags);
    BODY("Object::ToString", Object_ToString);
    BODY("Component::InternalGetTransform", Component_InternalGetTransform);
    BODY("Component::InternalGetGameObject", Component_InternalGetGameObject);
    BODY("Component::GetComponent", Component_GetComponent);
    BODY("Component::GetComponents", Component_GetComponents);
    BODY("Component::GetComponentsWithCorrectReturnType", Component_GetComponentsWithCorrectReturnType);
    BODY("Component::GetComponentsForListInternal", Component_GetComponentsForListInternal);
    BODY("Component::get_tag", Component_get_tag);
    BODY("Component::set_tag", Component_set_tag);
    BODY("Component::CompareTag", Component_CompareTag);
    BODY("Component::SendMessage", Component_SendMessage);
    BODY("Component::BroadcastMessage", Component_BroadcastMessage);
    BODY("GameObject::Internal_CreateGameObject", GameObject_Internal_CreateGameObject);
    BODY("GameObject::AddComponent", GameObject_AddComponent);
    BODY("GameObject::Internal_AddComponentWithType", GameObject_Internal_AddComponentWithType);
    BODY("GameObject::GetComponent", GameObject_GetComponent);
    BODY("GameObject::GetComponentByName", GameObject_GetComponentByName);
    BODY("GameObject::GetComponentsInternal", GameObject_GetComponentsInternal);
    BODY("GameObject::GetComponentsForListInternal", GameObject_GetComponentsForListInternal);
    BODY("GameObject::get_transform", GameObject_get_transform);
    BODY("GameObject::get_layer", GameObject_get_layer);
    BODY("GameObject::set_layer", GameObject_set_layer);
    BODY("GameObject::SetActive", GameObject_SetActive);
    BODY("GameObject::get_activeSelf", GameObject_get_activeSelf);
    BODY("GameObject::get_activeInHierarchy", GameObject_get_activeInHierarchy);
    BODY("GameObject::get_isStatic", GameObject_get_isStatic);
    BODY("GameObject::set_isStatic", GameObject_set_isStatic);
    BODY("GameObject::get_isStaticBatchable", GameObject_get_isStaticBatchable);
    BODY("GameObject::get_tag", GameObject_get_tag);
    BODY("GameObject::set_tag", GameObject_set_tag);
    BODY("GameObject::CompareTag", GameObject_CompareTag);
    BODY("GameObject::FindGameObjectWithTag", GameObject_FindGameObjectWithTag);
    BODY("GameObject::FindGameObjectsWithTag", GameObject_FindGameObjectsWithTag);
    BODY("GameObject::Find", GameObject_Find);
    BODY("GameObject::SendMessage", GameObject_SendMessage);
    // The Transform names beginning with INTERNAL_ belong to bodies that take vectors, quaternions
    // or matrices through pointers; the plain names further down pass objects, strings, integers
    // and bools directly. A body's parameters have to fit the form its name stands for.
    BODY("Transform::INTERNAL_get_position", Transform_get_position);
    BODY("Transform::INTERNAL_set_position", Transform_set_position);
    BODY("Transform::INTERNAL_get_localPosition", Transform_get_localPosition);
    BODY("Transform::INTERNAL_set_localPosition", Transform_set_localPosition);
    BODY("Transform::INTERNAL_get_localEulerAngles", Transform_get_localEulerAngles);
    BODY("Transform::INTERNAL_set_localEulerAngles", Transform_set_localEulerAngles);
    BODY("Transform::INTERNAL_get_rotation", Transform_get_rotation);
    BODY("Transform::INTERNAL_set_rotation", Transform_set_rotation);
    BODY("Transform::INTERNAL_get_localRotation", Transform_get_localRotation);
    BODY("Transform::INTERNAL_set_localRotation", Transform_set_localRotation);
    BODY("Transform::INTERNAL_get_localScale", Transform_get_localScale);
    BODY("Transform::INTERNAL_set_localScale", Transform_set_localScale);
    BODY("Transform::INTERNAL_get_lossyScale", Transform_get_lossyScale);
    BODY("Transform::INTERNAL_get_worldToLocalMatrix", Transform_get_worldToLocalMatrix);
    BODY("Transform::INTERNAL_get_localToWorldMatrix", Transform_get_localToWorldMatrix);
    BODY("Transform::INTERNAL_CALL_TransformDirection", Transform_TransformDirection);
    BODY("Transform::INTERNAL_CALL_InverseTransformDirection", Transform_InverseTransformDirection);
    BODY("Transform::INTERNAL_CALL_TransformPoint", Transform_TransformPoint);
    BODY("Transform::INTERNAL_CALL_InverseTransformPoint", Transform_InverseTransformPoint);
    BODY("Transform::INTERNAL_CALL_RotateAroundInternal", Transform_RotateAroundInternal);
    BODY("Transform::INTERNAL_CALL_LookAt", Transform_LookAt);
    BODY("Transform::get_parentInternal", Transform_get_parentInternal);
    BODY("Transform::set_parentInternal", Transform_set_parentInternal);
    BODY("Transform::SetParent", Transform_SetParent);
    BODY("Transform::get_root", Transform_get_root);
    BODY("Transform::get_childCount", Transform_get_childCount);
    BODY("Transform::GetChild", Transform_GetChild);
    BODY("Transform::DetachChildren", Transform_DetachChildren);
    BODY("Transform::SetAsFirstSibling", Transform_SetAsFirstSibling);
    BODY("Transform::Find", Transform_Find);
    BODY("Transform::IsChildOf", Transform_IsChildOf);
    BODY("Transform::get_hasChanged", Transform_get_hasChanged);
    BODY("Transform::set_hasChanged", Transform_set_hasChanged);
    // Generates the indices 0 to 14, which makes 30 registrations. A new row in kShortcutClasses
    // needs kShortcutCount raised with it, and its two properties are then registered from here
    // without further code.
    AddShortcutBodies(std::make_integer_sequence<int, kShortcutCount>());
    return true;
}();
#undef BODY
} // namespace

// Has no work to do at run time; it is the symbol RegisterEngineBindings refers to so that the
// initialiser above becomes part of the program.
void LinkObjectBindings() {}
} // namespace EngineBindings
