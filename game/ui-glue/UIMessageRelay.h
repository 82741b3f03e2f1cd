#pragma once
// Lets scripts poke a UI object: the target (this object, or one found by path under the UI
// root and then by name among that object's descendants) is resolved once at start; Send
// gives it the relay's message and passes the same message to the event camera's hook.
#include <cstdint>

#include "scripting-api/MovraEngine/Scripting/Behaviour.h"

namespace XUI
{
struct UIMessageRelay : MovraEngine::MovraBehaviour
{
    // The rig's root (UICameraRig::kRootName).
    static constexpr const char* kRootName = "Game UI Root";
    static constexpr const char* kMessage = "OnClick";
    static constexpr const char* kSelfName = ".";
    static constexpr const char* kParentName = "..";

    // 0: this object; 1: by path and child name.
    int32_t mode;
    MovraEngine::GameObject* target;
    tressel::String* path;
    tressel::String* childName;

    void Ctor();
    void ResolveTarget();
    void Send();
    // Pre-order, depth first, names compared ordinally; "." is the object, ".." its parent.
    static MovraEngine::GameObject* FindChild(MovraEngine::GameObject* object, tressel::String* name);
};

namespace detail
{
void LinkUIMessageRelay();
}
} // namespace XUI
