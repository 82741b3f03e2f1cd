// The scene effects against their floors (reported ratios): the sun-aware bloom of a
// 1136 x 640 frame against five plain copies into temporaries of the sizes its chain uses,
// each ended by glFinish on llvmpipe; a frame of a 1,000-node effect chain against calling
// the same 1,000 nodes' tick step directly.
#include <benchmark/benchmark.h>

#include <GLES3/gl3.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "game/systems/behaviours/KezBloom.h"
#include "game/systems/sequences/EffectChain.h"
#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/Rendering/Camera.h"
#include "scripting-api/MovraEngine/Rendering/GraphicsSettings.h"
#include "scripting-api/MovraEngine/Rendering/Material.h"
#include "scripting-api/MovraEngine/Rendering/Texture.h"
#include "scripting-api/MovraEngine/Scripting/GameObject.h"
#include "scripting-api/MovraEngine/Scripting/Transform.h"
#include "tests/game/ui-widgets/WidgetsEngine.h"

namespace
{
using MovraEngine::RenderTexture;

// Times two effects against simpler work of the same size: a bloom pass against five plain copies,
// and stepping 1,000 effect nodes against calling their ticks directly. World() starts the engine
// once and builds the bloom, the copy material, the frame textures and the nodes that the
// benchmarks share. The rendering pair ends each pass with glFinish, and the node pair counts
// ticks in g_Ticks, which keeps growing across both.
constexpr int kWidth = 1136;
constexpr int kHeight = 640;
constexpr int kNodes = 1000;

int g_Ticks = 0;

// A node that does nothing but count its ticks, so the time measured is the cost of the calls
// around it.
struct CountingNode : Game::EffectNode
{
    void Construct();
};
void CountTick(Game::EffectNode* node, float) { benchmark::DoNotOptimize(node); ++g_Ticks; }
void NoStep(Game::EffectNode*) {}
// Answering false each time gives a node no reason to end, so the same 1,000 nodes can tick in
// each frame.
bool NotDone(Game::EffectNode*) { return false; }
// The entries are matched by position: the tick is the third and the done query the fifth.
// Reordering the fields of EffectNodeOps would need the same change here.
const Game::EffectNodeOps kCountingOps{&NoStep, &NoStep, &CountTick, &NoStep, &NotDone, &NoStep};
void CountingNode::Construct()
{
    // The base runs first, so the table assigned below stays in place even if the base sets one of
    // its own.
    EffectNode::Construct();
    ops = &kCountingOps;
}
// This static object is constructed before main, so the class is registered by the time the world
// adds it as a component.
tressel::ClassDef<CountingNode, Game::EffectNode> s_CountingNode(
    "Game.dll", "Game", "EffectsBenchCountingNode",
    [](tressel::ClassBuilder<CountingNode>& c) { c.Method<&CountingNode::Construct>(".ctor"); });

struct EffectsBenchWorld
{
    Game::KezBloom* bloom = nullptr;
    MovraEngine::Material* copy = nullptr;
    RenderTexture* source = nullptr;
    RenderTexture* destination = nullptr;
    std::vector<Game::EffectNode*> nodes;

