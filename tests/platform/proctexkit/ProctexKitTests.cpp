// The stand-in procedural-texture kit: packages, linking with collisions, shuffles, constants,
// computation with its callbacks, budgets and fetching.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/proctexkit/ProctexKit.h"

namespace
{
// Inputs give a uid, a name, a type and four value slots, of which a type may use fewer. Outputs
// give a uid, a function and the names of the inputs it draws on. The tests depend on these uids,
// on the order of the lines, and on $outputsize holding powers of two. Callers pass sizeof minus
// one, so the terminating zero is not part of the package.
const char kBricksPackage[] = "proctex-package 1\n"
                              "graph Bricks\n"
                              "input 11 color 3 0.5 0.1 0.1 1\n"
                              "input 12 mortar 0 6 0 0 0\n"
                              "input 13 $outputsize 8 4 3 0 0\n"
                              "output 21 bricks color mortar\n"
                              "end\n";

struct Collision
{
    int kind;
    uint32_t oldUid, newUid;
};
// The callback is a plain function, so its results land in a global. A test that counts them has
// to clear the vector first.
std::vector<Collision> g_Collisions;
void RecordCollision(void*, int kind, uint32_t oldUid, uint32_t newUid)
{
    g_Collisions.push_back({kind, oldUid, newUid});
}

std::vector<std::pair<KitHandle*, uint32_t>> g_Completed;
void RecordCompleted(KitHandle* handle, uint32_t index)
{
    g_Completed.emplace_back(handle, index);
}
int g_OutOfBudget = 0;
KitHandle* g_BudgetHandle = nullptr;
uint64_t g_NextBudget = 0;
// The callback gets no arguments, so the handle to raise comes from g_BudgetHandle, which must be
// set before the computation starts. A g_NextBudget of zero only counts the request and leaves the
// budget as it was.
void RaiseBudget()
{
    ++g_OutOfBudget;
    if (g_NextBudget == 0)
        return;
    KitResources resources{};
    resources.memoryBudget = g_NextBudget;
    KitSetResources(g_BudgetHandle, 0, &resources, nullptr, 0);
}

// Channel records: every destination channel from the same source channel of one source.
std::vector<uint8_t> Shuffle(uint32_t source)
{
    // Four records of 16 bytes fill the first 64 bytes, and the last four stay zero. In a record
    // the uid is at 0, the channel at 4 and the two floats at 8, so for c = 2 they go to bytes 32,
    // 36 and 40.
    std::vector<uint8_t> bytes(68, 0);
    for (int c = 0; c < 4; ++c)
    {
        const int32_t uid = static_cast<int32_t>(source), channel = c;
        const float levels[2] = {0, 1};
        std::memcpy(&bytes[static_cast<size_t>(c) * 16], &uid, 4);
        std::memcpy(&bytes[static_cast<size_t>(c) * 16 + 4], &channel, 4);
        std::memcpy(&bytes[static_cast<size_t>(c) * 16 + 8], levels, 8);
    }
    return bytes;
}

// Owns one linker context and one handle made from it, so the handle is released before the
// context. Keep it as a local and do not copy it: a copy would release the same two pointers
// again.
struct Linked
{
    KitLinkerContext* context = nullptr;
    KitLinkerHandle* handle = nullptr;
    std::string bytes;
    Linked()
    {
        EXPECT_EQ(KitLinkerContextInit(&context, 0x10001, 19), kKitOk);
        EXPECT_EQ(KitLinkerSetCallback(context, 4, &RecordCollision), kKitOk);
        EXPECT_EQ(KitLinkerHandleInit(&handle, context), kKitOk);
    }
    ~Linked()
    {
        KitLinkerHandleRelease(handle);
        KitLinkerContextRelease(context);
    }
    // Selects the new output under the uid the linker hands back, not under the source's uid.
    // Callers need that returned uid to push the output later.
    uint32_t ShuffleAndSelect(uint32_t source, int mipmaps = 0)
    {
        uint32_t uid = 0;
        // The temporary vector from Shuffle lives until the end of this full expression, so its
        // data pointer holds for the call only.
        EXPECT_EQ(KitLinkerShuffledOutput(handle, &uid, 0, mipmaps, 2, Shuffle(source).data()), kKitOk);
        EXPECT_EQ(KitLinkerSelectOutputs(handle, kKitSelectSelect, uid), kKitOk);
        return uid;
    }
    // ASSERT_EQ returns from the enclosing function, which therefore has to be void. On failure
    // the caller still goes on, with bytes left empty.
    void Link()
    {
        const void* data = nullptr;
        size_t length = 0;
        ASSERT_EQ(KitLinkerLink(handle, &data, &length), kKitOk);
        // Copied by length, as linked data may contain zero bytes, and so that the result no
        // longer depends on the linker's buffer.
        bytes.assign(static_cast<const char*>(data), length);
    }
};
}

