// Bars, sliders, scroll bars and the sound volume: step snapping, ranges, timed values,
// change lists, fills, thumbs, colliders by alpha, keys, the grab offset and legacy data.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Physics/Collider.h"
#include "game/lua/LuaMarshal.h"
#include "game/lua/LuaVm.h"
#include "game/ui-toolkit/XUITools.h"
#include "game/ui-widgets/events/UICamera.h"
#include "game/ui-widgets/interaction/UIProgressBar.h"
#include "game/ui-widgets/root/UIWidgetTools.h"
#include "game/ui-widgets/sprites/UISprite.h"
#include "scripting-api/MovraEngine/Scripting/EngineHelpers.h"
#include "tests/game/ui-widgets/interaction/InteractionTestSupport.h"

namespace
{
using InteractionTests::MakeWidget;
using MovraEngine::Vector3;
using MovraEngine::Vector4;
using XUI::UIProgressBar;
using XUI::UIScrollBar;
using XUI::UISlider;
using XUI::UIWidget;

// Builds real bars, sliders and scroll bars on small textures, changes them through setters,
// steps, keys, pointer handlers or Lua, and compares the resulting value, draw region, collider
// state or callback count. The fixture starts drawing and makes one panel; Bar() hangs a widget
// under it and makes that widget the foreground of a bar on the same object. Input mode, pointer
// position and event camera are statics of UICamera, and the running bar is the static
// UIProgressBar::current, so state can pass from one test to the next unless it is set again or
// cleared.
class ProgressBarTest : public WidgetTest
{
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        std::string error;
        // A fatal failure returns from SetUp before the panel exists, and GoogleTest then skips
        // the test body, so no test runs with a null panel.
        ASSERT_TRUE(WidgetTests::StartDrawing(error)) << error;
        panel = WidgetTests::MakeObject("BarPanel");
        panel->AddComponent<XUI::UIPanel>();
        // Set for each test because the mode is static and the slider's pointer handlers do
        // nothing in Controller mode.
        XUI::UICamera::inputMode = XUI::UICamera::Touch;
    }
    // A bar of type T whose foreground is a 100 x 20 left-pivoted texture at the origin.
    template <class T> T* Bar(const char* name = "Bar")
    {
        // With the left pivot at the origin, local x runs from 0 to 100. The LocalToValue checks
        // rely on this: local x 25 is a quarter of the bar.
        XUI::UITexture* fg = MakeWidget(panel, name, 100, 20, UIWidget::Pivot::Left);
        T* bar = fg->get_gameObject()->template AddComponent<T>();
        bar->set_foregroundWidget(fg);
        return bar;
    }
    MovraEngine::GameObject* panel = nullptr;
};

// A region holds the left, bottom, right and top edges as fractions of the widget, so (0.75, 0, 1,
// 1) is its right-hand quarter. The small tolerance allows for float arithmetic in the edges.
void ExpectRegion(Vector4 actual, Vector4 expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-5f);
    EXPECT_NEAR(actual.y, expected.y, 1e-5f);
    EXPECT_NEAR(actual.z, expected.z, 1e-5f);
    EXPECT_NEAR(actual.w, expected.w, 1e-5f);
}
} // namespace

