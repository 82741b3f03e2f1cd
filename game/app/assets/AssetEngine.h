#pragma once
// What the asset loader asks of the engine: asset bundles created from memory (at once or
// polled) or from a file, their loads by name, and the engine objects it hands out (game
// objects, materials, shaders, textures, renderers) with the few members it calls. The
// player installs the engine's bundles; tests install their own engine.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Game::Assets
{
enum class AssetKind
{
    Other,
    GameObject,
    Material,
    Shader,
    Texture,
    Renderer,
};

class EngineObject
{
public:
    virtual ~EngineObject() = default;
    virtual AssetKind Kind() const = 0;
    virtual std::string Name() const = 0;
    // False once destroyed (the engine's object equality with null).
    virtual bool Alive() const = 0;

    // Material members.
    virtual std::shared_ptr<EngineObject> get_shader() { return nullptr; }
    virtual void set_shader(const std::shared_ptr<EngineObject>&) {}
    virtual std::shared_ptr<EngineObject> GetTexture(const std::string&) { return nullptr; }
    virtual void SetTexture(const std::string&, const std::shared_ptr<EngineObject>&) {}
    virtual void CopyPropertiesFromMaterial(EngineObject&) {}
    // Game object members: a child by index (Transform.GetChild), the Renderer components
    // (inactive ones included).
    virtual std::shared_ptr<EngineObject> GetChild(int32_t) { return nullptr; }
    virtual std::vector<std::shared_ptr<EngineObject>> GetRenderers() { return {}; }
    // Game object members of the object cache: parent of its transform, active state, and
    // Object.Destroy.
    virtual void SetParent(const std::shared_ptr<EngineObject>&) {}
    virtual void SetActive(bool) {}
    virtual void Destroy() {}
    // Renderer members.
    virtual std::vector<std::shared_ptr<EngineObject>> get_sharedMaterials() { return {}; }
};
typedef std::shared_ptr<EngineObject> ObjectRef;

inline bool IsAlive(const ObjectRef& object) { return object && object->Alive(); }
inline bool IsKind(const ObjectRef& object, AssetKind kind) { return IsAlive(object) && object->Kind() == kind; }

// A polled engine operation.
class AsyncOperation
{
public:
    virtual ~AsyncOperation() = default;
    virtual bool isDone() = 0;
};
class AssetBundleRequest : public AsyncOperation
{
public:
    virtual ObjectRef asset() = 0;
};

class AssetBundle
{
public:
    virtual ~AssetBundle() = default;
    virtual bool Alive() const = 0;
    virtual bool Contains(const std::string& name) = 0;
    virtual ObjectRef Load(const std::string& name) = 0;
    // Null when no request can be made.
    virtual std::unique_ptr<AssetBundleRequest> LoadAsync(const std::string& name) = 0;
    // false: the loaded objects stay; the bundle is released.
    virtual void Unload(bool unloadAllLoadedObjects) = 0;
};
typedef std::shared_ptr<AssetBundle> BundleRef;

class AssetBundleCreateRequest : public AsyncOperation
{
public:
    virtual BundleRef assetBundle() = 0;
};

class AssetEngine
{
public:
    virtual ~AssetEngine() = default;
    virtual BundleRef CreateFromMemoryImmediate(const std::vector<uint8_t>& bytes) = 0;
    // Null when no request can be made.
    virtual std::unique_ptr<AssetBundleCreateRequest> CreateFromMemory(const std::vector<uint8_t>& bytes) = 0;
    virtual BundleRef CreateFromFile(const std::string& path) = 0;

    static AssetEngine& Get();
    // Null restores the default engine, which creates no bundles.
    static void Set(std::shared_ptr<AssetEngine> engine);
};
} // namespace Game::Assets
