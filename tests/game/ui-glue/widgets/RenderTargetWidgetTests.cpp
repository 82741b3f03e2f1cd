// Render-target widgets, their panel renderer groups and model views: groups gather the
// target's materials and take the draw call's queue, model views take lanes and follow the
// clipping panel.
#include <gtest/gtest.h>

#include <cmath>

#include "game/ui-glue/widgets/UIModelView.h"
#include "game/ui-glue/widgets/UIRenderTargetWidget.h"
#include "game/ui-widgets/draw/PanelRendererGroup.h"
#include "game/ui-widgets/panels/UIPanel.h"
#include "platform/tressel/Exception.h"
#include "platform/tressel/Text.h"
#include "Runtime/ScriptingBindings/Physics/PhysicsBindings.h"
#include "scripting-api/MovraEngine/Physics/Physics.h"
#include "scripting-api/MovraEngine/Rendering/Camera.h"
#include "scripting-api/MovraEngine/Rendering/Mesh.h"
#include "scripting-api/MovraEngine/Rendering/Renderer.h"
#include "scripting-api/MovraEngine/Rendering/Texture.h"
#include "scripting-api/MovraEngine/Scripting/Transform.h"
#include "tests/game/ui-widgets/WidgetsTestSupport.h"

namespace RenderTargetWidgetTests
{
using MovraEngine::GameObject;
using MovraEngine::Vector3;
using MovraEngine::Vector4;
using XUI::PanelRendererGroup;
using XUI::UIModelView;
using XUI::UIPanel;
using XUI::UIRenderTargetWidget;

// A cube with its own material under `parent` (or at the root).
MovraEngine::Renderer* AddModel(GameObject* object, MovraEngine::Material* material)
{
    // The component is added by its class name and comes back as a general component, so it is
    // cast before the renderer calls.
    auto* renderer =
        MovraEngine::AsInstance<MovraEngine::Renderer>(object->AddComponent(tressel::NewString("MeshRenderer")));
    // A renderer takes its materials as an array, here with one entry. Passing the same material
    // for two objects makes both renderers refer to one material, which the gathering test relies
    // on.
    auto* materials = tressel::NewArrayOf<MovraEngine::Material*>(tressel::ClassOf<MovraEngine::Material>(), 1);
    materials->Items()[0] = material;
    renderer->set_sharedMaterials(materials);
    return renderer;
}

// Base fixture: gives each test a shader and a started panel. UIModelView keeps its lanes, UI
// camera and camera root in static fields, so both SetUp and TearDown clear them to stop one
// test's views from reaching the next.
class RenderTargetTest : public WidgetTest
{
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        // The physics classes must be registered before a test adds a BoxCollider by name, as the
        // render-to-texture test does.
        MovraEngine::RegisterMovraEnginePhysics();
        RegisterPhysicsBindings();
        m_Shader = WidgetTests::AddShader(WidgetTests::NamedShaderText("Hidden/GroupTest"));
        m_Panel = WidgetTests::MakeObject("Group Panel")->AddComponent<UIPanel>();
        m_Panel->Start();
        // With no lanes taken, the first view of a test gets lane 0; the lane test counts from
        // there.
        UIModelView::slots.clear();
        UIModelView::uiCamera = nullptr;
        UIModelView::cameraRoot = nullptr;
    }
    void TearDown() override
    {
        // The camera root is an engine object that may never have been made, hence the check. It
        // has to be destroyed before the static pointer is cleared below, since that pointer is
        // how it is found.
        if (MovraEngine::Object::op_Implicit(UIModelView::cameraRoot))
            MovraEngine::Object::DestroyImmediate(UIModelView::cameraRoot);
        UIModelView::slots.clear();
        UIModelView::uiCamera = nullptr;
        UIModelView::cameraRoot = nullptr;
        WidgetTest::TearDown();
    }
    MovraEngine::Shader* m_Shader = nullptr;
    UIPanel* m_Panel = nullptr;
};

