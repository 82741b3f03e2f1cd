// A panel faded in by its alpha tween, drawn on Mesa: half-way through a one-second fade the
// white widget is blended over the black clear at half strength.
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Scene/TimeManager.h"
#include "game/ui-toolkit/UIRealTimeClock.h"
#include "game/ui-widgets/draw/UIDrawCall.h"
#include "game/ui-widgets/panels/UIPanel.h"
#include "game/ui-widgets/tweens/Tweens.h"
#include "game/ui-widgets/widgets/UITexture.h"
#include "platform/tressel/Text.h"
#include "tests/game/ui-widgets/WidgetsTestSupport.h"

namespace
{
class FadePictureTest : public WidgetTest
{
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        XUI::UIDrawCall::ReleaseAll();
        const char* shader = XUI::kUIDefaultShader;
        if (!MovraEngine::Object::op_Implicit(MovraEngine::Shader::Find(tressel::NewString(shader))))
            WidgetTests::AddShader(WidgetTests::ShaderFileText("XUI-Unlit-Transparent-Colored.shader"));
        m_Texture = WidgetTests::MakeTexture(4, 4);
    }
    void TearDown() override
    {
        MovraEngine::Object::DestroyImmediate(m_Texture);
        XUI::UIDrawCall::ReleaseAll();
        WidgetTest::TearDown();
        XUI::UIPanel::mUpdateFrame = -1;
    }
    // The panel's frame step after the widgets' updates, as a frame runs them.
    void DrawFrame(XUI::UIPanel* panel, XUI::UITexture* widget)
    {
        static_cast<TimeManager*>(GetManagerFromTable(kTimeManager))->Update();
        widget->Update();
        panel->Update();
        panel->LateUpdate();
        WidgetTests::RenderFrame();
    }
    MovraEngine::Texture2D* m_Texture = nullptr;
};
} // namespace

TEST_F(FadePictureTest, HalfWayThroughAOneSecondFadeThePanelIsAtHalfAlpha)
{
    std::string error;
    ASSERT_TRUE(WidgetTests::StartDrawing(error)) << error;
    WidgetTests::MakeCamera();
    MovraEngine::GameObject* panelObject = WidgetTests::MakeObject("FadePanel");
    auto* panel = panelObject->AddComponent<XUI::UIPanel>();
    panel->Start();
    auto* widget = WidgetTests::MakeObject("FadeWidget", panelObject)->AddComponent<XUI::UITexture>();
    widget->set_mainTexture(m_Texture);
    widget->SetDimensions(32, 32);
    widget->Start();

    auto* fade = panelObject->AddComponent<XUI::TweenAlpha>();
    fade->from = 0.0f;
    fade->to = 1.0f;
    fade->duration = 1.0f;
    XUI::UIRealTimeClock::get_time();
    XUI::UIRealTimeClock* clock = XUI::UIRealTimeClock::instance;
    clock->deltaTime = 0.0f;
    fade->Update(); // the skip step
    fade->Update(); // starts the clock of the fade at factor 0
    DrawFrame(panel, widget);
    EXPECT_LT(WidgetTests::PixelAt(WidgetTests::ReadFrame(), 32, 32)[0], 8);

    // Fifteen frames at 30 per second.
    for (int i = 0; i < 15; ++i)
    {
        clock->time += 1.0f / 30.0f;
        clock->deltaTime = 1.0f / 30.0f;
        fade->Update();
    }
    clock->deltaTime = 0.0f;
    EXPECT_NEAR(panel->get_alpha(), 0.5f, 1e-3f);
    DrawFrame(panel, widget);
    const std::vector<uint8_t> frame = WidgetTests::ReadFrame();
    for (int channel = 0; channel < 3; ++channel)
        EXPECT_NEAR(WidgetTests::PixelAt(frame, 32, 32)[channel], 128, 6) << "channel " << channel;
    // Outside the widget the clear colour stays.
    EXPECT_LT(WidgetTests::PixelAt(frame, 2, 2)[0], 8);
}
