// Drag and drop through the engine's real input step: scripted touches reach the event camera,
// which sends the drag messages to the item; restrictions, holding, drops on empty space, on a
// container and on a container's child, the disabled look while dragged, clones, and a second
// touch that cannot take the item.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/InputScript.h"
#include "Runtime/Input/ScreenManager.h"
#include "Runtime/Input/TouchInput.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/ScriptingBindings/Physics/PhysicsBindings.h"
#include "Runtime/Scene/DelayedCallManager.h"
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/Scene/TimeManager.h"
#include "game/ui-glue/interaction/InteractionClasses.h"
#include "game/ui-glue/interaction/UIButtonColor.h"
#include "game/ui-glue/interaction/UIDragAndDropItem.h"
#include "game/ui-toolkit/UIRealTimeClock.h"
#include "game/ui-widgets/events/UICamera.h"
#include "game/ui-widgets/panels/UIPanel.h"
#include "game/ui-widgets/root/UIWidgetTools.h"
#include "game/ui-widgets/widgets/UITexture.h"
#include "platform/tressel/Registration.h"
#include "platform/uikit/MovraView.h"
#include "scripting-api/MovraEngine/Rendering/Camera.h"
#include "tests/game/ui-widgets/WidgetsTestSupport.h"

namespace DragAndDropTests
{
using MovraEngine::GameObject;
using MovraEngine::Vector2;
using MovraEngine::Vector3;
using XUI::UICamera;
using XUI::UIDragAndDropItem;

// The screen, window, view, camera and the At() conversion all use this one size. If one of them
// differed, scripted touches would land beside the widgets they aim at.
constexpr float kDragScreenWidth = 1136.0f;
constexpr float kDragScreenHeight = 640.0f;
// UICamera::platformCode takes the address of a function, so the fixed value is wrapped in one.
int32_t DragDevicePlatform() { return 8; }

// Replaces the screen, window, view, input manager and clock with its own, then builds a small
// stage. Load, Run and Play feed it a touch script, and Frame performs one whole engine step, so
// the tests check where the item ends rather than separate calls.
class DragAndDropTest : public WidgetTest
{
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        RegisterPhysicsBindings();
        XUI::RegisterGlueInteractionClasses();
        // The previous screen and window are kept so that TearDown can put them back.
        m_PreviousScreen = GetScreenManagerPtr();
        SetScreenManager(&m_Screen);
        m_Screen.SetScreenSize(kDragScreenWidth, kDragScreenHeight);
        m_PreviousWindow = GetRenderManager().GetWindowRect();
        GetRenderManager().SetWindowRect(Rectf(0.0f, 0.0f, kDragScreenWidth, kDragScreenHeight));
        m_Time = static_cast<TimeManager*>(GetManagerFromTable(kTimeManager));
        m_Input = static_cast<InputManager*>(ProduceObject(InputManager::kClassId, 0, 40, kCreateObjectDefault));
        m_Input->SetDefaultValues();
        // Puts the new manager where table lookups of kInputManager find it; TearDown takes it out
        // again.
        SetManagerInTable(kInputManager, m_Input);
        InitializeTouchInput();
        m_View = std::make_unique<MovraView>(CGRectMake(0, 0, kDragScreenWidth, kDragScreenHeight));
        SetMainMovraView(m_View.get());
        UICamera::ResetState();
        UICamera::platformCode = &DragDevicePlatform;
        // Called for its side effect: it makes sure the clock instance exists, since the time is
        // written to that instance two lines later.
        XUI::UIRealTimeClock::get_time();
        // The real-time clock is driven by hand from here on, so hold times depend on frames and
        // not on how fast the test runs.
        m_Clock = 100.0f;
        XUI::UIRealTimeClock::instance->time = m_Clock;
        m_Script = std::make_unique<InputScript>();
        m_Frame = 0;
        // Last, because the event camera and panel start against the screen, input and clock set
        // up above.
        MakeStage();
    }
    // The base class goes first, while the screen, view and input manager from SetUp are still in
    // place. The globals are then detached one by one.
    void TearDown() override
    {
        WidgetTest::TearDown();
        UICamera::ResetState();
        UICamera::platformCode = &DragDevicePlatform;
        // The global view pointer is cleared before the view is deleted, so it does not dangle.
        SetMainMovraView(nullptr);
        m_View.reset();
        ResetTouches();
        // Removed from the table before it is destroyed, so no lookup can return a dead manager.
        SetManagerInTable(kInputManager, nullptr);
        DestroyObjectNoChecks(m_Input);
        // m_Screen is a member of the fixture and dies with it; the global must point elsewhere by
        // then.
        SetScreenManager(m_PreviousScreen);
        GetRenderManager().SetWindowRect(m_PreviousWindow);
        // This value and the drag root below are static and would carry this test's frame and
        // objects into the next one.
        XUI::UIPanel::mUpdateFrame = -1;
        XUI::UIDragAndDropRoot::root = nullptr;
    }
    // Makes an 80 by 60 widget with a collider, which is what a touch hits. The position is local
    // to the parent, and a higher depth puts the widget on top.
    GameObject* Widget(const char* name, GameObject* parent, Vector2 at, int depth)
    {
        GameObject* object = WidgetTests::MakeObject(name, parent);
        object->get_transform()->set_localPosition(Vector3(at.x, at.y, 0.0f));
        auto* widget = object->AddComponent<XUI::UITexture>();
        widget->set_width(80);
        widget->set_height(60);
        widget->set_depth(depth);
        XUI::UIWidgetTools::AddWidgetCollider(object);
        return object;
    }
    // An event camera over the screen, a list holding the item at (-200, 0), a bag at (200, 0)
    // with a slot on top of it, and a far widget at (0, 200) that is no container.
    void MakeStage()
    {
        GameObject* cameraObject = WidgetTests::MakeObject("EventCamera");
        cameraObject->get_transform()->set_position(Vector3(0.0f, 0.0f, -100.0f));
        auto* camera = cameraObject->AddComponent<MovraEngine::Camera>();
        camera->set_orthographic(true);
        // Half the screen height makes one world unit equal one pixel: 640 units over 640 pixels.
        // At() relies on this.
        camera->set_orthographicSize(kDragScreenHeight / 2.0f);
        camera->set_nearClipPlane(0.3f);
        // The camera stands 100 units in front of the widgets at z 0, well inside the range from
        // 0.3 to 1000.
        camera->set_farClipPlane(1000.0f);
        events = cameraObject->AddComponent<UICamera>();
        events->Start();
        root = WidgetTests::MakeObject("Root");
        GameObject* panel = WidgetTests::MakeObject("Panel", root);
        panel->AddComponent<XUI::UIPanel>();
        list = WidgetTests::MakeObject("List", panel);
        GameObject* itemObject = Widget("Item", list, Vector2(-200, 0), 5);
        // The button is on the object before the item starts, so the item can switch it off while
        // dragged.
        button = itemObject->AddComponent<XUI::UIButton>();
        item = itemObject->AddComponent<UIDragAndDropItem>();
        bag = Widget("Bag", panel, Vector2(200, 0), 1);
        bag->AddComponent<XUI::UIDragAndDropContainer>();
        // Local (0, 20) under the bag is world (200, 20), the release point of the slot row in the
        // drop test.
        Widget("Slot", bag, Vector2(0, 20), 2);
        Widget("Far", panel, Vector2(0, 200), 1);
        XUI::UIWidgetTools::RunTreeMessages(root);
        item->Start();
    }
    // Turns a world point into the script's screen text, with x from the left edge and y from the
    // top, so y is flipped. The item's centre (-200, 0) becomes "368 320", and (200, 20) becomes
    // "768 300".
    static std::string At(Vector2 world)
    {
        std::ostringstream text;
        text << world.x + kDragScreenWidth / 2.0f << " " << kDragScreenHeight / 2.0f - world.y;
        return text.str();
    }
    // A new script from frame 1; Run steps it.
    void Load(const std::string& lines)
    {
        m_Script = std::make_unique<InputScript>();
        // Script frames count from 1 again, but m_Clock runs on, so time never jumps back between
        // two scripts in one test.
        m_Frame = 0;
        std::string error;
        // ASSERT_TRUE needs a function that returns void, so a parse error is reported here and
        // not returned.
        ASSERT_TRUE(m_Script->Parse(lines, error)) << error;
    }
    // Continues from the current frame. Run(3) followed by Run(5) plays frames 1 to 3 and then 4
    // to 8, which lets a test look at a drag halfway.
    void Run(unsigned frames)
    {
        for (unsigned i = 0; i < frames; ++i)
            Frame();
    }
    void Play(const std::string& lines, unsigned frames)
    {
        Load(lines);
        Run(frames);
    }
    // One engine step in fixed order: clock, scripted touches, input, time, event cameras, delayed
    // calls, late update. The touches must be in place before the cameras update, or a message
    // would arrive a frame late.
    void Frame()
    {
        ++m_Frame;
        // Sixty steps make one second of clock time, which the press-and-hold test counts on.
        m_Clock += 1.0f / 60.0f;
        XUI::UIRealTimeClock::instance->time = m_Clock;
        m_Script->ApplyFrame(m_Frame);
        UpdateTouchFrame();
        m_Input->ProcessInput();
        if (m_Time != nullptr)
            m_Time->Update();
        for (int32_t i = 0; i < UICamera::cameras->count; ++i)
            UICamera::cameras->items->Items()[i]->Update();
        if (DelayedCallManager* calls = GetDelayedCallManagerPtr())
            calls->Update(kRunDynamicFrameRate);
        events->LateUpdate();
        // Closes the input frame after the cameras have read it.
        m_Input->EndFrame();
    }
    // A touch from the item's centre to the point over `frames` moves, then released there.
    static std::string DragTo(Vector2 to, int startFrame = 1, int moves = 4)
    {
        // DragTo((200, 0)) begins on frame 1 at x -200, moves to -100, 0, 100 and 200 on frames 2
        // to 5, and ends on frame 6.
        std::string lines = std::to_string(startFrame) + " touch began 0 " + At(Vector2(-200, 0)) + "\n";
        for (int k = 1; k <= moves; ++k)
        {
            // The line starts at the stage's item position, so x is interpolated from -200 while
            // y, starting at 0, is simply scaled. moves must be at least 1 to reach the target.
            const Vector2 at(-200.0f + (to.x + 200.0f) * static_cast<float>(k) / static_cast<float>(moves),
                             to.y * static_cast<float>(k) / static_cast<float>(moves));
            lines += std::to_string(startFrame + k) + " touch moved 0 " + At(at) + "\n";
        }
        return lines + std::to_string(startFrame + moves + 1) + " touch ended 0 " + At(to) + "\n";
    }
    // Reads the name through the parent, so the item must have one.
    std::string ParentOfItem() { return tressel::StringToUtf8(item->get_transform()->get_parent()->get_gameObject()->get_name()); }