// Three renderers sit under the target but only two are active when the group gathers, so two
// materials are expected. The target itself starts inactive to show that making a group switches
// it on.
TEST_F(RenderTargetTest, GroupGathersActiveRenderersAndTakesQueues)
{
    GameObject* target = WidgetTests::MakeObject("Coin");
    MovraEngine::Material* shared = MovraEngine::Material::New(m_Shader);
    AddModel(target, shared);
    GameObject* child = WidgetTests::MakeObject("Coin Rim", target);
    AddModel(child, shared);
    GameObject* hidden = WidgetTests::MakeObject("Coin Shadow", target);
    AddModel(hidden, MovraEngine::Material::New(m_Shader));
    hidden->SetActive(false);
    target->SetActive(false);

    // The target's own renderer counts although the target was off a moment ago, so activation has
    // to come before gathering. The hidden child has its own flag off and stays out.
    PanelRendererGroup* group = PanelRendererGroup::New(target, true);
    EXPECT_TRUE(target->get_activeSelf());
    ASSERT_NE(group->materials, nullptr);
    // One material shared by two renderers is listed twice; the inactive child's is not.
    EXPECT_EQ(group->materials->count, 2);
    EXPECT_TRUE(group->SetRenderQueue(3107));
    for (int32_t i = 0; i < group->materials->count; ++i)
        EXPECT_EQ(group->materials->items->Items()[i]->get_renderQueue(), 3107);
    // The layer goes down to the children, not just to the target's root object.
    group->SetLayer(12);
    EXPECT_EQ(child->get_layer(), 12);
    group->ClearMaterials();
    EXPECT_EQ(group->materials, nullptr);
    // Without a material list there is nothing to write, yet the call still reports true. A true
    // result therefore doesn't prove that a queue was set.
    EXPECT_TRUE(group->SetRenderQueue(3200));
}

// Covers the two ways a group ends up without materials: a target that has no renderers, and a
// group made with its second argument false.
TEST_F(RenderTargetTest, EmptyAndDisabledGroups)
{
    GameObject* bare = WidgetTests::MakeObject("Bare");
    PanelRendererGroup* empty = PanelRendererGroup::New(bare, true);
    // Both fields are null here, not empty lists, so code that reads them must test for null
    // first.
    EXPECT_EQ(empty->renderers, nullptr);
    EXPECT_EQ(empty->materials, nullptr);
    EXPECT_TRUE(empty->SetRenderQueue(3001));

    GameObject* model = WidgetTests::MakeObject("Own Camera Model");
    MovraEngine::Material* material = MovraEngine::Material::New(m_Shader);
    // Read before the group exists, so the later comparison shows that the group left the
    // material's queue alone.
    const int32_t queue = material->get_renderQueue();
    AddModel(model, material);
    model->SetActive(false);
    // With false the target is still switched on, but no materials are gathered, not even by the
    // explicit CollectMaterials call below. Layers are still applied; queue changes don't reach
    // the material.
    PanelRendererGroup* off = PanelRendererGroup::New(model, false);
    EXPECT_TRUE(model->get_activeSelf());
    EXPECT_EQ(off->materials, nullptr);
    off->CollectMaterials();
    EXPECT_EQ(off->materials, nullptr);
    EXPECT_TRUE(off->SetRenderQueue(3300));
    EXPECT_EQ(material->get_renderQueue(), queue);
    off->SetLayer(19);
    EXPECT_EQ(model->get_layer(), 19);
}

// Follows a hosted target through the widget's life: placed by OnAnchor, drawn through the panel's
// rebuild, switched on and off with the widget, then released.
TEST_F(RenderTargetTest, WidgetHostsItsTargetInThePanelAndShowsItWithItself)
{
    GameObject* target = WidgetTests::MakeObject("Hosted Coin");
    MovraEngine::Renderer* renderer = AddModel(target, MovraEngine::Material::New(m_Shader));
    auto* widget = WidgetTests::MakeObject("Coin Slot", m_Panel->get_gameObject())->AddComponent<UIRenderTargetWidget>();
    widget->set_renderTarget(target);
    widget->get_transform()->set_localPosition(Vector3(12, -7, 0));
    widget->Start();
    EXPECT_EQ(widget->get_renderTarget(), target);
    // A plain render target widget follows the panel's queue; a model view answers false to the
    // same call in the lane test.
    EXPECT_TRUE(widget->FollowsPanelQueue(0));
    EXPECT_EQ(widget->panel, m_Panel);
    // Called through the widget's method table, so the override of its actual class runs. It moves
    // the target to the widget's place, here (12, -7).
    widget->vt->OnAnchor(widget);
    const Vector3 at = target->get_transform()->get_position();
    EXPECT_NEAR(at.x, 12.0f, 1e-4f);
    EXPECT_NEAR(at.y, -7.0f, 1e-4f);

    // The panel's rebuild gives the widget a draw call of its own holding the group.
    UIPanel::mUpdateFrame = -1;
    m_Panel->LateUpdate();
    // The frame mark is static and shared by all panels, so it is put back to -1 after the rebuild
    // instead of keeping what this update left in it.
    UIPanel::mUpdateFrame = -1;
    ASSERT_NE(widget->drawCall, nullptr);
    ASSERT_NE(widget->drawCall->rendererGroup, nullptr);
    // While playing the renderer's own material instances take the queue.
    ASSERT_EQ(widget->drawCall->rendererGroup->materials->count, 1);
    // The material is read back from the renderer, not kept from the AddModel call, because the
    // renderer may by now hold an instance in place of the one it was given.
    EXPECT_EQ(renderer->get_sharedMaterials()->Items()[0]->get_renderQueue(), widget->drawCall->get_renderQueue());
    EXPECT_EQ(widget->drawCall->rendererGroup->materials->items->Items()[0], renderer->get_sharedMaterials()->Items()[0]);

    widget->set_enabled(false);
    EXPECT_FALSE(target->get_activeSelf());
    widget->set_enabled(true);
    EXPECT_TRUE(target->get_activeSelf());
    widget->set_renderTarget(nullptr);
    EXPECT_EQ(widget->get_renderTarget(), nullptr);
}

