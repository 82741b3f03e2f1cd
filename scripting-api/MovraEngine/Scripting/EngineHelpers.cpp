// The engine-image helpers that native code calls by class and method name: stack
// traces, the unhandled-exception catcher and the attribute queries of adding
// components; and bare classes for the names the scripting manager resolves, for
// programs that link the engine image without the library that owns a class.
#include "scripting-api/MovraEngine/Scripting/EngineHelpers.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "base/Logging.h"
#include "platform/tressel/Class.h"
#include "platform/tressel/CoreLibrary.h"
#include "platform/tressel/Runtime.h"
#include "platform/tressel/Text.h"
#include "scripting-api/MovraEngine/Assets/AssetClasses.h"
#include "scripting-api/MovraEngine/Scripting/ClassLibraryServices.h"
#include "scripting-api/MovraEngine/Scripting/ScriptingObjects.h"

namespace MovraEngine
{
using tressel::ClassBuilder;
using tressel::ClassDef;
using tressel::String;

namespace detail
{
void LinkEngineHelpers() {}
} // namespace detail

// A managed string held in a native static. The StaticField entry of s_StackTraceUtility registers
// its address so that the collector sees it; without that entry the text could be collected while
// ProjectFolder still reads it.
String* StackTraceUtility::s_ProjectFolder = nullptr;

namespace
{
constexpr uint32_t kAttribute = tressel::kTypePublic | tressel::kTypeSealed;
// Fixed texts of the stack-trace formatting and cleaning.
const char* const kLineBreak = "\n";
const char* const kNamespaceSeparator = ".";
const char* const kMemberSeparator = ":";
const char* const kParameterOpener = "(";
const char* const kParameterSeparator = ", ";
const char* const kClosingText = ")";
const char* const kLocationOpener = " (at ";
const char* const kExemptTypeName = "Debug";
const char* const kExemptNamespace = "MovraEngine";
const char* const kMessageSeparator = ": ";
const char* const kRethrowPrefix = "Rethrow as ";
// Compared with lines that still begin with "at ", so the test has to run before
// PostprocessStacktrace removes that prefix. Keep the array size equal to the number of texts: a
// spare slot would be a null pointer handed to StartsWith.
const char* const kSystemPrefixes[6] = {
    "at System.",        "at Tressel.",   "at MovraEngine.SetupCoroutine", "at MovraEngine.StackTraceUtility",
    "at (wrapper invoke", "at (wrapper native",
};
// Matches the "--- End of inner exception stack trace ---" line that ExceptionToString writes.
// Such a line is left out whether or not stripping is on.
const char* const kSkipPrefix = "--- End of inner exception";
// With stripping on, this line ends the output: it and everything after it are left out.
const char* const kStopPrefix = "--- End of stack trace from previous location";
const char* const kSystemFrameCut = " [";
// Searched anywhere in a line, not just at its start, and applied with or without stripping.
const char* const kDropMarkers[3] = {"(wrapper delegate-invoke", "(wrapper runtime-invoke", "(wrapper managed-to-native"};
const char* const kBracketPrefix = "[";
const char* const kBracketSuffix = "]";
const char* const kFramePrefix = "at ";
const char* const kSpanOpener = " [0x";
const char* const kRemovedText = "<filename unknown>";
const char* const kFileMarker = " in: ";

const char* const kNullExceptionMessage = "An exception report needs an exception object.";
const char* const kNotExceptionMessage = "An exception report needs an object of an exception class.";
const char* const kUnhandledTitle = "Unhandled Exception: ";
const char* const kInnerTitle = "Inner Exception: ";

ScriptingCallSlot<void (*)()> s_NativeHandler("MovraEngine.UnhandledExceptionHandler::NativeUnhandledExceptionHandler()");

// Declared RequiredComponentsAttribute instances, by class (classes outlive the program's
// managed heap use; the type triples are plain class pointers).
struct RequiredDeclaration
{
    // The order is kept: the three entries become m_Type0, m_Type1 and m_Type2 of the attribute
    // object.
    tressel::Class* types[3];
};
// Guards the map returned by Declarations(); the function itself does not lock, so callers take
// this first.
std::mutex g_DeclarationsLock;
// Created at first use, so a declaration made while other files' static objects are still being
// constructed finds the map ready. A multimap, because one class may declare several triples.
std::multimap<tressel::Class*, RequiredDeclaration>& Declarations()
{
    static std::multimap<tressel::Class*, RequiredDeclaration> declarations;
    return declarations;
}

// The class at which the attribute walks stop. Marks and declarations on it or on its bases are
// not looked at.
tressel::Class* ScriptBase() { return tressel::ClassOf<MovraBehaviour>(); }

tressel::TypeObject* TypeObjectOf(tressel::Class* klass)
{
    return static_cast<tressel::TypeObject*>(tressel::TypeObjectForClass(klass));
}

// Searching backwards from position 0 can match only at the start, so the rest of a long line is
// not scanned.
bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

void ReplaceAll(std::string& text, const std::string& from, const std::string& to)
{
    // An empty search text is found at every position, so without this return the loop would not
    // end.
    if (from.empty())
        return;
    // The search resumes behind the inserted text, so a replacement that contains the searched
    // text is not replaced again.
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

std::string Trim(const std::string& text)
{
    const char* space = " \t\r\n\v\f";
    const size_t first = text.find_first_not_of(space);
    // A text of nothing but white space has no first character to keep and becomes empty, which
    // callers use as their test for blank text.
    if (first == std::string::npos)
        return std::string();
    const size_t last = text.find_last_not_of(space);
    return text.substr(first, last - first + 1);
}

std::string ProjectFolder() { return tressel::StringToUtf8(StackTraceUtility::s_ProjectFolder); }

bool IsSystemLine(const std::string& line)
{
    for (const char* prefix : kSystemPrefixes)
        if (StartsWith(line, prefix))
            return true;
    return false;
}

ClassDef<SingleInstanceComponentAttribute, tressel::Attribute> s_SingleInstance(
    kEngineImageName, "MovraEngine", "SingleInstanceComponentAttribute", nullptr, kAttribute);
// The three fields are filled directly by GetRequiredComponentsAttributes, so no constructor is
// registered.
ClassDef<RequiredComponentsAttribute, tressel::Attribute> s_RequiredComponents(
    kEngineImageName, "MovraEngine", "RequiredComponentsAttribute", [](ClassBuilder<RequiredComponentsAttribute>& c) {
    c.Field("m_Type0", &RequiredComponentsAttribute::m_Type0);
    c.Field("m_Type1", &RequiredComponentsAttribute::m_Type1);
    c.Field("m_Type2", &RequiredComponentsAttribute::m_Type2);
}, kAttribute);
ClassDef<EditModeScriptAttribute, tressel::Attribute> s_EditModeScript(kEngineImageName, "MovraEngine",
                                                                       "EditModeScriptAttribute", nullptr, kAttribute);
ClassDef<InternalCallMarkerAttribute, tressel::Attribute> s_InternalCallMarker(
    kEngineImageName, "MovraEngine", "InternalCallMarkerAttribute", nullptr, kAttribute);
ClassDef<TypeTagAttribute, tressel::Attribute> s_TypeTag(kEngineImageName, "MovraEngine", "TypeTagAttribute",
                                                         [](ClassBuilder<TypeTagAttribute>& c) {
    c.Constructor<&TypeTagAttribute::Construct>();
}, kAttribute);
ClassDef<FieldTooltipAttribute, tressel::Attribute> s_FieldTooltip(kEngineImageName, "MovraEngine",
                                                                   "FieldTooltipAttribute",
                                                                   [](ClassBuilder<FieldTooltipAttribute>& c) {
    c.Field("tooltip", &FieldTooltipAttribute::tooltip);
    c.Constructor<&FieldTooltipAttribute::Construct>();
}, kAttribute);
ClassDef<FieldSpacingAttribute, tressel::Attribute> s_FieldSpacing(kEngineImageName, "MovraEngine",
                                                                   "FieldSpacingAttribute",
                                                                   [](ClassBuilder<FieldSpacingAttribute>& c) {
    c.Field("height", &FieldSpacingAttribute::height);
    c.Constructor<&FieldSpacingAttribute::Construct>();
}, kAttribute);
ClassDef<FieldRangeAttribute, tressel::Attribute> s_FieldRange(kEngineImageName, "MovraEngine", "FieldRangeAttribute",
                                                               [](ClassBuilder<FieldRangeAttribute>& c) {
    c.Field("min", &FieldRangeAttribute::min);
    c.Field("max", &FieldRangeAttribute::max);
    c.Constructor<&FieldRangeAttribute::Construct>();
}, kAttribute);
ClassDef<FieldLinesAttribute, tressel::Attribute> s_FieldLines(kEngineImageName, "MovraEngine", "FieldLinesAttribute",
                                                               [](ClassBuilder<FieldLinesAttribute>& c) {
    c.Field("lines", &FieldLinesAttribute::lines);
    c.Constructor<&FieldLinesAttribute::Construct>();
}, kAttribute);
ClassDef<FieldLineRangeAttribute, tressel::Attribute> s_FieldLineRange(kEngineImageName, "MovraEngine",
                                                                       "FieldLineRangeAttribute",
                                                                       [](ClassBuilder<FieldLineRangeAttribute>& c) {
    c.Field("minLines", &FieldLineRangeAttribute::minLines);
    c.Field("maxLines", &FieldLineRangeAttribute::maxLines);
    c.Constructor<&FieldLineRangeAttribute::Construct>();
}, kAttribute);

// Native code finds these methods by the text given here, so renaming a C++ method is harmless
// while changing the text breaks the lookup.
ClassDef<AttributeHelperEngine> s_AttributeHelper(kEngineImageName, "MovraEngine", "AttributeHelperEngine",
                                                  [](ClassBuilder<AttributeHelperEngine>& c) {
    c.Method<&AttributeHelperEngine::GetParentTypeDisallowingMultipleInclusion>(
        "GetParentTypeDisallowingMultipleInclusion");
    c.Method<&AttributeHelperEngine::GetRequiredComponents>("GetRequiredComponents");
    c.Method<&AttributeHelperEngine::CheckIsEditorScript>("CheckIsEditorScript");
}, kStaticClass);
ClassDef<StackTraceUtility> s_StackTraceUtility(kEngineImageName, "MovraEngine", "StackTraceUtility",
                                                [](ClassBuilder<StackTraceUtility>& c) {
    c.StaticField("projectFolder", &StackTraceUtility::s_ProjectFolder, tressel::kFieldPrivate);
    c.Method<&StackTraceUtility::SetProjectFolder>("SetProjectFolder");
    c.Method<&StackTraceUtility::ExtractStackTrace>("ExtractStackTrace");
    c.Method<&StackTraceUtility::IsSystemFrameLine>("IsSystemFrameLine", kPrivateMethod);
    c.Method<&StackTraceUtility::ExtractStringFromException>("ExtractStringFromException");
    c.Method<&StackTraceUtility::ExtractStringFromExceptionInternal>("ExtractStringFromExceptionInternal");
    c.Method<&StackTraceUtility::PostprocessStacktrace>("PostprocessStacktrace");
}, kStaticClass);
ClassDef<UnhandledExceptionHandler> s_Catcher(kEngineImageName, "MovraEngine", "UnhandledExceptionHandler",
                                              [](ClassBuilder<UnhandledExceptionHandler>& c) {
    c.Method<&UnhandledExceptionHandler::RegisterUECatcher>("RegisterUECatcher");
    // RegisterUECatcher looks this method up by the same text and with two parameters; the two
    // places have to change together.
    c.Method<&UnhandledExceptionHandler::HandleUnhandledException>("HandleUnhandledException", kPrivateMethod);
    c.Method<&UnhandledExceptionHandler::PrintException>("PrintException", kPrivateMethod);
    c.Method<&UnhandledExceptionHandler::NativeUnhandledExceptionHandler>("NativeUnhandledExceptionHandler",
                                                                           kPrivateMethod);
});

// Bare classes: what the scripting manager resolves by name. Each is added only when no
// library of the program registered the name (a tool or test that links only part of the
// engine), so the manager's start-up finds every class it asks for.
enum ShellKind
{
    kShellEngineObject,
    kShellPlain,
    kShellValue,
    kShellAttribute,
    kShellInterface,
    kShellOperation,
};

// One row of the table below. The pair of namespace and name is the key by which FindSpec gets
// back from a class to its row.
struct ShellSpec
{
    const char* nameSpace;
    const char* name;
    ShellKind kind;
    std::vector<const char*> staticMethods;
};

const char* const kEngineNamespace = "MovraEngine";
const char* const kGameCenterNamespace = "MovraEngine.SocialPlatforms.GameCenter";

const std::vector<ShellSpec>& ShellSpecs()
{
    // Built once and not changed afterwards, so the row addresses that FindSpec returns stay
    // valid. A method listed here can be looked up on the bare class and does nothing when called.
    static const std::vector<ShellSpec> specs = {
        {kEngineNamespace, "Vector2", kShellValue, {}},
        {kEngineNamespace, "Vector3", kShellValue, {}},
        {kEngineNamespace, "Vector4", kShellValue, {}},
        {kEngineNamespace, "Rect", kShellValue, {}},
        {kEngineNamespace, "RectOffset", kShellPlain, {}},
        {kEngineNamespace, "Quaternion", kShellValue, {}},
        {kEngineNamespace, "Matrix4x4", kShellValue, {}},
        {kEngineNamespace, "Bounds", kShellValue, {}},
        {kEngineNamespace, "Resolution", kShellValue, {}},
        {kEngineNamespace, "Particle", kShellValue, {}},
        {kEngineNamespace, "Color", kShellValue, {}},
        {kEngineNamespace, "Color32", kShellValue, {}},
        {kEngineNamespace, "Camera", kShellEngineObject, {}},
        {kEngineNamespace, "RenderTexture", kShellEngineObject, {}},
        {kEngineNamespace, "LayerMask", kShellValue, {}},
        {kEngineNamespace, "CharacterInfo", kShellValue, {}},
        {kEngineNamespace, "Event", kShellPlain, {"Internal_MakeMasterEventCurrent"}},
        {kEngineNamespace, "SerializeField", kShellAttribute, {}},
        {kEngineNamespace, "SerializePrivateVariables", kShellAttribute, {}},
        {kEngineNamespace, "HideInInspector", kShellAttribute, {}},
        {kEngineNamespace, "ISerializationCallbackReceiver", kShellInterface, {"OnBeforeSerialize", "OnAfterDeserialize"}},
        {kEngineNamespace, "GUIStyle", kShellPlain, {}},
        {kEngineNamespace, "TextGenerator", kShellPlain, {}},
        {kEngineNamespace, "AnimationCurve", kShellPlain, {}},
        {kEngineNamespace, "BoneWeight", kShellValue, {}},
        {kEngineNamespace, "AnimationEvent", kShellPlain, {}},
        {kEngineNamespace, "AssetBundleRequest", kShellOperation, {}},
        {kEngineNamespace, "AssetBundleCreateRequest", kShellOperation, {}},
        {kEngineNamespace, "CacheIndex", kShellValue, {}},
        {kEngineNamespace, "Keyframe", kShellValue, {}},
        {kEngineNamespace, "Gradient", kShellPlain, {}},
        {kEngineNamespace, "GradientColorKey", kShellValue, {}},
        {kEngineNamespace, "GradientAlphaKey", kShellValue, {}},
        {kEngineNamespace, "AnimatorStateInfo", kShellValue, {}},
        {kEngineNamespace, "AnimatorTransitionInfo", kShellValue, {}},
        {kEngineNamespace, "SkeletonBone", kShellValue, {}},
        {kEngineNamespace, "HumanBone", kShellValue, {}},
        {kEngineNamespace, "UIVertex", kShellValue, {}},
        {kEngineNamespace, "UICharInfo", kShellValue, {}},
        {kEngineNamespace, "UILineInfo", kShellValue, {}},
        {kEngineNamespace, "Display", kShellPlain, {"RecreateDisplayList", "FireDisplaysUpdated"}},
        {kEngineNamespace, "Font", kShellEngineObject, {"InvokeTextureRebuilt_Internal"}},
        {kEngineNamespace, "GUI", kShellPlain, {"CallWindowDelegate"}},
        {kEngineNamespace, "GUIUtility", kShellPlain, {"BeginGUI", "EndGUI", "EndGUIFromException"}},
        {kEngineNamespace, "SendMouseEvents", kShellPlain, {"DoSendMouseEvents"}},
        {kEngineNamespace, "Application", kShellPlain, {"CallLogCallback"}},
        {kGameCenterNamespace, "GameCenterPlatform", kShellPlain, {}},
        {kGameCenterNamespace, "GcAchievementData", kShellValue, {}},
        {kGameCenterNamespace, "GcAchievementDescriptionData", kShellValue, {}},
        {kGameCenterNamespace, "GcScoreData", kShellValue, {}},
        {kGameCenterNamespace, "GcUserProfileData", kShellValue, {}},
    };
    return specs;
}

// Ignores target and arguments and returns null, the result of a method without a return value.
tressel::Object* NothingInvoker(void*, void**) { return nullptr; }

const ShellSpec* FindSpec(const tressel::Class* klass)
{
    // The description callback receives only the class, so the row is found again by comparing
    // both names. A class outside the table gives null and DescribeShell leaves it as it is.
    for (const ShellSpec& spec : ShellSpecs())
        if (klass->name == spec.name && klass->nameSpace == spec.nameSpace)
            return &spec;
    return nullptr;
}

// Shell members are static no-op methods without parameters and without result.
void DescribeShell(tressel::Class* klass)
{
    const ShellSpec* spec = FindSpec(klass);
    if (spec == nullptr)
        return;
    for (const char* name : spec->staticMethods)
    {
        tressel::Method method;
        method.name = name;
        method.klass = klass;
        method.flags = static_cast<uint16_t>(tressel::kMethodPublic | tressel::kMethodStatic);
        // Stated as void to agree with NothingInvoker, whose null result would not suit a method
        // that promises a value.
        method.returnType = tressel::TypeOf<void>();
        method.invoker = &NothingInvoker;
        tressel::AddMethod(klass, std::move(method));
    }
}

bool ImageHasClass(const char* nameSpace, const char* name)
{
    // Looks through every registered image with the engine's name rather than stopping at the
    // first, so a class counts as present whichever of them holds it.
    for (tressel::Image* image : tressel::RegisteredImages())
    {
        if (image->name != kEngineImageName)
            continue;
        for (tressel::Class* klass : image->classes)
            if (klass->name == name && klass->nameSpace == nameSpace)
                return true;
    }
    return false;
}

void AddShell(const ShellSpec& spec)
{
    tressel::Class* klass = tressel::RegisterClass(kEngineImageName, spec.nameSpace, spec.name);
    // Registration records only the class itself; its methods are added when this callback runs.
    klass->describe = &DescribeShell;
    switch (spec.kind)
    {
    case kShellEngineObject:
        klass->flags = tressel::kTypePublic;
        // Instances need room for the fields of the engine object base. A size that falls short of
        // the parent's would let writes to those fields run past the instance.
        klass->instanceSize = static_cast<int32_t>(sizeof(Object));
        // Stores the address of the getter, not its result, so the parent class need not be
        // resolved while the shells are being added.
        klass->parentGetter = &tressel::ClassOf<Object>;
        break;
    case kShellOperation:
        klass->flags = tressel::kTypePublic;
        klass->instanceSize = static_cast<int32_t>(sizeof(AsyncOperation));
        klass->parentGetter = &tressel::ClassOf<AsyncOperation>;
        break;
    case kShellPlain:
        klass->flags = tressel::kTypePublic;
        klass->parentGetter = &tressel::ClassOf<tressel::Object>;
        break;
    case kShellValue:
        // A value class needs all of these together: sequential layout and sealed in the flags,
        // the valueType mark, its type code and ValueType as parent.
        klass->flags = tressel::kTypePublic | tressel::kTypeSequentialLayout | tressel::kTypeSealed;
        klass->valueType = true;
        klass->typeCode = tressel::kTypeCodeValueType;
        klass->parentGetter = &tressel::ClassOf<tressel::ValueType>;
        break;
    case kShellAttribute:
        klass->flags = tressel::kTypePublic | tressel::kTypeSealed;
        klass->parentGetter = &tressel::ClassOf<tressel::Attribute>;
        break;
    case kShellInterface:
        // An interface gets no parent getter, unlike the other kinds.
        klass->flags = tressel::kTypePublic | tressel::kTypeInterface | tressel::kTypeAbstract;
        break;
    }
}
} // namespace

// --- Attributes ---

void DeclareRequiredComponents(tressel::Class* script, tressel::Class* first, tressel::Class* second,
                               tressel::Class* third)
{
    // Nothing is replaced here: declaring twice for one script gives two attributes later. That
    // differs from DeclareAttribute, where the later declaration takes the place of the earlier
    // one.
    std::lock_guard<std::mutex> guard(g_DeclarationsLock);
    Declarations().emplace(script, RequiredDeclaration{{first, second, third}});
}

namespace
{
// A declaration is identified by owner, field and attribute class together. The field is null when
// the attribute sits on the class itself. The stored function builds the managed object on
// request, so the list holds no managed object that the collector would have to know of.
struct DeclaredAttribute
{
    tressel::Class* owner;
    const tressel::Field* field;
    tressel::Class* attribute;
    std::function<tressel::Object*()> make;
};
// Shared by the class and field declarations here and the member declarations further down.
std::mutex g_DeclaredLock;
std::vector<DeclaredAttribute>& DeclaredAttributes()
{
    static std::vector<DeclaredAttribute> declared;
    return declared;
}
} // namespace

// Declares an attribute in two places: the class pointer goes into the attributeClasses list that
// the attribute walks read, and the maker goes into the declared list that NewDeclaredAttribute
// reads. A missing owner, attribute or maker makes the call do nothing.
void DeclareAttribute(tressel::Class* owner, tressel::Field* field, tressel::Class* attribute,
                      std::function<tressel::Object*()> make)
{
    if (owner == nullptr || attribute == nullptr || !make)
        return;
    std::vector<tressel::Class*>& marks = field ? field->attributeClasses : owner->attributeClasses;
    // The class is listed once even if the attribute is declared again with a new maker.
    if (std::find(marks.begin(), marks.end(), attribute) == marks.end())
        marks.push_back(attribute);
    std::lock_guard<std::mutex> guard(g_DeclaredLock);
    for (DeclaredAttribute& present : DeclaredAttributes())
        if (present.owner == owner && present.field == field && present.attribute == attribute)
        {
            // Same owner, field and attribute: the later maker wins, so a repeated declaration
            // changes the values without adding a second attribute.
            present.make = std::move(make);
            return;
        }
    DeclaredAttributes().push_back({owner, field, attribute, std::move(make)});
}

// Returns null when nothing matches. Only declarations on this exact owner and field count; bases
// are not searched, unlike in NewDeclaredMemberAttribute.
tressel::Object* NewDeclaredAttribute(tressel::Class* owner, const tressel::Field* field, tressel::Class* attribute)
{
    // The maker is copied under the lock and run after it is released. It may allocate or declare
    // something itself, and std::mutex must not be locked twice by one thread.
    std::function<tressel::Object*()> make;
    {
        std::lock_guard<std::mutex> guard(g_DeclaredLock);
        // The first match in declaration order wins. The subclass test lets a request for a base
        // attribute class find a declaration of a derived one.
        for (const DeclaredAttribute& present : DeclaredAttributes())
            if (present.owner == owner && present.field == field && tressel::IsSubclassOf(present.attribute, attribute))
            {
                make = present.make;
                break;
            }
    }
    return make ? make() : nullptr;
}

namespace
{
// The member is stored as the text it was declared with: a method name, a property name, or a name
// with parameter types. Lookups compare that text, so "depth" and "get_depth" are different
// entries.
struct DeclaredMemberAttribute
{
    tressel::Class* owner;
    std::string member;
    tressel::Class* attribute;
    std::function<tressel::Object*()> make;
};
std::vector<DeclaredMemberAttribute>& DeclaredMemberAttributes()
{
    static std::vector<DeclaredMemberAttribute> declared;
    return declared;
}

// The methods a member name stands for: the method of that name, the property's accessors, or
// for "Name(parameter types)" that one overload.
std::vector<tressel::Method*> MemberMethods(tressel::Class* owner, const std::string& member)
{
    std::vector<tressel::Method*> found;
    // A parenthesis selects one overload; without it the name stands for every overload and for
    // both accessors.
    const size_t open = member.find('(');
    if (open != std::string::npos)
    {
        if (member.back() != ')')
            return found;
        const std::string name = member.substr(0, open);
        // The length leaves out the name and both parentheses. For "Play(System.Int32)" the size
        // is 18 and open is 4, so 18 - 4 - 2 = 12 characters remain: "System.Int32". "Play()"
        // leaves an empty list.
        const std::string parameters = member.substr(open + 1, member.size() - open - 2);
        if (tressel::Method* method = tressel::MethodBySignature(owner, name.c_str(), parameters.c_str()))
            found.push_back(method);
        return found;
    }
    // The name "depth" finds depth, get_depth and set_depth. Only methods registered on this class
    // are looked at, not inherited ones.
    for (tressel::Method& method : owner->methods)
        if (method.name == member || method.name == "get_" + member || method.name == "set_" + member)
            found.push_back(&method);
    return found;
}

bool RegistersMember(const tressel::Class* owner, const std::string& member)
{
    for (const tressel::Method& method : owner->methods)
        if (method.name == member)
            return true;
    return false;
}

// Looks at this one class only and returns a copy of the maker, so the caller can run it without
// holding the lock. An empty function means that nothing is declared.
std::function<tressel::Object*()> FindMemberDeclaration(const tressel::Class* owner, const std::string& member,
                                                        const tressel::Class* attribute)
{
    std::lock_guard<std::mutex> guard(g_DeclaredLock);
    for (const DeclaredMemberAttribute& present : DeclaredMemberAttributes())
        if (present.owner == owner && present.member == member && tressel::IsSubclassOf(present.attribute, attribute))
            return present.make;
    return {};
}
} // namespace

// Marks the methods that the member text stands for and remembers the maker under that text. Null
// arguments or an empty maker are ignored.
void DeclareMemberAttribute(tressel::Class* owner, const char* member, tressel::Class* attribute,
                            std::function<tressel::Object*()> make)
{
    if (owner == nullptr || member == nullptr || attribute == nullptr || !make)
        return;
    const std::vector<tressel::Method*> methods = MemberMethods(owner, member);
    // A name that matches no method is logged and not stored. The class's methods therefore have
    // to be registered before attributes are declared on them.
    if (methods.empty())
    {
        ErrorStringMsg("%s has no member %s to carry %s", tressel::ClassFullName(owner).c_str(), member,
                       tressel::ClassFullName(attribute).c_str());
        return;
    }
    // A property puts the mark on each accessor it has, while the list below gets a single entry
    // under the property name.
    for (tressel::Method* method : methods)
        tressel::AddMethodAttribute(method, attribute);
    std::lock_guard<std::mutex> guard(g_DeclaredLock);
    for (DeclaredMemberAttribute& present : DeclaredMemberAttributes())
        if (present.owner == owner && present.member == member && present.attribute == attribute)
        {
            // The later declaration replaces the maker, as for class and field attributes.
            present.make = std::move(make);
            return;
        }
    DeclaredMemberAttributes().push_back({owner, member, attribute, std::move(make)});
}

// Walks from the class towards its bases and runs the first maker found. On each class the exact
// name is tried before the property name, and only then is it decided whether the class hides its
// bases.
tressel::Object* NewDeclaredMemberAttribute(tressel::Class* owner, const char* member, tressel::Class* attribute)
{
    if (owner == nullptr || member == nullptr || attribute == nullptr)
        return nullptr;
    const std::string name = member;
    std::string property;
    // Lets an accessor share what was declared on its property: a request for "get_depth" tries
    // "get_depth" and then "depth". It does not work the other way round, as "depth" does not find
    // an entry made for "get_depth".
    if (name.rfind("get_", 0) == 0 || name.rfind("set_", 0) == 0)
        property = name.substr(4);
    for (const tressel::Class* klass = owner; klass != nullptr; klass = klass->parent)
    {
        // Asked before the hiding test, because a class that both registers and declares the
        // member has to deliver its own attribute.
        std::function<tressel::Object*()> make = FindMemberDeclaration(klass, name, attribute);
        if (!make && !property.empty())
            make = FindMemberDeclaration(klass, property, attribute);
        if (make)
            return make();
        // A class that registers the member itself hides the base's declaration.
        if (RegistersMember(klass, name) ||
            (!property.empty() ? RegistersMember(klass, property)
                               : RegistersMember(klass, "get_" + name) || RegistersMember(klass, "set_" + name)))
            return nullptr;
    }
    return nullptr;
}

// Marks a class when member is null, otherwise the member of that name. A null text declares
// nothing.
void DeclareObsolete(tressel::Class* owner, const char* member, const char* text, bool isError)
{
    if (text == nullptr)
        return;
    tressel::Class* obsolete = tressel::ClassOf<tressel::ObsoleteAttribute>();
    // The lambda keeps a native copy of the text and makes the managed string on each request, so
    // the caller's buffer may go away and the collector has nothing to trace here.
    auto make = [message = std::string(text), isError, obsolete]() -> tressel::Object* {
        auto* made = static_cast<tressel::ObsoleteAttribute*>(tressel::NewObject(obsolete));
        made->ConstructWithMessageAndError(tressel::NewString(message.c_str()), isError);
        return made;
    };
    if (member == nullptr)
        DeclareAttribute(owner, nullptr, obsolete, make);
    else
        DeclareMemberAttribute(owner, member, obsolete, make);
}

// Returns null when nothing was declared. With a null member only the class itself is asked; with
// a member name the bases are searched too.
tressel::ObsoleteAttribute* GetObsoleteAttribute(tressel::Class* owner, const char* member)
{
    tressel::Class* obsolete = tressel::ClassOf<tressel::ObsoleteAttribute>();
    return static_cast<tressel::ObsoleteAttribute*>(member == nullptr
                                                        ? NewDeclaredAttribute(owner, nullptr, obsolete)
                                                        : NewDeclaredMemberAttribute(owner, member, obsolete));
}

tressel::ArrayOf<RequiredComponentsAttribute*>* GetRequiredComponentsAttributes(tressel::Class* klass)
{
    // Copied out under the lock, so the managed allocations below run without holding it.
    std::vector<RequiredDeclaration> found;
    {
        std::lock_guard<std::mutex> guard(g_DeclarationsLock);
        auto range = Declarations().equal_range(klass);
        for (auto it = range.first; it != range.second; ++it)
            found.push_back(it->second);
    }
    // A class without declarations gets an empty array rather than null; GetRequiredComponents
    // reads the length without a test.
    auto* attributes = tressel::NewArrayOf<RequiredComponentsAttribute*>(tressel::ClassOf<RequiredComponentsAttribute>(),
                                                                          static_cast<int32_t>(found.size()));
    for (size_t i = 0; i < found.size(); ++i)
    {
        auto* attribute = static_cast<RequiredComponentsAttribute*>(
            tressel::NewObject(tressel::ClassOf<RequiredComponentsAttribute>()));
        attribute->m_Type0 = TypeObjectOf(found[i].types[0]);
        attribute->m_Type1 = TypeObjectOf(found[i].types[1]);
        attribute->m_Type2 = TypeObjectOf(found[i].types[2]);
        attributes->Items()[i] = attribute;
    }
    return attributes;
}

// The menu and tooltip attributes are declared attributes with values.
void DeclareComponentMenu(tressel::Class* script, const char* path, int32_t order)
{
    if (script == nullptr || path == nullptr)
        return;
    // The later call for a script replaces the earlier path and order, since the declaration has
    // the same owner and attribute class.
    DeclareAttribute(script, nullptr, tressel::ClassOf<ComponentMenuPathAttribute>(),
                     [text = std::string(path), order]() -> tressel::Object* {
                         auto* made = static_cast<ComponentMenuPathAttribute*>(
                             tressel::NewObject(tressel::ClassOf<ComponentMenuPathAttribute>()));
                         made->ConstructWithOrder(tressel::NewString(text.c_str()), order);
                         return made;
                     });
}

ComponentMenuPathAttribute* GetComponentMenuAttribute(tressel::Class* klass)
{
    return static_cast<ComponentMenuPathAttribute*>(
        NewDeclaredAttribute(klass, nullptr, tressel::ClassOf<ComponentMenuPathAttribute>()));
}

void DeclareFieldTooltip(tressel::Field* field, const char* text)
{
    if (field == nullptr || text == nullptr)
        return;
    // Stored under the field's declaring class and the field's address. GetFieldTooltipAttribute
    // builds the same pair, so it has to be given the same Field object.
    DeclareAttributeWith<FieldTooltipAttribute>(field->parent, field, text);
}

FieldTooltipAttribute* GetFieldTooltipAttribute(const tressel::Field* field)
{
    return field != nullptr ? static_cast<FieldTooltipAttribute*>(NewDeclaredAttribute(
                                  field->parent, field, tressel::ClassOf<FieldTooltipAttribute>()))
                            : nullptr;
}

// Answers which class of the inheritance line allows only one instance of itself, or null if none
// below the script base is marked. For C derived from B derived from A, with both A and B marked,
// the stack is C, B, A and the reverse walk returns A.
tressel::TypeObject* AttributeHelperEngine::GetParentTypeDisallowingMultipleInclusion(tressel::TypeObject* type)
{
    std::vector<tressel::Class*> stack;
    for (tressel::Class* klass = tressel::ClassFromSystemType(type); klass != nullptr && klass != ScriptBase();
         klass = klass->parent)
        stack.push_back(klass);
    // The topmost ancestor that carries the attribute itself wins.
    for (auto it = stack.rbegin(); it != stack.rend(); ++it)
        for (tressel::Class* attribute : (*it)->attributeClasses)
            if (attribute == tressel::ClassOf<SingleInstanceComponentAttribute>())
                return TypeObjectOf(*it);
    return nullptr;
}

// Gathers the required types from the class and its bases up to the script base, the most derived
// first. The result is null if the type has no class or nothing is declared. Otherwise it takes
// one of two shapes, so callers have to accept null entries as well as other lengths than three.
tressel::ArrayOf<tressel::TypeObject*>* AttributeHelperEngine::GetRequiredComponents(tressel::TypeObject* type)
{
    tressel::Class* klass = tressel::ClassFromSystemType(type);
    if (klass == nullptr)
        return nullptr;
    tressel::Class* typeClass = tressel::ClassOf<tressel::TypeObject>();
    std::vector<tressel::TypeObject*> list;
    bool listCreated = false;
    for (; klass != nullptr && klass != ScriptBase(); klass = klass->parent)
    {
        tressel::ArrayOf<RequiredComponentsAttribute*>* attributes = GetRequiredComponentsAttributes(klass);
        for (uint32_t i = 0; i < attributes->length; ++i)
        {
            RequiredComponentsAttribute* attribute = attributes->Items()[i];
            // Shortcut for a single declaration on a direct child of the script base with nothing
            // gathered before it. The array has exactly three slots and keeps the nulls: a
            // declaration of A alone gives A, null, null, where the general path would give just
            // A.
            if (!listCreated && attributes->length == 1 && klass->parent == ScriptBase())
            {
                auto* direct = tressel::NewArrayOf<tressel::TypeObject*>(typeClass, 3);
                direct->Items()[0] = attribute->m_Type0;
                direct->Items()[1] = attribute->m_Type1;
                direct->Items()[2] = attribute->m_Type2;
                return direct;
            }
            // Set even if all three types turn out to be null, so such a declaration gives an
            // empty array instead of null.
            listCreated = true;
            for (tressel::TypeObject* required : {attribute->m_Type0, attribute->m_Type1, attribute->m_Type2})
                if (required != nullptr)
                    list.push_back(required);
        }
    }
    if (!listCreated)
        return nullptr;
    auto* result = tressel::NewArrayOf<tressel::TypeObject*>(typeClass, static_cast<int32_t>(list.size()));
    for (size_t i = 0; i < list.size(); ++i)
        result->Items()[i] = list[i];
    return result;
}

// The mark is inherited: one on any class between the type and the script base is enough.
bool AttributeHelperEngine::CheckIsEditorScript(tressel::TypeObject* type)
{
    for (tressel::Class* klass = tressel::ClassFromSystemType(type); klass != nullptr && klass != ScriptBase();
         klass = klass->parent)
        for (tressel::Class* attribute : klass->attributeClasses)
            if (attribute == tressel::ClassOf<EditModeScriptAttribute>())
                return true;
    return false;
}

// --- Stack traces ---

void StackTraceUtility::StaticConstruct() { s_ProjectFolder = tressel::NewString(""); }

// The text is removed from file names exactly as given. Whether a leading slash remains depends on
// whether the folder ends with one.
void StackTraceUtility::SetProjectFolder(String* folder) { s_ProjectFolder = folder; }

// Writes one line for each frame, such as "Game.Player:Jump(Single, Int32) (at
// Assets/Player.cs:42)". Parameter types appear without their namespace, and a parameter of
// unknown class becomes a question mark.
std::string StackTraceUtility::FormatCapturedStack(const std::vector<tressel::StackFrame>& frames)
{
    std::string text;
    text.reserve(255);
    const std::string folder = ProjectFolder();
    for (size_t i = 0; i < frames.size(); ++i)
    {
        const tressel::Method* method = frames[i].method;
        // A frame without a method or class has nothing to print and is left out, so the text can
        // have fewer lines than there are frames.
        if (method == nullptr || method->klass == nullptr)
            continue;
        const tressel::Class* klass = method->klass;
        if (!klass->nameSpace.empty())
            text += klass->nameSpace + kNamespaceSeparator;
        text += klass->name;
        text += kMemberSeparator;
        text += method->name;
        text += kParameterOpener;
        for (size_t p = 0; p < method->params.size(); ++p)
        {
            if (p > 0)
                text += kParameterSeparator;
            const tressel::Class* parameter = method->params[p] ? method->params[p]->klass : nullptr;
            text += parameter ? parameter->name : std::string("?");
        }
        text += kClosingText;
        // Frames of the engine's Debug class are printed without a source location.
        const bool exempt = klass->name == kExemptTypeName && klass->nameSpace == kExemptNamespace;
        if (frames[i].file != nullptr && !exempt)
        {
            std::string file = SourceRelativeFileName(frames[i].file);
            // Only a leading folder is cut: with "/work/" set, "/work/Assets/A.cs" becomes
            // "Assets/A.cs". PostprocessStacktrace, in contrast, removes the folder wherever it
            // appears in a line.
            if (!folder.empty() && file.rfind(folder, 0) == 0)
                file.erase(0, folder.size());
            text += kLocationOpener;
            text += file;
            text += kMemberSeparator;
            text += std::to_string(frames[i].line);
            text += kClosingText;
        }
        text += kLineBreak;
    }
    return text;
}

String* StackTraceUtility::ExtractStackTrace()
{
    return tressel::NewString(FormatCapturedStack(tressel::CaptureStack(1)).c_str());
}

bool StackTraceUtility::IsSystemFrameLine(tressel::Object* line)
{
    // The parameter is a plain object, so the cast checks that it is a string before the text is
    // read.
    auto* text = static_cast<String*>(tressel::CastClass(line, tressel::ClassOf<String>()));
    return IsSystemLine(tressel::StringToUtf8(text));
}

String* StackTraceUtility::ExtractStringFromException(tressel::Object* exception)
{
    // Both are passed by reference, and the call puts new strings in their place.
    String* message = tressel::NewString("");
    String* trace = tressel::NewString("");
    ExtractStringFromExceptionInternal(exception, message, trace);
    return tressel::NewString((tressel::StringToUtf8(message) + kLineBreak + tressel::StringToUtf8(trace)).c_str());
}

// Builds the message and the stack text of an exception chain. The loop goes from the outer
// exception inwards, but each step puts its text in front, so the innermost trace comes first and
// the outer ones follow as rethrows. The native stack of this call is added at the end.
void StackTraceUtility::ExtractStringFromExceptionInternal(tressel::Object* object, String*& message,
                                                           String*& stackTrace)
{
    // Both tests come before the cast, which checks nothing itself and would read the fields of an
    // unrelated object.
    if (object == nullptr)
        tressel::RaiseArgumentException("%s", kNullExceptionMessage);
    if (!tressel::IsInstanceOf(object, tressel::ClassOf<tressel::Exception>()))
        tressel::RaiseArgumentException("%s", kNotExceptionMessage);
    auto* exception = static_cast<tressel::Exception*>(object);
    const int32_t ownLength = tressel::StringLengthOrZero(exception->stackTrace);
    std::string builder;
    // Only a starting capacity: twice the outer trace, or 512 when there is none. The string grows
    // if that is too small.
    builder.reserve(exception->stackTrace != nullptr ? static_cast<size_t>(ownLength) * 2 : 512);
    std::string text;
    std::string trace;
    for (tressel::Exception* current = exception; current != nullptr; current = current->innerException)
    {
        const std::string own = tressel::StringToUtf8(current->stackTrace);
        // The first trace is taken without a line break, so the text does not end in a blank line
        // at this point.
        trace = trace.empty() ? own : own + kLineBreak + trace;
        std::string name = current->klass->name;
        const std::string detail = tressel::StringToUtf8(current->message);
        if (!Trim(detail).empty())
            name += kMessageSeparator + detail;
        // Overwritten at each step, so the message that remains is that of the innermost
        // exception, the original cause.
        text = name;
        // For outer B with inner A, the first step gives "Rethrow as B: b" above B's trace. The
        // second puts A's trace above that, and A gets no rethrow line because it has no inner
        // exception.
        if (current->innerException != nullptr)
            trace = kRethrowPrefix + name + kLineBreak + trace;
    }
    builder += trace + kLineBreak;
    builder += FormatCapturedStack(tressel::CaptureStack(1));
    message = tressel::NewString(text.c_str());
    stackTrace = tressel::NewString(builder.c_str());
}

// Rewrites a raw trace line by line into the form that FormatCapturedStack prints. With strip set
// it also thins out system frames, drops bracketed lines and stops at the marker of a previous
// location. The steps on a line build on each other, so their order matters.
String* StackTraceUtility::PostprocessStacktrace(String* raw, bool strip)
{
    if (raw == nullptr)
        return tressel::NewString("");
    const std::string source = tressel::StringToUtf8(raw);
    std::vector<std::string> lines;
    // A trailing line break gives an empty last entry: "a\nb\n" becomes "a", "b" and "". The last
    // real frame then still has a line after it, which the system-frame test needs.
    for (size_t start = 0;;)
    {
        const size_t end = source.find('\n', start);
        lines.push_back(Trim(source.substr(start, end == std::string::npos ? std::string::npos : end - start)));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    // An empty project folder is never searched for: there is nothing to remove.
    const std::string folder = ProjectFolder();
    std::string out;
    out.reserve(source.size());
    for (size_t i = 0; i < lines.size(); ++i)
    {
        std::string line = lines[i];
        // Blank lines go here, so the output holds no empty lines from the source.
        if (line.empty() || line[0] == '\n' || StartsWith(line, kSkipPrefix))
            continue;
        if (strip && StartsWith(line, kStopPrefix))
            break;
        // The last entry is exempt, as it has no next line to compare with; a trace that ends in a
        // system frame without a line break keeps that frame whole.
        if (strip && i + 1 < lines.size() && IsSystemLine(line))
        {
            // Of a run of system frames only the last is kept, the one next to the caller's code.
            // For "at System.A", "at System.B [0x1]", "at Game.C" the output is "System.B" and
            // "Game.C".
            if (IsSystemLine(lines[i + 1]))
                continue;
            const size_t cut = line.find(kSystemFrameCut);
            if (cut != std::string::npos)
                line.erase(cut);
        }
        bool drop = false;
        for (const char* marker : kDropMarkers)
            drop = drop || line.find(marker) != std::string::npos;
        // With stripping on, a line wholly enclosed in square brackets is dropped. The size test
        // keeps the subtraction from wrapping round.
        if (strip && StartsWith(line, kBracketPrefix) && line.size() >= std::strlen(kBracketSuffix) &&
            line.compare(line.size() - std::strlen(kBracketSuffix), std::string::npos, kBracketSuffix) == 0)
            drop = true;
        if (drop)
            continue;
        // The 3 is the length of kFramePrefix, so the two have to change together. Nothing after
        // this point may test for system prefixes, which include it.
        if (StartsWith(line, kFramePrefix))
            line.erase(0, 3);
        // Cuts the offset with its leading space: "Game.C () [0x00012] in: A.cs:7" becomes "Game.C
        // () in: A.cs:7". Without a closing bracket the line stays as it is.
        const size_t span = line.find(kSpanOpener);
        if (span != std::string::npos)
        {
            const size_t close = line.find(kBracketSuffix, span);
            if (close != std::string::npos && span < close)
                line.erase(span, close - span + 1);
        }
        ReplaceAll(line, kRemovedText, "");
        // Runs before the backslashes are turned, so the folder has to be written with the same
        // separators as the raw trace.
        ReplaceAll(line, folder, "");
        for (char& c : line)
            if (c == '\\')
                c = '/';
        // The last marker is taken, since the file name stands at the end of the line.
        const size_t file = line.rfind(kFileMarker);
        if (file != std::string::npos)
        {
            // The 5 is the length of kFileMarker. "Game.C () in: A.cs:7" becomes "Game.C () (at
            // A.cs:7)", the same form as in captured stacks.
            line.erase(file, 5);
            line.insert(file, kLocationOpener);
            line += kClosingText;
        }
        out += line;
        out += kLineBreak;
    }
    return tressel::NewString(out.c_str());
}

// --- Unhandled exceptions ---

void UnhandledExceptionHandler::RegisterUECatcher()
{
    // Found by the registered name, so the class definition above has to list it with this
    // spelling.
    tressel::MethodHandle handler =
        tressel::FindMethod(tressel::ClassOf<UnhandledExceptionHandler>(), "HandleUnhandledException", 2);
    // The null target stands for a handler without an instance. Each call adds one more
    // subscriber, so registering twice would report every exception twice.
    auto* subscriber = static_cast<ClassLibrary::UnhandledExceptionEventHandler*>(tressel::CreateDelegate(
        tressel::ClassOf<ClassLibrary::UnhandledExceptionEventHandler>(), nullptr, handler.method));
    ClassLibrary::AppDomain::get_CurrentDomain()->add_UnhandledException(subscriber);
}

// Receives the sender and the event arguments in the order in which RaiseUnhandledException puts
// them into its slots.
void UnhandledExceptionHandler::HandleUnhandledException(tressel::Object*, tressel::Object* arguments)
{
    if (arguments == nullptr)
        tressel::RaiseNullReferenceEmpty();
    auto* event = static_cast<ClassLibrary::UnhandledExceptionEventArgs*>(
        tressel::CastClass(arguments, tressel::ClassOf<ClassLibrary::UnhandledExceptionEventArgs>()));
    // Any object can be raised, but only one of an exception class has a message and stack to
    // print. For other objects the printing is skipped and the native handler below still runs.
    if (tressel::IsInstanceOf(event->exceptionObject, tressel::ClassOf<tressel::Exception>()))
        PrintException(tressel::NewString(kUnhandledTitle), static_cast<tressel::Exception*>(event->exceptionObject));
    NativeUnhandledExceptionHandler();
}

// Logs one error for each exception of the chain, from the outer one inwards. The given title
// heads the first; the ones after it get the inner title.
void UnhandledExceptionHandler::PrintException(String* title, tressel::Exception* exception)
{
    String* currentTitle = title;
    for (tressel::Exception* current = exception; current != nullptr; current = current->innerException)
    {
        const std::string line = tressel::StringToUtf8(currentTitle) + ExceptionToString(current);
        Debug::LogError(tressel::NewString(line.c_str()));
        currentTitle = tressel::NewString(kInnerTitle);
    }
}

// The same name serves as the managed method registered above and as the native function behind
// the slot.
void UnhandledExceptionHandler::NativeUnhandledExceptionHandler() { s_NativeHandler.Get()(); }

void RegisterMovraEngineScripting()
{
    // Makes repeated calls harmless, so each program entry may call this without knowing whether
    // another did.
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    // These calls make the linker keep the files that define them, so that their static class
    // definitions exist. They do not depend on which classes the program goes on to use.
    detail::LinkScriptingObjects();
    detail::LinkEngineObject();
    detail::LinkGameObject();
    detail::LinkTransform();
    detail::LinkBehaviour();
    detail::LinkEngineHelpers();
    detail::LinkClassLibraryServices();
    // Comes last, because ImageHasClass sees only what is registered by then. A shell added before
    // the real class would leave two classes of one name in the image.
    for (const ShellSpec& spec : ShellSpecs())
        if (!ImageHasClass(spec.nameSpace, spec.name))
            AddShell(spec);
}
} // namespace MovraEngine
