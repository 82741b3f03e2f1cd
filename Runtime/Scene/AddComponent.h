#pragma once
// Adding components: every component added to a game object passes one set of rules that
// walk the requested class and, recursively, the classes it requires, refuse the whole set
// with one explanation, or create the missing required components first and the requested
// one last. Also the creation of new game objects with their components.
#include <string>

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Scene/SceneScriptingHooks.h"

// The new component, or null with the explanation in error (appended).
Component* AddComponentToGameObject(GameObject& gameObject, int classId, ScriptClassHandle scriptClass,
                                    std::string* error);
Component* AddComponentByClassName(GameObject& gameObject, const char* className, std::string* error);
// Adds each name up to a null; every failure is logged.
void AddComponentsByClassNames(GameObject& gameObject, const char* first, ...);
// A new, active game object with the named components.
GameObject* CreateGameObject(const std::string& name, const char* firstComponent, ...);
GameObject* CreateGameObjectWithHideFlags(const std::string& name, bool activate, int hideFlags,
                                          const char* firstComponent, ...);
void ResetAndAwakeObject(Object& object);