TEST_F(ProgressBarTest, StepsSnapTheShownValueAndOnlyVisibleChangesRunTheList)
{
    UIProgressBar* bar = Bar<UIProgressBar>();
    bar->numberOfSteps = 5;
    InteractionTests::ChangeProbe* probe = InteractionTests::NewProbe();
    XUI::EventDelegate::Add(bar->onChange, InteractionTests::ProbeHandler(probe));
    struct Case
    {
        float set;
        float shown;
        int runs;
    };
    // Five steps are quarters: 0.375 lies half way between two and goes to the even one, 0.5;
    // 0.3 and 0.26 both show 0.25.
    const Case cases[] = {{0.3f, 0.25f, 1}, {0.26f, 0.25f, 1}, {0.375f, 0.5f, 2}, {0.375f, 0.5f, 2}, {1.0f, 1.0f, 3}};
    // The cases share one bar and must stay in order, since runs is a running total. 0.3 * 4 = 1.2
    // rounds to step 1, shown as 0.25; 0.26 lands on the same step and adds no run; 0.375 * 4 =
    // 1.5 goes to step 2, the second run.
    for (const Case& c : cases)
    {
        bar->set_value(c.set);
        EXPECT_FLOAT_EQ(bar->get_value(), c.shown) << c.set;
        EXPECT_EQ(probe->runs, c.runs) << c.set;
    }
    EXPECT_FLOAT_EQ(bar->mValue, 1.0f);
    EXPECT_FLOAT_EQ(probe->lastValue, 1.0f);

    // While another bar's list runs, the visuals follow but no callbacks run.
    UIProgressBar::current = Bar<UIProgressBar>("Other");
    bar->set_value(0.0f);
    // The static has to be cleared before the test ends: while it is set, a changed value updates
    // the visuals without running callbacks, which would spoil run counts in later tests.
    UIProgressBar::current = nullptr;
    EXPECT_EQ(probe->runs, 3);
    ExpectRegion(bar->get_foregroundWidget()->get_drawRegion(), Vector4(0, 0, 0, 1));
}

TEST_F(ProgressBarTest, RangesClampAndFillByTheNormalisedValue)
{
    UIProgressBar* bar = Bar<UIProgressBar>();
    bar->minValue = -10.0f;
    bar->maxValue = 10.0f;
    // (0 - -10) / 20 = 0.5, so a value of 0 in this range fills half the bar.
    bar->set_value(0.0f);
    EXPECT_FLOAT_EQ(bar->get_normalizedValue(), 0.5f);
    ExpectRegion(bar->get_foregroundWidget()->get_drawRegion(), Vector4(0, 0, 0.5f, 1));
    bar->set_value(30.0f);
    EXPECT_FLOAT_EQ(bar->get_value(), 10.0f);
    // -5 normalises to 5 / 20 = 0.25. Filling from the right keeps the right edge at 1 and moves
    // the left edge to 1 - 0.25 = 0.75.
    bar->set_fillDirection(UIProgressBar::RightToLeft);
    bar->set_value(-5.0f);
    ExpectRegion(bar->get_foregroundWidget()->get_drawRegion(), Vector4(0.75f, 0, 1, 1));
    // No value is set after this call: changing the direction redraws the foreground by itself.
    bar->set_fillDirection(UIProgressBar::BottomToTop);
    ExpectRegion(bar->get_foregroundWidget()->get_drawRegion(), Vector4(0, 0, 1, 0.25f));
    // A local point a quarter along the foreground maps into the range.
    bar->set_fillDirection(UIProgressBar::LeftToRight);
    // 25 / 100 = 0.25, and -10 + 0.25 * 20 = -5.
    EXPECT_FLOAT_EQ(bar->LocalToValue(MovraEngine::Vector2(25.0f, 0.0f)), -5.0f);

    // An empty range gives 0, never 0/0.
    bar->minValue = 3.0f;
    bar->maxValue = 3.0f;
    bar->set_value(3.0f);
    EXPECT_EQ(bar->get_normalizedValue(), 0.0f);
    // The limits were written straight to their fields, so the redraw is asked for here; a
    // normalised value of 0 gives a region of no width.
    bar->ForceUpdate();
    ExpectRegion(bar->get_foregroundWidget()->get_drawRegion(), Vector4(0, 0, 0, 1));
}

