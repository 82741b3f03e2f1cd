#pragma once
// Fixture of the asset loader tests: a hand-driven host clock, an engine whose bundles are
// described by their bytes ("bundle:<id>"), and packages built with the package tool from
// BundleHeader records followed by those bytes.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "game/app/assets/AssetEngine.h"
#include "game/app/assets/AssetLoader.h"
#include "game/ui-glue/BundleHeader.h"
#include "tests/game/app/AppTestSupport.h"

namespace AssetTest
{
using Game::Assets::AssetKind;
using Game::Assets::ObjectRef;

class FakeObject : public Game::Assets::EngineObject
{
public:
    FakeObject(AssetKind kind, std::string name) : kind(kind), name(std::move(name)) {}
    AssetKind Kind() const override { return kind; }
    std::string Name() const override { return name; }
    bool Alive() const override { return alive; }
    ObjectRef get_shader() override { return shader; }
    void set_shader(const ObjectRef& s) override { shader = s; }
    ObjectRef GetTexture(const std::string& p) override
    {
        auto it = textures.find(p);
        return it == textures.end() ? nullptr : it->second;
    }
    void SetTexture(const std::string& p, const ObjectRef& t) override { textures[p] = t; }
    void CopyPropertiesFromMaterial(Game::Assets::EngineObject&) override { ++reapplied; }
    ObjectRef GetChild(int32_t i) override
    {
        return i >= 0 && static_cast<size_t>(i) < children.size() ? children[static_cast<size_t>(i)] : nullptr;
    }
    std::vector<ObjectRef> GetRenderers() override { return renderers; }
    std::vector<ObjectRef> get_sharedMaterials() override { return materials; }
    void SetParent(const ObjectRef& p) override { parent = p; }
    void SetActive(bool a) override { active = a; }
    void Destroy() override { alive = false; }

    AssetKind kind;
    std::string name;
    bool alive = true;
    ObjectRef shader;
    std::map<std::string, ObjectRef> textures;
    int reapplied = 0;
    std::vector<ObjectRef> children, renderers, materials;
    ObjectRef parent;
    bool active = true;
};
std::shared_ptr<FakeObject> MakeObject(AssetKind kind, const std::string& name);

// What one bundle holds: its main asset, made anew for each bundle instance.
struct BundleContent
{
    std::function<ObjectRef()> makeMain;
    int asyncPolls = 1; // polls before an asynchronous load is done
};

class FakeEngine : public Game::Assets::AssetEngine
{
public:
    Game::Assets::BundleRef CreateFromMemoryImmediate(const std::vector<uint8_t>& bytes) override;
    std::unique_ptr<Game::Assets::AssetBundleCreateRequest> CreateFromMemory(const std::vector<uint8_t>& bytes) override;
    Game::Assets::BundleRef CreateFromFile(const std::string& path) override;
    Game::Assets::BundleRef Make(const std::string& text);

    std::map<std::string, BundleContent> contents; // by id
    int immediate = 0, polled = 0, fromFile = 0, unloads = 0;
    int createPolls = 2;
};

class Fixture : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;
    void Frame(double dt = 1.0 / 30.0);
    void Frames(int n) { for (int i = 0; i < n; ++i) Frame(); }
    int Count(const std::string& text) const;
    // Occurrences of `text` in the console of every thread.
    int ConsoleCount(const std::string& text) const;
    std::vector<std::string> Lines() const;

    // Registers bundle `id` ("assets/<file>") with its header and main asset; Mount() packs
    // every bundle into a package mounted under "assets".
    void AddBundle(const std::string& id, const Game::BundleHeader& header, std::function<ObjectRef()> makeMain);
    void AddRawFile(const std::string& path, const std::vector<uint8_t>& bytes) { m_Files[path] = bytes; }
    void Mount();
    std::vector<uint8_t> PackageBytes(const std::string& id) const { return m_Files.at(id); }
    Game::Assets::AssetLoader& Loader() { return Game::Assets::AssetLoader::get_Instance(); }
    Game::Assets::BundleEntry* Entry(const std::string& name) { return Loader().Find(name); }
    int32_t Refs(const std::string& name)
    {
        auto* e = Entry(name);
        return e ? e->refCount : -1;
    }

    std::shared_ptr<AppTest::FakeHost> m_Host;
    std::shared_ptr<FakeEngine> m_Engine;
    std::string m_Dir;
    std::map<std::string, std::vector<uint8_t>> m_Files;
    int m_Handle = 0;
};

Game::BundleHeader Header(int32_t flags = 0, std::vector<Game::BundleHeader::Dependency> deps = {}, int32_t kind = 0);
} // namespace AssetTest
