/*
 * Drives the scroll corner: a grid dragged by its items, a gliding list, a volume slider, a load
 * bar and a chat that receives short reports. Start wires the callbacks, and Update counts frames
 * and uses that count to time the grid's alignment and the list's glide. A press on an item turns
 * logging on; Update then writes the grid's motion for each frame and turns logging off once the
 * grid is released and still. The volume callbacks work in the same way, with a flag set on change
 * and cleared on release.
 */
#include "data/demo/scripts/DemoUIScroll.h"

#include <cmath>
#include <string>

#include "base/FormatString.h"
#include "game/ui-widgets/events/UIEventListener.h"
#include "game/ui-widgets/interaction/UIGrid.h"
#include "game/ui-widgets/interaction/UIProgressBar.h"
#include "game/ui-widgets/interaction/UIScrollView.h"
#include "game/ui-widgets/interaction/UIWrapContent.h"
#include "game/ui-widgets/root/UIWidgetTools.h"
#include "game/ui-widgets/springs/Springs.h"
#include "game/ui-widgets/widgets/UIWidget.h"
#include "platform/tressel/Class.h"
#include "platform/tressel/Registration.h"
#include "platform/tressel/Text.h"
#include "scripting-api/MovraEngine/Core/PlatformFacades.h"
#include "scripting-api/MovraEngine/Scripting/ScriptingObjects.h"
#include "scripting-api/MovraEngine/Scripting/Transform.h"

namespace Demo
{
namespace
{
using MovraEngine::Vector2;
using MovraEngine::Vector3;

// How far the endless list glides, in items, and when it starts.
constexpr int32_t kListGlideItems = 7;
constexpr int32_t kListGlideFrame = 45;

void LogScroll(const std::string& text) { MovraEngine::Debug::Log(tressel::NewString(text.c_str())); }
bool Live(MovraEngine::Object* object) { return MovraEngine::Object::op_Implicit(object); }

struct DemoUIScroll : MovraEngine::MovraBehaviour
{
    XUI::UIScrollView* grid;
    XUI::UIScrollView* list;
    // Optional, unlike the other views: Start does not insist on it, and Update logs 0 for the bar
    // when it is absent.
    XUI::UIProgressBar* gridBar;
    XUI::UISlider* volume;
    XUI::UITextList* chat;
    // Number of Update calls so far. It is still 0 during Start and before the first Update, which
    // ListItem relies on.
    int32_t frame;
    // The grid's height at the end of the previous Update, against which motion is measured.
    float lastY;
    // The grid's height when aligned to the top; logged offsets and the row number count from
    // here.
    float startY;
    // True from a press on an item until Update finds the grid at rest, so it stays on through the
    // glide after the release.
    bool logging;
    // True when the volume has changed since the last report in the chat.
    bool volumeDragged;

    // Gives null when the path leads nowhere; when the object exists, the result is whatever
    // GetComponent finds, so callers test it with Live.
    template <class T> T* Find(const char* path)
    {
        MovraEngine::Transform* found = get_transform()->get_parent()->Find(tressel::NewString(path));
        return Live(found) ? found->get_gameObject()->GetComponent<T>() : nullptr;
    }
    // Binds a registered method to this component; the name and the argument count select it, and
    // Handler has to match its parameters.
    template <class Handler> Handler* Callback(const char* method, int arguments)
    {
        const tressel::MethodHandle found = tressel::FindMethod(tressel::ClassOf<DemoUIScroll>(), method, arguments);
        return static_cast<Handler*>(tressel::CreateDelegate(tressel::ClassOf<Handler>(), this, found.method));
    }