// Adds a UI camera to the base fixture and a helper that builds started model views.
class ModelViewTest : public RenderTargetTest
{
protected:
    void SetUp() override
    {
        // The base SetUp sets the static UI camera to null, so it has to run before the new camera
        // is stored there.
        RenderTargetTest::SetUp();
        GameObject* eye = WidgetTests::MakeCamera();
        m_UICamera = MovraEngine::AsInstance<MovraEngine::Camera>(eye->GetComponentByName(tressel::NewString("Camera")));
        UIModelView::uiCamera = m_UICamera;
    }
    // Size, position and target are set before Start. When this returns, the view already has its
    // lane and camera, which several tests read without calling UpdateView. Passing false for
    // withTarget leaves the view without a model.
    UIModelView* MakeView(const char* name, UIPanel* panel, float x, bool withTarget = true)
    {
        auto* view = WidgetTests::MakeObject(name, panel->get_gameObject())->AddComponent<UIModelView>();
        view->SetDimensions(100, 50);
        view->get_transform()->set_localPosition(Vector3(x, 0, 0));
        if (withTarget)
            view->set_renderTarget(WidgetTests::MakeObject("View Model"));
        view->Start();
        return view;
    }
    MovraEngine::Camera* m_UICamera = nullptr;
};

// Each view works in its own stretch of world space along x, so lanes 0, 1 and 2 put their cameras
// at 0, 100 and 200. The far plane check keeps one view's camera from seeing the next view's
// model.
TEST_F(ModelViewTest, LanesAreHundredApartAndReusedLowestFirst)
{
    UIModelView* views[3];
    for (int i = 0; i < 3; ++i)
        views[i] = MakeView("Lane View", m_Panel, 0.0f);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(views[i]->slot, i);
        views[i]->UpdateView();
        ASSERT_TRUE(MovraEngine::Object::op_Implicit(views[i]->camera));
        EXPECT_FLOAT_EQ(views[i]->camera->get_transform()->get_position().x, 100.0f * static_cast<float>(i));
        EXPECT_EQ(views[i]->camera->get_cullingMask(), XUI::kModelViewCullingMask);
        EXPECT_EQ(views[i]->camera->get_clearFlags(), 3);
        EXPECT_EQ(views[i]->camera->get_transform()->get_parent(), UIModelView::GetCameraRoot()->get_transform());
        // No lane's far plane reaches the next.
        EXPECT_LT(views[i]->camera->get_farClipPlane(), 100.0f);
    }
    // OnDestroy is called directly and gives lane 1 back. The fourth view then takes 1, the lowest
    // free lane, and with 0, 1 and 2 in use the fifth takes 3.
    views[1]->OnDestroy();
    UIModelView* fourth = MakeView("Fourth View", m_Panel, 0.0f);
    EXPECT_EQ(fourth->slot, 1);
    // The depth is static and reaches cameras made after the change: the fifth view gets 7 while
    // the first keeps 0.
    UIModelView::set_cameraDepth(7);
    UIModelView* fifth = MakeView("Deep View", m_Panel, 0.0f);
    EXPECT_EQ(fifth->slot, 3);
    EXPECT_FLOAT_EQ(fifth->camera->get_depth(), 7.0f);
    EXPECT_FLOAT_EQ(views[0]->camera->get_depth(), 0.0f);
    // The fixtures don't reset the depth, so the test puts it back itself.
    UIModelView::set_cameraDepth(0);
    EXPECT_FALSE(views[0]->FollowsPanelQueue(0));
}

