// An animation play that activates its object brings the panels below it up to date at once,
// even when the panels' frame step already ran in this frame.
#include <gtest/gtest.h>

#include "game/ui-toolkit/ActiveAnimation.h"
#include "game/ui-widgets/draw/UIDrawCall.h"
#include "game/ui-widgets/panels/UIPanel.h"
#include "game/ui-widgets/widgets/UITexture.h"
#include "platform/tressel/Text.h"
#include "scripting-api/MovraEngine/Scripting/Transform.h"
#include "tests/game/ui-widgets/WidgetsTestSupport.h"

namespace
{
// Each test starts and ends with no draw calls left over, so the counts it reads come from its own
// panel alone. The base set-up runs first and the base tear-down comes after the fixture has let
// go of its texture and draw calls.
class ActivatedPanelTest : public WidgetTest
{
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        XUI::UIDrawCall::ReleaseAll();
        const char* shader = XUI::kUIDefaultShader;
        // The shader is added only when the lookup fails, so a shader that is already known is not
        // added again.
        if (!MovraEngine::Object::op_Implicit(MovraEngine::Shader::Find(tressel::NewString(shader))))
            WidgetTests::AddShader(WidgetTests::ShaderFileText("XUI-Unlit-Transparent-Colored.shader"));
        m_Texture = WidgetTests::MakeTexture(4, 4);
    }
    void TearDown() override
    {
        MovraEngine::Object::DestroyImmediate(m_Texture);
        XUI::UIDrawCall::ReleaseAll();
        WidgetTest::TearDown();
        // This is a static member and would outlive the fixture; -1 matches no frame, so the next
        // test's panel step is not taken as already done.
        XUI::UIPanel::mUpdateFrame = -1;
    }
    MovraEngine::Texture2D* m_Texture = nullptr;
};
} // namespace

TEST_F(ActivatedPanelTest, APlayThatActivatesItsObjectRefreshesThePanelsBelow)
{
    MovraEngine::GameObject* window = WidgetTests::MakeObject("Window");
    auto* animation =
        static_cast<MovraEngine::Animation*>(window->AddComponent(MovraEngine::TypeOfClass<MovraEngine::Animation>()));
    ASSERT_NE(animation, nullptr);
    MovraEngine::AnimationClip* clip = MovraEngine::AnimationClip::New();
    clip->SetCurve(tressel::NewString(""), MovraEngine::TypeOfClass<MovraEngine::Transform>(),
                   tressel::NewString("localRotation.z"), MovraEngine::AnimationCurve::Linear(0.0f, 0.0f, 1.0f, 0.0f));
    animation->AddClip(clip, tressel::NewString("Show"));

    MovraEngine::GameObject* panelObject = WidgetTests::MakeObject("WindowPanel", window);
    auto* panel = panelObject->AddComponent<XUI::UIPanel>();
    panel->Start();
    auto* widget = WidgetTests::MakeObject("WindowWidget", panelObject)->AddComponent<XUI::UITexture>();
    widget->set_mainTexture(m_Texture);
    widget->SetDimensions(16, 16);
    widget->Start();
    // The window goes inactive before the panel step, so that step finds nothing to draw and the
    // count stays 0.
    window->SetActive(false);
    // The frame step has run for this frame already.
    panel->LateUpdate();
    ASSERT_EQ(panel->drawCalls->count, 0);

    // Without the enable condition an inactive object is left alone.
    EXPECT_EQ(XUI::ActiveAnimation::Play(animation, tressel::NewString("Show"), 1, 0, 0), nullptr);
    EXPECT_FALSE(window->get_activeSelf());

    ASSERT_NE(XUI::ActiveAnimation::Play(animation, tressel::NewString("Show"), 1, 1, 0), nullptr);
    EXPECT_TRUE(window->get_activeSelf());
    // No panel step is called between the play and this check, so the draw call must have been
    // made inside Play.
    EXPECT_EQ(panel->drawCalls->count, 1);
}
