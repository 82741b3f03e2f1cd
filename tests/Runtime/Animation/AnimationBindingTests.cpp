/*
 * Checks how an animation curve finds its target and writes to it. An attribute text is hashed or
 * parsed into a custom slot, AnimationBindingRegistry turns the resulting GenericBinding and a
 * transform into a BoundCurve, and values are set and read through that curve. The registry is
 * shared by the whole process, so the run through engine start-up and shut-down takes place in a
 * forked child. The last two tests go through Animation::BindCurves, which starts from a root
 * transform and text paths and also reports which kinds were bound and which transforms are
 * animated.
 */
#include <cmath>
#include <cstdio>
#include <limits>
#include <type_traits>

#include <sys/wait.h>
#include <unistd.h>

#include "Runtime/Animation/RendererAnimationBinding.h"
#include "Runtime/Camera/GlobalCallbacks.h"
#include "Runtime/Core/StartupCallbacks.h"
#include "Runtime/Core/FastPropertyName.h"
#include "tests/Runtime/Animation/AnimationTestSupport.h"

using namespace AnimationTests;

namespace
{
// zlib's crc32 of each text, from Debian's python3, one per line.
std::vector<std::string> PythonCrc32s(const std::vector<std::string>& texts)
{
    // Each text is put between single quotes for the shell, so an empty one still arrives as an
    // argument and yields a line. A text must not contain a single quote itself, as that would end
    // the quoting early.
    std::string command = "/usr/bin/python3 -c 'import sys, zlib\nfor a in sys.argv[1:]: print(zlib.crc32(a.encode()))'";
    for (const std::string& text : texts)
        command += " '" + text + "'";
    std::vector<std::string> lines;
    // Error output is merged into the pipe, so a Python failure appears as lines whose number or
    // content does not match. If the pipe cannot be opened the vector stays empty, and the
    // caller's size check stops the test.
    if (FILE* pipe = popen((command + " 2>&1").c_str(), "r"))
    {
        char buffer[256];
        while (fgets(buffer, sizeof(buffer), pipe) != nullptr)
        {
            std::string line(buffer);
            // fgets keeps the newline, which has to go before the line can equal the output of
            // std::to_string.
            while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
                line.pop_back();
            lines.push_back(line);
        }
        pclose(pipe);
    }
    return lines;
}
} // namespace

TEST_F(AnimationTest, AttributeHashesAreZlibCrc32)
{
    // The empty text and one with bytes outside ASCII are included, so the hash must run over raw
    // bytes and accept a length of zero.
    const std::vector<std::string> texts = {"m_IsActive", "", "m_Enabled", "colorValue1.r", "a.b.c", "\xc3\xa9t\xc3\xa9"};
    const std::vector<std::string> expected = PythonCrc32s(texts);
    // This has to stop the test, because the loop below indexes expected by the positions of
    // texts.
    ASSERT_EQ(expected.size(), texts.size()) << "python3 with zlib must run";
    for (size_t i = 0; i < texts.size(); ++i)
        EXPECT_EQ(std::to_string(AnimationAttributeHash(texts[i])), expected[i]) << texts[i];
    EXPECT_EQ(AnimationBindingRegistry::Get().GetIsActiveHash(), AnimationAttributeHash("m_IsActive"));
}