TEST_F(ProgressBarTest, AnimatedValueLandsOnTheTargetInTwoSeconds)
{
    UIProgressBar* bar = Bar<UIProgressBar>();
    bar->AnimateValue(true, 0.0f, 1.0f, 2.0f);
    EXPECT_EQ(bar->get_value(), 0.0f);
    int frames = 0;
    // Step takes the frame time as an argument, so no clock is involved. The limit of 100 frames
    // ends the loop if the value never reaches 1.
    while (bar->get_value() < 1.0f && frames < 100)
    {
        bar->Step(1.0f / 30.0f);
        ++frames;
        if (frames == 30)
        {
            EXPECT_NEAR(bar->get_value(), 0.5f, 1e-4f);
        }
    }
    EXPECT_EQ(bar->get_value(), 1.0f);
    // Two seconds at 30 steps a second are 60 frames; summing 1/30 in floats may fall just short
    // and need one more.
    EXPECT_GE(frames, 60);
    EXPECT_LE(frames, 61);
    ExpectRegion(bar->get_foregroundWidget()->get_drawRegion(), Vector4(0, 0, 1, 1));
    // A finished animation stays put.
    bar->Step(1.0f / 30.0f);
    EXPECT_EQ(bar->get_value(), 1.0f);

    // A stepped bar climbs through its steps on the way.
    bar->numberOfSteps = 5;
    bar->AnimateValue(true, 0.0f, 1.0f, 2.0f);
    for (int i = 0; i < 15; ++i)
        bar->Step(1.0f / 30.0f);
    // 15 frames are half a second, a quarter of the way. Snapping to quarters removes the rounding
    // error of the sum, which is why an exact comparison works here.
    EXPECT_EQ(bar->get_value(), 0.25f);
}

TEST_F(ProgressBarTest, FilledSpritesKeepOtherFillShapesAndThumbsLandOnWholeUnits)
{
    MovraEngine::GameObject* owner = WidgetTests::MakeObject("Filled", panel);
    auto* sprite = owner->AddComponent<XUI::UISprite>();
    sprite->mType = XUI::UISpriteBase::Filled;
    sprite->mFillDirection = 4; // radial
    sprite->SetDimensions(64, 64);
    auto* bar = owner->AddComponent<UIProgressBar>();
    bar->set_foregroundWidget(sprite);
    bar->set_fillDirection(UIProgressBar::RightToLeft);
    bar->set_value(0.4f);
    EXPECT_EQ(sprite->get_fillDirection(), 4);
    EXPECT_FALSE(sprite->get_invertFill());
    EXPECT_FLOAT_EQ(sprite->get_fillAmount(), 0.4f);
    // Unlike 4, a fill direction of 1 is replaced by the bar's own: RightToLeft becomes direction
    // 0 with the fill inverted. The field is written directly, so ForceUpdate has to apply it.
    sprite->mFillDirection = 1;
    bar->ForceUpdate();
    EXPECT_EQ(sprite->get_fillDirection(), 0);
    EXPECT_TRUE(sprite->get_invertFill());

    UIProgressBar* thumbed = Bar<UIProgressBar>("Thumbed");
    MovraEngine::GameObject* thumb = WidgetTests::MakeObject("Thumb", panel);
    thumb->get_transform()->set_localPosition(Vector3(0.0f, 0.0f, 5.0f));
    thumbed->thumb = thumb->get_transform();
    thumbed->set_value(0.333f);
    const Vector3 at = thumb->get_transform()->get_localPosition();
    // 0.333 of the 100-wide foreground is 33.3, placed at 33. The thumb started at z 5, so the 0
    // below shows that its depth is overwritten too.
    EXPECT_EQ(at.x, 33.0f);
    EXPECT_EQ(at.y, 0.0f);
    EXPECT_EQ(at.z, 0.0f);
}

TEST_F(ProgressBarTest, AlphaSwitchesTheCollidersOfAllThreeWidgets)
{
    UIProgressBar* bar = Bar<UIProgressBar>();
    XUI::UITexture* bg = MakeWidget(panel, "Background", 100, 20);
    XUI::UITexture* knob = MakeWidget(panel, "Knob", 10, 10);
    bar->set_backgroundWidget(bg);
    // The thumb is held as a transform, not as a widget, so its collider has to be reached through
    // the object it belongs to.
    bar->thumb = knob->get_transform();
    for (UIWidget* w : {static_cast<UIWidget*>(bar->get_foregroundWidget()), static_cast<UIWidget*>(bg),
                        static_cast<UIWidget*>(knob)})
        XUI::UIWidgetTools::AddWidgetCollider(w->get_gameObject());
    // Finds the native object by instance id and reads its collider. A missing collider also reads
    // as off, so it is the cases expecting true that prove the colliders exist.
    auto colliderOn = [](UIWidget* w)
    {
        auto* native = dynamic_cast<::GameObject*>(FindObjectByInstanceId(w->get_gameObject()->GetInstanceID()));
        auto* collider = native ? static_cast<Collider*>(native->FindComponentDerived(Collider::kClassId)) : nullptr;
        return collider != nullptr && collider->GetEnabled();
    };
    struct Case
    {
        float alpha;
        bool on;
    };
    // The order switches the colliders off, on, off and on again. An alpha of 0.001 is kept as set
    // but still counts as hidden.
    for (const Case& c : {Case{0.0f, false}, Case{0.5f, true}, Case{0.001f, false}, Case{1.0f, true}})
    {
        bar->set_alpha(c.alpha);
        EXPECT_FLOAT_EQ(bar->get_alpha(), c.alpha);
        EXPECT_EQ(colliderOn(bar->get_foregroundWidget()), c.on) << c.alpha;
        EXPECT_EQ(colliderOn(bg), c.on) << c.alpha;
        EXPECT_EQ(colliderOn(knob), c.on) << c.alpha;
    }
}