TEST(ProctexKit, PushingAPackageTwiceRenamesAndReportsEveryCollidingUid)
{
    g_Collisions.clear();
    Linked linked;
    ASSERT_EQ(KitLinkerPushAssemblyMemory(linked.handle, kBricksPackage, sizeof(kBricksPackage) - 1), kKitOk);
    EXPECT_TRUE(g_Collisions.empty());
    ASSERT_EQ(KitLinkerPushAssemblyMemory(linked.handle, kBricksPackage, sizeof(kBricksPackage) - 1), kKitOk);
    // Fatal on a wrong count, because the loop below indexes four entries. They are expected in
    // package order: the three inputs, then the output.
    ASSERT_EQ(g_Collisions.size(), 4u);
    const uint32_t oldUids[] = {11, 12, 13, 21};
    const int kinds[] = {kKitCollisionInput, kKitCollisionInput, kKitCollisionInput, kKitCollisionOutput};
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(g_Collisions[i].kind, kinds[i]);
        EXPECT_EQ(g_Collisions[i].oldUid, oldUids[i]);
        EXPECT_NE(g_Collisions[i].newUid, oldUids[i]);
    }
}

TEST(ProctexKit, RefusesWhatIsNotOneOfItsPackages)
{
    Linked linked;
    // In order: no text, a ZIP signature, an output with uid 0, an unknown function, a type 3
    // input with two values instead of four, and a graph without its end line.
    const std::string cases[] = {"", "PK\x03\x04 binary", "proctex-package 1\ngraph A\noutput 0 bricks - -\nend\n",
                                 "proctex-package 1\ngraph A\noutput 5 spiral - -\nend\n",
                                 "proctex-package 1\ngraph A\ninput 1 a 3 1 1\nend\n",
                                 "proctex-package 1\ngraph A\n"};
    for (const std::string& text : cases)
        EXPECT_NE(KitLinkerPushAssemblyMemory(linked.handle, text.data(), text.size()), kKitOk) << text;
    uint32_t uid = 0;
    // Every push above was refused, so uid 99 names nothing, either as the source of a shuffle or
    // as an output to select.
    EXPECT_EQ(KitLinkerShuffledOutput(linked.handle, &uid, 0, 0, 2, Shuffle(99).data()), kKitErrorUnknown);
    EXPECT_EQ(KitLinkerSelectOutputs(linked.handle, kKitSelectSelect, 99), kKitErrorUnknown);
    const void* data = nullptr;
    size_t length = 0;
    EXPECT_NE(KitLinkerLink(linked.handle, &data, &length), kKitOk);
    KitContext* context = nullptr;
    ASSERT_EQ(KitCreateContext(&context, nullptr, 0x10003, 0), kKitOk);
    KitHandle* handle = nullptr;
    // A refused package must leave the handle null, so there is only the context to destroy here.
    EXPECT_EQ(KitHandleInit(&handle, context, "garbage", 7, nullptr), kKitErrorFormat);
    EXPECT_EQ(handle, nullptr);
    KitDestroyContext(context);
}

