// XUI sprites against their floor (reported ratios):
// - an atlas change broadcast to the 2,000 atlas sprites of a scene (each one re-resolving its
//   sprite) against finding those sprites alone;
// - a radial fill of a sprite (four quarters cut to their wedges) against a simple fill of the
//   same sprite.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "game/ui-widgets/draw/UIDrawCall.h"
#include "game/ui-widgets/panels/UIPanel.h"
#include "game/ui-widgets/sprites/UIAtlas.h"
#include "game/ui-widgets/sprites/UISprite.h"
#include "platform/tressel/ListOps.h"
#include "tests/game/ui-widgets/WidgetsEngine.h"

namespace
{
// Times atlas broadcasts, sprite searches and sprite fills over one shared scene. SpritesWorld
// builds that scene on its first call: an atlas with one named entry, a panel and its sprites,
// with probe left pointing at the last sprite. The two atlas benchmarks work across the whole
// scene, while the two fill benchmarks go through Fill, which fills probe alone into three reused
// lists. Because probe is shared, the type one fill benchmark sets stays until another sets it.
constexpr int kAtlasSprites = 2000;

struct SpritesBenchWorld
{
    XUI::UIAtlas* atlas = nullptr;
    XUI::UISprite* probe = nullptr;
    XUI::GrowList<MovraEngine::Vector3>* verts = nullptr;
    XUI::GrowList<MovraEngine::Vector2>* uvs = nullptr;
    XUI::GrowList<MovraEngine::Color32>* cols = nullptr;

    SpritesBenchWorld()
    {
        std::string error;
        // Nothing below can run without the engine, so a failed start ends the process with status
        // 1 instead of skipping one benchmark.
        if (!WidgetTests::StartWidgetsEngine(error))
        {
            std::fprintf(stderr, "sprites bench: %s\n", error.c_str());
            std::exit(1);
        }
        MovraEngine::Shader* shader =
            WidgetTests::RegisterShaderText(WidgetTests::ShaderFileText("XUI-Unlit-Transparent-Colored.shader"));
        MovraEngine::Material* material = MovraEngine::Material::New(shader);
        material->set_mainTexture(MovraEngine::Texture2D::New(64, 64));
        atlas = MovraEngine::GameObject::New("Bench Atlas")->AddComponent<XUI::UIAtlas>();
        atlas->set_spriteMaterial(material);
        XUI::UISpriteEntry* entry = XUI::UISpriteEntry::New();
        entry->name = tressel::NewString("coin");
        entry->SetRect(0, 0, 32, 32);
        tressel::ListAdd(atlas->mSprites, entry);
        MovraEngine::GameObject* root = MovraEngine::GameObject::New("Bench Sprites");
        root->AddComponent<XUI::UIPanel>()->Start();
        for (int i = 0; i < kAtlasSprites; ++i)
        {
            MovraEngine::GameObject* child = MovraEngine::GameObject::New("S");
            child->get_transform()->SetParent(root->get_transform(), false);
            XUI::UISprite* sprite = child->AddComponent<XUI::UISprite>();
            sprite->SetDimensions(32, 32);
            // This must match the entry's name given above, since the name is what links the
            // sprite to its rectangle in the atlas.
            sprite->set_atlasSpriteName(tressel::NewString("coin"));
            sprite->set_atlas(atlas);
            probe = sprite;
        }
        verts = XUI::GrowList<MovraEngine::Vector3>::New();
        uvs = XUI::GrowList<MovraEngine::Vector2>::New();
        cols = XUI::GrowList<MovraEngine::Color32>::New();
    }

    // Empties the lists before filling them, so the count read afterwards belongs to one fill and
    // is not a running total.
    void Fill()
    {
        verts->Clear();
        uvs->Clear();
        cols->Clear();
        probe->OnFill(verts, uvs, cols);
    }
};

SpritesBenchWorld& SpritesWorld()
{
    // Built on the first call, not when the benchmarks are registered before main, so a run that
    // filters them all out does not build the scene.
    static SpritesBenchWorld world;
    return world;
}

void BM_AtlasMarkAsChanged(benchmark::State& state)
{
    SpritesBenchWorld& world = SpritesWorld();
    for (auto _ : state)
    {
        world.atlas->MarkAsChanged();
        // This lookup is inside the timed loop, so an iteration costs the broadcast plus one
        // resolve.
        benchmark::DoNotOptimize(world.probe->ResolveSprite());
    }
    // Counts sprites, not broadcasts: 10 iterations report 20,000 items.
    state.SetItemsProcessed(state.iterations() * kAtlasSprites);
}
BENCHMARK(BM_AtlasMarkAsChanged)->Unit(benchmark::kMicrosecond);

// The same search the broadcast starts with: every atlas sprite of the scene that draws from
// a related atlas.
void BM_FindAtlasSprites(benchmark::State& state)
{
    SpritesBenchWorld& world = SpritesWorld();
    for (auto _ : state)
    {
        tressel::ArrayOf<MovraEngine::Object*>* found =
            MovraEngine::Object::FindObjectsOfType(MovraEngine::TypeOfClass<XUI::UISprite>());
        int related = 0;
        // The null test comes first because length is read through the pointer; a null result
        // leaves related at 0.
        for (uint32_t i = 0; found != nullptr && i < found->length; ++i)
            related += XUI::UIAtlas::AreRelated(static_cast<XUI::UISprite*>(found->Items()[i])->get_atlas(),
                                                world.atlas)
                           ? 1
                           : 0;
        benchmark::DoNotOptimize(related);
    }
    state.SetItemsProcessed(state.iterations() * kAtlasSprites);
}
BENCHMARK(BM_FindAtlasSprites)->Unit(benchmark::kMicrosecond);

void BM_RadialFill(benchmark::State& state)
{
    SpritesBenchWorld& world = SpritesWorld();
    world.probe->set_type(XUI::UISpriteBase::Filled);
    world.probe->set_fillDirection(XUI::UISpriteBase::Radial360);
    // 0.6 of a full turn is 2.4 quarters, so at least one quarter has to be cut partway.
    world.probe->set_fillAmount(0.6f);
    for (auto _ : state)
    {
        world.Fill();
        benchmark::DoNotOptimize(world.verts->count);
    }
}
BENCHMARK(BM_RadialFill);

void BM_SimpleFill(benchmark::State& state)
{
    SpritesBenchWorld& world = SpritesWorld();
    // The radial benchmark may have left probe Filled, so the type is set again here, outside the
    // timed loop.
    world.probe->set_type(XUI::UISpriteBase::Simple);
    for (auto _ : state)
    {
        world.Fill();
        benchmark::DoNotOptimize(world.verts->count);
    }
}
BENCHMARK(BM_SimpleFill);
} // namespace
