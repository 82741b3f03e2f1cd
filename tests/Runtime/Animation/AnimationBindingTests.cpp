#include <cmath>
#include <cstdio>
#include <limits>

#include "tests/Runtime/Animation/AnimationTestSupport.h"

using namespace AnimationTests;

namespace
{
// zlib's crc32 of each text, from Debian's python3, one per line.
std::vector<std::string> PythonCrc32s(const std::vector<std::string>& texts)
{
    std::string command = "/usr/bin/python3 -c 'import sys, zlib\nfor a in sys.argv[1:]: print(zlib.crc32(a.encode()))'";
    for (const std::string& text : texts)
        command += " '" + text + "'";
    std::vector<std::string> lines;
    if (FILE* pipe = popen((command + " 2>&1").c_str(), "r"))
    {
        char buffer[256];
        while (fgets(buffer, sizeof(buffer), pipe) != nullptr)
        {
            std::string line(buffer);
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
    const std::vector<std::string> texts = {"m_IsActive", "", "m_Enabled", "colorValue1.r", "a.b.c", "\xc3\xa9t\xc3\xa9"};
    const std::vector<std::string> expected = PythonCrc32s(texts);
    ASSERT_EQ(expected.size(), texts.size()) << "python3 with zlib must run";
    for (size_t i = 0; i < texts.size(); ++i)
        EXPECT_EQ(std::to_string(AnimationAttributeHash(texts[i])), expected[i]) << texts[i];
    EXPECT_EQ(AnimationBindingRegistry::Get().GetIsActiveHash(), AnimationAttributeHash("m_IsActive"));
}

TEST_F(AnimationTest, OnlyTheModuleSlotsTakeBindings)
{
    AnimationBindingRegistry& registry = AnimationBindingRegistry::Get();
    ProbeBinding other;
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
    ASSERT_TRUE(registry.ParseCustomAttribute(4, "probe.glow", false, binding));
    EXPECT_EQ(binding.customType, kProbeSlot);
    EXPECT_EQ(binding.classID, 4);
    EXPECT_EQ(binding.attribute, AnimationAttributeHash("glow"));
    GenericBinding untouched;
    EXPECT_FALSE(registry.ParseCustomAttribute(4, "probe.glow", true, untouched)); // reference curve
    EXPECT_FALSE(registry.ParseCustomAttribute(4, "m_Glow", false, untouched));
    EXPECT_EQ(untouched.customType, 0);

    BoundCurve bound;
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

    binding.path = AnimationAttributeHash("Child");
    ASSERT_EQ(registry.BindFloat(binding, *TransformOf(child), bound), kBindBoolValue);
    EXPECT_EQ(bound.targetType, kBindGameObjectActive);
    EXPECT_EQ(bound.targetObject, child);
    struct Case
    {
        float value;
        bool active;
    } cases[] = {{0.001f, false}, {0.0011f, true}, {-0.001f, false}, {-0.5f, true}, {0.0f, false}};
    for (const Case& c : cases)
    {
        EXPECT_FALSE(bound.SetFloatValue(c.value)) << c.value;
        EXPECT_EQ(child->IsSelfActive(), c.active) << c.value;
        EXPECT_EQ(bound.GetFloatValue(), c.active ? 1.0f : 0.0f);
    }

    binding.attribute = AnimationAttributeHash("m_Layer");
    EXPECT_EQ(registry.BindFloat(binding, *TransformOf(child), bound), kBindNoValue);
    // The Animator's own parameters answer a float but stay unbound.
    GenericBinding animator;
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
    floatCurve.targetPtr = &field;
    EXPECT_TRUE(floatCurve.SetFloatValue(2.5f));
    EXPECT_FALSE(floatCurve.SetFloatValue(2.5f));
    EXPECT_EQ(floatCurve.GetFloatValue(), 2.5f);
    const float nan = std::numeric_limits<float>::quiet_NaN();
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
    EXPECT_FALSE(boolCurve.SetFloatValue(7.0f));
    EXPECT_EQ(boolCurve.GetFloatValue(), 1.0f);
    EXPECT_TRUE(boolCurve.SetFloatValue(nan)); // NaN is neither above nor below the band: false
    EXPECT_EQ(flag, 0);
}