TEST_F(ModelViewTest, ClippingCutsTheRectangleAndShiftsTheModel)
{
    // The clip spans x -100..100 and y -50..50; each view is 100 x 50.
    m_Panel->set_clipMode(UIPanel::kSoftClip);
    m_Panel->set_baseClipRegion(Vector4(0, 0, 200, 100));
    struct Case
    {
        const char* what;
        float x;
        bool cameraOn;
        float shift;
    };
    // A view at x 90 spans 40..140; the clip ends at 100, so 40 is cut and 60 stays visible. At
    // -90 the same happens on the left and the shift changes sign. At 300 the view spans 250..350,
    // wholly outside, and its camera is turned off.
    const Case cases[] = {
        {"inside", 0.0f, true, 0.0f},
        {"cut by 40 on the right", 90.0f, true, 60.0f},
        {"cut by 40 on the left", -90.0f, true, -60.0f},
        {"outside", 300.0f, false, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Earlier views stay alive through the loop, so each case gets the next lane.
        UIModelView* view = MakeView("Clipped View", m_Panel, c.x);
        view->UpdateView();
        EXPECT_EQ(view->camera->get_enabled(), c.cameraOn);
        if (!c.cameraOn)
            continue;
        const Vector3 at = view->renderTarget->get_position();
        // The expected x is the lane's origin plus the shift: the second case, in lane 1, expects
        // 100 + 60 = 160, and the third, in lane 2, 200 - 60 = 140.
        EXPECT_NEAR(at.x, 100.0f * static_cast<float>(view->slot) + c.shift, 1e-3f);
        EXPECT_NEAR(at.y, -1.0f, 1e-4f);
        EXPECT_NEAR(at.z, -48.0f, 1e-4f);
        // The camera's rectangle is the cut rectangle in the UI camera's viewport.
        const MovraEngine::Rect rect = view->camera->get_rect();
        // Uncut views show their full width of 100, cut ones 60. The camera's rectangle is a
        // fraction of the frame, so the width is divided by the frame size.
        const float visible = c.shift == 0.0f ? 100.0f : 60.0f;
        EXPECT_NEAR(rect.m_Width, visible / static_cast<float>(WidgetTests::kFrameSize), 1e-3f);
    }
}

// Without a collider the texture takes the widget's size. Once a box collider is present, its size
// wins over the widget's 200 x 100.
TEST_F(ModelViewTest, RenderToTextureTakesTheColliderOrWidgetSize)
{
    UIModelView* view = MakeView("Texture View", m_Panel, 0.0f);
    view->SetDimensions(200, 100);
    MovraEngine::RenderTexture* texture = view->RenderToTexture();
    ASSERT_TRUE(MovraEngine::Object::op_Implicit(texture));
    EXPECT_EQ(texture->get_width(), 200);
    EXPECT_EQ(texture->get_height(), 100);
    EXPECT_EQ(view->camera->get_targetTexture(), texture);
    MovraEngine::RenderTexture::ReleaseTemporary(texture);

    auto* box = MovraEngine::AsInstance<MovraEngine::BoxCollider>(
        view->get_gameObject()->AddComponent(tressel::NewString("BoxCollider")));
    // Fractions are dropped, not rounded: 64.9 gives 64, where rounding would give 65.
    box->set_size(Vector3(64.9f, 32.2f, 1));
    texture = view->RenderToTexture();
    EXPECT_EQ(texture->get_width(), 64);
    EXPECT_EQ(texture->get_height(), 32);
    // The camera lets go of the texture before it is released, so it doesn't go on pointing at a
    // texture that may be handed out again.
    view->camera->set_targetTexture(nullptr);
    MovraEngine::RenderTexture::ReleaseTemporary(texture);
}

TEST_F(ModelViewTest, WithoutTargetNothingMoves)
{
    UIModelView* view = MakeView("Empty View", m_Panel, 0.0f, false);
    // A position away from the lane's x of 0 makes any move visible: had UpdateView placed the
    // camera, x would no longer be 5.
    view->camera->get_transform()->set_position(Vector3(5, 5, 5));
    view->UpdateView();
    EXPECT_FLOAT_EQ(view->camera->get_transform()->get_position().x, 5.0f);
}
} // namespace RenderTargetWidgetTests
