#include "data/demo/scripts/DemoPrimitives.h"

#include <string>

#include "Runtime/Core/FormatString.h"
#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/Scripting/ScriptingObjects.h"

namespace Demo
{
namespace
{
constexpr const char* kPrimitivesImage = "Game.dll";

void LogPrimitives(const std::string& text) { MovraEngine::Debug::Log(tressel::NewString(text.c_str())); }

struct DemoPrimitives : MovraEngine::MovraBehaviour
{
    void Start()
    {
        MovraEngine::GameObject* cube = MovraEngine::GameObject::CreatePrimitive(MovraEngine::PrimitiveType::Cube);
        if (MovraEngine::Object::op_Implicit(cube))
            LogPrimitives(FormatString("DemoPrimitives created %s: renderer %s, collider %s",
                                       tressel::StringToUtf8(cube->get_name()).c_str(),
                                       MovraEngine::Object::op_Implicit(cube->get_renderer()) ? "yes" : "no",
                                       MovraEngine::Object::op_Implicit(cube->get_collider()) ? "yes" : "no"));
        else
            LogPrimitives("DemoPrimitives could not create a cube");
        auto* light = static_cast<MovraEngine::Light*>(get_gameObject()->get_light());
        if (!MovraEngine::Object::op_Implicit(light))
        {
            LogPrimitives("DemoPrimitives found no light");
            return;
        }
        light->set_color(MovraEngine::Color(1.0f, 0.5f, 0.25f, 1.0f));
        const MovraEngine::Color color = light->get_color();
        LogPrimitives(FormatString("DemoPrimitives light colour (%.2f, %.2f, %.2f, %.2f)", static_cast<double>(color.r),
                                   static_cast<double>(color.g), static_cast<double>(color.b),
                                   static_cast<double>(color.a)));
    }
};

tressel::ClassDef<DemoPrimitives, MovraEngine::MovraBehaviour> s_DemoPrimitives(
    kPrimitivesImage, "Demo", "DemoPrimitives",
    [](tressel::ClassBuilder<DemoPrimitives>& c) { c.Method<&DemoPrimitives::Start>("Start"); });
} // namespace
} // namespace Demo

void RegisterDemoPrimitives() {}