    void Start()
    {
        grid = Find<XUI::UIScrollView>("HUDScroll/HUDScrollGrid");
        list = Find<XUI::UIScrollView>("HUDScroll/HUDScrollList");
        gridBar = Find<XUI::UIProgressBar>("HUDScroll/HUDGridBar");
        volume = Find<XUI::UISlider>("HUDScroll/HUDVolume");
        chat = Find<XUI::UITextList>("HUDScroll/HUDChat");
        auto* load = Find<XUI::UIProgressBar>("HUDScroll/HUDLoadBar");
        auto* items = Find<XUI::UIWrapContent>("HUDScroll/HUDScrollList/ListItems");
        if (!Live(grid) || !Live(list) || !Live(volume) || !Live(chat) || !Live(load) || !Live(items))
        {
            LogScroll("DemoUI: scroll corner incomplete, nothing wired");
            return;
        }
        // The items are plain widgets: colliders, and listeners that hand the touch to the view.
        MovraEngine::Transform* cells = grid->get_transform()->Find(tressel::NewString("Grid"));
        // Without a Grid child the count is 0: the loop is skipped, the remaining wiring still
        // happens, and the final log line reports 0 items.
        const int32_t count = Live(cells) ? cells->get_childCount() : 0;
        for (int32_t i = 0; i < count; ++i)
        {
            MovraEngine::GameObject* item = cells->GetChild(i)->get_gameObject();
            XUI::UIWidgetTools::AddWidgetCollider(item);
            XUI::UIEventListener* listener = XUI::UIEventListener::Get(item);
            listener->onPress = Callback<XUI::UIEventListener::BoolHandler>("ItemPressed", 2);
            listener->onDrag = Callback<XUI::UIEventListener::Vector2Handler>("ItemDragged", 2);
        }
        XUI::UIWidgetTools::AddWidgetCollider(volume->get_gameObject());
        // The chat label relays its link when clicked.
        if (MovraEngine::Transform* label = chat->get_transform()->Find(tressel::NewString("HUDChatLabel")); Live(label))
            XUI::UIWidgetTools::AddWidgetCollider(label->get_gameObject());
        volume->get_gameObject()->AddComponent<XUI::UISoundVolume>();
        // Joins the slider's list of change callbacks, whereas onDragFinished below is a single
        // delegate and is assigned.
        XUI::EventDelegate::Add(volume->onChange, XUI::EventDelegate::MakeHandler(
                                                      this, tressel::FindMethod(tressel::ClassOf<DemoUIScroll>(),
                                                                                "VolumeChanged", 0).method));
        volume->onDragFinished = Callback<XUI::UIProgressBar::DragFinished>("VolumeReleased", 0);
        load->AnimateValue(true, 0.0f, 1.0f, 2.0f);
        // Three arguments: the item object, its slot, and the entry it now stands for.
        items->onInitializeItem = Callback<XUI::UIWrapContent::OnInitializeItem>("ListItem", 3);
        for (const char* line : {"Welcome to the scroll corner.", "Drag the grid of items up.",
                                 "Slide the volume to the right.", "The list keeps the newest lines."})
            chat->Add(tressel::NewString(line));
        // A first reading only. Aligning the grid in Update can move it, so both values are taken
        // again there.
        lastY = grid->get_transform()->get_localPosition().y;
        startY = lastY;
        LogScroll(FormatString("DemoUI: scroll corner wired, %d items, volume %.2f", count,
                               static_cast<double>(volume->get_value())));
    }

    void ItemPressed(MovraEngine::GameObject*, bool pressed)
    {
        // The view gets the press first, so the enabled state in the log line is the one after it
        // has reacted.
        grid->Press(pressed);
        LogScroll(FormatString("DemoUI: grid %s at frame %d%s", pressed ? "pressed" : "released", frame,
                               grid->get_enabled() ? "" : " (view disabled)"));
        // A release does not clear the flag, because the grid may go on gliding; Update clears it
        // at rest.
        if (pressed)
            logging = true;
    }
    void ItemDragged(MovraEngine::GameObject*, Vector2) { grid->Drag(); }

    void VolumeChanged()
    {
        // Can run many times in one drag. It only sets the flag, so the chat gets one line per
        // release instead of one per step.
        volumeDragged = true;
        LogScroll(FormatString("DemoUI: volume %.2f at frame %d", static_cast<double>(volume->get_value()), frame));
    }
    void VolumeReleased()
    {
        // A release that follows no change has nothing new to report.
        if (!volumeDragged)
            return;
        volumeDragged = false;
        // Rounds to the nearest percent: a value of 0.376 becomes 38, where a plain cast would cut
        // it to 37.
        const int percent = static_cast<int>(std::lround(volume->get_value() * 100.0f));
        chat->Add(tressel::NewString(FormatString("Volume set to %d%%.", percent).c_str()));
    }
    void ListItem(MovraEngine::GameObject* item, int32_t wrapIndex, int32_t realIndex)
    {
        // The first pass only shows the items where they start.
        if (frame == 0)
            return;
        LogScroll(FormatString("DemoUI: list item %s (slot %d) shows entry %d at frame %d",
                               tressel::StringToUtf8(item->get_name()).c_str(), wrapIndex, realIndex, frame));
    }

