// The attributes the interface attaches to its own members, read back through the run time
// over every area: the defaults of the short overloads and the marker on each short overload.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "platform/tressel/Class.h"
#include "platform/tressel/CoreLibrary.h"
#include "platform/tressel/MetadataFile.h"
#include "platform/tressel/Registration.h"
#include "platform/tressel/Runtime.h"
#include "scripting-api/MovraEngine/Assets/AssetClasses.h"
#include "scripting-api/MovraEngine/Assets/ParameterDefaults.h"

namespace ShortOverloadAttributesTests
{
using MovraEngine::ParameterDefaultAttribute;
using MovraEngine::PlainMarkerAttribute;

class ShortOverloadAttributes : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        if (!tressel::IsInitialized())
            tressel::Initialize("Attribute Tests");
        ASSERT_NE(tressel::OpenAssembly(tressel::GetDomain(), "MovraEngine.dll"), nullptr);
    }

    static tressel::Method* Member(const char* className, const char* name, const char* parameters)
    {
        tressel::Class* klass = tressel::FindClassByTypeName(className);
        return klass ? tressel::MethodBySignature(klass, name, parameters) : nullptr;
    }
};

std::string DefaultText(const tressel::Method* method, int index)
{
    tressel::Object* attribute =
        tressel::NewParameterAttributeObject(method, index, tressel::ClassOf<ParameterDefaultAttribute>());
    if (attribute == nullptr)
        return "(none)";
    tressel::Object* value = static_cast<ParameterDefaultAttribute*>(attribute)->get_Value();
    return value ? tressel::StringToUtf8(static_cast<tressel::String*>(value)) : "(null)";
}

TEST_F(ShortOverloadAttributes, DefaultsReadBackFromTheLongForms)
{
    struct Case
    {
        const char* className;
        const char* method;
        const char* parameters;
        int index;
        const char* text;
    };
    const Case cases[] = {
        {"MovraEngine.Physics", "Raycast",
         "MovraEngine.Vector3,MovraEngine.Vector3,MovraEngine.RaycastHit&,System.Single,System.Int32", 3,
         "Mathf.Infinity"},
        {"MovraEngine.Physics", "Raycast",
         "MovraEngine.Vector3,MovraEngine.Vector3,MovraEngine.RaycastHit&,System.Single,System.Int32", 4,
         "DefaultRaycastLayers"},
        {"MovraEngine.Physics", "Raycast", "MovraEngine.Ray,MovraEngine.RaycastHit&,System.Single,System.Int32", 3,
         "DefaultRaycastLayers"},
        {"MovraEngine.Quaternion", "LookRotation", "MovraEngine.Vector3,MovraEngine.Vector3", 1, "Vector3.up"},
        {"MovraEngine.WebForm", "AddField", "System.String,System.String,System.Text.Encoding", 2,
         "System.Text.Encoding.UTF8"},
        {"MovraEngine.Object", "DestroyImmediate", "MovraEngine.Object,System.Boolean", 1, "false"},
        {"MovraEngine.Texture2D", "GetPixels", "System.Int32", 0, "0"},
        {"MovraEngine.Animation", "CrossFade", "System.String,System.Single,MovraEngine.PlayMode", 1, "0.3f"},
        {"MovraEngine.Animation", "AddClip",
         "MovraEngine.AnimationClip,System.String,System.Int32,System.Int32,System.Boolean", 2, "int.MinValue"},
        {"MovraEngine.Mathf", "SmoothDamp",
         "System.Single,System.Single,System.Single&,System.Single,System.Single,System.Single", 5,
         "Time.deltaTime"},
        // Parameters no short overload fills carry none.
        {"MovraEngine.Physics", "Raycast",
         "MovraEngine.Vector3,MovraEngine.Vector3,MovraEngine.RaycastHit&,System.Single,System.Int32", 2, nullptr},
        {"MovraEngine.Quaternion", "LookRotation", "MovraEngine.Vector3,MovraEngine.Vector3", 0, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.className) + "::" + c.method + "(" + c.parameters + ") #" +
                     std::to_string(c.index));
        tressel::Method* method = Member(c.className, c.method, c.parameters);
        ASSERT_NE(method, nullptr);
        EXPECT_EQ(DefaultText(method, c.index), c.text ? c.text : "(none)");
        if (c.text == nullptr)
            continue;
        // The object read back is the attribute class's own: equal to one made from the same text.
        auto* readBack = static_cast<ParameterDefaultAttribute*>(
            tressel::NewParameterAttributeObject(method, c.index, tressel::ClassOf<ParameterDefaultAttribute>()));
        ASSERT_NE(readBack, nullptr);
        EXPECT_EQ(readBack->klass, tressel::ClassOf<ParameterDefaultAttribute>());
        auto* fresh = static_cast<ParameterDefaultAttribute*>(tressel::NewObject(tressel::ClassOf<ParameterDefaultAttribute>()));
        fresh->Construct(tressel::NewString(c.text));
        EXPECT_TRUE(readBack->Equals(fresh));
        EXPECT_EQ(readBack->GetHashCode(), fresh->GetHashCode());
        // The attribute base class finds it too.
        EXPECT_TRUE(tressel::MethodParamHasAttribute(method, c.index, tressel::ClassOf<tressel::Attribute>()));
    }
}