TEST_F(ProgressBarTest, SliderKeysStepByTheStepCountAndFollowTheAxis)
{
    struct Case
    {
        int32_t fill;
        int32_t steps;
        int32_t key;
        float from;
        float to;
    };
    // Five steps have four gaps, so a key moves 1 / 4 = 0.25; with 0 steps it moves 0.125. The
    // key's sign does not depend on the fill: 275 raises the value for RightToLeft as well. A key
    // of the other axis leaves 0.5 alone.
    const Case cases[] = {
        {UIProgressBar::LeftToRight, 5, 275, 0.5f, 0.75f},  {UIProgressBar::LeftToRight, 0, 275, 0.5f, 0.625f},
        {UIProgressBar::LeftToRight, 0, 276, 0.5f, 0.375f}, {UIProgressBar::LeftToRight, 0, 273, 0.5f, 0.5f},
        {UIProgressBar::RightToLeft, 5, 275, 0.5f, 0.75f},  {UIProgressBar::BottomToTop, 0, 273, 0.5f, 0.625f},
        {UIProgressBar::TopToBottom, 0, 274, 0.5f, 0.375f}, {UIProgressBar::BottomToTop, 0, 275, 0.5f, 0.5f},
    };
    UISlider* slider = Bar<UISlider>();
    for (const Case& c : cases)
    {
        slider->set_fillDirection(c.fill);
        slider->numberOfSteps = c.steps;
        slider->set_value(c.from);
        slider->OnKey(c.key);
        EXPECT_FLOAT_EQ(slider->get_value(), c.to) << c.fill << " " << c.key;
    }
    slider->set_enabled(false);
    slider->OnKey(275);
    EXPECT_FLOAT_EQ(slider->get_value(), 0.5f);
}

TEST_F(ProgressBarTest, SliderDragKeepsTheGrabOffsetAndIgnoresTheController)
{
    MovraEngine::GameObject* cameraObject = WidgetTests::MakeCamera();
    auto* camera = cameraObject->GetComponent<MovraEngine::Camera>();
    // The 100-wide track runs from x -50 to 50: screen x 32 is its middle (one unit per pixel).
    XUI::UITexture* fg = MakeWidget(panel, "Track", 100, 20, UIWidget::Pivot::Center);
    auto* slider = fg->get_gameObject()->AddComponent<UISlider>();
    slider->set_foregroundWidget(fg);
    slider->mCam = camera;
    XUI::UICamera::eventCamera = camera;
    slider->set_value(0.5f);

    XUI::UICamera::lastPointerPosition = MovraEngine::Vector2(42.0f, 32.0f); // grabbed 10 right of the value
    slider->OnPressForeground(nullptr, true);
    // Screen x 42 is world x 10, or (10 + 50) / 100 = 0.6 along the track. The offset is the value
    // minus the grabbed point, 0.5 - 0.6 = -0.1, so pressing does not make the value jump.
    EXPECT_NEAR(slider->mOffset, -0.1f, 1e-4f);
    XUI::UICamera::lastPointerPosition = MovraEngine::Vector2(52.0f, 32.0f);
    slider->OnDragForeground(nullptr, MovraEngine::Vector2(10.0f, 0.0f));
    // Screen x 52 is 0.7 along the track, and the stored offset brings it to 0.6.
    EXPECT_NEAR(slider->get_value(), 0.6f, 1e-4f);

    // The background takes the touch point itself.
    slider->OnPressBackground(nullptr, true);
    EXPECT_NEAR(slider->get_value(), 0.7f, 1e-4f);

    XUI::UICamera::inputMode = XUI::UICamera::Controller;
    // This point is 0.3 along the track, far from the current 0.7, so a handler that did react
    // would show.
    XUI::UICamera::lastPointerPosition = MovraEngine::Vector2(12.0f, 32.0f);
    slider->OnPressBackground(nullptr, true);
    slider->OnDragBackground(nullptr, MovraEngine::Vector2(0.0f, 0.0f));
    slider->OnDragForeground(nullptr, MovraEngine::Vector2(0.0f, 0.0f));
    EXPECT_NEAR(slider->get_value(), 0.7f, 1e-4f);
    XUI::UICamera::inputMode = XUI::UICamera::Touch;
    // The static pointer must not carry this test's camera into the next test.
    XUI::UICamera::eventCamera = nullptr;
}

