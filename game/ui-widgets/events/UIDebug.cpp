/*
 * Collects text lines in one static list and draws them from the OnGUI of a single component that
 * is created on demand. Log joins its values into a line and hands it to LogLine, which stores it
 * and makes sure the component exists. Switching ray debugging on creates the component as well,
 * since the hover path is drawn by the same OnGUI. The list, the flag and the component are
 * static, so all callers share them.
 */
#include "game/ui-widgets/events/UIDebug.h"

#include <string>

#include "game/ui-toolkit/ToolkitImage.h"
#include "game/ui-toolkit/XUITools.h"
#include "game/ui-widgets/events/UICamera.h"
#include "platform/tressel/Exception.h"
#include "platform/tressel/Registration.h"
#include "platform/tressel/Text.h"
#include "scripting-api/MovraEngine/Core/Application.h"
#include "scripting-api/MovraEngine/Core/PlatformFacades.h"
#include "scripting-api/MovraEngine/IMGUI/GUILayoutItems.h"
#include "scripting-api/MovraEngine/Maths/Color.h"
#include "scripting-api/MovraEngine/Scripting/ScriptingObjects.h"

namespace XUI
{
namespace
{
tressel::ClassDef<UIDebug, MovraEngine::MovraBehaviour> s_UIDebug(
    kToolkitImage, kToolkitNamespace, "UIDebug",
    [](tressel::ClassBuilder<UIDebug>& c)
    {
        GrowList<tressel::String*>::ListClass();
        c.StaticField("mRayDebug", &UIDebug::rayDebug, tressel::kFieldPrivate);
        c.StaticField("mLines", &UIDebug::lines, tressel::kFieldPrivate);
        c.StaticField("mInstance", &UIDebug::instance, tressel::kFieldPrivate);
        c.Method<&UIDebug::get_RayDebug>("get_RayDebug");
        c.Method<&UIDebug::set_RayDebug>("set_RayDebug");
        c.Method<&UIDebug::CreateInstance>("CreateInstance");
        c.Method<&UIDebug::Log>("Log");
        c.Method<&UIDebug::LogLine>("LogLine");
        c.Method<&UIDebug::DrawBounds>("DrawBounds");
        c.Method<&UIDebug::OnGUI>("OnGUI", MovraEngine::kPrivateMethod);
    });

// The path without its quotation marks.
std::string UnquotedPath(std::string text)
{
    std::string out;
    for (char ch : text)
        if (ch != '"')
            out += ch;
    return out;
}
} // namespace

bool UIDebug::rayDebug = false;
GrowList<tressel::String*>* UIDebug::lines = nullptr;
UIDebug* UIDebug::instance = nullptr;

GrowList<tressel::String*>* UIDebug::Lines()
{
    // Created on first use, since OnGUI may run before anything has been logged, for instance when
    // only ray debugging is on.
    if (lines == nullptr)
        lines = GrowList<tressel::String*>::New();
    return lines;
}

void UIDebug::set_RayDebug(bool value)
{
    // Outside play mode the call is ignored completely, so the flag cannot be switched off there
    // either.
    if (!MovraEngine::Application::get_isPlaying())
        return;
    rayDebug = value;
    // Switching off leaves the component in place; OnGUI reads the flag itself and still has
    // logged lines to draw.
    if (value)
        CreateInstance();
}

void UIDebug::CreateInstance()
{
    // Tests the engine object rather than the bare pointer, so a component that has been destroyed
    // is replaced by a new one.
    if (MovraEngine::Object::op_Implicit(instance))
        return;
    MovraEngine::GameObject* holder = MovraEngine::GameObject::New(kObjectName);
    instance = holder->AddComponent<UIDebug>();
    // Keeps the holder across scene loads; otherwise the lines would vanish until the next call
    // that creates it.
    MovraEngine::Object::DontDestroyOnLoad(holder);
}

void UIDebug::Log(tressel::ArrayOf<tressel::Object*>* values)
{
    std::string line;
    // A null array counts as empty and logs an empty line.
    const uint32_t count = values != nullptr ? values->length : 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        tressel::Object* value = values->Items()[i];
        // Raised before LogLine is reached, so a null among the values logs nothing, not even the
        // part already joined.
        if (value == nullptr)
            tressel::RaiseNullReferenceEmpty();
        if (i > 0)
            line += kSeparator;
        line += tressel::FormatValue(value, "");
    }
    LogLine(tressel::NewString(line.c_str()));
}

void UIDebug::LogLine(tressel::String* text)
{
    if (!MovraEngine::Application::get_isPlaying())
    {
        MovraEngine::Debug::Log(text);
        return;
    }
    GrowList<tressel::String*>* all = Lines();
    // Makes room before adding: with 21 lines stored the oldest goes and the count returns to 21,
    // while with 20 nothing is removed.
    if (all->count > kMaxLines - 1)
        all->RemoveAt(0);
    all->Add(text);
    CreateInstance();
}

void UIDebug::DrawBounds(MovraEngine::Bounds bounds)
{
    using MovraEngine::Vector3;
    // Only the depth comes from the centre; the corners come from min and max. The lines are the
    // bottom, left, right and top edges, in that order.
    const Vector3 centre = bounds.get_center();
    const Vector3 lo = bounds.get_min();
    const Vector3 hi = bounds.get_max();
    const MovraEngine::Color red = MovraEngine::Color::get_red();
    MovraEngine::Debug::DrawLine(Vector3(lo.x, lo.y, centre.z), Vector3(hi.x, lo.y, centre.z), red);
    MovraEngine::Debug::DrawLine(Vector3(lo.x, lo.y, centre.z), Vector3(lo.x, hi.y, centre.z), red);
    MovraEngine::Debug::DrawLine(Vector3(hi.x, lo.y, centre.z), Vector3(hi.x, hi.y, centre.z), red);
    MovraEngine::Debug::DrawLine(Vector3(lo.x, hi.y, centre.z), Vector3(hi.x, hi.y, centre.z), red);
}

void UIDebug::OnGUI()
{
    GrowList<tressel::String*>* all = Lines();
    // The hover path shows only while the list is empty. LogLine removes a line only just before
    // adding another, so the first logged line hides the path from then on.
    if (all->count == 0)
    {
        if (rayDebug && MovraEngine::Object::op_Implicit(UICamera::hoverTarget) &&
            MovraEngine::Application::get_isPlaying())
        {
            const std::string text = kHoverPrefix + UnquotedPath(XUITools::HierarchyPath(UICamera::hoverTarget));
            MovraEngine::GUILayout::Label(tressel::NewString(text.c_str()), nullptr);
        }
        return;
    }
    for (int32_t i = 0; i < all->count; ++i)
        MovraEngine::GUILayout::Label(all->items->Items()[i], nullptr);
}

// Naming the registration object here ties it to a function other code can call, which brings this
// object file, and so its static registration, into a static link.
void detail::LinkUIDebug() { (void)s_UIDebug; }
} // namespace XUI