    ScreenManager m_Screen;
    ScreenManager* m_PreviousScreen = nullptr;
    Rectf m_PreviousWindow;
    TimeManager* m_Time = nullptr;
    InputManager* m_Input = nullptr;
    std::unique_ptr<MovraView> m_View;
    std::unique_ptr<InputScript> m_Script;
    // The last script frame played; Frame raises it before applying the script, so the first frame
    // is 1.
    unsigned m_Frame = 0;
    float m_Clock = 0.0f;
    UICamera* events = nullptr;
    GameObject* root = nullptr;
    GameObject* list = nullptr;
    GameObject* bag = nullptr;
    XUI::UIButton* button = nullptr;
    UIDragAndDropItem* item = nullptr;
};

struct DropCase
{
    const char* name;
    int32_t restriction;
    // Release point in world units; DragTo converts it to screen text.
    Vector2 to;
    const char* parent; // where the item ends
    bool moved;         // whether it ever left its place
};

// The rows share one stage, so each puts the item back before it drags. A refused drag and a drop
// that finds no container both end under List; the moved flag tells them apart.
TEST_F(DragAndDropTest, DropsGoToTheNearestContainerOrBackAndRestrictionsRefuse)
{
    const DropCase cases[] = {
        {"onto the bag", UIDragAndDropItem::None, Vector2(200, 0), "Bag", true},
        {"onto the bag's slot", UIDragAndDropItem::None, Vector2(200, 20), "Bag", true},
        {"onto empty space", UIDragAndDropItem::None, Vector2(0, -250), "List", true},
        {"onto a widget that is no container", UIDragAndDropItem::None, Vector2(0, 200), "List", true},
        {"horizontal item, mostly vertical drag", UIDragAndDropItem::Horizontal, Vector2(-180, 200), "List", false},
        {"vertical item, mostly horizontal drag", UIDragAndDropItem::Vertical, Vector2(200, 0), "List", false},
        {"vertical item, vertical drag", UIDragAndDropItem::Vertical, Vector2(-200, 200), "List", true},
    };
    for (const DropCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // An earlier row may have left the item in the bag. The parent is set before the position
        // because the position is local to it.
        item->get_transform()->set_parent(list->get_transform());
        item->get_transform()->set_localPosition(Vector3(-200, 0, 0));
        item->restriction = c.restriction;
        // The touch ends on frame 6, which leaves four frames for the drop to settle.
        Play(DragTo(c.to), 10);
        EXPECT_EQ(ParentOfItem(), c.parent);
        EXPECT_EQ(item->touchID, UIDragAndDropItem::kNotDragged);
        EXPECT_TRUE(button->get_isEnabled());
        const Vector3 at = item->get_transform()->get_position();
        // An accepted drag leaves the item away from its start even when it returns to List. The
        // vertical row keeps x at -200, so y has to be compared as well.
        EXPECT_EQ(at.x != -200.0f || at.y != 0.0f, c.moved) << at.x << "," << at.y;
    }
}

