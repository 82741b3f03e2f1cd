// The helpers native code calls by name: attribute queries and declared attribute values,
// calls by name, stack traces and exception reports, and the unhandled-exception catcher.
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "Runtime/Scene/AddComponent.h"
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/Scene/GameObjectLookups.h"
#include "Runtime/Scripting/MovraBehaviour.h"
#include "Runtime/Scripting/ScriptApi.h"
#include "base/Logging.h"
#include "platform/tressel/Class.h"
#include "platform/tressel/CoreLibrary.h"
#include "platform/tressel/Runtime.h"
#include "scripting-api/MovraEngine/Scripting/ClassLibraryServices.h"
#include "scripting-api/MovraEngine/Scripting/EngineHelpers.h"
#include "scripting-api/MovraEngine/Scripting/ScriptingObjects.h"
#include "tests/scripting-api/MovraEngine/Scripting/EngineApiTestSupport.h"
#include "tests/scripting-api/MovraEngine/Scripting/GameTestScripts.h"

namespace EngineHelpersTests
{
using MovraEngine::AttributeHelperEngine;
using MovraEngine::StackTraceUtility;
using MovraEngine::TypeOfClass;

// The script classes here are empty in C++ because the tests read what is declared on them. Their
// attributes are attached in the registrations further down, so a struct and its registration must
// name the same base.
struct NeedsTransform : MovraEngine::MovraBehaviour
{
};
// Its base is Marker, another script class, and not MovraBehaviour itself. The required-components
// query answers this shape with an array cut to length, where NeedsTransform gets three slots with
// nulls.
struct DeepNeedsLight : GameTestScripts::Marker
{
};
// Has requirements of its own and inherits those of NeedsTransform, so the query has to join two
// declarations into one list.
struct NeedsBoth : NeedsTransform
{
};
// Carries the single-instance attribute. ExclusiveChild declares nothing itself, which lets the
// tests show that the limit reaches derived classes.
struct Exclusive : MovraEngine::MovraBehaviour
{
};
struct ExclusiveChild : Exclusive
{
};
// Marked as an edit-mode script. EditToolChild is registered without the attribute and must still
// answer true through this base.
struct EditTool : MovraEngine::MovraBehaviour
{
};
struct EditToolChild : EditTool
{
};
// Registered as abstract, so a component can name it as its script class while no managed instance
// of it can be made.
struct Unfinished : MovraEngine::MovraBehaviour
{
};
// The tooltip and the range are declared on level, and the spacing on the class itself. The field
// other carries nothing, so a query that mixed up fields, or a field with its class, would show.
struct Hinted : MovraEngine::MovraBehaviour
{
    float level;
    float other;
};
// The target of the calls by name: an instance method with an argument and a result, and a static
// method with neither. The counters prove that the bodies really ran.
struct Callee : tressel::Object
{
    int32_t calls;
    // Belongs to the process and not to an object, and nothing here resets it. The test expects
    // exactly 1, so another successful Bump elsewhere in this executable would upset that check.
    static inline int32_t s_StaticCalls = 0;

