#include "data/demo/scripts/DemoEngineUI.h"

#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/Assets/AssetClasses.h"
#include "scripting-api/MovraEngine/Canvas/Canvas.h"
#include "scripting-api/MovraEngine/Canvas/RectTransform.h"
#include "scripting-api/MovraEngine/Core/PlatformFacades.h"
#include "scripting-api/MovraEngine/Text/Font.h"
#include "scripting-api/MovraEngine/Physics/Physics.h"
#include "scripting-api/MovraEngine/Scripting/Behaviour.h"
#include "scripting-api/MovraEngine/Scripting/ScriptingObjects.h"
#include "scripting-api/MovraEngine/Scripting/Transform.h"
#include "scripting-api/UI/Core/InputField.h"
#include "scripting-api/UI/Core/ScrollRect.h"
#include "scripting-api/UI/Core/Scrollbar.h"
#include "scripting-api/UI/Core/Text.h"
#include "scripting-api/UI/EventSystems/EventDispatch.h"
#include "scripting-api/UI/EventSystems/PhysicsRaycasters.h"
#include "scripting-api/UI/UILibrary.h"

namespace Demo
{
namespace EngineUIDemo
{
namespace
{
namespace UI = MovraEngine::UI;
constexpr int32_t kClickFrame = 10;

void LogEngineUI(const std::string& text) { MovraEngine::Debug::Log(tressel::NewString(text.c_str())); }

// The object whose click handler answers for the pressed one: its name, or "nothing".
std::string AnsweringObject(UI::BaseEventInfo* data)
{
    auto* pointer = MovraEngine::AsInstance<UI::PointerEventInfo>(data);
    MovraEngine::GameObject* pressed = pointer != nullptr ? pointer->get_rawPressTarget() : nullptr;
    MovraEngine::GameObject* answering = UI::EventDispatch::GetEventHandler<UI::PointerClickHandler>(pressed);
    return answering != nullptr ? tressel::StringToUtf8(answering->get_name()) : std::string("nothing");
}

struct DemoEngineUI : MovraEngine::MovraBehaviour
{
    void Update()
    {
        if (MovraEngine::Time::get_frameCount() != kClickFrame)
            return;
        MovraEngine::Transform* panel = get_transform()->Find(tressel::NewString("Panel"));
        MovraEngine::Transform* child = panel != nullptr ? panel->Find(tressel::NewString("Child")) : nullptr;
        if (child == nullptr)
        {
            LogEngineUI("DemoEngineUI: EngineUI/Panel/Child is missing");
            return;
        }
        UI::PointerEventInfo* data = UI::PointerEventInfo::New(nullptr);
        data->set_rawPressTarget(child->get_gameObject());
        data->set_clickCount(1);
        MovraEngine::GameObject* answered = UI::EventDispatch::ExecuteHierarchy<UI::PointerClickHandler>(
            child->get_gameObject(), data, UI::EventDispatch::get_PointerClickHandler());
        if (answered == nullptr)
            LogEngineUI("DemoEngineUI: nothing answered the click");
    }

