// The engine, the managed run time and the engine image for the managed-interface
// tests: game objects made through the managed constructor, script components of test
// classes, console capture, and internal-call bodies that tests install by name.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/tressel/CoreLibrary.h"
#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/Scripting/EngineHelpers.h"
#include "scripting-api/MovraEngine/Scripting/ScriptingObjects.h"

namespace EngineApiTests
{
constexpr const char* kGameImage = "GameTests.dll";

// Bodies a test executable installs in place of (or beside) the registered ones; they
// must be installed before the first call resolves the name, so the environment takes
// them before the run time starts.
struct InstalledBody
{
    const char* name;
    tressel::InternalCall body;
};
void InstallBodiesBeforeStart(const std::vector<InstalledBody>& bodies);

// Native class registrations of further engine areas (canvases, say), run with the
// environment's own before the class system starts; call during static start-up.
void AddClassRegistrationsBeforeStart(void (*registrations)());

// The script class's instance on a new script component of the game object.
tressel::Object* AddScript(MovraEngine::GameObject* gameObject, tressel::Class* scriptClass);
template <class T>
T* AddScript(MovraEngine::GameObject* gameObject)
{
    return static_cast<T*>(AddScript(gameObject, tressel::ClassOf<T>()));
}

// The message of the obsolete mark on the member (null: the class itself), read through the
// attribute's managed getter; "<none>" when it carries none.
inline std::string ObsoleteText(tressel::Class* owner, const char* member)
{
    tressel::ObsoleteAttribute* mark = MovraEngine::GetObsoleteAttribute(owner, member);
    if (mark == nullptr)
        return "<none>";
    tressel::Object* message = tressel::Call(tressel::FindMethod(mark->klass, "get_Message", 0).method, mark);
    return message ? tressel::StringToUtf8(static_cast<tressel::String*>(message)) : "";
}

// The managed exception a call raised: "<class name>: <message>", or "" when none.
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
        return std::string(tressel::ClassName(object->klass)) + ": " + tressel::StringToUtf8(object->message);
    }
    return std::string();
}

tressel::String* Text(const char* utf8);
std::string Utf8(tressel::String* text);

// Runs the coroutine and delayed-call passes of one frame.
void RunDelayedCalls();
} // namespace EngineApiTests

class EngineApiTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // A game object made through the managed constructor; destroyed after the test.
    MovraEngine::GameObject* Make(const char* name);
    // Destroys the native half now (the handle stays).
    static void DestroyNow(MovraEngine::Object* object);

    std::vector<std::string> Console() const;
    bool ConsoleContains(const std::string& part) const;
    void ClearConsole();

private:
    std::vector<int32_t> m_Made;
};
