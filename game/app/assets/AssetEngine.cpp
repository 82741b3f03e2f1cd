/*
 * Holds the one engine that the asset code reaches through AssetEngine::Get, starting with a
 * default that creates no bundles.
 */
#include "game/app/assets/AssetEngine.h"

namespace Game::Assets
{
namespace
{
class NoBundles : public AssetEngine
{
public:
    BundleRef CreateFromMemoryImmediate(const std::vector<uint8_t>&) override { return nullptr; }
    std::unique_ptr<AssetBundleCreateRequest> CreateFromMemory(const std::vector<uint8_t>&) override { return nullptr; }
    BundleRef CreateFromFile(const std::string&) override { return nullptr; }
};

std::shared_ptr<AssetEngine>& Current()
{
    static std::shared_ptr<AssetEngine> engine = std::make_shared<NoBundles>();
    return engine;
}
} // namespace

AssetEngine& AssetEngine::Get() { return *Current(); }
void AssetEngine::Set(std::shared_ptr<AssetEngine> engine)
{
    // Storing a default instead of null keeps Get, which dereferences the pointer, valid at all
    // times.
    Current() = engine ? std::move(engine) : std::make_shared<NoBundles>();
}
} // namespace Game::Assets
