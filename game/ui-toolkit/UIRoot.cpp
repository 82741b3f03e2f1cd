#include "game/ui-toolkit/UIRoot.h"

#include "game/ui-toolkit/ToolkitImage.h"

namespace XUI
{
GrowList<UIRoot*>* UIRoot::list = nullptr;

namespace
{
tressel::ClassDef<UIRoot, MovraEngine::MovraBehaviour> s_UIRoot(
    kToolkitImage, kToolkitNamespace, "UIRoot",
    [](tressel::ClassBuilder<UIRoot>& c)
    {
        GrowList<UIRoot*>::ListClass();
        c.StaticField("list", &UIRoot::list);
        c.Method<&UIRoot::OnEnable>("OnEnable", MovraEngine::kPrivateMethod);
        c.Method<&UIRoot::OnDisable>("OnDisable", MovraEngine::kPrivateMethod);
        c.Method<static_cast<void (*)(tressel::String*)>(&UIRoot::Broadcast)>("Broadcast");
        c.Method<static_cast<void (*)(tressel::String*, tressel::Object*)>(&UIRoot::Broadcast)>("Broadcast");
    });
} // namespace

GrowList<UIRoot*>* UIRoot::Roots()
{
    if (list == nullptr)
        list = GrowList<UIRoot*>::New();
    return list;
}

void UIRoot::OnEnable() { Roots()->Add(this); }
void UIRoot::OnDisable() { Roots()->Remove(this); }

void UIRoot::Broadcast(tressel::String* functionName) { Broadcast(functionName, nullptr); }

void UIRoot::Broadcast(tressel::String* functionName, tressel::Object* parameter)
{
    GrowList<UIRoot*>* roots = Roots();
    for (int32_t i = 0; i < roots->count; ++i)
    {
        UIRoot* root = roots->items->Items()[i];
        if (MovraEngine::Object::op_Implicit(root))
            root->BroadcastMessage(functionName, parameter, MovraEngine::SendMessageOptions::DontRequireReceiver);
    }
}
void detail::LinkUIRoot() {}
} // namespace XUI
