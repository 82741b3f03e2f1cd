/*
 * Keeps a map from keys to held template markers and one switched-off object that parents the
 * templates. RegisterTemplate checks the name, loads the asset and ends in Add, which makes the
 * remaining checks, moves the asset under the holder and stores its marker. Find filters out
 * destroyed markers, so a key can be in the map and still not be found.
 */
#include "game/ui-glue/UiTemplateRegistry.h"

#include <map>
#include <memory>

#include "game/app/AppLog.h"
#include "game/app/assets/BundleSources.h"
#include "game/app/services/AppServices.h"
#include "game/lua/members/GameLibMembers.h"
#include "game/lua/members/GameLibState.h"
#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/Scripting/GameObject.h"
#include "scripting-api/MovraEngine/Scripting/Transform.h"

namespace XUI
{
namespace
{
tressel::ClassDef<UiTemplate, MovraEngine::MovraBehaviour> s_UiTemplate("Game.dll", "Game", "UiTemplate",
                                                                        [](tressel::ClassBuilder<UiTemplate>&) {});

// Allocated once and not deleted, so no held object is released by static destruction when the
// program exits.
std::map<std::string, std::unique_ptr<Game::HeldObject>>& Templates()
{
    static auto* templates = new std::map<std::string, std::unique_ptr<Game::HeldObject>>();
    return *templates;
}

Game::HeldObject& Holder()
{
    static auto* holder = new Game::HeldObject();
    return *holder;
}

// Makes the holder on first use and again if it was destroyed. It is switched off before a
// template is attached, so templates do not run under it.
MovraEngine::GameObject* HolderObject()
{
    auto* go = static_cast<MovraEngine::GameObject*>(Holder().Get());
    if (go == nullptr || !MovraEngine::Object::IsAlive(go))
    {
        go = MovraEngine::GameObject::New(UiTemplateRegistry::kHolderName);
        go->SetActive(false);
        Holder().Reset(go);
    }
    return go;
}
} // namespace

bool UiTemplateRegistry::Add(const std::string& key, MovraEngine::GameObject* asset)
{
    if (asset == nullptr || !MovraEngine::Object::IsAlive(asset))
    {
        Game::AppLog::Warning("UI template \"" + key + "\": the asset is missing");
        return false;
    }
    auto* marker = asset->GetComponent<UiTemplate>();
    if (marker == nullptr)
    {
        Game::AppLog::Warning("UI template \"" + key + "\": the asset has no template component");
        return false;
    }
    // Find sees live templates, so a key whose template was destroyed may be registered again and
    // is overwritten below. The test comes before the move, so a refused asset keeps its parent.
    if (Find(key) != nullptr)
    {
        Game::AppLog::Warning("UI template \"" + key + "\" is already registered");
        return false;
    }
    asset->get_transform()->set_parent(HolderObject()->get_transform());
    auto held = std::make_unique<Game::HeldObject>();
    held->Reset(marker);
    Templates()[key] = std::move(held);
    return true;
}

void UiTemplateRegistry::RegisterTemplate(const std::string& key, const std::string& assetPath)
{
    if (!Game::Assets::BundleSources::IsCacheableName(assetPath))
    {
        Game::AppLog::Warning("UI template \"" + key + "\": refused asset name \"" + assetPath + "\"");
        return;
    }
    // The callback holds its own copy of the key, because the caller's string may be gone when the
    // load completes.
    Game::AssetLoader::LoadAsyncWithTarget(assetPath, false, false,
                                           [key](void* asset)
                                           {
                                               tressel::Object* managed =
                                                   asset != nullptr ? Game::GameLibHooks::Assets().toManaged(asset)
                                                                    : nullptr;
                                               // An asset of another class is turned into null
                                               // here, so Add logs it as missing instead of working
                                               // on a wrong cast.
                                               auto* go = managed != nullptr &&
                                                                  tressel::IsInstanceOf(
                                                                      managed,
                                                                      tressel::ClassOf<MovraEngine::GameObject>())
                                                              ? static_cast<MovraEngine::GameObject*>(managed)
                                                              : nullptr;
                                               Add(key, go);
                                           });
}

UiTemplate* UiTemplateRegistry::Find(const std::string& key)
{
    auto it = Templates().find(key);
    if (it == Templates().end())
        return nullptr;
    auto* marker = static_cast<UiTemplate*>(it->second->Get());
    return marker != nullptr && MovraEngine::Object::IsAlive(marker) ? marker : nullptr;
}

// Counts map entries, including those whose template has been destroyed.
int UiTemplateRegistry::Count() { return static_cast<int>(Templates().size()); }

void UiTemplateRegistry::Clear()
{
    Templates().clear();
    // With the holder dropped, the next Add makes a new one.
    Holder().Reset(nullptr);
}
} // namespace XUI
