// The language chooser over the popup list (the known languages listed, the current one
// selected, a choice switching the language, no known languages), and the screen-edge width
// (following the screen, unchanged widths left alone, negative widths handed to the widget).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/ui-glue/interaction/InteractionClasses.h"
#include "game/ui-glue/interaction/UILanguageSelection.h"
#include "game/ui-toolkit/Localization.h"
#include "game/ui-widgets/choice/UIPopupList.h"
#include "game/ui-widgets/interaction/UIProgressBar.h"
#include "game/ui-widgets/widgets/UITexture.h"
#include "platform/tressel/ListOps.h"
#include "platform/tressel/Text.h"
#include "scripting-api/MovraEngine/Rendering/Camera.h"
#include "scripting-api/MovraEngine/Scripting/Transform.h"
#include "tests/game/ui-widgets/WidgetsTestSupport.h"

namespace
{
using MovraEngine::GameObject;
using MovraEngine::Vector3;

// The localization table comes from a callback owned by the fixture, so a test decides whether any
// languages are known without touching real assets. The chooser tests then drive the popup's value
// and read the language back from the static Localization, while the edge-width test moves a
// widget against a camera and calls Update by hand. Localization outlives each test, so it is
// reset on both sides.
class LanguageSelectionTest : public WidgetTest
{
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        XUI::RegisterGlueInteractionClasses();
        XUI::Localization::Reset();
        XUI::Localization::SetAssetSource(
            [this](const std::string& path, std::vector<uint8_t>& bytes, std::string& name)
            {
                // withTable is read when the table is asked for, not when the source is set, so a
                // test may clear it after SetUp as long as nothing has loaded the table yet.
                if (path != XUI::Localization::kTablePath || !withTable)
                    return false;
                const std::string table = "KEY,English,Deutsch\nTitle,Hello,Hallo\n";
                bytes.assign(table.begin(), table.end());
                name = path;
                return true;
            });
    }
    void TearDown() override
    {
        // The source captures this fixture, so it must be removed before the fixture goes away;
        // otherwise a later load would call into a dead object.
        XUI::Localization::SetAssetSource(nullptr);
        XUI::Localization::Reset();
        WidgetTest::TearDown();
    }
    static std::vector<std::string> Items(XUI::UIPopupList* popup)
    {
        std::vector<std::string> names;
        // Reads up to the list's size, not the length of the array behind it, which can have spare
        // slots.
        for (int32_t i = 0; i < popup->items->size; ++i)
            names.push_back(tressel::StringToUtf8(popup->items->items->Items()[i]));
        return names;
    }
    bool withTable = true;
};

TEST_F(LanguageSelectionTest, ThePopupListsTheLanguagesAndAChoiceSwitches)
{
    // Chosen before Start, so the popup has to pick up the second language instead of simply
    // selecting the first item.
    XUI::Localization::set_language("Deutsch");
    GameObject* object = WidgetTests::MakeObject("Languages");
    auto* selection = object->AddComponent<XUI::UILanguageSelection>();
    selection->Start();
    // The test adds no popup list; it arrives with the chooser.
    auto* popup = object->GetComponent<XUI::UIPopupList>();
    ASSERT_NE(popup, nullptr);
    // The second Start must throw this entry away: the list is rebuilt from the known languages,
    // not added to.
    tressel::ListAdd(popup->items, tressel::NewString("Stale"));
    selection->Start();
    EXPECT_EQ(Items(popup), (std::vector<std::string>{"English", "Deutsch"}));
    EXPECT_EQ(tressel::StringToUtf8(popup->get_value()), "Deutsch");
    popup->set_value(tressel::NewString("English"));
    EXPECT_EQ(XUI::Localization::get_language(), "English");
    // Choosing the value that is already selected leaves the language as it is.
    popup->set_value(tressel::NewString("English"));
    EXPECT_EQ(XUI::Localization::get_language(), "English");
    // Filled again, the handler is not added twice.
    selection->FillList();
    // By now the list has been filled by two Starts and one direct call, yet one handler is
    // registered.
    EXPECT_EQ(popup->onChange->size, 1);
}

TEST_F(LanguageSelectionTest, WithoutKnownLanguagesTheItemsStayAndAChoiceStillSwitches)
{
    withTable = false;
    GameObject* object = WidgetTests::MakeObject("Languages");
    auto* popup = object->AddComponent<XUI::UIPopupList>();
    tressel::ListAdd(popup->items, tressel::NewString("Deutsch"));
    auto* selection = object->AddComponent<XUI::UILanguageSelection>();
    selection->Start();
    // With no languages to list, Start leaves the items set up beforehand in place instead of
    // emptying the popup.
    EXPECT_EQ(Items(popup), (std::vector<std::string>{"Deutsch"}));
    popup->set_value(tressel::NewString("Deutsch"));
    // The choice is passed on by name, even though no table confirms that the language exists.
    EXPECT_EQ(XUI::Localization::get_language(), "Deutsch");
}

TEST_F(LanguageSelectionTest, TheEdgeWidthFollowsTheScreenAndHandsNegativeWidthsToTheWidget)
{
    std::string error;
    ASSERT_TRUE(WidgetTests::StartDrawing(error)) << error;
    GameObject* cameraObject = WidgetTests::MakeCamera();
    auto* camera = cameraObject->GetComponent<MovraEngine::Camera>();
    GameObject* barObject = WidgetTests::MakeObject("Bar");
    auto* bar = barObject->AddComponent<XUI::UIProgressBar>();
    GameObject* fill = WidgetTests::MakeObject("Fill", barObject);
    auto* widget = fill->AddComponent<XUI::UITexture>();
    auto* edge = fill->AddComponent<XUI::UIScreenEdgeWidth>();
    edge->renderCamera = camera;
    edge->Start();
    // The bar sits on the fill's parent, and Start finds it there without the field being set.
    EXPECT_EQ(edge->progressBar, bar);
    // The right screen edge in world units, taken from the camera so that the numbers below do not
    // depend on the screen's size.
    const float right = camera->ScreenToWorldPoint(Vector3(camera->get_pixelRect().get_xMax(), 0.0f, 0.0f)).x;
    fill->get_transform()->set_position(Vector3(right - 20.5f, 0.0f, 0.0f));
    edge->Update();
    // The widget starts 20.5 units left of the edge, which gives a whole width of 20.
    EXPECT_EQ(widget->get_width(), 20);
    EXPECT_EQ(edge->lastWidth, 20);
    // Changed behind the component's back: Update compares the new width with lastWidth (20 and
    // 20), not with the widget, so the 50 survives.
    widget->set_width(50);
    edge->Update();
    EXPECT_EQ(widget->get_width(), 50); // unchanged width: the widget is left alone
    fill->get_transform()->set_position(Vector3(right + 30.0f, 0.0f, 0.0f));
    edge->Update();
    // 30 units past the edge gives -30. lastWidth keeps that raw value, while the widget raises it
    // to its own minimum, so the two differ from here on.
    EXPECT_EQ(edge->lastWidth, -30);
    EXPECT_EQ(widget->get_width(), widget->get_minWidth());
}
} // namespace
