// Widget colliders under a 2D event camera: a widget without a collider gets a 2D box trigger
// over its local corners, updating the collider follows the widget's new size, and the choice
// controls' box setter reaches 2D boxes too.
#include <gtest/gtest.h>

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "game/ui-widgets/choice/ChoiceColliders.h"
#include "game/ui-widgets/events/UICamera.h"
#include "game/ui-widgets/root/UIWidgetTools.h"
#include "game/ui-widgets/widgets/UITexture.h"
#include "scripting-api/MovraEngine/Rendering/Camera.h"
#include "tests/game/ui-widgets/WidgetsTestSupport.h"

namespace
{
using MovraEngine::Vector3;
using XUI::UICamera;

class WidgetCollider2DTest : public WidgetTest
{
};

BoxCollider2D* NativeBox2D(MovraEngine::GameObject* gameObject)
{
    auto* native = dynamic_cast<::GameObject*>(FindObjectByInstanceId(gameObject->GetInstanceID()));
    return native != nullptr ? dynamic_cast<BoxCollider2D*>(native->FindComponentExact(BoxCollider2D::kClassId))
                             : nullptr;
}

TEST_F(WidgetCollider2DTest, AWidgetUnderATwoDimensionalEventCameraGetsATwoDimensionalBox)
{
    MovraEngine::GameObject* cameraObject = WidgetTests::MakeObject("Camera2D");
    cameraObject->AddComponent<MovraEngine::Camera>();
    UICamera* events = cameraObject->AddComponent<UICamera>();
    events->rayMode = UICamera::UI2D;
    events->Start();
    ASSERT_EQ(UICamera::FindForLayer(0), events);

    MovraEngine::GameObject* object = WidgetTests::MakeObject("Flat");
    auto* widget = object->AddComponent<XUI::UITexture>();
    widget->set_width(100);
    widget->set_height(60);
    XUI::UIWidgetTools::AddWidgetCollider(object);
    BoxCollider2D* box = NativeBox2D(object);
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->GetIsTrigger());
    EXPECT_TRUE(widget->autoResizeCollider);
    EXPECT_FLOAT_EQ(box->GetSize().x, 100.0f);
    EXPECT_FLOAT_EQ(box->GetSize().y, 60.0f);
    widget->set_width(40);
    XUI::UIWidgetTools::UpdateWidgetCollider(object);
    EXPECT_FLOAT_EQ(box->GetSize().x, 40.0f);
    // Adding again only refits the box it has.
    XUI::UIWidgetTools::AddWidgetCollider(object);
    EXPECT_EQ(NativeBox2D(object), box);
    // The drop-down list sizes its items' 2D boxes the way it sizes their 3D boxes.
    XUI::ChoiceColliders::SetBox2D(object, MovraEngine::Vector2(10, -4), MovraEngine::Vector2(80, 12));
    EXPECT_FLOAT_EQ(box->GetCenter().x, 10.0f);
    EXPECT_FLOAT_EQ(box->GetSize().y, 12.0f);
}
} // namespace
