/*
 * Gives the asset loader engine-made bundles and the objects inside them as shared wrappers.
 * EngineBundles asks the engine for a bundle and hands it back as a NativeBundle; loading from
 * that bundle passes the engine object through Wrap, which returns its NativeAsset. Both wrappers
 * store an instance identifier instead of a pointer and look the object up again when used, so a
 * destroyed object gives null, an empty result or no action. NativeObjectOf goes the other way,
 * from wrapper to engine object. The table behind Wrap and the collector root set by
 * MakeEngineAssets are shared by the whole process.
 */
#include "game/app/assets/EngineAssets.h"

#include <mutex>
#include <unordered_map>

#include "Runtime/Camera/Renderer.h"
#include "Runtime/Core/FastPropertyName.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Player/GarbageCollector.h"
#include "Runtime/Player/Web/AssetBundle.h"
#include "Runtime/Scene/Transform.h"
#include "Runtime/Scripting/ScriptingWrapper.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Textures/Objects/Texture.h"
#include "game/app/assets/AssetLoader.h"

namespace Game::Assets
{
namespace
{
// Declared ahead because the two need each other: the table and Wrap hold NativeAsset, while the
// members of NativeAsset call Wrap on the objects they return.
class NativeAsset;
ObjectRef Wrap(::Object* object);

// The loader keys pinned assets and cached ones by their face: one face per engine object while
// any holder keeps it, as the engine's script wrappers are one per object.
struct Faces
{
    // Held by Wrap over both lookup and insertion, so two threads asking for one object cannot
    // each make a face.
    std::mutex lock;
    // Keyed by instance identifier. The pointers are weak, so the table alone keeps no face alive.
    std::unordered_map<int32_t, std::weak_ptr<NativeAsset>> byId;
    // Table size at which Wrap next sweeps out expired entries.
    size_t pruneAt = 64;
};
Faces& GetFaces()
{
    static Faces* faces = new Faces(); // outlives the static destructors that drop faces
    return *faces;
}

class NativeAsset : public EngineObject
{
public:
    explicit NativeAsset(int32_t id) : m_Id(id) {}
    ::Object* Get() const { return InstanceIdToObject(m_Id); }
    AssetKind Kind() const override
    {
        ::Object* o = Get();
        // A destroyed object has no class left to ask, so it reports Other, whatever it was
        // before.
        if (o == nullptr)
            return AssetKind::Other;
        const int classId = o->GetClassID();
        if (classId == GameObject::kClassId)
            return AssetKind::GameObject;
        // Shader bindings ask for the exact class; textures, materials and renderers come in kinds.
        // A class the engine only holds a placeholder for is none of them.
        if (classId == ::Shader::kClassId)
            return dynamic_cast<::Shader*>(o) != nullptr ? AssetKind::Shader : AssetKind::Other;
        // The class identifier alone is not enough: a placeholder can carry a material's
        // identifier without being a Material, and the cast is what tells them apart. The texture
        // and renderer tests below work the same way.
        if (IsDerivedFrom(classId, ::Material::kClassId))
            return dynamic_cast<::Material*>(o) != nullptr ? AssetKind::Material : AssetKind::Other;
        if (IsDerivedFrom(classId, ::Texture::kClassId))
            return dynamic_cast<::Texture*>(o) != nullptr ? AssetKind::Texture : AssetKind::Other;
        if (IsDerivedFrom(classId, ::Renderer::kClassId))
            return dynamic_cast<::Renderer*>(o) != nullptr ? AssetKind::Renderer : AssetKind::Other;
        return AssetKind::Other;
    }
    std::string Name() const override
    {
        ::Object* o = Get();
        if (!o)
            return std::string();
        const char* name = o->GetName();
        // Building a std::string from a null pointer is undefined, so a missing name becomes an
        // empty one.
        return name ? name : "";
    }
    bool Alive() const override { return Get() != nullptr; }