// The two drags differ in how long the touch rests before its first move, 0.5 s against 1.1 s, so
// the delay must lie between them.
TEST_F(DragAndDropTest, PressAndHoldStartsOnlyAfterTheDelay)
{
    item->restriction = UIDragAndDropItem::PressAndHold;
    // Held 30 frames (0.5 s) before moving: refused.
    std::string early = "1 touch began 0 " + At(Vector2(-200, 0)) + "\n";
    // The first move is on frame 31, 30 steps after the touch began: 30 / 60 = 0.5 s.
    early += "31 touch moved 0 " + At(Vector2(0, 0)) + "\n32 touch moved 0 " + At(Vector2(200, 0)) +
             "\n33 touch ended 0 " + At(Vector2(200, 0)) + "\n";
    Play(early, 35);
    EXPECT_EQ(ParentOfItem(), "List");
    // Held 66 frames (1.1 s): dragged into the bag.
    std::string late = "1 touch began 0 " + At(Vector2(-200, 0)) + "\n";
    // From frame 1 to frame 67 is 66 steps, 1.1 s. The refused drag left the item in place, so the
    // same start point still hits it.
    late += "67 touch moved 0 " + At(Vector2(0, 0)) + "\n68 touch moved 0 " + At(Vector2(200, 0)) +
            "\n69 touch ended 0 " + At(Vector2(200, 0)) + "\n";
    Play(late, 71);
    EXPECT_EQ(ParentOfItem(), "Bag");
}

