/*
 * Sets up a strip of UI widgets once in Start and then reports what the user does with them
 * through the log. Start places each widget from a table, styles the button, the toggles and the
 * slider, and hooks their events to the On... methods, which the event system finds by their
 * registered names. Update polls for two things that it has no event hooked to: value behaviours
 * that appear on the panel or the slider, and changes of the selected object. Widgets are looked
 * up by path from this object's transform, and a missing one is logged or skipped so that the rest
 * still get set up.
 */
#include "data/demo/scripts/DemoEngineSelectables.h"

#include <cstdio>
#include <string>

#include "game/systems/behaviours/ValueBehaviours.h"
#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/Assets/AssetClasses.h"
#include "scripting-api/MovraEngine/Canvas/RectTransform.h"
#include "scripting-api/MovraEngine/Core/PlatformFacades.h"
#include "scripting-api/MovraEngine/Scripting/Behaviour.h"
#include "scripting-api/MovraEngine/Scripting/ScriptingObjects.h"
#include "scripting-api/MovraEngine/Scripting/Transform.h"
#include "scripting-api/MovraEngine/Text/Font.h"
#include "scripting-api/UI/Core/Button.h"
#include "scripting-api/UI/Core/ImageGraphic.h"
#include "scripting-api/UI/Core/Slider.h"
#include "scripting-api/UI/Core/Text.h"
#include "scripting-api/UI/Core/Toggle.h"
#include "scripting-api/UI/EventSystems/EventSystemBase.h"
#include "scripting-api/UI/UILibrary.h"

namespace Demo
{
namespace EngineSelectablesDemo
{
namespace
{
namespace UI = MovraEngine::UI;
using MovraEngine::Vector2;

// Where each widget sits, in canvas pixels from the parent's lower left corner (the canvas is the
// screen, 1136 x 640): a strip 232 x 100 at rows 374 to 474 from the top of the right column.
struct Placement
{
    // Path from the canvas object, with a slash for each level. The buttons, toggles and slider
    // are siblings of the panel, so they use canvas coordinates; only paths with a slash are
    // relative to another widget.
    const char* path;
    float x, y, width, height;
};
// Check marks are centred in their toggles: 4 + 16 + 4 = 24. HandleArea is inset by half of the
// 14-unit handle at both ends of the slider: 7 + 186 + 7 = 200, so a change to the handle's width
// in Start needs a change here too.
constexpr Placement kPlacements[] = {
    {"SelectablesPanel", 900, 166, 232, 100},
    {"PressButton", 908, 226, 92, 32},
    {"PressButton/PressLabel", 0, 0, 92, 32},
    {"SwapButton", 1010, 226, 32, 32},
    {"ToggleA", 1056, 230, 24, 24},
    {"ToggleA/CheckA", 4, 4, 16, 16},
    {"ToggleB", 1092, 230, 24, 24},
    {"ToggleB/CheckB", 4, 4, 16, 16},
    {"VolumeSlider", 916, 180, 200, 20},
    {"VolumeSlider/SliderTrack", 0, 5, 200, 10},
    {"VolumeSlider/FillArea", 0, 5, 200, 10},
    {"VolumeSlider/FillArea/Fill", 0, 0, 0, 0},
    {"VolumeSlider/HandleArea", 7, 0, 186, 20},
};

void LogSelectables(const std::string& text) { MovraEngine::Debug::Log(tressel::NewString(text.c_str())); }

struct DemoEngineSelectables : MovraEngine::MovraBehaviour
{
    int32_t clicks;
    // Compared by address in Update to detect a change; null stands for nothing selected.
    MovraEngine::GameObject* lastSelected;
    // The behaviours whose values were last applied. ApplyScriptValues compares addresses, so a
    // replacement is applied, but later edits to the same instance are not.
    Game::QuadValueBehaviour* appliedQuad;
    Game::ValueBehaviourA* appliedValue;

    MovraEngine::Transform* Child(const char* path) { return get_transform()->Find(tressel::NewString(path)); }

    template <class T>
    T* At(const char* path)
    {
        // A missing child and a child without a T end in the same log line and a null result, so
        // callers test the result and skip that widget.
        MovraEngine::Transform* child = Child(path);
        T* found = child != nullptr ? child->GetComponent<T>() : nullptr;
        if (found == nullptr)
            LogSelectables(std::string("DemoEngineUI: ") + path + " is missing");
        return found;
    }

    void Listen(MovraEngine::Events::EngineEventBase* event, const char* method, int parameters)
    {
        // The lookup goes by name and parameter count, so both must match a Method entry in the
        // class registration below: 0 for OnPress, 1 for the toggle and slider handlers.
        tressel::Method* target = tressel::FindMethod(klass, method, parameters).method;
        event->AddCall(event->CreateCall(this, target));
    }

