// Cloth and joint records with one damaged field, loaded from a level file: the value outside
// what the record allows is named in one line (file, object, field, value, what happens
// instead), replaced by a safe value or kept where the kit refuses the joint for it, and the
// load goes on; values the records allow load without a word.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Physics/CharacterJoint.h"
#include "Runtime/Physics/Cloth.h"
#include "Runtime/Physics/HingeJoint.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Scene/AddComponent.h"
#include "Runtime/Scene/DestroyObject.h"
#include "tests/Runtime/Serialize/DamagedRecordSupport.h"
#include "tests/TestTempDir.h"

namespace PhysicsDamagedRecordTests
{
using namespace DamagedRecordSupport;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInfinity = std::numeric_limits<float>::infinity();

struct Case
{
    int classId;
    const char* field; // dotted path in the type tree
    bool integer;      // the field is an int32 (else a float)
    float damaged;
    // After "<field> is " in the one line; empty: the value is allowed and nothing is said.
    const char* message;
    float loaded; // the field's value after the load
};

// A floats' equality that holds for two NaNs.
bool Same(float a, float b)
{
    return std::memcmp(&a, &b, sizeof(a)) == 0 || a == b;
}

// A vector is told whole: "m_Anchor.x" is reported as "m_Anchor".
std::string ReportedField(const std::string& field)
{
    for (const char* part : {".x", ".y", ".z"})
        if (field.size() > 2 && field.compare(field.size() - 2, 2, part) == 0)
            return field.substr(0, field.size() - 2);
    return field;
}

class PhysicsDamagedRecordTest : public ::testing::TestWithParam<Case>
{
protected:
    // The game object "Damaged" with a body and the component, written to the level file with
    // the field set to `damaged`; answers the file's path and the component's path identifier.
    std::string WriteLevel(const Case& c, int32_t& componentPathId)
    {
        GameObject* gameObject = CreateGameObject("Damaged", "Transform", nullptr);
        std::string error;
        if (c.classId != InteractiveCloth::kClassId && c.classId != SkinnedCloth::kClassId)
            AddComponentToGameObject(*gameObject, Rigidbody::kClassId, nullptr, &error);
        Component* component = AddComponentToGameObject(*gameObject, c.classId, nullptr, &error);
        EXPECT_NE(component, nullptr) << error;
        std::vector<Object*> objects{gameObject};
        for (int i = 0; i < gameObject->GetComponentCount(); ++i)
        {
            objects.push_back(gameObject->GetComponentAtIndex(i));
            if (objects.back() == component)
                componentPathId = static_cast<int32_t>(objects.size());
        }
        if (c.integer)
        {
            int32_t* field = FieldOf<int32_t>(*component, c.field);
            EXPECT_NE(field, nullptr) << c.field;
            if (field != nullptr)
                *field = static_cast<int32_t>(c.damaged);
        }
        else
        {
            float* field = FieldOf<float>(*component, c.field);
            EXPECT_NE(field, nullptr) << c.field;
            if (field != nullptr)
                *field = c.damaged;
        }
        const std::string path = (m_Folder.Path() / "level1").string();
        EXPECT_TRUE(WriteObjectsFile(path, objects));
        DestroyObjectImmediately(gameObject);
        return path;
    }