TEST_F(ProgressBarTest, LegacyLayoutsUpgradeOnce)
{
    UISlider* slider = Bar<UISlider>();
    slider->legacyDirection = 1;
    slider->legacyInverted = true;
    slider->legacyRawValue = 0.3f;
    slider->Upgrade();
    EXPECT_EQ(slider->get_fillDirection(), UIProgressBar::TopToBottom);
    EXPECT_FLOAT_EQ(slider->get_value(), 0.3f);
    // 2 marks the old data as converted. The second Upgrade therefore leaves the new raw value of
    // 0.9 unread and the value stays 0.3.
    EXPECT_EQ(slider->legacyDirection, 2);
    slider->legacyRawValue = 0.9f;
    slider->Upgrade();
    EXPECT_FLOAT_EQ(slider->get_value(), 0.3f);

    UIScrollBar* bar = Bar<UIScrollBar>("Scroll");
    // Only the direction is set here, with no inverted flag; 1 becomes TopToBottom and the stored
    // scroll is taken over unflipped.
    bar->mDir = 1;
    bar->mScroll = 0.3f;
    bar->Upgrade();
    EXPECT_EQ(bar->get_fillDirection(), UIProgressBar::TopToBottom);
    EXPECT_FLOAT_EQ(bar->get_value(), 0.3f);
    EXPECT_EQ(bar->mDir, 2);
    // The obsolete alias reads and writes the value unchanged.
    EXPECT_FLOAT_EQ(bar->get_scrollValue(), 0.3f);
    bar->set_scrollValue(0.6f);
    EXPECT_FLOAT_EQ(bar->get_value(), 0.6f);
    // The lookup uses the managed property name, not the C++ accessor names. The null check after
    // it must be fatal, as the message is read through the pointer.
    tressel::ObsoleteAttribute* mark = MovraEngine::GetObsoleteAttribute(tressel::ClassOf<UIScrollBar>(), "scrollValue");
    ASSERT_NE(mark, nullptr);
    EXPECT_EQ(tressel::StringToUtf8(mark->get_Message()), "Use 'value' instead");
}