TEST_F(ShortOverloadAttributes, ShortOverloadsCarryTheMarkerAndLongFormsDoNot)
{
    struct Case
    {
        const char* className;
        const char* method;
        const char* parameters;
        bool marked;
    };
    const Case cases[] = {
        {"MovraEngine.Physics", "Raycast", "MovraEngine.Vector3,MovraEngine.Vector3,MovraEngine.RaycastHit&", true},
        {"MovraEngine.Physics", "Raycast", "MovraEngine.Ray,MovraEngine.RaycastHit&", true},
        {"MovraEngine.Physics", "Raycast",
         "MovraEngine.Vector3,MovraEngine.Vector3,MovraEngine.RaycastHit&,System.Single,System.Int32", false},
        {"MovraEngine.Animation", "CrossFade", "System.String", true},
        {"MovraEngine.Animation", "CrossFade", "System.String,System.Single", true},
        {"MovraEngine.Animation", "CrossFade", "System.String,System.Single,MovraEngine.PlayMode", false},
        {"MovraEngine.RenderTexture", "GetTemporary", "System.Int32,System.Int32", true},
        {"MovraEngine.Texture2D", ".ctor", "System.Int32,System.Int32", true},
        {"MovraEngine.WebForm", "AddField", "System.String,System.String", true},
        // Overloads of their own: nothing is defaulted.
        {"MovraEngine.Debug", "LogError", "System.Object", false},
        {"MovraEngine.Texture2D", "Resize", "System.Int32,System.Int32", false},
    };
    tressel::Class* marker = tressel::ClassOf<PlainMarkerAttribute>();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.className) + "::" + c.method + "(" + c.parameters + ")");
        tressel::Method* method = Member(c.className, c.method, c.parameters);
        ASSERT_NE(method, nullptr);
        EXPECT_EQ(tressel::MethodHasAttribute(method, marker), c.marked);
        tressel::Object* object = tressel::NewMethodAttributeObject(method, marker);
        EXPECT_EQ(object != nullptr, c.marked);
        if (object)
        {
            EXPECT_EQ(object->klass, marker);
        }
    }
}

TEST_F(ShortOverloadAttributes, AnimationRegistersTheShortFormsOfItsInterface)
{
    for (const char* parameters : {"", "MovraEngine.PlayMode", "System.String", "System.String,MovraEngine.PlayMode"})
        EXPECT_NE(Member("MovraEngine.Animation", "Play", parameters), nullptr) << parameters;
    for (const char* parameters : {"System.String", "System.String,MovraEngine.QueueMode"})
        EXPECT_NE(Member("MovraEngine.Animation", "PlayQueued", parameters), nullptr) << parameters;
    EXPECT_NE(Member("MovraEngine.Animation", "AddClip", "MovraEngine.AnimationClip,System.String"), nullptr);
}

// An overload whose parameters begin with another's without filling them by default.
bool IsSeparateOverload(const std::string& member)
{
    static const std::set<std::string> separate = {
        "MovraEngine.Animation::Stop()",
        "MovraEngine.Animation::Rewind()",
        "MovraEngine.Bounds::IntersectRay(MovraEngine.Ray)",
        "MovraEngine.Bounds::ToString()",
        "MovraEngine.Component::GetComponents(System.Type)",
        "MovraEngine.ComputeBuffer::Dispose()",
        "MovraEngine.Debug::LogError(System.Object)",
        "MovraEngine.Debug::LogWarning(System.Object)",
        "MovraEngine.Display::.ctor()",
        "MovraEngine.Events.EngineCallBase::.ctor()",
        "MovraEngine.Event::.ctor()",
        "MovraEngine.GUIContent::.ctor()",
        "MovraEngine.GUILayoutItem::.ctor(System.Single,System.Single,System.Single,System.Single,MovraEngine."
        "GUIStyle)",
        "MovraEngine.GUIStyleState::.ctor()",
        "MovraEngine.GameObject::.ctor()",
        "MovraEngine.GameObject::.ctor(System.String)",
        "MovraEngine.Mathf::Log(System.Single)",
        "MovraEngine.Matrix4x4::ToString()",
        "MovraEngine.MovraException::.ctor()",
        "MovraEngine.MovraException::.ctor(System.String)",
        "MovraEngine.Object::Instantiate(MovraEngine.Object)",
        "MovraEngine.RectOffset::.ctor()",
        "MovraEngine.RenderTexture::DiscardContents()",
        "MovraEngine.Texture2D::GetPixels(System.Int32)",
        "MovraEngine.Texture2D::Resize(System.Int32,System.Int32)",
        "MovraEngine.Vector3::ToString()",
        "MovraEngine.WWW::.ctor(System.String)",
        "MovraEngine.WWW::.ctor(System.String,System.Byte[])",
    };
    return separate.count(member) != 0;
}

