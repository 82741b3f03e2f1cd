// LineRenderer bodies reached by name, as managed code reaches them (the run time and the
// managed classes are started by the renderer binding tests' environment in this program).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Meshes/LineRenderer.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Scene/AddComponent.h"
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/Scripting/InternalCallRegistry.h"
#include "Runtime/Scripting/ScriptApi.h"
#include "Runtime/Scripting/ScriptingWrapper.h"
#include "base/Logging.h"

namespace
{
#define LINE_RENDERER_CALL(name) "MovraEngine.LineRenderer::" name

// Builds the function pointer type from the deduced argument types, and no prototype converts
// them, so they must match the body exactly: 5 goes as an int, &point as a const Vector3f*, and
// 0.2f needs its suffix to go as a float.
template <class R, class... A>
R CallLine(const char* name, A... arguments)
{
    EXPECT_TRUE(InternalCallHasBody(name)) << name;
    return tressel::InternalCaller<R (*)(A...)>::Resolve(name)(arguments...);
}

// Answers "Class: message" for a managed exception and an empty string when nothing was raised. It
// takes a plain function pointer, so lambdas passed to it can't capture; the object arrives as
// their argument.
std::string LineRaised(void (*call)(ScriptingObjectPtr), ScriptingObjectPtr self)
{
    try
    {
        call(self);
    }
    catch (const tressel::ManagedException& exception)
    {
        tressel::Exception* object = exception.GetObject();
        return std::string(tressel::ClassName(object->klass)) + ": " +
               (object->message ? ScriptApi::StringToUtf8(object->message) : std::string());
    }
    return std::string();
}

class LineRendererBindingsTest : public ::testing::Test
{
protected:
    // IDs that no longer resolve are skipped, which covers a test that destroys its own line. Only
    // the game object is recorded, as its components go with it.
    void TearDown() override
    {
        for (int32_t id : m_Made)
            if (Object* object = FindObjectByInstanceId(id))
                DestroyObjectImmediately(object);
    }
    LineRenderer* NewLine()
    {
        GameObject* holder = CreateGameObject("Line", "Transform", "LineRenderer", nullptr);
        m_Made.push_back(holder->GetInstanceID());
        return dynamic_cast<LineRenderer*>(holder->FindComponentExact(LineRenderer::kClassId));
    }
    std::vector<int32_t> m_Made;
};
} // namespace

TEST_F(LineRendererBindingsTest, TheBodiesDriveTheNativeLine)
{
    LineRenderer* line = NewLine();
    ASSERT_NE(line, nullptr);
    ScriptingObjectPtr self = GetScriptingWrapper(line);
    // The count comes first: five points make 4 the last valid index for the position set next.
    CallLine<void>(LINE_RENDERER_CALL("INTERNAL_CALL_SetVertexCount"), self, 5);
    const Vector3f point(1, 2, 3);
    CallLine<void>(LINE_RENDERER_CALL("INTERNAL_CALL_SetPosition"), self, 4, &point);
    CallLine<void>(LINE_RENDERER_CALL("INTERNAL_CALL_SetWidth"), self, 0.2f, 0.05f);
    const ColorRGBAf red(1, 0, 0, 1), blue(0, 0, 1, 1);
    CallLine<void>(LINE_RENDERER_CALL("INTERNAL_CALL_SetColors"), self, &red, &blue);
    CallLine<void>(LINE_RENDERER_CALL("set_useWorldSpace"), self, false);
    ASSERT_EQ(line->GetPositions().size(), 5u);
    EXPECT_EQ(line->GetPositions()[4], point);
    EXPECT_EQ(line->GetParameters().startWidth, 0.2f);
    EXPECT_EQ(line->GetParameters().endWidth, 0.05f);
    // Colors go in as floats and are kept as bytes, so blue (0, 0, 1, 1) is stored as (0, 0, 255,
    // 255).
    EXPECT_EQ(line->GetParameters().m_EndColor, ColorRGBA32(0, 0, 255, 255));
    EXPECT_FALSE(CallLine<bool>(LINE_RENDERER_CALL("get_useWorldSpace"), self));
    EXPECT_TRUE(line->GetVisible());
}

TEST_F(LineRendererBindingsTest, ANullOrDeadLineRaisesAnEmptyNullReference)
{
    LineRenderer* line = NewLine();
    // The wrapper must be fetched while the line is alive. Destroying the game object then leaves
    // a managed object with no native line behind it, which has to raise just as null does.
    ScriptingObjectPtr dead = GetScriptingWrapper(line);
    DestroyObjectImmediately(line->GetGameObject());
    for (ScriptingObjectPtr self : {static_cast<ScriptingObjectPtr>(nullptr), dead})
    {
        EXPECT_EQ(LineRaised([](ScriptingObjectPtr s) { CallLine<void>(LINE_RENDERER_CALL("INTERNAL_CALL_SetVertexCount"), s, 2); },
                             self),
                  "NullReferenceException: ");
        EXPECT_EQ(LineRaised([](ScriptingObjectPtr s) { CallLine<bool>(LINE_RENDERER_CALL("get_useWorldSpace"), s); }, self),
                  "NullReferenceException: ");
    }
}
