/*
 * Connects HUD labels to the change lists of a progress bar and a popup list, once, when the
 * script starts. Objects are found by name in the scene, and each connection that lacks one of its
 * ends is left out without an error, so the names here must match those of the interface.
 */
#include "data/demo/scripts/DemoXUIText.h"

#include "game/ui-toolkit/EventDelegate.h"
#include "game/ui-widgets/choice/UIPopupList.h"
#include "game/ui-widgets/interaction/UIProgressBar.h"
#include "game/ui-widgets/text/UILabel.h"
#include "platform/tressel/Class.h"
#include "platform/tressel/Registration.h"
#include "platform/tressel/Text.h"

namespace Demo
{
namespace
{
// Both the object and its component pass through op_Implicit, and a failure of either becomes a
// plain null pointer, so callers need only one test.
template <class T> T* TextCallbackComponent(const char* name)
{
    MovraEngine::GameObject* found = MovraEngine::GameObject::Find(tressel::NewString(name));
    if (!MovraEngine::Object::op_Implicit(found))
        return nullptr;
    T* component = found->GetComponent<T>();
    return MovraEngine::Object::op_Implicit(component) ? component : nullptr;
}

// Adds the label's parameterless callback to a change list.
void ShowOnChange(XUI::EventDelegate::List* list, const char* labelName, const char* method)
{
    XUI::UILabel* label = TextCallbackComponent<XUI::UILabel>(labelName);
    if (list == nullptr || label == nullptr)
        return;
    // The method is looked up by its name with zero parameters, so renaming a label callback means
    // changing the strings passed in by Start.
    XUI::EventDelegate::Add(
        list, XUI::EventDelegate::MakeHandler(label, tressel::FindMethod(tressel::ClassOf<XUI::UILabel>(), method, 0).method));
}

struct DemoXUIText : MovraEngine::MovraBehaviour
{
    void Start()
    {
        // The bar's single change list gets two handlers, one per label. A missing label drops its
        // own handler and leaves the other in place.
        if (auto* bar = TextCallbackComponent<XUI::UIProgressBar>("HUDLoadBar"))
        {
            ShowOnChange(bar->onChange, "HUDTextBarValue", "ShowProgressValue");
            ShowOnChange(bar->onChange, "HUDTextBarPercent", "ShowProgressPercent");
        }
        if (auto* popup = TextCallbackComponent<XUI::UIPopupList>("ChoiceLanguage"))
            ShowOnChange(popup->onChange, "HUDTextSelection", "ShowPopupSelection");
    }
};

tressel::ClassDef<DemoXUIText, MovraEngine::MovraBehaviour> s_DemoXUIText(
    "Game.dll", "Demo", "DemoXUIText",
    [](tressel::ClassBuilder<DemoXUIText>& c) { c.Method<&DemoXUIText::Start>("Start"); });
} // namespace
} // namespace Demo

void RegisterDemoXUIText() { (void)Demo::s_DemoXUIText; }
