#pragma once
// Managed wrappers of engine objects: one wrapper per native object, made on demand
// and bound under the object-map lock, kept alive by its GC handle for as long as the
// native object keeps it; wrappers of plain native records; destruction from managed
// code, the search for all loaded objects of a managed type and the creation of
// scriptable objects.
#include <cstdint>
#include <vector>

#include "Runtime/Objects/Object.h"
#include "Runtime/Scripting/ScriptApi.h"

// The object's wrapper, made and bound when it has none; null for null, for a script
// behaviour without a script instance, and when no managed class stands for the class.
ScriptingObjectPtr GetScriptingWrapper(::Object* object);
// Binds the new wrapper unless the object gained one meanwhile; answers the bound one.
ScriptingObjectPtr BindScriptingWrapper(ScriptingObjectPtr wrapper, ::Object* object);
// 0 gives null; otherwise the object (loaded when needed) and its wrapper.
ScriptingObjectPtr GetScriptingWrapperForInstanceID(int32_t instanceID);

// A native record that is not an engine object but has a managed counterpart: it keeps
// a GC handle (0 = none); the counterpart keeps the record's address at byte 16.
struct TrackedReferenceHolder
{
    int32_t m_GCHandle = 0;
};
constexpr int kTrackedReferenceHolderOffset = 16;
ScriptingObjectPtr GetTrackedReferenceWrapper(TrackedReferenceHolder* holder, ScriptingClassPtr klass);

// Loaded objects whose wrapper is of the type; mode 1: objects of the loaded scenes
// (active, not hidden with flag 4, not being destroyed), mode 2: every loaded object.
enum
{
    kFindObjectsInScenes = 1,
    kFindAllLoadedObjects = 2,
};
ScriptingArrayPtr FindAllObjectsOfType(ScriptingObjectPtr systemType, int mode);
// The same search into `found` (cleared first) for native callers that only walk the wrappers:
// no managed array is made. False, with the same error, for a type that is not an engine
// object's. The wrappers stay alive through their objects' handles, not through `found`.
bool FindAllObjectsOfType(ScriptingObjectPtr systemType, int mode, std::vector<ScriptingObjectPtr>& found);

// Destroy from managed code: the object (by instance ID; 0 does nothing) is destroyed by
// the delayed-call pass once the delay has passed; with a delay of 0 or less (or not a
// number) its behaviours, and those of its game object's direct children, are switched
// off at once.
void DestroyObjectDelayed(int32_t instanceID, float delay);
// Immediate destruction; a component that another one needs is refused with the engine's
// message. Null does nothing.
void DestroyObjectNow(::Object* object);

// The native halves of managed scriptable-object creation: each makes a script behaviour
// without a game object and answers its managed instance (null on failure).
ScriptingObjectPtr CreateScriptableObjectFromType(ScriptingObjectPtr systemType);
ScriptingObjectPtr CreateScriptableObjectByName(const char* className);
// Run by the managed constructor: an object made with "new" gets its native half here.
void CreateScriptableObjectForManaged(ScriptingObjectPtr managed);

// Makes the object model hand wrapper handles and cached pointers to the run time.
void InstallScriptingObjectCallbacks();