    EffectsBenchWorld()
    {
        std::string error;
        // Without the engine none of these benchmarks can run, so a failed start prints the reason
        // and ends the process with status 1.
        if (!WidgetTests::StartWidgetsEngine(error))
        {
            std::fprintf(stderr, "effects bench: %s\n", error.c_str());
            std::exit(1);
        }
        MovraEngine::Shader* shader = WidgetTests::RegisterShaderText(WidgetTests::ShaderFileText("SunBloom.shader"));
        MovraEngine::Shader* copyShader =
            WidgetTests::RegisterShaderText(WidgetTests::ShaderFileText("Internal-BlitCopy.shader"));
        MovraEngine::GameObject* cameraObject = MovraEngine::GameObject::New("Bench Camera");
        // The object stays inactive until the bloom has its shader and sun, so whatever activation
        // triggers finds both fields set.
        cameraObject->SetActive(false);
        cameraObject->AddComponent(tressel::NewString("Camera"));
        MovraEngine::GameObject* sun = MovraEngine::GameObject::New("Sun");
        sun->get_transform()->set_forward(MovraEngine::Vector3(0, 0, -1));
        bloom = cameraObject->AddComponent<Game::KezBloom>();
        bloom->shader = shader;
        bloom->sun = sun->get_transform();
        cameraObject->SetActive(true);
        copy = MovraEngine::Material::New(copyShader);
        // Both frame textures are taken once and kept, so getting them is not part of the bloom's
        // time.
        source = RenderTexture::GetTemporary(kWidth, kHeight, 0, 0);
        destination = RenderTexture::GetTemporary(kWidth, kHeight, 0, 0);
        MovraEngine::GameObject* chainObject = MovraEngine::GameObject::New("Bench Chain");
        for (int i = 0; i < kNodes; ++i)
        {
            MovraEngine::GameObject* child = MovraEngine::GameObject::New("Node");
            child->get_transform()->SetParent(chainObject->get_transform(), false);
            Game::EffectNode* node = child->AddComponent<CountingNode>();
            // The state is set by hand, so the first timed Step already finds the node running.
            node->state = Game::EffectNode::kRunning;
            nodes.push_back(node);
        }
    }
};

EffectsBenchWorld& World()
{
    // The world is never deleted, so no destructor of it runs while the process shuts down.
    static EffectsBenchWorld* world = new EffectsBenchWorld();
    return *world;
}

void BM_SunBloomFrame(benchmark::State& state)
{
    EffectsBenchWorld& world = World();
    for (auto _ : state)
    {
        world.bloom->OnRenderImage(world.source, world.destination);
        // GL calls may return before the drawing is done. Waiting here puts the drawing itself
        // into the measured time.
        glFinish();
    }
}
BENCHMARK(BM_SunBloomFrame)->Unit(benchmark::kMicrosecond);

// The chain's five draws as plain copies into temporaries of the same sizes.
void BM_FivePlainBlitsOfBloomSizes(benchmark::State& state)
{
    EffectsBenchWorld& world = World();
    // For the 1136 x 640 frame this gives three targets of 568 x 320 and two of 284 x 160.
    const int sizes[5][2] = {{kWidth / 2, kHeight / 2}, {kWidth / 2, kHeight / 2}, {kWidth / 2, kHeight / 2},
                             {kWidth / 4, kHeight / 4}, {kWidth / 4, kHeight / 4}};
    for (auto _ : state)
    {
        // Each copy reads the result of the one before it, starting from the source frame, so the
        // five draws depend on each other as a chain.
        MovraEngine::Texture* from = world.source;
        RenderTexture* taken[5];
        for (int i = 0; i < 5; ++i)
        {
            taken[i] = RenderTexture::GetTemporary(sizes[i][0], sizes[i][1], 0, 0);
            MovraEngine::Graphics::Blit(from, taken[i], world.copy, -1);
            from = taken[i];
        }
        // The textures are released only after the last draw. Releasing one earlier could let
        // GetTemporary hand it out again while it is still being read.
        for (RenderTexture* texture : taken)
            RenderTexture::ReleaseTemporary(texture);
        glFinish();
    }
}
BENCHMARK(BM_FivePlainBlitsOfBloomSizes)->Unit(benchmark::kMicrosecond);

void BM_ChainFrameThousandNodes(benchmark::State& state)
{
    EffectsBenchWorld& world = World();
    for (auto _ : state)
    {
        for (Game::EffectNode* node : world.nodes)
            node->Step(0.016f);
        benchmark::DoNotOptimize(g_Ticks);
    }
}
BENCHMARK(BM_ChainFrameThousandNodes);

void BM_ThousandDirectTicks(benchmark::State& state)
{
    EffectsBenchWorld& world = World();
    for (auto _ : state)
    {
        // OnTick is called without going through Step, so the gap between the two node benchmarks
        // is what Step adds.
        for (Game::EffectNode* node : world.nodes)
            node->OnTick(0.016f);
        benchmark::DoNotOptimize(g_Ticks);
    }
}
BENCHMARK(BM_ThousandDirectTicks);
} // namespace

BENCHMARK_MAIN();