    // Material members; texture properties by name as the engine's sheets index them.
    ObjectRef get_shader() override
    {
        ::Material* material = AsMaterial();
        return material ? Wrap(material->GetShader()) : nullptr;
    }
    void set_shader(const ObjectRef& shader) override
    {
        // A null shader, one from another engine, or an object that is not a shader all reach
        // SetShader as null.
        if (::Material* material = AsMaterial())
            material->SetShader(dynamic_cast<::Shader*>(NativeObjectOf(shader.get())));
    }
    ObjectRef GetTexture(const std::string& property) override
    {
        ::Material* material = AsMaterial();
        // The material looks textures up by property index, so the name is turned into its index
        // first. A slot without a texture comes back as null through Wrap.
        return material ? Wrap(material->GetTexture(FastPropertyName(property.c_str()).index)) : nullptr;
    }
    void SetTexture(const std::string& property, const ObjectRef& texture) override
    {
        if (::Material* material = AsMaterial())
            material->SetTexture(FastPropertyName(property.c_str()).index, NativeObjectOf(texture.get()));
    }
    void CopyPropertiesFromMaterial(EngineObject& source) override
    {
        ::Material* material = AsMaterial();
        // A source made by another AssetEngine fails this cast, and then nothing is copied.
        const NativeAsset* other = dynamic_cast<const NativeAsset*>(&source);
        ::Material* from = other ? other->AsMaterial() : nullptr;
        if (material != nullptr && from != nullptr)
            material->CopyPropertiesFromMaterial(*from);
    }

    // Game object members: a child of its transform, and its renderers, disabled ones included.
    ObjectRef GetChild(int32_t index) override
    {
        // Null passes down this chain: no game object gives no transform, which gives no child and
        // a null result.
        Transform* transform = TransformOf(AsGameObject());
        Transform* child = transform ? transform->GetChild(index) : nullptr;
        return child ? Wrap(child->GetGameObject()) : nullptr;
    }
    std::vector<ObjectRef> GetRenderers() override
    {
        std::vector<ObjectRef> renderers;
        if (::GameObject* go = AsGameObject())
            for (int i = 0; i < go->GetComponentCount(); ++i)
            {
                Component* component = go->GetComponentAtIndex(i);
                // Walks the components of this object alone; renderers on its children are not
                // collected.
                if (component != nullptr && IsDerivedFrom(component->GetClassID(), ::Renderer::kClassId))
                    renderers.push_back(Wrap(component));
            }
        return renderers;
    }

    // The object cache's members: they act on game objects only.
    void SetParent(const std::shared_ptr<EngineObject>& parent) override
    {
        Transform* transform = TransformOf(AsGameObject());
        if (transform == nullptr)
            return;
        const NativeAsset* other = dynamic_cast<const NativeAsset*>(parent.get());
        // A null parent, or one that is not a live game object, detaches the transform from its
        // current parent.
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
        // An object already gone is not queued for destruction again.
        if (Get() != nullptr)
            DestroyObjectDelayed(m_Id, 0.0f);
    }

    // Renderer members: its material slots in order, an empty slot as null.
    std::vector<ObjectRef> get_sharedMaterials() override
    {
        std::vector<ObjectRef> materials;
        ::Object* o = Get();
        ::Renderer* renderer =
            o != nullptr && IsDerivedFrom(o->GetClassID(), ::Renderer::kClassId) ? dynamic_cast<::Renderer*>(o) : nullptr;
        // Positions in the result match the slot numbers: three slots with the middle one empty
        // give three entries, with null at index 1. Callers can therefore index the list by slot.
        if (renderer != nullptr)
            for (int i = 0; i < renderer->GetMaterialCount(); ++i)
                materials.push_back(Wrap(InstanceIdToObject(renderer->GetMaterialID(i))));
        return materials;
    }

    int32_t Id() const { return m_Id; }

private:
    ::GameObject* AsGameObject() const
    {
        ::Object* o = Get();
        return o && o->GetClassID() == GameObject::kClassId ? static_cast<::GameObject*>(o) : nullptr;
    }
    ::Material* AsMaterial() const
    {
        ::Object* o = Get();
        return o && IsDerivedFrom(o->GetClassID(), ::Material::kClassId) ? dynamic_cast<::Material*>(o) : nullptr;
    }
    static Transform* TransformOf(::GameObject* go)
    {
        return go ? dynamic_cast<Transform*>(go->GetTransform()) : nullptr;
    }

