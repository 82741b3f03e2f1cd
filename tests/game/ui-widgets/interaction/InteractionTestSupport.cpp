/*
 * Supplies the interaction suites with their fixtures: a registered probe class that can be turned
 * into an event handler, texture widgets and clipped panels built as components on new objects,
 * and a hand-set step for the real-time clock. The static class definition has to exist before a
 * probe is created or its method is looked up by name.
 */
#include "tests/game/ui-widgets/interaction/InteractionTestSupport.h"

// First in its unity batch: the shared widget support below it needs the device accessor.
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "game/ui-toolkit/UIRealTimeClock.h"
#include "game/ui-widgets/interaction/UIProgressBar.h"
#include "platform/tressel/Class.h"
#include "platform/tressel/Registration.h"

namespace InteractionTests
{
namespace
{
tressel::ClassDef<ChangeProbe> s_ChangeProbe("Game.dll", "InteractionTests", "ChangeProbe",
                                             [](tressel::ClassBuilder<ChangeProbe>& c)
                                             { c.Method<&ChangeProbe::Changed>("Changed"); });
} // namespace

void ChangeProbe::Changed()
{
    ++runs;
    // Outside a bar's notification current is null; the run still counts and lastValue keeps its
    // earlier value.
    if (XUI::UIProgressBar::current != nullptr)
        lastValue = XUI::UIProgressBar::current->get_value();
}

ChangeProbe* NewProbe() { return static_cast<ChangeProbe*>(tressel::NewObject(tressel::ClassOf<ChangeProbe>())); }

XUI::EventDelegate::Handler* ProbeHandler(ChangeProbe* probe)
{
    return XUI::EventDelegate::MakeHandler(probe,
                                           tressel::FindMethod(tressel::ClassOf<ChangeProbe>(), "Changed", 0).method);
}

XUI::UITexture* MakeWidget(MovraEngine::GameObject* parent, const char* name, int32_t width, int32_t height,
                           XUI::UIWidget::Pivot pivot, MovraEngine::Vector3 at)
{
    MovraEngine::GameObject* object = WidgetTests::MakeObject(name, parent);
    object->get_transform()->set_localPosition(at);
    auto* widget = object->AddComponent<XUI::UITexture>();
    widget->set_rawPivot(pivot);
    widget->SetDimensions(width, height);
    return widget;
}

XUI::UIPanel* MakeClipPanel(const char* name, float width, float height)
{
    auto* panel = WidgetTests::MakeObject(name)->AddComponent<XUI::UIPanel>();
    panel->set_clipMode(XUI::UIPanel::kSoftClip);
    panel->set_clipEdgeSoftness(MovraEngine::Vector2(0.0f, 0.0f));
    // Centre x and y, then the full size: 100 by 300 covers -50 to 50 and -150 to 150.
    panel->set_baseClipRegion(MovraEngine::Vector4(0.0f, 0.0f, width, height));
    return panel;
}

void SetClock(float delta)
{
    // The time is read before instance is fetched, because the pointer is then used without a null
    // check.
    XUI::UIRealTimeClock::get_time();
    XUI::UIRealTimeClock* clock = XUI::UIRealTimeClock::instance;
    clock->deltaTime = delta;
}

float ClockDelta() { return XUI::UIRealTimeClock::get_deltaTime(); }
} // namespace InteractionTests
