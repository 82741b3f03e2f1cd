// The attributes the interface attaches to its own members, read back through the run time
// over every area: the defaults of the short overloads and the marker on each short overload.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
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

// The fixture holds no per-test state: the runtime and its engine assembly are process-wide, so
// one set-up serves the whole suite, and the tests just read metadata through them.
class ShortOverloadAttributes : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // Another suite in the same process may already have started the runtime, so it is
        // initialised here only when that has not happened yet.
        if (!tressel::IsInitialized())
            tressel::Initialize("Attribute Tests");
        // Opening by name must succeed before any lookup below makes sense; the test that walks
        // the whole image opens the assembly again in the same way and dereferences the result
        // directly.
        ASSERT_NE(tressel::OpenAssembly(tressel::GetDomain(), "MovraEngine.dll"), nullptr);
    }

    // Finds one overload by its exact signature: full type names joined by commas without spaces,
    // with "&" on by-reference parameters. An unknown class and an unknown signature both give
    // null, so callers check the result before using it.
    static tressel::Method* Member(const char* className, const char* name, const char* parameters)
    {
        tressel::Class* klass = tressel::FindClassByTypeName(className);
        return klass ? tressel::MethodBySignature(klass, name, parameters) : nullptr;
    }
};

// Turns the default of one parameter, counted from zero, into text that can be compared. "(none)"
// means the parameter has no attribute at all, while "(null)" means the attribute is there but
// holds a null value, so a failing comparison tells the two apart.
std::string DefaultText(const tressel::Method* method, int index)
{
    tressel::Object* attribute =
        tressel::NewParameterAttributeObject(method, index, tressel::ClassOf<ParameterDefaultAttribute>());
    if (attribute == nullptr)
        return "(none)";
    // The attribute was asked for by its own class, which is what makes this downcast valid;
    // get_Value returns a plain object, and the next line treats a non-null one as a string.
    tressel::Object* value = static_cast<ParameterDefaultAttribute*>(attribute)->get_Value();
    return value ? tressel::StringToUtf8(static_cast<tressel::String*>(value)) : "(null)";
}

// Looks up chosen parameters of long forms and compares the stored default text, then checks that
// the object made from the metadata behaves like one constructed by hand.
TEST_F(ShortOverloadAttributes, DefaultsReadBackFromTheLongForms)
{
    struct Case
    {
        const char* className;
        const char* method;
        const char* parameters;
        // Zero-based position in the long form's parameter list. In the five-parameter Raycast, 3
        // is the System.Single and 4 is the System.Int32 that follows it.
        int index;
        // The default as source text, not as an evaluated value: "0.3f" keeps its suffix and
        // "Time.deltaTime" stays an expression. A null pointer says that the parameter must carry
        // no default.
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
        // A default no overload omits.
        {"MovraEngine.WWW", "EscapeUrl", "System.String,System.Text.Encoding", 1, "System.Text.Encoding.UTF8"},
        // Parameters no short overload fills carry none.
        {"MovraEngine.Physics", "Raycast",
         "MovraEngine.Vector3,MovraEngine.Vector3,MovraEngine.RaycastHit&,System.Single,System.Int32", 2, nullptr},
        {"MovraEngine.Quaternion", "LookRotation", "MovraEngine.Vector3,MovraEngine.Vector3", 0, nullptr},
    };
    for (const Case& c : cases)
    {
        // Rows share the assertions below, so the trace names the member and the parameter index
        // in any failure message.
        SCOPED_TRACE(std::string(c.className) + "::" + c.method + "(" + c.parameters + ") #" +
                     std::to_string(c.index));
        // A signature that is not found ends the whole test at this row, because the lines below
        // would otherwise work on a null method.
        tressel::Method* method = Member(c.className, c.method, c.parameters);
        ASSERT_NE(method, nullptr);
        // A null expectation is mapped to the same "(none)" that DefaultText returns for a missing
        // attribute, so rows with and without a default go through one comparison.
        EXPECT_EQ(DefaultText(method, c.index), c.text ? c.text : "(none)");
        // Rows without a default stop here, since there is no attribute object to read back and no
        // text to build a comparison object from.
        if (c.text == nullptr)
            continue;
        // The object read back is the attribute class's own: equal to one made from the same text.
        auto* readBack = static_cast<ParameterDefaultAttribute*>(
            tressel::NewParameterAttributeObject(method, c.index, tressel::ClassOf<ParameterDefaultAttribute>()));
        ASSERT_NE(readBack, nullptr);
        // Comparing the class pointer pins the exact class; the cast above checks nothing at run
        // time.
        EXPECT_EQ(readBack->klass, tressel::ClassOf<ParameterDefaultAttribute>());
        auto* fresh = static_cast<ParameterDefaultAttribute*>(tressel::NewObject(tressel::ClassOf<ParameterDefaultAttribute>()));
        // The comparison object gets its value through the constructor, from a newly made string.
        // Equality therefore has to come from the contents, as the two attributes are separate
        // objects.
        fresh->Construct(tressel::NewString(c.text));
        EXPECT_TRUE(readBack->Equals(fresh));
        // Objects that compare equal must also hash alike, or they would be lost in hashed
        // collections, so both are checked together.
        EXPECT_EQ(readBack->GetHashCode(), fresh->GetHashCode());
        // The attribute base class finds it too.
        EXPECT_TRUE(tressel::MethodParamHasAttribute(method, c.index, tressel::ClassOf<tressel::Attribute>()));
    }
}