    // Returns the value plus one so that the result shows the argument arrived and the return
    // value came back: 41 gives 42. An echo of the argument could not tell the two apart.
    int32_t Ping(int32_t value)
    {
        ++calls;
        return value + 1;
    }
    static void Bump() { ++s_StaticCalls; }
};

// A definition at namespace scope, so the class is registered during static start-up, before a
// test body can ask for it through ClassOf.
tressel::ClassDef<NeedsTransform, MovraEngine::MovraBehaviour> s_NeedsTransform(
    EngineApiTests::kGameImage, "Game", "NeedsTransform", [](tressel::ClassBuilder<NeedsTransform>& c) {
    MovraEngine::DeclareRequiredComponents(c.GetClass(), tressel::ClassOf<MovraEngine::Transform>());
});
tressel::ClassDef<DeepNeedsLight, GameTestScripts::Marker> s_DeepNeedsLight(
    EngineApiTests::kGameImage, "Game", "DeepNeedsLight", [](tressel::ClassBuilder<DeepNeedsLight>& c) {
    MovraEngine::DeclareRequiredComponents(c.GetClass(), tressel::ClassOf<MovraEngine::Light>());
});
tressel::ClassDef<NeedsBoth, NeedsTransform> s_NeedsBoth(EngineApiTests::kGameImage, "Game", "NeedsBoth",
                                                         [](tressel::ClassBuilder<NeedsBoth>& c) {
    // The middle of the three slots is left null on purpose. The merged answer must skip it and
    // give Light, Marker and then the inherited Transform, three entries without a gap.
    MovraEngine::DeclareRequiredComponents(c.GetClass(), tressel::ClassOf<MovraEngine::Light>(), nullptr,
                                           tressel::ClassOf<GameTestScripts::Marker>());
});
tressel::ClassDef<Exclusive, MovraEngine::MovraBehaviour> s_Exclusive(EngineApiTests::kGameImage, "Game", "Exclusive",
                                                                      [](tressel::ClassBuilder<Exclusive>& c) {
    c.Attribute<MovraEngine::SingleInstanceComponentAttribute>();
});
tressel::ClassDef<ExclusiveChild, Exclusive> s_ExclusiveChild(EngineApiTests::kGameImage, "Game", "ExclusiveChild");
tressel::ClassDef<EditTool, MovraEngine::MovraBehaviour> s_EditTool(EngineApiTests::kGameImage, "Game", "EditTool",
                                                                    [](tressel::ClassBuilder<EditTool>& c) {
    c.Attribute<MovraEngine::EditModeScriptAttribute>();
});
tressel::ClassDef<EditToolChild, EditTool> s_EditToolChild(EngineApiTests::kGameImage, "Game", "EditToolChild");
// The null stands for the setup callback, as there are no members to register. It has to be passed
// because the type flags come after it.
tressel::ClassDef<Unfinished, MovraEngine::MovraBehaviour> s_Unfinished(EngineApiTests::kGameImage, "Game", "Unfinished",
                                                                        nullptr,
                                                                        tressel::kTypePublic | tressel::kTypeAbstract);
tressel::ClassDef<Hinted, MovraEngine::MovraBehaviour> s_Hinted(EngineApiTests::kGameImage, "Game", "Hinted",
                                                                [](tressel::ClassBuilder<Hinted>& c) {
    // Keeps the field record that the builder returns, because the attribute declarations below
    // are tied to that record and not to the field's name.
    tressel::Field* level = c.Field("level", &Hinted::level).Get();
    c.Field("other", &Hinted::other);
    // The same attribute is declared twice on the same field. The later text replaces the earlier
    // one, so a query must give "how loud" and never "first".
    MovraEngine::DeclareAttributeWith<MovraEngine::FieldTooltipAttribute>(c.GetClass(), level, "first");
    MovraEngine::DeclareAttributeWith<MovraEngine::FieldTooltipAttribute>(c.GetClass(), level, "how loud");
    MovraEngine::DeclareAttributeWith<MovraEngine::FieldRangeAttribute>(c.GetClass(), level, -1.0f, 2.5f);
    // A null field puts the attribute on the class itself. A query for it has to pass null as
    // well, as the attribute test does.
    MovraEngine::DeclareAttributeWith<MovraEngine::FieldSpacingAttribute>(c.GetClass(), nullptr, 3.0f);
});
// Offers each shape an obsolete mark is tested on: a pair of overloads marked together (Old), a
// pair with one marked (Step), a property with two accessors (legacy), and a method without a mark
// (Current).
struct Veteran : tressel::Object
{
    int32_t Old(int32_t value) { return value; }
    int32_t OldTwice(int32_t a, int32_t b) { return a + b; }
    int32_t get_legacy() { return 0; }
    void set_legacy(int32_t) {}
    int32_t Current() { return 1; }
    int32_t Step() { return 1; }
    int32_t StepBy(int32_t amount) { return amount; }
};
// Registers no members of its own. Marks on inherited members are still found through it, while
// the mark on the class Veteran itself is not passed down.
struct VeteranChild : Veteran
{
};
// Registers its own get_legacy without a mark. That hides the base's mark both for the accessor
// and for the property name legacy, while Old still answers with the base's mark.
struct VeteranRenewed : Veteran
{
    int32_t get_legacy() { return 2; }
};

tressel::ClassDef<Veteran> s_Veteran(EngineApiTests::kGameImage, "Game", "Veteran", [](tressel::ClassBuilder<Veteran>& c) {
    c.Method<&Veteran::Old>("Old");
    // Registered under the same managed name as the method above, which makes the two overloads.
    // The C++ names differ so that each member pointer is unambiguous as a template argument.
    c.Method<&Veteran::OldTwice>("Old");
    c.Method<&Veteran::get_legacy>("get_legacy");
    c.Method<&Veteran::set_legacy>("set_legacy");
    c.Method<&Veteran::Current>("Current");
    c.Method<&Veteran::Step>("Step");
    c.Method<&Veteran::StepBy>("Step");
    // The methods must be registered before these declarations, since a name the class does not
    // have is reported and marks nothing. A name with a parameter list picks one overload, so
    // "Step()" leaves Step(Int32) unmarked, while the bare "Old" marks both overloads.
    MovraEngine::DeclareObsolete(c.GetClass(), "Step()", "Use Step(1) instead");
    MovraEngine::DeclareObsolete(c.GetClass(), "Old", "Use Current instead");
    // A property name marks both accessors, get_legacy and set_legacy. The last argument makes the
    // mark an error, which get_IsError reports.
    MovraEngine::DeclareObsolete(c.GetClass(), "legacy", "Use Current instead", true);
    MovraEngine::DeclareObsolete(c.GetClass(), nullptr, "Use Present instead");
});
tressel::ClassDef<VeteranChild, Veteran> s_VeteranChild(EngineApiTests::kGameImage, "Game", "VeteranChild");
tressel::ClassDef<VeteranRenewed, Veteran> s_VeteranRenewed(EngineApiTests::kGameImage, "Game", "VeteranRenewed",
                                                            [](tressel::ClassBuilder<VeteranRenewed>& c) {
    c.Method<&VeteranRenewed::get_legacy>("get_legacy");
});
tressel::ClassDef<Callee> s_Callee(EngineApiTests::kGameImage, "Game", "Callee", [](tressel::ClassBuilder<Callee>& c) {
    c.Field("calls", &Callee::calls);
    c.Method<&Callee::Ping>("Ping", 0x1);
    c.Method<&Callee::Bump>("Bump", 0x1);
});

// Turns a type object from an answer back into its class, so that it can be compared with ClassOf.
tressel::Class* TypeClass(tressel::TypeObject* type) { return tressel::ClassFromSystemType(type); }

using EngineHelpersTest = EngineApiTest;

// Covers the three forms of the answer: the slots of one attribute with nulls kept, a list without
// nulls, and null when nothing is required.
TEST_F(EngineHelpersTest, RequiredComponents)
{
    tressel::ArrayOf<tressel::TypeObject*>* direct = AttributeHelperEngine::GetRequiredComponents(TypeOfClass<NeedsTransform>());
    ASSERT_NE(direct, nullptr);
    // One type was declared, yet the length is three: the unused slots come back as null entries.
    // A caller that walks this array has to check each entry.
    ASSERT_EQ(direct->length, 3u);
    EXPECT_EQ(TypeClass(direct->Items()[0]), tressel::ClassOf<MovraEngine::Transform>());
    EXPECT_EQ(direct->Items()[1], nullptr);
    EXPECT_EQ(direct->Items()[2], nullptr);

    tressel::ArrayOf<tressel::TypeObject*>* deep = AttributeHelperEngine::GetRequiredComponents(TypeOfClass<DeepNeedsLight>());
    ASSERT_NE(deep, nullptr);
    // Also a single declaration, but here the array holds one entry and no trailing nulls.
    ASSERT_EQ(deep->length, 1u);
    EXPECT_EQ(TypeClass(deep->Items()[0]), tressel::ClassOf<MovraEngine::Light>());

    // Own attribute first, then the base's, without null entries.
    tressel::ArrayOf<tressel::TypeObject*>* both = AttributeHelperEngine::GetRequiredComponents(TypeOfClass<NeedsBoth>());
    ASSERT_NE(both, nullptr);
    ASSERT_EQ(both->length, 3u);
    EXPECT_EQ(TypeClass(both->Items()[0]), tressel::ClassOf<MovraEngine::Light>());
    EXPECT_EQ(TypeClass(both->Items()[1]), tressel::ClassOf<GameTestScripts::Marker>());
    EXPECT_EQ(TypeClass(both->Items()[2]), tressel::ClassOf<MovraEngine::Transform>());

    // A class without requirements gives null and not an empty array, and so does a null type.
    // Callers must test the pointer before they read the length.
    EXPECT_EQ(AttributeHelperEngine::GetRequiredComponents(TypeOfClass<GameTestScripts::Marker>()), nullptr);
    EXPECT_EQ(AttributeHelperEngine::GetRequiredComponents(nullptr), nullptr);
}

TEST_F(EngineHelpersTest, DeclaredAttributesAreMarkedAndMadeWithTheirValues)
{
    tressel::Class* hinted = tressel::ClassOf<Hinted>();
    const tressel::Field* level = tressel::FieldByName(hinted, "level");
    const tressel::Field* other = tressel::FieldByName(hinted, "other");
    tressel::Class* tooltipClass = tressel::ClassOf<MovraEngine::FieldTooltipAttribute>();
    tressel::Class* rangeClass = tressel::ClassOf<MovraEngine::FieldRangeAttribute>();
    // The first half asks whether a mark is present, which makes no attribute object. The second
    // half makes the objects and reads the values they were declared with.
    EXPECT_TRUE(tressel::FieldHasAttribute(hinted, level, tooltipClass));
    EXPECT_FALSE(tressel::FieldHasAttribute(hinted, other, tooltipClass));
    EXPECT_TRUE(tressel::ClassHasAttribute(hinted, tressel::ClassOf<MovraEngine::FieldSpacingAttribute>()));

    // The cast relies on the class passed as the last argument: the object made is of that class,
    // or the result is null.
    auto* tooltip = static_cast<MovraEngine::FieldTooltipAttribute*>(MovraEngine::NewDeclaredAttribute(hinted, level, tooltipClass));
    ASSERT_NE(tooltip, nullptr);
    EXPECT_EQ(tressel::StringToUtf8(tooltip->tooltip), "how loud") << "a second declaration replaces the first";
    EXPECT_NE(MovraEngine::NewDeclaredAttribute(hinted, level, tooltipClass), tooltip) << "a new instance per query";
    auto* range = static_cast<MovraEngine::FieldRangeAttribute*>(MovraEngine::NewDeclaredAttribute(hinted, level, rangeClass));
    ASSERT_NE(range, nullptr);
    EXPECT_EQ(range->min, -1.0f);
    EXPECT_EQ(range->max, 2.5f);
    auto* spacing = static_cast<MovraEngine::FieldSpacingAttribute*>(
        MovraEngine::NewDeclaredAttribute(hinted, nullptr, tressel::ClassOf<MovraEngine::FieldSpacingAttribute>()));
    ASSERT_NE(spacing, nullptr);
    EXPECT_EQ(spacing->height, 3.0f);

    // A failed lookup is answered with null and does not raise, whether the field has no such
    // attribute, the attribute sits on a field and not on the class, or the owner is null.
    EXPECT_EQ(MovraEngine::NewDeclaredAttribute(hinted, other, tooltipClass), nullptr);
    EXPECT_EQ(MovraEngine::NewDeclaredAttribute(hinted, nullptr, tooltipClass), nullptr) << "the field's, not the class's";
    EXPECT_EQ(MovraEngine::NewDeclaredAttribute(nullptr, nullptr, tooltipClass), nullptr);
}

// The console hook is a plain function pointer and cannot carry state, so the recorder gathers its
// lines here. A test has to clear the list before it installs the hook.
std::vector<std::string> g_ConsoleLines;
int RecordConsole(int, const char* format, va_list args)
{
    char line[512];
    // The size bound cuts a line to 511 characters plus the terminator, so text looked for near
    // the end of a very long message would not be found.
    vsnprintf(line, sizeof(line), format, args);
    g_ConsoleLines.emplace_back(line);
    return 0;
}

// Methods and properties carry declared attributes by the name they are registered under.
TEST_F(EngineHelpersTest, DeclaredMemberAttributesAnswerUnderTheMembersNames)
{
    tressel::Class* veteran = tressel::ClassOf<Veteran>();
    tressel::Class* obsolete = tressel::ClassOf<tressel::ObsoleteAttribute>();
    struct Case
    {
        tressel::Class* owner;
        const char* member;
        const char* message; // null: no attribute
        bool isError;
    };
    // Each row is one query. For example, legacy on VeteranChild finds the base's error mark, but
    // the same name on VeteranRenewed finds nothing, because that class registers its own
    // accessor. The bare name Step gives null since just one of its overloads is marked, and the
    // mark has to be asked for as "Step()".
    const Case cases[] = {
        {veteran, "Old", "Use Current instead", false},
        {veteran, "legacy", "Use Current instead", true},
        {veteran, "get_legacy", "Use Current instead", true},
        {veteran, "set_legacy", "Use Current instead", true},
        {veteran, nullptr, "Use Present instead", false},
        {veteran, "Current", nullptr, false},
        {veteran, "Step()", "Use Step(1) instead", false},
        {veteran, "Step", nullptr, false},
        {veteran, "Step(System.Int32)", nullptr, false},
        {veteran, "Missing", nullptr, false},
        {tressel::ClassOf<VeteranChild>(), "Old", "Use Current instead", false},
        {tressel::ClassOf<VeteranChild>(), "legacy", "Use Current instead", true},
        {tressel::ClassOf<VeteranChild>(), nullptr, nullptr, false},
        {tressel::ClassOf<VeteranRenewed>(), "get_legacy", nullptr, false},
        {tressel::ClassOf<VeteranRenewed>(), "legacy", nullptr, false},
        {tressel::ClassOf<VeteranRenewed>(), "Old", "Use Current instead", false},
        {nullptr, "Old", nullptr, false},
    };
    for (const Case& c : cases)
    {
        // Both parts can be null in the table, and a std::string made from a null pointer is
        // undefined, so each has a substitute.
        const std::string label = std::string(c.owner ? c.owner->name : "null") + "." + (c.member ? c.member : "");
        tressel::ObsoleteAttribute* found = MovraEngine::GetObsoleteAttribute(c.owner, c.member);
        if (c.message == nullptr)
        {
            EXPECT_EQ(found, nullptr) << label;
            continue;
        }
        // Ends the test at once, since the checks below read through the pointer. The rows after
        // it are then not tried.
        ASSERT_NE(found, nullptr) << label;
        EXPECT_EQ(tressel::StringToUtf8(found->get_Message()), c.message) << label;
        EXPECT_EQ(found->get_IsError(), c.isError) << label;
    }
    EXPECT_NE(MovraEngine::GetObsoleteAttribute(veteran, "Old"), MovraEngine::GetObsoleteAttribute(veteran, "Old"))
        << "a new instance per query";

    // Every overload and both accessors carry the attribute's class, and of an overload named with
    // its parameters only that one; other members do not.
    for (const tressel::Method& method : veteran->methods)
        EXPECT_EQ(tressel::MethodHasAttribute(&method, obsolete),
                  method.name != "Current" && (method.name != "Step" || method.params.empty()))
            << method.name << "(" << tressel::MethodParameterList(&method) << ")";

    // A member the class does not register is reported and carries nothing.
    g_ConsoleLines.clear();
    // The hook is shared by the whole process, so the earlier one is kept and put back. No
    // assertion stands between the two calls, because an early return would leave the recorder
    // installed for later tests.
    const ConsoleOutputHook previous = GetConsoleOutputHook();
    SetConsoleOutputHook(&RecordConsole);
    MovraEngine::DeclareObsolete(veteran, "Absent", "Use Current instead");
    // Step exists, but with no parameters or with an Int32. A parameter list that matches no
    // overload is treated like an unknown name.
    MovraEngine::DeclareObsolete(veteran, "Step(System.Single)", "Use Current instead");
    SetConsoleOutputHook(previous);
    // Must be an ASSERT, because front and back on an empty vector are undefined. Two lines also
    // show that each bad declaration is reported once.
    ASSERT_EQ(g_ConsoleLines.size(), 2u);
    EXPECT_NE(g_ConsoleLines.back().find("Game.Veteran has no member Step(System.Single)"), std::string::npos)
        << g_ConsoleLines.back();
    EXPECT_NE(g_ConsoleLines.front().find("Game.Veteran has no member Absent"), std::string::npos)
        << g_ConsoleLines.front();
    EXPECT_EQ(MovraEngine::GetObsoleteAttribute(veteran, "Absent"), nullptr);
}

TEST_F(EngineHelpersTest, SingleInstanceAndEditModeQueries)
{
    // The answer is the class that carries the attribute and not the one asked about, so
    // ExclusiveChild gives Exclusive. The comparison is by pointer and relies on one type object
    // per class.
    EXPECT_EQ(AttributeHelperEngine::GetParentTypeDisallowingMultipleInclusion(TypeOfClass<ExclusiveChild>()),
              TypeOfClass<Exclusive>());
    EXPECT_EQ(AttributeHelperEngine::GetParentTypeDisallowingMultipleInclusion(TypeOfClass<Exclusive>()),
              TypeOfClass<Exclusive>());
    EXPECT_EQ(AttributeHelperEngine::GetParentTypeDisallowingMultipleInclusion(TypeOfClass<GameTestScripts::Marker>()),
              nullptr);
    EXPECT_TRUE(AttributeHelperEngine::CheckIsEditorScript(TypeOfClass<EditToolChild>()));
    EXPECT_FALSE(AttributeHelperEngine::CheckIsEditorScript(TypeOfClass<GameTestScripts::Marker>()));
}

TEST_F(EngineHelpersTest, SetupCoroutineCallsByName)
{
    auto* callee = static_cast<Callee*>(tressel::NewObject(tressel::ClassOf<Callee>()));
    int32_t value = 41;
    // The argument travels as one object, so the integer is boxed first and the result is unboxed
    // below. Null in that place means a call without an argument, as for Bump.
    tressel::Object* result = MovraEngine::SetupCoroutine::InvokeMember(
        callee, EngineApiTests::Text("Ping"), tressel::Box(tressel::ClassOf<int32_t>(), &value));
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(*static_cast<int32_t*>(tressel::Unbox(result)), 42);
    EXPECT_EQ(callee->calls, 1);

    MovraEngine::SetupCoroutine::InvokeStatic(TypeOfClass<Callee>(), EngineApiTests::Text("Bump"), nullptr);
    EXPECT_EQ(Callee::s_StaticCalls, 1);
    // Bump is registered, but as a static method. The instance call does not find it and raises,
    // naming the class in full, so the two entry points cannot stand in for each other.
    EXPECT_EQ(EngineApiTests::Raised([&] {
                  MovraEngine::SetupCoroutine::InvokeMember(callee, EngineApiTests::Text("Bump"), nullptr);
              }),
              "MissingMethodException: Method 'Game.Callee.Bump' not found.");
}

// Builds an exception as if it had been raised: the inner exception and the trace are written
// straight into its fields. Without a trace the field is null, which the report has to cope with.
tressel::Exception* NewException(const char* nameSpace, const char* name, const char* message,
                                 tressel::Exception* inner = nullptr, const char* trace = nullptr)
{
    // The lookup takes the full name in one string, so "System" and "FormatException" become
    // "System.FormatException".
    tressel::Class* klass = tressel::FindClassByTypeName((std::string(nameSpace) + "." + name).c_str());
    tressel::Exception* exception = tressel::NewException(klass, message);
    exception->innerException = inner;
    exception->stackTrace = trace ? EngineApiTests::Text(trace) : nullptr;
    return exception;
}

TEST_F(EngineHelpersTest, ExceptionReportListsTheInnermostFirst)
{
    tressel::Exception* inner = NewException("System", "InvalidOperationException", "inner failed", nullptr, "at Inner");
    tressel::Exception* outer = NewException("System", "ArgumentException", "outer failed", inner, "at Outer");
    tressel::String* message = nullptr;
    tressel::String* trace = nullptr;
    // Both results come back through the reference parameters. The message is that of the
    // innermost exception, here "inner failed", since that is where the trouble began.
    StackTraceUtility::ExtractStringFromExceptionInternal(outer, message, trace);
    EXPECT_EQ(EngineApiTests::Utf8(message), "InvalidOperationException: inner failed");
    // Searching backwards from position 0 can match only at the start, so this tests a prefix. The
    // current stack follows the exceptions' own traces and differs from run to run, so the rest is
    // left unchecked.
    EXPECT_EQ(EngineApiTests::Utf8(trace).rfind("at Inner\nRethrow as ArgumentException: outer failed\nat Outer\n", 0), 0u)
        << EngineApiTests::Utf8(trace);

    // A message of white space reports the class name alone; no trace leaves only the current stack.
    tressel::Exception* blank = NewException("System", "FormatException", "   ");
    StackTraceUtility::ExtractStringFromExceptionInternal(blank, message, trace);
    EXPECT_EQ(EngineApiTests::Utf8(message), "FormatException");
    // With no stored trace the text opens with a line break, and the current stack comes after it.
    EXPECT_EQ(EngineApiTests::Utf8(trace).rfind("\n", 0), 0u);
    EXPECT_EQ(EngineApiTests::Utf8(StackTraceUtility::ExtractStringFromException(blank)).rfind("FormatException\n", 0), 0u);

    // An exception report raises for a null object and for an object of another class, here a
    // string, each with its own message.
    EXPECT_EQ(EngineApiTests::Raised([&] { StackTraceUtility::ExtractStringFromExceptionInternal(nullptr, message, trace); }),
              "ArgumentException: An exception report needs an exception object.");
    EXPECT_EQ(EngineApiTests::Raised([&] {
                  StackTraceUtility::ExtractStringFromExceptionInternal(EngineApiTests::Text("x"), message, trace);
              }),
              "ArgumentException: An exception report needs an object of an exception class.");
}

TEST_F(EngineHelpersTest, CapturedFramesWithAndWithoutLocation)
{
    // The folder is cut from the front of source paths, so "/project/Game/Callee.cpp" is printed
    // as "Game/Callee.cpp". The closing slash belongs to the prefix; without it the printed path
    // would begin with one.
    StackTraceUtility::SetProjectFolder(EngineApiTests::Text("/project/"));
    const tressel::Method* own = tressel::FindMethod(tressel::ClassOf<Callee>(), "Ping", 1).method;
    const tressel::Method* exempt = tressel::FindMethod(tressel::ClassOf<MovraEngine::Debug>(), "Log", 1).method;
    // Five frames give four lines. Debug.Log keeps its line but loses its location although a file
    // is given, the frame without a method is dropped, and a frame without a file is printed with
    // no location.
    const std::vector<tressel::StackFrame> frames = {
        {own, "/project/Game/Callee.cpp", 12},
        {exempt, "/project/Engine/Debug.cpp", 30},
        {nullptr, nullptr, 0},
        {own, nullptr, 0},
        {own, __FILE__, 14}, // a source of the project: named from its root
    };
    EXPECT_EQ(StackTraceUtility::FormatCapturedStack(frames),
              "Game.Callee:Ping(Int32) (at Game/Callee.cpp:12)\n"
              "MovraEngine.Debug:Log(Object)\n"
              "Game.Callee:Ping(Int32)\n"
              "Game.Callee:Ping(Int32) (at tests/scripting-api/MovraEngine/Scripting/EngineHelpersTests.cpp:14)\n");
    // The folder is kept between calls, so it is changed again here to keep "/project/" from
    // shaping the traces of later tests.
    StackTraceUtility::SetProjectFolder(EngineApiTests::Text(""));
}

TEST_F(EngineHelpersTest, PostprocessStacktraceCleansRawLines)
{
    struct Case
    {
        const char* raw;
        bool strip;
        const char* expected;
    };
    // With stripping on, a run of System frames at the top shrinks to its last one: Bar and Baz
    // before Game.A.B leave Baz, while a lone Bar stays. Stripping also ends the text at the "End
    // of stack trace" line and drops bracketed and wrapper lines. With or without it, the leading
    // "at " goes and each kept line ends in a line break.
    const Case cases[] = {
        {"  at Game.Walker.Step () [0x0001a] in: /src/Walker.cs:7\n", true, "Game.Walker.Step () (at /src/Walker.cs:7)\n"},
        {"at System.Foo.Bar () [0x1]\nat Game.A.B ()\n", true, "System.Foo.Bar ()\nGame.A.B ()\n"},
        {"at System.Foo.Bar ()\nat System.Foo.Baz ()\nat Game.A.B ()\n", true, "System.Foo.Baz ()\nGame.A.B ()\n"},
        {"at System.Foo.Bar ()\nat System.Foo.Baz ()\n", false, "System.Foo.Bar ()\nSystem.Foo.Baz ()\n"},
        {"at Game.A.B ()\n--- End of stack trace from previous location ---\nat Game.C.D ()", true, "Game.A.B ()\n"},
        {"at Game.A.B ()\n--- End of stack trace from previous location ---\nat Game.C.D ()", false,
         "Game.A.B ()\n--- End of stack trace from previous location ---\nGame.C.D ()\n"},
        {"[bracketed]\nat (wrapper runtime-invoke) x\nC:\\src\\a.cs", true, "C:/src/a.cs\n"},
        {"[bracketed]\n<filename unknown>Game.X ()", false, "[bracketed]\nGame.X ()\n"},
    };
    for (const Case& c : cases)
    {
        // Adds the raw text to a failure report, as the rows share one assertion and could not be
        // told apart otherwise.
        SCOPED_TRACE(c.raw);
        EXPECT_EQ(EngineApiTests::Utf8(StackTraceUtility::PostprocessStacktrace(EngineApiTests::Text(c.raw), c.strip)),
                  c.expected);
    }
    EXPECT_EQ(EngineApiTests::Utf8(StackTraceUtility::PostprocessStacktrace(nullptr, true)), "");
}

// A death test matches what the child process writes to its standard error, so the console output
// has to be sent there to be seen.
int StderrConsole(int, const char* format, va_list args)
{
    vfprintf(stderr, format, args);
    return 0;
}

TEST_F(EngineHelpersTest, UnhandledExceptionLogsItsChainThenTheNativeHandlerEnds)
{
    // In this style the child starts the test program afresh and runs just this test, which avoids
    // forking a process where the managed run time may have threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The block runs in the child process. If the call returned, the child would leave with
    // exit(0) and the check for the signal would fail. The pattern wants the outer exception first
    // and the inner one after it, the reverse of the exception report, with other lines allowed
    // between.
    EXPECT_EXIT(
        {
            SetConsoleOutputHook(&StderrConsole);
            tressel::Exception* inner = NewException("System", "InvalidOperationException", "root cause");
            tressel::Exception* outer = NewException("System", "ArgumentException", "bad call", inner);
            MovraEngine::ClassLibrary::RaiseUnhandledException(outer);
            fprintf(stderr, "still running\n");
            exit(0);
        },
        ::testing::KilledBySignal(SIGILL),
        "Unhandled Exception: System.ArgumentException: bad call(.|\n)*Inner Exception: "
        "System.InvalidOperationException: root cause");
}

// The engine's exception: every message constructor gives the result code 0x80004003; the
// restoring constructor (found through the class's registration, as the run time calls it)
// keeps the stored code, message and inner exception; bad stored data raises.
TEST_F(EngineHelpersTest, MovraExceptionResultCodes)
{
    using MovraEngine::MovraException;
    // The value does not fit a positive int32_t, so it is written as unsigned and cast. As a
    // signed number it is -2147467261, which is what hResult holds.
    constexpr int32_t kEngineCode = static_cast<int32_t>(0x80004003u);
    auto* inner = static_cast<tressel::Exception*>(
        tressel::NewException(tressel::ClassOf<tressel::InvalidOperationException>(), "inner"));
    // Makes the object alone. The constructor is a separate Construct call, so each test line can
    // choose which one runs.
    const auto made = [] { return static_cast<MovraException*>(tressel::NewObject(tressel::ClassOf<MovraException>())); };
    MovraException* plain = made();
    plain->Construct();
    MovraException* withMessage = made();
    withMessage->Construct(tressel::NewString("m"));
    MovraException* withInner = made();
    withInner->Construct(tressel::NewString("m"), inner);
    // The factory New is checked together with the three constructors, since it has to set the
    // same code.
    for (MovraException* e : {plain, withMessage, withInner, MovraException::New("n")})
        EXPECT_EQ(e->hResult, kEngineCode);
    EXPECT_EQ(withInner->innerException, inner);

    tressel::Method* restoring = nullptr;
    std::vector<tressel::MethodHandle> methods;
    tressel::CollectMethods(tressel::ClassOf<MovraException>(), methods);
    // The constructor with a message and an inner exception also takes two parameters, so the
    // class of the first one decides. The count is tested before the list is read, which keeps
    // params[0] within bounds.
    for (const tressel::MethodHandle& m : methods)
        if (m.method->name == ".ctor" && m.method->params.size() == 2 &&
            m.method->params[0]->klass == tressel::ClassOf<tressel::SerializationInfo>())
            restoring = m.method;
    ASSERT_NE(restoring, nullptr) << "the restoring constructor is registered";

    // Differs from the engine's own code on purpose: a restoring constructor that left the default
    // in place would fail the check on hResult.
    const int32_t stored = 0x1234;
    tressel::SerializationInfo* info = tressel::SerializationInfo::New();
    info->AddValue(tressel::NewString("Message"), tressel::NewString("restored"));
    info->AddValue(tressel::NewString("InnerException"), inner);
    info->AddValue(tressel::NewString("HResult"), tressel::Box(tressel::ClassOf<int32_t>(), &stored));
    for (int i = 0; i < 5; ++i) // grows past its first room
        info->AddValue(tressel::NewString(("extra" + std::to_string(i)).c_str()), nullptr);
    tressel::StreamingContext context{0};
    MovraException* restored = made();
    // The run time takes arguments as pointers: an object reference is passed as it is, a value
    // type such as the context by its address.
    void* arguments[] = {info, &context};
    tressel::Object* failure = nullptr;
    // An exception raised by the constructor is handed back through failure and not thrown here,
    // so it must be checked before the restored fields are read.
    tressel::InvokeMethod(restoring, restored, arguments, &failure);
    ASSERT_EQ(failure, nullptr);
    EXPECT_EQ(restored->hResult, stored);
    EXPECT_EQ(tressel::StringToUtf8(restored->message), "restored");
    EXPECT_EQ(restored->innerException, inner);
    // Three members were added by name and five in the loop, which makes eight. The null values of
    // the loop count as members too.
    EXPECT_EQ(info->get_MemberCount(), 8);

    // A missing or mistyped code, a null info and a name given twice are reported, not read.
    tressel::SerializationInfo* noCode = tressel::SerializationInfo::New();
    noCode->AddValue(tressel::NewString("Message"), tressel::NewString("x"));
    EXPECT_EQ(EngineApiTests::Raised([&] { made()->Construct(noCode, context); }),
              "SerializationException: Member 'HResult' was not found.");
    tressel::SerializationInfo* textCode = tressel::SerializationInfo::New();
    // The text "5" looks like a number but is not converted: the stored value has to be an Int32
    // already.
    textCode->AddValue(tressel::NewString("HResult"), tressel::NewString("5"));
    EXPECT_EQ(EngineApiTests::Raised([&] { made()->Construct(textCode, context); }),
              "SerializationException: Member 'HResult' is not an Int32.");
    EXPECT_EQ(EngineApiTests::Raised([&] { made()->Construct(static_cast<tressel::SerializationInfo*>(nullptr), context); }),
              "ArgumentNullException: Value cannot be null.\nParameter name: info");
    // Uses noCode again because it already holds a "Message" member. The name alone decides, so
    // even a null value under it is refused.
    EXPECT_EQ(EngineApiTests::Raised([&] { noCode->AddValue(tressel::NewString("Message"), nullptr); }),
              "SerializationException: Cannot add the same member twice to a SerializationInfo object.");
}

// Adding a script component follows the script class's attributes: what it requires is added
// first, and a single-instance script refuses a second script of its kind.
TEST_F(EngineHelpersTest, AddingScriptComponentsFollowsTheirAttributes)
{
    ::GameObject* bare = CreateGameObject("Bare", nullptr);
    // Made natively and with no components, not even a Transform, so whatever the count shows
    // later was put there by the one call below.
    ASSERT_NE(bare, nullptr);
    std::string error;
    ::Component* added =
        AddComponentToGameObject(*bare, ::MovraBehaviour::kClassId, tressel::ClassOf<NeedsTransform>(), &error);
    ASSERT_NE(added, nullptr) << error;
    // One request gives two components. The required Transform takes index 0 and the script index
    // 1, so the script can count on it from the start.
    ASSERT_EQ(bare->GetComponentCount(), 2);
    EXPECT_EQ(bare->GetComponentList()[0].first, 4);
    EXPECT_EQ(bare->GetComponentAtIndex(1), added);
    // This object did not come from Make, so the fixture does not know of it and the test has to
    // destroy it.
    DestroyObjectImmediately(bare);

    // Clears the text first so that a message from an earlier refusal cannot pass for this one's.
    // The managed handle is turned into the native object, which the call works on.
    auto add = [&error](MovraEngine::GameObject* holder, tressel::Class* klass) {
        error.clear();
        return AddComponentToGameObject(*ScriptApi::ObjectFromManaged<::GameObject>(holder), ::MovraBehaviour::kClassId,
                                        klass, &error);
    };
    MovraEngine::GameObject* first = Make("First");
    ASSERT_NE(add(first, tressel::ClassOf<Exclusive>()), nullptr) << error;
    // The limit comes from the inherited attribute, so a derived class is refused where its base
    // already sits. The message names both the class asked for and the one in the way.
    EXPECT_EQ(add(first, tressel::ClassOf<ExclusiveChild>()), nullptr);
    EXPECT_EQ(error, "Can't add 'ExclusiveChild' to First because a 'Exclusive' is already added to the game object!");
    EXPECT_NE(add(first, tressel::ClassOf<GameTestScripts::Marker>()), nullptr) << error;
    // Marker has no single-instance attribute, so a second one is accepted. This shows that the
    // refusals come from the attribute and not from a general ban on duplicates.
    EXPECT_NE(add(first, tressel::ClassOf<GameTestScripts::Marker>()), nullptr) << error;

    MovraEngine::GameObject* second = Make("Second");
    ASSERT_NE(add(second, tressel::ClassOf<ExclusiveChild>()), nullptr) << error;
    // The reverse order: the derived script is there and the base is asked for. It is refused as
    // well, and the message gains a second line naming Exclusive as the class that may occur once.
    EXPECT_EQ(add(second, tressel::ClassOf<Exclusive>()), nullptr);
    EXPECT_EQ(error, "Can't add 'Exclusive' to Second because a 'ExclusiveChild' is already added to the game "
                     "object!\nA GameObject can only contain one 'Exclusive' component");
}

// A script behaviour is named and described by its script class, also when that class could give it
// no instance.
TEST_F(EngineHelpersTest, ScriptComponentsAreNamedByTheirScriptClass)
{
    MovraEngine::GameObject* holder = Make("Holder");
    ::GameObject* native = ScriptApi::ObjectFromManaged<::GameObject>(holder);
    EngineApiTests::AddScript<Exclusive>(holder);
    // An object made through the managed constructor starts with a Transform at index 0, so the
    // added scripts take the indexes from 1 upwards.
    EXPECT_EQ(GetComponentDisplayName(*native->GetComponentAtIndex(0)), "Transform");
    EXPECT_EQ(GetComponentDisplayName(*native->GetComponentAtIndex(1)), "Exclusive (Script)");
    // No instance can be made of the abstract class, so the result is null, yet the native
    // component stays on the object at index 2. Its name must therefore come from the script class
    // and not from an instance.
    EXPECT_EQ(EngineApiTests::AddScript(holder, tressel::ClassOf<Unfinished>()), nullptr);
    EXPECT_EQ(GetComponentDisplayName(*native->GetComponentAtIndex(2)), "Unfinished (Script)");
    // The description gives the object's name and the class with its namespace, while the display
    // name above uses the short class name with "(Script)" behind it.
    EXPECT_EQ(DescribeObjectForMessage(native->GetComponentAtIndex(1)), "Holder (Game.Exclusive)");
    EXPECT_EQ(DescribeObjectForMessage(native->GetComponentAtIndex(2)), "Holder (Game.Unfinished)");
}
} // namespace EngineHelpersTests
