#pragma once
// UiTemplateRegistry: UI templates (objects carrying the UiTemplate marker) loaded from
// assets and kept under keys for spawners to copy. Loaded templates wait, switched off,
// under one hidden holder object. Main thread only.
#include <string>

#include "scripting-api/MovraEngine/Scripting/Behaviour.h"

namespace MovraEngine
{
struct GameObject;
}

namespace XUI
{
// Marks an object as a UI template.
struct UiTemplate : MovraEngine::MovraBehaviour
{
};

namespace UiTemplateRegistry
{
inline constexpr const char* kHolderName = "UiTemplates";

// Loads the asset asynchronously and registers it under key when it arrives. A name the
// loader refuses, a missing asset, an asset without the template marker and a key
// already present are logged and ignored.
void RegisterTemplate(const std::string& key, const std::string& assetPath);
// Registers a loaded object directly (the completion of RegisterTemplate); false when
// refused (logged).
bool Add(const std::string& key, MovraEngine::GameObject* asset);
// The template under key, null when none (or destroyed).
UiTemplate* Find(const std::string& key);
int Count();
// Forgets every template (tests).
void Clear();
} // namespace UiTemplateRegistry
} // namespace XUI