// Samples both sides of the rule: overloads that leave out defaulted parameters carry the marker,
// and the long forms they stand for do not. CrossFade shows the full ladder, with its one- and
// two-parameter forms marked and its three-parameter form unmarked.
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
        {"MovraEngine.TextGenerator", ".ctor", "", true},
        {"MovraEngine.WebForm", "AddField", "System.String,System.String", true},
        // Overloads of their own: nothing is defaulted.
        {"MovraEngine.Debug", "LogError", "System.Object", false},
        {"MovraEngine.Texture2D", "Resize", "System.Int32,System.Int32", false},
        {"MovraEngine.Texture2D", ".ctor", "System.Int32,System.Int32", false},
        {"MovraEngine.Application", "LoadLevelAsync", "System.String", false},
    };
    tressel::Class* marker = tressel::ClassOf<PlainMarkerAttribute>();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.className) + "::" + c.method + "(" + c.parameters + ")");
        tressel::Method* method = Member(c.className, c.method, c.parameters);
        ASSERT_NE(method, nullptr);
        // The yes-or-no query and the creation of the attribute object are separate calls, so both
        // are held to the same expectation: an unmarked member must answer false and also yield a
        // null object.
        EXPECT_EQ(tressel::MethodHasAttribute(method, marker), c.marked);
        tressel::Object* object = tressel::NewMethodAttributeObject(method, marker);
        EXPECT_EQ(object != nullptr, c.marked);
        if (object)
        {
            EXPECT_EQ(object->klass, marker);
        }
    }
}

// Checks that these signatures can be found, not whether they are marked. That distinction matters
// for Play(MovraEngine.PlayMode), which must exist here but is absent from the list of expected
// short overloads.
TEST_F(ShortOverloadAttributes, AnimationRegistersTheShortFormsOfItsInterface)
{
    // The empty string selects the parameterless Play. Streaming the parameter list into the
    // message shows which of the four lookups failed.
    for (const char* parameters : {"", "MovraEngine.PlayMode", "System.String", "System.String,MovraEngine.PlayMode"})
        EXPECT_NE(Member("MovraEngine.Animation", "Play", parameters), nullptr) << parameters;
    for (const char* parameters : {"System.String", "System.String,MovraEngine.QueueMode"})
        EXPECT_NE(Member("MovraEngine.Animation", "PlayQueued", parameters), nullptr) << parameters;
    EXPECT_NE(Member("MovraEngine.Animation", "AddClip", "MovraEngine.AnimationClip,System.String"), nullptr);
}