    void OnTriggerClick(UI::BaseEventInfo* data)
    {
        LogEngineUI("DemoEngineUI: trigger click on " + AnsweringObject(data));
    }
    void OnTriggerSelect(UI::BaseEventInfo*) { LogEngineUI("DemoEngineUI: trigger select"); }
};

// Position in whole pixels, so that the log lines repeat exactly.
std::string PixelText(MovraEngine::Vector2 position)
{
    return "(" + std::to_string(static_cast<int>(std::lround(position.x))) + ", " +
           std::to_string(static_cast<int>(std::lround(position.y))) + ")";
}

void LogPointerEvent(const char* object, const char* kind, UI::BaseEventInfo* data)
{
    auto* pointer = MovraEngine::AsInstance<UI::PointerEventInfo>(data);
    std::string text = std::string("DemoEngineUI: ") + object + " " + kind;
    if (pointer != nullptr)
    {
        text += " count ";
        text += std::to_string(pointer->get_clickCount());
        text += " at ";
        text += PixelText(pointer->get_position());
    }
    LogEngineUI(text);
}

// Added to the demo cube (the primitive "Cube" that DemoPrimitives makes at the origin, with
// its box collider): logs the pointer events the physics raycaster brings it.
struct DemoCubeEvents : MovraEngine::MovraBehaviour
{
    void OnPointerEnter(UI::PointerEventInfo* data) { LogPointerEvent("Cube", "enter", data); }
    void OnPointerExit(UI::PointerEventInfo* data) { LogPointerEvent("Cube", "exit", data); }
    void OnPointerDown(UI::PointerEventInfo* data) { LogPointerEvent("Cube", "down", data); }
    void OnPointerUp(UI::PointerEventInfo* data) { LogPointerEvent("Cube", "up", data); }
    void OnPointerClick(UI::PointerEventInfo* data) { LogPointerEvent("Cube", "click", data); }
};

tressel::ClassDef<DemoCubeEvents, MovraEngine::MovraBehaviour> s_DemoCubeEvents(
    "Game.dll", "Demo", "DemoCubeEvents", [](tressel::ClassBuilder<DemoCubeEvents>& c) {
    c.Implements<UI::PointerEnterHandler>();
    c.Implements<UI::PointerExitHandler>();
    c.Implements<UI::PointerDownHandler>();
    c.Implements<UI::PointerUpHandler>();
    c.Implements<UI::PointerClickHandler>();
    c.Method<&DemoCubeEvents::OnPointerEnter>("OnPointerEnter");
    c.Method<&DemoCubeEvents::OnPointerExit>("OnPointerExit");
    c.Method<&DemoCubeEvents::OnPointerDown>("OnPointerDown");
    c.Method<&DemoCubeEvents::OnPointerUp>("OnPointerUp");
    c.Method<&DemoCubeEvents::OnPointerClick>("OnPointerClick");
});

// The event-system part of the demo, on "EngineUIEvents": it puts the two physics raycasters on
// "Main Camera" when the scene starts and the cube's event logger on the demo cube as soon as
// that exists; the drag trigger of "DemoDragCoin" calls back here.
struct DemoEngineUIEvents : MovraEngine::MovraBehaviour
{
    bool cubeReady;

    void Start()
    {
        MovraEngine::GameObject* camera = MovraEngine::GameObject::Find(tressel::NewString("Main Camera"));
        if (camera == nullptr)
        {
            LogEngineUI("DemoEngineUI: Main Camera is missing");
            return;
        }
        if (camera->GetComponent<UI::PhysicsRaycaster>() == nullptr)
        {
            camera->AddComponent<UI::PhysicsRaycaster>();
            camera->AddComponent<UI::Physics2DRaycaster>();
        }
    }
    void Update()
    {
        if (cubeReady)
            return;
        // The demo cube is the root "Cube" with a box collider (the batched cubes have a parent).
        tressel::ArrayOf<MovraEngine::Object*>* colliders =
            MovraEngine::Object::FindObjectsOfType(MovraEngine::TypeOfClass<MovraEngine::BoxCollider>());
        for (uint32_t k = 0; colliders != nullptr && k < colliders->length; ++k)
        {
            auto* collider = MovraEngine::AsInstance<MovraEngine::BoxCollider>(colliders->Items()[k]);
            if (collider == nullptr)
                continue;
            MovraEngine::GameObject* owner = collider->get_gameObject();
            if (tressel::StringToUtf8(owner->get_name()) != "Cube" || owner->get_transform()->get_parent() != nullptr)
                continue;
            owner->AddComponent<DemoCubeEvents>();
            cubeReady = true;
            return;
        }
    }
    void OnCoinBeginDrag(UI::BaseEventInfo* data) { LogPointerEvent("DemoDragCoin", "begin drag", data); }
    void OnCoinDrag(UI::BaseEventInfo* data) { LogPointerEvent("DemoDragCoin", "drag", data); }
    void OnCoinEndDrag(UI::BaseEventInfo* data) { LogPointerEvent("DemoDragCoin", "end drag", data); }
};

tressel::ClassDef<DemoEngineUIEvents, MovraEngine::MovraBehaviour> s_DemoEngineUIEvents(
    "Game.dll", "Demo", "DemoEngineUIEvents", [](tressel::ClassBuilder<DemoEngineUIEvents>& c) {
    c.Field("cubeReady", &DemoEngineUIEvents::cubeReady, tressel::kFieldPrivate | tressel::kFieldNotSerialized);
    c.Method<&DemoEngineUIEvents::Start>("Start");
    c.Method<&DemoEngineUIEvents::Update>("Update");
    c.Method<&DemoEngineUIEvents::OnCoinBeginDrag>("OnCoinBeginDrag");
    c.Method<&DemoEngineUIEvents::OnCoinDrag>("OnCoinDrag");
    c.Method<&DemoEngineUIEvents::OnCoinEndDrag>("OnCoinEndDrag");
});

// The layout panel, on "EngineUILayout" (its canvas with the scaler): places the panel and its
// four top-level parts, gives the texts the built-in font and their strings, and after the first
// layout logs the canvas's scale factor and where the vertical group put its rows.
struct DemoEngineUILayout : MovraEngine::MovraBehaviour
{
    int32_t updates;

