// Particle hierarchies, the rule attribute, the GUI state stack and the text asset's text.
#include "scripting-api/MovraEngine/Rendering/ParticleSystem.h"
#include "scripting-api/MovraEngine/Rendering/SerializationAttributes.h"
#include "tests/scripting-api/MovraEngine/Rendering/RenderingFakes.h"
#include "tests/scripting-api/MovraEngine/Scripting/EngineApiTestSupport.h"

namespace SmallClassesTests
{
using EngineApiTests::Raised;
using EngineApiTests::Text;
using EngineApiTests::Utf8;
using MovraEngine::ParticleSystem;
using RenderingFakes::AddParticleObject;
using RenderingFakes::Fakes;

// The base fixture is set up first, then the fakes are reset, so that calls and warnings recorded
// by one test are not counted in the next.
class SmallClassesTest : public EngineApiTest
{
protected:
    void SetUp() override
    {
        EngineApiTest::SetUp();
        RenderingFakes::ResetFakes();
    }
};

TEST_F(SmallClassesTest, ParticleHierarchiesStopAtChildrenWithoutASystem)
{
    ParticleSystem* root = nullptr;
    ParticleSystem* child = nullptr;
    ParticleSystem* grandchild = nullptr;
    ParticleSystem* hiddenGrandchild = nullptr;
    MovraEngine::Transform* rootTransform = AddParticleObject(nullptr, true, &root);
    MovraEngine::Transform* withSystem = AddParticleObject(rootTransform, true, &child);
    AddParticleObject(withSystem, true, &grandchild);
    // This object has no particle system, but its child has one. The walk must end here, so
    // hiddenGrandchild is missing from the expected calls although it could be played.
    MovraEngine::Transform* without = AddParticleObject(rootTransform, false);
    AddParticleObject(without, true, &hiddenGrandchild);

    root->Play(true);
    // Systems are compared by address and in order: each parent comes before its own child.
    const std::vector<std::pair<std::string, const void*>> played = {
        {"play", root}, {"play", child}, {"play", grandchild}};
    EXPECT_EQ(Fakes().particleCalls, played);

    Fakes().particleCalls.clear();
    // With false the call stays on the root, so one record is expected where Play(true) gave
    // three.
    root->Clear(false);
    EXPECT_EQ(Fakes().particleCalls, (std::vector<std::pair<std::string, const void*>>{{"clear", root}}));

    // A destroyed system with its children does nothing.
    Fakes().particleCalls.clear();
    RenderingFakes::Kill(root);
    root->Stop(true);
    EXPECT_TRUE(Fakes().particleCalls.empty());
    // A null argument gives an empty array, not a null one and not an exception.
    EXPECT_EQ(ParticleSystem::GetParticleSystems(nullptr)->length, 0u);
}

TEST_F(SmallClassesTest, RuleAttributeKeepsTheRuleName)
{
    // One object is constructed three times. Each overload replaces the rule that the previous one
    // stored.
    auto* attribute = static_cast<MovraEngine::MemberRuleAttribute*>(
        tressel::NewObject(tressel::ClassOf<MovraEngine::MemberRuleAttribute>()));
    attribute->Construct(MovraEngine::MemberRule::Skip);
    EXPECT_EQ(Utf8(attribute->get_rule()), "Skip");
    // A value without a named member turns into its number as text, so 9 becomes "9".
    attribute->Construct(static_cast<MovraEngine::MemberRule>(9));
    EXPECT_EQ(Utf8(attribute->get_rule()), "9");
    attribute->Construct(Text("custom"));
    EXPECT_EQ(Utf8(attribute->get_rule()), "custom");
}

TEST_F(SmallClassesTest, GUIStateStackIsLastInFirstOutAndGrows)
{
    MovraEngine::GUIStateStack* stack = MovraEngine::GUIStateStack::New();
    std::vector<tressel::Object*> pushed;
    // The pushed objects are remembered so that the pops can compare addresses. Popping from 39
    // down to 0 shows that no entry was lost or moved while the stack grew.
    for (int i = 0; i < 40; ++i)
    {
        pushed.push_back(Text(std::to_string(i).c_str()));
        stack->Push(pushed.back());
    }
    EXPECT_EQ(stack->get_Count(), 40);
    EXPECT_EQ(stack->Peek(), pushed.back());
    for (int i = 39; i >= 0; --i)
        EXPECT_EQ(stack->Pop(), pushed[static_cast<size_t>(i)]);
    // Both calls raise on an empty stack and do not return null, so callers have to look at
    // get_Count first.
    EXPECT_EQ(Raised([&] { stack->Pop(); }), "InvalidOperationException: Stack empty.");
    EXPECT_EQ(Raised([&] { stack->Peek(); }), "InvalidOperationException: Stack empty.");
}

TEST_F(SmallClassesTest, TextAssetConvertsToItsText)
{
    MovraEngine::TextAsset* asset = RenderingFakes::MakeHandle<MovraEngine::TextAsset>();
    // The expected text is built from the instance identifier, so text belonging to another asset
    // would not match.
    const std::string expected = "text of " + std::to_string(asset->GetInstanceID());
    EXPECT_EQ(Utf8(asset->ToString()), expected);
    // Goes through the general object function, which must still arrive at the asset's own text.
    EXPECT_EQ(Utf8(MovraEngine::ObjectToString(asset)), expected);
    RenderingFakes::Kill(asset);
    // Once the asset is gone, reading its text raises. Nothing follows the colon because the
    // exception has an empty message.
    EXPECT_EQ(Raised([&] { asset->get_text(); }), "NullReferenceException: ");
}
} // namespace SmallClassesTests
