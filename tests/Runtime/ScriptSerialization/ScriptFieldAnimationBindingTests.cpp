// Animation curves bind to a script behaviour's stored fields: the table of a script class is
// made from the behaviour's type tree, and the behaviour from the curve's script class.
#include <gtest/gtest.h>

#include "Runtime/Animation/AnimationBinding.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Scene/AddComponent.h"
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/Scene/SceneScriptingHooks.h"
#include "Runtime/Scene/Transform.h"
#include "Runtime/Scripting/MovraBehaviour.h"
#include "Runtime/Scripting/MovraScript.h"
#include "tests/Runtime/ScriptSerialization/ScriptFieldTestSupport.h"

using namespace ScriptFieldTests;

namespace
{
// Script behaviours are found by the class of their instance, subclasses included.
ScriptClassHandle ClassOfComponent(Movra::Component* component)
{
    // A null component or one of another type gives a null cast, and a behaviour without an
    // instance also ends as null. IsSubclass turns that null into "no match".
    MovraBehaviour* behaviour = dynamic_cast<MovraBehaviour*>(component);
    return behaviour != nullptr && behaviour->GetInstance() != nullptr ? behaviour->GetScriptClass() : nullptr;
}
bool IsSubclass(ScriptClassHandle klass, ScriptClassHandle base)
{
    return klass != nullptr && base != nullptr &&
           ScriptApi::IsSubclassOf(static_cast<ScriptingClassPtr>(klass), static_cast<ScriptingClassPtr>(base));
}

// Installs scene hooks that let binding find behaviours by script class, and puts the earlier
// hooks back after each test. Scripts and game objects listed in m_Owned are destroyed in
// TearDown, also when an ASSERT ends the test early.
class ScriptFieldAnimationBindingTest : public ScriptFieldTest
{
protected:
    void SetUp() override
    {
        ScriptFieldTest::SetUp();
        // Kept before the replacement below, because TearDown has to restore exactly this pointer.
        m_Previous = GetSceneScriptingHooks();
        m_Hooks.scriptClassOfComponent = &ClassOfComponent;
        m_Hooks.isSubclassOf = &IsSubclass;
        SetSceneScriptingHooks(&m_Hooks);
        // The registry is reached through Get and outlives a single test, so its script tables are
        // cleared here and again in TearDown. Otherwise a table made for one test could answer in
        // the next.
        AnimationBindingRegistry::Get().ClearScriptTables();
    }
    void TearDown() override
    {
        AnimationBindingRegistry::Get().ClearScriptTables();
        SetSceneScriptingHooks(m_Previous);
        // A game object needs the full destroy path because it has components attached, while a
        // script object can be destroyed directly. Behaviours are not in the list, as they belong
        // to their game object.
        for (Object* object : m_Owned)
            if (object->GetClassID() == GameObject::kClassId)
                DestroyObjectImmediately(object);
            else
                DestroyObjectNoChecks(object);
        ScriptFieldTest::TearDown();
    }
    MovraScript* MakeScript(ScriptingClassPtr klass)
    {
        MovraScript* script = CreateMovraScriptObject(klass);
        m_Owned.push_back(script);
        return script;
    }
    // Adds the component first and then names its script, which gives it an instance. Null is
    // returned when the component could not be added, so callers check it. The behaviour is not
    // entered in m_Owned.
    MovraBehaviour* AddBehaviour(GameObject& gameObject, MovraScript& script)
    {
        auto* behaviour =
            dynamic_cast<MovraBehaviour*>(AddComponentToGameObject(gameObject, MovraBehaviour::kClassId, nullptr, nullptr));
        if (behaviour != nullptr)
            behaviour->SetScript(script.GetInstanceID());
        return behaviour;
    }

    // Hooks are installed by address, so the struct is a fixture member that lives until TearDown
    // has removed it. The braces clear the entries that SetUp does not assign.
    SceneScriptingHooks m_Hooks{};
    const SceneScriptingHooks* m_Previous = nullptr;
    std::vector<Object*> m_Owned;
};
} // namespace

