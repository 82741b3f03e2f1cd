// The effect level switch's particle systems: every one of them, the last included, restarts
// when the effect is shown in an active object and stops and empties when it is hidden.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Scripting/ScriptApi.h"
#include "game/systems/behaviours/EffectComponents.h"
#include "scripting-api/MovraEngine/Rendering/ParticleSystem.h"
#include "tests/game/ui-widgets/WidgetsTestSupport.h"

namespace EffectLevelSwitchTests
{
using MovraEngine::GameObject;

class EffectLevelSwitchTest : public WidgetTest
{
};

TEST_F(EffectLevelSwitchTest, ShowingAndHidingReachesEveryParticleSystem)
{
    // The effect's own particle system, then three parts shown from levels 0, 1 and 2, each
    // with its own.
    GameObject* spark = WidgetTests::MakeObject("Spark");
    std::vector<GameObject*> owners = {spark};
    for (const char* name : {"Low", "Mid", "High"})
        owners.push_back(WidgetTests::MakeObject(name, spark));
    std::vector<::ParticleSystem*> systems;
    for (GameObject* owner : owners)
    {
        auto* managed = static_cast<MovraEngine::ParticleSystem*>(
            owner->AddComponent(MovraEngine::TypeOfClass<MovraEngine::ParticleSystem>()));
        ASSERT_NE(managed, nullptr);
        systems.push_back(ScriptApi::ObjectFromManaged<::ParticleSystem>(managed));
        ASSERT_NE(systems.back(), nullptr);
    }
    auto* level = spark->AddComponent<Game::EffectLevelSwitch>();
    level->minimumLevels = tressel::NewArrayOf<int32_t>(tressel::ClassOf<int32_t>(), 3);
    for (int32_t i = 0; i < 3; ++i)
        level->minimumLevels->Items()[i] = i;
    level->Awake();
    ASSERT_EQ(tressel::ArrayLength(level->particles), 4u);
    ASSERT_EQ(ScriptApi::ObjectFromManaged<::ParticleSystem>(level->particles->Items()[3]), systems[3])
        << "the last part's system ends the list";

    // Activating a part plays its system by itself: every row starts with all parts active,
    // their systems stopped before a show and playing before a hide, so that only the switch
    // restarts or stops them.
    struct Row
    {
        bool show;
        int32_t level;
        std::vector<bool> playing; // Spark, Low, Mid, High
    };
    const Row rows[] = {
        {true, 2, {true, true, true, true}},
        {true, 1, {true, true, true, false}},
        {false, 2, {false, false, false, false}},
        {true, 5, {true, true, true, true}},
    };
    for (const Row& row : rows)
    {
        level->Apply(true, 2);
        for (::ParticleSystem* system : systems)
        {
            system->Stop();
            system->Clear(false);
            if (!row.show)
                system->Play(true);
            ASSERT_EQ(system->IsPlaying(), !row.show);
        }
        level->Apply(row.show, row.level);
        for (size_t i = 0; i < systems.size(); ++i)
        {
            const std::string where =
                std::to_string(row.show) + " " + std::to_string(row.level) + " system " + std::to_string(i);
            EXPECT_EQ(systems[i]->IsPlaying(), row.playing[i]) << where;
            EXPECT_EQ(systems[i]->IsStopped(), !row.playing[i]) << where;
        }
        EXPECT_TRUE(spark->get_activeSelf()) << "the switch shows and hides its parts only";
    }
}
} // namespace EffectLevelSwitchTests

namespace EffectLevelSwitchTests
{
// The toggle switches the objects it lists (wherever they hang) by their minimum levels, and
// restarts or stops the particle systems under itself.
TEST_F(EffectLevelSwitchTest, AParticleToggleSwitchesItsListedObjectsByLevel)
{
    GameObject* root = WidgetTests::MakeObject("Decor");
    GameObject* first = WidgetTests::MakeObject("First");
    GameObject* second = WidgetTests::MakeObject("Second", root);
    auto* managed = static_cast<MovraEngine::ParticleSystem*>(
        second->AddComponent(MovraEngine::TypeOfClass<MovraEngine::ParticleSystem>()));
    ASSERT_NE(managed, nullptr);
    ::ParticleSystem* system = ScriptApi::ObjectFromManaged<::ParticleSystem>(managed);
    ASSERT_NE(system, nullptr);
    auto* toggle = root->AddComponent<Game::ParticleToggle>();
    toggle->objects = tressel::NewArrayOf<GameObject*>(tressel::ClassOf<GameObject*>(), 2);
    toggle->objects->Items()[0] = first;
    toggle->objects->Items()[1] = second;
    toggle->minLevels = tressel::NewArrayOf<int32_t>(tressel::ClassOf<int32_t>(), 2);
    toggle->minLevels->Items()[0] = 0;
    toggle->minLevels->Items()[1] = 1;
    toggle->Awake();
    ASSERT_EQ(tressel::ArrayLength(toggle->particles), 1u);

    struct Row
    {
        bool on;
        int32_t level;
        bool first, second, playing;
    };
    for (const Row& row : {Row{true, 0, true, false, false}, Row{true, 1, true, true, true},
                           Row{false, 1, false, false, false}, Row{true, 3, true, true, true}})
    {
        system->Stop();
        system->Clear(false);
        if (!row.on)
            system->Play(true);
        toggle->Show(row.on, row.level);
        const std::string where = std::to_string(row.on) + " " + std::to_string(row.level);
        EXPECT_EQ(first->get_activeSelf(), row.first) << where;
        EXPECT_EQ(second->get_activeSelf(), row.second) << where;
        EXPECT_EQ(system->IsPlaying(), row.playing) << where;
        EXPECT_TRUE(root->get_activeSelf()) << where;
    }
}
} // namespace EffectLevelSwitchTests
