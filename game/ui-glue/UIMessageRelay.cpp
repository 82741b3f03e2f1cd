/*
 * Finds a target object once and later sends it a fixed message on demand. ResolveTarget is
 * registered under the name Start and fills `target`; Send reads that field and does no lookup
 * itself, so a call before Start or after a failed lookup does nothing. In mode 1 the search goes
 * from the root object along `path` and then through FindChild.
 */
#include "game/ui-glue/UIMessageRelay.h"

#include "game/ui-widgets/events/UICamera.h"
#include "platform/tressel/Class.h"
#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/Scripting/GameObject.h"
#include "scripting-api/MovraEngine/Scripting/Transform.h"

namespace XUI
{
namespace
{
tressel::ClassDef<UIMessageRelay, MovraEngine::MovraBehaviour> s_UIMessageRelay(
    "Game.dll", "", "UIMessageRelay",
    [](tressel::ClassBuilder<UIMessageRelay>& c)
    {
        c.Constructor<&UIMessageRelay::Ctor>();
        c.Field("mode", &UIMessageRelay::mode);
        c.Field("target", &UIMessageRelay::target, tressel::kFieldPrivate | tressel::kFieldNotSerialized);
        c.Field("path", &UIMessageRelay::path);
        c.Field("childName", &UIMessageRelay::childName);
        c.Method<&UIMessageRelay::ResolveTarget>("Start", MovraEngine::kPrivateMethod);
        c.Method<&UIMessageRelay::Send>("Send");
    });

bool SameText(tressel::String* a, const char* b) { return a != nullptr && tressel::StringToUtf8(a) == b; }
bool Empty(tressel::String* s) { return s == nullptr || s->length == 0; }

// Unequal lengths are settled before the costlier conversion to UTF-8. A null matches nothing, not
// even another null.
bool SameName(tressel::String* a, tressel::String* b)
{
    if (a == nullptr || b == nullptr || a->length != b->length)
        return false;
    return tressel::StringToUtf8(a) == tressel::StringToUtf8(b);
}
// Tests a child, then that child's whole subtree, before the next sibling, so a deep match under
// the first child beats a direct second child. The starting object itself is not tested.
MovraEngine::GameObject* SearchDescendants(MovraEngine::Transform* transform, tressel::String* name)
{
    const int32_t count = transform->get_childCount();
    for (int32_t i = 0; i < count; ++i)
    {
        MovraEngine::Transform* child = transform->GetChild(i);
        if (SameName(child->get_gameObject()->get_name(), name))
            return child->get_gameObject();
        if (MovraEngine::GameObject* deeper = SearchDescendants(child, name))
            return deeper;
    }
    return nullptr;
}
} // namespace

void UIMessageRelay::Ctor()
{
    mode = 0;
    target = nullptr;
    path = tressel::NewString("");
    childName = tressel::NewString("");
}

void UIMessageRelay::ResolveTarget()
{
    // A target that is already set is kept, even one destroyed since, because this compares the
    // pointer and does not test for life.
    if (target != nullptr)
        return;
    if (mode == 0)
    {
        target = get_gameObject();
        return;
    }
    if (mode != 1 || Empty(path))
        return;
    MovraEngine::GameObject* root = MovraEngine::GameObject::Find(tressel::NewString(kRootName));
    if (!MovraEngine::Object::op_Implicit(root))
        return;
    MovraEngine::Transform* at = root->get_transform()->Find(path);
    // A path that leads nowhere or to a switched-off object, or an empty child name, leaves the
    // target null and Send silent.
    if (!MovraEngine::Object::op_Implicit(at) || !at->get_gameObject()->get_activeSelf() || Empty(childName))
        return;
    target = FindChild(at->get_gameObject(), childName);
}

MovraEngine::GameObject* UIMessageRelay::FindChild(MovraEngine::GameObject* object, tressel::String* name)
{
    if (!MovraEngine::Object::op_Implicit(object))
        return nullptr;
    // The two special names are tested before the search, so a descendant that really bears one of
    // them cannot be found.
    if (SameText(name, kSelfName))
        return object;
    MovraEngine::Transform* transform = object->get_transform();
    if (SameText(name, kParentName))
    {
        MovraEngine::Transform* parent = transform->get_parent();
        return MovraEngine::Object::op_Implicit(parent) ? parent->get_gameObject() : nullptr;
    }
    return SearchDescendants(transform, name);
}

void UIMessageRelay::Send()
{
    if (!MovraEngine::Object::op_Implicit(target))
        return;
    tressel::String* message = tressel::NewString(kMessage);
    target->SendMessage(message, nullptr, MovraEngine::SendMessageOptions::DontRequireReceiver);
    UICamera::SendEventToHook(target, message, nullptr);
}

void detail::LinkUIMessageRelay() { (void)s_UIMessageRelay; }
} // namespace XUI