TEST_F(ProgressBarTest, ScrollBarDrawsItsBarAlongTheTrack)
{
    UIScrollBar* bar = Bar<UIScrollBar>();
    struct Case
    {
        float size;
        float value;
        int32_t fill;
        Vector4 region;
    };
    // The drawn bar starts at value * (1 - size) and is size long: size 0.5 at value 0.5 covers
    // 0.25 to 0.75. RightToLeft mirrors this, so value 0 sits at the right end.
    const Case cases[] = {
        {0.25f, 0.0f, UIProgressBar::LeftToRight, Vector4(0, 0, 0.25f, 1)},
        {0.25f, 1.0f, UIProgressBar::LeftToRight, Vector4(0.75f, 0, 1, 1)},
        {0.25f, 0.0f, UIProgressBar::RightToLeft, Vector4(0.75f, 0, 1, 1)},
        {0.5f, 0.5f, UIProgressBar::BottomToTop, Vector4(0, 0.25f, 1, 0.75f)},
    };
    for (const Case& c : cases)
    {
        bar->set_fillDirection(c.fill);
        bar->set_barSize(c.size);
        bar->set_value(c.value);
        bar->ForceUpdate();
        ExpectRegion(bar->get_foregroundWidget()->get_drawRegion(), c.region);
    }
    InteractionTests::ChangeProbe* probe = InteractionTests::NewProbe();
    XUI::EventDelegate::Add(bar->onChange, InteractionTests::ProbeHandler(probe));
    // The probe was added after the table, so it counts from zero. The size goes from 0.5 to a
    // clamped 1, which is one run even though the value did not change.
    bar->set_barSize(1.5f);
    EXPECT_EQ(bar->get_barSize(), 1.0f);
    EXPECT_EQ(probe->runs, 1);
    bar->set_barSize(1.0f);
    EXPECT_EQ(probe->runs, 1) << "the same size runs no callbacks";
    bar->set_value(0.4f);
    // A bar filling its track maps every point to the current value.
    EXPECT_FLOAT_EQ(bar->LocalToValue(MovraEngine::Vector2(90.0f, 0.0f)), 0.4f);
    bar->set_fillDirection(UIProgressBar::LeftToRight);
    bar->set_barSize(0.5f);
    // The bar is centred on the point. At size 0.5 it is 50 long and has 50 left to travel, so x
    // 75 gives (75 - 25) / 50 = 1 and x 50 gives 0.5.
    EXPECT_FLOAT_EQ(bar->LocalToValue(MovraEngine::Vector2(75.0f, 0.0f)), 1.0f);
    EXPECT_FLOAT_EQ(bar->LocalToValue(MovraEngine::Vector2(50.0f, 0.0f)), 0.5f);
}

TEST_F(ProgressBarTest, SoundVolumeFollowsItsSlider)
{
    // The volume is global, so it is saved here and put back at the end. The fatal check below
    // comes before the first change, so leaving there needs no restore.
    const float before = XUI::XUITools::get_soundVolume();
    MovraEngine::GameObject* owner = WidgetTests::MakeObject("Volume", panel);
    auto* volume = owner->AddComponent<XUI::UISoundVolume>();
    ASSERT_NE(volume->slider, nullptr);
    EXPECT_FLOAT_EQ(volume->slider->get_value(), before);
    volume->slider->set_value(0.25f);
    EXPECT_FLOAT_EQ(XUI::XUITools::get_soundVolume(), 0.25f);
    XUI::XUITools::set_soundVolume(before);
}

// The scripts' view of a scroll bar: the value, the range and the bar size through the binding.
TEST_F(ProgressBarTest, ScriptsSetBarValuesAndSizes)
{
    Game::LuaVmHolder::Set(std::make_unique<Game::LuaVm>());
    Game::LuaVm* vm = Game::LuaVmHolder::Get();
    // The wrap classes must be registered before the bar is pushed, since the script calls its
    // methods through the UIScrollBar binding.
    vm->RegisterWrapClasses();
    UIScrollBar* bar = Bar<UIScrollBar>();
    lua_State* L = vm->GetState();
    Game::LuaMarshal::PushManaged(L, bar, "UIScrollBar");
    lua_setglobal(L, "bar");
    // The maximum has to be raised first, or 4 would be clamped to the old range. Then 4 / 10 =
    // 0.4, and the size of 1.5 is clamped to 1.
    ASSERT_TRUE(vm->RunChunk("bar:set_maxValue(10) bar:set_value(4) bar:set_barSize(1.5) "
                             "value = bar:get_normalizedValue() size = bar:get_barSize()"));
    lua_getglobal(L, "value");
    EXPECT_FLOAT_EQ(static_cast<float>(lua_tonumber(L, -1)), 0.4f);
    lua_getglobal(L, "size");
    EXPECT_FLOAT_EQ(static_cast<float>(lua_tonumber(L, -1)), 1.0f);
    // Both globals are still on the stack: each was read at -1 without being popped.
    lua_pop(L, 2);
    // The holder owns the VM, so vm and L must not be used after this call.
    Game::LuaVmHolder::Reset();
}
