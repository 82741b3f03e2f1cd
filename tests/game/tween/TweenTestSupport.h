// The engine, the managed run time and an OpenGL ES 3.0 device on Mesa for the tween
// engine's tests: managed game objects with lights, GUI textures, renderers and their
// materials; recording bodies for the gizmo lines and colour, and a frame time and screen
// size that tests set.
#pragma once
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "game/tween/ObjectTween.h"
#include "platform/tressel/CoreLibrary.h"
#include "scripting-api/MovraEngine/Maths/Color.h"
#include "scripting-api/MovraEngine/Maths/Vector.h"
#include "scripting-api/MovraEngine/Scripting/GameObject.h"

namespace TweenTests
{
struct GizmoLine
{
    MovraEngine::Vector3 from;
    MovraEngine::Vector3 to;
};

struct Recorded
{
    std::vector<GizmoLine> lines;
    std::vector<MovraEngine::Color> gizmoColours;
    float deltaTime = 0.02f;
    int32_t screenWidth = 40;
    int32_t screenHeight = 30;
};
Recorded& Record();

// "<class full name>: <message>" of the managed exception the call raised, or "".
template <class F>
std::string Raised(F call)
{
    try
    {
        call();
    }
    catch (const tressel::ManagedException& exception)
    {
        tressel::Exception* object = exception.GetObject();
        return tressel::ClassFullName(object->klass) + ": " + tressel::StringToUtf8(object->message);
    }
    return std::string();
}

// Only the class of the raised exception, or "" when none.
template <class F>
std::string RaisedClass(F call)
{
    const std::string text = Raised(call);
    return text.substr(0, text.find(':'));
}

Game::Vector3Array* Points(std::initializer_list<MovraEngine::Vector3> points);
tressel::ArrayOf<tressel::Object*>* Items(std::initializer_list<tressel::Object*> items);
tressel::Object* Box(float value);
tressel::Object* Box(int32_t value);
tressel::Object* Box(double value);
tressel::Object* Box(bool value);
tressel::Object* Box(MovraEngine::Vector3 value);
tressel::Object* Box(MovraEngine::Color value);
tressel::String* Text(const char* utf8);
float FloatIn(tressel::Hashtable* table, const char* key);
} // namespace TweenTests

class TweenTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // A game object made through the managed constructor; destroyed after the test.
    MovraEngine::GameObject* Make(const char* name);
    // A game object with a native component of the class, such as "Light" or "GUITexture".
    MovraEngine::GameObject* MakeWith(const char* name, const char* component);
    // A child of the parent with that component (none for nullptr).
    MovraEngine::GameObject* MakeChild(MovraEngine::GameObject* parent, const char* name, const char* component);
    // A cube with a mesh renderer whose material uses the demo's unlit colour shader.
    MovraEngine::GameObject* MakeRendered(const char* name);
    static void DestroyNow(MovraEngine::Object* object);

    std::vector<std::string> Console() const;
    int CountConsole(const std::string& part) const;
    void ClearConsole();

private:
    std::vector<int32_t> m_Made;
};