    TestTempDir m_Folder{"movra-physics-damaged"};
};

TEST_P(PhysicsDamagedRecordTest, OneLineNamesTheDamagedFieldAndTheLoadGoesOn)
{
    const Case& c = GetParam();
    int32_t componentPathId = 0;
    const std::string path = WriteLevel(c, componentPathId);
    FileLoad load(path);
    Component* component = load.Loaded<Component>(componentPathId);
    ASSERT_NE(component, nullptr) << load.Console();
    EXPECT_EQ(component->GetClassIdOfInstance(), c.classId);
    // The whole file loaded: the game object, active as stored, holds the component.
    ASSERT_NE(load.Loaded<GameObject>(1), nullptr);
    EXPECT_TRUE(load.Loaded<GameObject>(1)->IsSelfActive());
    EXPECT_EQ(component->GetGameObject(), load.Loaded<GameObject>(1));
    if (c.message[0] == '\0')
    {
        EXPECT_EQ(load.DamagedLines(), 0) << load.Console();
    }
    else
    {
        EXPECT_EQ(load.DamagedLines(), 1) << load.Console();
        const std::string line =
            DamagedLineStart(component->GetClassNameOfInstance(), "Damaged", path, ReportedField(c.field)) + c.message;
        EXPECT_NE(load.Console().find(line), std::string::npos) << "expected: " << line << "\nconsole:\n"
                                                              << load.Console();
    }
    if (c.integer)
    {
        const int32_t* field = FieldOf<int32_t>(*component, c.field);
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(*field, static_cast<int32_t>(c.loaded));
    }
    else
    {
        const float* field = FieldOf<float>(*component, c.field);
        ASSERT_NE(field, nullptr);
        EXPECT_TRUE(Same(*field, c.loaded)) << *field << " loaded, " << c.loaded << " expected";
    }
}

constexpr int kCloth = InteractiveCloth::kClassId;
constexpr int kSkinned = SkinnedCloth::kClassId;
constexpr int kHinge = HingeJoint::kClassId;
constexpr int kFixed = FixedJoint::kClassId;
constexpr int kSpring = SpringJoint::kClassId;
constexpr int kCharacter = CharacterJoint::kClassId;
constexpr int kConfigurable = ConfigurableJoint::kClassId;

const Case kCases[] = {
    // Cloth parameters: the default replaces a value outside the parameter's range.
    {kCloth, "m_Thickness", false, -1.0f, "-1, where it must be a finite number above 0; 0.2 is used instead.", 0.2f},
    {kCloth, "m_BendingStiffness", false, kNaN, "nan, where it must lie between 0 and 1; 0 is used instead.", 0.0f},
    {kCloth, "m_StretchingStiffness", false, 0.0f, "0, where it must be above 0 and at most 1; 1 is used instead.",
     1.0f},
    {kCloth, "m_Damping", false, 2.0f, "2, where it must lie between 0 and 1; 0 is used instead.", 0.0f},
    {kCloth, "m_ExternalAcceleration.y", false, kInfinity,
     "(0, inf, 0), where it must be finite; (0, 0, 0) is used instead.", 0.0f},
    {kCloth, "m_Friction", false, 1.5f, "1.5, where it must lie between 0 and 1; 0.5 is used instead.", 0.5f},
    {kCloth, "m_Density", false, 0.0f, "0, where it must be a finite number above 0; 1 is used instead.", 1.0f},
    {kCloth, "m_Pressure", false, -2.0f, "-2, where it must be a finite number of at least 0; 0 is used instead.",
     0.0f},
    {kCloth, "m_TearFactor", false, kNaN, "nan, where it must be a finite number of at least 0; 0 is used instead.",
     0.0f},
    {kCloth, "m_AttachmentResponse", false, 3.0f, "3, where it must lie between 0 and 1; 0.2 is used instead.", 0.2f},
    {kSkinned, "m_WorldVelocityScale", false, kInfinity, "inf, where it must be a finite number; 0.5 is used instead.",
     0.5f},
    {kSkinned, "m_Damping", false, -1.0f, "-1, where it must lie between 0 and 1; 0 is used instead.", 0.0f},
    // Values the cloth allows.
    {kCloth, "m_Thickness", false, 0.001f, "", 0.001f},
    {kCloth, "m_BendingStiffness", false, 1.0f, "", 1.0f},
    {kCloth, "m_StretchingStiffness", false, 1.0f, "", 1.0f},
    {kCloth, "m_Pressure", false, 0.0f, "", 0.0f},

    // Joints: a value that is not finite gets the field's default; a finite one the kit refuses
    // is kept, and the kit refuses the joint as it refuses any such descriptor.
    {kHinge, "m_Anchor.x", false, kNaN, "(nan, 0, 0), where it must be finite; (0, 0, 0) is used instead.", 0.0f},
    {kHinge, "m_BreakForce", false, kNaN,
     "nan, where it must be a finite number or +infinity; infinity (never breaking) is used instead.", kInfinity},
    {kFixed, "m_BreakTorque", false, -kInfinity,
     "-inf, where it must be a finite number or +infinity; infinity (never breaking) is used instead.", kInfinity},
    {kHinge, "m_Limits.minBounce", false, 1.5f,
     "1.5, where it must lie between 0 and 1; the physics kit refuses the joint.", 1.5f},
    {kHinge, "m_Motor.force", false, -1.0f, "-1, where it must be at least 0; the physics kit refuses the joint.",
     -1.0f},
    {kHinge, "m_Spring.targetPosition", false, kInfinity, "inf, where it must be a finite number; 0 is used instead.",
     0.0f},
    {kHinge, "m_Limits.max", false, kNaN, "nan, where it must be a finite number; 0 is used instead.", 0.0f},
    {kSpring, "m_MinDistance", false, -1.0f, "-1, where it must be at least 0; the physics kit refuses the joint.",
     -1.0f},
    {kSpring, "m_Damper", false, kNaN, "nan, where it must be a finite number; 0.2 is used instead.", 0.2f},
    {kCharacter, "m_Swing1Limit.limit", false, kNaN, "nan, where it must be a finite number; 40 is used instead.",
     40.0f},
    {kCharacter, "m_LowTwistLimit.bounciness", false, -0.5f,
     "-0.5, where it must lie between 0 and 1; the physics kit refuses the joint.", -0.5f},
    {kConfigurable, "m_XMotion", true, 3.0f,
     "3, where it must be 0 (locked), 1 (limited) or 2 (free); the physics kit refuses the joint.", 3.0f},
    {kConfigurable, "m_XDrive.maximumForce", false, -1.0f,
     "-1, where it must be at least 0; the physics kit refuses the joint.", -1.0f},
    {kConfigurable, "m_XDrive.mode", true, -2147483648.0f,
     "-2147483648, where it must lie between 0 and 3; 0 is used instead.", 0.0f},
    {kConfigurable, "m_SlerpDrive.mode", true, 5.0f, "5, where it must lie between 0 and 3; 1 is used instead.", 1.0f},
    {kConfigurable, "m_TargetVelocity.z", false, kNaN,
     "(0, 0, nan), where it must be finite; (0, 0, 0) is used instead.", 0.0f},
    // Values the joints allow: any break force that is a number, hinge limits past a turn (the
    // kit step reports those), character limits its clamps bring back.
    {kHinge, "m_BreakForce", false, -5.0f, "", -5.0f},
    {kHinge, "m_BreakTorque", false, kInfinity, "", kInfinity},
    {kHinge, "m_Limits.min", false, -400.0f, "", -400.0f},
    {kCharacter, "m_Swing1Limit.limit", false, 200.0f, "", 180.0f},
    {kConfigurable, "m_XDrive.mode", true, 3.0f, "", 3.0f},
    {kConfigurable, "m_XDrive.maximumForce", false, std::numeric_limits<float>::max(), "",
     std::numeric_limits<float>::max()},
};

INSTANTIATE_TEST_SUITE_P(Fields, PhysicsDamagedRecordTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             return CaseName(info.param.field, info.index);
                         });
} // namespace PhysicsDamagedRecordTests
