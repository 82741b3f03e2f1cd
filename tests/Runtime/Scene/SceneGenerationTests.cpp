// The scene count: every change that can change what a walk up a game object's parents meets
// moves it, and what such a walk reads leaves it as it is (else a remembered answer would be
// thrown away on every walk).
#include <functional>
#include <string>

#include "Runtime/Objects/SceneGeneration.h"
#include "tests/Runtime/Scene/SceneTestSupport.h"

using namespace SceneTestSupport;

namespace
{
class SceneGenerationTest : public SceneTest
{
};

// Each change on its own: objects are made beforehand, and what a change leaves behind is
// cleaned up after it is measured.
TEST_F(SceneGenerationTest, EveryChangeAWalkCouldSeeMovesTheCount)
{
    GameObject* top = NewGameObject("Top");
    GameObject* mid = NewGameObject("Mid", GetTransformOf(top));
    GameObject* leaf = NewGameObject("Leaf", GetTransformOf(mid));
    Transform* leafTransform = GetTransformOf(leaf);
    TestBehaviour* behaviour = Add<TestBehaviour>(*mid);
    TestRecorder* recorder = Add<TestRecorder>(*leaf);
    Add<TestBehaviour>(*leaf);
    // Game objects without behaviours: their activity is the only thing that changes.
    GameObject* plain = NewGameObject("Plain");
    GameObject* plainChild = NewGameObject("PlainChild", GetTransformOf(plain));
    TestBehaviour* lone = Add<TestBehaviour>(*NewGameObject("Lone"));
    auto* spare = Make<TestRecorder>(TestRecorder::kClassId);
    Object* loose = Make(TestRecorder::kClassId);
    int wrapper = 0;
    struct Change
    {
        const char* what;
        std::function<void()> run;
        std::function<void()> after;
    };
    const Change changes[] = {
        {"a parent cleared", [&] { leafTransform->SetParent(nullptr, kLocalPositionStays); }, nullptr},
        {"a parent set", [&] { leafTransform->SetParent(GetTransformOf(mid), kLocalPositionStays); }, nullptr},
        {"a component attached", [&] { mid->AttachComponent(spare); }, nullptr},
        {"two components swapped", [&] { leaf->SwapComponents(1, 2); }, nullptr},
        {"a component taken off", [&] { leaf->RemoveComponentAtIndex(leaf->GetComponentIndex(recorder)); },
         [&] { DestroyObjectNoChecks(recorder); }},
        {"a behaviour disabled", [&] { behaviour->SetEnabled(false); }, nullptr},
        {"a behaviour enabled", [&] { behaviour->SetEnabled(true); }, nullptr},
        {"a behaviour deactivated", [&] { lone->Deactivate(0); }, nullptr},
        {"a game object deactivated", [&] { plainChild->SetActivation(false); }, nullptr},
        {"a game object activated", [&] { plainChild->SetActivation(true); }, nullptr},
        {"an ancestor deactivated", [&] { plain->SetActivation(false); }, nullptr},
        {"an ancestor activated", [&] { plain->SetActivation(true); }, nullptr},
        {"a managed wrapper bound", [&] { spare->SetManagedWrapper(&wrapper); }, nullptr},
        {"a managed wrapper released", [&] { spare->SetManagedWrapper(nullptr); }, nullptr},
        {"a parent link set in place", [&] { leafTransform->SetParentInternal(GetTransformOf(mid)); }, nullptr},
        {"a component added to a copy", [&] { plain->AddComponentPair(Make<TestRecorder>(TestRecorder::kClassId)); },
         nullptr},
        // Loading reads these in place, then runs their after-load steps.
        {"a game object loaded", [&] { mid->OnAfterLoad(0); }, nullptr},
        {"a game object repaired after loading", [&] { mid->CheckConsistency(); }, nullptr},
        {"a transform loaded", [&] { leafTransform->OnAfterLoad(0); }, nullptr},
        {"a behaviour loaded", [&] { behaviour->OnAfterLoad(0); }, nullptr},
        {"an object made", [&] { Make(TestRecorder::kClassId); }, nullptr},
        {"an object destroyed", [&] { DestroyObjectNoChecks(loose); }, nullptr},
        {"a game object destroyed", [&] { DestroyObjectImmediately(leaf); }, nullptr},
    };
    for (const Change& change : changes)
    {
        SCOPED_TRACE(change.what);
        const uint64_t before = SceneGeneration();
        change.run();
        EXPECT_NE(SceneGeneration(), before);
        if (change.after)
            change.after();
    }
}

TEST_F(SceneGenerationTest, WhatAWalkReadsLeavesTheCountAlone)
{
    GameObject* top = NewGameObject("Top");
    GameObject* leaf = NewGameObject("Leaf", GetTransformOf(NewGameObject("Mid", GetTransformOf(top))));
    TestBehaviour* behaviour = Add<TestBehaviour>(*top);
    const uint64_t before = SceneGeneration();
    int found = 0;
    for (Transform* t = GetTransformOf(leaf); t != nullptr; t = t->GetParent())
    {
        GameObject* gameObject = t->GetGameObject();
        if (gameObject == nullptr || !gameObject->IsActive())
            continue;
        for (int i = 0; i < gameObject->GetComponentCount(); ++i)
        {
            Component* component = gameObject->GetComponentAtIndex(i);
            if (component == behaviour && behaviour->GetEnabled() && behaviour->IsAddedToManager() &&
                FindObjectByInstanceId(component->GetInstanceID()) == component)
                ++found;
        }
    }
    EXPECT_EQ(found, 1);
    // Asking again for what is already so changes nothing either.
    behaviour->SetEnabled(true);
    top->SetActivation(true);
    EXPECT_EQ(SceneGeneration(), before);
}
} // namespace
