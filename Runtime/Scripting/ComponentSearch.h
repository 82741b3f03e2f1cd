#pragma once
// Finding the components of a game object by managed type (one, all, in children, in
// parents, into a list) or by name, and sending string-named messages to the script
// components of a game object or of its hierarchy. Shared by the internal calls of
// Component and GameObject.
#include <vector>

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Scripting/ScriptApi.h"

// A managed type as a search key: the native class ID when the class stands for a
// native class, else the managed (script) class itself.
struct ComponentSearchKey
{
    int classID = -1;
    ScriptingClassPtr scriptClass = nullptr;
    bool IsValid() const { return classID >= 0 || scriptClass != nullptr; }
};
ComponentSearchKey ClassifySearchType(ScriptingClassPtr klass);
// The scripting manager calls this when it is made, destroyed or rebuilds its class table:
// searches forget the keys they remember for managed types.
void NoteSearchClassesChanged();

// Matches of one game object in component order; single stops at the first.
void MatchComponents(GameObject& gameObject, const ComponentSearchKey& key, bool includeInactive, bool single,
                     std::vector<Component*>& out);

// Raise System.ArgumentException "Type cannot be null." for a null type.
ScriptingObjectPtr GetComponentOfType(GameObject& gameObject, ScriptingObjectPtr systemType);
ScriptingObjectPtr GetComponentOfClass(GameObject& gameObject, ScriptingClassPtr klass);
// The matches of the traversal (game object alone, its hierarchy depth first, or its
// parent chain) as a managed array, typed by the type or of Component.
ScriptingArrayPtr GetComponentsOfType(GameObject& gameObject, ScriptingObjectPtr systemType, bool typedResult,
                                      bool recursive, bool includeInactive, bool parents);
// The same into a managed List<T>; raises "The results list cannot be null" for null.
void GetComponentsIntoList(GameObject& gameObject, ScriptingObjectPtr systemType, ScriptingClassPtr itemClass,
                           bool recursive, bool includeInactive, bool parents, ScriptingObjectPtr list);
ScriptingObjectPtr GetComponentByName(GameObject& gameObject, const char* name);

bool SendMessageToGameObject(GameObject& gameObject, const char* methodName, ScriptingObjectPtr argument);
bool BroadcastMessageToHierarchy(GameObject& gameObject, const char* methodName, ScriptingObjectPtr argument);
