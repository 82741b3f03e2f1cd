#include "data/demo/scripts/DemoEngineGraphics.h"

#include <string>

#include "platform/tressel/ListOps.h"
#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/Canvas/RectTransform.h"
#include "scripting-api/MovraEngine/Core/PlatformFacades.h"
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

// Where each graphic sits, in canvas pixels from the parent's lower left corner (the canvas is
// the screen, 1136 x 640): a column 232 wide at the right edge, above the corner viewport.
struct Placement
{
    const char* path;
    float x, y, width, height;
};
constexpr Placement kPlacements[] = {
    {"Panel", 900, 168, 232, 387},   {"Strip", 912, 515, 208, 28},       {"Ring", 912, 435, 68, 68},
    {"Logo", 992, 435, 128, 68},     {"Mask", 912, 318, 100, 104},       {"Mask/Picture", -24, -20, 148, 144},
    {"Mask/InnerMask", 50, 12, 70, 50}, {"Mask/InnerMask/InnerPicture", -10, -10, 90, 70},
    {"Shadowed", 1026, 372, 44, 44}, {"Outlined", 1078, 372, 44, 44},    {"Icon", 966, 196, 100, 100},
};
// The icon's centre and a transparent corner of it, in screen pixels from the lower left.
constexpr Vector2 kIconCentre{1016, 246};
constexpr Vector2 kIconCorner{972, 202};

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
            rect->set_anchorMin(Vector2(0, 0));
            rect->set_anchorMax(Vector2(0, 0));
            rect->set_pivot(Vector2(0, 0));
            rect->set_anchoredPosition(Vector2(p.x, p.y));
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
        Tap(kIconCentre);
        Tap(kIconCorner);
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
