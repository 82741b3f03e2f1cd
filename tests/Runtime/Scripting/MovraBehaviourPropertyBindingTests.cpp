#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>

#include "Runtime/Scene/Behaviour.h"
#include "Runtime/Scripting/MovraBehaviourPropertyBinding.h"
#include "tests/Runtime/Scripting/ScriptingTestSupport.h"

using namespace ScriptingTests;

namespace
{
// Enabled flags of stand-in behaviours, by object.
std::map<Object*, bool> g_Enabled;
int g_SetCalls = 0;

bool GetEnabled(Object* behaviour) { return g_Enabled[behaviour]; }
void SetEnabled(Object* behaviour, bool enabled)
{
    ++g_SetCalls;
    g_Enabled[behaviour] = enabled;
}
const BehaviourEnabledAccess kAccess = {&GetEnabled, &SetEnabled};

struct Registration
{
    int classID = -1;
    int typeIndex = -1;
    IAnimationBinding* binding = nullptr;
} g_Registered;

void Register(int classID, int typeIndex, IAnimationBinding* binding) { g_Registered = {classID, typeIndex, binding}; }

class BindingTest : public ScriptingTest
{
protected:
    void SetUp() override
    {
        ScriptingTest::SetUp();
        // The behaviour class made its binding when it was initialised.
        UnregisterMovraBehaviourBinding();
        g_Enabled.clear();
        g_SetCalls = 0;
        SetBehaviourEnabledAccess(&kAccess);
        SetAnimationBindingRegistrar(&Register);
    }
    void TearDown() override
    {
        UnregisterMovraBehaviourBinding();
        SetBehaviourEnabledAccess(nullptr);
        SetAnimationBindingRegistrar(nullptr);
        ScriptingTest::TearDown();
    }
};
} // namespace

TEST_F(BindingTest, RegistrationHandsTheBindingToTheAnimationModuleForScripts)
{
    RegisterMovraBehaviourBinding();
    ASSERT_NE(GetMovraBehaviourBinding(), nullptr);
    EXPECT_EQ(g_Registered.classID, 114);
    EXPECT_EQ(g_Registered.typeIndex, 24);
    EXPECT_EQ(g_Registered.binding, GetMovraBehaviourBinding());
    UnregisterMovraBehaviourBinding();
    EXPECT_EQ(GetMovraBehaviourBinding(), nullptr);
}

TEST_F(BindingTest, EnabledFlagReadsAsOneOrZeroAndIsSetOutsideTheDeadBand)
{
    RegisterMovraBehaviourBinding();
    const MovraBehaviourPropertyBinding& binding = *GetMovraBehaviourBinding();
    Object* behaviour = Make(114);
    BoundCurve bound;
    bound.targetObject = behaviour;

    g_Enabled[behaviour] = true;
    EXPECT_EQ(binding.GetFloatValue(bound), 1.0f);
    g_Enabled[behaviour] = false;
    EXPECT_EQ(binding.GetFloatValue(bound), 0.0f);

    struct Case
    {
        float value;
        bool enabled;
    } cases[] = {
        {1.0f, true},       {0.0011f, true},  {0.001f, false}, {0.0f, false},
        {-0.001f, false},   {-0.0011f, true}, {-5.0f, true},
        {std::numeric_limits<float>::quiet_NaN(), false},
    };
    for (const Case& c : cases)
    {
        g_Enabled[behaviour] = !c.enabled;
        binding.SetFloatValue(bound, c.value);
        EXPECT_EQ(g_Enabled[behaviour], c.enabled) << c.value;
    }

    GenericBinding parsed;
    EXPECT_TRUE(binding.ParseAttribute("m_Enabled", false, parsed));
    EXPECT_FALSE(binding.ParseAttribute("m_Enabled", true, parsed));
    EXPECT_FALSE(binding.ParseAttribute("m_enabled", false, parsed));
    EXPECT_EQ(binding.ResolveTarget(*behaviour, parsed, bound), 100001);
    EXPECT_EQ(binding.GetPPtrValue(bound), 0);
    int calls = g_SetCalls;
    binding.SetPPtrValue(bound, 5);
    EXPECT_EQ(g_SetCalls, calls);
    EXPECT_EQ(binding.CurveAttributeToSerializedPath(bound), "");
}

TEST_F(BindingTest, WithoutAStandInTheCurveSwitchesTheBehavioursOwnFlag)
{
    SetBehaviourEnabledAccess(nullptr);
    RegisterMovraBehaviourBinding();
    const MovraBehaviourPropertyBinding& binding = *GetMovraBehaviourBinding();
    Object* behaviour = Make(114);
    BoundCurve bound;
    bound.targetObject = behaviour;
    Behaviour& flag = *static_cast<Behaviour*>(behaviour);
    flag.SetEnabled(true);
    EXPECT_EQ(binding.GetFloatValue(bound), 1.0f);
    binding.SetFloatValue(bound, 0.0f);
    EXPECT_FALSE(flag.GetEnabled());
    EXPECT_EQ(binding.GetFloatValue(bound), 0.0f);
    binding.SetFloatValue(bound, 1.0f);
    EXPECT_TRUE(flag.GetEnabled());
}
