#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <map>
#include <set>
#include <string>

#include "Runtime/Scripting/InternalCallRegistry.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "tests/Runtime/Scripting/ScriptingTestSupport.h"

using namespace ScriptingTests;

namespace
{
class InternalCallRegistryTest : public ScriptingTest
{
};

std::string ClassPath(const std::string& name)
{
    return name.substr(std::strlen("MovraEngine."), name.find("::") - std::strlen("MovraEngine."));
}

std::string Lower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}
} // namespace

TEST_F(InternalCallRegistryTest, TableHoldsEveryNameOnceWholeClassesInCaseInsensitiveOrder)
{
    ASSERT_EQ(GetInternalCallCount(), 1213u);
    std::set<std::string> seen;
    std::set<std::string> finishedClasses;
    std::string previousClass;
    for (size_t i = 0; i < GetInternalCallCount(); ++i)
    {
        std::string name = GetInternalCallName(i);
        ASSERT_EQ(name.rfind("MovraEngine.", 0), 0u) << name;
        ASSERT_NE(name.find("::"), std::string::npos) << name;
        EXPECT_EQ(name.find('('), std::string::npos) << name;
        EXPECT_TRUE(seen.insert(name).second) << "registered twice: " << name;
        std::string klass = ClassPath(name);
        if (klass != previousClass)
        {
            EXPECT_TRUE(finishedClasses.insert(klass).second) << "class split: " << klass;
            if (!previousClass.empty())
            {
                EXPECT_LT(Lower(previousClass), Lower(klass));
            }
            previousClass = klass;
        }
    }
    EXPECT_EQ(finishedClasses.size(), 99u);
    EXPECT_EQ(ClassPath(GetInternalCallName(0)), "Animation");
    EXPECT_EQ(ClassPath(GetInternalCallName(GetInternalCallCount() - 1)), "WWW");
    EXPECT_EQ(GetInternalCallName(GetInternalCallCount()), nullptr);
    // Families spot-checked by their counts.
    std::map<std::string, int> perClass;
    for (const std::string& name : seen)
        ++perClass[ClassPath(name)];
    EXPECT_EQ(perClass["Camera"], 78);
    EXPECT_EQ(perClass["GameObject"], 40);
    EXPECT_EQ(perClass["SocialPlatforms.GameCenter.GameCenterPlatform"], 18);
    EXPECT_EQ(perClass["TerrainData"], 1);
    EXPECT_TRUE(seen.count("MovraEngine.GameObject::SampleAnimation"));
    EXPECT_TRUE(seen.count("MovraEngine.MovraBehaviour::.ctor"));
}

TEST_F(InternalCallRegistryTest, LookupByFullNameAndByTheParameterListFallback)
{
    const void* body = ScriptApi::LookupInternalCall("MovraEngine.Transform::get_childCount");
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(ScriptApi::LookupInternalCall("MovraEngine.Transform::get_childCount()"), body);
    EXPECT_EQ(ScriptApi::LookupInternalCall("MovraEngine.Transform::get_childCount(int(x))"), body);
    EXPECT_NE(ScriptApi::LookupInternalCall("MovraEngine.Camera::Render()"), nullptr);
    EXPECT_NE(ScriptApi::LookupInternalCall(
                  "MovraEngine.SocialPlatforms.GameCenter.GameCenterPlatform::Internal_Authenticate()"),
              nullptr);

    EXPECT_EQ(ScriptApi::LookupInternalCall("MovraEngine.Transform::get_nothing()"), nullptr);
    EXPECT_EQ(ScriptApi::LookupInternalCall("MovraEngine.Transform::get_nothing"), nullptr);
    EXPECT_EQ(ScriptApi::LookupInternalCall("MovraEngine.Nowhere::Nothing"), nullptr);
    EXPECT_EQ(ScriptApi::LookupInternalCall(nullptr), nullptr);
}

TEST_F(InternalCallRegistryTest, SuppliedBodiesAreRegisteredAndStrayOnesReported)
{
    EXPECT_TRUE(InternalCallHasBody("MovraEngine.Transform::get_childCount"));
    EXPECT_FALSE(InternalCallHasBody("MovraEngine.Camera::Render"));
    EXPECT_FALSE(InternalCallHasBody("MovraEngine.Nowhere::Nothing"));
    EXPECT_EQ(tressel::InternalCaller<int32_t (*)()>::Resolve("MovraEngine.Transform::get_childCount()")(), 7);
    EXPECT_NE(StartupOutput().find("Internal call body 'MovraEngine.Nowhere::Nothing' does not match any registered "
                                   "internal call"),
              std::string::npos);
}

TEST_F(InternalCallRegistryTest, CallingANameWithoutBodyRaisesAManagedExceptionNamingIt)
{
    ScriptingInvocation invocation(ScriptApi::FindClass("ScriptingTests.dll", "Tests", "Scripted"), "CallInternal");
    invocation.AddString("MovraEngine.Camera::Render()");
    EXPECT_EQ(invocation.Invoke(), nullptr);
    ASSERT_NE(invocation.exception, nullptr);
    EXPECT_EQ(ExceptionClassName(invocation.exception), "System.MissingMethodException");
    EXPECT_EQ(ExceptionMessage(invocation.exception),
              "The internal call MovraEngine.Camera::Render has no native body registered");
    EXPECT_TRUE(ConsoleContains("MovraEngine.Camera::Render has no native body"));

    // Every stub names its own call.
    const char* last = GetInternalCallName(GetInternalCallCount() - 1);
    ScriptingInvocation lastCall(ScriptApi::FindClass("ScriptingTests.dll", "Tests", "Scripted"), "CallInternal");
    lastCall.AddString(last);
    lastCall.logException = false;
    lastCall.Invoke();
    EXPECT_NE(ExceptionMessage(lastCall.exception).find(last), std::string::npos);
}