// An overload whose parameters begin with another's without filling them by default.
bool IsSeparateOverload(const std::string& member)
{
    // Entries must match the "Class::method(parameters)" text that the full walk builds, character
    // for character. Texture2D::GetPixels(System.Int32) shows why a member lands here: its single
    // integer begins the four-integer overload without being a shortened form of it, although it
    // is itself the long form of GetPixels(). A new unmarked overload that begins a longer one has
    // to be added here, or the walk reports it.
    static const std::set<std::string> separate = {
        "MovraEngine.Animation::Stop()",
        // Its own body: Init with a null array.
        "MovraEngine.AnimationCurve::.ctor()",
        "MovraEngine.Application::LoadLevelAsync(System.String)",
        "MovraEngine.ComponentMenuPathAttribute::.ctor(System.String)",
        "MovraEngine.ContextMenuEntryAttribute::.ctor(System.String)",
        "MovraEngine.Texture2D::.ctor(System.Int32,System.Int32)",
        "MovraEngine.Texture2D::.ctor(System.Int32,System.Int32,System.Int32,System.Boolean)",
        "MovraEngine.Animation::Rewind()",
        "MovraEngine.Bounds::IntersectRay(MovraEngine.Ray)",
        "MovraEngine.Bounds::ToString()",
        // Sets a to 1 itself.
        "MovraEngine.Color::.ctor(System.Single,System.Single,System.Single)",
        "MovraEngine.Component::GetComponents(System.Type)",
        "MovraEngine.ComputeBuffer::Dispose()",
        "MovraEngine.Debug::LogError(System.Object)",
        "MovraEngine.Debug::LogWarning(System.Object)",
        "MovraEngine.Display::.ctor()",
        "MovraEngine.Events.EngineCallBase::.ctor()",
        "MovraEngine.Event::.ctor()",
        "MovraEngine.GUIContent::.ctor()",
        // The style's three-argument draw is bound as a member of its own, with no default.
        "MovraEngine.GUIStyle::Draw(MovraEngine.Rect,MovraEngine.GUIContent,System.Int32)",
        "MovraEngine.GUILayoutItem::.ctor(System.Single,System.Single,System.Single,System.Single,MovraEngine."
        "GUIStyle)",
        "MovraEngine.GUIStyleState::.ctor()",
        "MovraEngine.GameObject::.ctor()",
        // Sets both tangents to 0 itself.
        "MovraEngine.Keyframe::.ctor(System.Single,System.Single)",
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
        // Sets z to 0 itself.
        "MovraEngine.Vector3::.ctor(System.Single,System.Single)",
        // Its own body: the distance from a point on the plane.
        "MovraEngine.Plane::.ctor(MovraEngine.Vector3,MovraEngine.Vector3)",
        "MovraEngine.WWW::.ctor(System.String)",
        "MovraEngine.WWW::.ctor(System.String,System.Byte[])",
        // Registered by their areas, but outside the interface's short overloads: no default fills them.
        "MovraEngine.Animator::Play(System.String)",
        "MovraEngine.Animator::Play(System.String,System.Int32)",
        "MovraEngine.AudioSource::PlayClipAtPosition(MovraEngine.AudioClip,MovraEngine.Vector3)",
        "MovraEngine.Font::GetCharacterInfo(System.Char,MovraEngine.CharacterInfo&)",
        "MovraEngine.Font::RequestCharactersInTexture(System.String)",
        "MovraEngine.PlayerPrefs::GetInt(System.String)",
        "MovraEngine.Transform::Rotate(MovraEngine.Vector3)",
    };
    return separate.count(member) != 0;
}