TEST(ProctexKit, ComputesTheSelectedOutputsWithCallbacksAndHandsOverTheBuffers)
{
    Linked linked;
    ASSERT_EQ(KitLinkerPushAssemblyMemory(linked.handle, kBricksPackage, sizeof(kBricksPackage) - 1), kKitOk);
    // The first two values are exponents of two: 6 and 5 give 64 by 32, as checked after the
    // fetch. The input has to be fixed before Link, which then leaves it out of the inputs of the
    // linked package.
    const int32_t size[4] = {6, 5, 0, 0};
    ASSERT_EQ(KitLinkerFixInput(linked.handle, 13, size), kKitOk);
    const uint32_t output = linked.ShuffleAndSelect(21, 1);
    linked.Link();

    KitContext* context = nullptr;
    ASSERT_EQ(KitCreateContext(&context, nullptr, 0x10003, 0), kKitOk);
    KitSetCallback(context, kKitCallbackOutputCompleted, ToKitCallback(&RecordCompleted));
    KitHandle* handle = nullptr;
    ASSERT_EQ(KitHandleInit(&handle, context, linked.bytes.data(), linked.bytes.size(), nullptr), kKitOk);
    // The fixed size is a constant: two inputs are left, in package order.
    KitInputDescription input{};
    ASSERT_EQ(KitGetInputDescription(handle, 0, &input), kKitOk);
    EXPECT_EQ(input.uid, 11u);
    ASSERT_EQ(KitGetInputDescription(handle, 1, &input), kKitOk);
    EXPECT_EQ(input.uid, 12u);
    EXPECT_NE(KitGetInputDescription(handle, 2, &input), kKitOk);

    const float red[4] = {1, 0, 0, 1};
    // Inputs are pushed by their index in the linked package, not by uid: 0 is the colour (uid 11)
    // and 1 the mortar (uid 12). The type that follows must match the package's, 3 and 0 here.
    ASSERT_EQ(KitPushInput(handle, 0, 0, 3, red, nullptr), kKitOk);
    const float mortar[4] = {25, 0, 0, 0};
    ASSERT_EQ(KitPushInput(handle, 0, 1, 0, mortar, nullptr), kKitOk);
    EXPECT_NE(KitPushInput(handle, 0, 0, 4, red, nullptr), kKitOk) << "the input's type is checked";
    ASSERT_EQ(KitPushOutputs(handle, 2, &output, 1, nullptr), kKitOk);
    g_Completed.clear();
    // The counter takes no handle and may already have counted for other tests, so only the
    // difference from this value is checked.
    const uint64_t before = KitGetComputedOutputCount();
    KitTexture fetched{};
    // Fetching happens during the computation, as the engine's callback does.
    static KitTexture* s_Out = nullptr;
    // The callback must convert to a plain function pointer, so its lambda cannot capture. It
    // reaches the local texture through this static pointer, set again on each run.
    s_Out = &fetched;
    // Describing the output turns the callback's index into the uid that the fetch needs. A failed
    // ASSERT leaves only the lambda, before the output is recorded, so the size check on
    // g_Completed fails as well.
    KitSetCallback(context, kKitCallbackOutputCompleted, ToKitCallback(+[](KitHandle* h, uint32_t index) {
                       KitOutputDescription description{};
                       ASSERT_EQ(KitDescribeOutput(h, index, &description), kKitOk);
                       ASSERT_EQ(KitFetchOutputs(h, 2, description.uid, 1, s_Out), kKitOk);
                       RecordCompleted(h, index);
                   }));
    ASSERT_EQ(KitCompute(handle, 0), kKitOk);
    EXPECT_EQ(KitGetComputedOutputCount(), before + 1);
    ASSERT_EQ(g_Completed.size(), 1u);
    EXPECT_EQ(fetched.width, 64);
    EXPECT_EQ(fetched.height, 32);
    EXPECT_EQ(fetched.mipCount, 0) << "mip maps asked: the full chain";
    ASSERT_NE(fetched.pixels, nullptr);
    // Top-left is mortar (light grey), the middle of the first brick is red.
    const uint8_t* pixels = static_cast<const uint8_t*>(fetched.pixels);
    EXPECT_GT(pixels[0], 150);
    EXPECT_GT(pixels[1], 150);
    // Row 3, column 8 in rows of 64 pixels with four bytes each: (3 * 64 + 8) * 4 = 800. The
    // pushed red of 1, 0, 0 shows there as 255 and 0.
    const uint8_t* brick = pixels + (3 * 64 + 8) * 4;
    EXPECT_EQ(brick[0], 255);
    EXPECT_EQ(brick[1], 0);
    // The fetch handed the buffer over, so the test frees it, after the last read through pixels
    // and brick.
    std::free(fetched.pixels);

    // Nothing pushed: nothing computed. A flushed push is gone.
    ASSERT_EQ(KitCompute(handle, 0), kKitOk);
    ASSERT_EQ(KitPushOutputs(handle, 2, &output, 1, nullptr), kKitOk);
    KitFlush(handle);
    ASSERT_EQ(KitCompute(handle, 0), kKitOk);
    // Still one more than at the start: the earlier push was used up by the first computation, and
    // the flushed one never ran.
    EXPECT_EQ(KitGetComputedOutputCount(), before + 1);
    KitHandleRelease(handle);
    KitDestroyContext(context);
}

TEST(ProctexKit, AComputationOverBudgetAsksForMoreUntilItFits)
{
    Linked linked;
    ASSERT_EQ(KitLinkerPushAssemblyMemory(linked.handle, kBricksPackage, sizeof(kBricksPackage) - 1), kKitOk);
    const uint32_t output = linked.ShuffleAndSelect(21);
    linked.Link();
    KitContext* context = nullptr;
    ASSERT_EQ(KitCreateContext(&context, nullptr, 0x10003, 0), kKitOk);
    KitSetCallback(context, kKitCallbackOutOfBudget, ToKitCallback(&RaiseBudget));
    KitHandle* handle = nullptr;
    ASSERT_EQ(KitHandleInit(&handle, context, linked.bytes.data(), linked.bytes.size(), nullptr), kKitOk);
    KitResources resources{};
    resources.memoryBudget = 100;
    KitSetResources(handle, 0, &resources, nullptr, 0);
    // A use of 1000 against a budget of 100 triggers the callback, which raises the budget to
    // 2000. The computation then fits, so exactly one request is expected.
    KitSetSimulatedMemoryUse(1000);
    g_BudgetHandle = handle;
    g_NextBudget = 2000;
    g_OutOfBudget = 0;
    KitPushOutputs(handle, 2, &output, 1, nullptr);
    ASSERT_EQ(KitCompute(handle, 0), kKitOk);
    EXPECT_EQ(g_OutOfBudget, 1);
    // Within the raised budget now: no further request.
    KitPushOutputs(handle, 2, &output, 1, nullptr);
    ASSERT_EQ(KitCompute(handle, 0), kKitOk);
    EXPECT_EQ(g_OutOfBudget, 1);
    // The simulated use is set without a handle, so it is put back to zero rather than left for
    // later tests.
    KitSetSimulatedMemoryUse(0);
    KitHandleRelease(handle);
    KitDestroyContext(context);
}
