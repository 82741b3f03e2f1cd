#include "game/app/assets/EngineAssets.h"

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Player/Web/AssetBundle.h"
#include "Runtime/Scene/Transform.h"
#include "Runtime/Scripting/ScriptingWrapper.h"
#include "game/app/assets/AssetLoader.h"

namespace Game::Assets
{
namespace
{
class NativeAsset : public EngineObject
{
public:
    explicit NativeAsset(int32_t id) : m_Id(id) {}
    ::Object* Get() const { return InstanceIdToObject(m_Id); }
    AssetKind Kind() const override
    {
        ::Object* o = Get();
        return o && o->GetClassID() == GameObject::kClassId ? AssetKind::GameObject : AssetKind::Other;
    }
    std::string Name() const override
    {
        ::Object* o = Get();
        if (!o)
            return std::string();
        const char* name = o->GetName();
        return name ? name : "";
    }
    bool Alive() const override { return Get() != nullptr; }

    // The object cache's members: they act on game objects only.
    void SetParent(const std::shared_ptr<EngineObject>& parent) override
    {
        Transform* transform = TransformOf(AsGameObject());
        if (transform == nullptr)
            return;
        const NativeAsset* other = dynamic_cast<const NativeAsset*>(parent.get());
        transform->SetParent(other ? TransformOf(other->AsGameObject()) : nullptr);
    }
    void SetActive(bool active) override
    {
        if (::GameObject* go = AsGameObject())
            go->SetActivation(active);
    }
    // Object.Destroy: at the end of the frame.
    void Destroy() override
    {
        if (Get() != nullptr)
            DestroyObjectDelayed(m_Id, 0.0f);
    }

private:
    ::GameObject* AsGameObject() const
    {
        ::Object* o = Get();
        return o && o->GetClassID() == GameObject::kClassId ? static_cast<::GameObject*>(o) : nullptr;
    }
    static Transform* TransformOf(::GameObject* go)
    {
        return go ? dynamic_cast<Transform*>(go->GetTransform()) : nullptr;
    }

    int32_t m_Id;
};

ObjectRef Wrap(::Object* object) { return object ? std::make_shared<NativeAsset>(object->GetInstanceID()) : nullptr; }

class NativeBundle : public AssetBundle
{
public:
    explicit NativeBundle(::AssetBundle* bundle) : m_Id(bundle->GetInstanceID()) {}
    ::AssetBundle* Get() const
    {
        ::Object* o = InstanceIdToObject(m_Id);
        return o && o->GetClassID() == ::AssetBundle::kClassId ? static_cast<::AssetBundle*>(o) : nullptr;
    }
    bool Alive() const override { return Get() != nullptr; }
    bool Contains(const std::string& name) override
    {
        ::AssetBundle* b = Get();
        if (!b)
            return false;
        // The bundle tools store the main asset in the bundle's main-asset record.
        if (name == AssetLoader::MainAssetName && b->m_MainAsset.asset.GetInstanceID() != 0)
            return true;
        return AssetBundleImpl::Contains(*b, name);
    }
    ObjectRef Load(const std::string& name) override
    {
        ::AssetBundle* b = Get();
        if (!b)
            return nullptr;
        ::Object* object = AssetBundleImpl::Load(*b, name, ::Object::kClassId);
        if (!object && name == AssetLoader::MainAssetName)
        {
            object = InstanceIdToObject(b->m_MainAsset.asset.GetInstanceID());
            if (object)
                b->PreloadRange(b->m_MainAsset.preloadIndex, b->m_MainAsset.preloadSize);
        }
        return Wrap(object);
    }
    // The engine loads a bundle's objects at once: the request is done when made.
    std::unique_ptr<AssetBundleRequest> LoadAsync(const std::string& name) override
    {
        struct Done : AssetBundleRequest
        {
            ObjectRef result;
            bool isDone() override { return true; }
            ObjectRef asset() override { return result; }
        };
        auto request = std::make_unique<Done>();
        request->result = Load(name);
        return request;
    }
    void Unload(bool all) override { AssetBundleImpl::Unload(Get(), all); }

private:
    int32_t m_Id;
};

BundleRef WrapBundle(::AssetBundle* bundle) { return bundle ? std::make_shared<NativeBundle>(bundle) : nullptr; }

// Polls the engine's creation request, which the preload queue completes over frames.
class NativeCreateRequest : public AssetBundleCreateRequest
{
public:
    explicit NativeCreateRequest(::AssetBundleCreateRequest* request) : m_Request(request) { m_Request->Retain(); }
    ~NativeCreateRequest() override { m_Request->Release(); }
    bool isDone() override { return m_Request->IsDone(); }
    BundleRef assetBundle() override { return WrapBundle(m_Request->GetAssetBundle()); }

private:
    ::AssetBundleCreateRequest* m_Request;
};

class EngineBundles : public AssetEngine
{
public:
    BundleRef CreateFromMemoryImmediate(const std::vector<uint8_t>& bytes) override
    {
        return WrapBundle(AssetBundleImpl::CreateFromMemoryImmediate(bytes.data(), bytes.size(), true));
    }
    std::unique_ptr<AssetBundleCreateRequest> CreateFromMemory(const std::vector<uint8_t>& bytes) override
    {
        ::AssetBundleCreateRequest* request = AssetBundleImpl::CreateFromMemory(bytes.data(), bytes.size());
        if (!request)
            return nullptr;
        auto wrapped = std::make_unique<NativeCreateRequest>(request);
        request->Release(); // the wrapper holds its own reference
        return wrapped;
    }
    BundleRef CreateFromFile(const std::string& path) override
    {
        return WrapBundle(AssetBundleImpl::CreateFromFile(path, 0));
    }
};
} // namespace

std::shared_ptr<AssetEngine> MakeEngineAssets() { return std::make_shared<EngineBundles>(); }

ObjectRef WrapNativeObject(::Object* object) { return Wrap(object); }

::Object* NativeObjectOf(const EngineObject* object)
{
    const NativeAsset* native = dynamic_cast<const NativeAsset*>(object);
    return native ? native->Get() : nullptr;
}
} // namespace Game::Assets