    MovraEngine::RectTransform* RectAt(const char* path)
    {
        MovraEngine::Transform* found = get_transform()->Find(tressel::NewString(path));
        auto* rect = found != nullptr ? MovraEngine::AsInstance<MovraEngine::RectTransform>(found) : nullptr;
        if (rect == nullptr)
            LogEngineUI(std::string("DemoEngineUI: ") + path + " is missing");
        return rect;
    }

    // Anchored at the parent's corner (x, y from 0 to 1) with the same pivot, offset in canvas units.
    void Place(const char* path, float cornerX, float cornerY, float x, float y, float width, float height)
    {
        MovraEngine::RectTransform* rect = RectAt(path);
        if (rect == nullptr)
            return;
        rect->set_anchorMin(MovraEngine::Vector2(cornerX, cornerY));
        rect->set_anchorMax(MovraEngine::Vector2(cornerX, cornerY));
        rect->set_pivot(MovraEngine::Vector2(cornerX, cornerY));
        rect->set_anchoredPosition(MovraEngine::Vector2(x, y));
        rect->set_sizeDelta(MovraEngine::Vector2(width, height));
    }

    UI::Text* Label(const char* path, MovraEngine::Font* font, const char* text, int32_t size, MovraEngine::TextAnchor anchor)
    {
        MovraEngine::RectTransform* rect = RectAt(path);
        UI::Text* label = rect != nullptr ? rect->GetComponent<UI::Text>() : nullptr;
        if (label == nullptr)
            return nullptr;
        label->set_font(font);
        label->set_fontSize(size);
        label->set_alignment(anchor);
        label->set_text(tressel::NewString(text));
        return label;
    }

    void Start()
    {
        // The panel: 232 x 136 below the graphics, 4 from the right edge and 232 from the top.
        Place("LayoutPanel", 1, 1, -4, -232, 232, 136);
        Place("LayoutPanel/Title", 0, 1, 8, -6, 216, 26);
        Place("LayoutPanel/Rows", 0, 1, 12, -38, 116, 68);
        Place("LayoutPanel/Grid", 1, 1, -12, -40, 80, 52);
        Place("LayoutPanel/Caption", 1, 0, -12, 8, 10, 10);
        auto* font = MovraEngine::AsInstance<MovraEngine::Font>(MovraEngine::Resources::GetBuiltinResource(
            MovraEngine::TypeOfClass<MovraEngine::Font>(), tressel::NewString("BuiltinFont.ttf")));
        if (font == nullptr)
        {
            LogEngineUI("DemoEngineUI: the built-in font is missing");
            return;
        }
        if (UI::Text* title = Label("LayoutPanel/Title", font, "Engine UI widgets", 40, MovraEngine::TextAnchor::MiddleCenter))
        {
            title->set_resizeTextForBestFit(true);
            title->set_resizeTextMinSize(8);
            title->set_resizeTextMaxSize(40);
        }
        Label("LayoutPanel/Rows/Row1/Label1", font, "Images", 14, MovraEngine::TextAnchor::MiddleLeft);
        Label("LayoutPanel/Rows/Row2/Label2", font, "Fills", 14, MovraEngine::TextAnchor::MiddleLeft);
        Label("LayoutPanel/Rows/Row3/Label3", font, "Tiles", 14, MovraEngine::TextAnchor::MiddleLeft);
        Label("LayoutPanel/Caption", font, "sized to its text", 12, MovraEngine::TextAnchor::LowerRight);
        SetUpNameField(font);
    }

