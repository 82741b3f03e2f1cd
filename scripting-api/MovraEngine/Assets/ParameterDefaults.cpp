#include "scripting-api/MovraEngine/Assets/ParameterDefaults.h"

#include "platform/tressel/Class.h"
#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/Assets/AssetClasses.h"

namespace MovraEngine
{
namespace
{
std::vector<std::string>& Unattached()
{
    static std::vector<std::string> lines;
    return lines;
}

int ParameterCount(const char* list)
{
    if (list == nullptr || *list == '\0')
        return 0;
    int count = 1;
    // Generic arguments hold no commas in this interface's signatures.
    for (const char* c = list; *c; ++c)
        count += *c == ',';
    return count;
}

// Looked up among every compiled-in image: the table runs before any but the core library is opened.
tressel::Class* RegisteredClass(const std::string& fullName)
{
    const size_t dot = fullName.rfind('.');
    const std::string nameSpace = dot == std::string::npos ? std::string() : fullName.substr(0, dot);
    const std::string name = dot == std::string::npos ? fullName : fullName.substr(dot + 1);
    for (tressel::Image* image : tressel::RegisteredImages())
        if (tressel::Class* klass = tressel::ClassFromName(image, nameSpace.c_str(), name.c_str()))
            return klass;
    return nullptr;
}

bool IsPrefix(const char* shortForm, const char* longForm)
{
    std::string shorter = shortForm;
    std::string longer = longForm;
    if (shorter.empty())
        return true;
    return longer.size() > shorter.size() && longer.compare(0, shorter.size(), shorter) == 0 &&
           longer[shorter.size()] == ',';
}
} // namespace

const std::vector<ShortOverload>& ShortOverloads()
{
    static const std::vector<ShortOverload> table = {
        // Animation
        {"MovraEngine.Animation", "Play", "", "MovraEngine.PlayMode", {"PlayMode.StopSameLayer"}},
        {"MovraEngine.Animation", "Play", "System.String", "System.String,MovraEngine.PlayMode",
         {"PlayMode.StopSameLayer"}},
        {"MovraEngine.Animation", "CrossFade", "System.String", "System.String,System.Single,MovraEngine.PlayMode",
         {"0.3f", "PlayMode.StopSameLayer"}},
        {"MovraEngine.Animation", "CrossFade", "System.String,System.Single",
         "System.String,System.Single,MovraEngine.PlayMode", {"PlayMode.StopSameLayer"}},
        {"MovraEngine.Animation", "Blend", "System.String", "System.String,System.Single,System.Single",
         {"1f", "0.3f"}},
        {"MovraEngine.Animation", "Blend", "System.String,System.Single", "System.String,System.Single,System.Single",
         {"0.3f"}},
        {"MovraEngine.Animation", "CrossFadeQueued", "System.String",
         "System.String,System.Single,MovraEngine.QueueMode,MovraEngine.PlayMode",
         {"0.3f", "QueueMode.CompleteOthers", "PlayMode.StopSameLayer"}},
        {"MovraEngine.Animation", "CrossFadeQueued", "System.String,System.Single",
         "System.String,System.Single,MovraEngine.QueueMode,MovraEngine.PlayMode",
         {"QueueMode.CompleteOthers", "PlayMode.StopSameLayer"}},
        {"MovraEngine.Animation", "CrossFadeQueued", "System.String,System.Single,MovraEngine.QueueMode",
         "System.String,System.Single,MovraEngine.QueueMode,MovraEngine.PlayMode", {"PlayMode.StopSameLayer"}},
        {"MovraEngine.Animation", "PlayQueued", "System.String",
         "System.String,MovraEngine.QueueMode,MovraEngine.PlayMode",
         {"QueueMode.CompleteOthers", "PlayMode.StopSameLayer"}},
        {"MovraEngine.Animation", "PlayQueued", "System.String,MovraEngine.QueueMode",
         "System.String,MovraEngine.QueueMode,MovraEngine.PlayMode", {"PlayMode.StopSameLayer"}},
        {"MovraEngine.Animation", "AddClip", "MovraEngine.AnimationClip,System.String",
         "MovraEngine.AnimationClip,System.String,System.Int32,System.Int32,System.Boolean",
         {"int.MinValue", "int.MaxValue", "false"}},
        {"MovraEngine.Animation", "AddClip", "MovraEngine.AnimationClip,System.String,System.Int32,System.Int32",
         "MovraEngine.AnimationClip,System.String,System.Int32,System.Int32,System.Boolean", {"false"}},
        // Application and platform
        {"MovraEngine.Application", "CaptureScreenshot", "System.String", "System.String,System.Int32", {"0"}},
        {"MovraEngine.Application", "ReplyToUserAuthorizationRequest", "System.Boolean",
         "System.Boolean,System.Boolean", {"false"}},
        {"MovraEngine.PlayerPrefs", "GetString", "System.String", "System.String,System.String", {"\"\""}},
        {"MovraEngine.TouchScreenKeyboard", "Open",
         "System.String,MovraEngine.TouchScreenKeyboardType,System.Boolean,System.Boolean",
         "System.String,MovraEngine.TouchScreenKeyboardType,System.Boolean,System.Boolean,System.Boolean,System."
         "Boolean,System.String",
         {"false", "false", "\"\""}},
        {"MovraEngine.TouchScreenKeyboard", "Open",
         "System.String,MovraEngine.TouchScreenKeyboardType,System.Boolean,System.Boolean,System.Boolean",
         "System.String,MovraEngine.TouchScreenKeyboardType,System.Boolean,System.Boolean,System.Boolean,System."
         "Boolean,System.String",
         {"false", "\"\""}},
        // Assets
        {"MovraEngine.AssetBundle", "Load", "System.String", "System.String,System.Type", {"typeof(Object)"}},
        {"MovraEngine.Resources", "Load", "System.String", "System.String,System.Type", {"typeof(Object)"}},
        // Audio
        {"MovraEngine.AudioClip", "Create",
         "System.String,System.Int32,System.Int32,System.Int32,System.Boolean,System.Boolean",
         "System.String,System.Int32,System.Int32,System.Int32,System.Boolean,System.Boolean,MovraEngine.AudioClip/"
         "PCMReaderCallback,MovraEngine.AudioClip/PCMSetPositionCallback",
         {"null", "null"}},
        {"MovraEngine.AudioSource", "Play", "", "System.UInt64", {"0"}},
        {"MovraEngine.AudioSource", "PlayOneShot", "MovraEngine.AudioClip", "MovraEngine.AudioClip,System.Single",
         {"1f"}},
        // Objects, components and behaviours
        {"MovraEngine.Component", "SendMessage", "System.String",
         "System.String,System.Object,MovraEngine.SendMessageOptions",
         {"null", "SendMessageOptions.RequireReceiver"}},
        {"MovraEngine.Component", "BroadcastMessage", "System.String",
         "System.String,System.Object,MovraEngine.SendMessageOptions",
         {"null", "SendMessageOptions.RequireReceiver"}},
        {"MovraEngine.MovraBehaviour", "StartCoroutine", "System.String", "System.String,System.Object", {"null"}},
        {"MovraEngine.Object", "Destroy", "MovraEngine.Object", "MovraEngine.Object,System.Single", {"0f"}},
        {"MovraEngine.Object", "DestroyImmediate", "MovraEngine.Object", "MovraEngine.Object,System.Boolean",
         {"false"}},
        {"MovraEngine.Transform", "SetParent", "MovraEngine.Transform", "MovraEngine.Transform,System.Boolean",
         {"true"}},
        {"MovraEngine.Transform", "Translate", "MovraEngine.Vector3", "MovraEngine.Vector3,System.Int32",
         {"Space.Self"}},
        {"MovraEngine.Transform", "LookAt", "MovraEngine.Vector3", "MovraEngine.Vector3,MovraEngine.Vector3",
         {"Vector3.up"}},
        // Maths
        {"MovraEngine.Mathf", "SmoothDamp", "System.Single,System.Single,System.Single&,System.Single",
         "System.Single,System.Single,System.Single&,System.Single,System.Single,System.Single",
         {"Mathf.Infinity", "Time.deltaTime"}},
        {"MovraEngine.Mathf", "SmoothDampAngle", "System.Single,System.Single,System.Single&,System.Single",
         "System.Single,System.Single,System.Single&,System.Single,System.Single,System.Single",
         {"Mathf.Infinity", "Time.deltaTime"}},
        {"MovraEngine.Quaternion", "LookRotation", "MovraEngine.Vector3", "MovraEngine.Vector3,MovraEngine.Vector3",
         {"Vector3.up"}},
        {"MovraEngine.Quaternion", "SetLookRotation", "MovraEngine.Vector3", "MovraEngine.Vector3,MovraEngine.Vector3",
         {"Vector3.up"}},
        // Physics
        {"MovraEngine.Physics", "Raycast", "MovraEngine.Vector3,MovraEngine.Vector3,MovraEngine.RaycastHit&",
         "MovraEngine.Vector3,MovraEngine.Vector3,MovraEngine.RaycastHit&,System.Single,System.Int32",
         {"Mathf.Infinity", "DefaultRaycastLayers"}},
        {"MovraEngine.Physics", "Raycast", "MovraEngine.Ray,MovraEngine.RaycastHit&",
         "MovraEngine.Ray,MovraEngine.RaycastHit&,System.Single,System.Int32", {"Mathf.Infinity", "DefaultRaycastLayers"}},
        {"MovraEngine.Physics2D", "Raycast", "MovraEngine.Vector2,MovraEngine.Vector2,System.Single,System.Int32",
         "MovraEngine.Vector2,MovraEngine.Vector2,System.Single,System.Int32,System.Single,System.Single",
         {"-Mathf.Infinity", "Mathf.Infinity"}},
        // Rendering
        {"MovraEngine.Material", "GetTag", "System.String,System.Boolean", "System.String,System.Boolean,System.String",
         {"\"\""}},
        {"MovraEngine.Mesh", "Clear", "", "System.Boolean", {"true"}},
        {"MovraEngine.Mesh", "CombineMeshes", "MovraEngine.CombineInstance[]",
         "MovraEngine.CombineInstance[],System.Boolean,System.Boolean", {"true", "true"}},
        {"MovraEngine.Mesh", "CombineMeshes", "MovraEngine.CombineInstance[],System.Boolean",
         "MovraEngine.CombineInstance[],System.Boolean,System.Boolean", {"true"}},
        {"MovraEngine.QualitySettings", "SetQualityLevel", "System.Int32", "System.Int32,System.Boolean", {"true"}},
        {"MovraEngine.QualitySettings", "IncreaseLevel", "", "System.Boolean", {"false"}},
        {"MovraEngine.QualitySettings", "DecreaseLevel", "", "System.Boolean", {"false"}},
        {"MovraEngine.RenderTexture", "GetTemporary", "System.Int32,System.Int32",
         "System.Int32,System.Int32,System.Int32,System.Int32,System.Int32,System.Int32",
         {"0", "RenderTextureFormat.Default", "RenderTextureReadWrite.Default", "1"}},
        {"MovraEngine.RenderTexture", "GetTemporary", "System.Int32,System.Int32,System.Int32",
         "System.Int32,System.Int32,System.Int32,System.Int32,System.Int32,System.Int32",
         {"RenderTextureFormat.Default", "RenderTextureReadWrite.Default", "1"}},
        {"MovraEngine.RenderTexture", "GetTemporary", "System.Int32,System.Int32,System.Int32,System.Int32",
         "System.Int32,System.Int32,System.Int32,System.Int32,System.Int32,System.Int32",
         {"RenderTextureReadWrite.Default", "1"}},
        {"MovraEngine.RenderTexture", "GetTemporary", "System.Int32,System.Int32,System.Int32,System.Int32,System.Int32",
         "System.Int32,System.Int32,System.Int32,System.Int32,System.Int32,System.Int32", {"1"}},
        {"MovraEngine.Texture2D", "Apply", "", "System.Boolean,System.Boolean", {"true", "false"}},
        {"MovraEngine.Texture2D", "EncodeToJPG", "", "System.Int32", {"75"}},
        {"MovraEngine.Texture2D", "GetPixels", "", "System.Int32", {"0"}},
        {"MovraEngine.Texture2D", "GetPixels", "System.Int32,System.Int32,System.Int32,System.Int32",
         "System.Int32,System.Int32,System.Int32,System.Int32,System.Int32", {"0"}},
        {"MovraEngine.Texture2D", "GetPixels32", "", "System.Int32", {"0"}},
        {"MovraEngine.Texture2D", "SetPixels", "MovraEngine.Color[]", "MovraEngine.Color[],System.Int32", {"0"}},
        {"MovraEngine.Texture2D", "SetPixels", "System.Int32,System.Int32,System.Int32,System.Int32,MovraEngine.Color[]",
         "System.Int32,System.Int32,System.Int32,System.Int32,MovraEngine.Color[],System.Int32", {"0"}},
        {"MovraEngine.Texture2D", "SetPixels32", "MovraEngine.Color32[]", "MovraEngine.Color32[],System.Int32", {"0"}},
        {"MovraEngine.Texture2D", "ReadPixels", "MovraEngine.Rect,System.Int32,System.Int32",
         "MovraEngine.Rect,System.Int32,System.Int32,System.Boolean", {"true"}},
        // Text
        {"MovraEngine.TextGenerator", ".ctor", "", "System.Int32", {"50"}},
        // Web
        {"MovraEngine.WebForm", "AddField", "System.String,System.String",
         "System.String,System.String,System.Text.Encoding", {"System.Text.Encoding.UTF8"}},
        {"MovraEngine.WebForm", "AddBinaryData", "System.String,System.Byte[]",
         "System.String,System.Byte[],System.String,System.String", {"null", "null"}},
        {"MovraEngine.WWW", "EscapeUrl", nullptr, "System.String,System.Text.Encoding", {"System.Text.Encoding.UTF8"}},
        {"MovraEngine.WWW", "UnescapeUrl", nullptr, "System.String,System.Text.Encoding", {"System.Text.Encoding.UTF8"}},
    };
    return table;
}

void ApplyShortOverloadTable()
{
    std::vector<std::string>& unattached = Unattached();
    unattached.clear();
    tressel::Class* defaultAttribute = tressel::ClassOf<ParameterDefaultAttribute>();
    tressel::Class* marker = tressel::ClassOf<PlainMarkerAttribute>();
    for (const ShortOverload& row : ShortOverloads())
    {
        tressel::Class* klass = RegisteredClass(row.className);
        if (klass == nullptr)
            continue;
        const bool hasShortForm = row.shortForm != nullptr;
        const std::string name = std::string(row.className) + "::" + row.method + "(" +
                                 (hasShortForm ? row.shortForm : row.longForm) + ")";
        tressel::Method* shorter = hasShortForm ? tressel::MethodBySignature(klass, row.method, row.shortForm) : nullptr;
        tressel::Method* longer = tressel::MethodBySignature(klass, row.method, row.longForm);
        const int count = ParameterCount(row.longForm);
        const int first = hasShortForm ? ParameterCount(row.shortForm) : count - static_cast<int>(row.defaults.size());
        if ((hasShortForm && shorter == nullptr) || longer == nullptr)
        {
            unattached.push_back(name + ": " + (hasShortForm && shorter == nullptr
                                                    ? std::string("not registered")
                                                    : "no long form (" + std::string(row.longForm) + ")"));
            continue;
        }
        if (first < 0 || (hasShortForm && !IsPrefix(row.shortForm, row.longForm)) ||
            count - first != static_cast<int>(row.defaults.size()))
        {
            unattached.push_back(name + ": the defaults do not fill the long form");
            continue;
        }
        bool agrees = true;
        for (int i = first; i < count; ++i)
        {
            const char* text = row.defaults[static_cast<size_t>(i - first)];
            const tressel::ParameterAttribute* present = tressel::FindParameterAttribute(longer, i, defaultAttribute);
            if (present != nullptr && present->argument != text)
            {
                unattached.push_back(name + ": parameter " + std::to_string(i) + " defaults to both '" +
                                     present->argument + "' and '" + text + "'");
                agrees = false;
                continue;
            }
            tressel::AddParameterAttribute(longer, i, defaultAttribute, text);
        }
        if (agrees && shorter != nullptr)
            tressel::AddMethodAttribute(shorter, marker);
    }
}

const std::vector<std::string>& UnattachedShortOverloads() { return Unattached(); }
} // namespace MovraEngine
