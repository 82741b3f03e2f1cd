// Transform accessors and the managed movements, checked against glm.
#include <cmath>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/tressel/Class.h"
#include "platform/tressel/Runtime.h"
#include "tests/scripting-api/MovraEngine/Scripting/EngineApiTestSupport.h"

namespace TransformTests
{
using MovraEngine::Quaternion;
using MovraEngine::Transform;
using MovraEngine::Vector3;

glm::vec3 ToGlm(Vector3 v) { return glm::vec3(v.x, v.y, v.z); }

void ExpectNear(Vector3 actual, glm::vec3 expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-4f);
    EXPECT_NEAR(actual.y, expected.y, 1e-4f);
    EXPECT_NEAR(actual.z, expected.z, 1e-4f);
}

using TransformTest = EngineApiTest;

TEST_F(TransformTest, TranslateInWorldAndOwnSpace)
{
    Transform* transform = Make("mover")->get_transform();
    transform->set_position(Vector3(1.0f, 2.0f, 3.0f));
    transform->set_rotation(Quaternion::AngleAxis(90.0f, Vector3(0.0f, 1.0f, 0.0f)));
    const glm::quat turn = glm::angleAxis(glm::radians(90.0f), glm::vec3(0.0f, 1.0f, 0.0f));

    transform->Translate(Vector3(0.0f, 0.0f, 2.0f), static_cast<int32_t>(MovraEngine::Space::World));
    ExpectNear(transform->get_position(), glm::vec3(1.0f, 2.0f, 5.0f));
    transform->Translate(Vector3(0.0f, 0.0f, 2.0f));
    ExpectNear(transform->get_position(), glm::vec3(1.0f, 2.0f, 5.0f) + turn * glm::vec3(0.0f, 0.0f, 2.0f));
    ExpectNear(transform->get_forward(), turn * glm::vec3(0.0f, 0.0f, 1.0f));
    ExpectNear(transform->get_right(), turn * glm::vec3(1.0f, 0.0f, 0.0f));
}

TEST_F(TransformTest, RotateInWorldSpaceAppliesTheTurnFirst)
{
    Transform* transform = Make("turner")->get_transform();
    transform->set_rotation(Quaternion::AngleAxis(30.0f, Vector3(1.0f, 0.0f, 0.0f)));
    transform->Rotate(Vector3(0.0f, 45.0f, 0.0f), static_cast<int32_t>(MovraEngine::Space::World));
    const glm::quat expected = glm::angleAxis(glm::radians(45.0f), glm::vec3(0.0f, 1.0f, 0.0f)) *
                               glm::angleAxis(glm::radians(30.0f), glm::vec3(1.0f, 0.0f, 0.0f));
    ExpectNear(transform->get_forward(), expected * glm::vec3(0.0f, 0.0f, 1.0f));

    Transform* local = Make("local")->get_transform();
    local->set_rotation(Quaternion::AngleAxis(30.0f, Vector3(1.0f, 0.0f, 0.0f)));
    local->Rotate(Vector3(0.0f, 45.0f, 0.0f));
    const glm::quat own = glm::angleAxis(glm::radians(30.0f), glm::vec3(1.0f, 0.0f, 0.0f)) *
                          glm::angleAxis(glm::radians(45.0f), glm::vec3(0.0f, 1.0f, 0.0f));
    ExpectNear(local->get_forward(), own * glm::vec3(0.0f, 0.0f, 1.0f));
}

TEST_F(TransformTest, RotateAroundAPoint)
{
    Transform* transform = Make("orbiter")->get_transform();
    transform->set_position(Vector3(2.0f, 0.0f, 0.0f));
    transform->RotateAround(Vector3(1.0f, 0.0f, 0.0f), Vector3(0.0f, 1.0f, 0.0f), 90.0f);
    const glm::quat turn = glm::angleAxis(glm::radians(90.0f), glm::vec3(0.0f, 1.0f, 0.0f));
    ExpectNear(transform->get_position(), glm::vec3(1.0f, 0.0f, 0.0f) + turn * glm::vec3(1.0f, 0.0f, 0.0f));
    ExpectNear(transform->get_forward(), turn * glm::vec3(0.0f, 0.0f, 1.0f));

    transform->RotateAround(Vector3(1.0f, 0.0f, 0.0f), Vector3(0.0f, 1.0f, 0.0f), 270.0f);
    ExpectNear(transform->get_position(), glm::vec3(2.0f, 0.0f, 0.0f));
}

TEST_F(TransformTest, LookAtAndDestroyedTargets)
{
    Transform* eye = Make("eye")->get_transform();
    MovraEngine::GameObject* targetObject = Make("target");
    Transform* target = targetObject->get_transform();
    target->set_position(Vector3(5.0f, 0.0f, 0.0f));
    eye->LookAt(target, Vector3::get_up());
    ExpectNear(eye->get_forward(), glm::vec3(1.0f, 0.0f, 0.0f));

    DestroyNow(targetObject);
    eye->set_rotation(Quaternion::get_identity());
    EXPECT_EQ(EngineApiTests::Raised([&] { eye->LookAt(target, Vector3::get_up()); }), "");
    ExpectNear(eye->get_forward(), glm::vec3(0.0f, 0.0f, 1.0f));
}

TEST_F(TransformTest, ChildEnumeratorReadsTheCountOnEveryStep)
{
    Transform* parent = Make("parent")->get_transform();
    Transform* first = Make("first")->get_transform();
    Transform* second = Make("second")->get_transform();
    first->SetParent(parent);
    second->SetParent(parent);

    auto* children = static_cast<Transform::ChildEnumerator*>(parent->GetEnumerator());
    EXPECT_EQ(EngineApiTests::Raised([&] { children->get_Current(); }),
              "MovraException: Transform child out of bounds");
    ASSERT_TRUE(children->MoveNext());
    EXPECT_EQ(children->get_Current(), first);
    // A child added during the walk is visited.
    Transform* late = Make("late")->get_transform();
    late->SetParent(parent);
    ASSERT_TRUE(children->MoveNext());
    EXPECT_EQ(children->get_Current(), second);
    ASSERT_TRUE(children->MoveNext());
    EXPECT_EQ(children->get_Current(), late);
    EXPECT_FALSE(children->MoveNext());
    children->Reset();
    ASSERT_TRUE(children->MoveNext());
    EXPECT_EQ(children->get_Current(), first);

    EXPECT_EQ(parent->get_childCount(), 3);
    EXPECT_EQ(first->get_parent(), parent);
    EXPECT_TRUE(late->IsChildOf(parent));
    EXPECT_EQ(parent->Find(EngineApiTests::Text("second")), second);
    // The lookup's second member, as managed code finds it by name.
    const tressel::MethodHandle alias = tressel::FindMethod(tressel::ClassOf<Transform>(), "FindAlias", 1);
    ASSERT_TRUE(alias);
    tressel::Object* arguments[1] = {EngineApiTests::Text("second")};
    tressel::Object* exception = nullptr;
    EXPECT_EQ(tressel::InvokeMethodConvert(alias.method, parent, arguments, 1, &exception), second);
    EXPECT_EQ(exception, nullptr);
}

TEST_F(TransformTest, ParentPropertyOfAPlainTransformLogsNothing)
{
    Transform* parent = Make("parent")->get_transform();
    Transform* child = Make("child")->get_transform();
    child->set_parent(parent);
    EXPECT_EQ(child->get_parent(), parent);
    EXPECT_FALSE(ConsoleContains("parent property"));
}
} // namespace TransformTests
