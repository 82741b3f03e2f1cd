// An open drop-down of three items drawn on Mesa: the tinted background under the button, the
// highlight behind the first label and the three labels' glyph boxes, without animation.
#include <gtest/gtest.h>

#include "game/ui-widgets/choice/UIPopupList.h"
#include "game/ui-widgets/draw/UIDrawCall.h"
#include "game/ui-widgets/panels/UIPanel.h"
#include "game/ui-widgets/root/UIWidgetTools.h"
#include "platform/tressel/ListOps.h"
#include "tests/game/ui-widgets/WidgetsTestSupport.h"
#include "tests/game/ui-widgets/choice/ChoiceTestSupport.h"

namespace
{
class DropDownPictureTest : public WidgetTest
{
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        XUI::UIDrawCall::ReleaseAll();
    }
    void TearDown() override
    {
        XUI::UIDrawCall::ReleaseAll();
        WidgetTest::TearDown();
        ChoiceTests::ReleaseTextures();
        XUI::UIPanel::mUpdateFrame = -1;
    }
};
} // namespace

TEST_F(DropDownPictureTest, ThreeLabelsStackUnderTheButtonOverTheirBackground)
{
    std::string error;
    ASSERT_TRUE(WidgetTests::StartDrawing(error)) << error;
    WidgetTests::MakeCamera();
    MovraEngine::GameObject* panelObject = WidgetTests::MakeObject("DropDownPanel");
    panelObject->AddComponent<XUI::UIPanel>();

    // A 40 x 12 button at the top left of the 64 x 64 frame (pixels from -32 to 32).
    MovraEngine::GameObject* object = WidgetTests::MakeObject("DropDownPopup", panelObject);
    auto* button = object->AddComponent<XUI::UISprite>();
    XUI::UIAtlas* atlas = ChoiceTests::MakeAtlas();
    button->set_atlas(atlas);
    button->set_atlasSpriteName(ChoiceTests::Text("back"));
    button->set_pivot(XUI::UIWidget::Pivot::TopLeft);
    button->SetDimensions(40, 12);
    button->set_color(MovraEngine::Color(0.3f, 0.3f, 0.3f, 1.0f));
    object->get_transform()->set_localPosition(MovraEngine::Vector3(-30.0f, 30.0f, 0.0f));

    auto* popup = object->AddComponent<XUI::UIPopupList>();
    popup->atlas = atlas;
    popup->bitmapFont = ChoiceTests::MakeFont(10);
    popup->fontSize = 10;
    popup->backgroundSprite = ChoiceTests::Text("back");
    popup->highlightSprite = ChoiceTests::Text("light");
    popup->backgroundColor = MovraEngine::Color(0.1f, 0.2f, 0.6f, 1.0f);
    popup->highlightColor = MovraEngine::Color(1.0f, 0.5f, 0.0f, 1.0f);
    popup->position = XUI::UIPopupList::Below;
    popup->isAnimated = false;
    for (const char* item : {"ab", "abc", "a"})
        tressel::ListAdd(popup->items, ChoiceTests::Text(item));
    popup->Start();
    popup->Open();
    ASSERT_TRUE(popup->get_isOpen());

    XUI::UIWidgetTools::RunTreeMessages(panelObject);
    WidgetTests::RenderFrame();
    const std::vector<uint8_t> frame = WidgetTests::ReadFrame();
    // Rows from the top: the button (y 2..13), then the 40-wide list from y 14 with labels 4, 18
    // and 32 below its top, the first behind the highlight.
    EXPECT_GT(WidgetTests::PixelAt(frame, 4, 6)[0], 60) << "the grey button";
    EXPECT_GT(WidgetTests::PixelAt(frame, 30, 20)[0], 200) << "the highlight beside the first label";
    EXPECT_GT(WidgetTests::PixelAt(frame, 36, 50)[2], 120) << "the background beside the third label";
    WidgetTests::ExpectPicture(frame, "drop-down.png");
}