    // Stretched over the parent, inset by `inset` on the left and right.
    void Fill(const char* path, float inset)
    {
        MovraEngine::RectTransform* rect = RectAt(path);
        if (rect == nullptr)
            return;
        rect->set_anchorMin(MovraEngine::Vector2(0, 0));
        rect->set_anchorMax(MovraEngine::Vector2(1, 1));
        rect->set_pivot(MovraEngine::Vector2(0.5f, 0.5f));
        rect->set_anchoredPosition(MovraEngine::Vector2(0, 0));
        rect->set_sizeDelta(MovraEngine::Vector2(-2 * inset, 0));
    }

    // The name field below the rows, left of the caption and inside the panel's light area
    // (clear of its border): 100 x 17 at x 912 to 1012, rows 338 to 355.
    void SetUpNameField(MovraEngine::Font* font)
    {
        Place("NameField", 1, 1, -124, -338, 100, 17);
        Fill("NameField/NamePlaceholder", 5);
        Fill("NameField/NameText", 5);
        UI::Text* hint = Label("NameField/NamePlaceholder", font, "Name", 13, MovraEngine::TextAnchor::MiddleLeft);
        if (hint != nullptr)
            hint->set_fontStyle(MovraEngine::FontStyle::Italic);
        UI::Text* shown = Label("NameField/NameText", font, "", 13, MovraEngine::TextAnchor::MiddleLeft);
        MovraEngine::RectTransform* rect = RectAt("NameField");
        UI::InputField* field = rect != nullptr ? rect->GetComponent<UI::InputField>() : nullptr;
        if (field == nullptr || shown == nullptr)
            return;
        shown->set_supportRichText(false);
        // The label is written by the field: one line, overflowing sideways for its window.
        shown->set_horizontalOverflow(1);
        field->set_textDisplay(shown);
        field->set_placeholder(hint);
        // Enabled again now that it has its label, so it hears the label's changes.
        field->set_enabled(false);
        field->set_enabled(true);
        tressel::Method* submitted = tressel::FindMethod(klass, "OnNameSubmitted", 1).method;
        field->onSubmit->AddCall(field->onSubmit->CreateCall(this, submitted));
    }

    void OnNameSubmitted(tressel::String* text) { LogEngineUI("DemoEngineUI: submit " + tressel::StringToUtf8(text)); }

    static std::string Number(float value)
    {
        char text[32];
        std::snprintf(text, sizeof text, "%.4f", static_cast<double>(value));
        return text;
    }
    static std::string Whole(float value) { return std::to_string(static_cast<int>(std::lround(value))); }

