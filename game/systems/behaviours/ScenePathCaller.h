#pragma once
// ScenePathCaller: at start, walks a fixed path from a root object through three children
// to one UI label and hands the label its configured text (World's corner version label).
#include "scripting-api/MovraEngine/Scripting/Behaviour.h"

namespace Game
{
struct ScenePathCaller : MovraEngine::MovraBehaviour
{
    static constexpr const char* kRootName = "Plate Root";
    static constexpr const char* kChildNames[3] = {"Nameplates", "VersionCorner", "VersionLabel"};
    // The target's component type and the operation given the value.
    static constexpr const char* kTargetClass = "UILabel";
    static constexpr const char* kOperation = "set_text";

    tressel::String* value;
    MovraEngine::GameObject* target;
    MovraEngine::GameObject* root;

    // A missing object on the path, or a target without the component, raises the run
    // time's null-reference error.
    void Start();
};

void LinkScenePathCaller();
} // namespace Game