TEST_F(ShortOverloadAttributes, EveryShortOverloadIsMarkedAndEveryFilledParameterHasItsDefault)
{
    EXPECT_TRUE(MovraEngine::UnattachedShortOverloads().empty())
        << MovraEngine::UnattachedShortOverloads().front();

    tressel::Class* marker = tressel::ClassOf<PlainMarkerAttribute>();
    tressel::Class* defaultAttribute = tressel::ClassOf<ParameterDefaultAttribute>();
    tressel::Image* engine = tressel::OpenAssembly(tressel::GetDomain(), "MovraEngine.dll")->image;
    int marked = 0;
    int defaulted = 0;
    for (tressel::Class* klass : engine->classes)
    {
        const std::string className = tressel::ClassFullName(klass);
        for (tressel::Method& method : klass->methods)
        {
            for (size_t i = 0; i < method.params.size(); ++i)
                defaulted += tressel::MethodParamHasAttribute(&method, static_cast<int>(i), defaultAttribute);
            const std::string member = className + "::" + method.name + "(" + tressel::MethodParameterList(&method) + ")";
            const bool isMarked = tressel::MethodHasAttribute(&method, marker);
            marked += isMarked;
            // The overloads whose parameters this one's begin.
            bool hasLongForm = false;
            bool someLongFormFilled = false;
            for (tressel::Method& longer : klass->methods)
            {
                if (longer.name != method.name || longer.params.size() <= method.params.size() ||
                    (longer.flags & tressel::kMethodStatic) != (method.flags & tressel::kMethodStatic) ||
                    !std::equal(method.params.begin(), method.params.end(), longer.params.begin()))
                    continue;
                hasLongForm = true;
                bool filled = true;
                for (size_t i = method.params.size(); i < longer.params.size(); ++i)
                    filled = filled && tressel::MethodParamHasAttribute(&longer, static_cast<int>(i), defaultAttribute);
                someLongFormFilled = someLongFormFilled || filled;
            }
            if (isMarked)
            {
                EXPECT_TRUE(someLongFormFilled) << member << " is marked but no long form has its defaults";
            }
            else if (hasLongForm)
            {
                EXPECT_TRUE(IsSeparateOverload(member)) << member << " looks like a short overload without its marker";
            }
        }
    }
    // Every row of the table is one marked overload; rows sharing a long form share its defaults
    // (a parameter is keyed by its place from the end of the long form).
    std::set<std::string> filledParameters;
    for (const MovraEngine::ShortOverload& row : MovraEngine::ShortOverloads())
        for (size_t i = 0; i < row.defaults.size(); ++i)
            filledParameters.insert(std::string(row.className) + "::" + row.method + "(" + row.longForm + ")#" +
                                    std::to_string(row.defaults.size() - i));
    EXPECT_EQ(marked, static_cast<int>(MovraEngine::ShortOverloads().size()));
    EXPECT_EQ(defaulted, static_cast<int>(filledParameters.size()));
    std::printf("%d short overloads, %d defaulted parameters\n", marked, defaulted);
}

TEST_F(ShortOverloadAttributes, TheMetadataFileListsTheAttributesOfMembersAndParameters)
{
    const std::vector<std::string> lines = tressel::MetadataLines();
    const std::string longForm = "method Raycast flags 0x16 slot -1 returns System.Boolean "
                                 "(MovraEngine.Vector3,MovraEngine.Vector3,MovraEngine.RaycastHit&,System.Single,"
                                 "System.Int32)";
    auto method = std::find(lines.begin(), lines.end(), longForm);
    ASSERT_NE(method, lines.end());
    ASSERT_NE(method + 1, lines.end());
    EXPECT_EQ(*(method + 1), "param 3 [MovraEngine.ParameterDefaultAttribute(\"Mathf.Infinity\")]");
    EXPECT_EQ(*(method + 2), "param 4 [MovraEngine.ParameterDefaultAttribute(\"DefaultRaycastLayers\")]");
    const std::string shortForm = "method Raycast flags 0x16 slot -1 returns System.Boolean "
                                  "(MovraEngine.Ray,MovraEngine.RaycastHit&) [MovraEngine.PlainMarkerAttribute]";
    EXPECT_NE(std::find(lines.begin(), lines.end(), shortForm), lines.end());
}
} // namespace ShortOverloadAttributesTests