    // The first update after the first layout (the layout runs before the canvases render).
    void Update()
    {
        if (++updates != 2)
            return;
        auto* canvas = GetComponent<MovraEngine::Canvas>();
        if (canvas != nullptr)
            LogEngineUI("DemoEngineUI: layout scale factor " + Number(canvas->get_scaleFactor()));
        for (const char* row : {"LayoutPanel/Rows/Row1", "LayoutPanel/Rows/Row2", "LayoutPanel/Rows/Row3"})
        {
            MovraEngine::RectTransform* rect = RectAt(row);
            if (rect == nullptr)
                continue;
            // In the rows' group, from its upper left corner, y downwards.
            const MovraEngine::Rect r = rect->get_rect();
            const MovraEngine::Vector3 at = rect->get_localPosition();
            auto* parent = MovraEngine::AsInstance<MovraEngine::RectTransform>(rect->get_parent());
            const MovraEngine::Rect p = parent->get_rect();
            const float left = at.x + r.get_x() - p.get_x();
            const float top = p.get_y() + p.get_height() - (at.y + r.get_y() + r.get_height());
            LogEngineUI(std::string("DemoEngineUI: ") + (std::strrchr(row, '/') + 1) + " at " + Whole(left) + ", " +
                        Whole(top) + " size " + Whole(r.get_width()) + " x " + Whole(r.get_height()));
        }
        MovraEngine::RectTransform* caption = RectAt("LayoutPanel/Caption");
        if (caption != nullptr)
            LogEngineUI("DemoEngineUI: caption fitted to " + Whole(caption->get_rect().get_width()) + " x " +
                        Whole(caption->get_rect().get_height()));
    }
};

tressel::ClassDef<DemoEngineUILayout, MovraEngine::MovraBehaviour> s_DemoEngineUILayout(
    "Game.dll", "Demo", "DemoEngineUILayout", [](tressel::ClassBuilder<DemoEngineUILayout>& c) {
    c.Field("updates", &DemoEngineUILayout::updates, tressel::kFieldPrivate | tressel::kFieldNotSerialized);
    c.Method<&DemoEngineUILayout::Start>("Start");
    c.Method<&DemoEngineUILayout::Update>("Update");
    c.Method<&DemoEngineUILayout::OnNameSubmitted>("OnNameSubmitted");
});

// The scroll view, on "EngineUIEntry": places the list view and its bar in the gap of the graphics
// panel's lower row (anchored from the screen's upper right like that panel), fills the 20 rows,
// wires the scroll rect to its content and bar, and logs where the list comes to rest after each
// move, with the furthest it went (past the end while it springs back).
struct EntryPlacement
{
    const char* path;
    float x, y, width, height;
};
// In screen pixels from the lower left of the default 1136 x 640 screen: rows 170 to 218, three
// whole 16-pixel rows, so the list at rest shows no row cut in half.
constexpr EntryPlacement kEntryPlacements[] = {
    {"ListView", 966, 422, 84, 48},
    {"ListBar", 1052, 422, 8, 48},
};

struct DemoEngineUIEntry : MovraEngine::MovraBehaviour
{
    UI::ScrollRect* list;
    float lastY;
    float furthest;
    float nearest;
    bool moving;
    int32_t stillFrames;

    MovraEngine::RectTransform* RectAt(const char* path)
    {
        MovraEngine::Transform* found = get_transform()->Find(tressel::NewString(path));
        auto* rect = found != nullptr ? MovraEngine::AsInstance<MovraEngine::RectTransform>(found) : nullptr;
        if (rect == nullptr)
            LogEngineUI(std::string("DemoEngineUI: ") + path + " is missing");
        return rect;
    }

    void Start()
    {
        list = nullptr;
        moving = false;
        stillFrames = 0;
        for (const EntryPlacement& p : kEntryPlacements)
            if (MovraEngine::RectTransform* rect = RectAt(p.path))
            {
                rect->set_anchorMin(MovraEngine::Vector2(1, 1));
                rect->set_anchorMax(MovraEngine::Vector2(1, 1));
                rect->set_pivot(MovraEngine::Vector2(0, 0));
                rect->set_anchoredPosition(MovraEngine::Vector2(p.x - 1136, p.y - 640));
                rect->set_sizeDelta(MovraEngine::Vector2(p.width, p.height));
            }
        // The content hangs from the viewport's top edge, as wide as it; the fitter sets its height.
        MovraEngine::RectTransform* content = RectAt("ListView/ListContent");
        if (content != nullptr)
        {
            content->set_anchorMin(MovraEngine::Vector2(0, 1));
            content->set_anchorMax(MovraEngine::Vector2(1, 1));
            content->set_pivot(MovraEngine::Vector2(0.5f, 1));
            content->set_anchoredPosition(MovraEngine::Vector2(0, 0));
            content->set_sizeDelta(MovraEngine::Vector2(0, 0));
        }
        // The bar's sliding area fills it; the handle's anchors are the bar's to set.
        if (MovraEngine::RectTransform* area = RectAt("ListBar/ListBarArea"))
        {
            area->set_anchorMin(MovraEngine::Vector2(0, 0));
            area->set_anchorMax(MovraEngine::Vector2(1, 1));
            area->set_sizeDelta(MovraEngine::Vector2(0, 0));
        }
        MovraEngine::RectTransform* handle = RectAt("ListBar/ListBarArea/ListBarHandle");
        if (handle != nullptr)
        {
            handle->set_sizeDelta(MovraEngine::Vector2(0, 0));
            handle->set_anchoredPosition(MovraEngine::Vector2(0, 0));
        }
        auto* font = MovraEngine::AsInstance<MovraEngine::Font>(MovraEngine::Resources::GetBuiltinResource(
            MovraEngine::TypeOfClass<MovraEngine::Font>(), tressel::NewString("BuiltinFont.ttf")));
        for (int row = 1; row <= 20; ++row)
        {
            const std::string path = "ListView/ListContent/ListRow" + std::to_string(row);
            MovraEngine::RectTransform* rect = RectAt(path.c_str());
            UI::Text* label = rect != nullptr ? rect->GetComponent<UI::Text>() : nullptr;
            if (label == nullptr || font == nullptr)
                continue;
            label->set_font(font);
            label->set_fontSize(12);
            label->set_alignment(MovraEngine::TextAnchor::MiddleLeft);
            label->set_text(tressel::NewString(("  Row " + std::to_string(row)).c_str()));
        }
        MovraEngine::RectTransform* view = RectAt("ListView");
        list = view != nullptr ? view->GetComponent<UI::ScrollRect>() : nullptr;
        MovraEngine::RectTransform* barRect = RectAt("ListBar");
        UI::Scrollbar* bar = barRect != nullptr ? barRect->GetComponent<UI::Scrollbar>() : nullptr;
        if (list == nullptr || content == nullptr)
            return;
        if (bar != nullptr)
        {
            bar->set_direction(UI::ScrollbarDirection::BottomToTop);
            bar->set_handle(handle);
            bar->highlightGraphic = handle != nullptr ? handle->GetComponent<UI::Graphic>() : nullptr;
        }
        list->set_content(content);
        list->set_horizontal(false);
        list->set_vertical(true);
        list->set_verticalBar(bar);
        lastY = furthest = nearest = 0;
    }