// Stops in the middle of a drag and calls the item's drag methods under another touch id, then
// lets the first touch finish.
TEST_F(DragAndDropTest, DraggedButtonLooksDisabledAndASecondTouchCannotTakeIt)
{
    Load("1 touch began 0 " + At(Vector2(-200, 0)) + "\n2 touch moved 0 " + At(Vector2(-100, 0)) +
         "\n6 touch ended 0 " + At(Vector2(-100, 0)) + "\n");
    // Frame 3 lies after the move on frame 2 and before the release on frame 6, so the item is in
    // hand.
    Run(3);
    ASSERT_NE(item->touchID, UIDragAndDropItem::kNotDragged);
    EXPECT_FALSE(button->get_isEnabled());
    EXPECT_EQ(button->get_state(), XUI::UIButtonColor::Disabled);
    // Another touch's drag messages are ignored.
    const int32_t first = item->touchID;
    const Vector3 before = item->get_transform()->get_localPosition();
    // The item compares the current pointer id with the touch that holds it, so a different id is
    // enough to play a second touch.
    UICamera::pointerId = first + 1;
    item->OnDragStart();
    item->OnDrag(Vector2(50, 50));
    // This is the call that would drop the item if the id were not checked.
    item->OnDragEnd();
    EXPECT_EQ(item->touchID, first);
    EXPECT_EQ(item->get_transform()->get_localPosition().x, before.x);
    // Restored so that the rest of the script runs with the touch that owns the item.
    UICamera::pointerId = first;
    // Plays frames 4 to 8, which include the release on frame 6.
    Run(5);
    EXPECT_TRUE(button->get_isEnabled());
    EXPECT_EQ(button->get_state(), XUI::UIButtonColor::Normal);
}

