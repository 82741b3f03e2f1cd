// Internal calls of AssetBundle and AssetBundleCreateRequest over the player's asset
// bundles and their create requests.
#include <string>

#include "Runtime/Player/Web/AssetBundle.h"
#include "Runtime/Scripting/Coroutine.h"
#include "Runtime/Scripting/InternalCallRegistry.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/ScriptingWrapper.h"
#include "Runtime/ScriptingBindings/Engine/EngineBindings.h"
#include "Runtime/ScriptingBindings/WWW/WWWBindings.h"
#include "base/Logging.h"

namespace WWWBindings
{
namespace
{
ScriptingObjectPtr Wrap(::Object* object) { return object ? GetScriptingWrapper(object) : nullptr; }

// Reads the native request out of the managed object's pointer field. A null object and an empty
// field both raise, so the two request calls below need no checks.
AssetBundleCreateRequest& CreateRequest(ScriptingObjectPtr self)
{
    // A request object without its native request is refused rather than read.
    void* request = self ? static_cast<ManagedNativePointerHolder*>(self)->m_Ptr : nullptr;
    if (request == nullptr)
        ScriptApi::RaiseNullReference("GetRef");
    // The field is an untyped pointer, so nothing verifies this cast; it relies on
    // CreateFromMemory having stored an AssetBundleCreateRequest there.
    return *static_cast<AssetBundleCreateRequest*>(request);
}

AssetBundle& ThisBundle(ScriptingObjectPtr self) { return *ScriptApi::ObjectFromManagedChecked<AssetBundle>(self); }

// Changes only the letters A to Z. Bytes of multi-byte UTF-8 characters lie above that range and
// pass through, so the text stays valid UTF-8.
std::string LowerAscii(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

ScriptingObjectPtr CreateRequest_get_assetBundle(ScriptingObjectPtr self) { return Wrap(CreateRequest(self).GetAssetBundle()); }
void CreateRequest_DisableCompatibilityChecks(ScriptingObjectPtr self) { CreateRequest(self).DisableCompatibilityChecks(); }

ScriptingObjectPtr AssetBundle_CreateFromMemory(ScriptingArrayPtr bytes)
{
    // A null array gives a null request rather than an exception.
    if (bytes == nullptr)
        return nullptr;
    const uint32_t length = ScriptApi::ArrayLength(bytes);
    // An empty array has no first element to point at, so it is passed on as null data with length
    // 0.
    const uint8_t* data = length ? static_cast<const uint8_t*>(ScriptApi::ArrayElementAddress(bytes, 0, 1)) : nullptr;
    ScriptingManager* manager = GetScriptingManager();
    ScriptingClassPtr klass = manager ? manager->GetCommonClasses().assetBundleCreateRequest : nullptr;
    // Settled before the native request is created: without the managed class there would be no
    // object to hold the request.
    if (klass == nullptr)
        return nullptr;
    AssetBundleCreateRequest* request = AssetBundleImpl::CreateFromMemory(data, length);
    if (request == nullptr)
        return nullptr;
    ScriptingObjectPtr managed = ScriptApi::NewObject(klass);
    // From here the managed object leads to the native request, and CreateRequest reads it back
    // from this field.
    static_cast<ManagedNativePointerHolder*>(managed)->m_Ptr = request;
    ListWrappedOperation(request);
    return managed;
}

ScriptingObjectPtr AssetBundle_CreateFromMemoryImmediate(ScriptingArrayPtr bytes)
{
    if (bytes == nullptr)
        return nullptr;
    const uint32_t length = ScriptApi::ArrayLength(bytes);
    const uint8_t* data = length ? static_cast<const uint8_t*>(ScriptApi::ArrayElementAddress(bytes, 0, 1)) : nullptr;
    // Hands back the bundle itself within this call, where CreateFromMemory hands back a request
    // to wait on.
    return Wrap(AssetBundleImpl::CreateFromMemoryImmediate(data, length, true));
}

ScriptingObjectPtr AssetBundle_Internal_CreateFromFile(ScriptingStringPtr path, int64_t offset)
{
    // The helper takes the address of a string reference, so the argument's own slot is passed.
    const std::string text = ScriptApi::StringFieldToUtf8(&path);
    // Scripts may not open files outside the app's own folders through a bundle.
    if (!EngineBindings::IsPathInsideAppFolders(text))
    {
        ErrorStringMsg("Asset bundles can only be loaded from the data, persistent data or cache folder: %s",
                       text.c_str());
        // A refused path is logged and gives the script a null bundle, not an exception. The text
        // that was checked is the same one that is opened below.
        return nullptr;
    }
    return Wrap(AssetBundleImpl::CreateFromFile(text, offset));
}

bool AssetBundle_Contains(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    AssetBundle& bundle = ThisBundle(self);
    // Lower-cased before the lookup: Textures/Hero is searched for as textures/hero.
    return AssetBundleImpl::Contains(bundle, LowerAscii(ScriptApi::StringFieldToUtf8(&name)));
}

ScriptingObjectPtr AssetBundle_Load(ScriptingObjectPtr self, ScriptingStringPtr name, ScriptingObjectPtr type)
{
    AssetBundle& bundle = ThisBundle(self);
    // The bundle is resolved first, so a destroyed bundle raises before a missing type does.
    if (type == nullptr)
        ScriptApi::RaiseNullReference("(null)");
    ScriptingClassPtr wanted = ScriptApi::ClassFromSystemType(type);
    ScriptingManager* manager = GetScriptingManager();
    // Without a manager the ID is -1. Any negative ID means the type has no engine class to search
    // for, and the call returns null without touching the bundle.
    const int classId = manager ? manager->NativeClassIDFor(wanted) : -1;
    if (classId < 0)
        return nullptr;
    // Script records share one engine class, so the managed class decides among them.
    auto ofWantedClass = [wanted](::Object& object) {
        // If the script types Door and Enemy share one class ID, a request for Door gets
        // candidates of both; comparing the wrapper's class drops the Enemy ones and keeps Door
        // and types derived from it.
        ScriptingObjectPtr wrapper = GetScriptingWrapper(&object);
        return wrapper != nullptr && ScriptApi::IsSubclassOf(ScriptApi::ObjectClass(wrapper), wanted);
    };
    return Wrap(AssetBundleImpl::Load(bundle, ScriptApi::StringFieldToUtf8(&name), classId, ofWantedClass));
}

// The managed request: the operation's native pointer, then the bundle, the asset name and
// the requested type, in that order.
struct ManagedAssetBundleRequest : ManagedNativePointerHolder
{
    // Written directly into the managed object's memory after the inherited pointer, so the order
    // here must follow the managed class.
    ScriptingObjectPtr m_AssetBundle;
    ScriptingStringPtr m_Path;
    ScriptingObjectPtr m_Type;
};

ScriptingObjectPtr AssetBundle_LoadAsync(ScriptingObjectPtr self, ScriptingStringPtr name, ScriptingObjectPtr type)
{
    AssetBundle& bundle = ThisBundle(self);
    ScriptingManager* manager = GetScriptingManager();
    ScriptingClassPtr klass = manager ? manager->GetCommonClasses().assetBundleRequest : nullptr;
    if (klass == nullptr)
        return nullptr;
    // The load is started by name alone; the requested type is only kept on the request object
    // further down.
    PreloadLevelOperation* operation = AssetBundleImpl::LoadAsync(bundle, ScriptApi::StringFieldToUtf8(&name));
    auto* request = static_cast<ManagedAssetBundleRequest*>(ScriptApi::NewObject(klass));
    request->m_Ptr = operation;
    ListWrappedOperation(operation);
    // A bare operation class (no request fields registered) keeps only the operation.
    if (ScriptApi::ClassInstanceSize(klass) < static_cast<int>(sizeof(ManagedAssetBundleRequest)))
        return request;
    // Reached only when the managed instance is large enough for these three fields; on a smaller
    // class the writes would run past the end of the object.
    request->m_AssetBundle = Wrap(&bundle);
    request->m_Path = name;
    request->m_Type = type;
    return request;
}

void AssetBundle_Unload(ScriptingObjectPtr self, bool unloadAll) { AssetBundleImpl::Unload(&ThisBundle(self), unloadAll); }

// Defines a static object named after the function, whose constructor registers the call during
// static initialisation. Each function can therefore be listed only once in this namespace.
#define BODY(name, function) InternalCallBody s_##function("MovraEngine." name, tressel::InternalCallOf<&function>())
BODY("AssetBundleCreateRequest::get_assetBundle", CreateRequest_get_assetBundle);
BODY("AssetBundleCreateRequest::DisableCompatibilityChecks", CreateRequest_DisableCompatibilityChecks);
BODY("AssetBundle::CreateFromMemory", AssetBundle_CreateFromMemory);
BODY("AssetBundle::CreateFromMemoryImmediate", AssetBundle_CreateFromMemoryImmediate);
BODY("AssetBundle::Internal_CreateFromFile", AssetBundle_Internal_CreateFromFile);
BODY("AssetBundle::Contains", AssetBundle_Contains);
BODY("AssetBundle::Load", AssetBundle_Load);
BODY("AssetBundle::Unload", AssetBundle_Unload);
BODY("AssetBundle::LoadAsync", AssetBundle_LoadAsync);
#undef BODY
} // namespace

// Called from RegisterWWWBindings so that the linker keeps this object file, and with it the
// static registrations above.
void LinkAssetBundleBindings() {}
} // namespace WWWBindings