    void Start()
    {
        clicks = 0;
        lastSelected = nullptr;
        for (const Placement& p : kPlacements)
        {
            MovraEngine::Transform* child = Child(p.path);
            auto* rect = child != nullptr ? MovraEngine::AsInstance<MovraEngine::RectTransform>(child) : nullptr;
            if (rect == nullptr)
            {
                LogSelectables(std::string("DemoEngineUI: ") + p.path + " is missing");
                continue;
            }
            // With anchors and pivot all at (0, 0), the position is the offset between the lower
            // left corners of parent and widget. PressButton at (908, 226) with size 92 x 32 thus
            // covers x 908 to 1000 and y 226 to 258.
            rect->set_anchorMin(Vector2(0, 0));
            rect->set_anchorMax(Vector2(0, 0));
            rect->set_pivot(Vector2(0, 0));
            rect->set_anchoredPosition(Vector2(p.x, p.y));
            rect->set_sizeDelta(Vector2(p.width, p.height));
        }
        if (UI::Text* label = At<UI::Text>("PressButton/PressLabel"))
        {
            label->set_font(MovraEngine::AsInstance<MovraEngine::Font>(MovraEngine::Resources::GetBuiltinResource(
                MovraEngine::TypeOfClass<MovraEngine::Font>(), tressel::NewString("BuiltinFont.ttf"))));
            label->set_fontSize(16);
            label->set_alignment(MovraEngine::TextAnchor::MiddleCenter);
            label->set_text(tressel::NewString("Press"));
        }
        if (UI::Button* press = At<UI::Button>("PressButton"))
        {
            // A visible pressed look: dark blue, fading in a tenth of a second.
            UI::ColorBlock colors = press->get_colors();
            colors.pressedColor = MovraEngine::Color(0.35f, 0.45f, 0.9f, 1.0f);
            colors.highlightedColor = MovraEngine::Color(0.9f, 0.95f, 1.0f, 1.0f);
            // The edits above were made to a local block, and the button gets them only through
            // this call.
            press->set_colors(colors);
            Listen(press->onClick, "OnPress", 0);
            // Keys and controllers start from the button.
            if (UI::EventSystem* system = UI::EventSystem::get_current())
                system->set_firstSelectedGameObject(press->get_gameObject());
        }
        if (UI::Button* swap = At<UI::Button>("SwapButton"))
        {
            swap->set_transition(UI::Transition::Sprites);
            UI::SpriteState sprites = swap->get_spriteState();
            // Disabled, it shows the tile sprite the toggles' backgrounds use.
            if (UI::ImageGraphic* tile = At<UI::ImageGraphic>("ToggleA"))
                sprites.disabledSprite = tile->get_sprite();
            // The sprite state is written back before the button is made non-interactable, so the
            // disabled sprite is already in place when the state changes.
            swap->set_spriteState(sprites);
            swap->set_interactable(false);
        }
        UI::ToggleGroup* group = GetComponent<UI::ToggleGroup>();
        for (const char* path : {"ToggleA", "ToggleB"})
            if (UI::Toggle* toggle = At<UI::Toggle>(path))
            {
                // Index 6 is the letter after "Toggle", so 'A' or 'B' picks the check mark, the
                // starting state and the handler. Other names in this loop would need the same
                // layout.
                toggle->checkGraphic = At<UI::ImageGraphic>(path[6] == 'A' ? "ToggleA/CheckA" : "ToggleB/CheckB");
                // A starts on and B off, which already suits a group that allows one active
                // toggle. The handler is attached only afterwards, so this starting state is not
                // logged.
                toggle->SetIsOn(path[6] == 'A', false);
                toggle->set_group(group);
                Listen(toggle->stateChanged, path[6] == 'A' ? "OnToggleA" : "OnToggleB", 1);
            }
        if (UI::Slider* slider = At<UI::Slider>("VolumeSlider"))
        {
            MovraEngine::Transform* fill = Child("VolumeSlider/FillArea/Fill");
            MovraEngine::Transform* handle = Child("VolumeSlider/HandleArea/Handle");
            slider->highlightGraphic = At<UI::ImageGraphic>("VolumeSlider/HandleArea/Handle");
            slider->set_fill(fill != nullptr ? MovraEngine::AsInstance<MovraEngine::RectTransform>(fill) : nullptr);
            slider->set_handle(handle != nullptr ? MovraEngine::AsInstance<MovraEngine::RectTransform>(handle) : nullptr);
            if (auto* rect = handle != nullptr ? MovraEngine::AsInstance<MovraEngine::RectTransform>(handle) : nullptr)
                rect->set_sizeDelta(Vector2(14, 0));
            slider->SetValue(0.25f, false);
            Listen(slider->valueChanged, "OnSlider", 1);
        }
    }