TEST_F(ScriptFieldAnimationBindingTest, StoredFieldsOfTheScriptClassAndItsParentsBind)
{
    MovraScript* base = MakeScript(tressel::ClassOf<AnimatedBase>());
    MovraScript* animated = MakeScript(tressel::ClassOf<AnimatedScript>());
    MovraScript* other = MakeScript(tressel::ClassOf<OtherAnimated>());
    MovraScript* unused = MakeScript(tressel::ClassOf<PlainValues>());
    GameObject* holder = CreateGameObject("Holder", "Transform", nullptr);
    ASSERT_NE(holder, nullptr);
    m_Owned.push_back(holder);
    // Another script with a field of the same name comes first on the game object.
    MovraBehaviour* first = AddBehaviour(*holder, *other);
    // Being second matters: a search that took the first behaviour with a "speed" field would
    // return the other script, and the first case below would fail on its target.
    MovraBehaviour* behaviour = AddBehaviour(*holder, *animated);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(behaviour, nullptr);
    auto* instance = static_cast<AnimatedScript*>(behaviour->GetInstance());
    ASSERT_NE(instance, nullptr);
    Transform* transform = dynamic_cast<Transform*>(holder->GetTransform());
    ASSERT_NE(transform, nullptr);

    // One curve and its expected outcome. The answer is the value the bind call returns, while
    // kind and target are what it leaves in the BoundCurve. The pptr flag selects BindPPtr over
    // BindFloat, so "speed" appears with both: it binds as a float and is refused as a reference.
    struct Case
    {
        int32_t script;
        const char* attribute;
        bool pptr;
        // For a bound reference this is the class ID of the object the field may hold, as with
        // "target" and GameObject. For values it is one of the kBind constants.
        int answer;
        int kind;
        Object* target;
    } cases[] = {
        {animated->GetInstanceID(), "speed", false, kBindFloatValue, kBindFieldFloat, behaviour},
        {animated->GetInstanceID(), "baseSpeed", false, kBindFloatValue, kBindFieldFloat, behaviour}, // inherited
        {animated->GetInstanceID(), "on", false, kBindBoolValue, kBindFieldBool, behaviour},
        {animated->GetInstanceID(), "offset.y", false, kBindFloatValue, kBindFieldFloat, behaviour},
        {animated->GetInstanceID(), "unsaved", false, kBindNoValue, kUnbound, nullptr}, // not stored
        {animated->GetInstanceID(), "target", true, GameObject::kClassId, kBindScriptReference, behaviour},
        {animated->GetInstanceID(), "speed", true, kBindNoValue, kUnbound, nullptr},
        {base->GetInstanceID(), "speed", false, kBindFloatValue, kBindFieldFloat, behaviour}, // a subclass runs
        {other->GetInstanceID(), "speed", false, kBindFloatValue, kBindFieldFloat, first},
        {unused->GetInstanceID(), "number", false, kBindNoValue, kUnbound, nullptr}, // no such behaviour
        {0, "speed", false, kBindNoValue, kUnbound, nullptr},                          // no script named
        {holder->GetInstanceID(), "speed", false, kBindNoValue, kUnbound, nullptr},    // not a script
    };
    AnimationBindingRegistry& registry = AnimationBindingRegistry::Get();
    for (const Case& c : cases)
    {
        GenericBinding binding;
        binding.classID = MovraBehaviour::kClassId;
        binding.script = c.script;
        // A curve carries only the hash of the field's path. A nested member is hashed as one
        // string, so "offset.y" is a single attribute and not two lookups.
        binding.attribute = AnimationAttributeHash(c.attribute);
        // Made anew for every case, so a failed bind cannot show the type or target of the case
        // before it.
        BoundCurve bound;
        const int answer =
            c.pptr ? registry.BindPPtr(binding, *transform, bound) : registry.BindFloat(binding, *transform, bound);
        EXPECT_EQ(answer, c.answer) << c.attribute << " of " << c.script;
        EXPECT_EQ(bound.targetType, c.kind) << c.attribute << " of " << c.script;
        EXPECT_EQ(bound.targetObject, c.target) << c.attribute << " of " << c.script;
    }

    // The records point into the instance, at the inherited field too.
    GenericBinding inherited;
    inherited.classID = MovraBehaviour::kClassId;
    inherited.script = animated->GetInstanceID();
    inherited.attribute = AnimationAttributeHash("baseSpeed");
    BoundCurve bound;
    ASSERT_EQ(registry.BindFloat(inherited, *transform, bound), kBindFloatValue);
    // The write goes through the bound record and is then read from the script instance itself.
    // Both 2.5 and -1.0 are exact in binary floating point, so plain equality is enough.
    EXPECT_TRUE(bound.SetFloatValue(2.5f));
    EXPECT_EQ(instance->baseSpeed, 2.5f);
    // Only the attribute changes; class and script stay as set above, and the same BoundCurve is
    // bound again to the nested field.
    inherited.attribute = AnimationAttributeHash("offset.y");
    ASSERT_EQ(registry.BindFloat(inherited, *transform, bound), kBindFloatValue);
    EXPECT_TRUE(bound.SetFloatValue(-1.0f));
    EXPECT_EQ(instance->offset.y, -1.0f);
}
