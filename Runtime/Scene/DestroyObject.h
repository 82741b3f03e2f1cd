#pragma once
// Immediate destruction of engine objects: a component is detached and freed, a game
// object is freed with its components and descendants, anything else is freed directly.
// Destructions that would leave the world inconsistent are refused with a logged error.
#include <string>

#include "Runtime/Objects/GameObject.h"

void DestroyObjectImmediately(Object* object, bool skipRemovalCheck = false);
// True when the component may be removed; otherwise error (empty on entry) says why.
bool CanRemoveComponent(Component& component, std::string& error);
std::string GetComponentDisplayName(Object& object);
void DestroyGameObjectHierarchy(GameObject& gameObject);
