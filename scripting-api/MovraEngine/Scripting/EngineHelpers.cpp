// The engine-image helpers that native code calls by class and method name: stack
// traces, the unhandled-exception catcher and the attribute queries of adding
// components; and the bare classes the scripting manager resolves by name whose own
// libraries are not part of this program.
#include <cstring>
#include <string>
#include <vector>

#include "platform/tressel/Class.h"
#include "platform/tressel/CoreLibrary.h"
#include "platform/tressel/Runtime.h"
#include "platform/tressel/Text.h"
#include "scripting-api/MovraEngine/Scripting/ScriptingObjects.h"

namespace MovraEngine
{
using tressel::ClassBuilder;
using tressel::ClassDef;
using tressel::String;

namespace
{
constexpr uint32_t kStatic = tressel::kTypePublic | tressel::kTypeAbstract | tressel::kTypeSealed;

struct StackTraceUtility : tressel::Object
{
    static inline std::string s_ProjectFolder;

    static String* ExtractStackTrace()
    {
        return tressel::NewString(tressel::FormatStackTrace(tressel::CaptureStack(1)).c_str());
    }
    static void ExtractStringFromExceptionInternal(tressel::Object* exception, String*& message, String*& stackTrace)
    {
        if (exception == nullptr)
        {
            message = tressel::NewString("");
            stackTrace = tressel::NewString("");
            return;
        }
        tressel::Exception* e = static_cast<tressel::Exception*>(exception);
        std::string text = tressel::ClassFullName(e->klass);
        const std::string detail = e->message ? tressel::StringToUtf8(e->message) : std::string();
        if (!detail.empty())
            text += ": " + detail;
        message = tressel::NewString(text.c_str());
        stackTrace = e->stackTrace ? e->stackTrace : tressel::NewString("");
    }
    // Removes the project folder from file paths of the trace.
    static String* PostprocessStacktrace(String* trace, bool)
    {
        std::string text = trace ? tressel::StringToUtf8(trace) : std::string();
        if (!s_ProjectFolder.empty())
            for (size_t at = text.find(s_ProjectFolder); at != std::string::npos; at = text.find(s_ProjectFolder, at))
                text.erase(at, s_ProjectFolder.size());
        return tressel::NewString(text.c_str());
    }
    static void SetProjectFolder(String* folder) { s_ProjectFolder = folder ? tressel::StringToUtf8(folder) : ""; }
};

struct UnhandledExceptionHandler : tressel::Object
{
    static void RegisterUECatcher() {}
};

// Script classes carry no component attributes here: nothing is required, nothing is
// exclusive, nothing is an editor script.
struct AttributeHelperEngine : tressel::Object
{
    static tressel::Object* GetRequiredComponents(tressel::Object*) { return nullptr; }
    static tressel::Object* GetParentTypeDisallowingMultipleInclusion(tressel::Object*) { return nullptr; }
    static bool CheckIsEditorScript(tressel::Object*) { return false; }
};

ClassDef<StackTraceUtility> s_StackTraceUtility(kEngineImageName, "MovraEngine", "StackTraceUtility",
                                                [](ClassBuilder<StackTraceUtility>& c) {
    c.Method<&StackTraceUtility::ExtractStackTrace>("ExtractStackTrace");
    c.Method<&StackTraceUtility::ExtractStringFromExceptionInternal>("ExtractStringFromExceptionInternal");
    c.Method<&StackTraceUtility::PostprocessStacktrace>("PostprocessStacktrace");
    c.Method<&StackTraceUtility::SetProjectFolder>("SetProjectFolder");
}, kStatic);
ClassDef<UnhandledExceptionHandler> s_Catcher(kEngineImageName, "MovraEngine", "UnhandledExceptionHandler",
                                              [](ClassBuilder<UnhandledExceptionHandler>& c) {
    c.Method<&UnhandledExceptionHandler::RegisterUECatcher>("RegisterUECatcher");
}, kStatic);
ClassDef<AttributeHelperEngine> s_AttributeHelper(kEngineImageName, "MovraEngine", "AttributeHelperEngine",
                                                  [](ClassBuilder<AttributeHelperEngine>& c) {
    c.Method<&AttributeHelperEngine::GetRequiredComponents>("GetRequiredComponents");
    c.Method<&AttributeHelperEngine::GetParentTypeDisallowingMultipleInclusion>(
        "GetParentTypeDisallowingMultipleInclusion");
    c.Method<&AttributeHelperEngine::CheckIsEditorScript>("CheckIsEditorScript");
}, kStatic);

// Bare classes: what the scripting manager resolves by name, for the areas whose own
// managed classes are not part of this program yet. Each is added only when no library
// of the program registered the name.
enum ShellKind
{
    kShellEngineObject,
    kShellPlain,
    kShellValue,
    kShellAttribute,
    kShellInterface,
    kShellOperation,
};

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

tressel::Object* NothingInvoker(void*, void**) { return nullptr; }

const ShellSpec* FindSpec(const tressel::Class* klass)
{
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
        method.returnType = tressel::TypeOf<void>();
        method.invoker = &NothingInvoker;
        tressel::AddMethod(klass, std::move(method));
    }
}

bool ImageHasClass(const char* nameSpace, const char* name)
{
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
    klass->describe = &DescribeShell;
    switch (spec.kind)
    {
    case kShellEngineObject:
        klass->flags = tressel::kTypePublic;
        klass->instanceSize = static_cast<int32_t>(sizeof(Object));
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
        klass->flags = tressel::kTypePublic | tressel::kTypeInterface | tressel::kTypeAbstract;
        break;
    }
}
} // namespace

void RegisterMovraEngineScripting()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    detail::LinkScriptingObjects();
    for (const ShellSpec& spec : ShellSpecs())
        if (!ImageHasClass(spec.nameSpace, spec.name))
            AddShell(spec);
}
} // namespace MovraEngine