    // Logs each change of the event system's selection.
    // What demo/engine_ui_demo.lua attaches: a QuadValueBehaviour on the strip's panel is its
    // tint, a ValueBehaviourA on the slider its value; each applied once, when it appears.
    void ApplyScriptValues()
    {
        MovraEngine::Transform* panel = Child("SelectablesPanel");
        auto* quad = panel != nullptr ? panel->GetComponent<Game::QuadValueBehaviour>() : nullptr;
        // Update comes here every frame, so without the address test the tint would be set again
        // each time.
        if (quad != nullptr && quad != appliedQuad)
        {
            appliedQuad = quad;
            if (UI::ImageGraphic* image = At<UI::ImageGraphic>("SelectablesPanel"))
                image->set_color(MovraEngine::Color(quad->a, quad->b, quad->c, quad->d));
        }
        MovraEngine::Transform* sliderObject = Child("VolumeSlider");
        auto* value = sliderObject != nullptr ? sliderObject->GetComponent<Game::ValueBehaviourA>() : nullptr;
        if (value != nullptr && value != appliedValue)
        {
            appliedValue = value;
            if (UI::Slider* slider = At<UI::Slider>("VolumeSlider"))
                slider->SetValue(value->value, false);
        }
    }

    void Update()
    {
        // Runs before the early return below; after it, new behaviours would be noticed only on
        // frames where the selection changes.
        ApplyScriptValues();
        UI::EventSystem* system = UI::EventSystem::get_current();
        MovraEngine::GameObject* selected = system != nullptr ? system->get_currentSelectedGameObject() : nullptr;
        if (selected == lastSelected)
            return;
        // Stored even when null, so selecting the button, then nothing, then the button again logs
        // it twice.
        lastSelected = selected;
        if (selected != nullptr)
            LogSelectables("DemoEngineUI: selected " + tressel::StringToUtf8(selected->get_name()));
    }

    // The count is raised before it is printed, so the first click after Start logs (1).
    void OnPress() { LogSelectables("DemoEngineUI: button clicked (" + std::to_string(++clicks) + ")"); }
    void OnToggleA(bool on) { LogSelectables(std::string("DemoEngineUI: toggle A ") + (on ? "true" : "false")); }
    void OnToggleB(bool on) { LogSelectables(std::string("DemoEngineUI: toggle B ") + (on ? "true" : "false")); }
    void OnSlider(float value)
    {
        char text[64];
        // Two decimals, so 0.256 is logged as 0.26 and neighbouring values can give identical
        // lines.
        std::snprintf(text, sizeof text, "DemoEngineUI: slider %.2f", static_cast<double>(value));
        LogSelectables(text);
    }
};

tressel::ClassDef<DemoEngineSelectables, MovraEngine::MovraBehaviour> s_DemoEngineSelectables(
    "Game.dll", "Demo", "DemoEngineSelectables", [](tressel::ClassBuilder<DemoEngineSelectables>& c) {
        c.Field("clicks", &DemoEngineSelectables::clicks, tressel::kFieldPrivate | tressel::kFieldNotSerialized);
        c.Field("lastSelected", &DemoEngineSelectables::lastSelected, tressel::kFieldPrivate | tressel::kFieldNotSerialized);
        c.Field("appliedQuad", &DemoEngineSelectables::appliedQuad, tressel::kFieldPrivate | tressel::kFieldNotSerialized);
        c.Field("appliedValue", &DemoEngineSelectables::appliedValue, tressel::kFieldPrivate | tressel::kFieldNotSerialized);
        // These strings are the names Listen searches for, so renaming a handler means changing
        // both places.
        c.Method<&DemoEngineSelectables::Start>("Start");
        c.Method<&DemoEngineSelectables::Update>("Update");
        c.Method<&DemoEngineSelectables::OnPress>("OnPress");
        c.Method<&DemoEngineSelectables::OnToggleA>("OnToggleA");
        c.Method<&DemoEngineSelectables::OnToggleB>("OnToggleB");
        c.Method<&DemoEngineSelectables::OnSlider>("OnSlider");
    });
} // namespace
} // namespace EngineSelectablesDemo
} // namespace Demo

// A call to this function makes the linker take in this object file even from a static library,
// and with it the static class definition above, which nothing else refers to by name.
void RegisterDemoEngineSelectables() { MovraEngine::UI::RegisterMovraEngineUI(); }
