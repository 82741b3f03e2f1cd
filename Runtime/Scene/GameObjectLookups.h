#pragma once
// Searches over game objects and their components: by tag (and the main camera among
// them), by script class, by class through the hierarchy, one message to every active
// game object, and the text that names an object with its type.
#include <string>
#include <vector>

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Scene/SceneScriptingHooks.h"

GameObject* FindGameObjectWithTag(int tag);
void FindGameObjectsWithTag(int tag, std::vector<GameObject*>& out);
// The first enabled camera on an active game object tagged "MainCamera", or null.
Component* FindMainCamera();
// The tag number of a name; raises the managed exception (and answers -1) for an unknown name.
int TagNameToId(const std::string& name);
Component* FindComponentOfScriptClass(GameObject& gameObject, int classId, ScriptClassHandle scriptClass);
void GetComponentsInChildren(GameObject& gameObject, bool includeInactive, int classId, std::vector<Object*>& out);
Component* FindComponentExactInParents(GameObject& gameObject, int classId);
void GetComponentsOfExactClassInChildren(GameObject& gameObject, int classId, std::vector<Object*>& out);
void SendMessageToAllActiveGameObjects(const MessageIdentifier& message, MessageData& data);
std::string DescribeObjectForMessage(Object* object);
