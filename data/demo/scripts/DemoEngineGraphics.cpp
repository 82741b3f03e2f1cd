#include "data/demo/scripts/DemoEngineGraphics.h"

#include <cstring>
#include <string>

#include "platform/tressel/ListOps.h"
#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/Canvas/RectTransform.h"
#include "scripting-api/MovraEngine/Core/PlatformFacades.h"
#include "scripting-api/MovraEngine/Rendering/GraphicsSettings.h"
#include "scripting-api/MovraEngine/Scripting/Behaviour.h"
#include "scripting-api/MovraEngine/Scripting/ScriptingObjects.h"
#include "scripting-api/MovraEngine/Scripting/Transform.h"
#include "scripting-api/UI/Core/GraphicRaycaster.h"
#include "scripting-api/UI/Core/ImageGraphic.h"
#include "scripting-api/UI/EventSystems/EventData.h"
#include "scripting-api/UI/EventSystems/EventDispatch.h"
#include "scripting-api/UI/UILibrary.h"

namespace Demo
{
namespace EngineGraphicsDemo
{
namespace
{
namespace UI = MovraEngine::UI;
using MovraEngine::Vector2;

constexpr int32_t kTapFrame = 20;
constexpr int32_t kSweepFrames = 90;

// Where each graphic sits, in canvas pixels from the parent's lower left corner as the default
// 1136 x 640 screen has them: a panel 232 x 145 at the top of the right column (rows 85 to 230
// from the top), above the layout panel. The canvas is the screen: the panel keeps its place
// from the screen's upper right corner on other sizes, its parts from the panel's lower left.
struct Placement
{
    const char* path;
    float x, y, width, height;
};
constexpr Placement kPlacements[] = {
    {"Panel", 900, 410, 232, 145},   {"Strip", 910, 531, 212, 16},       {"Ring", 910, 475, 50, 50},
    {"Logo", 966, 475, 96, 50},      {"Mask", 910, 418, 50, 52},         {"Mask/Picture", -12, -10, 74, 72},
    {"Mask/InnerMask", 25, 6, 35, 25}, {"Mask/InnerMask/InnerPicture", -5, -5, 45, 35},
    {"Shadowed", 1068, 499, 24, 24}, {"Outlined", 1097, 499, 24, 24},    {"Icon", 1066, 416, 56, 56},
};
// The icon's centre and a transparent corner of it, in screen pixels from the lower left.
constexpr Vector2 kIconCentre{1094, 444};
constexpr Vector2 kIconCorner{1069, 419};
constexpr float kDefaultWidth = 1136;
constexpr float kDefaultHeight = 640;

void LogEngineGraphics(const std::string& text) { MovraEngine::Debug::Log(tressel::NewString(text.c_str())); }

struct DemoEngineGraphics : MovraEngine::MovraBehaviour
{
    MovraEngine::Transform* Child(const char* path) { return get_transform()->Find(tressel::NewString(path)); }

    void Start()
    {
        for (const Placement& p : kPlacements)
        {
            MovraEngine::Transform* child = Child(p.path);
            auto* rect = child != nullptr ? MovraEngine::AsInstance<MovraEngine::RectTransform>(child) : nullptr;
            if (rect == nullptr)
            {
                LogEngineGraphics(std::string("DemoEngineUI: ") + p.path + " is missing");
                continue;
            }
            // The canvas's own children hang from its upper right corner.
            const bool top = std::strchr(p.path, '/') == nullptr;
            const Vector2 corner = top ? Vector2(1, 1) : Vector2(0, 0);
            rect->set_anchorMin(corner);
            rect->set_anchorMax(corner);
            rect->set_pivot(Vector2(0, 0));
            rect->set_anchoredPosition(top ? Vector2(p.x - kDefaultWidth, p.y - kDefaultHeight) : Vector2(p.x, p.y));
            rect->set_sizeDelta(Vector2(p.width, p.height));
        }
        // Taps count only where the icon is opaque.
        if (UI::ImageGraphic* icon = ImageAt("Icon"))
            icon->set_eventAlphaThreshold(0.5f);
    }

    UI::ImageGraphic* ImageAt(const char* path)
    {
        MovraEngine::Transform* child = Child(path);
        return child != nullptr ? child->GetComponent<UI::ImageGraphic>() : nullptr;
    }

    void Update()
    {
        const int32_t frame = MovraEngine::Time::get_frameCount();
        if (UI::ImageGraphic* ring = ImageAt("Ring"))
            ring->set_fillAmount(static_cast<float>(frame % kSweepFrames) / static_cast<float>(kSweepFrames - 1));
        if (frame != kTapFrame)
            return;
        // The points move with the panel, from the upper right corner.
        const Vector2 shift(static_cast<float>(MovraEngine::Screen::get_width()) - kDefaultWidth,
                            static_cast<float>(MovraEngine::Screen::get_height()) - kDefaultHeight);
        Tap(Vector2(kIconCentre.x + shift.x, kIconCentre.y + shift.y));
        Tap(Vector2(kIconCorner.x + shift.x, kIconCorner.y + shift.y));
    }

    // What a press and release at the point would reach: the topmost graphic hit, and the
    // click handler above it.
    void Tap(Vector2 point)
    {
        auto* raycaster = GetComponent<UI::GraphicRaycaster>();
        if (raycaster == nullptr)
        {
            LogEngineGraphics("DemoEngineUI: the canvas has no graphic raycaster");
            return;
        }
        UI::PointerEventInfo* data = UI::PointerEventInfo::New(nullptr);
        data->set_position(point);
        tressel::List<UI::RaycastEntry>* hits = tressel::NewList<UI::RaycastEntry>();
        raycaster->Raycast(data, hits);
        if (hits->size == 0)
            return;
        MovraEngine::GameObject* top = hits->items->Items()[0].get_gameObject();
        data->set_rawPressTarget(top);
        data->set_clickCount(1);
        UI::EventDispatch::ExecuteHierarchy<UI::PointerClickHandler>(top, data,
                                                                     UI::EventDispatch::get_PointerClickHandler());
    }

    void OnIconClicked(UI::BaseEventInfo*) { LogEngineGraphics("DemoEngineUI: icon clicked"); }
};

tressel::ClassDef<DemoEngineGraphics, MovraEngine::MovraBehaviour> s_DemoEngineGraphics(
    "Game.dll", "Demo", "DemoEngineGraphics", [](tressel::ClassBuilder<DemoEngineGraphics>& c) {
        c.Method<&DemoEngineGraphics::Start>("Start");
        c.Method<&DemoEngineGraphics::Update>("Update");
        c.Method<&DemoEngineGraphics::OnIconClicked>("OnIconClicked");
    });
} // namespace
} // namespace EngineGraphicsDemo
} // namespace Demo

void RegisterDemoEngineGraphics() { MovraEngine::UI::RegisterMovraEngineUI(); }