TEST(AnimationBindingRegistryLifetime, EngineStartFillsTheRendererSlotsAndShutDownFreesTheRegistry)
{
    // Slot 0 is the float getter: nothing is deleted through the interface.
    EXPECT_FALSE(std::has_virtual_destructor_v<IAnimationBinding>);
    // In a child: the engine's whole start-up and shut-down lists run.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    // Test macros that fail in the child would not be seen by the parent, so the child counts
    // failed comparisons and hands the number over as its exit status. Five checks add at most 1
    // each, which fits a status byte.
    if (child == 0)
    {
        // Counts the filled entries of the module's callback list: one is expected after start-up
        // and none after shut-down, so a callback registered twice or left behind is noticed.
        auto scriptTableCallbacks = [] {
            int count = 0;
            for (int i = 0; i < GlobalCallbackList::kMaxCallbacks; ++i)
                count += GetGlobalCallbackLists()[kAnimationModuleCallbacks].Get(i) != nullptr ? 1 : 0;
            return count;
        };
        AnimationBindingRegistry::DestroyRegistry(); // whatever earlier suites made
        RunStartupCallbacks();
        int failures = 0;
        failures += AnimationBindingRegistry::Get().GetBinding(kBindRendererMaterialSlot) != &GetRendererAnimationBinding();
        failures += AnimationBindingRegistry::Get().GetBinding(kBindRendererMaterialProperty) !=
                    &GetRendererMaterialAnimationBinding();
        failures += scriptTableCallbacks() != 1;
        ProbeBinding probe;
        // The probe marks the old registry. If shut-down kept that registry, the lookup after it
        // would still find this address in the slot.
        AnimationBindingRegistry::Get().Register(137, kBindBlendShapeWeight, &probe);
        RunShutdownCallbacks();
        failures += scriptTableCallbacks() != 0;
        // A registry made after shut-down starts empty: the old one and its slots are gone.
        failures += AnimationBindingRegistry::Get().GetBinding(kBindBlendShapeWeight) == &probe;
        // _exit leaves without running the exit handlers and static destructors the child
        // inherited from the test program.
        _exit(failures);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // The first half rules out a child killed by a signal, the second a failed comparison. The raw
    // status is printed for either case.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

TEST_F(AnimationTest, OnlyTheModuleSlotsTakeBindings)
{
    AnimationBindingRegistry& registry = AnimationBindingRegistry::Get();
    ProbeBinding other;
    // Refused slots are ignored quietly: Register reports nothing, and GetBinding answers null
    // even for -1 and 300, which makes an out-of-range lookup harmless. Since other is a local, no
    // slot may keep its address once the test ends.
    for (int slot : {-1, 0, 5, 19, 25, 300})
    {
        registry.Register(4, slot, &other);
        EXPECT_EQ(registry.GetBinding(slot), nullptr) << slot;
    }
    EXPECT_EQ(registry.GetBinding(kProbeSlot), &m_Probe);
    // Unregistering someone else's binding leaves the slot alone.
    registry.Unregister(kProbeSlot, &other);
    EXPECT_EQ(registry.GetBinding(kProbeSlot), &m_Probe);
}

TEST_F(AnimationTest, CustomBindingsResolveThroughTheirSlot)
{
    AnimationBindingRegistry& registry = AnimationBindingRegistry::Get();
    GameObject* holder = MakeObject("Holder");
    Transform& transform = *TransformOf(holder);

    GenericBinding binding;
    // The prefix "probe." selects the slot and is then dropped: the attribute is the hash of
    // "glow" alone, not of the whole text.
    ASSERT_TRUE(registry.ParseCustomAttribute(4, "probe.glow", false, binding));
    EXPECT_EQ(binding.customType, kProbeSlot);
    EXPECT_EQ(binding.classID, 4);
    EXPECT_EQ(binding.attribute, AnimationAttributeHash("glow"));
    // A separate binding is used for the refusals, so that its customType of 0 shows that a
    // refused parse writes no slot into it.
    GenericBinding untouched;
    EXPECT_FALSE(registry.ParseCustomAttribute(4, "probe.glow", true, untouched)); // reference curve
    EXPECT_FALSE(registry.ParseCustomAttribute(4, "m_Glow", false, untouched));
    EXPECT_EQ(untouched.customType, 0);

    BoundCurve bound;
    // The return value tells the kind of value, while targetType in the curve tells the way it is
    // reached, here the custom slot. Both must be right before a value is written.
    ASSERT_EQ(registry.BindFloat(binding, transform, bound), kBindFloatValue);
    EXPECT_EQ(bound.targetType, kProbeSlot);
    EXPECT_EQ(bound.customBinding, &m_Probe);
    EXPECT_EQ(bound.targetObject, &transform);
    // Custom kinds never ask for a notification.
    EXPECT_FALSE(bound.SetFloatValue(0.75f));
    EXPECT_EQ(m_Probe.values[&transform], 0.75f);
    EXPECT_EQ(bound.GetFloatValue(), 0.75f);

    // A property the target lacks, a class the object has no component of, an empty slot.
    struct Case
    {
        const char* attribute;
        int classID;
        int slot;
    } cases[] = {{"absent", 4, kProbeSlot}, {"glow", 20, kProbeSlot}, {"glow", 4, 21}};
    // Each row breaks one link of the chain and keeps the others valid. The answer is then
    // kBindNoValue, the curve stays unbound, and a write through it is a harmless false.
    for (const Case& c : cases)
    {
        GenericBinding other;
        other.attribute = AnimationAttributeHash(c.attribute);
        other.classID = static_cast<uint16_t>(c.classID);
        other.customType = static_cast<uint8_t>(c.slot);
        BoundCurve left;
        EXPECT_EQ(registry.BindFloat(other, transform, left), kBindNoValue) << c.attribute << " " << c.classID;
        EXPECT_EQ(left.targetType, kUnbound);
        EXPECT_FALSE(left.SetFloatValue(1.0f));
    }
}

TEST_F(AnimationTest, ActiveStateBindsBelowTheRootOnly)
{
    AnimationBindingRegistry& registry = AnimationBindingRegistry::Get();
    GameObject* child = MakeObject("Child");
    GenericBinding binding;
    binding.classID = GameObject::kClassId;
    binding.attribute = registry.GetIsActiveHash();
    BoundCurve bound;
    EXPECT_EQ(registry.BindFloat(binding, *TransformOf(child), bound), kBindNoValue); // path 0: the root itself
    EXPECT_EQ(bound.targetType, kUnbound);

    // The path decides here, not the transform: the same child is passed in both calls, and a path
    // other than 0 marks it as lying below the root.
    binding.path = AnimationAttributeHash("Child");
    ASSERT_EQ(registry.BindFloat(binding, *TransformOf(child), bound), kBindBoolValue);
    EXPECT_EQ(bound.targetType, kBindGameObjectActive);
    EXPECT_EQ(bound.targetObject, child);
    // Values from -0.001 to 0.001 count as off and everything outside as on, so 0.0011 and -0.5
    // both activate the object while 0.001 does not. Reading back gives 1 or 0, not the number
    // written.
    struct Case
    {
        float value;
        bool active;
    } cases[] = {{0.001f, false}, {0.0011f, true}, {-0.001f, false}, {-0.5f, true}, {0.0f, false}};
    for (const Case& c : cases)
    {
        // The object does switch, yet the answer is false: the result says whether the caller has
        // to notify the target, not whether anything changed.
        EXPECT_FALSE(bound.SetFloatValue(c.value)) << c.value;
        EXPECT_EQ(child->IsSelfActive(), c.active) << c.value;
        EXPECT_EQ(bound.GetFloatValue(), c.active ? 1.0f : 0.0f);
    }

    binding.attribute = AnimationAttributeHash("m_Layer");
    EXPECT_EQ(registry.BindFloat(binding, *TransformOf(child), bound), kBindNoValue);
    // The Animator's own parameters answer a float but stay unbound.
    GenericBinding animator;
    // The curve was bound to the active state earlier and is reused, so the check for kUnbound
    // also shows that no old target survives the later binds.
    animator.classID = 95;
    EXPECT_EQ(registry.BindFloat(animator, *TransformOf(child), bound), kBindFloatValue);
    EXPECT_EQ(bound.targetType, kUnbound);
    // Object-reference curves bind only through custom bindings and scripts.
    EXPECT_EQ(registry.BindPPtr(binding, *TransformOf(child), bound), kBindNoValue);
}

TEST_F(AnimationTest, FieldWritesReportChangesOnce)
{
    float field = 0.0f;
    BoundCurve floatCurve;
    floatCurve.targetType = kBindFieldFloat;
    // The curve points straight at a local variable, with no target object, which tests the
    // comparison and the write on their own.
    floatCurve.targetPtr = &field;
    EXPECT_TRUE(floatCurve.SetFloatValue(2.5f));
    EXPECT_FALSE(floatCurve.SetFloatValue(2.5f));
    EXPECT_EQ(floatCurve.GetFloatValue(), 2.5f);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // NaN is unequal even to itself, so writing it twice counts as a change both times; a caller
    // cannot rely on a repeated write being quiet.
    EXPECT_TRUE(floatCurve.SetFloatValue(nan));
    EXPECT_TRUE(floatCurve.SetFloatValue(nan));

    uint8_t flag = 0;
    BoundCurve boolCurve;
    boolCurve.targetType = kBindFieldBool;
    boolCurve.targetPtr = &flag;
    EXPECT_FALSE(boolCurve.SetFloatValue(0.001f));
    EXPECT_EQ(flag, 0);
    EXPECT_TRUE(boolCurve.SetFloatValue(0.0011f));
    EXPECT_EQ(flag, 1);
    // 7 maps to true and the flag is already 1, so nothing changes. The number itself is lost, and
    // the read gives 1.
    EXPECT_FALSE(boolCurve.SetFloatValue(7.0f));
    EXPECT_EQ(boolCurve.GetFloatValue(), 1.0f);
    EXPECT_TRUE(boolCurve.SetFloatValue(nan)); // NaN is neither above nor below the band: false
    EXPECT_EQ(flag, 0);
}

TEST_F(AnimationTest, NativeComponentFieldsBindThroughTheirTypeTrees)
{
    AnimationBindingRegistry& registry = AnimationBindingRegistry::Get();
    GameObject* object = MakeObject("Lamp", "MeshRenderer");
    ASSERT_NE(object, nullptr);
    Transform* transform = TransformOf(object);
    Renderer* renderer = static_cast<Renderer*>(object->FindComponentDerived(25));
    ASSERT_NE(renderer, nullptr);
    // answer is what BindFloat returns and kind is the targetType it leaves in the curve; a
    // refusal has to show in both.
    struct Case
    {
        int classID;
        const char* attribute;
        int answer;
        int kind;
    } cases[] = {
        {4, "m_LocalPosition.y", kBindFloatValue, kBindFieldFloat}, // a nested float by dotted path
        {25, "m_CastShadows", kBindBoolValue, kBindFieldBool},     // found on the derived MeshRenderer
        {25, "m_LightmapTilingOffset.x", kBindNoValue, kUnbound},  // excluded from animation
        {25, "m_Materials", kBindNoValue, kUnbound},               // not a float
        {25, "m_NoSuchField", kBindNoValue, kUnbound},
        {108, "m_Intensity", kBindNoValue, kUnbound},               // no component of the class
        {300, "m_LocalPosition.y", kBindNoValue, kUnbound},         // beyond the class table
    };
    for (const Case& c : cases)
    {
        GenericBinding binding;
        binding.classID = static_cast<uint16_t>(c.classID);
        binding.attribute = AnimationAttributeHash(c.attribute);
        BoundCurve bound;
        EXPECT_EQ(registry.BindFloat(binding, *transform, bound), c.answer) << c.attribute;
        EXPECT_EQ(bound.targetType, c.kind) << c.attribute;
    }

    GenericBinding height;
    height.classID = 4;
    height.attribute = AnimationAttributeHash("m_LocalPosition.y");
    BoundCurve bound;
    ASSERT_EQ(registry.BindFloat(height, *transform, bound), kBindFloatValue);
    EXPECT_EQ(bound.targetObject, transform);
    // Native fields differ from the custom and active kinds: a real change answers true, which
    // asks the caller to notify the target. The same value again answers false, so an idle curve
    // causes no notifications.
    EXPECT_TRUE(bound.SetFloatValue(4.5f));
    EXPECT_EQ(transform->GetLocalPosition().y, 4.5f);
    EXPECT_FALSE(bound.SetFloatValue(4.5f));
    EXPECT_EQ(bound.GetFloatValue(), 4.5f);
    BoundCurve::NotifyTarget(*transform);

    GenericBinding shadows;
    shadows.classID = 25;
    shadows.attribute = AnimationAttributeHash("m_CastShadows");
    ASSERT_EQ(registry.BindFloat(shadows, *transform, bound), kBindBoolValue);
    EXPECT_EQ(bound.targetObject, renderer);
    // The test picks the value that flips the current state, 0.001 for off or 0.0011 for on, so
    // the write is a real change whatever the renderer's default is.
    const bool before = renderer->GetCastShadows();
    EXPECT_EQ(bound.SetFloatValue(before ? 0.001f : 0.0011f), true);
    EXPECT_EQ(renderer->GetCastShadows(), !before);
    // Object-reference curves never bind to native fields.
    EXPECT_EQ(registry.BindPPtr(shadows, *transform, bound), kBindNoValue);
}

TEST_F(AnimationTest, RendererMaterialSlotsAndPropertiesBindThroughTheirSlots)
{
    AnimationBindingRegistry& registry = AnimationBindingRegistry::Get();
    // The stand-in leaves slot 22; the registry's own binding comes back.
    registry.Unregister(kProbeSlot, &m_Probe);
    ASSERT_EQ(registry.GetBinding(kBindRendererMaterialProperty), &GetRendererMaterialAnimationBinding());
    ASSERT_EQ(registry.GetBinding(kBindRendererMaterialSlot), &GetRendererAnimationBinding());
    GameObject* object = MakeObject("Lamp", "MeshRenderer");
    Renderer* renderer = static_cast<Renderer*>(object->FindComponentDerived(25));
    renderer->SetMaterialCount(2);
    renderer->SetMaterial(1, 4242);

    // For a "material." text the low 28 bits of the attribute hold the name's hash and the top
    // four bits tell the suffix: 8 for none, 5 for .g, 2 for .z and 7 for .a. So "_Glow" and
    // "_Glow.g" share their low bits and differ in the top ones. For a material slot the attribute
    // is simply the index, 1 for "data[1]".
    struct Case
    {
        const char* text;
        bool pptr;
        int slot; // 0: no binding accepts it
        uint32_t attribute;
    } cases[] = {
        {"m_Materials.Array.data[1]", true, kBindRendererMaterialSlot, 1},
        {"m_Materials.Array.data[]", true, 0, 0},
        {"m_Materials.Array.data[1]", false, 0, 0},
        {"material._Glow", false, kBindRendererMaterialProperty, 0x80000000u | (Crc32OfString("_Glow") & 0x0FFFFFFFu)},
        {"material._Glow.g", false, kBindRendererMaterialProperty, 0x50000000u | (Crc32OfString("_Glow") & 0x0FFFFFFFu)},
        {"material._Glow.z", false, kBindRendererMaterialProperty, 0x20000000u | (Crc32OfString("_Glow") & 0x0FFFFFFFu)},
        {"material._Glow.a", false, kBindRendererMaterialProperty, 0x70000000u | (Crc32OfString("_Glow") & 0x0FFFFFFFu)},
        {"material.", false, 0, 0},
        {"material._Glow", true, 0, 0},
        {"material._Glow.q", false, 0, 0},
        {"material._Glow.ab", false, 0, 0},
        {"material._Glow.", false, 0, 0},
        {"material..x", false, 0, 0},
    };
    for (const Case& c : cases)
    {
        GenericBinding parsed;
        EXPECT_EQ(registry.ParseCustomAttribute(25, c.text, c.pptr, parsed), c.slot != 0) << c.text;
        if (c.slot == 0)
            continue;
        EXPECT_EQ(parsed.customType, c.slot) << c.text;
        EXPECT_EQ(parsed.attribute, c.attribute) << c.text;
    }

    // The index 1 goes from the text into the attribute and from there to the renderer's second
    // material, whose ID was set to 4242 above.
    GenericBinding slot;
    ASSERT_TRUE(registry.ParseCustomAttribute(25, "m_Materials.Array.data[1]", true, slot));
    BoundCurve material;
    EXPECT_EQ(registry.BindPPtr(slot, *TransformOf(object), material), 21);
    EXPECT_EQ(material.GetPPtrValue(), 4242);
    // The write takes effect although the answer is false, as with the other custom kinds.
    EXPECT_FALSE(material.SetPPtrValue(77));
    EXPECT_EQ(renderer->GetMaterialID(1), 77);
    // Binding does not compare the index with the material count. Index 5 of 2 binds like a valid
    // one, and the range is applied at each access: the write is dropped and the read gives 0.
    GenericBinding beyond = slot;
    beyond.attribute = 5;
    ASSERT_EQ(registry.BindPPtr(beyond, *TransformOf(object), material), 21);
    material.SetPPtrValue(9); // beyond the count: nothing
    EXPECT_EQ(material.GetPPtrValue(), 0);

    // A name no shader has declared yet is interned by parsing; the curve writes the block.
    GenericBinding glow;
    ASSERT_TRUE(registry.ParseCustomAttribute(25, "material._AnimatedGlowNeverSeen.g", false, glow));
    BoundCurve property;
    ASSERT_EQ(registry.BindFloat(glow, *TransformOf(object), property), kBindFloatValue);
    const FastPropertyName name("_AnimatedGlowNeverSeen");
    EXPECT_EQ(property.GetFloatValue(), 0.0f) << "no block entry and no material";
    EXPECT_FALSE(property.SetFloatValue(0.25f)) << "custom kinds ask for no notification";
    EXPECT_EQ(property.GetFloatValue(), 0.25f);
    MaterialColor colour;
    // The suffix .g puts the value into the green part of a colour entry in the renderer's own
    // property block, under the index that the name was interned with.
    ASSERT_TRUE(renderer->GetCustomProperties().GetColor(name.index, colour));
    EXPECT_FLOAT_EQ(colour.g, 0.25f);
    const FastPropertyName level("_AnimatedLevel");
    GenericBinding plain;
    ASSERT_TRUE(registry.ParseCustomAttribute(25, "material._AnimatedLevel", false, plain));
    BoundCurve scalar;
    ASSERT_EQ(registry.BindFloat(plain, *TransformOf(object), scalar), kBindFloatValue);
    scalar.SetFloatValue(3.0f);
    EXPECT_EQ(scalar.GetFloatValue(), 3.0f);
    // Without a suffix the value is stored as a float entry in the block, not as part of a colour.
    ASSERT_NE(renderer->GetCustomProperties().FindFloat(level.index), nullptr);
    // A binding that names the transform's class finds no renderer there.
    GenericBinding misplaced = plain;
    misplaced.classID = 4;
    EXPECT_EQ(registry.BindFloat(misplaced, *TransformOf(object), scalar), kBindNoValue);
}

TEST_F(AnimationTest, LegacyCurvesBindBelowTheRootAndListTheTopmostAnimatedTransforms)
{
    GameObject* root = MakeObject("Root");
    GameObject* arm = MakeChild(root, "Arm");
    GameObject* hand = MakeChild(arm, "Hand");
    GameObject* leg = MakeChild(root, "Leg");
    using Key = Animation::LegacyCurveKey;
    // The keys cover the three transform values, a path that does not exist, a class other than 4
    // and a property from a custom binding, so bound and unbound records stand side by side.
    const std::vector<Key> keys = {
        {"Arm", 4, "m_LocalRotation", 0},
        {"Arm/Hand", 4, "m_LocalPosition", 0},
        {"Leg", 4, "m_LocalScale", 0},
        {"Missing", 4, "m_LocalPosition", 0},
        {"Leg", 224, "m_LocalRotation", 0}, // only class 4 names the transform's own values
        {"Arm", 4, "probe.v", 0},
    };
    std::vector<Animation::LegacyBoundCurve> bound;
    std::vector<Transform*> animated;
    const int kinds = Animation::BindCurves(keys, TransformOf(root), bound, animated);
    // The result is a set of bits gathered over all keys: rotation from the arm, position from the
    // hand and scale from the leg. The missing path and the class 224 key add nothing to it.
    EXPECT_EQ(kinds, Animation::kBoundPosition | Animation::kBoundRotation | Animation::kBoundScale);
    ASSERT_EQ(bound.size(), keys.size()) << "one record per key, bound or not";
    EXPECT_TRUE(bound[0].rotation);
    EXPECT_EQ(bound[0].bound.targetObject, TransformOf(arm));
    EXPECT_EQ(bound[1].vectorKind, kBindLocalPosition);
    EXPECT_EQ(bound[1].bound.targetObject, TransformOf(hand));
    EXPECT_EQ(bound[2].vectorKind, kBindLocalScale);
    EXPECT_EQ(bound[3].bound.targetType, kUnbound);
    EXPECT_FALSE(bound[4].rotation);
    EXPECT_NE(bound[4].bound.targetType, kBindLocalRotation);
    EXPECT_EQ(bound[5].bound.targetObject, TransformOf(arm)) << "a component property binds through the registry";
    // The hand is reached through the arm.
    EXPECT_EQ(animated, (std::vector<Transform*>{TransformOf(arm), TransformOf(leg)}));

    // Only the root's position: the root alone, kind 1; no root, nothing.
    const int rootKinds =
        Animation::BindCurves({{"", 4, "m_LocalPosition", 0}, {"Leg", 4, "probe.v", 0}}, TransformOf(root), bound,
                              animated);
    EXPECT_EQ(rootKinds, Animation::kBoundPosition);
    EXPECT_EQ(animated, (std::vector<Transform*>{TransformOf(root)}));
    // With no root the call still gives one unbound record per key, so code that walks keys and
    // records by the same index keeps working.
    EXPECT_EQ(Animation::BindCurves(keys, nullptr, bound, animated), 0);
    EXPECT_TRUE(animated.empty());
    ASSERT_EQ(bound.size(), keys.size());
    EXPECT_EQ(bound[0].bound.targetType, kUnbound);
}

TEST_F(AnimationTest, LegacyFloatWritesReportEveryHandledKind)
{
    GameObject* root = MakeObject("Root");
    GameObject* arm = MakeChild(root, "Arm");
    using Key = Animation::LegacyCurveKey;
    const std::vector<Key> keys = {
        {"Arm", 4, "m_LocalPosition.y", 0}, // a float field through the type tree
        {"Arm", 1, "m_IsActive", 0},
        {"Arm", 4, "probe.v", 0},
        {"Arm", 4, "m_NoSuchField", 0},
    };
    std::vector<Animation::LegacyBoundCurve> bound;
    std::vector<Transform*> animated;
    Animation::BindCurves(keys, TransformOf(root), bound, animated);
    ASSERT_EQ(bound.size(), keys.size());
    ASSERT_EQ(bound[0].bound.targetType, kBindFieldFloat);
    // The answer here means "handled", unlike BoundCurve::SetFloatValue, which answers false for
    // an unchanged field and for the active and custom kinds. Writing 3 twice to curve 0 is
    // therefore true both times, and just the unbound curve 3 gives false.
    struct Case
    {
        size_t curve;
        float value;
        bool handled;
    } cases[] = {
        {0, 3.0f, true}, {0, 3.0f, true}, // the same value again is still a handled write
        {1, 1.0f, true}, {2, 0.5f, true}, {3, 1.0f, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Animation::SetFloatValue(bound[c.curve], c.value), c.handled) << keys[c.curve].attribute;
    // These reads confirm that the handled writes reached the transform and the probe, which the
    // answers alone would not prove.
    EXPECT_EQ(TransformOf(arm)->GetLocalPosition().y, 3.0f);
    EXPECT_EQ(m_Probe.values[TransformOf(arm)], 0.5f);
}
