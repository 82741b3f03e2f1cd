/*
 * Gives layout tests a scripted size provider and a canvas to place it on. The provider is
 * registered with the managed runtime under the game image, its getters bound by name. The fixture
 * makes the canvas, Sized hangs providers below a parent, and the static readers turn a child's
 * current rect into insets and sizes, so tests call them after layout has run.
 */
#include "tests/scripting-api/UI/LayoutTestSupport.h"

#include "platform/tressel/Registration.h"
#include "scripting-api/UI/Layout/LayoutInterfaces.h"

namespace UITests
{
namespace
{
tressel::ClassDef<SizedProvider, MovraEngine::UI::UIComponentBase> s_SizedProvider(
    EngineApiTests::kGameImage, "Game", "UISizedProvider", [](tressel::ClassBuilder<SizedProvider>& c) {
        c.Implements<MovraEngine::UI::LayoutSizeProvider>();
        c.Constructor<&SizedProvider::Construct>();
        c.Method<&SizedProvider::ComputeHorizontalInput>("ComputeHorizontalInput");
        c.Method<&SizedProvider::ComputeVerticalInput>("ComputeVerticalInput");
        c.Method<&SizedProvider::get_minWidth>("get_minWidth");
        c.Method<&SizedProvider::get_preferredWidth>("get_preferredWidth");
        c.Method<&SizedProvider::get_flexibleWidth>("get_flexibleWidth");
        c.Method<&SizedProvider::get_minHeight>("get_minHeight");
        c.Method<&SizedProvider::get_preferredHeight>("get_preferredHeight");
        c.Method<&SizedProvider::get_flexibleHeight>("get_flexibleHeight");
        c.Method<&SizedProvider::get_sizePriority>("get_sizePriority");
    });

MovraEngine::RectTransform* ParentRect(MovraEngine::GameObject* child)
{
    // The readers use this result without a test, so the child's parent has to carry a
    // RectTransform.
    return MovraEngine::AsInstance<MovraEngine::RectTransform>(child->get_transform()->get_parent());
}
} // namespace

void SizedProvider::Construct()
{
    // -1 stands for unspecified, so a new provider supplies no size until a test sets a field.
    minWidth = preferredWidth = flexibleWidth = minHeight = preferredHeight = flexibleHeight = -1.0f;
    UIComponentBase::Construct();
}

void UILayoutTest::SetUp()
{
    UIGraphicTest::SetUp();
    canvasObject = MakeCanvas("canvas");
}

MovraEngine::GameObject* UILayoutTest::Sized(const char* name, MovraEngine::GameObject* parent, float minimum,
                                             float preferred, float flexible)
{
    MovraEngine::GameObject* go = MakeUI(name, parent, 10, 10);
    SizedProvider* provider = Add<SizedProvider>(go);
    provider->minWidth = provider->minHeight = minimum;
    provider->preferredWidth = provider->preferredHeight = preferred;
    provider->flexibleWidth = provider->flexibleHeight = flexible;
    return go;
}

float UILayoutTest::Left(MovraEngine::GameObject* child)
{
    MovraEngine::RectTransform* rect = RectOf(child);
    // Both rects are measured from their own pivots and the local position joins the two. A child
    // with x -50 at position -50, in a parent with x -100, has an inset of -50 - 50 + 100 = 0.
    return rect->get_localPosition().x + rect->get_rect().get_x() - ParentRect(child)->get_rect().get_x();
}

float UILayoutTest::Top(MovraEngine::GameObject* child)
{
    MovraEngine::RectTransform* rect = RectOf(child);
    const MovraEngine::Rect parent = ParentRect(child)->get_rect();
    const MovraEngine::Rect own = rect->get_rect();
    // y grows upwards, so the inset is the parent's upper edge minus the child's.
    return parent.get_y() + parent.get_height() - (rect->get_localPosition().y + own.get_y() + own.get_height());
}

float UILayoutTest::Width(MovraEngine::GameObject* child) { return RectOf(child)->get_rect().get_width(); }
float UILayoutTest::Height(MovraEngine::GameObject* child) { return RectOf(child)->get_rect().get_height(); }
} // namespace UITests
