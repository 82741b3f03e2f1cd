// The raycaster registry: enabled raycasters in enabling order, each once.
#include <gtest/gtest.h>

#include <vector>

#include "platform/tressel/ListOps.h"
#include "scripting-api/MovraEngine/Rendering/Camera.h"
#include "scripting-api/UI/EventSystems/EventSystemBase.h"
#include "tests/scripting-api/UI/UITestSupport.h"

namespace
{
namespace UI = MovraEngine::UI;
using EngineApiTests::AddScript;

// The smallest concrete raycaster: it has no camera and reports no hits, so the tests see only
// what enabling and disabling do to the registry.
struct ListedRaycaster : UI::RaycasterBase
{
    MovraEngine::Camera* EventCamera() { return nullptr; }
    void Raycast(UI::PointerEventInfo*, tressel::List<UI::RaycastEntry>*) {}
};
tressel::ClassDef<ListedRaycaster, UI::RaycasterBase> s_ListedRaycaster(
    EngineApiTests::kGameImage, "Game", "UIListedRaycaster", [](tressel::ClassBuilder<ListedRaycaster>& c) {
        c.Virtual<&ListedRaycaster::EventCamera>("get_eventCamera");
        c.Virtual<&ListedRaycaster::Raycast>("Raycast");
    });

// Copies the registry's managed list into a vector, so that one EXPECT_EQ checks the members,
// their number and their order at once.
std::vector<UI::RaycasterBase*> Listed()
{
    std::vector<UI::RaycasterBase*> listed;
    tressel::List<UI::RaycasterBase*>* list = UI::RaycasterRegistry::GetRaycasters();
    for (int32_t k = 0; k < tressel::ListCount(list); ++k)
        listed.push_back(tressel::ListAt(list, k));
    return listed;
}

using UIRaycasterRegistryTest = EngineApiTest;

TEST_F(UIRaycasterRegistryTest, EnablingAppendsDisablingRemovesAndReEnablingMovesToTheEnd)
{
    auto* a = AddScript<ListedRaycaster>(Make("A"));
    auto* b = AddScript<ListedRaycaster>(Make("B"));
    EXPECT_EQ(Listed(), (std::vector<UI::RaycasterBase*>{a, b}));
    // The place is not kept: a stood first, and after this removal its next enabling puts it
    // behind b.
    a->set_enabled(false);
    EXPECT_EQ(Listed(), (std::vector<UI::RaycasterBase*>{b}));
    a->set_enabled(true);
    EXPECT_EQ(Listed(), (std::vector<UI::RaycasterBase*>{b, a}));
    // A second add without a disable changes nothing; removing an unlisted one neither.
    UI::RaycasterRegistry::AddRaycaster(b);
    EXPECT_EQ(Listed(), (std::vector<UI::RaycasterBase*>{b, a}));
    b->set_enabled(false);
    UI::RaycasterRegistry::RemoveRaycaster(b);
    EXPECT_EQ(Listed(), (std::vector<UI::RaycasterBase*>{a}));
    // The component itself stays enabled here; switching off its game object must unlist it all
    // the same.
    a->get_gameObject()->SetActive(false);
    EXPECT_TRUE(Listed().empty());
}

TEST_F(UIRaycasterRegistryTest, BothPrioritiesDefaultToTheSmallestInteger)
{
    auto* raycaster = AddScript<ListedRaycaster>(Make("R"));
    // ListedRaycaster overrides neither priority, so both calls answer with the base class's
    // value.
    EXPECT_EQ(raycaster->CallSortOrderPriority(), INT32_MIN);
    EXPECT_EQ(raycaster->CallRenderOrderPriority(), INT32_MIN);
    // The registry is reached through static calls and outlives this test, so the raycaster is
    // unlisted before the end.
    raycaster->set_enabled(false);
}
} // namespace
