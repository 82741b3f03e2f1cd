/*
 * Wires the layout corner of the HUD once, in Start, and afterwards only relays touches. Start
 * finds the corner's objects by path, stops if a needed one is missing, then gives each page a
 * listener, the item table a template and the cycler its array of arrows. The page callbacks pass
 * presses and drags on to the scroll view kept in pager, which Start sets before it attaches them.
 */
#include "data/demo/scripts/DemoUILayout.h"

#include "game/ui-glue/interaction/InteractionClasses.h"
#include "game/ui-glue/lists/UIItemTable.h"
#include "game/ui-glue/widgets/UIActivationCycler.h"
#include "game/ui-widgets/events/UIEventListener.h"
#include "game/ui-widgets/interaction/UIScrollView.h"
#include "game/ui-widgets/root/UIWidgetTools.h"
#include "platform/tressel/Class.h"
#include "platform/tressel/Registration.h"
#include "platform/tressel/Text.h"
#include "scripting-api/MovraEngine/Scripting/ScriptingObjects.h"
#include "scripting-api/MovraEngine/Scripting/Transform.h"

namespace Demo
{
namespace
{
// Accepts a null pointer too: Start passes it the pager even when no pager object was found.
bool LayoutLive(MovraEngine::Object* object) { return MovraEngine::Object::op_Implicit(object); }

struct DemoUILayout : MovraEngine::MovraBehaviour
{
    // Set by Start and used without a test in PagePressed and PageDragged, which are attached only
    // after it has been found live.
    XUI::UIScrollView* pager;

    // Searches from the parent of this object, so the paths name its siblings and their children;
    // the object must therefore have a parent. A result that is not live becomes nullptr, which is
    // what Start compares against.
    MovraEngine::Transform* Find(const char* path)
    {
        MovraEngine::Transform* found = get_transform()->get_parent()->Find(tressel::NewString(path));
        return LayoutLive(found) ? found : nullptr;
    }
    // The delegate is bound to this component, so the callbacks can reach pager. The method has to
    // be registered below under the same name and with the given number of arguments.
    template <class Handler> Handler* Callback(const char* method, int arguments)
    {
        const tressel::MethodHandle found = tressel::FindMethod(tressel::ClassOf<DemoUILayout>(), method, arguments);
        return static_cast<Handler*>(tressel::CreateDelegate(tressel::ClassOf<Handler>(), this, found.method));
    }

    void Start()
    {
        MovraEngine::Transform* pagerObject = Find("HUDLayout/LayoutPager");
        MovraEngine::Transform* pages = Find("HUDLayout/LayoutPager/LayoutPages");
        MovraEngine::Transform* arrows = Find("HUDLayout/LayoutArrows");
        MovraEngine::Transform* medals = Find("HUDLayout/LayoutMedalPanel/LayoutMedals");
        pager = pagerObject != nullptr ? pagerObject->get_gameObject()->GetComponent<XUI::UIScrollView>() : nullptr;
        // This test comes before the first change, so a corner lacking one of these four is left
        // entirely as it was. The table and the cycler are optional and are tested separately.
        if (!LayoutLive(pager) || pages == nullptr || arrows == nullptr || medals == nullptr)
        {
            MovraEngine::Debug::Log(tressel::NewString("DemoUI: layout corner incomplete, nothing wired"));
            return;
        }
        for (int32_t i = 0; i < pages->get_childCount(); ++i)
        {
            MovraEngine::GameObject* page = pages->GetChild(i)->get_gameObject();
            XUI::UIWidgetTools::AddWidgetCollider(page);
            XUI::UIEventListener* listener = XUI::UIEventListener::Get(page);
            listener->onPress = Callback<XUI::UIEventListener::BoolHandler>("PagePressed", 2);
            listener->onDrag = Callback<XUI::UIEventListener::Vector2Handler>("PageDragged", 2);
        }
        auto* table = medals->get_gameObject()->GetComponent<XUI::UIItemTable>();
        // A template that is already set is kept. Otherwise the first medal becomes the template,
        // and the child count is checked first because GetChild(0) needs a child to return.
        if (LayoutLive(table) && !LayoutLive(table->itemTemplate) && medals->get_childCount() > 0)
            table->itemTemplate = medals->GetChild(0)->get_gameObject();
        // The cycler's list of objects: its arrows in child order.
        auto* cycler = arrows->get_gameObject()->GetComponent<XUI::UIActivationCycler>();
        if (LayoutLive(cycler))
        {
            // The array is made with exactly one slot per arrow, so three arrows fill slots 0 to
            // 2, and no arrows give an empty array.
            const int32_t n = arrows->get_childCount();
            auto* list = static_cast<tressel::ArrayOf<MovraEngine::GameObject*>*>(
                tressel::NewArrayOfClass(tressel::ArrayClass(tressel::ClassOf<MovraEngine::GameObject>(), 1), n));
            for (int32_t i = 0; i < n; ++i)
                list->Items()[i] = arrows->GetChild(i)->get_gameObject();
            // Handed over only when filled, so the cycler does not get a list with empty slots.
            cycler->objects = list;
        }
    }

    // The page argument goes unnamed because it makes no difference which page was touched: all of
    // them drive the same view.
    void PagePressed(MovraEngine::GameObject*, bool pressed) { pager->Press(pressed); }
    // The delta is dropped, as the view's Drag takes no arguments.
    void PageDragged(MovraEngine::GameObject*, MovraEngine::Vector2) { pager->Drag(); }
};

tressel::ClassDef<DemoUILayout, MovraEngine::MovraBehaviour> s_DemoUILayout(
    "Game.dll", "Demo", "DemoUILayout",
    [](tressel::ClassBuilder<DemoUILayout>& c)
    {
        // A reference found at run time, so it is marked as not serialized; Start looks it up
        // again.
        c.Field("pager", &DemoUILayout::pager, tressel::kFieldPrivate | tressel::kFieldNotSerialized);
        c.Method<&DemoUILayout::Start>("Start");
        c.Method<&DemoUILayout::PagePressed>("PagePressed");
        c.Method<&DemoUILayout::PageDragged>("PageDragged");
    });
} // namespace
} // namespace Demo

void RegisterDemoUILayout()
{
    XUI::RegisterGlueInteractionClasses();
    (void)Demo::s_DemoUILayout;
}