    // Fixed for the life of the face; it is also the face's key in the table.
    int32_t m_Id;
};

// Returns the existing face when someone still holds it, so comparing two face pointers compares
// the engine objects.
ObjectRef Wrap(::Object* object)
{
    if (object == nullptr)
        return nullptr;
    const int32_t id = object->GetInstanceID();
    Faces& faces = GetFaces();
    std::lock_guard<std::mutex> hold(faces.lock);
    // An unknown identifier gets an empty slot here, and lock() on it yields null just as on an
    // expired one, so both cases go on to make a new face.
    std::weak_ptr<NativeAsset>& slot = faces.byId[id];
    if (std::shared_ptr<NativeAsset> live = slot.lock())
        return live;
    auto made = std::make_shared<NativeAsset>(id);
    slot = made;
    // Faces nobody holds any more are dropped once the table has doubled.
    if (faces.byId.size() >= faces.pruneAt)
    {
        for (auto it = faces.byId.begin(); it != faces.byId.end();)
            it = it->second.expired() ? faces.byId.erase(it) : std::next(it);
        // The threshold follows the survivors, which keeps sweeps rare. If the 64th entry triggers
        // a sweep and 24 remain, the next one runs at 24 * 2 + 64 = 112 entries. The face just
        // made survives, as the local pointer still holds it.
        faces.pruneAt = faces.byId.size() * 2 + 64;
    }
    return made;
}

// Pinned assets are kept through the engine's unload of unused assets, as the loader's strong
// references keep them in its own heap.
void ReportPinnedAssets(GenerateIDFunctor& functor)
{
    // Without a loader there are no pins to report, and a collection should not be what brings one
    // into being.
    if (!AssetLoader::HasInstance())
        return;
    for (const auto& pinned : AssetLoader::get_Instance().pinnedAssets)
        if (const NativeAsset* native = dynamic_cast<const NativeAsset*>(pinned.second.get()))
            functor.GenerateInstanceID(native->Id(), 0);
}

// Unlike assets, bundles have no shared table: each wrapping makes a new NativeBundle, so two
// wrappers of one bundle are different pointers with the same identifier.
class NativeBundle : public AssetBundle
{
public:
    explicit NativeBundle(::AssetBundle* bundle) : m_Id(bundle->GetInstanceID()) {}
    ::AssetBundle* Get() const
    {
        ::Object* o = InstanceIdToObject(m_Id);
        // The exact class test is what makes the static_cast valid.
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
        // Any other name, or a bundle whose main-asset record is empty, is looked up among the
        // bundle's named assets.
        return AssetBundleImpl::Contains(*b, name);
    }
    ObjectRef Load(const std::string& name) override
    {
        ::AssetBundle* b = Get();
        if (!b)
            return nullptr;
        ::Object* object = AssetBundleImpl::Load(*b, name, ::Object::kClassId);
        // The main-asset record is only a fallback: an asset stored under that very name is found
        // first.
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
        // All the loading happens here, before the caller first polls. A failed load still gives a
        // finished request, with a null asset.
        request->result = Load(name);
        return request;
    }
    void Unload(bool all) override { AssetBundleImpl::Unload(Get(), all); }

private:
    int32_t m_Id;
};

// The engine's null for a failed creation stays null, so callers can test the result directly.
BundleRef WrapBundle(::AssetBundle* bundle) { return bundle ? std::make_shared<NativeBundle>(bundle) : nullptr; }

// Polls the engine's creation request, which the preload queue completes over frames.
class NativeCreateRequest : public AssetBundleCreateRequest
{
public:
    // Takes a reference of its own, given back in the destructor, so the engine request lives as
    // long as this wrapper.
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
        // Creation handed over one reference and the wrapper added a second. Dropping the first
        // leaves the wrapper as the one holder here; releasing before wrapping could free the
        // request too early.
        request->Release(); // the wrapper holds its own reference
        return wrapped;
    }
    BundleRef CreateFromFile(const std::string& path) override
    {
        return WrapBundle(AssetBundleImpl::CreateFromFile(path, 0));
    }
};
} // namespace

std::shared_ptr<AssetEngine> MakeEngineAssets()
{
    // The root function is registered on the first call only, however many engines are made. It
    // reads the loader's current pins each time it runs, so it needs no renewal.
    static bool rooted = false;
    if (!rooted)
    {
        AddCollectorRoots(&ReportPinnedAssets);
        rooted = true;
    }
    return std::make_shared<EngineBundles>();
}

ObjectRef WrapNativeObject(::Object* object) { return Wrap(object); }

::Object* NativeObjectOf(const EngineObject* object)
{
    // The cast yields null for a null pointer as well as for a foreign object, so callers need no
    // check of their own.
    const NativeAsset* native = dynamic_cast<const NativeAsset*>(object);
    return native ? native->Get() : nullptr;
}
} // namespace Game::Assets