// The clone is made beside the item in the same list, so the number of children shows when it
// appears and when it is gone.
TEST_F(DragAndDropTest, CloneIsDraggedAndDestroyedWhileTheItemStays)
{
    item->cloneOnDrag = true;
    Load("1 touch began 0 " + At(Vector2(-200, 0)) + "\n2 touch moved 0 " + At(Vector2(-100, 0)) +
         "\n3 touch moved 0 " + At(Vector2(0, 0)) + "\n6 touch ended 0 " + At(Vector2(0, 0)) + "\n");
    // Both moves have been played and the release on frame 6 has not, so the clone is alive and
    // has left the start.
    Run(4);
    EXPECT_EQ(list->get_transform()->get_childCount(), 2);
    // Index 1 is the clone; the item was there first and keeps index 0.
    XUI::UIDragAndDropItem* clone = list->get_transform()->GetChild(1)->GetComponent<UIDragAndDropItem>();
    ASSERT_TRUE(MovraEngine::Object::op_Implicit(clone));
    EXPECT_GT(clone->get_transform()->get_localPosition().x, -200.0f);
    EXPECT_EQ(item->get_transform()->get_localPosition().x, -200.0f);
    // Frames 5 to 8 contain the release and leave two frames after it.
    Run(4);
    EXPECT_FALSE(MovraEngine::Object::op_Implicit(clone)); // destroyed at the release
    EXPECT_EQ(list->get_transform()->get_childCount(), 1);
    EXPECT_EQ(ParentOfItem(), "List");
    EXPECT_EQ(item->get_transform()->get_localPosition().x, -200.0f);
}

// The second root takes over when it is enabled. Disabling the first must not clear the pointer,
// because it no longer belongs to that one.
TEST_F(DragAndDropTest, RootFollowsTheLastEnabledOne)
{
    GameObject* a = WidgetTests::MakeObject("RootA");
    auto* first = a->AddComponent<XUI::UIDragAndDropRoot>();
    GameObject* b = WidgetTests::MakeObject("RootB");
    b->AddComponent<XUI::UIDragAndDropRoot>();
    EXPECT_EQ(XUI::UIDragAndDropRoot::root, b->get_transform());
    first->set_enabled(false);
    EXPECT_EQ(XUI::UIDragAndDropRoot::root, b->get_transform());
}
} // namespace DragAndDropTests