// Every short overload of the interface, and no other member, carries the marker.
const std::set<std::string>& ExpectedShortOverloads()
{
    // Unlike the list of separate overloads, which is just looked up, this set is compared as a
    // whole in both directions. Adding or removing a short overload in the interface therefore
    // needs the same change here.
    static const std::set<std::string> members = {
        "MovraEngine.Animation::AddClip(MovraEngine.AnimationClip,System.String)",
        "MovraEngine.Animation::AddClip(MovraEngine.AnimationClip,System.String,System.Int32,System.Int32)",
        "MovraEngine.Animation::Blend(System.String)",
        "MovraEngine.Animation::Blend(System.String,System.Single)",
        "MovraEngine.Animation::CrossFade(System.String)",
        "MovraEngine.Animation::CrossFade(System.String,System.Single)",
        "MovraEngine.Animation::CrossFadeQueued(System.String)",
        "MovraEngine.Animation::CrossFadeQueued(System.String,System.Single)",
        "MovraEngine.Animation::CrossFadeQueued(System.String,System.Single,MovraEngine.QueueMode)",
        "MovraEngine.Animation::Play()",
        "MovraEngine.Animation::Play(System.String)",
        "MovraEngine.Animation::PlayQueued(System.String)",
        "MovraEngine.Animation::PlayQueued(System.String,MovraEngine.QueueMode)",
        "MovraEngine.Application::CaptureScreenshot(System.String)",
        "MovraEngine.Application::ReplyToUserAuthorizationRequest(System.Boolean)",
        "MovraEngine.AssetBundle::Load(System.String)",
        "MovraEngine.AudioClip::Create(System.String,System.Int32,System.Int32,System.Int32,System.Boolean,System."
        "Boolean)",
        "MovraEngine.AudioSource::Play()",
        "MovraEngine.AudioSource::PlayOneShot(MovraEngine.AudioClip)",
        "MovraEngine.Component::BroadcastMessage(System.String)",
        "MovraEngine.Component::SendMessage(System.String)",
        "MovraEngine.Material::GetTag(System.String,System.Boolean)",
        "MovraEngine.Mathf::SmoothDamp(System.Single,System.Single,System.Single&,System.Single)",
        "MovraEngine.Mathf::SmoothDampAngle(System.Single,System.Single,System.Single&,System.Single)",
        "MovraEngine.Mesh::Clear()",
        "MovraEngine.Mesh::CombineMeshes(MovraEngine.CombineInstance[])",
        "MovraEngine.Mesh::CombineMeshes(MovraEngine.CombineInstance[],System.Boolean)",
        "MovraEngine.MovraBehaviour::StartCoroutine(System.String)",
        "MovraEngine.Object::Destroy(MovraEngine.Object)",
        "MovraEngine.Object::DestroyImmediate(MovraEngine.Object)",
        "MovraEngine.Physics2D::Raycast(MovraEngine.Vector2,MovraEngine.Vector2,System.Single,System.Int32)",
        "MovraEngine.Physics::Raycast(MovraEngine.Ray,MovraEngine.RaycastHit&)",
        "MovraEngine.Physics::Raycast(MovraEngine.Vector3,MovraEngine.Vector3,MovraEngine.RaycastHit&)",
        "MovraEngine.PlayerPrefs::GetString(System.String)",
        "MovraEngine.QualitySettings::DecreaseLevel()",
        "MovraEngine.QualitySettings::IncreaseLevel()",
        "MovraEngine.QualitySettings::SetQualityLevel(System.Int32)",
        "MovraEngine.Quaternion::LookRotation(MovraEngine.Vector3)",
        "MovraEngine.Quaternion::SetLookRotation(MovraEngine.Vector3)",
        "MovraEngine.RenderTexture::GetTemporary(System.Int32,System.Int32)",
        "MovraEngine.RenderTexture::GetTemporary(System.Int32,System.Int32,System.Int32)",
        "MovraEngine.RenderTexture::GetTemporary(System.Int32,System.Int32,System.Int32,System.Int32)",
        "MovraEngine.RenderTexture::GetTemporary(System.Int32,System.Int32,System.Int32,System.Int32,System.Int32)",
        "MovraEngine.Resources::Load(System.String)",
        "MovraEngine.TextGenerator::.ctor()",
        "MovraEngine.Texture2D::Apply()",
        "MovraEngine.Texture2D::EncodeToJPG()",
        "MovraEngine.Texture2D::GetPixels()",
        "MovraEngine.Texture2D::GetPixels(System.Int32,System.Int32,System.Int32,System.Int32)",
        "MovraEngine.Texture2D::GetPixels32()",
        "MovraEngine.Texture2D::ReadPixels(MovraEngine.Rect,System.Int32,System.Int32)",
        "MovraEngine.Texture2D::SetPixels(MovraEngine.Color[])",
        "MovraEngine.Texture2D::SetPixels(System.Int32,System.Int32,System.Int32,System.Int32,MovraEngine.Color[])",
        "MovraEngine.Texture2D::SetPixels32(MovraEngine.Color32[])",
        "MovraEngine.TouchScreenKeyboard::Open(System.String,MovraEngine.TouchScreenKeyboardType,System.Boolean,"
        "System.Boolean)",
        "MovraEngine.TouchScreenKeyboard::Open(System.String,MovraEngine.TouchScreenKeyboardType,System.Boolean,"
        "System.Boolean,System.Boolean)",
        "MovraEngine.Transform::LookAt(MovraEngine.Vector3)",
        "MovraEngine.Transform::SetParent(MovraEngine.Transform)",
        "MovraEngine.Transform::Translate(MovraEngine.Vector3)",
        "MovraEngine.WebForm::AddBinaryData(System.String,System.Byte[])",
        "MovraEngine.WebForm::AddField(System.String,System.String)",
    };
    // Returning a reference to the one static set lets callers take begin() and end() from
    // separate calls and still have a valid range.
    return members;
}

