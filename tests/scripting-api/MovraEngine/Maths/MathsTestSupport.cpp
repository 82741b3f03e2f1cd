/*
 * Brings up the scripting run time for the maths tests and answers for delta time with a value the
 * tests can set. The environment registers classes and internal calls first, then initialises the
 * run time and opens the assembly. The remaining helpers turn managed exceptions and strings into
 * std::string for comparison.
 */
#include "tests/scripting-api/MovraEngine/Maths/MathsTestSupport.h"

#include "Runtime/Scripting/InternalCallRegistry.h"
#include "Runtime/ScriptingBindings/Maths/MathsBindings.h"
#include "platform/tressel/Class.h"
#include "platform/tressel/Runtime.h"
#include "scripting-api/MovraEngine/Maths/MathsRegistration.h"

namespace MathsTests
{
namespace
{
float g_DeltaTime = 0.02f;

float FakeDeltaTime() { return g_DeltaTime; }

class MathsEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        MovraEngine::RegisterMovraEngineMaths();
        RegisterMathsBindings();
        RegisterAllInternalCalls();
        // Time's body belongs to another family; the tests answer for it.
        tressel::AddInternalCall("MovraEngine.Time::get_deltaTime", tressel::InternalCallOf<&FakeDeltaTime>());
        tressel::Initialize("Maths Tests");
        ASSERT_NE(tressel::OpenAssembly(tressel::GetDomain(), "MovraEngine.dll"), nullptr);
    }
};

// Registered during static initialisation, so SetUp runs before the first test; googletest takes
// ownership of the object.
[[maybe_unused]] ::testing::Environment* const g_Environment =
    ::testing::AddGlobalTestEnvironment(new MathsEnvironment);
} // namespace

void SetDeltaTime(float seconds) { g_DeltaTime = seconds; }

std::string ExceptionClassName(tressel::Object* exception)
{
    // A call that raised nothing yields "(none)", so a class name check fails readably.
    return exception ? tressel::ClassFullName(tressel::ObjectClass(exception)) : std::string("(none)");
}

std::string ExceptionMessage(tressel::Object* exception)
{
    return exception ? tressel::StringToUtf8(static_cast<tressel::Exception*>(exception)->message) : std::string();
}

std::string Text(tressel::String* string) { return tressel::StringToUtf8(string); }
} // namespace MathsTests
