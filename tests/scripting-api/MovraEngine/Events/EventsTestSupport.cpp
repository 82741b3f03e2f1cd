#include "tests/scripting-api/MovraEngine/Events/EventsTestSupport.h"

#include <gtest/gtest.h>

#include "Runtime/Scripting/InternalCallRegistry.h"
#include "platform/tressel/Class.h"
#include "platform/tressel/CoreLibrary.h"
#include "platform/tressel/Registration.h"
#include "platform/tressel/Runtime.h"
#include "scripting-api/MovraEngine/Events/EngineEvents.h"
#include "scripting-api/MovraEngine/Maths/MathsRegistration.h"

namespace EventsTestSupport
{
namespace
{
tressel::ClassDef<TestAsset, MovraEngine::Object> s_TestAsset("EventsTests.dll", "EventsTests", "TestAsset");
tressel::ClassDef<OtherAsset, MovraEngine::Object> s_OtherAsset("EventsTests.dll", "EventsTests", "OtherAsset");

bool Alive(MovraEngine::Object* object) { return object != nullptr && object->m_CachedPtr != nullptr; }

// The engine-object comparison: null and destroyed sides count as null.
bool Compare(MovraEngine::Object* left, MovraEngine::Object* right)
{
    if (right == nullptr)
        return !Alive(left);
    if (!Alive(left) || !Alive(right))
        return !Alive(left) && !Alive(right);
    return left->m_InstanceID == right->m_InstanceID;
}

void InternalLog(int32_t level, tressel::String* message, MovraEngine::Object*)
{
    LogLines().push_back(std::to_string(level) + ":" + tressel::StringToUtf8(message));
}

class EventsEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        MovraEngine::RegisterMovraEngineMaths();
        MovraEngine::RegisterMovraEngineScripting();
        MovraEngine::Events::RegisterMovraEngineEvents();
        RegisterAllInternalCalls();
        tressel::AddInternalCall("MovraEngine.Object::CompareBaseObjectsInternal", tressel::InternalCallOf<&Compare>());
        tressel::AddInternalCall("MovraEngine.Debug::Internal_Log", tressel::InternalCallOf<&InternalLog>());
        tressel::Initialize("Events Tests");
        ASSERT_NE(tressel::OpenAssembly(tressel::GetDomain(), "MovraEngine.dll"), nullptr);
        ASSERT_NE(tressel::OpenAssembly(tressel::GetDomain(), "EventsTests.dll"), nullptr);
    }
};
[[maybe_unused]] ::testing::Environment* const g_Environment = ::testing::AddGlobalTestEnvironment(new EventsEnvironment);

int32_t g_NextInstanceID = 1000;
} // namespace

MovraEngine::Object* NewLive(tressel::Class* klass)
{
    auto* object = static_cast<MovraEngine::Object*>(tressel::NewObject(klass));
    object->m_InstanceID = ++g_NextInstanceID;
    object->m_CachedPtr = reinterpret_cast<void*>(static_cast<uintptr_t>(0x1000 + g_NextInstanceID));
    return object;
}

void Destroy(MovraEngine::Object* object) { object->m_CachedPtr = nullptr; }

std::vector<std::string>& LogLines()
{
    static std::vector<std::string> lines;
    return lines;
}

std::string Raised(const std::function<void()>& call)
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
} // namespace EventsTestSupport