    void Update()
    {
        // Counted before any test, so the first Update sees frame 1 and frame 0 belongs to the
        // time before it.
        ++frame;
        if (!Live(grid))
            return;
        // The widgets know where they are once the panels have run: then the grid's content is
        // aligned to the top of its view and the bar measured.
        if (frame == 2)
        {
            grid->ResetPosition();
            grid->UpdateScrollbars(true);
            // Read after ResetPosition, since the aligned position is the zero for offsets.
            // Setting lastY to the same value keeps the jump of the alignment from counting as
            // motion in this frame.
            startY = grid->get_transform()->get_localPosition().y;
            lastY = startY;
        }
        if (frame == kListGlideFrame)
        {
            Vector3 target = list->get_transform()->get_localPosition();
            // Seven items at 32 units each move the target 224 units to the left of the list's
            // present position, so a list at x = 0 glides to -224.
            target.x -= static_cast<float>(kListGlideItems * 32);
            XUI::SpringPanel::StartOn(list->get_gameObject(), target, 4.0f);
        }
        // The grid's motion: every frame it is held or moves, until it rests again.
        const float y = grid->get_transform()->get_localPosition().y;
        const Vector3 momentum = grid->get_currentMomentum();
        // The small threshold lets the last tiny changes of a settling glide count as rest; an
        // exact comparison could keep the log running longer.
        const bool moving = std::fabs(y - lastY) > 0.0005f;
        // A held grid is logged even when it does not move, so resting a finger on it does not end
        // the report.
        if (logging && (grid->mPressed || moving))
            LogScroll(FormatString("DemoUI: scroll frame %d content %.2f momentum %.3f bar %.3f", frame,
                                   static_cast<double>(y - startY), static_cast<double>(momentum.y),
                                   static_cast<double>(Live(gridBar) ? gridBar->get_value() : 0.0f)));
        else if (logging && !grid->mPressed)
        {
            // Reached when the grid is neither held nor moving. Clearing the flag first makes the
            // rest line and the chat line appear once per press, even after a tap that moved
            // nothing.
            logging = false;
            LogScroll(FormatString("DemoUI: scroll rests at %.2f at frame %d", static_cast<double>(y - startY), frame));
            // Rows are taken as 27 units high and numbered from 1. An offset of 81 gives 3 + 1,
            // row 4; an offset of 40 is 1.48 rows, rounds to 1 and reports row 2.
            chat->Add(tressel::NewString(FormatString("The grid rests at row %d.",
                                                      static_cast<int>(std::lround((y - startY) / 27.0f)) + 1)
                                             .c_str()));
        }
        // Updated on every frame that gets this far, logging or not, so that the first frame after
        // a press is compared with the frame just before it.
        lastY = y;
    }
};

// Start looks up its callbacks by these names, so an entry renamed or removed here has to be
// changed there as well.
tressel::ClassDef<DemoUIScroll, MovraEngine::MovraBehaviour> s_DemoUIScroll(
    "Game.dll", "Demo", "DemoUIScroll",
    [](tressel::ClassBuilder<DemoUIScroll>& c)
    {
        c.Field("frame", &DemoUIScroll::frame, tressel::kFieldPrivate);
        c.Method<&DemoUIScroll::Start>("Start");
        c.Method<&DemoUIScroll::Update>("Update");
        c.Method<&DemoUIScroll::ItemPressed>("ItemPressed");
        c.Method<&DemoUIScroll::ItemDragged>("ItemDragged");
        c.Method<&DemoUIScroll::VolumeChanged>("VolumeChanged");
        c.Method<&DemoUIScroll::VolumeReleased>("VolumeReleased");
        c.Method<&DemoUIScroll::ListItem>("ListItem");
    });
} // namespace
} // namespace Demo

void RegisterDemoUIScroll() { (void)Demo::s_DemoUIScroll; }