// Puts each member on an indented line of its own for a failure message; an empty set gives an
// empty string.
std::string Listed(const std::set<std::string>& members)
{
    std::string text;
    for (const std::string& member : members)
        text += "\n  " + member;
    return text;
}

// Walks all methods of the engine image once, collecting marked members and defaulted parameters
// and checking each member against its longer overloads. The collected sets are then compared with
// the expected list and with the table that drives the attributes, so a surplus is caught as well
// as a gap.
TEST_F(ShortOverloadAttributes, EveryShortOverloadIsMarkedAndEveryFilledParameterHasItsDefault)
{
    // The message after the assertion is evaluated only on failure, so front() is not reached
    // while the list is empty.
    EXPECT_TRUE(MovraEngine::UnattachedShortOverloads().empty())
        << MovraEngine::UnattachedShortOverloads().front();

    tressel::Class* marker = tressel::ClassOf<PlainMarkerAttribute>();
    tressel::Class* defaultAttribute = tressel::ClassOf<ParameterDefaultAttribute>();
    tressel::Image* engine = tressel::OpenAssembly(tressel::GetDomain(), "MovraEngine.dll")->image;
    std::set<std::string> marked;
    // Holds keys of the form "member#n", where n is the parameter's place counted from the end and
    // the last parameter is 1.
    std::set<std::string> defaulted;
    for (tressel::Class* klass : engine->classes)
    {
        const std::string className = tressel::ClassFullName(klass);
        for (tressel::Method& method : klass->methods)
        {
            // This text is the key for both hand-written sets and for the table comparison at the
            // end, so its format cannot change in one place alone.
            const std::string member = className + "::" + method.name + "(" + tressel::MethodParameterList(&method) + ")";
            // For the five-parameter Raycast, index 3 becomes "#2" and index 4 becomes "#1".
            // Counting from the end matches the table's rows, whose defaults cover the tail of the
            // long form.
            for (size_t i = 0; i < method.params.size(); ++i)
                if (tressel::MethodParamHasAttribute(&method, static_cast<int>(i), defaultAttribute))
                    defaulted.insert(member + "#" + std::to_string(method.params.size() - i));
            const bool isMarked = tressel::MethodHasAttribute(&method, marker);
            if (isMarked)
                marked.insert(member);
            // The overloads whose parameters this one's begin.
            bool hasLongForm = false;
            bool someLongFormFilled = false;
            // The inner pass also meets the method itself, which the length test rules out because
            // a long form must have strictly more parameters.
            for (tressel::Method& longer : klass->methods)
            {
                // A long form has the same name, the same static or instance kind, and a parameter
                // list that starts with this one's. The length test must come before std::equal,
                // which reads as many entries from the longer list as the shorter one has. Raycast
                // starting with a Ray is no prefix of the form starting with two Vector3 values,
                // so those two stay unrelated.
                if (longer.name != method.name || longer.params.size() <= method.params.size() ||
                    (longer.flags & tressel::kMethodStatic) != (method.flags & tressel::kMethodStatic) ||
                    !std::equal(method.params.begin(), method.params.end(), longer.params.begin()))
                    continue;
                hasLongForm = true;
                // Starting from true is sound because the loop runs at least once. Every parameter
                // beyond the shared ones must have a default: for CrossFade(System.String) that
                // means indexes 1 and 2 of the three-parameter form.
                bool filled = true;
                for (size_t i = method.params.size(); i < longer.params.size(); ++i)
                    filled = filled && tressel::MethodParamHasAttribute(&longer, static_cast<int>(i), defaultAttribute);
                // One fully defaulted long form is enough. A member may also begin other,
                // unrelated overloads whose extra parameters have no defaults.
                someLongFormFilled = someLongFormFilled || filled;
            }
            // Marked members need a long form that supplies their defaults, and unmarked members
            // that begin a longer one must be listed as separate. An unmarked member without a
            // long form passes here, but still shows up as missing below if it was expected to be
            // marked.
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
    std::set<std::string> missing;
    std::set<std::string> extra;
    // set_difference needs both ranges sorted by the same order, which std::set provides. This
    // direction finds expected members that lack the marker; the next call swaps the ranges to
    // find marked members nobody expected.
    std::set_difference(ExpectedShortOverloads().begin(), ExpectedShortOverloads().end(), marked.begin(),
                        marked.end(), std::inserter(missing, missing.end()));
    std::set_difference(marked.begin(), marked.end(), ExpectedShortOverloads().begin(),
                        ExpectedShortOverloads().end(), std::inserter(extra, extra.end()));
    EXPECT_TRUE(missing.empty()) << "short overloads without the marker:" << Listed(missing);
    EXPECT_TRUE(extra.empty()) << "marked members that are no short overload:" << Listed(extra);

    // Rows sharing a long form share its defaults (a parameter is keyed by its place from the end
    // of the long form); no parameter outside the table carries one.
    std::set<std::string> filledParameters;
    // CrossFade shows the sharing: the row for its one-parameter form would give "#2" and "#1" of
    // the three-parameter form, and the row for its two-parameter form "#1" again. The set merges
    // the repeated key, so it can be compared directly with what was read from the methods.
    for (const MovraEngine::ShortOverload& row : MovraEngine::ShortOverloads())
        for (size_t i = 0; i < row.defaults.size(); ++i)
            filledParameters.insert(std::string(row.className) + "::" + row.method + "(" + row.longForm + ")#" +
                                    std::to_string(row.defaults.size() - i));
    // Equality works both ways: a default in the table that did not reach its parameter fails, and
    // so does a parameter whose default no row accounts for.
    EXPECT_EQ(defaulted, filledParameters);
    std::printf("%zu short overloads, %zu defaulted parameters\n", marked.size(), defaulted.size());
}

// Checks the textual form of the metadata, where a member's attributes stand at the end of its own
// line and those of its parameters follow on lines of their own.
TEST_F(ShortOverloadAttributes, TheMetadataFileListsTheAttributesOfMembersAndParameters)
{
    const std::vector<std::string> lines = tressel::MetadataLines();
    // The search compares whole lines, so this text also states that the long form has no marker:
    // an attribute would be appended after the closing bracket and the line would no longer match.
    const std::string longForm = "method Raycast flags 0x16 slot -1 returns System.Boolean "
                                 "(MovraEngine.Vector3,MovraEngine.Vector3,MovraEngine.RaycastHit&,System.Single,"
                                 "System.Int32)";
    auto method = std::find(lines.begin(), lines.end(), longForm);
    ASSERT_NE(method, lines.end());
    ASSERT_NE(method + 1, lines.end());
    // Parameter lines come directly after their method in index order, and parameters without
    // attributes get no line. That is why parameter 3 is the first one here, with 0 to 2 absent.
    EXPECT_EQ(*(method + 1), "param 3 [MovraEngine.ParameterDefaultAttribute(\"Mathf.Infinity\")]");
    EXPECT_EQ(*(method + 2), "param 4 [MovraEngine.ParameterDefaultAttribute(\"DefaultRaycastLayers\")]");
    const std::string shortForm = "method Raycast flags 0x16 slot -1 returns System.Boolean "
                                  "(MovraEngine.Ray,MovraEngine.RaycastHit&) [MovraEngine.PlainMarkerAttribute]";
    EXPECT_NE(std::find(lines.begin(), lines.end(), shortForm), lines.end());
}
} // namespace ShortOverloadAttributesTests
