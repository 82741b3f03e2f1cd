/*
 * Checks which hook calls a grab pass makes when it is applied, and in what order. Fake hooks
 * write every request into gGrab, which SetUp makes anew, so texture numbers start at 1 in each
 * test. Apply empties the log, applies one pass and returns the log, and the tests compare that
 * text exactly. Textures last until a release call, so a test can follow one through several
 * passes.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Core/FastPropertyName.h"
#include "Runtime/Shaders/Prismel/RuntimeShader.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/TexEnv.h"

using namespace Prismel;

namespace
{
// A pool of numbered fake textures and a log of what the grab passes asked for.
struct GrabRecord
{
    bool camera = true;
    bool poolEmpty = false;
    // Starts at 1 because number 0 would become a null pointer, which is the answer of an empty
    // pool.
    int nextTexture = 1;
    std::vector<int> live;
    std::vector<std::string> calls;
};
GrabRecord gGrab;

void* TextureOf(int number)
{
    // The number itself is carried as the pointer's value. Nothing lies behind it, so it must not
    // be dereferenced.
    return reinterpret_cast<void*>(static_cast<intptr_t>(number));
}

int NumberOf(void* texture)
{
    return static_cast<int>(reinterpret_cast<intptr_t>(texture));
}

GrabPassHooks FakeGrabHooks()
{
    GrabPassHooks hooks;
    hooks.getCurrentCamera = [](GrabPassCamera& out) {
        if (!gGrab.camera)
            return false;
        out.width = 32;
        out.height = 16;
        out.grabRect[2] = 32;
        out.grabRect[3] = 16;
        // A scale of 2 on x alone makes the two axes differ in the matrix check further down.
        out.projection.Get(0, 0) = 2.0f;
        return true;
    };
    hooks.getTemporaryTexture = [](int width, int height, int format, int depth) -> void* {
        // Logged before the pool is checked, so a request that fails still shows up in the calls.
        gGrab.calls.push_back("get " + std::to_string(width) + "x" + std::to_string(height) + " " +
                              std::to_string(format) + " " + std::to_string(depth));
        if (gGrab.poolEmpty)
            return nullptr;
        gGrab.live.push_back(gGrab.nextTexture);
        return TextureOf(gGrab.nextTexture++);
    };
    hooks.releaseTemporaryTexture = [](void* texture) {
        gGrab.calls.push_back("release " + std::to_string(NumberOf(texture)));
        std::erase(gGrab.live, NumberOf(texture));
    };
    hooks.grabPixels = [](void* texture, const int rect[4]) {
        gGrab.calls.push_back("grab " + std::to_string(NumberOf(texture)) + " " + std::to_string(rect[2]) + "x" +
                              std::to_string(rect[3]));
    };
    hooks.setGlobalTexture = [](void* texture, int nameID) {
        gGrab.calls.push_back("global " + std::to_string(NumberOf(texture)) + " " + std::to_string(nameID));
    };
    return hooks;
}

class RuntimeGrabPassTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gGrab = GrabRecord();
        SetGrabPassHooks(FakeGrabHooks());
    }
    void TearDown() override
    {
        // Done while the fake hooks are still installed; the next line replaces them with empty
        // ones.
        ResetGrabPassTextures();
        SetGrabPassHooks(GrabPassHooks());
        GetGlobalProperties().Clear();
    }
    Pass* MakeGrab(const char* name)
    {
        Pass* pass = new Pass(Pass::kGrab);
        // Without a name the pass keeps its default index, and the tests expect such a pass to
        // publish under _GrabTexture.
        if (name)
            pass->grabTextureName = FastPropertyName(name).index;
        m_Passes.push_back(pass);
        return pass;
    }
    // Runs after TearDown, and gives up the reference that each pass has had since MakeGrab
    // created it.
    ~RuntimeGrabPassTest() override
    {
        for (Pass* pass : m_Passes)
            pass->Release();
    }
    // Applies the pass (which draws nothing itself) and answers the calls it made.
    std::vector<std::string> Apply(Pass* pass)
    {
        gGrab.calls.clear();
        // A null result is expected even when the grab succeeds, as there is nothing to draw with.
        EXPECT_EQ(Pass::ApplyPass(*pass, 0, nullptr, nullptr), nullptr);
        return gGrab.calls;
    }
    std::vector<Pass*> m_Passes;
};

std::string Id(const char* name)
{
    return std::to_string(FastPropertyName(name).index);
}

using Calls = std::vector<std::string>;
}

TEST_F(RuntimeGrabPassTest, NamedPassesGrabOncePerCameraRender)
{
    Pass* first = MakeGrab("_GrabTestA");
    Pass* second = MakeGrab("_GrabTestA");
    Pass* other = MakeGrab("_GrabTestB");
    const std::string a = Id("_GrabTestA"), b = Id("_GrabTestB");
    EXPECT_EQ(Apply(first), (Calls{"get 32x16 7 2", "grab 1 32x16", "global 1 " + a}));
    // The name already has a texture in this render, so the second pass just publishes texture 1
    // again.
    EXPECT_EQ(Apply(second), (Calls{"global 1 " + a}));
    EXPECT_EQ(Apply(other), (Calls{"get 32x16 7 2", "grab 2 32x16", "global 2 " + b}));
    gGrab.calls.clear();
    ReleaseGrabPassTextures();
    EXPECT_EQ(gGrab.calls, (Calls{"release 1", "release 2"}));
    EXPECT_TRUE(gGrab.live.empty());
    // The next camera render grabs again.
    EXPECT_EQ(Apply(second), (Calls{"get 32x16 7 2", "grab 3 32x16", "global 3 " + a}));
}

TEST_F(RuntimeGrabPassTest, UnnamedPassesGrabEachTimeIntoTheSharedName)
{
    Pass* first = MakeGrab(nullptr);
    Pass* second = MakeGrab(nullptr);
    const std::string grab = Id("_GrabTexture");
    EXPECT_EQ(Apply(first), (Calls{"get 32x16 7 2", "grab 1 32x16", "global 1 " + grab}));
    // The old texture goes back before a new one is requested, so two unnamed grabs hold one live
    // texture, not two.
    EXPECT_EQ(Apply(second), (Calls{"release 1", "get 32x16 7 2", "grab 2 32x16", "global 2 " + grab}));
    EXPECT_EQ(gGrab.live, (std::vector<int>{2}));
    // The grab's environment maps eye space to the grab's screen coordinates.
    const TexEnv* env = GetGlobalProperties().FindTexEnv(FastPropertyName("_GrabTexture").index);
    ASSERT_NE(env, nullptr);
    EXPECT_EQ(env->texGen, kTexGenEyeLinear);
    EXPECT_FALSE(env->identityMatrix);
    EXPECT_FLOAT_EQ(env->matrix.Get(0, 0), 1.0f); // 0.5 x the projection's 2
    // The y scale is 0.5 x 1. With the 0.5 offsets, -1 to 1 becomes 0 to 1.
    EXPECT_FLOAT_EQ(env->matrix.Get(1, 1), 0.5f);
    EXPECT_FLOAT_EQ(env->matrix.Get(0, 3), 0.5f);
    EXPECT_FLOAT_EQ(env->matrix.Get(1, 3), 0.5f);
    EXPECT_FLOAT_EQ(env->matrix.Get(2, 3), 0.5f);
}

TEST_F(RuntimeGrabPassTest, NothingHappensWithoutACameraOrAPoolTexture)
{
    Pass* named = MakeGrab("_GrabTestC");
    gGrab.camera = false;
    EXPECT_EQ(Apply(named), Calls{});
    gGrab.camera = true;
    gGrab.poolEmpty = true;
    // The request is logged, but with no texture there is neither a grab nor a global texture, and
    // no environment is left under the name.
    EXPECT_EQ(Apply(named), (Calls{"get 32x16 7 2"}));
    EXPECT_EQ(GetGlobalProperties().FindTexEnv(FastPropertyName("_GrabTestC").index), nullptr);
    // A later request fills the failed entry and grabs into it; the name keeps one texture.
    gGrab.poolEmpty = false;
    EXPECT_EQ(Apply(named), (Calls{"get 32x16 7 2", "grab 1 32x16", "global 1 " + Id("_GrabTestC")}));
    EXPECT_EQ(Apply(named), (Calls{"global 1 " + Id("_GrabTestC")}));
    gGrab.calls.clear();
    ReleaseGrabPassTextures();
    // A single release shows that the failed first request left no second entry behind.
    EXPECT_EQ(gGrab.calls, (Calls{"release 1"}));
}

TEST_F(RuntimeGrabPassTest, WithoutHooksAGrabPassDoesNothing)
{
    // Empty hooks replace the fakes, so both applying the pass and releasing the textures must
    // cope with having nothing to call.
    SetGrabPassHooks(GrabPassHooks());
    EXPECT_EQ(Apply(MakeGrab(nullptr)), Calls{});
    ReleaseGrabPassTextures();
}