    static std::string Whole(float value) { return std::to_string(static_cast<int>(std::lround(value))); }

    void Update()
    {
        if (list == nullptr || list->content == nullptr)
            return;
        const float y = list->content->get_anchoredPosition().y;
        if (std::fabs(y - lastY) > 0.01f)
        {
            if (!moving)
                furthest = nearest = lastY;
            moving = true;
            stillFrames = 0;
            furthest = std::fmax(furthest, y);
            nearest = std::fmin(nearest, y);
        }
        else if (moving && ++stillFrames == 2 && !list->dragging)
        {
            moving = false;
            char fraction[32];
            const float shown = list->get_verticalFraction();
            // No "-0.00" for a content resting on its end.
            std::snprintf(fraction, sizeof fraction, "%.2f", std::fabs(shown) < 0.005f ? 0.0 : static_cast<double>(shown));
            LogEngineUI("DemoEngineUI: list settled at " + Whole(y) + " (scroll " + fraction + "), reached " +
                        Whole(nearest) + " to " + Whole(furthest));
        }
        lastY = y;
    }
};

tressel::ClassDef<DemoEngineUIEntry, MovraEngine::MovraBehaviour> s_DemoEngineUIEntry(
    "Game.dll", "Demo", "DemoEngineUIEntry", [](tressel::ClassBuilder<DemoEngineUIEntry>& c) {
    constexpr uint16_t kState = tressel::kFieldPrivate | tressel::kFieldNotSerialized;
    c.Field("list", &DemoEngineUIEntry::list, kState);
    c.Field("lastY", &DemoEngineUIEntry::lastY, kState);
    c.Field("furthest", &DemoEngineUIEntry::furthest, kState);
    c.Field("nearest", &DemoEngineUIEntry::nearest, kState);
    c.Field("moving", &DemoEngineUIEntry::moving, kState);
    c.Field("stillFrames", &DemoEngineUIEntry::stillFrames, kState);
    c.Method<&DemoEngineUIEntry::Start>("Start");
    c.Method<&DemoEngineUIEntry::Update>("Update");
});

tressel::ClassDef<DemoEngineUI, MovraEngine::MovraBehaviour> s_DemoEngineUI(
    "Game.dll", "Demo", "DemoEngineUI", [](tressel::ClassBuilder<DemoEngineUI>& c) {
    c.Method<&DemoEngineUI::Update>("Update");
    c.Method<&DemoEngineUI::OnTriggerClick>("OnTriggerClick");
    c.Method<&DemoEngineUI::OnTriggerSelect>("OnTriggerSelect");
});
} // namespace
} // namespace EngineUIDemo
} // namespace Demo

void RegisterDemoEngineUI() { MovraEngine::UI::RegisterMovraEngineUI(); }
